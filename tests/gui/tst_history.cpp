// The history page in the real main window against the sandbox: its own
// navigation button beside the others, the journal's entries newest first with
// their outcome and before -> after, the filters (typed and confirmed with the
// keyboard), and undo of an entry and of a whole run from its buttons, with
// what the service holds afterwards.
#include "ActWhen.h"
#include "ChangeJournal.h"
#include "HistoryPage.h"
#include "ModalBoxHelper.h"
#include "SimulatedTime.h"
#include "tst_records_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QListWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextEdit>

// Drives the history page in the real window with clicks and key presses, then compares what it
// shows with the journal and with what the sandbox service holds. One ChangeJournal, kept in a
// temporary folder, is set as the change sink of User, so changes made through g_user become
// entries that the page lists. The slots share the window, the journal and the account and run in
// the order of their declaration. Entries therefore pile up, and the exact row counts in
// entriesAndFilters hold only while it runs before the slots that add more. Filters are put back
// after use for the same reason.
class HistoryTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void ownNavigationButton();
    void entriesAndFilters();
    void undoAnEntry();
    void undoARun();
    void inDoubtShownThenSettled();
    void restoreDeletedRecords();
    void exportDialog_data();
    void exportDialog();

private:
    QTableWidget *table() const
    {
        return fx.window->findChild<QTableWidget *>(QStringLiteral("tableWidget_history"));
    }
    template <class T> T *child(const char *name) const
    {
        return fx.window->findChild<T *>(QString::fromLatin1(name));
    }
    // Column 0 holds a QLabel as a cell widget, the other columns hold items, so the two are read
    // differently. A missing cell gives an empty string, which lets a comparison fail with its
    // text instead of dereferencing null.
    QString cellText(int row, int column) const
    {
        if (column == 0) {
            auto *label = qobject_cast<QLabel *>(table()->cellWidget(row, 0));
            return label ? label->text() : QString();
        }
        QTableWidgetItem *item = table()->item(row, column);
        return item ? item->text() : QString();
    }
    void openHistory();
    void filterBy(const char *field, const QString &text);
    // The row whose change column names this host; -1 when none does.
    int rowOf(const QString &host, const QString &kind) const;

    // Exports what the page shows through its dialog: the type chosen with the
    // keyboard, the name typed; false when no dialog came.
    bool exportThroughDialog(const QString &name, bool chooseJson);

    RecordPageFixture fx;
    QTemporaryDir dir;
    // Declared after dir, so it is destroyed first and the temporary folder is removed only when
    // the journal object is gone.
    ChangeJournal journal;
    // Belongs to g_user and is never deleted here; restoreDeletedRecords looks it up again after
    // opening the domain.
    Domain *dm = nullptr;
};

void HistoryTest::initTestCase()
{
    QVERIFY(journal.open(dir.filePath(QStringLiteral("journal.db"))));
    // Set before the fixture starts, so that changes made through User from the start on reach the
    // journal.
    User::setChangeSink(&journal);
    QVERIFY(fx.start());
    dm = g_user.domain2ptr(RecordPageFixture::freeDomain());
    QVERIFY(dm);
}

void HistoryTest::cleanupTestCase()
{
    // The fixture stops while the sink is still in place; then the sink is cleared, because User
    // would otherwise keep a pointer to a member that dies with this object.
    fx.stop();
    User::setChangeSink(nullptr);
}

void HistoryTest::openHistory()
{
    auto *button = child<QPushButton>("commandLinkButton_history");
    // A failed check in this helper returns from the helper only: the test counts as failed, but
    // the calling slot runs on.
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(fx.ui()->stackedWidget->currentWidget(), fx.window->historyPage()->page());
}

void HistoryTest::filterBy(const char *field, const QString &text)
{
    auto *edit = child<QLineEdit>(field);
    QVERIFY(edit);
    edit->clear();
    edit->setFocus();
    // With an empty text no key is sent, and the Return below confirms the cleared field; this is
    // how the tests take a filter off.
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
}

int HistoryTest::rowOf(const QString &host, const QString &kind) const
{
    for (int row = 0; row < table()->rowCount(); ++row) {
        // The space after the host keeps a longer name from matching: "hist-run1 " is not found in
        // "hist-run10 A". The kind tells the creation of a host from its deletion, and as the
        // newest entry is on top, the latest match wins.
        if (cellText(row, 3).contains(host + QLatin1Char(' ')) && cellText(row, 2) == kind)
            return row;
    }
    return -1;
}

