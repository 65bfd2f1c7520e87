// Group management against the sandbox: the group column and chooser, moving the
// checked domains, and the group editor.
#include "ModalBoxHelper.h"
#include "tst_domainlist_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextEdit>
#include <QtTest>

namespace {

// One row of the editor, as the user sees it.
struct EditorRow
{
    // These pointers are borrowed from the editor's grid. Adding or deleting a group rebuilds the
    // editor, so a test must call editorRows() again after that instead of using a row it fetched
    // earlier.
    QLineEdit *name = nullptr;
    QLineEdit *order = nullptr;
    QPushButton *button = nullptr; // "删除", or "新增分组" in the last row
};

} // namespace

// Drives the group column, the group chooser and the group editor through their real widgets, then
// checks three things: what the user sees, which requests were counted, and what g_user holds.
// Each test starts the fixture for the demo account itself, and cleanup() stops it, so no test
// depends on the changes of another. Requests are counted by path; a trailing " 0" in the pattern
// narrows the count to those that succeeded. Tests that expect a message box queue its answer
// before the click that opens it, because the box is modal.
class TestGroups : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after every test function and every data row, even when a QVERIFY has
    // returned early, so the next start() always follows a stop().
    void cleanup();

    void columnAndChooserListTheGroups();
    void groupButtonShowsItsDomains();
    void chooserCaptionMovesNothing();
    void moveWithOneFailure();
    void moveOutOfGroupsEmptiesTheGroupView();

    void editorShowsTheServersGroups();
    void groupNameLengthRule_data();
    void groupNameLengthRule();
    void emptyNewNameIsRefused();
    void addingSavesEditedRowsFirst();
    void saveSendsEveryRowAndCloses();
    void enterSavesAndEscapeCloses();
    void deletingGroupLeavesItsDomainsUngrouped();
    void buttonBarPlacement_data();
    void buttonBarPlacement();
    void closingAsksAboutTypedNames_data();
    void closingAsksAboutTypedNames();

private:
    QPushButton *groupButton(int groupID) const;
    QList<EditorRow> editorRows() const;
    QPushButton *editorButton(const QString &text) const;
    bool openEditor();
    DomainPageFixture fx;
};

void TestGroups::cleanup()
{
    fx.stop();
}

QPushButton *TestGroups::groupButton(int groupID) const
{
    for (QAbstractButton *button : fx.ui()->buttonGroup_groups->buttons()) {
        // A button without the property gives an invalid QVariant, whose toInt() is 0. The
        // isValid() test keeps such a button from being taken for the one of group 0.
        const QVariant gid = button->property("gid");
        if (gid.isValid() && gid.toInt() == groupID)
            return qobject_cast<QPushButton *>(button);
    }
    return nullptr;
}

// Reads the rows back from the grid layout: the name field in column 0, the order field inside the
// widget of column 1, the button in column 2 or 3. The list follows the grid from top to bottom,
// so the row for a new group comes last. It is empty while the editor is hidden, since hidden name
// fields are skipped.
QList<EditorRow> TestGroups::editorRows() const
{
    QGridLayout *grid = fx.ui()->gridLayout_3;
    QList<EditorRow> rows;
    // rowCount() of a QGridLayout does not shrink when widgets are removed, so after a rebuild
    // there can be rows with no item or a hidden one. They are passed over, not treated as the
    // end.
    for (int r = 0; r < grid->rowCount(); ++r) {
        QLayoutItem *nameItem = grid->itemAtPosition(r, 0);
        auto *name = nameItem ? qobject_cast<QLineEdit *>(nameItem->widget()) : nullptr;
        if (!name || !name->isVisible())
            continue;
        EditorRow row;
        row.name = name;
        // The order field is nested in a container widget, hence findChild() here and a direct
        // cast for the name. Every row with a visible name field must have that container in
        // column 1.
        row.order = grid->itemAtPosition(r, 1)->widget()->findChild<QLineEdit *>();
        // The button does not sit in the same column in every row, so both candidates are tried
        // and the first push button found ends the loop.
        for (int c = 2; c < 4 && !row.button; ++c) {
            if (QLayoutItem *item = grid->itemAtPosition(r, c))
                row.button = qobject_cast<QPushButton *>(item->widget());
        }
        rows << row;
    }
    return rows;
}

