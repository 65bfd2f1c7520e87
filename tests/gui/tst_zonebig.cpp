// Zone files of a domain bigger than the record page's one page (1,200 records)
// against the sandbox: the page says it shows the first 999; the export writes
// every record, loads in ldns-read-zone and, with the SOA option, in
// named-checkzone; imported (moved onto an empty domain) together with records of
// every managed type, internationalised names and quoted TXT data, and exported
// again, it gives the same records.
#include "ModalBoxHelper.h"
#include "ZoneFileActions.h"
#include "ZoneImportDialog.h"
#include "tst_records_fixture.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTextEdit>

namespace {

// 1,200 by default; ZONARY_ZONE_RECORDS runs the same checks on a bigger domain
// (up to the 5,000 records a file may hold with the seven added below).
const int Records = qEnvironmentVariableIsSet("ZONARY_ZONE_RECORDS")
    ? qBound(1000, qEnvironmentVariableIntValue("ZONARY_ZONE_RECORDS"), 4993)
    : 1200;

// The record lines of a file (no comments, directives or SOA/apex NS lines of the
// SOA option), sorted.
QStringList recordLines(const QString &text)
{
    QStringList lines;
    bool apex = false;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("; The SOA")))
            apex = true;
        if (line.isEmpty())
            apex = false;
        if (!apex && !line.isEmpty() && !line.startsWith(QLatin1Char(';'))
            && !line.startsWith(QLatin1Char('$')))
            lines.append(line);
    }
    lines.sort();
    return lines;
}

QString runTool(const QString &tool, const QStringList &arguments, bool *ok)
{
    *ok = false;
    const QString program
        = QStandardPaths::findExecutable(tool, { "/usr/bin", "/usr/sbin", "/bin", "/sbin" });
    if (program.isEmpty())
        return tool + QStringLiteral(" is not installed (scripts/bootstrap installs it)");
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(120000))
        return tool + QStringLiteral(" did not finish");
    *ok = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAll());
}

} // namespace

class TestZoneBig : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pageSaysItShowsTheFirstPage();
    void exportHoldsEveryRecordAndLoadsElsewhere();
    void roundTripThroughAnEmptyDomain();

private:
    QString exportTo(const QString &fileName)
    {
        const QString path = dir.filePath(fileName);
        ZoneFileActions::setFileNameProvider([path](bool, const QString &) { return path; });
        QTest::mouseClick(fixture.ui()->pushButton_zoneExport, Qt::LeftButton);
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    ZoneImportDialog *dialog() const { return fixture.window->zoneFileActions()->importDialog(); }

    RecordPageFixture fixture;
    QTemporaryDir dir;
};

void TestZoneBig::init()
{
    QVERIFY(dir.isValid());
    QVERIFY(fixture.start(QStringLiteral("records:%1").arg(Records)));
}

void TestZoneBig::cleanup()
{
    ZoneFileActions::setFileNameProvider(nullptr);
    fixture.stop();
}

void TestZoneBig::pageSaysItShowsTheFirstPage()
{
    QVERIFY(fixture.open(QStringLiteral("bench-zone.com")));
    QCOMPARE(fixture.rows(), 999);
    QLabel *note = fixture.ui()->label_recordLimit;
    QCOMPARE(note->text(), QStringLiteral("仅显示前 999 条记录，共 %1 条").arg(Records));
    // The note shows whole over the title's end; the name keeps to the room left.
    QVERIFY(note->isVisible());
    QVERIFY(note->heightForWidth(note->width()) <= note->height());
    QLabel *title = fixture.ui()->label_domain;
    QCOMPARE(title->text(), QStringLiteral("bench-zone.com"));
    QVERIFY(title->fontMetrics().horizontalAdvance(title->text()) < note->x() - title->x());
}

