// The record page's zone-file buttons against the sandbox: export, import of the
// same file (nothing to change), import that adds a record, and a refused file.
#include "FaultRelay.h"
#include "ModalBoxHelper.h"
#include "ZoneFileActions.h"
#include "ZoneImportDialog.h"
#include "tst_records_fixture.h"

#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>

// Clicks the record page's export and import buttons and checks the outcome in the import dialog's
// texts, in the counts of requests sent and, where records should change, in the records read back
// from the service. Most tests export the business domain to a file in the temporary directory,
// edit that file and import it through the same path. The file path comes from a provider that is
// static state of ZoneFileActions, so it must be set before a button is clicked and is cleared
// after each test.
Q_DECLARE_METATYPE(FaultRelay::Fault)

class TestZoneFiles : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void exportThenImportChangesNothing();
    void importAddsRecord();
    void refusedFileChangesNothing();
    void roundTripIntoEmptyDomain();
    void refusedRecordIsReportedAndTheRestGoOn();
    void stopLeavesTheRestUnsent();
    void unmanagedTypesAreShownAndNeverSent();
    // Qt Test pairs a slot with the one of the same name plus _data: the _data slot fills the
    // table, and the test then runs once per row, with init and cleanup around each run.
    void replacementNeverLosesTheName_data();
    void replacementNeverLosesTheName();
    void lostAnswerIsInDoubtAndSentOnce_data();
    void lostAnswerIsInDoubtAndSentOnce();

private:
    // Exports the business domain, appends these lines, and opens the import preview.
    bool previewWith(const QString &extra);
    QStringList hostsOnServer(const QStringList &hosts);
    // Makes both file buttons use this path instead of asking.
    void useFile(const QString &path)
    {
        // Path is captured by value because the provider is kept and called later, on a button
        // click. Both arguments are ignored, so export and import get the same path.
        ZoneFileActions::setFileNameProvider([path](bool, const QString &) { return path; });
    }
    QString exportShown();
    int writeRequests() const
    {
        // A running total, not a count for one import. Tests read it before an action and compare
        // afterwards; an unchanged sum means that no create, modify or remove was requested.
        return fixture.requestsTo("/api/record/create/") + fixture.requestsTo("/api/record/modify/")
            + fixture.requestsTo("/api/record/remove/");
    }
    ZoneImportDialog *dialog() const { return fixture.window->zoneFileActions()->importDialog(); }
    template <typename T> T *inDialog(const QString &name) const
    {
        // Gives null both when there is no dialog and when no child of type T has this object
        // name. Callers use the result unchecked, so they first verify that dialog() is set.
        return dialog() ? dialog()->findChild<T *>(name) : nullptr;
    }

    RecordPageFixture fixture;
    // Qt Test runs all tests on one object, so this directory lasts for the whole run and is
    // deleted with the object. Tests share the name harbor.zone and overwrite it.
    QTemporaryDir dir;
};

// Runs before each test function and each data row. A failed check here makes Qt Test pass over
// the test that would have followed.
void TestZoneFiles::init()
{
    QVERIFY(dir.isValid());
    QVERIFY(fixture.start());
}

void TestZoneFiles::cleanup()
{
    // The provider would otherwise stay in force after the test that set it, since it belongs to
    // the class and not to the fixture.
    ZoneFileActions::setFileNameProvider(nullptr);
    fixture.stop();
}