// Finds a button of the editor's bar by its exact caption, and returns null when none matches.
// Hidden buttons are found too, which lets tests check that "保存" is present but not visible.
QPushButton *TestGroups::editorButton(const QString &text) const
{
    QGridLayout *bar = fx.ui()->gridLayout_11;
    for (int i = 0; i < bar->count(); ++i) {
        // Spacers and nested layouts in the bar have no widget; qobject_cast passes that null on,
        // and the test below skips it.
        auto *button = qobject_cast<QPushButton *>(bar->itemAt(i)->widget());
        if (button && button->text() == text)
            return button;
    }
    return nullptr;
}

// Clicks the edit button, then runs the event loop for up to three seconds until the button bar
// shows. Returns false on a timeout, so callers wrap it in QVERIFY before they read any rows.
bool TestGroups::openEditor()
{
    fx.ui()->pushButton_Gedit->click();
    return QTest::qWaitFor([this] { return fx.ui()->widget_8->isVisible(); }, 3000);
}

void TestGroups::columnAndChooserListTheGroups()
{
    QVERIFY(fx.start(QStringLiteral("demo")));
    QCOMPARE(fx.ui()->pushButton_17->text(), QStringLiteral("全部域名 (120)"));
    QVERIFY(fx.ui()->pushButton_17->isChecked());
    QCOMPARE(g_user.groupList.size(), 4);
    const QStringList names { "生产环境", "测试环境", "客户项目", "个人站点" };
    QComboBox *chooser = fx.ui()->comboBox_group;
    // Two fixed entries come before the four groups: the caption with data -1 and "移出分组" with data
    // 0. Group i of the list therefore sits at index i + 2, and its data is the group's ID.
    QCOMPARE(chooser->count(), 6);
    QCOMPARE(chooser->itemText(0), QStringLiteral("切换分组"));
    QCOMPARE(chooser->itemData(0).toInt(), -1);
    QCOMPARE(chooser->itemText(1), QStringLiteral("移出分组"));
    QCOMPARE(chooser->itemData(1).toInt(), 0);
    for (int i = 0; i < names.size(); ++i) {
        const Group &group = g_user.groupList.at(i);
        QCOMPARE(group.groupName, names.at(i));
        QPushButton *button = groupButton(group.groupID);
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("%1(24)").arg(names.at(i)));
        QVERIFY(!button->isChecked());
        QCOMPARE(button->height(), fx.ui()->pushButton_17->height());
        QCOMPARE(chooser->itemText(i + 2), names.at(i));
        QCOMPARE(chooser->itemData(i + 2).toInt(), group.groupID);
    }
    // Rebuilding the column replaces the buttons rather than adding more.
    fx.window->groupPage()->RFdmFinish();
    // Four groups and the button for all domains make five. Appending instead of replacing would
    // give nine here, and ten chooser entries instead of six.
    QCOMPARE(fx.ui()->buttonGroup_groups->buttons().size(), 5);
    QCOMPARE(fx.ui()->comboBox_group->count(), 6);
}

void TestGroups::groupButtonShowsItsDomains()
{
    QVERIFY(fx.start(QStringLiteral("demo")));
    // Copied rather than referenced, because the checks after the click still need the ID and name
    // even if the list is reloaded meanwhile.
    const Group group = g_user.groupList.at(2);
    groupButton(group.groupID)->click();
    QVERIFY(fx.waitForBuild());
    QCOMPARE(g_user.currentGroupID, group.groupID);
    QCOMPARE(fx.rows(), 24);
    QCOMPARE(fx.ui()->label_domain_g_n->text(), group.groupName + QStringLiteral("(24)"));
    for (int row = 0; row < fx.rows(); ++row)
        QCOMPARE(EntityRef::toDomain(fx.domainIdAt(row)).domain()->groupID, group.groupID);

    fx.ui()->pushButton_17->click();
    QVERIFY(fx.waitForBuild());
    // Group 0 stands for all domains in this field, whereas in a domain's own groupID it means
    // that the domain is in no group.
    QCOMPARE(g_user.currentGroupID, 0);
    QCOMPARE(fx.rows(), 31);
}

