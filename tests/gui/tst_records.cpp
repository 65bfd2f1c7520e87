/*
 * Drives the record table as a user does, by clicking cells, typing into the editing row and
 * pressing 保存 or 取消, then compares the row with the service's record. A row is either a display
 * row made of buttons or an editing row made of fields, and its vertical header item carries the
 * Record pointer. init() and cleanup() start and stop the fixture around each case, and the cases
 * count on finding the initial records again. Notices are modal, so an answer is queued with
 * ModalBoxHelper before the click that causes one.
 */
#include "ModalBoxHelper.h"
#include "MyMenu.h"
#include "tst_records_fixture.h"

#include <QMenu>

// Editing records in place on the record page, against the sandbox: display and
// editing rows, saving and cancelling, new rows, type texts and the line menu.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void clickingCellStartsEditing_data();
    void clickingCellStartsEditing();
    void savedEditUpdatesRowAndService_data();
    void savedEditUpdatesRowAndService();
    void mxPriorityIsPrefilledAndKept();
    void refusedSaveKeepsInput_data();
    void refusedSaveKeepsInput();
    void newRowSavedBecomesDisplayRowInPlace();
    void cancelRestoresRowOrRefreshesAfterReload_data();
    void cancelRestoresRowOrRefreshesAfterReload();
    void typeTexts_data();
    void typeTexts();
    void lineOutsidePlanKeepsItsLine();
    void headingLineShowsNoticeAndSubLinesCanBeChosen();
    void typeChooserLinksMxField();

private:
    Domain *openFree();
    int editRowOfValue(const QString &value);

    RecordPageFixture fixture;
};

namespace {
// Table columns, as passed to the fixture's button(), field() and cell().
constexpr int Host = 0, Type = 1, Value = 2, Line = 3, Mx = 4, Ttl = 5;
// View ids of 北京电信, a sub-line, and of 电信, the heading it belongs to. The default line 默认 has id
// 0.
constexpr int BeijingTelecom = 286736657;
constexpr int Telecom = 286736640;
} // namespace

void TestRecords::init()
{
    // A failure here keeps the test function from running, so the tests can rely on a started
    // fixture.
    QVERIFY(fixture.start());
}

void TestRecords::cleanup()
{
    // A failed check returns from the test function at once; stopping here instead of at the end
    // of each test covers that case too.
    fixture.stop();
}

Domain *TestRecords::openFree()
{
    // Null is returned both when opening fails and when another page than the record page is in
    // front, so the callers' one check covers both.
    Domain *dm = fixture.open(RecordPageFixture::freeDomain());
    if (dm && fixture.ui()->stacked_3->currentWidget() != fixture.ui()->page_record)
        return nullptr;
    return dm;
}

// Clicks the value of the display row showing `value` and returns its row.
int TestRecords::editRowOfValue(const QString &value)
{
    const int row = fixture.rowOfValue(value);
    // For a value that isn't shown nothing is clicked, and the negative row goes back to the
    // caller, who has to check it before using the row.
    if (row >= 0)
        fixture.button(row, Value)->click();
    return row;
}

void TestRecords::clickingCellStartsEditing_data()
{
    QTest::addColumn<int>("column");
    // The host column has two click targets: the button that button() finds and the one that
    // hostButton() returns. The flag selects the second.
    QTest::addColumn<bool>("hostButton");
    QTest::newRow("host cell") << Host << false;
    QTest::newRow("host") << Host << true;
    QTest::newRow("type") << Type << false;
    QTest::newRow("value") << Value << false;
    QTest::newRow("line") << Line << false;
    QTest::newRow("MX") << Mx << false;
    QTest::newRow("TTL") << Ttl << false;
}

