// The domain list page against the sandbox: the incremental table, select all,
// overtaken builds, search, row actions and their refusals.
#include "ModalBoxHelper.h"
#include "tst_domainlist_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QTextEdit>
#include <QWindow>
#include <QtTest>

// QTest::addColumn() and QFETCH carry values by their metatype, so Answer must be declared here,
// at global scope and before the data functions that use it.
Q_DECLARE_METATYPE(ModalBoxHelper::Answer)

class TestDomainList : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot after each test function and after each of its data rows, also when a
    // check has failed and returned early.
    void cleanup();

    void firstBuildShowsThirtyOneRowsAndScrollingAppendsTheRest();
    void preparedRowsMatchFreshOnes();
    // Qt Test pairs a slot with the one of the same name plus _data and runs the test once for
    // each row that the data slot adds.
    void selectAllAsksBeforeLoadingEverything_data();
    void selectAllAsksBeforeLoadingEverything();
    void overtakenBuildLeavesOnlyTheNewRows_data();
    void overtakenBuildLeavesOnlyTheNewRows();
    void searchFiltersTheShownGroup_data();
    void searchFiltersTheShownGroup();

    void lockedDomainIsNotPausedOrDeleted_data();
    void lockedDomainIsNotPausedOrDeleted();
    void rowPauseAsksFirst_data();
    void rowPauseAsksFirst();
    void rowLockTogglesOnTheServer();
    void rowDeleteRemovesRowAndDomain();
    void rowActionSurvivesReloadWhileWaiting();
    void nameOpensTheRecords_data();
    void nameOpensTheRecords();

    void refreshReloadsAndReportsTheCount();
    void batchJobsTakeTheCheckedNames();
    void domainListIsNormalised_data();
    void domainListIsNormalised();
    void hoverHighlightFollowsTheCursor();

private:
    // One fixture serves the whole class. A test that needs it calls start() with its own data
    // set, so no test relies on rows or requests left by an earlier one.
    DomainPageFixture fx;
};

void TestDomainList::cleanup()
{
    // QVERIFY and QCOMPARE return from the test on failure, so stopping belongs here and not at
    // the end of each test. This also runs after domainListIsNormalised(), which never calls
    // start().
    fx.stop();
}

void TestDomainList::firstBuildShowsThirtyOneRowsAndScrollingAppendsTheRest()
{
    QVERIFY(fx.start(QStringLiteral("large:100")));
    QCOMPARE(fx.rows(), 31);
    QCOMPARE(g_user.shownDomainCount, 100);
    // The index of the next domain to append: rows 0 to 30 are shown, so it is 31.
    QCOMPARE(g_user.nextDomainIndex, 31);
    QCOMPARE(fx.ui()->label_domain_g_n->text(), QStringLiteral("全部域名(100)"));

    QScrollBar *bar = fx.ui()->tableWidget->verticalScrollBar();
    int previous = fx.rows();
    while (fx.rows() < 100) {
        // The maximum is read anew on each pass, because appended rows lengthen the scroll range.
        bar->setValue(bar->maximum());
        QTRY_VERIFY2_WITH_TIMEOUT(fx.rows() > previous, qPrintable(QString::number(previous)), 3000);
        // The wait above ends with the first new row. The batch has to finish before the count is
        // taken, or the rest of the same batch would pass for the next one.
        QVERIFY(fx.waitForBuild());
        previous = fx.rows();
    }
    QCOMPARE(fx.rows(), 100);
    // Every domain once, in list order.
    for (int row = 0; row < 100; ++row)
        QCOMPARE(fx.nameAt(row), QStringLiteral("bench-%1.com").arg(row, 7, 10, QLatin1Char('0')));
    // Nothing more is appended once all are shown.
    bar->setValue(bar->maximum());
    // Two steps of the poll that appends rows near the bottom.
    fx.window->domainListPage()->pollDomainTable();
    fx.window->domainListPage()->pollDomainTable();
    QCOMPARE(fx.rows(), 100);
}