// Leaves the provider pointing at harbor.zone, so a test can rewrite that file and click import
// without setting the path again. The file is read straight after the click, which relies on the
// export being finished by then. An unreadable file gives an empty string.
QString TestZoneFiles::exportShown()
{
    const QString path = dir.filePath(QStringLiteral("harbor.zone"));
    useFile(path);
    QTest::mouseClick(fixture.ui()->pushButton_zoneExport, Qt::LeftButton);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

void TestZoneFiles::exportThenImportChangesNothing()
{
    Domain *dm = fixture.open(RecordPageFixture::businessDomain());
    QVERIFY(dm);
    const QString text = exportShown();
    QVERIFY2(text.contains(QStringLiteral("$ORIGIN harbor.cn.\n")), qPrintable(text));
    // The tabs on both sides keep the types apart: "\tIN\tA\t" does not match an AAAA line.
    for (const char *type : { "A", "AAAA", "CNAME", "MX", "NS", "TXT" })
        QVERIFY2(text.contains(QStringLiteral("\tIN\t%1\t").arg(type)), qPrintable(type));
    // The demo domain has records on other lines and a paused one: written as comments.
    QVERIFY2(text.contains(QStringLiteral("\n; line ")), qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("\n; paused")), qPrintable(text));
    // The notice counts the records written as records, and the comments apart.
    int records = 0, comments = 0;
    // Counts the file's own lines to get the numbers the notice must show. The two comment kinds
    // are tested first because they also start with a semicolon; other comments, directives and
    // empty lines count as neither.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("; paused")) || line.startsWith(QLatin1String("; line ")))
            ++comments;
        else if (!line.isEmpty() && !line.startsWith(QLatin1Char(';')) && !line.startsWith(QLatin1Char('$')))
            ++records;
    }
    QCOMPARE(fixture.toast(),
             QStringLiteral("已导出 %1 条记录，另有 %2 条写为注释").arg(records).arg(comments));

    // Taken after the export, so the comparison at the end covers just the opening of the preview.
    const int before = writeRequests();
    QTest::mouseClick(fixture.ui()->pushButton_zoneImport, Qt::LeftButton);
    QVERIFY(dialog());
    QVERIFY(dialog()->isVisible());
    QCOMPARE(inDialog<QLabel>("label_zoneSummary")->text(), QStringLiteral("没有需要更改的记录。"));
    QVERIFY(!inDialog<QPushButton>("pushButton_zoneApply")->isEnabled());
    QCOMPARE(dialog()->checkedCount(), 0);
    QCOMPARE(writeRequests(), before);
}

void TestZoneFiles::importAddsRecord()
{
    Domain *dm = fixture.open(RecordPageFixture::businessDomain());
    QVERIFY(dm);
    const int domainID = dm->domainsID;
    QString text = exportShown();
    QVERIFY(!text.isEmpty());
    // The same text is written twice: here as the plain value the service must hold, below in
    // zone-file form, where each inner quote is escaped with a backslash. The characters & + % =
    // have a special meaning in URL encoding, so a slip in encoding would show up as a changed
    // value.
    const QString value = QStringLiteral("say \"hi\" & + % = 中文");
    text += QStringLiteral("zonetest 300 IN TXT \"say \\\"hi\\\" & + % = 中文\"\n");
    QFile file(dir.filePath(QStringLiteral("harbor.zone")));
    // Overwrites the exported file at the path the provider still returns, so the import reads the
    // export plus the one new line.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();

    QTest::mouseClick(fixture.ui()->pushButton_zoneImport, Qt::LeftButton);
    QVERIFY(dialog());
    QVERIFY2(inDialog<QLabel>("label_zoneSummary")->text().startsWith(QStringLiteral("新增 1 条，修改 0 条")),
             qPrintable(inDialog<QLabel>("label_zoneSummary")->text()));
    // The exported lines match the domain already, so the added line is the single change that is
    // ticked.
    QCOMPARE(dialog()->checkedCount(), 1);
    QPushButton *apply = inDialog<QPushButton>("pushButton_zoneApply");
    QVERIFY(apply->isEnabled());
    QTest::mouseClick(apply, Qt::LeftButton);
    QTextEdit *ok = inDialog<QTextEdit>("textEdit_zoneOk");
    QVERIFY(QTest::qWaitFor([&] { return !dialog()->running() && !ok->toPlainText().isEmpty(); }, 20000));
    QVERIFY2(ok->toPlainText().startsWith(QStringLiteral("zonetest.harbor.cn")),
             qPrintable(ok->toPlainText()));
    QVERIFY(ok->toPlainText().endsWith(QStringLiteral("成功")));
    QVERIFY(inDialog<QTextEdit>("textEdit_zoneFail")->toPlainText().isEmpty());
    QCOMPARE(inDialog<QLabel>("label_zoneResult")->text(),
             QStringLiteral("新增 1 条，修改 0 条，删除 0 条，被拒绝 0 条，结果不明 0 条"));

    // Looked up again by its id, so the check does not depend on the Domain pointer from before
    // the import.
    dm = EntityRef::toDomain(domainID).domain();
    QVERIFY(dm);
    int found = 0;
    for (const Record &r : fixture.serverRecords(dm)) {
        if (r.record == QLatin1String("zonetest")) {
            ++found;
            QCOMPARE(r.type, QStringLiteral("TXT"));
            QCOMPARE(r.value, value);
            QCOMPARE(r.TTL, 300);
            QCOMPARE(r.viewID, 0);
        }
    }
    // Without this count a missing record would pass, because the checks in the loop would never
    // run. It also catches a record that was created twice.
    QCOMPARE(found, 1);
    // The page shows the new record.
    QVERIFY(QTest::qWaitFor([&] { return fixture.rowOfValue(value) >= 0; }, 5000));
}