void HistoryTest::ownNavigationButton()
{
    // The button is in the navigation column with the others, named, and the
    // others are where they were.
    auto *history = child<QPushButton>("commandLinkButton_history");
    QVERIFY(history);
    QCOMPARE(history->accessibleName(), QStringLiteral("变更历史"));
    QVERIFY(history->isVisible());
    // Name and top edge of each button, all 50 high: the first three fill 110 to 259 and the last
    // two 450 to 549, so the history button has to fit around them. Buttons that merely touch, as
    // at 159 and 160, do not intersect.
    const QList<QPair<const char *, int>> others { { "commandLinkButton", 110 },
                                                   { "commandLinkButton_2", 160 },
                                                   { "commandLinkButton_6", 210 },
                                                   { "commandLinkButton_opt", 450 },
                                                   { "commandLinkButton_help", 500 } };
    for (const auto &other : others) {
        auto *button = child<QPushButton>(other.first);
        QCOMPARE(button->geometry(), QRect(0, other.second, 140, 50));
        QVERIFY2(!button->geometry().intersects(history->geometry()), other.first);
    }
    // geometry() is relative to the parent, so the comparisons above mean something only if the
    // buttons share one.
    QCOMPARE(history->parentWidget(), fx.ui()->commandLinkButton->parentWidget());
    openHistory();
    QVERIFY(history->isChecked());
    QVERIFY(!fx.ui()->commandLinkButton->isChecked());
    // Every control of the page has a name.
    for (QWidget *w : fx.window->historyPage()->page()->findChildren<QWidget *>()) {
        if (qobject_cast<QPushButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w))
            QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
    }
}

void HistoryTest::entriesAndFilters()
{
    Record made;
    QVERIFY(g_user.addRecord(dm, QStringLiteral("192.0.2.70"), QStringLiteral("A"), QStringLiteral("0"),
                             QStringLiteral("hist-a"), QStringLiteral("900"), QStringLiteral("10"), &made));
    // A refused change returns false but is still an entry. The journal now holds hist-a, hist-bad
    // and hist-b in this order, so the page shows hist-b in row 0 and hist-bad in row 1.
    QVERIFY(!g_user.addRecord(dm, QStringLiteral("not an address"), QStringLiteral("A"), QStringLiteral("0"),
                              QStringLiteral("hist-bad")));
    Domain *other = g_user.domain2ptr(RecordPageFixture::businessDomain());
    QVERIFY(other);
    QVERIFY(g_user.addRecord(other, QStringLiteral("192.0.2.71"), QStringLiteral("A"), QStringLiteral("0"),
                             QStringLiteral("hist-b")));
    openHistory();
    // Newest first, with what it was and what it became.
    QCOMPARE(table()->rowCount(), int(journal.count()));
    // Columns as read here: 1 the domain, 2 the kind, 3 the change, 4 the outcome. Column 0 only
    // has to be filled.
    QCOMPARE(cellText(0, 1), RecordPageFixture::businessDomain());
    QCOMPARE(cellText(0, 2), QStringLiteral("添加记录"));
    // The dash stands for the state before a creation, when there was no record.
    QVERIFY2(cellText(0, 3).startsWith(QStringLiteral("- → hist-b A 192.0.2.71")),
             qPrintable(cellText(0, 3)));
    QCOMPARE(cellText(0, 4), QStringLiteral("已完成"));
    QVERIFY2(cellText(1, 4).startsWith(QStringLiteral("被拒绝")), qPrintable(cellText(1, 4)));
    QVERIFY(!cellText(0, 0).isEmpty());

    filterBy("lineEdit_historyDomain", RecordPageFixture::freeDomain());
    // hist-a and the refused hist-bad; hist-b is in the other domain.
    QCOMPARE(table()->rowCount(), 2);
    QCOMPARE(cellText(0, 1), RecordPageFixture::freeDomain());
    auto *outcome = child<QComboBox>("comboBox_historyOutcome");
    outcome->setFocus();
    // Three steps down from the first item reach "被拒绝"; the text is compared so that a reordered
    // list fails here and not at the row count. The choice applies without Return and adds to the
    // domain filter: two rows become one.
    QTest::keyClick(outcome, Qt::Key_Down);
    QTest::keyClick(outcome, Qt::Key_Down);
    QTest::keyClick(outcome, Qt::Key_Down);
    QCOMPARE(outcome->currentText(), QStringLiteral("被拒绝"));
    QCOMPARE(table()->rowCount(), 1);
    QVERIFY(cellText(0, 3).contains(QStringLiteral("hist-bad")));
    // The outcome and domain filters come off before the search, since either would hide the
    // applied entry of the business domain. The search is emptied at the end for the slots that
    // follow.
    outcome->setCurrentIndex(0);
    filterBy("lineEdit_historyDomain", QString());
    filterBy("lineEdit_historySearch", QStringLiteral("192.0.2.71"));
    QCOMPARE(table()->rowCount(), 1);
    QCOMPARE(cellText(0, 1), RecordPageFixture::businessDomain());
    filterBy("lineEdit_historySearch", QString());
}

