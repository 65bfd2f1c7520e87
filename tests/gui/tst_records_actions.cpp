/*
 * Drives the record page through its own widgets and checks the outcome in three places: the
 * table, the toast or result page, and the service behind it. Each test opens a demo domain
 * through the shared fixture, finds its rows by the text of their value button, clicks, and then
 * reads the records back from the sandbox. Records are remembered by recordID rather than by row
 * or pointer, because deletes and reloads make both stale. Questions are answered through
 * ModalBoxHelper, whose answer is queued before the click that opens the box.
 */
#include "ModalBoxHelper.h"
#include "tst_records_fixture.h"

#include <QTextEdit>

// Acting on records from the record page, against the sandbox: pause, start and
// delete per row and in bulk, select all, refresh, the toolbar's page buttons, the
// width of the actions column, and rows that outlived a reload of the records.
class TestRecordActions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() before and cleanup() after each test function, once per data row, so
    // records deleted or paused in one run are never seen by the next.
    void init();
    void cleanup();

    void pauseAndStartRow();
    void deleteRow_data();
    void deleteRow();
    void selectAllChecksEveryRow();
    void rowsOutOfViewBehaveOnceScrolledTo();
    void bulkDeleteReportsEachFailure_data();
    void bulkDeleteReportsEachFailure();
    void bulkPauseAndStart();
    void nothingCheckedOnlyNotifies_data();
    void nothingCheckedOnlyNotifies();
    void refreshReloadsAndLocksButton();
    void pageButtons();
    void actionsColumnNarrowsPastTenRows_data();
    void actionsColumnNarrowsPastTenRows();
    void rowsLeftFromReloadReloadThePage_data();
    void rowsLeftFromReloadReloadThePage();
    void reloadDuringQuestionKeepsPauseSound();

private:
    // Loads the records from the service again on each call and rebuilds the page from them.
    // Returns null when the domain is not in the list, so callers verify the result before using
    // it.
    Domain *openFree() { return fixture.open(RecordPageFixture::freeDomain()); }
    // The row must be a display row: the record pointer is read from its first cell and followed
    // at once, so -1 from rowOfValue or an editing row must not get here.
    int recordIDAt(int row) const { return fixture.recordAt(row)->recordID; }
    void check(const QStringList &values);

    // One object serves the whole run; its sandbox and window are replaced by each start().
    RecordPageFixture fixture;
};

namespace {
// Column of the value button, the same one rowOfValue() searches.
constexpr int Value = 2;
// The tips are compared for exact equality, leading space included. They also tell the state of a
// row: a running record offers the pause tip, a paused one the start tip.
const QString PauseTip = QStringLiteral(" 点击暂停");
const QString StartTip = QStringLiteral(" 点击启用");
const QString DeleteTip = QStringLiteral(" 点击删除");
} // namespace

// When this check fails, Qt Test skips the test function, so tests can rely on a signed-in window
// with its domain table built.
void TestRecordActions::init()
{
    QVERIFY(fixture.start());
}

// Also runs after a failed test. The fixture drops the window before the sandbox, so the window
// never outlives the service it talks to.
void TestRecordActions::cleanup()
{
    fixture.stop();
}

// Ticks the row of each value. A failed QVERIFY returns from this helper only; the calling test is
// marked as failed but carries on.
void TestRecordActions::check(const QStringList &values)
{
    for (const QString &value : values) {
        const int row = fixture.rowOfValue(value);
        QVERIFY2(row >= 0, qPrintable(value));
        fixture.checkBox(row)->setChecked(true);
    }
}