void TestZoneFiles::refusedFileChangesNothing()
{
    QVERIFY(fixture.open(RecordPageFixture::businessDomain()));
    const QString path = dir.filePath(QStringLiteral("bad.zone"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("@ IN A 192.0.2.1\n$INCLUDE /etc/hostname\n");
    file.close();
    useFile(path);
    const int before = writeRequests();
    ModalBoxHelper box;
    // The answer has to be prepared before the click, because a modal box holds up the click until
    // someone closes it.
    box.answerNext(ModalBoxHelper::Ok);
    QTest::mouseClick(fixture.ui()->pushButton_zoneImport, Qt::LeftButton);
    QVERIFY(box.wait());
    QVERIFY2(box.text().contains(QStringLiteral("$INCLUDE")), qPrintable(box.text()));
    QVERIFY2(box.text().contains(QStringLiteral("第 2 行")), qPrintable(box.text()));
    QVERIFY(!dialog());
    QCOMPARE(writeRequests(), before);
}

namespace {
// The record lines of an exported file (no comments or directives), sorted.
QStringList recordLines(const QString &text)
{
    // Sorting makes the comparison independent of the order of records in the file. Duplicates are
    // kept, so a record written twice still makes two lists differ. Records exported as comments
    // are left out.
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (!line.isEmpty() && !line.startsWith(QLatin1Char(';')) && !line.startsWith(QLatin1Char('$')))
            lines.append(line);
    }
    lines.sort();
    return lines;
}
} // namespace

void TestZoneFiles::roundTripIntoEmptyDomain()
{
    const QString target = QStringLiteral("zoneround.com");
    QVERIFY2(g_user.addDomain(target), qPrintable(g_user.lastError));
    QVERIFY(g_user.getDomain() > 0);
    QVERIFY(fixture.open(RecordPageFixture::businessDomain()));
    QString text = exportShown();
    // Two TXT values that need quoting, escaping and more than ASCII, written as the
    // export writes them.
    text += QStringLiteral("q\t600\tIN\tTXT\t\"a \\\"quoted\\\" value & + % = x\"\n"
                           "zh\t600\tIN\tTXT\t\"中文 记录 with spaces\"\n");
    // Names without a final dot are relative to $ORIGIN, so this one change moves them:
    // q.harbor.cn becomes q.zoneround.com. Full names inside values stay as they were.
    text.replace(QStringLiteral("$ORIGIN harbor.cn."), QStringLiteral("$ORIGIN zoneround.com."));
    const QString path = dir.filePath(QStringLiteral("harbor.zone"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text.toUtf8());
    file.close();

    Domain *dm = fixture.open(target);
    QVERIFY(dm);
    QVERIFY(dm->records.isEmpty());
    QTest::mouseClick(fixture.ui()->pushButton_zoneImport, Qt::LeftButton);
    QVERIFY(dialog());
    // The target is empty, so each record line in the file must become one ticked addition, and
    // the commented lines none.
    QCOMPARE(dialog()->checkedCount(), recordLines(text).size());
    QTest::mouseClick(inDialog<QPushButton>("pushButton_zoneApply"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !dialog()->running(); }, 30000));
    QVERIFY2(inDialog<QTextEdit>("textEdit_zoneFail")->toPlainText().isEmpty(),
             qPrintable(inDialog<QTextEdit>("textEdit_zoneFail")->toPlainText()));
    dialog()->close();

    // A second file name, so that the comparison cannot read back the file that was just imported.
    const QString again = dir.filePath(QStringLiteral("again.zone"));
    useFile(again);
    QTest::mouseClick(fixture.ui()->pushButton_zoneExport, Qt::LeftButton);
    QFile copy(again);
    QVERIFY(copy.open(QIODevice::ReadOnly));
    QCOMPARE(recordLines(QString::fromUtf8(copy.readAll())), recordLines(text));
}

// Returns false at the first step that fails, for the caller to check with QVERIFY. The appended
// lines are the only difference from the service, so the ticked count in the preview depends on
// them alone.
bool TestZoneFiles::previewWith(const QString &extra)
{
    if (!fixture.open(RecordPageFixture::businessDomain()))
        return false;
    const QString text = exportShown();
    QFile file(dir.filePath(QStringLiteral("harbor.zone")));
    if (text.isEmpty() || !file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    file.write((text + extra).toUtf8());
    file.close();
    QTest::mouseClick(fixture.ui()->pushButton_zoneImport, Qt::LeftButton);
    return dialog() != nullptr;
}

// Gives one entry per matching record, sorted. A host stored twice appears twice, so comparing
// with a plain list of names shows missing records and duplicates alike.
QStringList TestZoneFiles::hostsOnServer(const QStringList &hosts)
{
    QStringList found;
    for (const Record &r : fixture.serverRecords(g_user.domain2ptr(RecordPageFixture::businessDomain()))) {
        if (hosts.contains(r.record))
            found.append(r.record);
    }
    found.sort();
    return found;
}

void TestZoneFiles::refusedRecordIsReportedAndTheRestGoOn()
{
    // An address beside the demo's www alias is refused by the service.
    QVERIFY(previewWith(QStringLiteral("ok1 IN A 192.0.2.61\nwww IN A 192.0.2.62\nok2 IN A 192.0.2.63\n")));
    QCOMPARE(dialog()->checkedCount(), 3);
    QTest::mouseClick(inDialog<QPushButton>("pushButton_zoneApply"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !dialog()->running(); }, 20000));
    const QStringList ok = inDialog<QTextEdit>("textEdit_zoneOk")->toPlainText().split('\n');
    const QStringList failed = inDialog<QTextEdit>("textEdit_zoneFail")->toPlainText().split('\n');
    QCOMPARE(ok.size(), 2);
    // Splitting an empty text also gives one entry, an empty one, so the size alone does not prove
    // that a failure was reported. The check of the line's start does.
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed[0].startsWith(QStringLiteral("www.harbor.cn")), qPrintable(failed[0]));
    QVERIFY2(
        failed[0].endsWith(QStringLiteral("解析记录已存在或者存在相同主机头，相同线路的A记录或者CNAME记录")),
        qPrintable(failed[0]));
    QCOMPARE(hostsOnServer({ "ok1", "ok2" }), QStringList({ "ok1", "ok2" }));
}