void TestGroups::chooserCaptionMovesNothing()
{
    QVERIFY(fx.start(QStringLiteral("demo")));
    // With a domain checked there is something to move, so the zero requests below come from the
    // caption being ignored and not from an empty selection.
    fx.checkAt(0)->setChecked(true);
    ModalBoxHelper box;
    // activated is the signal of a user's choice; setCurrentIndex() would not emit it. Emitting it
    // directly leaves the chooser's current index alone.
    emit fx.ui()->comboBox_group->activated(0);
    QCOMPARE(fx.requestsTo(QStringLiteral("/api/domain/editdomaingroup/")), 0);
    QCOMPARE(box.count(), 0);
    QVERIFY(!fx.ui()->frame_msgtt->isVisible());
    QCOMPARE(fx.ui()->comboBox_group->currentIndex(), 0);
}

void TestGroups::moveWithOneFailure()
{
    QVERIFY(fx.start(QStringLiteral("demo")));
    // Only unlocked domains outside any group are picked, so that the one deleted below is the
    // only expected cause of a failure.
    const QList<int> rows = fx.rowsWhere([](const Domain &dm) { return dm.groupID == 0 && !dm.userLock; }, 3);
    QCOMPARE(rows.size(), 3);
    QList<int> ids;
    for (int row : rows) {
        // The IDs are noted before the move, because row numbers stop being valid once the list is
        // rebuilt.
        ids << fx.domainIdAt(row);
        fx.checkAt(row)->setChecked(true);
    }
    const QString gone = fx.nameAt(rows.at(1));
    QVERIFY(g_user.delDomain(gone)); // deleted elsewhere; still listed here
    const Group target = g_user.groupList.at(0);

    ModalBoxHelper box;
    box.answerNext(ModalBoxHelper::Ok);
    // Index 2 is the first group, after the caption and "移出分组", and so matches groupList.at(0)
    // above.
    emit fx.ui()->comboBox_group->activated(2);
    QVERIFY(box.wait());
    QCOMPARE(box.title(), QStringLiteral("部分操作失败"));
    const QStringList notice = box.text().split(QLatin1Char('\n'));
    QCOMPARE(notice.size(), 2);
    QCOMPARE(notice.at(0), QStringLiteral("以下域名操作失败："));
    // The second line reads "name : reason". The separator is three characters long, so a size
    // above the name's plus 3 means that a reason follows it.
    QVERIFY2(notice.at(1).startsWith(gone + QStringLiteral(" : ")) && notice.at(1).size() > gone.size() + 3,
             qPrintable(notice.at(1)));
    QVERIFY(fx.waitForBuild());
    QVERIFY(!fx.ui()->frame_loadingchdg->isVisible());
    // The progress counts attempts, not successes: the failed domain is included in 3/3, while
    // only two requests succeeded.
    QCOMPARE(fx.ui()->label_fp_loading_chdg->text(), QStringLiteral("3/3"));
    QCOMPARE(fx.requestsTo(QStringLiteral("/api/domain/editdomaingroup/ 0")), 2);

    // Reloaded from the server: the two moved ones are in the group, the counts follow.
    QCOMPARE(EntityRef::toDomain(ids.at(0)).domain()->groupID, target.groupID);
    QCOMPARE(EntityRef::toDomain(ids.at(2)).domain()->groupID, target.groupID);
    QVERIFY(!EntityRef::toDomain(ids.at(1)).domain());
    // The group had 24 domains and gained two, making 26. The total drops from 120 to 119 through
    // the deletion, not through the move.
    QCOMPARE(groupButton(target.groupID)->text(), target.groupName + QStringLiteral("(26)"));
    QCOMPARE(fx.ui()->pushButton_17->text(), QStringLiteral("全部域名 (119)"));
    QVERIFY(fx.ui()->pushButton_17->isChecked());
}

