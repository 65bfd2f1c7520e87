/*
 * Drives the main window's batch tabs through their real widgets and compares the result lists,
 * the state of buttons and overlay, and the records read back from the sandbox. A test usually
 * prepares a tab with openTab, fills the row widgets it gets from grid, puts the domain names into
 * plainTextEdit_2, which all three tabs share, and clicks the tab's start button. The checks
 * follow straight after that click, so the tests rely on it returning only once the run is over.
 * Whatever has to happen during a run, such as answering a box or pressing stop, must therefore be
 * set up before the click.
 */
#include "BatchRowGrid.h"
#include "BusyOverlay.h"
#include "FaultRelay.h"
#include "ModalBoxHelper.h"
#include "RecordTable.h"
#include "tst_domainlist_fixture.h"
#include "tst_records_fixture.h"

#include <QTextEdit>

// The batch record jobs against the sandbox's demo data: the domain list, the rows
// of the three tabs, their checks and fix-ups, the exact result lines, stopping,
// the record page's hand-over, and a run whose rows change while it waits.
class TestBatch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void domainListIsNormalisedByARun_data();
    void domainListIsNormalisedByARun();
    void addRow_data();
    void addRow();
    void editRow_data();
    void editRow();
    void twoDeleteRowsOnOneRecord();
    void deleteWhenRecordsCannotLoad();
    void otherLetterCaseIsNotFound();
    void stopDuringThirdOfFiveDomains();
    void rowLimits_data();
    void rowLimits();
    void cancelRemovesItsRow();
    void validationStopKeepsBackDisabled_data();
    void validationStopKeepsBackDisabled();
    void recordPageHandsOverCheckedRecords();
    void recordPageWithNothingCheckedShowsAddTab();
    void rowsRefilledDuringRunChangeNothingSent();

private:
    // The parts the three tabs have in common, so that one test body can serve any BatchKind. The
    // pointers are borrowed from the form and the window and must not be used after cleanup.
    struct TabWidgets
    {
        QWidget *tab;
        QPushButton *newRow;
        QPushButton *start;
        QPushButton *back;
        QTextEdit *okList;
        QTextEdit *failList;
        BusyOverlay *overlay;
    };
    TabWidgets widgets(BatchKind kind) const;
    BatchRowGrid *grid(BatchKind kind) const { return fixture.window->batchPage()->rows(kind); }
    // Shows the tab with one empty row, as its "返回继续" leaves it.
    void openTab(BatchKind kind);
    static void choose(QComboBox *chooser, const QString &type);
    static QStringList lines(const QTextEdit *list);
    // The name has to be in g_user's loaded list, because the fixture is asked by Domain pointer
    // and not by name.
    QList<Record> serverRecords(const QString &domain) const
    {
        return fixture.serverRecords(g_user.domain2ptr(domain));
    }
    // The record of the list with this host, type and value; recordID 0 when none.
    static Record find(const QList<Record> &records, const QString &host, const QString &type,
                       const QString &value);

    RecordPageFixture fixture;
};

namespace {
const QString Free = QStringLiteral("bluefin.com"); // index 0, free plan
const QString Full = QStringLiteral("cedar.net"); // index 1
} // namespace

// Qt Test calls init before and cleanup after each test function and each of its data rows, so
// every data row starts the fixture anew.
void TestBatch::init()
{
    QVERIFY(fixture.start());
}

void TestBatch::cleanup()
{
    fixture.stop();
}

// The one place that ties a BatchKind to the form's numbered widget names. The values must follow
// the field order of TabWidgets: a swap of two buttons, or of the two result lists, would still
// compile and make tests read the wrong widget. In each tab the success list is the text edit with
// the higher number.
TestBatch::TabWidgets TestBatch::widgets(BatchKind kind) const
{
    MainWindow2Form *ui = fixture.ui();
    MainWindow2 *w = fixture.window.data();
    switch (kind) {
    case BatchKind::Add:
        return { ui->tab_batadd, ui->pushButton_bataddnew, ui->pushButton_dobatadd, ui->pushButton_43,
                 ui->textEdit_7, ui->textEdit_6,           w->batchAddOverlay };
    case BatchKind::Edit:
        return { ui->tab_batedit,          ui->pushButton_bateditnew,
                 ui->pushButton_dobatedit, ui->pushButton_46,
                 ui->textEdit_9,           ui->textEdit_8,
                 w->batchEditOverlay };
    // Delete is served by the return after the switch, which gives the function a value on every
    // path.
    case BatchKind::Delete:
        break;
    }
    return { ui->tab_batdel,  ui->pushButton_batdelnew, ui->pushButton_dobatdel, ui->pushButton_59,
             ui->textEdit_11, ui->textEdit_10,          w->batchDeleteOverlay };
}

void TestBatch::openTab(BatchKind kind)
{
    const TabWidgets t = widgets(kind);
    fixture.ui()->commandLinkButton_2->click();
    fixture.ui()->tabWidget_bat->setCurrentWidget(t.tab);
    // Clicking a disabled button does nothing in Qt, so a reset that did not happen is caught here
    // and not mistaken for a tab that was already fresh.
    QVERIFY(t.back->isEnabled());
    t.back->click();
    QCOMPARE(grid(kind)->count(), 1);
}

