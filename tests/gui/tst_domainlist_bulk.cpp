// The domain list's toolbar against the sandbox: bulk pause and start, lock and
// unlock, deletion, and how each reports its failures.
#include "ModalBoxHelper.h"
#include "tst_domainlist_fixture.h"

#include <QTextEdit>
#include <QtTest>
#include <climits>

namespace {

// Any non-zero userLock counts as locked. isFree tests for exactly zero, so rows picked with the
// two predicates never overlap.
bool isLocked(const Domain &dm)
{
    return dm.userLock != 0;
}

bool isFree(const Domain &dm)
{
    return dm.userLock == 0;
}

// Splitting an empty string yields a list with one empty entry, so an empty box is mapped to an
// empty list; otherwise the size checks would count one line where there is none.
QStringList lines(const QTextEdit *edit)
{
    const QString text = edit->toPlainText();
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

} // namespace

class TestDomainListBulk : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void nothingCheckedIsRefused_data();
    void nothingCheckedIsRefused();
    void bulkPauseReportsFailures_data();
    void bulkPauseReportsFailures();
    void bulkStartSucceeds();
    void bulkLockWithOneFailureOpensResultPage();
    void bulkDeletion_data();
    void bulkDeletion();
    void bulkDeletionCountsUnloadedIdAsDeleted();

private:
    // Sits outside the slots section because Qt Test would run a private slot as a test of its
    // own.
    void checkRows(const QList<int> &rows);
    // Qt Test runs every test function on the same object, so this fixture is shared: each test
    // calls start() first, and cleanup() tears it down again.
    DomainPageFixture fx;
};

// Runs after every test function and every data row, also when a QVERIFY has returned early, so no
// test has to stop the fixture itself. The window goes before the sandbox it talks to.
void TestDomainListBulk::cleanup()
{
    fx.stop();
}

void TestDomainListBulk::checkRows(const QList<int> &rows)
{
    for (int row : rows)
        fx.checkAt(row)->setChecked(true);
}

void TestDomainListBulk::nothingCheckedIsRefused_data()
{
    // The numbers are this test's own codes, resolved by the switch in the test body; they are not
    // indexes of a combo box.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("toast");
    QTest::newRow("pause") << 0 << QStringLiteral("请勾选欲操作的域名");
    QTest::newRow("lock") << 1 << QStringLiteral("请勾选欲操作的域名");
    QTest::newRow("delete") << 2 << QStringLiteral("请勾选欲删除的域名");
    QTest::newRow("move") << 3 << QStringLiteral("请勾选欲更改分组的域名");
}

void TestDomainListBulk::nothingCheckedIsRefused()
{
    QFETCH(int, action);
    QFETCH(QString, toast);
    QVERIFY(fx.start(QStringLiteral("demo")));
    // Taken after sign-in and the first table build, whose requests are already logged. An
    // unchanged log at the end shows that the refusal came without a request.
    const QString logBefore = fx.sandbox->log();
    ModalBoxHelper box;
    switch (action) {
    case 0:
        // Emitting the signal runs the connected handlers without opening the popup or changing
        // the current entry. On this box index 0 pauses and index 1 starts.
        emit fx.ui()->comboBox_8->activated(0);
        break;
    case 1:
        emit fx.ui()->comboBox_9->activated(0);
        break;
    case 2:
        fx.ui()->pushButton_delS->click();
        break;
    case 3:
        emit fx.ui()->comboBox_group->activated(1);
        break;
    }
    QCOMPARE(fx.ui()->label_msgtt->text(), toast);
    QVERIFY(fx.ui()->frame_msgtt->isVisible());
    // Boxes are modal: one shown by the action would have been answered by now.
    QCOMPARE(box.count(), 0);
    QCOMPARE(fx.sandbox->log(), logBefore);
}