void TestZoneFiles::stopLeavesTheRestUnsent()
{
    QVERIFY(previewWith(QStringLiteral("s1 IN A 192.0.2.71\ns2 IN A 192.0.2.72\ns3 IN A 192.0.2.73\n")));
    QPushButton *stop = inDialog<QPushButton>("pushButton_zoneStop");
    QVERIFY(!stop->isEnabled());
    // Clicked while the first record's call waits for the service.
    QTimer::singleShot(0, stop, [stop] {
        // A failed QVERIFY inside the lambda leaves only the lambda: the test is marked as failed,
        // stop is not clicked, and the import runs on.
        QVERIFY(stop->isEnabled());
        QTest::mouseClick(stop, Qt::LeftButton);
    });
    // The zero timer is queued before this click and fires once events are processed, which
    // happens while the call for s1 is waiting. Queued after the click, it could come too late to
    // stop anything.
    QTest::mouseClick(inDialog<QPushButton>("pushButton_zoneApply"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !dialog()->running(); }, 20000));
    // The call already under way is completed, not cut off: of three records s1 is stored, and s2
    // and s3 make up the 2 reported as not executed.
    QCOMPARE(inDialog<QTextEdit>("textEdit_zoneFail")->toPlainText(), QStringLiteral("已停止：2 条未执行"));
    QCOMPARE(hostsOnServer({ "s1", "s2", "s3" }), QStringList({ "s1" }));
}