void TestRecords::clickingCellStartsEditing()
{
    QFETCH(int, column);
    QFETCH(bool, hostButton);
    QVERIFY(openFree());
    const int row = fixture.rowOfValue(QStringLiteral("198.51.100.10"));
    QVERIFY(row >= 0);
    // This second row is never clicked; it shows that editing starts in the clicked row alone.
    const int otherRow = fixture.rowOfValue(QStringLiteral("192.0.2.10"));
    Record *rec = fixture.recordAt(row);

    QPushButton *target = hostButton ? fixture.hostButton(row) : fixture.button(row, column);
    QTest::mouseClick(target, Qt::LeftButton);

    QVERIFY(!fixture.isDisplayRow(row));
    QCOMPARE(fixture.field(row, Host)->text(), QStringLiteral("@"));
    QCOMPARE(fixture.typeChooser(row)->currentData().toString(), QStringLiteral("A"));
    QCOMPARE(fixture.field(row, Value)->text(), QStringLiteral("198.51.100.10"));
    QCOMPARE(fixture.lineButton(row)->text(), QStringLiteral("电信"));
    // The button's text is only a label. The chosen line itself is the View in the currview
    // property, so both are checked.
    QCOMPARE(fixture.lineButton(row)->property("currview").value<View>().viewID, Telecom);
    // The display row shows "-" for a record without a priority, but the editing row starts with
    // an empty field.
    QCOMPARE(fixture.field(row, Mx)->text(), QString());
    QCOMPARE(fixture.field(row, Ttl)->text(), QStringLiteral("600"));
    QVERIFY(fixture.editButton(row, QStringLiteral("保存")));
    QVERIFY(fixture.editButton(row, QStringLiteral("取消")));
    QVERIFY(fixture.isDisplayRow(otherRow));

    // A row that is being edited is left alone: no new widgets, the input stays.
    fixture.field(row, Value)->setText(QStringLiteral("typed"));
    QWidget *hostField = fixture.cell(row, Host);
    // Activating the row again must not rebuild it: the same widget pointer and the typed text
    // prove that nothing was replaced.
    fixture.window->recordListPage()->activateRow(rec);
    QCOMPARE(fixture.cell(row, Host), hostField);
    QCOMPARE(fixture.field(row, Value)->text(), QStringLiteral("typed"));
}

void TestRecords::savedEditUpdatesRowAndService_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("ttl");
    QTest::addColumn<QStringList>("shown"); // host, type, value, line, MX, TTL
    QTest::newRow("host and value") << "web"
                                    << "198.51.100.77"
                                    << "600"
                                    << QStringList { "web", "A", "198.51.100.77", "电信", "-", "600" };
    QTest::newRow("TTL only") << "@"
                              << "198.51.100.10"
                              << "3600" << QStringList { "@", "A", "198.51.100.10", "电信", "-", "3600" };
    // Empty fields are not sent: the service keeps those attributes, and so does the row.
    QTest::newRow("empty host and TTL") << ""
                                        << "198.51.100.8"
                                        << "" << QStringList { "@", "A", "198.51.100.8", "电信", "-", "600" };
}

void TestRecords::savedEditUpdatesRowAndService()
{
    QFETCH(QString, host);
    QFETCH(QString, value);
    QFETCH(QString, ttl);
    QFETCH(QStringList, shown);
    Domain *dm = openFree();
    QVERIFY(dm);
    const int row = editRowOfValue(QStringLiteral("198.51.100.10"));
    QVERIFY(row >= 0);
    // The id is taken before saving, because it still identifies the record on the service after
    // host and value have changed.
    const int recordID
        = fixture.table()->verticalHeaderItem(row)->data(Qt::UserRole + 1).value<Record *>()->recordID;
    fixture.field(row, Host)->setText(host);
    fixture.field(row, Value)->setText(value);
    fixture.field(row, Ttl)->setText(ttl);

    ModalBoxHelper boxes;
    fixture.editButton(row, QStringLiteral("保存"))->click();

    // No answer was queued: a successful save opens no box.
    QCOMPARE(boxes.count(), 0);
    QVERIFY(fixture.isDisplayRow(row));
    QCOMPARE(fixture.rowTexts(row), shown);
    const Record saved = fixture.serverRecord(dm, recordID);
    // Compared with the shown texts, not with the typed ones. In the last row the host is typed as
    // "" but must stay "@", and the empty TTL must stay 600.
    QCOMPARE(saved.record, shown.at(0));
    QCOMPARE(saved.value, shown.at(2));
    QCOMPARE(QString::number(saved.TTL), shown.at(5));
    QCOMPARE(saved.viewID, Telecom);
}