void TestDomainListBulk::bulkPauseReportsFailures_data()
{
    QTest::addColumn<int>("lockedCount");
    QTest::addColumn<int>("freeCount");
    QTest::addColumn<bool>("resultPage");
    // The rows pin the limit between the two reports: up to five failures fit in a notice, and the
    // sixth switches to the result page.
    QTest::newRow("2 of 3 fail: notice") << 2 << 1 << false;
    QTest::newRow("5 fail: notice") << 5 << 2 << false;
    QTest::newRow("6 fail: result page") << 6 << 1 << true;
}

void TestDomainListBulk::bulkPauseReportsFailures()
{
    QFETCH(int, lockedCount);
    QFETCH(int, freeCount);
    QFETCH(bool, resultPage);
    QVERIFY(fx.start(QStringLiteral("demo")));
    fx.window->domainListPage()->buildDomainTable(0, true, INT_MAX); // every row, so that enough are locked
    QVERIFY(fx.waitForBuild());

    const QList<int> locked = fx.rowsWhere(isLocked, lockedCount);
    // A domain must be both unlocked and running (state 0) to be paused here, so that each of
    // these rows is a success to count.
    const QList<int> free
        = fx.rowsWhere([](const Domain &dm) { return isFree(dm) && dm.state == 0; }, freeCount);
    QCOMPARE(locked.size(), lockedCount);
    checkRows(locked);
    checkRows(free);

    ModalBoxHelper box;
    // Queued before the signal is emitted, because a modal box would hold up the emit until
    // answered. In the result page case no box appears and the answer stays unused.
    box.answerNext(ModalBoxHelper::Ok);
    emit fx.ui()->comboBox_8->activated(0);

    QStringList failures;
    // Only the start of each line is fixed, so it is compared with startsWith and further text may
    // follow. rowsWhere returns rows from the top down, and the failures must be reported in that
    // same order.
    for (int row : locked)
        failures << fx.nameAt(row) + QStringLiteral(" : 域名锁定中 ");
    if (resultPage) {
        QCOMPARE(box.count(), 0);
        QCOMPARE(fx.ui()->stackedWidget->currentWidget(), fx.ui()->page_flist);
        const QStringList shownFailures = lines(fx.ui()->textEdit_fail);
        QCOMPARE(shownFailures.size(), lockedCount);
        for (int i = 0; i < lockedCount; ++i)
            QVERIFY2(shownFailures.at(i).startsWith(failures.at(i)), qPrintable(shownFailures.at(i)));
        QCOMPARE(lines(fx.ui()->textEdit_succ).size(), freeCount);
        // The size comparison before this fails first if no free row was found, so first() is not
        // reached on an empty list.
        QCOMPARE(lines(fx.ui()->textEdit_succ).first(),
                 fx.nameAt(free.first()) + QStringLiteral(" 暂停成功"));
        fx.ui()->pushButton_58->click();
        QCOMPARE(fx.ui()->stackedWidget->currentWidget(), fx.ui()->page_domain);
    } else {
        QVERIFY(box.wait());
        QCOMPARE(box.title(), QStringLiteral("部分操作失败"));
        const QStringList notice = box.text().split(QLatin1Char('\n'));
        QCOMPARE(notice.first(), QStringLiteral("以下域名操作失败："));
        // One heading line plus one line per failure: with 2 locked domains the notice has 3
        // lines.
        QCOMPARE(notice.size(), lockedCount + 1);
        for (int i = 0; i < lockedCount; ++i)
            QVERIFY2(notice.at(i + 1).startsWith(failures.at(i)), qPrintable(notice.at(i + 1)));
        QCOMPARE(fx.ui()->stackedWidget->currentWidget(), fx.ui()->page_domain);
    }
    // The free ones are paused, on the server and in their rows.
    QCOMPARE(fx.requestsTo(QStringLiteral("/api/domain/pause/ 0")), freeCount);
    for (int row : free) {
        QCOMPARE(EntityRef::toDomain(fx.domainIdAt(row)).domain()->state, 1);
        // Button 1 is the pause button, and its tooltip offers the opposite action: a paused row
        // offers to enable.
        QCOMPARE(fx.stateButton(row, 1)->toolTip(), QStringLiteral(" 点击启用"));
    }
    // The request names the domain, not its ID.
    QVERIFY(g_user.getDomain() > 0);
    for (int row : free)
        QCOMPARE(EntityRef::toDomain(fx.domainIdAt(row)).domain()->state, 1);
}