void TestZoneFiles::unmanagedTypesAreShownAndNeverSent()
{
    QVERIFY(previewWith(QStringLiteral("_sip._tcp IN SRV 10 5 5060 sip\n"
                                       "@ IN CAA 0 issue \"ca.example.net\"\n"
                                       "n1 IN A 192.0.2.81\n")));
    QTreeWidget *tree = inDialog<QTreeWidget>("tree_zonePreview");
    QVERIFY(tree);
    QTreeWidgetItem *section = nullptr;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        if (tree->topLevelItem(i)->text(0).startsWith(QStringLiteral("不支持的记录类型，忽略")))
            section = tree->topLevelItem(i);
    }
    QVERIFY(section);
    QCOMPARE(section->text(0), QStringLiteral("不支持的记录类型，忽略 (2)"));
    QCOMPARE(section->childCount(), 2);
    QCOMPARE(section->child(0)->text(0), QStringLiteral("_sip._tcp SRV"));
    QCOMPARE(section->child(1)->text(0), QStringLiteral("@ CAA"));
    // An item with no check state data has no check box, so these rows cannot be ticked by hand
    // either.
    for (int i = 0; i < section->childCount(); ++i)
        QVERIFY(section->child(i)->data(0, Qt::CheckStateRole).isNull());
    QCOMPARE(dialog()->checkedCount(), 1);

    const int creates = fixture.requestsTo("/api/record/create/");
    const int before = writeRequests();
    QTest::mouseClick(inDialog<QPushButton>("pushButton_zoneApply"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !dialog()->running(); }, 20000));
    QVERIFY(inDialog<QTextEdit>("textEdit_zoneFail")->toPlainText().isEmpty());
    const QStringList ok = inDialog<QTextEdit>("textEdit_zoneOk")->toPlainText().split('\n');
    QCOMPARE(ok.size(), 1);
    QVERIFY2(ok[0].startsWith(QStringLiteral("n1.harbor.cn")), qPrintable(ok[0]));
    QCOMPARE(fixture.requestsTo("/api/record/create/"), creates + 1);
    // Creates and total writes both rise by exactly one, so no modify or remove was sent along
    // with the addition.
    QCOMPARE(writeRequests(), before + 1);
    QCOMPARE(hostsOnServer({ "n1", "_sip._tcp" }), QStringList({ "n1" }));
}

void TestZoneFiles::replacementNeverLosesTheName_data()
{
    QTest::addColumn<QString>("replacement");
    // Each entry is type and value of a www record left on the service. The old alias's target is
    // known only at run time, so <old> stands in its place.
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("summary");
    // The alias goes before the address can come; an address beside it would be
    // refused.
    QTest::newRow("alias replaced by an address")
        << QStringLiteral("www 600 IN A 192.0.2.90\n") << QStringList { "A 192.0.2.90" }
        << QStringLiteral("新增 1 条，修改 0 条，删除 1 条，被拒绝 0 条，结果不明 0 条");
    // The service refuses the new record (priority 0) after the alias was deleted:
    // the alias is created again.
    QTest::newRow("refused replacement, the alias comes back")
        << QStringLiteral("www 600 IN MX 0 mail.example.net.\n") << QStringList { "CNAME <old>" }
        << QStringLiteral(
               "新增 0 条，修改 0 条，删除 0 条，被拒绝 1 条，结果不明 0 条；恢复被替换的记录 1 条");
}