// The first rows of a build take cell widgets made ahead of time; they must look
// and act like the rows made on the spot further down.
void TestDomainList::preparedRowsMatchFreshOnes()
{
    QVERIFY(fx.start(QStringLiteral("large:100")));
    DomainListPage *page = fx.window->domainListPage();
    QTableWidget *table = fx.ui()->tableWidget;
    page->prepareRowCells();
    QVERIFY(QTest::qWaitFor([page] { return !page->isPreparingRowCells(); }, 5000));
    // A QPointer turns null when its widget is deleted, so a later widget at the same address
    // cannot be taken for a prepared one.
    QList<QPointer<QWidget>> prepared;
    // Prepared cells wait as hidden direct children of the viewport, and the cell itself is a
    // QPushButton. Buttons inside a cell are not direct children and so are not collected.
    for (QWidget *child : table->viewport()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isHidden() && qobject_cast<QPushButton *>(child))
            prepared << child;
    }
    // A row uses two cells, one per column, so four cells are enough for two rows.
    QVERIFY(prepared.size() >= 4);

    // The rebuild has to come after the cells were collected, since it is what moves them into the
    // rows.
    page->buildDomainTable(0, false, 0);
    QVERIFY(fx.waitForBuild());
    QVERIFY(prepared.contains(table->cellWidget(0, 0)));
    QVERIFY(prepared.contains(table->cellWidget(0, 1)));
    // The last row lies past the prepared stock. The check that its cell is not in the list
    // matters: otherwise two prepared rows would be compared with each other and prove nothing.
    const int freshRow = fx.rows() - 1;
    QWidget *freshCell = fx.cell(freshRow);
    QVERIFY(freshCell);
    QVERIFY(!prepared.contains(freshCell));
    // Lets pending layout and show events run, so that the geometry and visibility compared below
    // are settled.
    QCoreApplication::processEvents();

    // What each row shows and how, from its two cells.
    using Aspect = std::function<QVariant(QWidget *, QWidget *)>;
    // Each aspect reduces a row to one QVariant, so a single == compares any mix of values, and
    // the name beside it tells which aspect differed when the check fails.
    const QList<QPair<const char *, Aspect>> aspects = {
        { "cell sizes",
          [](QWidget *name, QWidget *state) {
              return QVariant(QList<QVariant> { name->size(), state->size() });
          } },
        { "cell sheets",
          [](QWidget *name, QWidget *state) { return QVariant(name->styleSheet() + state->styleSheet()); } },
        { "check box",
          [](QWidget *name, QWidget *) {
              auto *check = name->findChild<QCheckBox *>();
              return QVariant(QList<QVariant> { check->geometry(), check->styleSheet(), check->isVisible() });
          } },
        { "name button",
          [](QWidget *name, QWidget *) {
              auto *button = name->findChild<QPushButton *>();
              // Of the geometry, just x and height are taken; width and y may differ between the
              // rows without failing the test.
              return QVariant(QList<QVariant> { button->geometry().x(), button->height(),
                                                button->styleSheet(), int(button->cursor().shape()),
                                                button->hasMouseTracking(), button->isVisible() });
          } },
        { "state buttons",
          [](QWidget *, QWidget *state) {
              QList<QVariant> parts;
              // QIcon has no equality operator, so for the icon it is only compared whether there
              // is one. The order of the buttons counts too, as their values are appended one
              // after another.
              for (QPushButton *b : state->findChildren<QPushButton *>(QString(), Qt::FindDirectChildrenOnly))
                  parts << b->geometry() << b->iconSize() << b->isFlat() << int(b->cursor().shape())
                        << b->icon().isNull() << b->isVisible();
              parts << state->findChildren<QPushButton *>().last()->toolTip();
              return QVariant(parts);
          } },
    };
    for (const auto &aspect : aspects) {
        const QVariant preparedRow = aspect.second(table->cellWidget(0, 0), table->cellWidget(0, 1));
        const QVariant freshRowSeen
            = aspect.second(table->cellWidget(freshRow, 0), table->cellWidget(freshRow, 1));
        QVERIFY2(preparedRow == freshRowSeen, aspect.first);
    }

    // Both toggle their check box from the cell and carry their own domain.
    for (int row : { 0, freshRow }) {
        QCOMPARE(fx.cell(row)->findChild<QPushButton *>()->text(), fx.nameAt(row));
        // With no group or search chosen, row numbers equal indexes into domainList, which is why
        // the same number serves for both.
        QCOMPARE(fx.domainIdAt(row), g_user.domainList.at(row).domainsID);
        QVERIFY(!fx.checkAt(row)->isChecked());
        // The cell is a button itself, so a click beside the check box has to toggle it as well.
        static_cast<QPushButton *>(fx.cell(row))->click();
        QVERIFY(fx.checkAt(row)->isChecked());
    }
}

void TestDomainList::selectAllAsksBeforeLoadingEverything_data()
{
    QTest::addColumn<int>("domains");
    QTest::addColumn<ModalBoxHelper::Answer>("answer");
    QTest::addColumn<int>("rowsAfter");
    QTest::newRow("load all") << 100 << ModalBoxHelper::Ok << 100;
    // Declining limits what is loaded, not what is checked: the 31 rows already shown still end up
    // checked.
    QTest::newRow("only shown") << 100 << ModalBoxHelper::Cancel << 31;
    // Most rows are out of view and get their widgets only when scrolled to.
    QTest::newRow("load all, long table") << 250 << ModalBoxHelper::Ok << 250;
}