void TestDomainListBulk::bulkStartSucceeds()
{
    QVERIFY(fx.start(QStringLiteral("demo")));
    const QList<int> paused = fx.rowsWhere([](const Domain &dm) { return dm.state != 0; }, 2);
    QCOMPARE(paused.size(), 2);
    checkRows(paused);
    ModalBoxHelper box;
    emit fx.ui()->comboBox_8->activated(1);
    QCOMPARE(fx.ui()->label_msgtt->text(), QStringLiteral("操作成功"));
    QCOMPARE(fx.requestsTo(QStringLiteral("/api/domain/start/ 0")), 2);
    for (int row : paused)
        QCOMPARE(fx.stateButton(row, 1)->toolTip(), QStringLiteral(" 点击暂停"));
    QCOMPARE(box.count(), 0);
}

// Unlike bulk pause, which shows a notice for up to five failures, a single failed lock is enough
// to open the result page.
void TestDomainListBulk::bulkLockWithOneFailureOpensResultPage()
{
    QVERIFY(fx.start(QStringLiteral("demo")));
    const QList<int> rows = fx.rowsWhere(isFree, 3);
    checkRows(rows);
    // The name is saved before the deletion, since nameAt() gives an empty string once the model
    // has no domain for the row. Taking the middle of three rows also shows that the run goes on
    // after a failure.
    const QString gone = fx.nameAt(rows.at(1));
    QVERIFY(g_user.delDomain(gone)); // deleted elsewhere; still listed here
    ModalBoxHelper box;
    emit fx.ui()->comboBox_9->activated(0);
    // Boxes are modal: one shown by the action would have been answered by now.
    QCOMPARE(box.count(), 0);
    QCOMPARE(fx.ui()->stackedWidget->currentWidget(), fx.ui()->page_flist);
    QCOMPARE(lines(fx.ui()->textEdit_succ), QStringList({ fx.nameAt(rows.at(0)), fx.nameAt(rows.at(2)) }));
    const QStringList failures = lines(fx.ui()->textEdit_fail);
    QCOMPARE(failures.size(), 1);
    // The wording of the reason is left open, but there must be one: after the name and a space at
    // least one more character has to follow.
    QVERIFY2(failures.first().startsWith(gone + QLatin1Char(' '))
                 && failures.first().size() > gone.size() + 1,
             qPrintable(failures.first()));
    QCOMPARE(fx.stateButton(rows.at(0), 0)->toolTip(), QStringLiteral(" 点击解锁"));
    // The failed row must still offer to lock, so its button was not switched along with the
    // others.
    QCOMPARE(fx.stateButton(rows.at(1), 0)->toolTip(), QStringLiteral(" 点击锁定"));
}

void TestDomainListBulk::bulkDeletion_data()
{
    QTest::addColumn<int>("freeCount");
    QTest::addColumn<int>("lockedCount");
    QTest::newRow("all deleted") << 2 << 0;
    QTest::newRow("locked one stays") << 2 << 1;
}