void HistoryTest::undoAnEntry()
{
    // A record deleted through the client comes back from the history with its
    // type, line, value and TTL.
    const int line = [this] {
        for (const View &v : dm->taocan.views)
            if (v.viewID > 0)
                return v.viewID;
        return 0;
    }();
    Record made;
    QVERIFY(g_user.addRecord(dm, QStringLiteral("192.0.2.80"), QStringLiteral("A"), QString::number(line),
                             QStringLiteral("hist-del"), QStringLiteral("1800"), QStringLiteral("10"),
                             &made));
    QVERIFY(g_user.getRecord(dm) > 0);
    QVERIFY(g_user.delRecord(dm, made.recordID));
    // Has to hold before the undo, or the search for the restored record below could find the one
    // that was never deleted.
    QVERIFY(!fx.onServer(dm, made.recordID));
    openHistory();
    const int row = rowOf(QStringLiteral("hist-del"), QStringLiteral("删除记录"));
    QVERIFY(row >= 0);
    // The undo button works on the current row, so the entry is made current first.
    table()->setCurrentCell(row, 1);
    ModalBoxHelper box;
    // Arranged before the click, because the click may not return until the modal box has been
    // answered.
    box.answerNext(ModalBoxHelper::Ok);
    QTest::mouseClick(child<QPushButton>("pushButton_historyUndo"), Qt::LeftButton);
    QVERIFY(box.wait());
    QCOMPARE(box.text(), QStringLiteral("确定撤销所选的变更吗？"));
    QTRY_VERIFY(child<QTextEdit>("textEdit_historyResult")->toPlainText().contains(QStringLiteral("已恢复")));
    bool back = false;
    // Looked up by content and not by made.recordID: the undo is a new creation, which need not
    // get the old ID.
    for (const Record &r : fx.serverRecords(dm))
        back = back
            || (r.record == QLatin1String("hist-del") && r.value == QLatin1String("192.0.2.80")
                && r.TTL == 1800 && r.viewID == line);
    QVERIFY(back);
    // The undo is an entry of its own, on top.
    QCOMPARE(cellText(0, 2), QStringLiteral("添加记录（撤销）"));
    QCOMPARE(cellText(0, 4), QStringLiteral("已完成"));
}

void HistoryTest::undoARun()
{
    QString runID;
    {
        // The changes made while this object lives share its ID. The block ends the run before the
        // page is opened, and the ID is copied out because the object is gone by then.
        const ChangeRun run;
        runID = run.id();
        for (int i = 0; i < 3; ++i)
            QVERIFY(g_user.addRecord(dm, QStringLiteral("192.0.2.%1").arg(90 + i), QStringLiteral("A"),
                                     QStringLiteral("0"), QStringLiteral("hist-run%1").arg(i)));
    }
    openHistory();
    filterBy("lineEdit_historyRun", runID);
    QCOMPARE(table()->rowCount(), 3);
    // Any row of the run will do; the middle one shows that the button takes back all three
    // changes and not just the current one or those above it.
    table()->setCurrentCell(1, 1);
    ModalBoxHelper box;
    box.answerNext(ModalBoxHelper::Ok);
    QTest::mouseClick(child<QPushButton>("pushButton_historyUndoRun"), Qt::LeftButton);
    QVERIFY(box.wait());
    QVERIFY2(box.text().contains(runID), qPrintable(box.text()));
    // One "已删除" for each of the three records, so a run undone in part does not pass.
    QTRY_COMPARE(child<QTextEdit>("textEdit_historyResult")->toPlainText().count(QStringLiteral("已删除")),
                 3);
    for (const Record &r : fx.serverRecords(dm))
        QVERIFY2(!r.record.startsWith(QLatin1String("hist-run")), qPrintable(r.record));
    // Left in place, this filter would hide the entries that the next slot expects in rows 0 and
    // 1.
    filterBy("lineEdit_historyRun", QString());
}