void TestGroups::moveOutOfGroupsEmptiesTheGroupView()
{
    QVERIFY(fx.start(QStringLiteral("demo")));
    const Group group = g_user.groupList.at(1);
    groupButton(group.groupID)->click();
    QVERIFY(fx.waitForBuild());
    // The editor reloads the group list underneath the column's buttons.
    QVERIFY(openEditor());
    fx.ui()->pushButton_zdgedit->click();
    QVERIFY(!fx.ui()->widget_5->isVisible());

    // IDs again, since the rows checked here are gone from the view after the rebuild and their
    // numbers then belong to other domains.
    QList<int> moved;
    for (int row : { 0, 1, 2 }) {
        moved << fx.domainIdAt(row);
        fx.checkAt(row)->setChecked(true);
    }
    ModalBoxHelper box;
    // Index 1 is "移出分组" with data 0, so the three checked domains end with groupID 0 and the view
    // shrinks from 24 to 21 rows.
    emit fx.ui()->comboBox_group->activated(1);
    QVERIFY(fx.waitForBuild());
    QCOMPARE(fx.ui()->label_msgtt->text(), QStringLiteral("操作成功"));
    QCOMPARE(box.count(), 0);
    // The same group is shown again, without the moved domains.
    QCOMPARE(g_user.currentGroupID, group.groupID);
    QVERIFY(groupButton(group.groupID)->isChecked());
    QCOMPARE(fx.rows(), 21);
    for (int id : moved) {
        QCOMPARE(fx.rowOf(id), -1);
        QCOMPARE(EntityRef::toDomain(id).domain()->groupID, 0);
    }
}

void TestGroups::editorShowsTheServersGroups()
{
    QVERIFY(fx.start(QStringLiteral("demo")));
    QVERIFY(g_user.addGroup(QStringLiteral("新加的"), 7)); // added elsewhere
    QVERIFY(openEditor());
    QVERIFY(fx.ui()->frame_zdgedit->isVisible());
    QVERIFY(fx.ui()->pushButton_Gedit->isChecked());
    const QList<EditorRow> rows = editorRows();
    // Five groups and the row for adding one. The group added above was not in the column yet, so
    // the editor must have fetched the list afresh.
    QCOMPARE(rows.size(), 6);
    const QStringList names { "生产环境", "测试环境", "客户项目", "个人站点", "新加的" };
    for (int i = 0; i < names.size(); ++i) {
        QCOMPARE(rows.at(i).name->text(), names.at(i));
        QCOMPARE(rows.at(i).button->text(), QStringLiteral("删除"));
    }
    QCOMPARE(rows.at(4).order->text(), QStringLiteral("7"));
    QCOMPARE(rows.last().name->placeholderText(), QStringLiteral("新增组名"));
    // The order suggested for a new group is 8, one above the 7 of the group just added.
    QCOMPARE(rows.last().order->text(), QStringLiteral("8"));
    QCOMPARE(rows.last().button->text(), QStringLiteral("新增分组"));
    QVERIFY(!editorButton(QStringLiteral("保存"))->isVisible());
    QVERIFY(editorButton(QStringLiteral("关闭分组"))->isVisible());

    // setText() emits textChanged but not textEdited, so "保存" has to appear for changes made from
    // code as well as typed ones.
    rows.at(0).order->setText(QStringLiteral("9"));
    QVERIFY(editorButton(QStringLiteral("保存"))->isVisible());

    // Closing without saving sends nothing and leaves the column as it was.
    editorButton(QStringLiteral("关闭分组"))->click();
    QVERIFY(!fx.ui()->widget_5->isVisible());
    QVERIFY(!fx.ui()->frame_zdgedit->isVisible());
    QVERIFY(!fx.ui()->pushButton_Gedit->isChecked());
    // The single request is the addGroup() call at the top of this test, which uses the same path.
    // The edited order was dropped without being sent.
    QCOMPARE(fx.requestsTo(QStringLiteral("/api/domain/editgroup/")), 1);
}