void TestDomainListBulk::bulkDeletion()
{
    QFETCH(int, freeCount);
    QFETCH(int, lockedCount);
    QVERIFY(fx.start(QStringLiteral("demo")));
    const QList<int> free = fx.rowsWhere(isFree, freeCount);
    const QList<int> locked = fx.rowsWhere(isLocked, lockedCount);
    // Names are collected up front because the deletion rebuilds the table, after which a row
    // number may stand for another domain.
    QStringList freeNames;
    for (int row : free)
        freeNames << fx.nameAt(row);
    QStringList lockedNames;
    for (int row : locked)
        lockedNames << fx.nameAt(row);
    checkRows(free);
    checkRows(locked);
    const int before = g_user.domainList.size();

    ModalBoxHelper box;
    box.answerNext(ModalBoxHelper::Ok);
    fx.ui()->pushButton_delS->click();
    QVERIFY(box.wait());
    // The question counts everything checked, locked domains included: 2 free and 1 locked ask
    // about 3.
    QCOMPARE(box.text(), QStringLiteral("确定要删除 %1 个域名吗?").arg(freeCount + lockedCount));
    QCOMPARE(box.title(), QStringLiteral("是否删除"));
    QVERIFY(fx.waitForBuild());
    // The whole selection goes out in one request, where pause and start send one per domain.
    QCOMPARE(fx.requestsTo(QStringLiteral("/api/domain/batchdelete/ 0")), 1);

    if (lockedCount == 0) {
        QCOMPARE(fx.ui()->label_msgtt->text(), QStringLiteral("批量删除成功"));
        QCOMPARE(fx.ui()->stackedWidget->currentWidget(), fx.ui()->page_domain);
    } else {
        QCOMPARE(fx.ui()->stackedWidget->currentWidget(), fx.ui()->page_flist);
        QCOMPARE(lines(fx.ui()->textEdit_succ), freeNames);
        QCOMPARE(lines(fx.ui()->textEdit_fail), lockedNames);
    }
    // Reloaded from the server: the deleted ones are gone everywhere.
    QCOMPARE(g_user.domainList.size(), before - freeCount);
    for (const QString &name : qAsConst(freeNames)) {
        QVERIFY(!g_user.domain2ptr(name));
        QVERIFY(!fx.shownNames().contains(name));
    }
    for (const QString &name : qAsConst(lockedNames))
        QVERIFY(g_user.domain2ptr(name));
    // Only the question itself was shown; a partial failure is reported on the result page without
    // a second box.
    QCOMPARE(box.count(), 1);
}

// The server's error list names a domain that was deleted and dropped from the
// loaded list while the question was open: it has no name here and counts as
// deleted.
void TestDomainListBulk::bulkDeletionCountsUnloadedIdAsDeleted()
{
    QVERIFY(fx.start(QStringLiteral("demo")));
    const QList<int> rows = fx.rowsWhere(isFree, 2);
    checkRows(rows);
    const QString kept = fx.nameAt(rows.at(0));
    const QString goneElsewhere = fx.nameAt(rows.at(1));
    // Must exist before the click, which blocks while the question is open; its timer fires inside
    // the box's own event loop. The action runs first, then the box is accepted. A QVERIFY in the
    // lambda records a failure but leaves only the lambda.
    BoxInterceptor elsewhere(
        [&] {
            QVERIFY(g_user.delDomain(goneElsewhere));
            QVERIFY(g_user.getDomain() > 0);
        },
        true);
    fx.ui()->pushButton_delS->click();
    QVERIFY(elsewhere.done);
    // The text was captured before the action ran, and the question still speaks of both checked
    // domains.
    QCOMPARE(elsewhere.text, QStringLiteral("确定要删除 2 个域名吗?"));
    QVERIFY(fx.waitForBuild());
    QVERIFY(fx.sandbox->log().contains(QStringLiteral("POST /api/domain/batchdelete/ 0")));
    QCOMPARE(fx.ui()->label_msgtt->text(), QStringLiteral("批量删除成功"));
    QCOMPARE(fx.ui()->stackedWidget->currentWidget(), fx.ui()->page_domain);
    QVERIFY(!g_user.domain2ptr(kept));
    QVERIFY(!g_user.domain2ptr(goneElsewhere));
    // Ties the test to the demo seed: 120 domains less the one deleted elsewhere and the one
    // deleted here.
    QCOMPARE(g_user.domainList.size(), 118);
}

QTEST_MAIN(TestDomainListBulk)
#include "tst_domainlist_bulk.moc"