// Picks the item by its data, not by its visible text. QComboBox emits activated only for a choice
// made by the user, so setCurrentIndex alone would not reach code connected to that signal; it is
// emitted by hand to act like a real choice.
void TestBatch::choose(QComboBox *chooser, const QString &type)
{
    const int item = chooser->findData(type);
    QVERIFY(item >= 0);
    chooser->setCurrentIndex(item);
    emit chooser->activated(chooser->itemText(item));
}

// Splitting an empty string would give a list with one empty entry, so an empty text edit is
// turned into an empty list, which can be compared with QStringList(). Blank lines inside the text
// are kept and would fail a comparison.
QStringList TestBatch::lines(const QTextEdit *list)
{
    const QString text = list->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

// All three fields are compared exactly, letter case and final dot included: "edge.example.net"
// does not find "edge.example.net.". The first match wins, and callers rely on the recordID of a
// default Record being 0.
Record TestBatch::find(const QList<Record> &records, const QString &host, const QString &type,
                       const QString &value)
{
    for (const Record &r : records) {
        if (r.record == host && r.type == type && r.value == value)
            return r;
    }
    return Record();
}

void TestBatch::domainListIsNormalisedByARun_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The first mention of a name keeps its place: the second bluefin.com is dropped, the blanks
    // around cedar.net go, and two lines remain from the text.
    QTest::newRow("repeat, blanks, empty line")
        << QStringLiteral("bluefin.com\n  cedar.net  \nbluefin.com\n\n")
        << QStringLiteral("bluefin.com\ncedar.net");
    QTest::newRow("blank lines between")
        << QStringLiteral("\n \n\tcedar.net\n\n\n") << QStringLiteral("cedar.net");
    // Repeats are recognised by exact letters, so these two names both stay in the list.
    QTest::newRow("letter case kept apart")
        << QStringLiteral("Cedar.net\ncedar.net") << QStringLiteral("Cedar.net\ncedar.net");
}

// A run reads the list through readDomainList and walks the names it shows.
void TestBatch::domainListIsNormalisedByARun()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    // A delete job looking for a record that does not exist changes nothing on the service and
    // gives exactly one failure line per domain, which shows the names walked and their order.
    openTab(BatchKind::Delete);
    const BatchRow &row = grid(BatchKind::Delete)->row(0);
    row.host->setText(QStringLiteral("nomatch"));
    row.value->setText(QStringLiteral("192.0.2.1"));
    fixture.ui()->plainTextEdit_2->setPlainText(text);

    widgets(BatchKind::Delete).start->click();

    QCOMPARE(fixture.ui()->plainTextEdit_2->toPlainText(), shown);
    // A negative id means that g_user does not know the name. Such a name gets the short line
    // without record columns, and the run goes on with the next one.
    QStringList expected;
    for (const QString &name : shown.split(QLatin1Char('\n'))) {
        expected << (g_user.domain2dmid(name) < 0
                         ? QStringLiteral("找不到域名 %1").arg(name)
                         : QStringLiteral("nomatch.%1 A     192.0.2.1       默认   未找到").arg(name));
    }
    QCOMPARE(lines(widgets(BatchKind::Delete).failList), expected);
}

// An empty okLine or failLine means that the list in question must stay empty, so each row also
// checks that nothing lands in the wrong list.
void TestBatch::addRow_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("ttl");
    QTest::addColumn<QString>("fixedHost"); // the host field after the checks
    QTest::addColumn<QString>("fixedTtl");
    QTest::addColumn<QString>("okLine");
    QTest::addColumn<QString>("failLine");
    QTest::addColumn<int>("storedTtl"); // 0: nothing stored
    QTest::addColumn<int>("storedMx");
    QTest::addColumn<bool>("answerLost"); // the network loses the service's answer

    QTest::newRow("empty host and TTL") << ""
                                        << "A"
                                        << "192.0.2.99"
                                        << ""
                                        << "@"
                                        << "600"
                                        << "@.bluefin.com  A     192.0.2.99      默认   -  600  成功"
                                        << "" << 600 << 0 << false;
    // The value is typed with a blank on either side; the result line and the stored record must
    // both have it trimmed. "batch.bluefin.com" is longer than its 14 columns and simply pushes
    // the rest to the right.
    QTest::newRow("long full name kept whole")
        << "batch"
        << "A"
        << " 192.0.2.98 "
        << "1200"
        << "batch"
        << "1200"
        << "batch.bluefin.com A     192.0.2.98      默认   -  1200 成功"
        << "" << 1200 << 0 << false;
    // The test never types an MX number. The 10 comes into the field when choose picks the type,
    // and it has to reach the stored record.
    QTest::newRow("MX field linked to the type")
        << "mail2"
        << "MX"
        << "mx9.bluefin.com."
        << ""
        << "mail2"
        << "600"
        << "mail2.bluefin.com MX    mx9.bluefin.com. 默认   10 600  成功"
        << "" << 600 << 10 << false;
    // The address is not stopped by the page's own checks: addRow expects one create request for
    // this row too, and the message comes back as the reason of the failure.
    QTest::newRow("refused: two blanks before the message")
        << "bad"
        << "A"
        << "300.1.1.1"
        << ""
        << "bad"
        << "600"
        << ""
        << "bad.bluefin.com A     300.1.1.1       默认   -  600   IP格式有误" << 0 << 0 << false;
    // The service added it, and the answer was lost on the way: the line says the
    // outcome is unknown, and the record was not sent a second time.
    QTest::newRow("answer lost: in doubt") << "lost"
                                           << "A"
                                           << "192.0.2.97"
                                           << ""
                                           << "lost"
                                           << "600"
                                           << ""
                                           << "lost.bluefin.com A     192.0.2.97      默认   -  600   "
                                              "结果未知: 网络连接中断，无法确认操作是否已完成，请刷新后查看"
                                           << 600 << 0 << true;
}