void TestGroups::groupNameLengthRule_data()
{
    QTest::addColumn<bool>("adding");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("accepted");
    // Nine characters are the longest name accepted. The Chinese and Latin names of ten are both
    // refused, so the limit counts characters and not encoded bytes.
    const QString nine = QStringLiteral("九个字的分组名称啊");
    const QString ten = QStringLiteral("十个字的分组名称啊呀");
    QTest::newRow("add 9") << true << nine << true;
    QTest::newRow("add 10") << true << ten << false;
    QTest::newRow("rename 9") << false << nine << true;
    QTest::newRow("rename 10") << false << ten << false;
    QTest::newRow("add 10 latin") << true << QStringLiteral("abcdefghij") << false;
}

void TestGroups::groupNameLengthRule()
{
    QFETCH(bool, adding);
    QFETCH(QString, name);
    QFETCH(bool, accepted);
    QVERIFY(fx.start(QStringLiteral("demo")));
    const int firstID = g_user.groupList.first().groupID;
    QVERIFY(openEditor());
    // Counted after the editor is open, so the checks below see only what the click sent.
    const int editsBefore = fx.requestsTo(QStringLiteral("/api/domain/editgroup/"));
    const QList<EditorRow> rows = editorRows();
    QLineEdit *field = adding ? rows.last().name : rows.first().name;
    field->setText(name);

    ModalBoxHelper box;
    box.answerNext(ModalBoxHelper::Ok);
    if (adding)
        rows.last().button->click();
    else
        editorButton(QStringLiteral("保存"))->click();

    if (accepted) {
        // Boxes are modal: one shown by the click would have been answered by now.
        QCOMPARE(box.count(), 0);
        // Adding with no edited row sends just the new group. Saving sends all four groups, though
        // only one name changed.
        QCOMPARE(fx.requestsTo(QStringLiteral("/api/domain/editgroup/ 0")) - editsBefore, adding ? 1 : 4);
        // Fetches the groups again, so the name checked below is the one the server stored and not
        // a local copy.
        QVERIFY(g_user.getGroup() > 0);
        QCOMPARE(g_user.groupList.size(), adding ? 5 : 4);
        QCOMPARE(g_user.groupIDtoName(adding ? g_user.groupList.last().groupID : firstID), name);
        QCOMPARE(fx.ui()->label_msgtt->text(),
                 adding ? name + QStringLiteral(" 新增成功!") : QStringLiteral("保存成功"));
    } else {
        QVERIFY(box.wait());
        QCOMPARE(box.text(), QStringLiteral("分组名长度超过系统限制(9)"));
        QCOMPARE(fx.requestsTo(QStringLiteral("/api/domain/editgroup/")), editsBefore);
        QVERIFY(fx.ui()->widget_5->isVisible());
        // A refusal keeps the editor open with the typed name in place, so the user can shorten it
        // instead of starting over.
        QCOMPARE(field->text(), name);
        if (adding)
            QTRY_COMPARE_WITH_TIMEOUT(field->styleSheet(), QStringLiteral("border:2px solid #f00"), 1000);
    }
}

void TestGroups::emptyNewNameIsRefused()
{
    QVERIFY(fx.start(QStringLiteral("demo")));
    QVERIFY(openEditor());
    ModalBoxHelper box;
    // Queued before the click: the modal box can run its own event loop inside click(), so a later
    // line would come too late to answer it.
    box.answerNext(ModalBoxHelper::Ok);
    editorRows().last().button->click();
    QVERIFY(box.wait());
    QCOMPARE(box.text(), QStringLiteral("请输入欲新增的分组名"));
    QCOMPARE(fx.requestsTo(QStringLiteral("/api/domain/editgroup/")), 0);
}