void TestRecordActions::pauseAndStartRow()
{
    Domain *dm = openFree();
    QVERIFY(dm);
    const QString value = QStringLiteral("192.0.2.10");
    int row = fixture.rowOfValue(value);
    const int recordID = recordIDAt(row);
    // Ticked beforehand so that the later check can show that the tick survives the pause.
    fixture.checkBox(row)->setChecked(true);
    ModalBoxHelper boxes;

    // Declining the question leaves the record running.
    const int pauseRequests = fixture.requestsTo(QStringLiteral("/api/record/pause/"));
    boxes.answerNext(ModalBoxHelper::Cancel);
    fixture.actionButton(row, PauseTip)->click();
    QVERIFY(boxes.wait());
    QCOMPARE(boxes.text(), QStringLiteral("api<br/>确定暂停该解析记录吗？"));
    QCOMPARE(boxes.title(), QStringLiteral("暂停"));
    // The log keeps growing through the test, so the count is compared with the one taken before
    // the click. Equal counts mean that declining sent no pause request at all.
    QCOMPARE(fixture.requestsTo(QStringLiteral("/api/record/pause/")), pauseRequests);
    // In these tests state 0 is a running record and 2 a paused one.
    QCOMPARE(fixture.serverRecord(dm, recordID).state, 0);

    boxes.answerNext(ModalBoxHelper::Ok);
    fixture.actionButton(row, PauseTip)->click();
    QVERIFY(boxes.wait());
    QCOMPARE(fixture.toast(), QStringLiteral("暂停成功"));
    QVERIFY(fixture.actionButton(row, StartTip));
    QVERIFY(fixture.checkBox(row)->isChecked());
    QCOMPARE(fixture.serverRecord(dm, recordID).state, 2);

    // Starting asks nothing.
    fixture.actionButton(row, StartTip)->click();
    // Still the two pause questions from above, one declined and one accepted: starting opened no
    // third.
    QCOMPARE(boxes.count(), 2);
    QCOMPARE(fixture.toast(), QStringLiteral("启用成功"));
    QVERIFY(fixture.actionButton(row, PauseTip));
    QCOMPARE(fixture.serverRecord(dm, recordID).state, 0);
}

void TestRecordActions::deleteRow_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("declined") << false;
}

void TestRecordActions::deleteRow()
{
    QFETCH(bool, confirm);
    Domain *dm = openFree();
    QVERIFY(dm);
    const int before = fixture.rows();
    const QString value = QStringLiteral("198.51.100.10");
    const int row = fixture.rowOfValue(value);
    // Taken before the click, since a confirmed delete removes the row and its record.
    const int recordID = recordIDAt(row);

    ModalBoxHelper boxes;
    boxes.answerNext(confirm ? ModalBoxHelper::Ok : ModalBoxHelper::Cancel);
    fixture.actionButton(row, DeleteTip)->click();
    QVERIFY(boxes.wait());
    // The question names the host only. More than one record of this domain has the host "@",
    // which is why the test tells them apart by value and ID.
    QCOMPARE(boxes.text(), QStringLiteral("确定要删除 @ 吗?"));
    QCOMPARE(boxes.title(), QStringLiteral("是否删除"));

    // With the 10 demo records, confirming leaves 9 rows and declining leaves 10; table and
    // service must agree on whether the record is still there.
    QCOMPARE(fixture.rows(), confirm ? before - 1 : before);
    QCOMPARE(fixture.rowOfValue(value) >= 0, !confirm);
    QCOMPARE(fixture.onServer(dm, recordID), !confirm);
    if (confirm) {
        QCOMPARE(fixture.toast(), QStringLiteral("删除成功"));
        QCOMPARE(dm->records.size(), before - 1);
    }
}

void TestRecordActions::selectAllChecksEveryRow()
{
    QVERIFY(openFree());
    fixture.ui()->checkBoxR->click();
    QVERIFY(fixture.ui()->checkBoxR->isChecked());
    for (int row = 0; row < fixture.rows(); ++row)
        QVERIFY(fixture.checkBox(row)->isChecked());
    // The boxes are what the user sees, checkedRecords() is what the page reports; both have to
    // follow select all.
    QCOMPARE(fixture.window->recordListPage()->checkedRecords().size(), fixture.rows());

    fixture.ui()->checkBoxR->click();
    for (int row = 0; row < fixture.rows(); ++row)
        QVERIFY(!fixture.checkBox(row)->isChecked());
    QVERIFY(fixture.window->recordListPage()->checkedRecords().isEmpty());
}