// Runs one add row for one domain with a relay between the application and the sandbox, so the
// requests can be counted on both sides and one answer can be cut off.
void TestBatch::addRow()
{
    QFETCH(QString, host);
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(QString, ttl);
    QFETCH(QString, fixedHost);
    QFETCH(QString, fixedTtl);
    QFETCH(QString, okLine);
    QFETCH(QString, failLine);
    QFETCH(int, storedTtl);
    QFETCH(int, storedMx);
    QFETCH(bool, answerLost);

    FaultRelay relay(fixture.sandbox->port());
    // Only the create call of the answerLost row is cut, and only after it was passed on; requests
    // such as loading records go through untouched in every row.
    relay.setPlan([answerLost](int, const QByteArray &path) {
        return answerLost && path == "/api/record/create/" ? FaultRelay::Fault::CutAfterRequest
                                                           : FaultRelay::Fault::None;
    });
    // The relay is a local object, so the direct address is kept here and put back right after the
    // run, before the records are read back.
    const QString direct = g_user.apiBaseUrl;
    g_user.apiBaseUrl = relay.baseUrl();
    ModalBoxHelper boxes;
    // The lost answer brings up a message box while the click is still running, so the reply has
    // to be queued beforehand. The other rows expect no box and queue nothing.
    if (answerLost)
        boxes.answerNext(ModalBoxHelper::Ok);
    openTab(BatchKind::Add);
    const BatchRow &row = grid(BatchKind::Add)->row(0);
    // A new row starts with the MX field locked at "-", so the 10 expected in the MX data row can
    // only come from choosing the type.
    QCOMPARE(row.mx->text(), QStringLiteral("-"));
    QVERIFY(!row.mx->isEnabled());
    row.host->setText(host);
    choose(row.type, type);
    row.value->setText(value);
    row.ttl->setText(ttl);
    fixture.ui()->plainTextEdit_2->setPlainText(Free);
    const TabWidgets t = widgets(BatchKind::Add);
    // The count covers the sandbox's whole run so far, so it is taken before the click and
    // compared as a difference.
    const int creates = fixture.requestsTo(QStringLiteral("/api/record/create/"));

    t.start->click();
    g_user.apiBaseUrl = direct;

    if (answerLost)
        QVERIFY(boxes.wait());
    // One request at the relay and, further down, one more at the sandbox: together they show that
    // a create with a lost answer is not repeated.
    QCOMPARE(relay.forwardedTo("/api/record/create/"), 1);
    QCOMPARE(row.host->text(), fixedHost);
    QCOMPARE(row.ttl->text(), fixedTtl);
    QCOMPARE(fixture.requestsTo(QStringLiteral("/api/record/create/")), creates + 1);
    QCOMPARE(lines(t.okList), okLine.isEmpty() ? QStringList() : QStringList { okLine });
    QCOMPARE(lines(t.failList), failLine.isEmpty() ? QStringList() : QStringList { failLine });
    QCOMPARE(fixture.ui()->stackedWidget_batadd->currentWidget(), fixture.ui()->page_batadd2);
    QVERIFY(t.back->isEnabled());
    QVERIFY(t.overlay->frame()->isHidden());
    QCOMPARE(t.overlay->progressLabel()->text(), QStringLiteral("1 / 1"));

    // Looked up by the corrected host and the trimmed value, because find compares exactly. A host
    // typed as "" is stored as "@".
    const Record stored = find(serverRecords(Free), fixedHost, type, value.trimmed());
    // Checked in both directions: the refused row must leave no record, while the row with the
    // lost answer must have one although its line is in the failure list.
    QCOMPARE(stored.recordID != 0, storedTtl != 0);
    if (stored.recordID != 0) {
        QCOMPARE(stored.TTL, storedTtl);
        QCOMPARE(stored.MX, storedMx);
        QCOMPARE(stored.viewID, 0);
    }
    // The add job leaves the loaded records as they were.
    QVERIFY(g_user.domain2ptr(Free)->recordsStale);
}