void TestDomainList::selectAllAsksBeforeLoadingEverything()
{
    QFETCH(int, domains);
    QFETCH(ModalBoxHelper::Answer, answer);
    QFETCH(int, rowsAfter);
    QVERIFY(fx.start(QStringLiteral("large:%1").arg(domains)));
    ModalBoxHelper box;
    // The answer is set before the click, because the box is modal and holds up the click's
    // handler until it is answered.
    box.answerNext(answer);
    // A check box reacts only on its indicator and label, while a click without a position goes to
    // the widget's centre, which may miss both.
    QTest::mouseClick(fx.ui()->checkBox, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(box.wait());
    QCOMPARE(box.text(), QStringLiteral("当前页内容较多,是否全部加载?"));
    QCOMPARE(box.current().okText, QStringLiteral("是"));
    QCOMPARE(box.current().cancelText, QStringLiteral("否"));
    QVERIFY(fx.waitForBuild());
    QCOMPARE(fx.rows(), rowsAfter);
    // What a bulk action takes, before any row is scrolled to.
    DomainListPage *page = fx.window->domainListPage();
    // Rows without widgets must count as well. With 250 rows the last name is number 249, padded
    // to seven digits: bench-0000249.com; after declining it is number 30, bench-0000030.com.
    QCOMPARE(page->checkedDomains().size(), rowsAfter);
    QCOMPARE(page->checkedDomains().last().name,
             QStringLiteral("bench-%1.com").arg(rowsAfter - 1, 7, 10, QLatin1Char('0')));
    for (int row = 0; row < fx.rows(); ++row)
        QVERIFY2(fx.checkAt(row)->isChecked(), qPrintable(QString::number(row)));
    const QStringList names = fx.shownNames();
    // A set drops duplicates, so equal sizes prove that no domain was appended twice while the
    // rest was loaded.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), rowsAfter);

    // Unchecking asks nothing and clears every row.
    QTest::mouseClick(fx.ui()->checkBox, Qt::LeftButton, {}, QPoint(10, 10));
    QVERIFY(page->checkedDomains().isEmpty());
    for (int row = 0; row < fx.rows(); ++row)
        QVERIFY(!fx.checkAt(row)->isChecked());
    // Still the one box from the first click.
    QCOMPARE(box.count(), 1);
    // A row checked by hand after scrolling to it is the one a bulk action takes.
    fx.checkAt(fx.rows() - 1)->setChecked(true);
    QCOMPARE(page->checkedDomains().size(), 1);
    QCOMPARE(page->checkedDomains().first().name, fx.nameAt(fx.rows() - 1));
}

void TestDomainList::overtakenBuildLeavesOnlyTheNewRows_data()
{
    QTest::addColumn<bool>("switchGroup");
    QTest::newRow("group switched") << true;
    QTest::newRow("search typed") << false;
}

void TestDomainList::overtakenBuildLeavesOnlyTheNewRows()
{
    QFETCH(bool, switchGroup);
    QVERIFY(fx.start(QStringLiteral("demo")));
    QCOMPARE(fx.rows(), 31);
    // value() gives a default Group when there is no second group, so the check below fails
    // cleanly where at() would assert.
    const Group group = g_user.groupList.value(1);
    QVERIFY(group.groupID > 0);
    QPushButton *groupButton = nullptr;
    // Group buttons carry their group's id in the "gid" property, which is the link from a Group
    // to the button that shows it.
    for (QAbstractButton *button : fx.ui()->buttonGroup_groups->buttons()) {
        if (button->property("gid").toInt() == group.groupID)
            groupButton = qobject_cast<QPushButton *>(button);
    }
    QVERIFY(groupButton);

    const QString filter = QStringLiteral("a");
    int rowsWhenOvertaken = 0;
    // The action is held back until a build is running and has at least 14 rows in the table, so
    // that there are old rows which the new build has to get rid of.
    ActWhen act([&] { return g_user.tableBuilding && fx.rows() >= 14; },
                [&] {
                    rowsWhenOvertaken = fx.rows();
                    if (switchGroup)
                        groupButton->click();
                    else
                        fx.ui()->lineEdit_search->setText(filter);
                });
    // Starts the build that is to be overtaken: this button shows all domains.
    fx.ui()->pushButton_17->click();
    QVERIFY(fx.waitForBuild());
    // Without this check the test could pass although nothing was overtaken. The upper bound below
    // is 31 because the first batch ends there.
    QVERIFY(act.fired);
    QVERIFY2(rowsWhenOvertaken >= 14 && rowsWhenOvertaken <= 31,
             qPrintable(QString::number(rowsWhenOvertaken)));

    // The expected count comes from the full list, not from the table, and is capped at the 31
    // rows of a first batch.
    int expected = 0;
    for (const Domain &dm : qAsConst(g_user.domainList)) {
        if (switchGroup ? dm.groupID == group.groupID : dm.domains.contains(filter))
            ++expected;
    }
    QCOMPARE(fx.rows(), qMin(expected, 31));
    // Typing a search leaves the group as it was, here 0 for all domains.
    QCOMPARE(g_user.currentGroupID, switchGroup ? group.groupID : 0);
    // A row left over from the old build may happen to fit the new filter. It would then show up
    // as a repeated id or as a wrong row count.
    QSet<int> ids;
    for (int row = 0; row < fx.rows(); ++row) {
        const Domain *dm = EntityRef::toDomain(fx.domainIdAt(row)).domain();
        QVERIFY(dm);
        if (switchGroup)
            QCOMPARE(dm->groupID, group.groupID);
        else
            QVERIFY2(dm->domains.contains(filter), qPrintable(dm->domains));
        ids.insert(dm->domainsID);
    }
    QCOMPARE(ids.size(), fx.rows());
}

void TestDomainList::searchFiltersTheShownGroup_data()
{
    QTest::addColumn<int>("groupIndex"); // -1: all domains
    QTest::addColumn<QString>("filter");
    QTest::newRow("all, one word") << -1 << QStringLiteral("cedar");
    // The expected names are found with QString::contains(), which is case sensitive by default,
    // so capitals match only names that hold the same capitals.
    QTest::newRow("all, case differs") << -1 << QStringLiteral("CEDAR");
    QTest::newRow("group, suffix") << 0 << QStringLiteral(".net");
    // An empty result must still end the build, with no row left in the table.
    QTest::newRow("all, no match") << -1 << QStringLiteral("nomatch.example");
}

void TestDomainList::searchFiltersTheShownGroup()
{
    QFETCH(int, groupIndex);
    QFETCH(QString, filter);
    QVERIFY(fx.start(QStringLiteral("demo")));
    // Group id 0 stands for all domains, so index -1 maps to it and no group button is clicked.
    const int groupID = groupIndex < 0 ? 0 : g_user.groupList.at(groupIndex).groupID;
    if (groupID) {
        for (QAbstractButton *button : fx.ui()->buttonGroup_groups->buttons()) {
            if (button->property("gid").toInt() == groupID)
                button->click();
        }
        QCOMPARE(g_user.currentGroupID, groupID);
    }
    // The search is typed right after the group click, with no wait for the group's rows, so it
    // also has to hold up when the two follow closely.
    fx.ui()->lineEdit_search->setText(filter);
    QVERIFY(fx.waitForBuild());

    QStringList expected;
    for (const Domain &dm : qAsConst(g_user.domainList)) {
        if ((groupID == 0 || dm.groupID == groupID) && dm.domains.contains(filter))
            expected << dm.domains;
    }
    // Whole lists are compared, which checks the order of the rows as well as their names. mid()
    // copes with fewer than 31 matches.
    QCOMPARE(fx.shownNames(), expected.mid(0, 31));

    // Clearing the search shows the group's first rows again.
    fx.ui()->lineEdit_search->clear();
    QVERIFY(fx.waitForBuild());
    QCOMPARE(fx.rows(), qMin(31, g_user.getGroupDmNum(groupID)));
}

void TestDomainList::lockedDomainIsNotPausedOrDeleted_data()
{
    // Position among a row's state buttons: 0 locks or unlocks, 1 pauses or starts, 2 deletes.
    QTest::addColumn<int>("buttonIndex");
    QTest::addColumn<QString>("path");
    QTest::newRow("pause") << 1 << QStringLiteral("/api/domain/pause/");
    QTest::newRow("delete") << 2 << QStringLiteral("/api/domain/remove/");
}

void TestDomainList::lockedDomainIsNotPausedOrDeleted()
{
    QFETCH(int, buttonIndex);
    QFETCH(QString, path);
    QVERIFY(fx.start(QStringLiteral("demo")));
    // A state of 0 means running. Paused domains are left out, because button 1 would start them
    // instead of pausing them.
    const QList<int> locked
        = fx.rowsWhere([](const Domain &dm) { return dm.userLock != 0 && dm.state == 0; }, 1);
    QCOMPARE(locked.size(), 1);
    const int row = locked.first();
    const QString name = fx.nameAt(row);
    QCOMPARE(fx.stateButton(row, 0)->toolTip(), QStringLiteral(" 点击解锁"));

    ModalBoxHelper box;
    box.answerNext(ModalBoxHelper::Ok);
    fx.stateButton(row, buttonIndex)->click();
    QVERIFY(box.wait());
    QCOMPARE(box.text(), name + QStringLiteral("<br/>该域名锁定中,请先解锁"));
    QCOMPARE(box.title(), QStringLiteral("锁定中"));
    // The box is a notice and not a question, so there is only one way to close it.
    QVERIFY(!box.cancelVisible());
    // Boxes are modal: a second one would have been shown before the click returned.
    QCOMPARE(box.count(), 1);
    // The refusal is decided before the server is asked: no request to the path may have gone out.
    QCOMPARE(fx.requestsTo(path), 0);
    QCOMPARE(fx.nameAt(row), name);
}

void TestDomainList::rowPauseAsksFirst_data()
{
    QTest::addColumn<ModalBoxHelper::Answer>("answer");
    QTest::addColumn<bool>("paused");
    QTest::newRow("confirmed") << ModalBoxHelper::Ok << true;
    QTest::newRow("declined") << ModalBoxHelper::Cancel << false;
}

void TestDomainList::rowPauseAsksFirst()
{
    QFETCH(ModalBoxHelper::Answer, answer);
    QFETCH(bool, paused);
    QVERIFY(fx.start(QStringLiteral("demo")));
    // value(0, -1) turns an empty result into -1, which the next check catches before the row is
    // used.
    const int row = fx.rowsWhere([](const Domain &dm) { return !dm.userLock && !dm.state; }, 1).value(0, -1);
    QVERIFY(row >= 0);
    const int id = fx.domainIdAt(row);
    const QString name = fx.nameAt(row);

    ModalBoxHelper box;
    box.answerNext(answer);
    fx.stateButton(row, 1)->click();
    QVERIFY(box.wait());
    QCOMPARE(box.text(), name + QStringLiteral("<br/>确定暂停该域名吗？"));
    QCOMPARE(box.title(), QStringLiteral("暂停"));
    QCOMPARE(fx.requestsTo(QStringLiteral("/api/domain/pause/ 0")), paused ? 1 : 0);
    QCOMPARE(EntityRef::toDomain(id).domain()->state, paused ? 1 : 0);
    QCOMPARE(fx.stateButton(row, 1)->toolTip(),
             paused ? QStringLiteral(" 点击启用") : QStringLiteral(" 点击暂停"));
    // What the server holds now; the rows find their domains in the new list.
    QVERIFY(g_user.getDomain() > 0);
    // The domain is looked up by id again, since getDomain() has loaded the list anew and a Domain
    // pointer taken earlier could be stale.
    QCOMPARE(EntityRef::toDomain(id).domain()->state, paused ? 1 : 0);
    if (paused) {
        QVERIFY(fx.ui()->frame_msgtt->isVisible());
        QCOMPARE(fx.ui()->label_msgtt->text(), QStringLiteral("暂停成功"));
        // Starting again needs no question.
        fx.stateButton(row, 1)->click();
        QCOMPARE(fx.requestsTo(QStringLiteral("/api/domain/start/ 0")), 1);
        QCOMPARE(fx.ui()->label_msgtt->text(), QStringLiteral("启用成功"));
        QCOMPARE(EntityRef::toDomain(id).domain()->state, 0);
    }
    // Still one box: it was the pause that asked, and starting again did not.
    QCOMPARE(box.count(), 1);
}

void TestDomainList::rowLockTogglesOnTheServer()
{
    QVERIFY(fx.start(QStringLiteral("demo")));
    const int row = fx.rowsWhere([](const Domain &dm) { return !dm.userLock; }, 1).value(0, -1);
    QVERIFY(row >= 0);
    const int id = fx.domainIdAt(row);
    ModalBoxHelper box;
    // No answer is set, because neither locking nor unlocking asks anything; the box count of 0
    // below confirms it.
    fx.stateButton(row, 0)->click();
    QCOMPARE(fx.ui()->label_msgtt->text(), QStringLiteral("锁定成功"));
    QCOMPARE(fx.stateButton(row, 0)->toolTip(), QStringLiteral(" 点击解锁"));
    QCOMPARE(EntityRef::toDomain(id).domain()->userLock, 1);
    QCOMPARE(fx.requestsTo(QStringLiteral("/api/domain/lock/ 0")), 1);

    fx.stateButton(row, 0)->click();
    QCOMPARE(fx.ui()->label_msgtt->text(), QStringLiteral("解锁成功"));
    QCOMPARE(fx.stateButton(row, 0)->toolTip(), QStringLiteral(" 点击锁定"));
    QCOMPARE(EntityRef::toDomain(id).domain()->userLock, 0);
    QCOMPARE(box.count(), 0);

    // Deleted elsewhere: locking fails, says why and leaves the row as it was.
    QVERIFY(g_user.delDomain(QString::number(id)));
    box.answerNext(ModalBoxHelper::Ok);
    fx.stateButton(row, 0)->click();
    QVERIFY(box.wait());
    // The prefix with its trailing space is five characters long, so a longer text means that a
    // reason follows it.
    QVERIFY2(box.text().startsWith(QStringLiteral("锁定失败 ")) && box.text().size() > 5,
             qPrintable(box.text()));
    QVERIFY(!box.cancelVisible());
    QCOMPARE(fx.stateButton(row, 0)->toolTip(), QStringLiteral(" 点击锁定"));
    // delDomain() left the local list alone, so the entry is still there to be looked up.
    QCOMPARE(EntityRef::toDomain(id).domain()->userLock, 0);
}

void TestDomainList::rowDeleteRemovesRowAndDomain()
{
    QVERIFY(fx.start(QStringLiteral("demo")));
    const int row = fx.rowsWhere([](const Domain &dm) { return !dm.userLock; }, 1).value(0, -1);
    const int id = fx.domainIdAt(row);
    const QString name = fx.nameAt(row);
    const int before = g_user.domainList.size();

    ModalBoxHelper box;
    box.answerNext(ModalBoxHelper::Ok);
    fx.stateButton(row, 2)->click();
    QVERIFY(box.wait());
    QCOMPARE(box.text(), QStringLiteral("是否删除域名及对应解析？\n") + name);
    QCOMPARE(box.title(), QStringLiteral("是否删除"));
    QCOMPARE(fx.ui()->label_msgtt->text(), QStringLiteral("删除成功"));
    QCOMPARE(fx.rowOf(id), -1);
    // The local list shrinks by one at once, without a reload. The same checks after getDomain()
    // show that the server has dropped the domain too.
    QCOMPARE(g_user.domainList.size(), before - 1);
    QVERIFY(!EntityRef::toDomain(id).domain());
    QVERIFY(g_user.getDomain() > 0);
    QCOMPARE(g_user.domainList.size(), before - 1);
    QVERIFY(!EntityRef::toDomain(id).domain());
}

// A reload of the domain list while a row's call waits for the server: the row's
// handler writes the answer into the reloaded list, never into the old one.
void TestDomainList::rowActionSurvivesReloadWhileWaiting()
{
    // The latency keeps the row's call waiting long enough for the reload to start in the
    // meantime.
    QVERIFY(fx.start(QStringLiteral("demo"), { QStringLiteral("--latency"), QStringLiteral("150") }));
    const int row = fx.rowsWhere([](const Domain &dm) { return !dm.userLock && dm.state; }, 1).value(0, -1);
    QVERIFY(row >= 0);
    const int id = fx.domainIdAt(row);
    const int listsBefore = fx.requestsTo(QStringLiteral("/api/domain/list/"));

    // The condition is always true, so the action runs at the first chance, which comes while the
    // click below waits for the server.
    ActWhen reload([] { return true; },
                   [this] {
                       // Set before the click on commandLinkButton, so that going back to the
                       // domains fetches the list again.
                       g_user.needDomainReload = true;
                       fx.ui()->commandLinkButton->click();
                   });
    fx.stateButton(row, 1)->click(); // start: no question
    QVERIFY(reload.fired);
    QVERIFY(fx.waitForBuild());
    // Looked up by id after the build, to see the entry in the reloaded list. The row is searched
    // again for the same reason, as its number may have changed.
    const Domain *after = EntityRef::toDomain(id).domain();
    QVERIFY(after);
    QVERIFY(fx.requestsTo(QStringLiteral("/api/domain/list/")) > listsBefore);
    QCOMPARE(after->state, 0);
    const int newRow = fx.rowOf(id);
    QVERIFY(newRow >= 0);
    QCOMPARE(fx.stateButton(newRow, 1)->toolTip(), QStringLiteral(" 点击暂停"));
}

void TestDomainList::nameOpensTheRecords_data()
{
    QTest::addColumn<bool>("reloadWhileLoading");
    QTest::newRow("plain") << false;
    QTest::newRow("domains reloaded meanwhile") << true;
}

void TestDomainList::nameOpensTheRecords()
{
    QFETCH(bool, reloadWhileLoading);
    QStringList args;
    if (reloadWhileLoading)
        args << QStringLiteral("--latency") << QStringLiteral("150");
    QVERIFY(fx.start(QStringLiteral("demo"), args));
    const int row = 2;
    const int id = fx.domainIdAt(row);
    const int lists = fx.requestsTo(QStringLiteral("/api/domain/list/"));
    // The watcher exists only for the reload case and has to outlive the click and the build, so
    // it is held outside the if block.
    QScopedPointer<ActWhen> reload;
    if (reloadWhileLoading) {
        reload.reset(new ActWhen([] { return true; },
                                 [this] {
                                     g_user.needDomainReload = true;
                                     fx.ui()->commandLinkButton->click();
                                 }));
    }
    auto *name = fx.cell(row)->findChild<QPushButton *>();
    QCOMPARE(name->text(), fx.nameAt(row));
    name->click();
    QVERIFY(fx.waitForBuild());

    // Works both ways: the list is fetched again when a reload was asked for, and a plain opening
    // of the records must not fetch it.
    QCOMPARE(fx.requestsTo(QStringLiteral("/api/domain/list/")) > lists, reloadWhileLoading);
    Domain *dm = EntityRef::toDomain(id).domain();
    QVERIFY(dm);
    // Compares addresses, not contents: after a reload the page must point to the entry in the
    // current list. The records' dm pointers below must lead to that same entry.
    QCOMPARE(fx.window->recordListPage()->shownDomain(), dm);
    QVERIFY(!dm->recordsStale);
    QVERIFY(!dm->records.isEmpty());
    for (const Record &record : qAsConst(dm->records))
        QCOMPARE(record.dm, dm);
    QCOMPARE(fx.ui()->stacked_3->currentWidget(), fx.ui()->page_record);
}

void TestDomainList::refreshReloadsAndReportsTheCount()
{
    QVERIFY(fx.start(QStringLiteral("demo")));
    const int id = fx.domainIdAt(fx.rowsWhere([](const Domain &dm) { return !dm.userLock; }, 1).value(0));
    QVERIFY(g_user.delDomain(QString::number(id))); // deleted elsewhere
    const int lists = fx.requestsTo(QStringLiteral("/api/domain/list/"));

    fx.ui()->pushButton_refDomain->click();
    QVERIFY(fx.waitForBuild());
    // The count is the server's after the deletion, 119. The list held before the refresh would
    // have given one more.
    QCOMPARE(fx.ui()->label_msgtt->text(), QStringLiteral("已刷新，119个域名"));
    QVERIFY(fx.requestsTo(QStringLiteral("/api/domain/list/")) > lists);
    QCOMPARE(fx.rowOf(id), -1);
    QVERIFY(fx.ui()->pushButton_17->isChecked());
    QCOMPARE(fx.ui()->pushButton_17->text(), QStringLiteral("全部域名 (119)"));
    // The button is switched off after a refresh and must come back by itself within three
    // seconds.
    QVERIFY(!fx.ui()->pushButton_refDomain->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(fx.ui()->pushButton_refDomain->isEnabled(), 3000);
}

void TestDomainList::batchJobsTakeTheCheckedNames()
{
    QVERIFY(fx.start(QStringLiteral("demo")));
    fx.ui()->plainTextEdit_2->setPlainText(QStringLiteral("old.example\n"));
    // Checked in the order 3, 1 on purpose: the names must come out in row order, 1 before 3, and
    // replace the text set above.
    fx.checkAt(3)->setChecked(true);
    fx.checkAt(1)->setChecked(true);
    fx.ui()->pushButton_25->click();
    QCOMPARE(fx.ui()->stackedWidget->currentWidget(), fx.ui()->page_bat3);
    QCOMPARE(fx.ui()->plainTextEdit_2->toPlainText(), fx.nameAt(1) + QLatin1Char('\n') + fx.nameAt(3));

    // With nothing checked the text stays, normalised.
    fx.ui()->commandLinkButton->click();
    fx.checkAt(3)->setChecked(false);
    fx.checkAt(1)->setChecked(false);
    // The first line is trimmed to b.example, the empty line is dropped, the second b.example goes
    // as a duplicate, and a.example stays in its place.
    fx.ui()->plainTextEdit_2->setPlainText(QStringLiteral("  b.example \n\n b.example\na.example"));
    fx.ui()->pushButton_25->click();
    QCOMPARE(fx.ui()->plainTextEdit_2->toPlainText(), QStringLiteral("b.example\na.example"));
    QCOMPARE(fx.ui()->stackedWidget->currentWidget(), fx.ui()->page_bat3);
}

void TestDomainList::domainListIsNormalised_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    // No text gives an empty list, not a list with one empty name.
    QTest::newRow("empty") << QString() << QStringList();
    QTest::newRow("blank lines and spaces")
        << QStringLiteral("\n  a.cn  \n\n\n\tb.cn\n  \n") << QStringList { "a.cn", "b.cn" };
    QTest::newRow("first of equal names stays")
        << QStringLiteral("b.cn\na.cn\nb.cn\n a.cn ") << QStringList { "b.cn", "a.cn" };
    QTest::newRow("letter case kept apart") << QStringLiteral("A.cn\na.cn") << QStringList { "A.cn", "a.cn" };
    QTest::newRow("inner space kept") << QStringLiteral("a b.cn") << QStringList { "a b.cn" };
}

void TestDomainList::domainListIsNormalised()
{
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    // The page is tested on a window of its own; neither the fixture nor the sandbox is started.
    MainWindow2 window;
    window.firstShowPending = false;
    window.ui->plainTextEdit_2->setPlainText(text);
    QCOMPARE(window.batchPage()->readDomainList(), names);
    // Reading also rewrites the text field, so that it shows exactly the names that were returned,
    // one per line.
    QCOMPARE(window.ui->plainTextEdit_2->toPlainText(), names.join(QLatin1Char('\n')));
}

// The row under the cursor is painted with the hover colour, whether the cursor
// is over a cell's controls or beside them; a row that scrolls under a resting
// cursor takes the highlight, and leaving the table takes it off.
void TestDomainList::hoverHighlightFollowsTheCursor()
{
    QVERIFY(fx.start(QStringLiteral("large:100")));
    QTableWidget *table = fx.ui()->tableWidget;
    // Mouse moves are sent to the native window, so that Qt itself works out which widget is
    // entered or left. Positions therefore have to be mapped to the top-level window.
    QWindow *window = fx.window->windowHandle();
    QVERIFY(window);
    const auto moveOver = [&](QWidget *widget, const QPoint &pos) {
        QTest::mouseMove(window, widget->mapTo(fx.window.data(), pos));
    };
    // Gives the background of both columns, so a row counts as highlighted only when its two cells
    // agree.
    const auto colours = [table](int row) {
        return QList<QColor> { table->item(row, 0)->background().color(),
                               table->item(row, 1)->background().color() };
    };
    const QColor hover = fx.window->rowColorHover;
    const QColor even = fx.window->rowColorEven;
    const QColor odd = fx.window->rowColorOdd;
    QWidget *outside = fx.ui()->commandLinkButton;
    // Starts from a known place outside the table, so that no row is highlighted when the checks
    // begin.
    moveOver(outside, outside->rect().center());
    QCOMPARE(colours(1), QList<QColor>({ odd, odd }));

    QCheckBox *check = fx.cell(1)->findChild<QCheckBox *>();
    QVERIFY(check);
    moveOver(check, check->rect().center());
    // Retried for a while, since the highlight may follow the mouse move with a delay.
    QTRY_COMPARE(colours(1), QList<QColor>({ hover, hover }));

    QPushButton *name = fx.cell(2)->findChild<QPushButton *>();
    QVERIFY(name);
    moveOver(name, name->rect().center());
    QTRY_COMPARE(colours(2), QList<QColor>({ hover, hover }));
    // The row that was left gets its own colour back. Colours go by the zero-based row number, so
    // row 1 is odd and row 2 is even.
    QCOMPARE(colours(1), QList<QColor>({ odd, odd }));

    // The state column's cell, beside its buttons.
    QWidget *state = table->cellWidget(4, 1);
    QVERIFY(state);
    // Two pixels in from the right and top edges, where the cell itself is under the cursor and
    // not one of its buttons.
    moveOver(state, QPoint(state->width() - 2, 2));
    QTRY_COMPARE(colours(4), QList<QColor>({ hover, hover }));
    QCOMPARE(colours(2), QList<QColor>({ even, even }));

    // One row scrolls up under the resting cursor.
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->value() + 1);
    // No mouse move is sent after scrolling, so the page has to notice by itself that row 5 now
    // lies where row 4 was.
    QTRY_COMPARE(colours(5), QList<QColor>({ hover, hover }));
    QCOMPARE(colours(4), QList<QColor>({ even, even }));

    moveOver(outside, outside->rect().center());
    QTRY_COMPARE(colours(5), QList<QColor>({ odd, odd }));
    // Looks over the first ten rows for a hover colour left behind in either column.
    for (int row = 0; row < 10; ++row)
        QVERIFY2(!colours(row).contains(hover), qPrintable(QString::number(row)));
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestDomainList)
#include "tst_domainlist.moc"