// A long table: the rows out of view at first are checked by select all, counted
// among the checked records, and show their record, check and working buttons once
// scrolled to.
void TestRecordActions::rowsOutOfViewBehaveOnceScrolledTo()
{
    Domain *dm = openFree();
    QVERIFY(dm && !dm->records.isEmpty());
    constexpr int Added = 240;
    // These records exist only in the window's memory, with IDs 900000 to 900239. The sandbox does
    // not know them, so reloading the records here would lose them.
    constexpr int FirstAddedID = 900000;
    // A copy, not a reference: appending can move the list's storage and would leave a reference
    // to its first element dangling.
    const Record sample = dm->records.first();
    for (int i = 0; i < Added; ++i) {
        Record rec = sample;
        rec.recordID = FirstAddedID + i;
        rec.record = QStringLiteral("host%1").arg(i);
        rec.value = QStringLiteral("10.9.%1.%2").arg(i / 100).arg(i % 100);
        dm->records.append(rec);
    }
    for (Record &rec : dm->records)
        rec.dm = dm;
    fixture.window->recordListPage()->showRecords(dm);
    const int count = dm->records.size();
    QCOMPARE(fixture.rows(), count);

    fixture.ui()->checkBoxR->click();
    QCOMPARE(fixture.window->recordListPage()->checkedRecords().size(), count);

    // With 10 demo records and 240 added, count is 250, so this is row 125 and the last row is
    // 249.
    const int middle = count / 2;
    fixture.table()->scrollTo(fixture.table()->model()->index(middle, Value));
    // True only once the row has a cell widget carrying a record, so it must hold before the
    // button and check box of the row are read.
    QVERIFY(fixture.isDisplayRow(middle));
    QCOMPARE(fixture.button(middle, Value)->text(), dm->records.at(middle).value);
    QVERIFY(fixture.checkBox(middle)->isChecked());

    fixture.table()->scrollToBottom();
    const int last = count - 1;
    QVERIFY(fixture.isDisplayRow(last));
    QCOMPARE(fixture.recordAt(last)->recordID, FirstAddedID + Added - 1);
    QCOMPARE(fixture.rowTexts(last).first(), QStringLiteral("host%1").arg(Added - 1));
    QCOMPARE(fixture.button(last, Value)->text(), dm->records.last().value);
    QVERIFY(fixture.checkBox(last)->isChecked());

    // Unchecking everything while scrolled to the end must reach the rows in view too; ticking one
    // by hand then has to yield exactly that record.
    fixture.ui()->checkBoxR->click();
    QVERIFY(fixture.window->recordListPage()->checkedRecords().isEmpty());
    QVERIFY(!fixture.checkBox(last)->isChecked());
    fixture.checkBox(last)->setChecked(true);
    const QList<Record *> checked = fixture.window->recordListPage()->checkedRecords();
    QCOMPARE(checked.size(), 1);
    QCOMPARE(checked.first()->recordID, FirstAddedID + Added - 1);

    // A row made on scrolling opens its editing row like any other.
    fixture.button(last, Value)->click();
    // field() gives null while the cell still holds a button, so this waits until a line edit has
    // taken its place.
    QVERIFY(QTest::qWaitFor([this, last] { return fixture.field(last, 0) != nullptr; }, 10000));
    QCOMPARE(fixture.field(last, 0)->text(), QStringLiteral("host%1").arg(Added - 1));
    QCOMPARE(fixture.field(last, Value)->text(), QStringLiteral("10.9.2.39"));
}

void TestRecordActions::bulkDeleteReportsEachFailure_data()
{
    QTest::addColumn<QStringList>("goneBefore"); // deleted on the service behind the page's back
    QTest::newRow("all deleted") << QStringList();
    QTest::newRow("one already gone") << QStringList { "198.51.100.10" };
}