void TestRecords::mxPriorityIsPrefilledAndKept()
{
    Domain *dm = openFree();
    QVERIFY(dm);
    const QString oldValue = QStringLiteral("mx2.bluefin.com");
    const int row = editRowOfValue(oldValue);
    QVERIFY(row >= 0);
    const int recordID
        = fixture.table()->verticalHeaderItem(row)->data(Qt::UserRole + 1).value<Record *>()->recordID;
    QCOMPARE(fixture.field(row, Mx)->text(), QStringLiteral("20"));
    QCOMPARE(fixture.typeChooser(row)->currentData().toString(), QStringLiteral("MX"));

    // Only the value is changed. The priority stays at its prefilled 20 and must come through the
    // save; losing it would change the order in which mail servers are tried.
    fixture.field(row, Value)->setText(QStringLiteral("mail.bluefin.com"));
    fixture.editButton(row, QStringLiteral("保存"))->click();
    QVERIFY(fixture.isDisplayRow(row));
    QCOMPARE(fixture.button(row, Mx)->text(), QStringLiteral("20"));
    QCOMPARE(fixture.serverRecord(dm, recordID).MX, 20);

    // A changed priority is sent and shown.
    fixture.button(row, Mx)->click();
    // The save turned the row back into a display row, so the MX button had to be clicked first to
    // get a field to type into.
    fixture.field(row, Mx)->setText(QStringLiteral("5"));
    fixture.editButton(row, QStringLiteral("保存"))->click();
    QCOMPARE(fixture.button(row, Mx)->text(), QStringLiteral("5"));
    QCOMPARE(fixture.serverRecord(dm, recordID).MX, 5);
}

void TestRecords::refusedSaveKeepsInput_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("notice");
    // Each row spoils a single field, so the notice can be matched to that field.
    QTest::newRow("address") << Value << "not-an-address"
                             << "保存失败:IP格式有误";
    // The limit belongs to the domain's plan: 60 is below 600 and is refused, while the 600 used
    // elsewhere in these tests is accepted.
    QTest::newRow("TTL below the plan") << Ttl << "60"
                                        << "保存失败:当前版本限制TTL最小必须是600";
    QTest::newRow("host") << Host << "bad host!"
                          << "保存失败:主机头格式错误";
}

void TestRecords::refusedSaveKeepsInput()
{
    QFETCH(int, column);
    QFETCH(QString, input);
    QFETCH(QString, notice);
    Domain *dm = openFree();
    QVERIFY(dm);
    const int row = editRowOfValue(QStringLiteral("192.0.2.10"));
    QVERIFY(row >= 0);
    // This is a copy, not a pointer, so the values from before the attempt stay available whatever
    // the page does to its own record.
    const Record before = *fixture.table()->verticalHeaderItem(row)->data(Qt::UserRole + 1).value<Record *>();
    fixture.field(row, column)->setText(input);

    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);
    // click() doesn't return until the notice has been closed, which is why its answer is already
    // queued.
    fixture.editButton(row, QStringLiteral("保存"))->click();
    QVERIFY(boxes.wait());
    QCOMPARE(boxes.text(), notice);
    QVERIFY(!boxes.cancelVisible());

    // After a refusal the row stays in editing with the rejected text, so the user can correct it
    // without typing everything again.
    QVERIFY(!fixture.isDisplayRow(row));
    QCOMPARE(fixture.field(row, column)->text(), input);
    const Record after = fixture.serverRecord(dm, before.recordID);
    // The service's record must match the copy taken before the attempt.
    QCOMPARE(after.record, before.record);
    QCOMPARE(after.value, before.value);
    QCOMPARE(after.TTL, before.TTL);
}