void TestGroups::addingSavesEditedRowsFirst()
{
    QVERIFY(fx.start(QStringLiteral("demo")));
    QVERIFY(openEditor());
    QList<EditorRow> rows = editorRows();
    const int renamedID = g_user.groupList.at(1).groupID;
    rows.at(1).name->setText(QStringLiteral("预发环境"));
    rows.at(1).order->setText(QStringLiteral("12"));
    rows.last().name->setText(QStringLiteral("新分组"));

    ModalBoxHelper box;
    rows.last().button->click();
    QCOMPARE(box.count(), 0);
    // Four rows saved, then one addition.
    QCOMPARE(fx.requestsTo(QStringLiteral("/api/domain/editgroup/ 0")), 5);
    QCOMPARE(fx.ui()->label_msgtt->text(), QStringLiteral("新分组 新增成功!"));

    // The rebuilt editor shows what the server holds now.
    QTRY_COMPARE(editorRows().size(), 6);
    rows = editorRows();
    QStringList shown;
    for (int i = 0; i < rows.size() - 1; ++i)
        shown << rows.at(i).name->text();
    // Names are looked up anywhere in the list and not at a fixed row, since the new order value
    // 12 can move the renamed group.
    QVERIFY2(shown.contains(QStringLiteral("预发环境")), qPrintable(shown.join(',')));
    QVERIFY(shown.contains(QStringLiteral("新分组")));
    QCOMPARE(g_user.groupIDtoName(renamedID), QStringLiteral("预发环境"));
    for (const Group &group : qAsConst(g_user.groupList)) {
        if (group.groupID == renamedID)
            QCOMPARE(group.displayOrder, 12);
    }
    QVERIFY(!editorButton(QStringLiteral("保存"))->isVisible());
}

void TestGroups::saveSendsEveryRowAndCloses()
{
    QVERIFY(fx.start(QStringLiteral("demo")));
    const int renamedID = g_user.groupList.at(3).groupID;
    QVERIFY(openEditor());
    const QList<EditorRow> rows = editorRows();
    rows.at(3).name->setText(QStringLiteral("个人网站"));
    // Every row is sent, so this edit of the first row goes out along with the rename in the
    // fourth; together they still make four requests.
    rows.at(0).order->setText(QStringLiteral("x")); // not a number: sent as 0

    ModalBoxHelper box;
    editorButton(QStringLiteral("保存"))->click();
    QVERIFY(fx.waitForBuild());
    QCOMPARE(box.count(), 0);
    QCOMPARE(fx.requestsTo(QStringLiteral("/api/domain/editgroup/ 0")), 4);
    QVERIFY(!fx.ui()->widget_5->isVisible());
    QVERIFY(!fx.ui()->frame_zdgedit->isVisible());
    QVERIFY(!fx.ui()->pushButton_Gedit->isChecked());
    // The column was rebuilt from the reloaded groups.
    QCOMPARE(g_user.groupIDtoName(renamedID), QStringLiteral("个人网站"));
    QPushButton *renamed = groupButton(renamedID);
    QVERIFY(renamed);
    QCOMPARE(renamed->text(), QStringLiteral("个人网站(24)"));
    bool sawZeroOrder = false;
    for (const Group &group : qAsConst(g_user.groupList))
        sawZeroOrder = sawZeroOrder || group.displayOrder == 0;
    QVERIFY(sawZeroOrder);
}

// From the keyboard: Enter in a group's field saves (as "保存"), Enter in the new
// group's name adds it, Esc closes the editor (asking only when something changed).
void TestGroups::enterSavesAndEscapeCloses()
{
    QVERIFY(fx.start(QStringLiteral("demo")));
    // A widget gets the keyboard focus only in the active window, so the window is activated
    // before any setFocus().
    fx.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fx.window.data()));
    const int renamedID = g_user.groupList.at(2).groupID;
    QVERIFY(openEditor());
    QList<EditorRow> rows = editorRows();
    rows.at(2).name->setFocus();
    // Selects the old name so that the typed text replaces it; without this "staging" would be
    // added to what is already there.
    QTest::keyClick(rows.at(2).name, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(rows.at(2).name, QStringLiteral("staging"));
    ModalBoxHelper box;
    QTest::keyClick(rows.at(2).name, Qt::Key_Return);
    QVERIFY(fx.waitForBuild());
    QCOMPARE(box.count(), 0);
    QTRY_VERIFY(!fx.ui()->widget_5->isVisible());
    QCOMPARE(g_user.groupIDtoName(renamedID), QStringLiteral("staging"));

    QVERIFY(openEditor());
    rows = editorRows();
    rows.last().name->setFocus();
    QTest::keyClicks(rows.last().name, QStringLiteral("archive"));
    // This is the keypad's Enter, while the save above used Return; both keys must work in the
    // fields.
    QTest::keyClick(rows.last().name, Qt::Key_Enter);
    QTRY_COMPARE(editorRows().size(), rows.size() + 1);
    bool added = false;
    for (const Group &group : qAsConst(g_user.groupList))
        added = added || group.groupName == QLatin1String("archive");
    QVERIFY(added);

    // Nothing changed since: Esc closes without a question.
    rows = editorRows();
    rows.first().name->setFocus();
    QTest::keyClick(rows.first().name, Qt::Key_Escape);
    QTRY_VERIFY(!fx.ui()->widget_5->isVisible());
    // The box helper has been watching since before the first save, so zero covers the save, the
    // addition and the closing together.
    QCOMPARE(box.count(), 0);
}