// An edited record gives two lines in okLines: the old record first, then the new one marked with
// "  -> ". The first line ends in two blanks because the line name is filled up to four
// characters.
void TestBatch::editRow_data()
{
    QTest::addColumn<QString>("oldHost");
    QTest::addColumn<QString>("oldType");
    QTest::addColumn<QString>("oldValue");
    QTest::addColumn<QString>("newHost");
    QTest::addColumn<QString>("newType");
    QTest::addColumn<QString>("newValue");
    QTest::addColumn<QString>("mx");
    QTest::addColumn<QString>("ttl");
    QTest::addColumn<QString>("oldValueShown"); // the old value field after the checks
    QTest::addColumn<QString>("newValueShown");
    QTest::addColumn<QStringList>("okLines");
    QTest::addColumn<QString>("storedValue");
    QTest::addColumn<int>("storedTtl");

    // The old value gets a final dot in its field and is then found. The new value is left as
    // typed, without a dot, in the field, in the result line and in the stored record. The empty
    // TTL becomes 600.
    QTest::newRow("CNAME value without its final dot")
        << "www"
        << "CNAME"
        << "bluefin.com"
        << "www"
        << "CNAME"
        << "edge.example.net"
        << "-"
        << ""
        << "bluefin.com."
        << "edge.example.net"
        << QStringList { "www.bluefin.com CNAME bluefin.com.    默认  ",
                         "  -> www.bluefin.com CNAME edge.example.net 默认   - 600" }
        << "edge.example.net" << 600;
    // Unlike the CNAME row, the old value field keeps its text without the dot, yet the record is
    // found and the result line shows the stored value with the dot. The empty new host stands for
    // "@".
    QTest::newRow("MX value without its final dot")
        << "@"
        << "MX"
        << "mx1.bluefin.com"
        << ""
        << "MX"
        << "mx3.bluefin.com."
        << "15"
        << "600"
        << "mx1.bluefin.com"
        << "mx3.bluefin.com."
        << QStringList { "@.bluefin.com  MX    mx1.bluefin.com. 默认  ",
                         "  -> @.bluefin.com  MX    mx3.bluefin.com. 默认   15 600" }
        << "mx3.bluefin.com." << 600;
    // With no new value the old one is copied into the field, so this edit changes nothing but the
    // TTL, to 1200.
    QTest::newRow("empty new value keeps the old one")
        << "@"
        << "A"
        << "203.0.113.10"
        << ""
        << "A"
        << ""
        << "-"
        << "1200"
        << "203.0.113.10"
        << "203.0.113.10"
        << QStringList { "@.bluefin.com  A     203.0.113.10    默认  ",
                         "  -> @.bluefin.com  A     203.0.113.10    默认   - 1200" }
        << "203.0.113.10" << 1200;
}

void TestBatch::editRow()
{
    QFETCH(QString, oldHost);
    QFETCH(QString, oldType);
    QFETCH(QString, oldValue);
    QFETCH(QString, newHost);
    QFETCH(QString, newType);
    QFETCH(QString, newValue);
    QFETCH(QString, mx);
    QFETCH(QString, ttl);
    QFETCH(QString, oldValueShown);
    QFETCH(QString, newValueShown);
    QFETCH(QStringList, okLines);
    QFETCH(QString, storedValue);
    QFETCH(int, storedTtl);

    openTab(BatchKind::Edit);
    const BatchRow &row = grid(BatchKind::Edit)->row(0);
    row.host->setText(oldHost);
    choose(row.type, oldType);
    row.value->setText(oldValue);
    row.newHost->setText(newHost);
    choose(row.newType, newType);
    row.newValue->setText(newValue);
    // Set after both types, since choosing a type can write to the MX field, as the add tab shows
    // with its 10. The typed 15 has to be what the run sees.
    row.mx->setText(mx);
    row.ttl->setText(ttl);
    fixture.ui()->plainTextEdit_2->setPlainText(Free);
    const TabWidgets t = widgets(BatchKind::Edit);

    t.start->click();

    QCOMPARE(row.value->text(), oldValueShown);
    QCOMPARE(row.newValue->text(), newValueShown);
    QCOMPARE(lines(t.okList), okLines);
    QCOMPARE(lines(t.failList), QStringList());
    // Changed: the next reader loads the records again.
    QVERIFY(g_user.domain2ptr(Free)->recordsStale);
    // The row may leave the new host empty, but the service stores "@", and find needs the stored
    // form.
    const QString storedHost = newHost.isEmpty() ? QStringLiteral("@") : newHost;
    const Record stored = find(serverRecords(Free), storedHost, newType, storedValue);
    QVERIFY(stored.recordID != 0);
    QCOMPARE(stored.TTL, storedTtl);
}

// Both rows ask for the same record. The first deletes it and the second must report it as not
// found, which works only if the records are loaded again between the two rows.
void TestBatch::twoDeleteRowsOnOneRecord()
{
    openTab(BatchKind::Delete);
    widgets(BatchKind::Delete).newRow->click();
    // The host is left empty on purpose; the checks at the start of the run fill in "@", as
    // compared below.
    for (int i = 0; i < 2; ++i) {
        const BatchRow &row = grid(BatchKind::Delete)->row(i);
        row.value->setText(QStringLiteral("203.0.113.11"));
    }
    fixture.ui()->plainTextEdit_2->setPlainText(Full);
    const TabWidgets t = widgets(BatchKind::Delete);
    const int loads = fixture.requestsTo(QStringLiteral("/api/record/list/"));

    t.start->click();

    QCOMPARE(grid(BatchKind::Delete)->row(0).host->text(), QStringLiteral("@"));
    QCOMPARE(lines(t.okList), QStringList { "@.cedar.net    A     203.0.113.11    默认   删除成功" });
    QCOMPARE(lines(t.failList), QStringList { "@.cedar.net    A     203.0.113.11    默认   未找到" });
    // Loaded once for the first row (a run marks every domain stale) and again
    // after the deletion, before the second row is matched.
    QCOMPARE(fixture.requestsTo(QStringLiteral("/api/record/list/")), loads + 2);
    QCOMPARE(
        find(serverRecords(Full), QStringLiteral("@"), QStringLiteral("A"), QStringLiteral("203.0.113.11"))
            .recordID,
        0);
}