void TestRecords::newRowSavedBecomesDisplayRowInPlace()
{
    Domain *dm = openFree();
    QVERIFY(dm);
    const int before = fixture.rows();
    fixture.ui()->pushButton_15->click();
    fixture.ui()->pushButton_15->click();
    // New rows go in at the top: the second click pushes the first new row from 0 to 1 and the
    // existing records down by two.
    QCOMPARE(fixture.rows(), before + 2);
    // The older new row is now the second one.
    const int row = 1;
    QVERIFY(!fixture.isDisplayRow(0) && !fixture.isDisplayRow(row));
    // A new row starts with type A, the default line and no TTL.
    QCOMPARE(fixture.typeChooser(row)->currentText(), QStringLiteral("A"));
    QCOMPARE(fixture.lineButton(row)->text(), QStringLiteral("默认"));
    QCOMPARE(fixture.field(row, Ttl)->text(), QString());

    fixture.field(row, Host)->setText(QStringLiteral("shop"));
    fixture.field(row, Value)->setText(QStringLiteral("bad"));
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);
    fixture.editButton(row, QStringLiteral("保存"))->click();
    QVERIFY(boxes.wait());
    QCOMPARE(boxes.text(), QStringLiteral("保存失败:IP格式有误"));
    QVERIFY(!fixture.isDisplayRow(row));
    QCOMPARE(fixture.field(row, Value)->text(), QStringLiteral("bad"));

    // Empty TTL and MX fields go out empty; the service stores its defaults.
    fixture.field(row, Value)->setText(QStringLiteral("203.0.113.200"));
    // The host isn't typed again: "shop" is still in its field from the refused attempt, and this
    // second save has to send it.
    fixture.editButton(row, QStringLiteral("保存"))->click();
    // The one box counted is the earlier refusal; the successful save adds none.
    QCOMPARE(boxes.count(), 1);
    QVERIFY(fixture.isDisplayRow(row));
    // Saving one new row must leave the other in editing, so the table can't simply be rebuilt
    // after a save.
    QVERIFY(!fixture.isDisplayRow(0));
    QCOMPARE(fixture.rowTexts(row), (QStringList { "shop", "A", "203.0.113.200", "默认", "-", "600" }));
    const Record *shown = fixture.recordAt(row);
    // The row has to refer to the domain's own record, which was appended at the end of the list
    // although the row stands at position 1. Table order and list order therefore differ, and a
    // row number is no index into records.
    QCOMPARE(shown, &dm->records.last());
    const Record saved = fixture.serverRecord(dm, shown->recordID);
    QCOMPARE(saved.record, QStringLiteral("shop"));
    QCOMPARE(saved.value, QStringLiteral("203.0.113.200"));
    QCOMPARE(saved.viewID, 0);
    QCOMPARE(saved.TTL, 600);

    // Cancelling the other new row removes it.
    fixture.editButton(0, QStringLiteral("取消"))->click();
    // Of the two added rows the saved one remains, and it moves up from 1 to 0.
    QCOMPARE(fixture.rows(), before + 1);
    QVERIFY(fixture.isDisplayRow(0));
}

void TestRecords::cancelRestoresRowOrRefreshesAfterReload_data()
{
    QTest::addColumn<bool>("reloaded");
    QTest::newRow("records unchanged") << false;
    QTest::newRow("records reloaded") << true;
}

void TestRecords::cancelRestoresRowOrRefreshesAfterReload()
{
    QFETCH(bool, reloaded);
    Domain *dm = openFree();
    QVERIFY(dm);
    const int row = editRowOfValue(QStringLiteral("192.0.2.10"));
    QVERIFY(row >= 0);
    fixture.field(row, Value)->setText(QStringLiteral("192.0.2.99"));
    // Changed on the service meanwhile, so a refresh shows it.
    Record *rec = fixture.table()->verticalHeaderItem(row)->data(Qt::UserRole + 1).value<Record *>();
    QVERIFY(g_user.editRecord(dm, rec->recordID, QString(), QString(), QStringLiteral("192.0.2.55")));
    if (reloaded)
        g_user.getRecord(dm);
    // Counted after the optional reload, so that only requests caused by the cancel make a
    // difference.
    const int listRequests = fixture.requestsTo(QStringLiteral("/api/record/list/"));

    fixture.editButton(row, QStringLiteral("取消"))->click();

    for (int r = 0; r < fixture.rows(); ++r)
        QVERIFY(fixture.isDisplayRow(r));
    if (reloaded) {
        QCOMPARE(fixture.requestsTo(QStringLiteral("/api/record/list/")), listRequests + 1);
        QCOMPARE(fixture.toast(), QStringLiteral("已刷新，10个解析记录"));
        QVERIFY(fixture.rowOfValue(QStringLiteral("192.0.2.55")) >= 0);
    } else {
        QCOMPARE(fixture.requestsTo(QStringLiteral("/api/record/list/")), listRequests);
        QCOMPARE(fixture.button(row, Value)->text(), QStringLiteral("192.0.2.10"));
    }
    // The typed value must be gone in both cases.
    QCOMPARE(fixture.rowOfValue(QStringLiteral("192.0.2.99")), -1);
}