void TestGroups::deletingGroupLeavesItsDomainsUngrouped()
{
    QVERIFY(fx.start(QStringLiteral("demo")));
    // A copy, because the group disappears from the list below while its ID and name are still
    // compared.
    const Group doomed = g_user.groupList.at(0);
    QList<int> members;
    // The members are collected before the deletion, as afterwards nothing links them to the group
    // any more.
    for (const Domain &dm : qAsConst(g_user.domainList)) {
        if (dm.groupID == doomed.groupID)
            members << dm.domainsID;
    }
    QCOMPARE(members.size(), 24);
    QVERIFY(openEditor());

    ModalBoxHelper box;
    box.answerNext(ModalBoxHelper::Ok);
    editorRows().first().button->click();
    QVERIFY(box.wait());
    QCOMPARE(box.text(), QStringLiteral("是否确定删除分组?\n") + doomed.groupName);
    QCOMPARE(box.title(), QStringLiteral("是否删除"));
    QCOMPARE(fx.ui()->label_msgtt->text(), QStringLiteral("删除成功"));
    // Three groups are left, plus the row for adding one.
    QTRY_COMPARE(editorRows().size(), 4);
    QCOMPARE(editorRows().first().name->text(), g_user.groupList.first().groupName);
    // The deletion does not go through the edit path, and it does not save the other rows on the
    // way.
    QCOMPARE(fx.requestsTo(QStringLiteral("/api/domain/editgroup/")), 0);

    editorButton(QStringLiteral("关闭分组"))->click();
    QVERIFY(!groupButton(doomed.groupID));
    // Three group buttons and the one for all domains; the chooser has three groups and its two
    // fixed entries.
    QCOMPARE(fx.ui()->buttonGroup_groups->buttons().size(), 4);
    QCOMPARE(fx.ui()->comboBox_group->count(), 5);
    // On the server its domains are still there, in no group.
    QVERIFY(g_user.getDomain() > 0);
    QCOMPARE(g_user.domainList.size(), 120);
    for (int id : qAsConst(members))
        QCOMPARE(EntityRef::toDomain(id).domain()->groupID, 0);
}

void TestGroups::buttonBarPlacement_data()
{
    QTest::addColumn<int>("extraGroups");
    QTest::addColumn<bool>("scrolls");
    QTest::newRow("short list") << 0 << false;
    // Twelve more groups give sixteen, or seventeen rows with the one for adding, which is enough
    // to make the list scroll.
    QTest::newRow("tall list") << 12 << true;
}

void TestGroups::buttonBarPlacement()
{
    QFETCH(int, extraGroups);
    QFETCH(bool, scrolls);
    QVERIFY(fx.start(QStringLiteral("demo")));
    // The groups are added before the editor opens, because it reads the list from the server at
    // that moment. Their orders run from 10 to 21.
    for (int i = 0; i < extraGroups; ++i)
        QVERIFY(g_user.addGroup(QStringLiteral("g%1").arg(i), 10 + i));
    QVERIFY(openEditor());
    QScrollBar *bar = fx.ui()->scrollArea_6->verticalScrollBar();
    QCOMPARE(bar->maximum() > 0, scrolls);
    QPushButton *add = editorRows().last().button;
    // The button bar follows the last row while the list fits: the scroll area's top plus the add
    // button's own offset plus 43. Once the list scrolls, the bar stays at 485 however many rows
    // there are.
    const int expected = scrolls ? 485 : fx.ui()->scrollArea_6->y() + add->y() + 43;
    QCOMPARE(fx.ui()->widget_8->y(), expected);
}