void TestRecordActions::bulkDeleteReportsEachFailure()
{
    QFETCH(QStringList, goneBefore);
    Domain *dm = openFree();
    QVERIFY(dm);
    const QStringList values { "203.0.113.10", "198.51.100.10", "192.0.2.10" };
    // Collected before anything is deleted, while the rows can still be found by value.
    QList<int> ids;
    for (const QString &value : values)
        ids << recordIDAt(fixture.rowOfValue(value));
    check(values);
    for (const QString &value : goneBefore)
        QVERIFY(g_user.delRecord(dm, recordIDAt(fixture.rowOfValue(value))));
    // Taken after the deletion behind the page's back, yet the table must end up three rows
    // shorter in both cases: the row of the record that was already gone has to disappear as well.
    const int before = dm->records.size();

    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);
    fixture.ui()->btnDelR->click();
    QVERIFY(boxes.wait());
    // Three in both cases: the question counts the checked rows, including one the service no
    // longer has.
    QCOMPARE(boxes.text(), QStringLiteral("确定要删除 3 个记录吗?"));
    QCOMPARE(boxes.title(), QStringLiteral("是否删除"));

    for (int id : ids)
        QVERIFY(!fixture.onServer(dm, id));
    QCOMPARE(fixture.rows(), before - values.size());
    // The inner stack stays on the record page either way; the outer one tells the cases apart,
    // switching to the result lists only when something failed.
    QCOMPARE(fixture.ui()->stacked_3->currentWidget(), fixture.ui()->page_record);
    if (goneBefore.isEmpty()) {
        QCOMPARE(fixture.toast(), QStringLiteral("批量删除成功"));
        QCOMPARE(fixture.ui()->stackedWidget->currentWidget(), fixture.ui()->page_domain);
        return;
    }
    // Both remaining "@" records and "api" were deleted; the second "@" failed.
    QCOMPARE(fixture.ui()->stackedWidget->currentWidget(), fixture.ui()->page_flist);
    QCOMPARE(fixture.ui()->textEdit_fail->toPlainText(), QStringLiteral("@:解析记录不存在"));
    QCOMPARE(fixture.ui()->textEdit_succ->toPlainText(), QStringLiteral("@\napi"));
}

void TestRecordActions::bulkPauseAndStart()
{
    Domain *dm = openFree();
    QVERIFY(dm);
    const QStringList values { "203.0.113.10", "192.0.2.10" };
    QList<int> ids;
    for (const QString &value : values)
        ids << recordIDAt(fixture.rowOfValue(value));
    check(values);
    ModalBoxHelper boxes;

    for (const int index : { 0, 1 }) {
        // QComboBox sends activated only when a user picks an entry, not on setCurrentIndex(), so
        // the signal is emitted directly. Entry 0 pauses, entry 1 starts.
        emit fixture.ui()->cbRcsPause->activated(index);
        QCOMPARE(fixture.toast(), QStringLiteral("操作成功"));
        const int state = index == 0 ? 2 : 0;
        for (int i = 0; i < ids.size(); ++i) {
            QCOMPARE(fixture.serverRecord(dm, ids.at(i)).state, state);
            const int row = fixture.rowOfValue(values.at(i));
            QVERIFY(fixture.actionButton(row, state ? StartTip : PauseTip));
            // The second pass depends on this: it starts the same records without checking them
            // again.
            QVERIFY(fixture.checkBox(row)->isChecked());
        }
    }
    QCOMPARE(boxes.count(), 0);

    // A record deleted behind the page's back fails; its message is shown.
    QVERIFY(g_user.delRecord(dm, ids.at(1)));
    emit fixture.ui()->cbRcsPause->activated(0);
    QCOMPARE(fixture.toast(), QStringLiteral("解析记录不存在"));
    // The record was running again after the loop, so state 2 comes from this last pause: the
    // failure of one record does not keep the other from being paused.
    QCOMPARE(fixture.serverRecord(dm, ids.at(0)).state, 2);
}