// A domain deleted on the service but still in the loaded list: its records do not
// load, and the run says why instead of trusting the records it has.
void TestBatch::deleteWhenRecordsCannotLoad()
{
    const QString gone = QStringLiteral("pinecone.com");
    Domain *dm = g_user.domain2ptr(gone);
    QVERIFY(dm);
    // Loads the records first, so that the list holds a filled copy marked as fresh. A run that
    // relied on this copy would have something to search and would not notice that the domain is
    // gone.
    g_user.getRecord(dm);
    QVERIFY(!dm->recordsStale);
    QVERIFY(!dm->records.isEmpty());
    QVERIFY(g_user.delDomain(gone));

    openTab(BatchKind::Delete);
    const BatchRow &row = grid(BatchKind::Delete)->row(0);
    row.value->setText(QStringLiteral("203.0.113.16"));
    fixture.ui()->plainTextEdit_2->setPlainText(gone);
    const TabWidgets t = widgets(BatchKind::Delete);
    // Compared after the run to show that no remove request was sent at all, not merely that one
    // failed.
    const int deletes = fixture.requestsTo(QStringLiteral("/api/record/remove/"));

    t.start->click();

    QCOMPARE(lines(t.okList), QStringList());
    QCOMPARE(lines(t.failList), QStringList { "@.pinecone.com A     203.0.113.16    默认   域名不存在" });
    QCOMPARE(fixture.requestsTo(QStringLiteral("/api/record/remove/")), deletes);
    // The failed load must not mark the records as fresh, or a later reader would take the old
    // copy for the current state.
    QVERIFY(g_user.domain2ptr(gone)->recordsStale);
}

// Names are looked up by exact letters. The unknown spelling costs one failure line and does not
// end the run: the name after it is still handled.
void TestBatch::otherLetterCaseIsNotFound()
{
    openTab(BatchKind::Delete);
    const BatchRow &row = grid(BatchKind::Delete)->row(0);
    row.host->setText(QStringLiteral("nomatch"));
    row.value->setText(QStringLiteral("192.0.2.1"));
    fixture.ui()->plainTextEdit_2->setPlainText(QStringLiteral("BlueFin.com\nbluefin.com"));
    const TabWidgets t = widgets(BatchKind::Delete);

    t.start->click();

    QCOMPARE(lines(t.failList),
             (QStringList { "找不到域名 BlueFin.com",
                            "nomatch.bluefin.com A     192.0.2.1       默认   未找到" }));
}

void TestBatch::stopDuringThirdOfFiveDomains()
{
    QStringList names;
    // Takes entries 12 to 16 of the loaded list, so the demo data must hold at least 17 domains.
    for (int i = 12; i < 17; ++i)
        names << g_user.domainList.at(i).domains;
    openTab(BatchKind::Add);
    const BatchRow &row = grid(BatchKind::Add)->row(0);
    row.host->setText(QStringLiteral("stop"));
    row.value->setText(QStringLiteral("192.0.2.123"));
    fixture.ui()->plainTextEdit_2->setPlainText(names.join(QLatin1Char('\n')));
    const TabWidgets t = widgets(BatchKind::Add);
    QPushButton *stop = t.overlay->stopButton();
    // Waits for the label to read "3 / 5" while the click below is still running, then presses
    // stop. The third domain is in progress at that moment and is still finished, so three records
    // are added and not two. The lambdas capture by reference, so t and stop must outlive
    // pressStop.
    ActWhen pressStop([&] { return t.overlay->progressLabel()->text() == QStringLiteral("3 / 5"); },
                      [&] {
                          QVERIFY(t.overlay->frame()->isVisible());
                          // Back resets the tab's rows, so it has to stay locked while a run is
                          // under way.
                          QVERIFY(!t.back->isEnabled());
                          stop->click();
                          QCOMPARE(stop->text(), QStringLiteral("请稍候..."));
                      });

    t.start->click();

    QVERIFY(pressStop.fired);
    const QStringList ok = lines(t.okList);
    QCOMPARE(ok.size(), 3);
    // The blank after the name makes sure that the whole domain name is matched and not just the
    // start of a longer one.
    for (int i = 0; i < 3; ++i)
        QVERIFY2(ok.at(i).startsWith(QStringLiteral("stop.") + names.at(i) + QLatin1Char(' ')),
                 qPrintable(ok.at(i)));
    QCOMPARE(lines(t.failList), QStringList());
    // Read before the fourth domain, where the stop was honoured.
    QCOMPARE(t.overlay->progressLabel()->text(), QStringLiteral("4 / 5"));
    QVERIFY(t.back->isEnabled());
    QVERIFY(t.overlay->frame()->isHidden());
    // Asks the service itself: domains 0 to 2 have the record, and domains 3 and 4 must not have
    // been touched after the stop.
    for (int i = 0; i < 5; ++i) {
        const bool added = find(serverRecords(names.at(i)), QStringLiteral("stop"), QStringLiteral("A"),
                                QStringLiteral("192.0.2.123"))
                               .recordID
            != 0;
        QCOMPARE(added, i < 3);
    }
}