void TestGroups::closingAsksAboutTypedNames_data()
{
    QTest::addColumn<QString>("typed"); // into the second row's name; empty: nothing typed
    QTest::addColumn<bool>("reverted"); // typed, then the old name typed back
    // An int and not the helper's enum, so that -1 can stand for no box; the test casts it back
    // before queuing the answer.
    QTest::addColumn<int>("answer"); // -1: no box is expected
    QTest::addColumn<bool>("throughFrame"); // closed with the frame's button, not "关闭分组"
    QTest::addColumn<bool>("saved");

    QTest::newRow("nothing typed: closes at once") << QString() << false << -1 << false << false;
    // Typing the old name back must count as no change, so the question depends on comparing the
    // names and not on whether a field was ever touched.
    QTest::newRow("typed back: closes at once") << "预发环境" << true << -1 << false << false;
    QTest::newRow("renamed, save") << "预发环境" << false << int(ModalBoxHelper::Ok) << false << true;
    QTest::newRow("renamed, do not save")
        << "预发环境" << false << int(ModalBoxHelper::Cancel) << false << false;
    QTest::newRow("renamed, Escape drops it")
        << "预发环境" << false << int(ModalBoxHelper::Escape) << false << false;
    QTest::newRow("renamed, frame's close button")
        << "预发环境" << false << int(ModalBoxHelper::Ok) << true << true;
}

// A name typed into the editor is not thrown away without a question when the
// editor is closed; saving from the question saves every row, as "保存" does.
void TestGroups::closingAsksAboutTypedNames()
{
    QFETCH(QString, typed);
    QFETCH(bool, reverted);
    QFETCH(int, answer);
    QFETCH(bool, throughFrame);
    QFETCH(bool, saved);

    QVERIFY(fx.start(QStringLiteral("demo")));
    const int groupID = g_user.groupList.at(1).groupID;
    // QString keeps its own value here, so the old name survives the reload that the last check
    // compares against.
    const QString before = g_user.groupList.at(1).groupName;
    QVERIFY(openEditor());
    const QList<EditorRow> rows = editorRows();
    if (!typed.isEmpty()) {
        rows.at(1).name->setText(typed);
        if (reverted)
            rows.at(1).name->setText(before);
    }

    ModalBoxHelper box;
    if (answer >= 0)
        box.answerNext(ModalBoxHelper::Answer(answer));
    if (throughFrame)
        fx.ui()->pushButton_zdgedit->click();
    else
        editorButton(QStringLiteral("关闭分组"))->click();
    if (answer >= 0) {
        QVERIFY(box.wait());
        QCOMPARE(box.text(), QStringLiteral("是否保存对分组名称的修改？"));
        QCOMPARE(box.title(), QStringLiteral("关闭分组"));
        QCOMPARE(box.current().okText, QStringLiteral("保存"));
        QCOMPARE(box.current().cancelText, QStringLiteral("不保存"));
    }
    QVERIFY(fx.waitForBuild());
    // Also catches a second question: with an answer expected there must be exactly one box,
    // otherwise none.
    QCOMPARE(box.count(), answer >= 0 ? 1 : 0);

    // Closed in every case, saved only when asked to.
    QTRY_VERIFY(!fx.ui()->widget_5->isVisible());
    QVERIFY(!fx.ui()->frame_zdgedit->isVisible());
    QVERIFY(!fx.ui()->pushButton_Gedit->isChecked());
    // Compares "something was sent" with the expectation, so a dropped or reverted name must not
    // cause a single request.
    QCOMPARE(fx.requestsTo(QStringLiteral("/api/domain/editgroup/")) > 0, saved);
    // The reload makes the last check test the server's name: the typed one after a save, the old
    // one in the other cases.
    QVERIFY(g_user.getGroup() > 0);
    QCOMPARE(g_user.groupIDtoName(groupID), saved ? typed : before);
}

QTEST_MAIN(TestGroups)
#include "tst_groups.moc"