void TestZoneFiles::replacementNeverLosesTheName()
{
    QFETCH(QString, replacement);
    QFETCH(QStringList, expected);
    QFETCH(QString, summary);
    QVERIFY(fixture.open(RecordPageFixture::businessDomain()));
    Domain *dm = g_user.domain2ptr(RecordPageFixture::businessDomain());
    QString oldAlias;
    for (const Record &r : fixture.serverRecords(dm)) {
        // The view is checked too, because the demo domain also has records on other lines, and
        // those are exported as comments.
        if (r.record == QLatin1String("www") && r.viewID == 0 && r.type == QLatin1String("CNAME"))
            oldAlias = r.value;
    }
    QVERIFY(!oldAlias.isEmpty());
    // The exported file with the alias line replaced.
    QStringList lines = exportShown().split(QLatin1Char('\n'));
    // Holds the line count before the removal. The check below wants exactly one line fewer, so a
    // pattern that matches nothing or too much stops the test here.
    const int removed = lines.size();
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                               [](const QString &l) {
                                   return l.startsWith(QLatin1String("www\t")) && l.contains("\tCNAME\t");
                               }),
                lines.end());
    QCOMPARE(lines.size(), removed - 1);
    QFile file(dir.filePath(QStringLiteral("harbor.zone")));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The export ends with a line break, so the split leaves an empty last entry and the join
    // restores that break. The replacement therefore starts on a line of its own.
    file.write((lines.join(QLatin1Char('\n')) + replacement).toUtf8());
    file.close();
    QTest::mouseClick(fixture.ui()->pushButton_zoneImport, Qt::LeftButton);
    QVERIFY(dialog());

    // The alias is only on the service: its deletion is ticked by hand.
    QTreeWidget *tree = inDialog<QTreeWidget>("tree_zonePreview");
    int ticked = 0;
    // The iterator visits items at every depth, so it reaches the rows under the section headings.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->data(0, Qt::UserRole).toInt() == 3
            && (*it)->text(0).startsWith(QStringLiteral("www  CNAME"))) {
            (*it)->setCheckState(0, Qt::Checked);
            ++ticked;
        }
    }
    QCOMPARE(ticked, 1);
    // The replacement is ticked by the preview itself and the deletion was ticked above, which
    // makes two.
    QCOMPARE(dialog()->checkedCount(), 2);
    QTest::mouseClick(inDialog<QPushButton>("pushButton_zoneApply"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !dialog()->running(); }, 20000));
    QCOMPARE(inDialog<QLabel>("label_zoneResult")->text(), summary);

    QStringList www;
    for (const Record &r : fixture.serverRecords(g_user.domain2ptr(RecordPageFixture::businessDomain()))) {
        if (r.record == QLatin1String("www") && r.viewID == 0)
            www.append(r.type + QLatin1Char(' ') + (r.value == oldAlias ? QStringLiteral("<old>") : r.value));
    }
    // The single expected entry rules out both bad endings: no www record at all, and alias and
    // replacement side by side. A restored alias is recognised by its value.
    QCOMPARE(www, expected);
    if (expected.first().startsWith(QLatin1String("CNAME")))
        QVERIFY2(inDialog<QTextEdit>("textEdit_zoneOk")
                     ->toPlainText()
                     .contains(QStringLiteral("已恢复被替换的记录")),
                 qPrintable(inDialog<QTextEdit>("textEdit_zoneOk")->toPlainText()));
}

void TestZoneFiles::lostAnswerIsInDoubtAndSentOnce_data()
{
    // The table stores its cells by meta type, which Q_DECLARE_METATYPE near the top of the file
    // provides for this enum.
    QTest::addColumn<FaultRelay::Fault>("fault");
    // The hosts that must be on the service afterwards. What the dialog reports is the same for
    // all rows; only this list tells them apart.
    QTest::addColumn<QStringList>("stored");
    // The service made the record; only its answer was lost.
    QTest::newRow("answer lost") << FaultRelay::Fault::CutAfterRequest << QStringList({ "f1", "f2", "f3" });
    QTest::newRow("connection reset after the request")
        << FaultRelay::Fault::ResetAfterRequest << QStringList({ "f1", "f2", "f3" });
    // The request never reached the service: the client cannot tell the two apart.
    QTest::newRow("request lost") << FaultRelay::Fault::CutBeforeRequest << QStringList({ "f1", "f3" });
}