// The kind travels as an int, so the enum needs no meta type declaration to be used as a test
// column.
void TestBatch::rowLimits_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("limit");
    QTest::newRow("add") << int(BatchKind::Add) << 10;
    QTest::newRow("edit") << int(BatchKind::Edit) << 5;
    QTest::newRow("delete") << int(BatchKind::Delete) << 10;
}

void TestBatch::rowLimits()
{
    QFETCH(int, kind);
    QFETCH(int, limit);
    const auto k = BatchKind(kind);
    openTab(k);
    // openTab leaves one row, so limit - 1 clicks fill the tab and the remaining four go past the
    // limit. For the edit tab that is 1 + 8 clicks, and the count must stay at 5.
    for (int i = 0; i < limit + 3; ++i)
        widgets(k).newRow->click();
    QCOMPARE(grid(k)->count(), limit);
    QCOMPARE(BatchRowGrid::limitFor(k), limit);
    // The rows' widgets are laid out below one another.
    const QWidget *first = grid(k)->row(0).host;
    const QWidget *last = grid(k)->row(limit - 1).host;
    QCOMPARE(first->x(), last->x());
    QVERIFY(last->y() > first->y());
}

// Follows the rows by their host fields: after the first row is cancelled, the former second row
// must be row 0 with the same widget, not a rebuilt copy.
void TestBatch::cancelRemovesItsRow()
{
    openTab(BatchKind::Edit);
    widgets(BatchKind::Edit).newRow->click();
    QCOMPARE(grid(BatchKind::Edit)->count(), 2);
    // A QPointer turns null when its object is destroyed, which makes the removal of the widgets
    // visible from outside.
    const QPointer<QLineEdit> firstHost = grid(BatchKind::Edit)->row(0).host.data();
    const QPointer<QLineEdit> secondHost = grid(BatchKind::Edit)->row(1).host.data();
    grid(BatchKind::Edit)->row(0).cancel->click();
    QCOMPARE(grid(BatchKind::Edit)->count(), 1);
    QCOMPARE(grid(BatchKind::Edit)->row(0).host.data(), secondHost.data());
    // QTRY_VERIFY keeps the event loop running while it waits, so a deletion that is deferred to
    // the loop passes as well.
    QTRY_VERIFY(!firstHost);
    // The last row can go too; a run then asks for a new one.
    grid(BatchKind::Edit)->row(0).cancel->click();
    QCOMPARE(grid(BatchKind::Edit)->count(), 0);
}

void TestBatch::validationStopKeepsBackDisabled_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("domains");
    QTest::addColumn<bool>("withRow");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("focused"); // "domains", "newRow" or "value"

    // The row has no value either, yet the notice is about the domains, so the domain check comes
    // before the value check. Lines made of blanks count as no domains.
    QTest::newRow("add: no domains") << int(BatchKind::Add) << " \n \n"
                                     << true << "请输入欲操作的域名"
                                     << "domains";
    QTest::newRow("add: no rows") << int(BatchKind::Add) << Free << false << "请点击‘新增解析’按钮"
                                  << "newRow";
    QTest::newRow("add: no value") << int(BatchKind::Add) << Free << true << "请输入记录值"
                                   << "value";
    QTest::newRow("edit: no rows") << int(BatchKind::Edit) << Free << false << "请点击‘新增修改’按钮"
                                   << "newRow";
    QTest::newRow("edit: no value") << int(BatchKind::Edit) << Free << true << "请输入欲查找的记录值"
                                    << "value";
    QTest::newRow("delete: no rows") << int(BatchKind::Delete) << Free << false << "请点击‘新增删除’按钮"
                                     << "newRow";
    QTest::newRow("delete: no value") << int(BatchKind::Delete) << Free << true << "请输入欲删除的记录值"
                                      << "value";
}