void HistoryTest::inDoubtShownThenSettled()
{
    // Two creations left in doubt by a client that ended before their answers
    // (one reached the service, one did not): shown as such, and settled by
    // "刷新并确认", which reads the service's state and sends nothing. The one
    // the service does not have is settled only by a read sent long enough
    // after it: its request might still have been on its way.
    ChangeSink *sink = User::changeSink();
    // Without the sink this creation reaches the service but leaves no entry; the only entry for
    // it is the one begun by hand below.
    User::setChangeSink(nullptr);
    QVERIFY(g_user.addRecord(dm, QStringLiteral("192.0.2.95"), QStringLiteral("A"), QStringLiteral("0"),
                             QStringLiteral("hist-doubt-there")));
    User::setChangeSink(sink);
    // Time stands still from the entries on, so that the first click reads
    // right after them however slow the machine is.
    const SimulatedTime time;
    // The lost one is begun last and so stands in row 0, the one the service has in row 1.
    for (const char *host : { "hist-doubt-there", "hist-doubt-lost" }) {
        ChangeIntent intent;
        intent.account = g_user.email;
        intent.kind = QStringLiteral("record.create");
        intent.domainID = dm->domainsID;
        intent.domain = dm->domains;
        intent.after = QJsonObject { { "host", host }, { "type", "A" },    { "value", "192.0.2.95" },
                                     { "viewID", 0 },  { "line", "默认" }, { "ttl", 600 },
                                     { "mx", 10 },     { "state", 0 } };
        // begin() without a finish() is what leaves an entry in doubt.
        QVERIFY(journal.begin(intent) > 0);
    }
    openHistory();
    QCOMPARE(cellText(0, 4), QStringLiteral("未确定"));
    QCOMPARE(cellText(1, 4), QStringLiteral("未确定"));
    // Counted after the real creation above, so any increase by the end would be a creation sent
    // by the refresh.
    const int creations = fx.requestsTo(g_user.endpoints.addRecord);
    QTest::mouseClick(child<QPushButton>("pushButton_historyRefresh"), Qt::LeftButton);
    QTRY_VERIFY(cellText(1, 4).startsWith(QStringLiteral("已完成")));
    // Read only after row 1 has settled, when the refresh has done its work: no simulated time has
    // passed since the entry, so the record's absence proves nothing yet.
    QCOMPARE(cellText(0, 4), QStringLiteral("未确定"));
    // Moves the clock by the journal's own waiting time, so the next read is late enough for a
    // missing record to count as never created.
    SimulatedTime::advance(ChangeJournal::settleAfterMs);
    QTest::mouseClick(child<QPushButton>("pushButton_historyRefresh"), Qt::LeftButton);
    QTRY_VERIFY(cellText(0, 4).startsWith(QStringLiteral("未生效")));
    QVERIFY2(cellText(1, 4).startsWith(QStringLiteral("已完成")), qPrintable(cellText(1, 4)));
    QCOMPARE(fx.requestsTo(g_user.endpoints.addRecord), creations);
}