void TestRecordActions::nothingCheckedOnlyNotifies_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("notice");
    QTest::newRow("delete") << "delete"
                            << "请勾选欲删除的主机记录";
    QTest::newRow("pause") << "pause"
                           << "请勾选欲操作的主机记录";
}

void TestRecordActions::nothingCheckedOnlyNotifies()
{
    QFETCH(QString, action);
    QFETCH(QString, notice);
    QVERIFY(openFree());
    // The whole log is kept, so the comparison at the end rules out requests of every kind, not
    // just deletes and pauses.
    const QString log = fixture.sandbox->log();
    ModalBoxHelper boxes;
    if (action == QLatin1String("delete"))
        fixture.ui()->btnDelR->click();
    else
        emit fixture.ui()->cbRcsPause->activated(0);
    QCOMPARE(fixture.toast(), notice);
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(fixture.sandbox->log(), log);
}

void TestRecordActions::refreshReloadsAndLocksButton()
{
    Domain *dm = openFree();
    QVERIFY(dm);
    // Added on the service without telling the page, so the eleventh row can only appear through
    // the refresh.
    QVERIFY(g_user.addRecord(dm, QStringLiteral("198.51.100.200"), QStringLiteral("A"), QStringLiteral("0"),
                             QStringLiteral("new")));
    // Set so that the refresh has something to clear.
    fixture.ui()->checkBoxR->setChecked(true);
    QPushButton *refresh = fixture.ui()->pushButton_30;

    refresh->click();
    QCOMPARE(fixture.toast(), QStringLiteral("已刷新，11个解析记录"));
    QCOMPARE(fixture.rows(), 11);
    QVERIFY(fixture.rowOfValue(QStringLiteral("198.51.100.200")) >= 0);
    QVERIFY(!fixture.ui()->checkBoxR->isChecked());
    // The button is locked right after the click and must come back by itself within four seconds.
    QVERIFY(!refresh->isEnabled());
    QVERIFY(QTest::qWaitFor([refresh] { return refresh->isEnabled(); }, 4000));
}

void TestRecordActions::pageButtons()
{
    QVERIFY(openFree());
    fixture.ui()->pushButton_31->click();
    QCOMPARE(fixture.ui()->stacked_3->currentWidget(), fixture.ui()->page_dmdm);

    // The first button left the record page, so it is opened again before the next one is tried.
    QVERIFY(openFree());
    fixture.ui()->pushButton_Rbat->click();
    QCOMPARE(fixture.ui()->stackedWidget->currentWidget(), fixture.ui()->page_bat3);
    QVERIFY(fixture.ui()->commandLinkButton_2->isChecked());
}

void TestRecordActions::actionsColumnNarrowsPastTenRows_data()
{
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("width");
    QTest::newRow("10 rows") << 0 << 130;
    QTest::newRow("11 rows") << 1 << 89;
}

void TestRecordActions::actionsColumnNarrowsPastTenRows()
{
    QFETCH(int, added);
    QFETCH(int, width);
    Domain *dm = g_user.domain2ptr(RecordPageFixture::freeDomain());
    QVERIFY(dm);
    // Added before the page is opened, so the width is judged on the first build of the table.
    // With added = 0 the loop does nothing and the 10 demo records remain.
    for (int i = 0; i < added; ++i)
        QVERIFY(g_user.addRecord(dm, QStringLiteral("198.51.100.%1").arg(100 + i), QStringLiteral("A"),
                                 QStringLiteral("0"), QStringLiteral("extra%1").arg(i)));
    QVERIFY(openFree());
    QCOMPARE(fixture.rows(), 10 + added);
    QCOMPARE(fixture.table()->columnWidth(6), width);
}