// An import whose second addition loses its connection after the request left:
// that line says its outcome is unknown, the summary counts it apart, nothing is
// sent twice and the rest of the file goes on.
void TestZoneFiles::lostAnswerIsInDoubtAndSentOnce()
{
    QFETCH(FaultRelay::Fault, fault);
    QFETCH(QStringList, stored);
    QVERIFY(previewWith(QStringLiteral("f1 IN A 192.0.2.91\nf2 IN A 192.0.2.92\nf3 IN A 192.0.2.93\n")));
    QCOMPARE(dialog()->checkedCount(), 3);
    FaultRelay relay(fixture.sandbox->port());
    int creates = 0;
    relay.setPlan([&creates, fault](int, const QByteArray &path) {
        if (path != "/api/record/create/")
            return FaultRelay::Fault::None;
        // Counts creates as they reach the relay, including one it then drops. The first and third
        // pass, the second gets the row's fault, and requests to other paths are left alone.
        return ++creates == 2 ? fault : FaultRelay::Fault::None;
    });
    const QString direct = g_user.apiBaseUrl;
    // Switched only after the preview is open, so the export and the opening of the domain went
    // straight to the sandbox and just the import passes through the relay.
    g_user.apiBaseUrl = relay.baseUrl();
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);
    QTest::mouseClick(inDialog<QPushButton>("pushButton_zoneApply"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !dialog()->running(); }, 30000));
    // The relay ends with this function, and the reads below must reach the service directly.
    g_user.apiBaseUrl = direct;

    // One create per record. A retry of the lost one would make it four.
    QCOMPARE(creates, 3);
    // The relay passes on f1 and f3 only when it cuts before the request, otherwise all three.
    // This confirms that the fault struck where the row says.
    QCOMPARE(relay.forwardedTo("/api/record/create/"), fault == FaultRelay::Fault::CutBeforeRequest ? 2 : 3);
    const QStringList ok = inDialog<QTextEdit>("textEdit_zoneOk")->toPlainText().split('\n');
    const QStringList failed = inDialog<QTextEdit>("textEdit_zoneFail")->toPlainText().split('\n');
    QCOMPARE(ok.size(), 2);
    QVERIFY2(ok[0].startsWith(QStringLiteral("f1.harbor.cn"))
                 && ok[1].startsWith(QStringLiteral("f3.harbor.cn")),
             qPrintable(ok.join('\n')));
    QCOMPARE(failed.size(), 1);
    QVERIFY2(failed[0].startsWith(QStringLiteral("f2.harbor.cn")), qPrintable(failed[0]));
    QVERIFY2(failed[0].contains(QStringLiteral("结果未知")), qPrintable(failed[0]));
    QCOMPARE(inDialog<QLabel>("label_zoneResult")->text(),
             QStringLiteral("新增 2 条，修改 0 条，删除 0 条，被拒绝 0 条，结果不明 1 条"));
    QStringList onServer = hostsOnServer({ "f1", "f2", "f3" });
    QCOMPARE(onServer, stored);
    // What the page shows next is read again from the service, whatever became of f2.
    dialog()->close();
    const Domain *dm = g_user.domain2ptr(RecordPageFixture::businessDomain());
    QVERIFY(dm);
    // The address of f3 is stored in every row, so its appearance shows that the page has been
    // read again. Only then does a missing f2 mean something, and it can be checked without
    // waiting.
    QVERIFY(QTest::qWaitFor([&] { return fixture.rowOfValue(QStringLiteral("192.0.2.93")) >= 0; }, 5000));
    QCOMPARE(fixture.rowOfValue(QStringLiteral("192.0.2.92")) >= 0, stored.contains(QStringLiteral("f2")));
}

// The tests drive real widgets, so the application object this macro creates is needed. The class
// with Q_OBJECT sits in a source file, which is why its generated moc code is included below.
QTEST_MAIN(TestZoneFiles)
#include "tst_zonefiles.moc"