void HistoryTest::restoreDeletedRecords()
{
    // Two records deleted from the record page's domain; the restore window
    // lists both, newest first, and the ticked one comes back.
    fx.open(RecordPageFixture::freeDomain());
    dm = g_user.domain2ptr(RecordPageFixture::freeDomain());
    for (const char *host : { "hist-gone1", "hist-gone2" }) {
        Record made;
        QVERIFY(g_user.addRecord(dm, QStringLiteral("192.0.2.96"), QStringLiteral("A"), QStringLiteral("0"),
                                 QString::fromLatin1(host), QStringLiteral("1200"), QStringLiteral("10"),
                                 &made));
        QVERIFY(g_user.getRecord(dm) > 0);
        QVERIFY(g_user.delRecord(dm, made.recordID));
    }
    openHistory();
    filterBy("lineEdit_historyDomain", QString());
    QStringList listed;
    // The first function tells when the wanted dialog is up, by name and visibility, the second
    // then acts in it. It is set up before the click, which may not return while the dialog is
    // open.
    ActWhen restore(
        [] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            return dialog && dialog->objectName() == QLatin1String("dialog_restoreDeleted")
                && dialog->isVisible();
        },
        [&listed] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            auto *list = dialog->findChild<QListWidget *>(QStringLiteral("listWidget_deleted"));
            for (int i = 0; i < list->count(); ++i)
                listed << list->item(i)->text().section(QStringLiteral("  "), 1);
            if (list->count() > 0)
                list->item(0)->setCheckState(Qt::Checked);
            // Pressed even when the list is empty, so that the dialog closes and the check on
            // listed reports the failure.
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok),
                              Qt::LeftButton);
        });
    QTest::mouseClick(child<QPushButton>("pushButton_historyRestore"), Qt::LeftButton);
    QVERIFY(restore.fired);
    // At least two, because records deleted by earlier slots may be listed as well. The size is
    // tested first, as at() needs the index to exist.
    QVERIFY2(listed.size() >= 2 && listed.at(0).startsWith(QStringLiteral("hist-gone2 A 192.0.2.96"))
                 && listed.at(1).startsWith(QStringLiteral("hist-gone1 A 192.0.2.96")),
             qPrintable(listed.join(QLatin1Char('|'))));
    QTRY_VERIFY(child<QTextEdit>("textEdit_historyResult")->toPlainText().contains(QStringLiteral("已恢复")));
    QStringList back;
    for (const Record &r : fx.serverRecords(dm))
        if (r.record.startsWith(QLatin1String("hist-gone")))
            back << r.record + QStringLiteral(" ttl=") + QString::number(r.TTL);
    // Exactly one record: hist-gone2 was ticked, with its TTL of 1200 kept, and the unticked
    // hist-gone1 stays deleted.
    QCOMPARE(back, QStringList { QStringLiteral("hist-gone2 ttl=1200") });
}

QTEST_MAIN(HistoryTest)
namespace {

// The records of a CSV file: fields split at commas outside quotes, records at
// CRLF outside quotes, a doubled quote inside quotes for one quote.
QList<QStringList> parseCsv(const QString &text, bool *wellFormed)
{
    QList<QStringList> records;
    QStringList fields;
    QString field;
    bool quoted = false;
    *wellFormed = true;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            // Tested before the closing quote, since both begin with the same character: "a""b" in
            // quotes yields a"b, and the second quote of the pair is skipped.
            if (c == QLatin1Char('"') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                // Commas and line breaks inside quotes are data and end nothing.
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            *wellFormed = *wellFormed && field.isEmpty();
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << std::exchange(field, QString());
        } else if (c == QLatin1Char('\r') && i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n')) {
            // CRLF ends the last field and the record together; std::exchange hands each over and
            // leaves it empty for the next, so an empty field is kept as an empty string.
            fields << std::exchange(field, QString());
            records << std::exchange(fields, QStringList());
            ++i;
        } else {
            // A bare line break outside quotes splits a record wrongly.
            *wellFormed = *wellFormed && c != QLatin1Char('\n') && c != QLatin1Char('\r');
            field += c;
        }
    }
    *wellFormed = *wellFormed && !quoted && field.isEmpty() && fields.isEmpty();
    // Text after the last CRLF is not added to the records but makes the result malformed. An
    // empty text is well formed with no records, so the caller checks for that itself.
    return records;
}

} // namespace