void TestZoneBig::exportHoldsEveryRecordAndLoadsElsewhere()
{
    QVERIFY(fixture.open(QStringLiteral("bench-zone.com")));
    const int lists = fixture.requestsTo(QStringLiteral("/api/record/list/"));
    const QString plain = exportTo(QStringLiteral("plain.zone"));
    QCOMPARE(recordLines(plain).size(), Records);
    QCOMPARE(plain.count(QStringLiteral("\tIN\tA\t")), Records);
    // The pages were asked for one after the other, never more than needed.
    QCOMPARE(fixture.requestsTo(QStringLiteral("/api/record/list/")), lists + (Records + 998) / 999);

    // Imported again, the export changes nothing: every record is compared.
    QTest::mouseClick(fixture.ui()->pushButton_zoneImport, Qt::LeftButton);
    QVERIFY(dialog());
    QCOMPARE(dialog()->findChild<QLabel *>("label_zoneSummary")->text(),
             QStringLiteral("没有需要更改的记录。"));
    QCOMPARE(dialog()->checkedCount(), 0);
    dialog()->close();

    fixture.ui()->checkBox_zoneSoa->setChecked(true);
    const QString full = exportTo(QStringLiteral("full.zone"));
    QCOMPARE(recordLines(full), recordLines(plain));
    QVERIFY2(full.contains(QStringLiteral("\tIN\tSOA\tns1.zonary-dns.net. hostmaster.bench-zone.com. (")),
             qPrintable(full.left(600)));
    QVERIFY(full.contains(QStringLiteral("@\t600\tIN\tNS\tns2.zonary-dns.net.\n")));

    bool ok = false;
    for (const QString &name : { QStringLiteral("plain.zone"), QStringLiteral("full.zone") }) {
        const QString output = runTool(QStringLiteral("ldns-read-zone"), { "-q", dir.filePath(name) }, &ok);
        QVERIFY2(ok, qPrintable(name + ": " + output));
    }
    // Integrity checks inside the zone only: nothing is looked up elsewhere.
    const QString output
        = runTool(QStringLiteral("named-checkzone"),
                  { "-i", "local", "bench-zone.com", dir.filePath(QStringLiteral("full.zone")) }, &ok);
    QVERIFY2(ok, qPrintable(output));
}

void TestZoneBig::roundTripThroughAnEmptyDomain()
{
    const QString target = QStringLiteral("bigtrip.com");
    QVERIFY2(g_user.addDomain(target), qPrintable(g_user.lastError));
    QVERIFY(g_user.getDomain() > 0);
    QVERIFY(fixture.open(QStringLiteral("bench-zone.com")));
    // Every managed type, internationalised names and TXT data that needs quoting.
    const QString extra = QStringLiteral("@\t600\tIN\tMX\t10 mail.xn--fiq228c.cn.\n"
                                         "@\t600\tIN\tTXT\t\"v=spf1 include:_spf.example.net ~all\"\n"
                                         "xn--bcher-kva\t600\tIN\tA\t192.0.2.200\n"
                                         "xn--fiq228c\t900\tIN\tAAAA\t2001:db8::200\n"
                                         "www\t600\tIN\tCNAME\txn--bcher-kva.bigtrip.com.\n"
                                         "sub\t3600\tIN\tNS\tns1.example.net.\n"
                                         "q\t600\tIN\tTXT\t\"say \\\"hi\\\" \\\\ 中文 ; (x)\"\n");
    const QString file = exportTo(QStringLiteral("bench.zone")) + extra;
    const QString path = dir.filePath(QStringLiteral("import.zone"));
    QFile out(path);
    QVERIFY(out.open(QIODevice::WriteOnly));
    out.write(file.toUtf8());
    out.close();

    QVERIFY(fixture.open(target));
    QVERIFY(fixture.window->recordListPage()->shownDomain()->records.isEmpty());
    ZoneFileActions::setFileNameProvider([path](bool, const QString &) { return path; });
    // The file was written for bench-zone.com: its names are moved onto this domain.
    ModalBoxHelper box;
    box.answerNext(ModalBoxHelper::Ok);
    QTest::mouseClick(fixture.ui()->pushButton_zoneImport, Qt::LeftButton);
    QVERIFY(box.wait());
    QVERIFY2(box.text().contains(QStringLiteral("bench-zone.com.")), qPrintable(box.text()));
    QVERIFY(dialog());
    QCOMPARE(dialog()->checkedCount(), Records + 7);
    QTest::mouseClick(dialog()->findChild<QPushButton *>("pushButton_zoneApply"), Qt::LeftButton);
    QVERIFY(QTest::qWaitFor([&] { return !dialog()->running(); }, 600000));
    QTextEdit *failed = dialog()->findChild<QTextEdit *>("textEdit_zoneFail");
    QVERIFY2(failed->toPlainText().isEmpty(), qPrintable(failed->toPlainText().left(2000)));
    QCOMPARE(dialog()->findChild<QLabel *>("label_zoneResult")->text(),
             QStringLiteral("新增 %1 条，修改 0 条，删除 0 条，被拒绝 0 条，结果不明 0 条").arg(Records + 7));
    dialog()->close();

    const QString again = exportTo(QStringLiteral("again.zone"));
    QString expected = file;
    expected.replace(QStringLiteral("bench-zone.com"), target);
    QCOMPARE(recordLines(again), recordLines(expected));
}

QTEST_MAIN(TestZoneBig)
#include "tst_zonebig.moc"