// Starts a run that the checks must stop, then looks at what the stop leaves behind: one notice
// with no cancel button, no request, the focus on the field to correct, and the rows as they were.
void TestBatch::validationStopKeepsBackDisabled()
{
    QFETCH(int, kind);
    QFETCH(QString, domains);
    QFETCH(bool, withRow);
    QFETCH(QString, notice);
    QFETCH(QString, focused);
    const auto k = BatchKind(kind);
    openTab(k);
    const TabWidgets t = widgets(k);
    if (withRow) {
        // The text marks the row, so that a reset and refilled tab could be told from an untouched
        // one further down.
        grid(k)->row(0).host->setText(QStringLiteral("kept"));
    } else {
        grid(k)->row(0).cancel->click();
    }
    fixture.ui()->plainTextEdit_2->setPlainText(domains);
    const int calls = fixture.sandbox->log().count(QStringLiteral("/api/record/"));
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);

    t.start->click();

    QVERIFY(boxes.wait());
    QCOMPARE(boxes.text(), notice);
    QVERIFY(!boxes.cancelVisible());
    QCOMPARE(fixture.sandbox->log().count(QStringLiteral("/api/record/")), calls);
    // Row 0 is read only in the "value" case; in the "newRow" case the grid is empty and has no
    // such row. The casts give the branches a common pointer type.
    QWidget *expectedFocus = focused == QLatin1String("domains")
        ? static_cast<QWidget *>(fixture.ui()->plainTextEdit_2)
        : focused == QLatin1String("newRow") ? static_cast<QWidget *>(t.newRow)
                                             : grid(k)->row(0).value.data();
    // The window's own focusWidget is asked because it names the child that last took the focus
    // even when the window is not the active one.
    QCOMPARE(fixture.window->focusWidget(), expectedFocus);
    QVERIFY(!t.back->isEnabled());
    QCOMPARE(t.tab->findChild<QStackedWidget *>()->currentIndex(), 0);

    // Switching away and back does not reset the tab: its "返回继续" is disabled.
    const int rowsBefore = grid(k)->count();
    // Uses the number of the BatchKind as a tab index. If the enum and the tabs were ordered
    // differently, this could select the tab already shown and switch nothing.
    fixture.ui()->tabWidget_bat->setCurrentIndex((kind + 1) % 3);
    fixture.ui()->tabWidget_bat->setCurrentWidget(t.tab);
    QCOMPARE(grid(k)->count(), rowsBefore);
    if (withRow)
        QCOMPARE(grid(k)->row(0).host->text(), QStringLiteral("kept"));

    // The next run that gets past the checks enables it again.
    if (!withRow)
        t.newRow->click();
    grid(k)->row(0).host->setText(QStringLiteral("nomatch"));
    grid(k)->row(0).value->setText(QStringLiteral("192.0.2.1"));
    // A name that g_user does not know gets past the input checks and then ends in a single
    // failure line, so the run finishes without needing a matching record. The box count of 1
    // below shows that no second notice came up.
    fixture.ui()->plainTextEdit_2->setPlainText(QStringLiteral("unknown.example"));
    t.start->click();
    QCOMPARE(boxes.count(), 1);
    QVERIFY(t.back->isEnabled());
    QCOMPARE(lines(t.failList), QStringList { "找不到域名 unknown.example" });
}

void TestBatch::recordPageHandsOverCheckedRecords()
{
    Domain *dm = fixture.open(Free);
    QVERIFY(dm);
    const QStringList values { QStringLiteral("bluefin.com"), QStringLiteral("mx2.bluefin.com"),
                               QStringLiteral("ns1.zonary-dns.net") };
    for (const QString &value : values)
        fixture.checkBox(fixture.rowOfValue(value))->setChecked(true);
    // Leaves the edit tab with a single row and puts the delete tab in front, so the hand-over has
    // to add two rows and bring the edit tab forward by itself.
    openTab(BatchKind::Edit);
    fixture.ui()->tabWidget_bat->setCurrentWidget(fixture.ui()->tab_batdel);
    fixture.ui()->commandLinkButton->click();
    fixture.ui()->stacked_3->setCurrentWidget(fixture.ui()->page_record);

    fixture.ui()->pushButton_Rbat->click();

    MainWindow2Form *ui = fixture.ui();
    QCOMPARE(ui->stackedWidget->currentWidget(), ui->page_bat3);
    QCOMPARE(ui->tabWidget_bat->currentWidget(), ui->tab_batedit);
    QCOMPARE(ui->stackedWidget_batedit->currentWidget(), ui->page_batedit1);
    QCOMPARE(ui->plainTextEdit_2->toPlainText(), Free);
    BatchRowGrid *rows = grid(BatchKind::Edit);
    QCOMPARE(rows->count(), 3);
    struct Expected
    {
        QString host, type, value, mx, line;
    };
    // In table order: the CNAME, the second MX, the NS record.
    const QList<Expected> expected { { "www", "CNAME", "bluefin.com", "-", "默认" },
                                     { "@", "MX", "mx2.bluefin.com", "20", "默认" },
                                     { "mail", "NS", "ns1.zonary-dns.net", "-", "默认" } };
    // The old and new halves are filled alike, so the user edits only what should differ. The
    // values appear without the final dot that the result lines show for stored CNAME and MX
    // records.
    for (int j = 0; j < 3; ++j) {
        const BatchRow &row = rows->row(j);
        QCOMPARE(row.host->text(), expected.at(j).host);
        QCOMPARE(row.newHost->text(), expected.at(j).host);
        QCOMPARE(row.type->currentData().toString(), expected.at(j).type);
        QCOMPARE(row.newType->currentData().toString(), expected.at(j).type);
        QCOMPARE(row.value->text(), expected.at(j).value);
        QCOMPARE(row.newValue->text(), expected.at(j).value);
        QCOMPARE(row.line->text(), expected.at(j).line);
        QCOMPARE(row.newLine->text(), expected.at(j).line);
        // The line's id travels as a property on the field, beside the visible name; 0 belongs to
        // 默认.
        QCOMPARE(row.newLine->property(RecordTable::CurrentViewProperty).value<View>().viewID, 0);
        QCOMPARE(row.mx->text(), expected.at(j).mx);
        QCOMPARE(row.mx->isEnabled(), expected.at(j).type == QLatin1String("MX"));
        QCOMPARE(row.ttl->text(), QStringLiteral("600"));
    }

    // With more rows than records, rows go from the end; five at most.
    for (int row = 0; row < fixture.rows(); ++row) {
        if (fixture.isDisplayRow(row))
            fixture.checkBox(row)->setChecked(true);
    }
    fixture.ui()->commandLinkButton->click();
    fixture.ui()->stacked_3->setCurrentWidget(fixture.ui()->page_record);
    fixture.ui()->pushButton_Rbat->click();
    // Five is the edit tab's limit, as in rowLimits. Row 0 holds the domain's first record, so the
    // rows are filled from the top of the table and the surplus records are left out.
    QCOMPARE(rows->count(), 5);
    QCOMPARE(rows->row(0).value->text(), dm->records.at(0).value);
}