bool HistoryTest::exportThroughDialog(const QString &name, bool chooseJson)
{
    bool seen = false;
    ActWhen act(
        [] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            return dialog && dialog->isVisible();
        },
        [&] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            seen = dialog->objectName() == QLatin1String("fileDialog_historyExport")
                && dialog->acceptMode() == QFileDialog::AcceptSave
                && dialog->accessibleName() == QStringLiteral("导出变更历史");
            // These are the object names inside Qt's own widget dialog. If they are not found the
            // dialog is rejected, so that the click below can return and the export counts as
            // failed.
            auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
            auto *fileName = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            if (!types || !fileName) {
                seen = false;
                dialog->reject();
                return;
            }
            if (chooseJson) {
                types->setFocus();
                // One step down from the default CSV type to JSON. It comes before the name,
                // because Return in the name field accepts the dialog.
                QTest::keyClick(types, Qt::Key_Down);
            }
            fileName->setFocus();
            // Typing then replaces a proposed name instead of adding to it.
            fileName->selectAll();
            QTest::keyClicks(fileName, name);
            QTest::keyClick(fileName, Qt::Key_Return);
        });
    QTest::mouseClick(child<QPushButton>("pushButton_historyExport"), Qt::LeftButton);
    return act.fired && seen;
}

void HistoryTest::exportDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("chooseJson");
    QTest::addColumn<bool>("oneDomain");
    // The file written, in the test's folder.
    QTest::addColumn<QString>("written");
    QTest::newRow("csv, all") << "all.csv" << false << false << "all.csv";
    QTest::newRow("csv, one domain") << "one.csv" << false << true << "one.csv";
    QTest::newRow("json, all") << "all.json" << true << false << "all.json";
    QTest::newRow("json, one domain") << "one.json" << true << true << "one.json";
    // The type chosen supplies the suffix: "chosen" becomes chosen.json, and "plain" in the next
    // row, with the default type, plain.csv.
    QTest::newRow("json chosen, no suffix typed") << "chosen" << true << true << "chosen.json";
    QTest::newRow("csv by default, no suffix typed") << "plain" << false << false << "plain.csv";
}