void TestRecords::typeTexts_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typeText");
    QTest::addColumn<QString>("mxText");
    QTest::newRow("MX") << "MX"
                        << "MX"
                        << "20";
    // The type is shown in upper case, but the MX column goes by the stored text: "mx" reads as MX
    // and still gets "-" instead of the record's 20.
    QTest::newRow("lower-case mx") << "mx"
                                   << "MX"
                                   << "-";
    QTest::newRow("lower-case cname") << "cname"
                                      << "CNAME"
                                      << "-";
    QTest::newRow("unknown type") << "SRV"
                                  << "SRV"
                                  << "-";
    QTest::newRow("empty type") << ""
                                << ""
                                << "-";
}

void TestRecords::typeTexts()
{
    QFETCH(QString, stored);
    QFETCH(QString, typeText);
    QFETCH(QString, mxText);
    Domain *dm = openFree();
    QVERIFY(dm);
    const int row = fixture.rowOfValue(QStringLiteral("mx2.bluefin.com"));
    QVERIFY(row >= 0);
    // The type is overwritten in the page's own record, and showRecords() then draws the rows from
    // it.
    fixture.recordAt(row)->type = stored;
    fixture.window->recordListPage()->showRecords(dm);

    QCOMPARE(fixture.button(row, Type)->text(), typeText);
    QCOMPARE(fixture.button(row, Mx)->text(), mxText);
    // The editing row starts at the item whose data is the stored type exactly.
    fixture.button(row, Type)->click();
    // Without an exact match the chooser stays on A, so "mx", "cname", "SRV" and the empty type
    // all open as A.
    const QString expectedChoice = stored == QLatin1String("MX") ? QStringLiteral("MX") : QStringLiteral("A");
    QCOMPARE(fixture.typeChooser(row)->currentData().toString(), expectedChoice);
}

void TestRecords::lineOutsidePlanKeepsItsLine()
{
    Domain *dm = openFree();
    QVERIFY(dm);
    // A line the free plan does not offer, set behind the page's back.
    const int row = fixture.rowOfValue(QStringLiteral("192.0.2.10"));
    Record *rec = fixture.recordAt(row);
    rec->viewID = BeijingTelecom;
    rec->viewName = QStringLiteral("未知");
    fixture.window->recordListPage()->showRecords(dm);
    QCOMPARE(fixture.button(row, Line)->text(), QStringLiteral("未知"));

    // The editing row names it as the display row does and keeps the line.
    fixture.button(row, Value)->click();
    QCOMPARE(fixture.lineButton(row)->text(), QStringLiteral("未知"));
    // The id must be kept although the plan's menu doesn't offer the line; otherwise saving an
    // unrelated change would move the record to another line.
    QCOMPARE(fixture.lineButton(row)->property("currview").value<View>().viewID, BeijingTelecom);
    fixture.editButton(row, QStringLiteral("取消"))->click();
    QVERIFY(fixture.isDisplayRow(row));
    QCOMPARE(fixture.button(row, Line)->text(), QStringLiteral("未知"));
}