void TestRecordActions::rowsLeftFromReloadReloadThePage_data()
{
    QTest::addColumn<bool>("domainsReloaded");
    QTest::newRow("records reloaded") << false;
    QTest::newRow("domains reloaded") << true;
}

// A reload the page did not make leaves rows that point at freed records; acting
// on such a row loads the records again instead of touching them.
void TestRecordActions::rowsLeftFromReloadReloadThePage()
{
    QFETCH(bool, domainsReloaded);
    Domain *dm = openFree();
    QVERIFY(dm);
    // Copied now because reloading the domains may free the object dm points to; dm is not used
    // after that reload.
    const int domainID = dm->domainsID;
    QVERIFY(g_user.addRecord(dm, QStringLiteral("198.51.100.201"), QStringLiteral("A"), QStringLiteral("0"),
                             QStringLiteral("late")));
    if (domainsReloaded)
        QVERIFY(g_user.getDomain() > 0);
    else
        g_user.getRecord(dm);
    // Counted after the reload above, which asks for the list itself; only the request caused by
    // the click may add to it.
    const int listRequests = fixture.requestsTo(QStringLiteral("/api/record/list/"));
    // Safe on stale rows: the search reads the button texts and only asks whether a record pointer
    // is set, without following it.
    const int row = fixture.rowOfValue(QStringLiteral("192.0.2.10"));

    ModalBoxHelper boxes;
    fixture.button(row, Value)->click();

    QCOMPARE(fixture.requestsTo(QStringLiteral("/api/record/list/")), listRequests + 1);
    QCOMPARE(fixture.rows(), 11);
    // A click on a value normally opens an editing row, so finding only display rows shows that
    // this click did nothing but reload.
    for (int r = 0; r < fixture.rows(); ++r)
        QVERIFY(fixture.isDisplayRow(r));
    QVERIFY(fixture.rowOfValue(QStringLiteral("198.51.100.201")) >= 0);
    const Domain *current = fixture.window->recordListPage()->shownDomain();
    // Compares addresses only, proving that the page points into the present domain list before
    // the next line reads through the pointer.
    QVERIFY(std::any_of(g_user.domainList.cbegin(), g_user.domainList.cend(),
                        [current](const Domain &d) { return &d == current; }));
    QCOMPARE(current->domainsID, domainID);
    QCOMPARE(boxes.count(), 0);

    // The rebuilt rows work as usual.
    const int fresh = fixture.rowOfValue(QStringLiteral("192.0.2.10"));
    fixture.button(fresh, Value)->click();
    // An editing row carries no record on its first cell, so it no longer counts as a display row.
    QVERIFY(!fixture.isDisplayRow(fresh));
}

// The records are reloaded while the pause question is open; the pause still goes
// to the right record and the page shows the outcome from fresh records.
void TestRecordActions::reloadDuringQuestionKeepsPauseSound()
{
    Domain *dm = openFree();
    QVERIFY(dm);
    const QString value = QStringLiteral("192.0.2.10");
    const int row = fixture.rowOfValue(value);
    const int recordID = recordIDAt(row);

    ModalBoxHelper boxes;
    // A zero timer cannot fire before an event loop runs, so the reload waits until the click
    // below has led to the open question and its loop.
    QTimer::singleShot(0, [dm]() { g_user.getRecord(dm); });
    boxes.answerNext(ModalBoxHelper::Ok);
    fixture.actionButton(row, PauseTip)->click();
    QVERIFY(boxes.wait());

    QCOMPARE(fixture.serverRecord(dm, recordID).state, 2);
    // Looked up again, as the row number from before the reload need not hold. The record pointer
    // is then followed, which only works if the row was rebuilt from the new records.
    const int shown = fixture.rowOfValue(value);
    QVERIFY(shown >= 0);
    QCOMPARE(fixture.recordAt(shown)->state, 2);
    QVERIFY(fixture.actionButton(shown, StartTip));
}

// Creates the application object the widgets need and runs the slots; the moc output is included
// below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestRecordActions)
#include "tst_records_actions.moc"