void HistoryTest::exportDialog()
{
    // Entries of two domains, one refused with a message that has a comma,
    // quotes and a line break, and an intended value with the same.
    QFETCH(QString, typed);
    QFETCH(bool, chooseJson);
    QFETCH(bool, oneDomain);
    QFETCH(QString, written);
    // Lives across the data rows, so each gets a domain of its own, export-1.com to export-6.com.
    // The journal keeps the entries of earlier rows, and a fixed name would match more than one of
    // them.
    static int round = 0;
    const QString one = QStringLiteral("export-%1.com").arg(++round);
    const QString domainFilter = oneDomain ? one : QString();
    const QString message = QStringLiteral("refused: \"bad\", value\nsecond line");
    const QJsonObject after {
        { "host", "exp" }, { "type", "TXT" }, { "value", "a,\"b\"\nc" }, { "ttl", 600 }
    };
    qint64 refused = 0;
    {
        ChangeIntent intent;
        intent.account = g_user.email;
        intent.kind = QStringLiteral("record.modify");
        intent.domainID = 901;
        intent.domain = one;
        intent.recordID = 77;
        intent.before = QJsonObject { { "host", "exp" }, { "type", "TXT" }, { "value", "old" } };
        intent.after = after;
        // Written straight to the journal with no request to the service, so the domain and record
        // IDs are just numbers to find again in the export.
        refused = journal.begin(intent);
        ChangeResult result;
        result.outcome = ChangeOutcome::Refused;
        result.code = 7;
        result.message = message;
        journal.finish(refused, result);
        // The same intent is begun again under another domain; the first entry is already finished
        // and its ID kept in refused.
        intent.domain = QStringLiteral("export-other.com");
        intent.domainID = 902;
        ChangeResult applied;
        applied.outcome = ChangeOutcome::Applied;
        journal.finish(journal.begin(intent), applied);
    }
    QVERIFY(refused > 0);
    openHistory();
    filterBy("lineEdit_historyDomain", domainFilter);
    // The same filter as on the page, asked of the journal directly: the export has to give these
    // IDs in this order.
    JournalFilter shown;
    shown.account = g_user.email;
    shown.domain = domainFilter;
    const QVector<qint64> ids = journal.ids(shown);
    QVERIFY(ids.contains(refused));
    // One entry with the domain filter; without it there are at least the two made above, so the
    // count cannot be 1.
    QCOMPARE(ids.size() == 1, !domainFilter.isEmpty());

    QTemporaryDir out;
    QVERIFY(exportThroughDialog(out.filePath(typed), chooseJson));
    QFile file(out.filePath(written));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(QDir(out.path()).entryList(QDir::Files).join(',')));
    const QByteArray bytes = file.readAll();
    // The folder is new and holds nothing else, so a second file, such as one without the suffix,
    // would show here.
    QCOMPARE(QDir(out.path()).entryList(QDir::Files), QStringList { written });

    if (written.endsWith(QLatin1String(".csv"))) {
        // The quoted field with its quotes doubled and its line break kept.
        QVERIFY(bytes.contains("\"refused: \"\"bad\"\", value\nsecond line\""));
        bool wellFormed = false;
        const QList<QStringList> records = parseCsv(QString::fromUtf8(bytes), &wellFormed);
        QVERIFY(wellFormed);
        QVERIFY(!records.isEmpty());
        const QStringList header = records.first();
        QCOMPARE(header.join(','),
                 QStringLiteral("id,time,account,run,kind,domain_id,domain,record_id,group_id,before,after,"
                                "outcome,new_id,code,message,settled_at,undoes"));
        QStringList idsWritten;
        QStringList row;
        for (const QStringList &record : records.mid(1)) {
            // Equal lengths make a column's place in the header valid in every record.
            QCOMPARE(record.size(), header.size());
            idsWritten << record.first();
            if (record.first() == QString::number(refused))
                row = record;
        }
        QStringList idsShown;
        for (const qint64 id : ids)
            idsShown << QString::number(id);
        QCOMPARE(idsWritten, idsShown);
        // value() gives an empty string for an index out of range, so a row that was not found
        // fails the comparisons below instead of crashing.
        const auto field = [&](const char *name) { return row.value(header.indexOf(QLatin1String(name))); };
        QCOMPARE(field("account"), g_user.email);
        QCOMPARE(field("kind"), QStringLiteral("record.modify"));
        QCOMPARE(field("domain_id"), QStringLiteral("901"));
        QCOMPARE(field("domain"), one);
        QCOMPARE(field("record_id"), QStringLiteral("77"));
        QCOMPARE(field("outcome"), QStringLiteral("refused"));
        QCOMPARE(field("code"), QStringLiteral("7"));
        QCOMPARE(field("message"), message);
        // Empty because the entry was closed by finish() and never had to be settled later.
        QCOMPARE(field("settled_at"), QString());
        // The field holds JSON text, so its quotes are escaped twice: a quote in the value becomes
        // \" in JSON and \"" in the CSV. Comparing objects leaves the order of the keys out of it.
        QCOMPARE(QJsonDocument::fromJson(field("after").toUtf8()).object(), after);
        QCOMPARE(QJsonDocument::fromJson(field("before").toUtf8()).object().value("value").toString(),
                 QStringLiteral("old"));
        // Compared as milliseconds since the epoch, so the written text has to keep the
        // milliseconds of the entry's time.
        QCOMPARE(QDateTime::fromString(field("time"), Qt::ISODateWithMs).toMSecsSinceEpoch(),
                 journal.entry(refused).at);
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(document.isArray());
    QVector<qint64> idsWritten;
    QJsonObject object;
    for (const QJsonValue &value : document.array()) {
        // JSON numbers are read as double, which is exact for whole numbers up to 2 to the power
        // of 53.
        idsWritten << qint64(value.toObject().value("id").toDouble());
        if (qint64(value.toObject().value("id").toDouble()) == refused)
            object = value.toObject();
    }
    QCOMPARE(idsWritten, ids);
    QCOMPARE(object.value("account").toString(), g_user.email);
    QCOMPARE(object.value("kind").toString(), QStringLiteral("record.modify"));
    // The JSON keys differ from the CSV header, domainID against domain_id, and before and after
    // are nested objects here, not text to be parsed again.
    QCOMPARE(object.value("domainID").toInt(), 901);
    QCOMPARE(object.value("domain").toString(), one);
    QCOMPARE(object.value("recordID").toInt(), 77);
    QCOMPARE(object.value("outcome").toString(), QStringLiteral("refused"));
    QCOMPARE(object.value("code").toInt(), 7);
    QCOMPARE(object.value("message").toString(), message);
    QCOMPARE(object.value("after").toObject(), after);
    QCOMPARE(object.value("before").toObject().value("value").toString(), QStringLiteral("old"));
    QCOMPARE(QDateTime::fromString(object.value("time").toString(), Qt::ISODateWithMs).toMSecsSinceEpoch(),
             journal.entry(refused).at);
}

#include "tst_history.moc"