void TestRecords::headingLineShowsNoticeAndSubLinesCanBeChosen()
{
    // This domain's line menu has sub-lines below 电信, which the rest of the test needs.
    Domain *dm = fixture.open(RecordPageFixture::businessDomain());
    QVERIFY(dm);
    const QString value = QStringLiteral("203.0.113.12");
    const int row = editRowOfValue(value);
    QVERIFY(row >= 0);
    const int recordID
        = fixture.table()->verticalHeaderItem(row)->data(Qt::UserRole + 1).value<Record *>()->recordID;
    QPushButton *line = fixture.lineButton(row);
    QCOMPARE(line->text(), QStringLiteral("默认"));
    auto *menu = line->findChild<MyMenu *>(QStringLiteral("menup"));
    QVERIFY(menu);
    QAction *heading = nullptr;
    for (QAction *entry : menu->actions()) {
        if (entry->text() == QStringLiteral("电信"))
            heading = entry;
    }
    QVERIFY(heading);
    QVERIFY(heading->menu());

    QTest::mouseClick(line, Qt::LeftButton);
    QVERIFY(QTest::qWaitForWindowExposed(menu));
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);
    // The press alone is enough, since MyMenu triggers an entry with a submenu before the release.
    // The notice opens during this call, so its answer is queued beforehand.
    QTest::mousePress(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(heading).center());
    QVERIFY(boxes.wait());
    QCOMPARE(boxes.text(), QStringLiteral("升级更高服务版本，获取更多智能解析线路"));
    QVERIFY(!boxes.cancelVisible());
    // A heading can't be chosen here: the text and the stored view both stay at the default line,
    // id 0.
    QCOMPARE(line->text(), QStringLiteral("默认"));
    QCOMPARE(line->property("currview").value<View>().viewID, 0);

    QPushButton *beijing = nullptr;
    // Sub-lines are push buttons inside the submenu, not actions, so they are looked up as child
    // widgets.
    for (QPushButton *b : heading->menu()->findChildren<QPushButton *>(QStringLiteral("subbtn"))) {
        if (b->text() == QStringLiteral("北京电信"))
            beijing = b;
    }
    QVERIFY(beijing);
    QVERIFY(fixture.window->lineSubButtons.contains(beijing));
    beijing->click();
    QCOMPARE(line->text(), QStringLiteral("北京电信"));
    QCOMPARE(line->property("currview").value<View>().viewID, BeijingTelecom);
    // A button placed in a menu doesn't close it as an action would, so the closing needs its own
    // check.
    QVERIFY(!menu->isVisible());

    fixture.editButton(row, QStringLiteral("保存"))->click();
    // Still the one notice from the heading: saving with the sub-line is accepted without a box.
    QCOMPARE(boxes.count(), 1);
    QVERIFY(fixture.isDisplayRow(row));
    QCOMPARE(fixture.button(row, Line)->text(), QStringLiteral("北京电信"));
    QCOMPARE(fixture.serverRecord(dm, recordID).viewID, BeijingTelecom);
}

void TestRecords::typeChooserLinksMxField()
{
    QComboBox combo;
    QLineEdit mx;
    // The combo and the field stand outside the table, so only the link that fillTypeCombo() sets
    // up between them is tested.
    fixture.window->lineMenu()->fillTypeCombo(&combo, &mx);
    QStringList texts;
    QStringList data;
    for (int i = 0; i < combo.count(); ++i) {
        texts << combo.itemText(i);
        data << combo.itemData(i).toString();
    }
    const QStringList types { "A", "CNAME", "MX", "TXT", "NS", "AAAA" };
    QCOMPARE(texts, types);
    // Text and data must agree: the user sees the text, while the editing row's preset type is
    // matched against the data.
    QCOMPARE(data, types);
    // The combo starts on A, which has no priority, so the field is disabled from the beginning.
    QCOMPARE(mx.text(), QStringLiteral("-"));
    QVERIFY(!mx.isEnabled());

    // MX comes twice on purpose: after TXT has put "-" into the field, choosing MX again must
    // bring back 10 and enable it.
    const QStringList choices { "MX", "TXT", "MX" };
    for (const QString &choice : choices) {
        combo.setCurrentText(choice);
        // activated() is emitted for choices made by the user, not by setCurrentText(), so the
        // test emits it itself.
        emit combo.activated(choice);
        const bool isMx = choice == QLatin1String("MX");
        QCOMPARE(mx.text(), isMx ? QStringLiteral("10") : QStringLiteral("-"));
        QCOMPARE(mx.isEnabled(), isMx);
    }
}

QTEST_MAIN(TestRecords)
#include "tst_records.moc"