void TestBatch::recordPageWithNothingCheckedShowsAddTab()
{
    QVERIFY(fixture.open(Full));
    // Two names that the hand-over must replace with the opened domain, even though no record is
    // checked.
    fixture.ui()->plainTextEdit_2->setPlainText(QStringLiteral("a.example\nb.example"));
    fixture.ui()->pushButton_Rbat->click();
    QCOMPARE(fixture.ui()->stackedWidget->currentWidget(), fixture.ui()->page_bat3);
    QCOMPARE(fixture.ui()->tabWidget_bat->currentWidget(), fixture.ui()->tab_batadd);
    QCOMPARE(fixture.ui()->plainTextEdit_2->toPlainText(), Full);
    QCOMPARE(grid(BatchKind::Edit)->count(), 1);
    QCOMPARE(grid(BatchKind::Add)->count(), 1);
}

// The record page's hand-over refills the edit tab's rows while the tab's run waits
// for the service; the run goes on with the values it started with.
void TestBatch::rowsRefilledDuringRunChangeNothingSent()
{
    openTab(BatchKind::Edit);
    const BatchRow &row = grid(BatchKind::Edit)->row(0);
    row.host->setText(QStringLiteral("mail"));
    choose(row.type, QStringLiteral("NS"));
    row.value->setText(QStringLiteral("ns1.zonary-dns.net"));
    row.newHost->setText(QStringLiteral("mail"));
    choose(row.newType, QStringLiteral("NS"));
    row.newValue->setText(QStringLiteral("ns2.zonary-dns.net"));
    // Two domains, so that work is still left after the rows were refilled; the second domain must
    // get the original values too.
    fixture.ui()->plainTextEdit_2->setPlainText(Free + QLatin1Char('\n') + Full);
    const TabWidgets t = widgets(BatchKind::Edit);
    // Taken before the run, because the refill removes the row that the reference row stands for.
    // It is used afterwards to see that the old widgets really go away.
    const QPointer<QLineEdit> startedWith = row.host.data();

    // Differs from the typed row in host, type, value and TTL, so anything taken from the refilled
    // row would show in the result lines or on the service.
    Record other;
    other.record = QStringLiteral("x");
    other.type = QStringLiteral("A");
    other.value = QStringLiteral("192.0.2.250");
    other.TTL = 900;
    other.view = View { QStringLiteral("默认"), 0, {} };
    // Fires as soon as the page reports the edit run as running, while the click below has not yet
    // returned.
    ActWhen refill([&] { return fixture.window->batchPage()->isRunning(BatchKind::Edit); },
                   [&] {
                       // The row goes, and the hand-over makes and fills a new one.
                       grid(BatchKind::Edit)->row(0).cancel->click();
                       fixture.window->batchPage()->takeRecords(QStringLiteral("elsewhere.example"),
                                                                { other });
                       QCOMPARE(grid(BatchKind::Edit)->count(), 1);
                       // The run is still going, so its "返回继续" did not reset the tab.
                       QVERIFY(!t.back->isEnabled());
                   });

    t.start->click();

    QVERIFY(refill.fired);
    QTRY_VERIFY(!startedWith);
    // One pair of lines per domain, both with the values typed at the start. The old NS value
    // gained its final dot, as the CNAME value does in editRow_data, and the new one stays as
    // typed.
    QCOMPARE(lines(t.okList),
             (QStringList { "mail.bluefin.com NS    ns1.zonary-dns.net. 默认  ",
                            "  -> mail.bluefin.com NS    ns2.zonary-dns.net 默认   - 600",
                            "mail.cedar.net NS    ns1.zonary-dns.net. 默认  ",
                            "  -> mail.cedar.net NS    ns2.zonary-dns.net 默认   - 600" }));
    QCOMPARE(lines(t.failList), QStringList());
    for (const QString &name : { Free, Full }) {
        const QList<Record> records = serverRecords(name);
        QVERIFY(
            find(records, QStringLiteral("mail"), QStringLiteral("NS"), QStringLiteral("ns2.zonary-dns.net"))
                .recordID);
        // The record from the hand-over must not have been written to either domain.
        QCOMPARE(
            find(records, QStringLiteral("x"), QStringLiteral("A"), QStringLiteral("192.0.2.250")).recordID,
            0);
    }
    // The refilled rows stay for the next run.
    QCOMPARE(grid(BatchKind::Edit)->row(0).value->text(), QStringLiteral("192.0.2.250"));
    QCOMPARE(fixture.ui()->plainTextEdit_2->toPlainText(), QStringLiteral("elsewhere.example"));
}

// Supplies a main that creates the application object and runs the private slots as tests. The
// .moc file is included after it because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_MAIN(TestBatch)
#include "tst_batch.moc"
