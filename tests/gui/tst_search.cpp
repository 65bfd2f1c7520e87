// The search page on the real main window against the sandbox with 1,000 domains
// of ten records each: the index fills in the background, a search by keyboard
// shows its matches in the table, a click opens the record on its domain's record
// page, filters narrow the matches, and the bulk actions on checked results (a
// replacement with its preview over 300 records, deletion with its question,
// pause, a new TTL) change exactly those records at the service.
#include "ChangeJournal.h"
#include "DomainListPage.h"
#include "IdTable.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "ModalBoxHelper.h"
#include "RecordListPage.h"
#include "SearchIndex.h"
#include "SearchPage.h"
#include "TestSettings.h"
#include "tst_records_fixture.h"

#include <QDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

// Qt Test runs the slots in the order of their declaration, and they share one window, one index
// and one service. The filter rows count on records with the value old-cdn.example.net, so they
// must run before the replacement turns all 300 of these into edge-cdn.example.net. The later
// tests change only find-00007.com and find-00021.com, so neither upsets the counts of the other.
class TestSearch : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyControlIsNamed();
    void searchByKeyboardAndOpenRecord();
    void filtersNarrowTheMatches_data();
    void filtersNarrowTheMatches();
    void replaceValueOnThreeHundredResults();
    void deleteAsksFirst();
    void pauseAndNewTtl();
    void cleanupTestCase();

private:
    // Asked of the window each time, because the window exists only once initTestCase has started
    // the fixture.
    SearchPage *page() const { return fixture.window->searchPage(); }
    const SearchPage::Controls &controls() const { return page()->controls(); }
    // Runs the search that the fields describe, as a user does: text typed, Enter.
    int search(const QString &text);
    // The count runs on over the whole test run. Callers therefore note it before an action and
    // compare the difference afterwards.
    int requests(const char *path) const { return fixture.requestsTo(QString::fromLatin1(path)); }
    int rowOfDomainHost(const QString &domain, const QString &host) const;
    void checkRow(int row);
    QList<Record> onServer(const QString &domain) const;
    bool indexSettled() const
    {
        // The bulk actions make the index read the changed domains again. Searches that must see
        // the new state wait here first, for up to a minute; false means that it was still busy
        // then.
        return QTest::qWaitFor([this] { return !page()->index()->isBusy(); }, 60000);
    }

    // Members are destroyed in reverse order of declaration, so the fixture goes before the folder
    // that the index was started in, and the settings go last.
    TestSettings settings;
    QTemporaryDir folder;
    RecordPageFixture fixture;
};

// Returns the number of rows in the result table, or -1 if the summary does not begin with 找到
// within 30 seconds. No expected count is negative, so a search that never finishes fails the
// comparison at the caller.
int TestSearch::search(const QString &text)
{
    QLineEdit *field = controls().text;
    // Keys are sent to the field as from a user: the old text is selected and erased first,
    // otherwise the new text would be added to that of the previous search.
    field->setFocus();
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
    if (!QTest::qWaitFor([this] { return controls().summary->text().startsWith(QStringLiteral("找到")); },
                         30000))
        return -1;
    return controls().table->rowCount();
}

// Finds a row by the record behind it, through the row's id, and not by the text of its cells.
// Cells may not have been made yet for rows that were not in view. Returns -1 if no result has
// this domain and host.
int TestSearch::rowOfDomainHost(const QString &domain, const QString &host) const
{
    QTableWidget *table = controls().table;
    for (int row = 0; row < table->rowCount(); ++row) {
        const IndexedRecord r = page()->shownResults().value(page()->resultRows()->idAt(row));
        if (r.domain == domain && r.host == host)
            return row;
    }
    return -1;
}

void TestSearch::checkRow(int row)
{
    QTableWidget *table = controls().table;
    // The check box in column 0 is made only when its row is due, so the row is brought into view
    // and the due rows are made at once. Without this cellWidget() could return null.
    table->scrollTo(table->model()->index(row, 0));
    page()->resultRows()->makeDueRows();
    auto *box = qobject_cast<QCheckBox *>(table->cellWidget(row, 0));
    QVERIFY(box);
    // A check box reacts to clicks on its indicator and label only. The click goes 8 pixels from
    // the left edge, since the middle of a box stretched over its cell could miss both.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    QVERIFY(box->isChecked());
}

// What the service holds now, as opposed to what the table or the index shows. A domain that the
// user object does not know gives an empty list, which then fails the size or count checks of the
// callers.
QList<Record> TestSearch::onServer(const QString &domain) const
{
    const Domain *dm = g_user.domain2ptr(domain);
    return dm ? fixture.serverRecords(dm) : QList<Record>();
}

void TestSearch::initTestCase()
{
    QVERIFY(folder.isValid());
    QVERIFY(fixture.start(QStringLiteral("search:1000")));
    // Off for the tests (the deployment setting of the test run); started here
    // in a folder of the test's own.
    QVERIFY(!page()->index()->isRunning());
    // The index must not run before this line, or it would already be filling somewhere other than
    // the temporary folder.
    page()->startIndexIn(folder.path());
    QVERIFY(page()->index()->isRunning());
    // The later tests compare exact numbers of matches over all 1,000 domains, so nothing may be
    // searched before the index is complete. Up to four minutes are allowed.
    QVERIFY(QTest::qWaitFor([this] { return page()->index()->isComplete(); }, 240000));
    fixture.ui()->commandLinkButton_search->click();
    QCOMPARE(fixture.ui()->stackedWidget->currentWidget(), controls().page);
    QVERIFY(fixture.ui()->commandLinkButton_search->isChecked());
    // Only the beginning is compared, because the text goes on with the time of the update.
    QVERIFY2(controls().progress->text().startsWith(QStringLiteral("已索引 1000 / 1000 个域名，更新于 ")),
             qPrintable(controls().progress->text()));
}

void TestSearch::everyControlIsNamed()
{
    // Input controls and buttons are checked, not labels or plain containers. The class name is
    // the failure message, as a control without a name has nothing better to be told by.
    for (QWidget *w : controls().page->findChildren<QWidget *>()) {
        if (qobject_cast<QPushButton *>(w) || qobject_cast<QLineEdit *>(w) || qobject_cast<QComboBox *>(w)
            || qobject_cast<QCheckBox *>(w) || qobject_cast<QTableWidget *>(w))
            QVERIFY2(!w->accessibleName().isEmpty(), w->metaObject()->className());
    }
    // Pausing the filling says so, and goes on where it stopped.
    QTest::mouseClick(controls().pause, Qt::LeftButton);
    QVERIFY(page()->index()->isPaused());
    QVERIFY(controls().progress->text().endsWith(QStringLiteral("（已暂停）")));
    QCOMPARE(controls().pause->text(), QStringLiteral("继续索引"));
    // The second click undoes the first, so that the index is left running for the tests that
    // follow.
    QTest::mouseClick(controls().pause, Qt::LeftButton);
    QVERIFY(!page()->index()->isPaused());
}

void TestSearch::searchByKeyboardAndOpenRecord()
{
    // The field is searched by value here: 100 of the 10,000 records have this address.
    QCOMPARE(search(QStringLiteral("203.0.113.7")), 100);
    QCOMPARE(controls().summary->text(), QStringLiteral("找到 100 条记录"));
    QTableWidget *table = controls().table;
    // Samples rows 0, 33, 66 and 99, so the first and the last row are both covered. makeRows()
    // fills the single row first, since item() is null for a cell that was not made.
    for (int row = 0; row < 100; row += 33) {
        page()->resultRows()->makeRows(row, row);
        QCOMPARE(table->item(row, 5)->text(), QStringLiteral("203.0.113.7"));
        QCOMPARE(table->item(row, 3)->text(), QStringLiteral("A"));
        QCOMPARE(table->item(row, 4)->text(), QStringLiteral("电信"));
        QCOMPARE(table->item(row, 7)->text(), QStringLiteral("正常"));
    }

    // A click on a result opens its record on the domain's record page.
    const int row = 3;
    // Copied before the click, so the comparison on the record page does not depend on what the
    // search page holds by then.
    const IndexedRecord wanted = page()->shownResults().value(page()->resultRows()->idAt(row));
    QVERIFY(wanted.recordID != 0);
    // visualRect() gives a position inside the viewport, so the row must be in view for the click
    // to land on it. Column 5 holds the value; column 0 would hit the check box instead.
    table->scrollTo(table->model()->index(row, 5));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualRect(table->model()->index(row, 5)).center());
    // The record page appears only after the domain's records have come from the service, hence
    // the wait.
    QVERIFY(QTest::qWaitFor(
        [this] { return fixture.ui()->stacked_3->currentWidget() == fixture.ui()->page_record; }, 20000));
    QCOMPARE(fixture.ui()->stackedWidget->currentWidget(), fixture.ui()->page_domain);
    const Domain *shown = fixture.window->recordListPage()->shownDomain();
    QVERIFY(shown);
    QCOMPARE(shown->domainsID, wanted.domainID);
    // The record must be the current row, not merely somewhere in the list. Comparing the record
    // ID tells it from another record with the same value.
    const int shownRow = fixture.table()->currentRow();
    QVERIFY(shownRow >= 0);
    QCOMPARE(fixture.recordAt(shownRow)->recordID, wanted.recordID);
    QCOMPARE(fixture.recordAt(shownRow)->value, QStringLiteral("203.0.113.7"));

    // Back to the search page, where the next test begins.
    fixture.ui()->commandLinkButton_search->click();
    QCOMPARE(fixture.ui()->stackedWidget->currentWidget(), controls().page);
}

// An empty text leaves that filter unset. The expected numbers are those of the sandbox:
// find-00042.com has two MX records among its ten, and 100 of the 300 old-cdn.example.net records
// belong to domains of the group 生产环境.
void TestSearch::filtersNarrowTheMatches_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("ttlMin");
    QTest::addColumn<int>("expected");
    QTest::newRow("type") << "find-00042.com"
                          << "MX"
                          << ""
                          << ""
                          << "" << 2;
    QTest::newRow("state") << "api"
                           << ""
                           << "暂停"
                           << ""
                           << "" << 200;
    QTest::newRow("group") << "old-cdn.example.net"
                           << ""
                           << ""
                           << "生产环境"
                           << "" << 100;
    // The limit is one above the TTL of 600 that the sandbox records start with, so none of the
    // ten records of this domain may remain.
    QTest::newRow("ttl") << "find-00042.com"
                         << ""
                         << ""
                         << ""
                         << "601" << 0;
}

void TestSearch::filtersNarrowTheMatches()
{
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(QString, state);
    QFETCH(QString, group);
    QFETCH(QString, ttlMin);
    QFETCH(int, expected);
    const SearchPage::Controls &c = controls();
    auto choose = [](QComboBox *box, const QString &shown) {
        // Index 0 is the entry that filters nothing. A text that the box does not offer gives -1
        // and fails with that text as the message.
        const int index = shown.isEmpty() ? 0 : box->findText(shown);
        QVERIFY2(index >= 0, qPrintable(shown));
        box->setCurrentIndex(index);
    };
    choose(c.type, type);
    choose(c.state, state);
    choose(c.group, group);
    c.ttlMin->setText(ttlMin);
    QCOMPARE(search(text), expected);
    // The page is shared by the tests, so a filter left set would also narrow the searches that
    // follow.
    choose(c.type, QString());
    choose(c.state, QString());
    choose(c.group, QString());
    c.ttlMin->clear();
}

void TestSearch::replaceValueOnThreeHundredResults()
{
    QCOMPARE(search(QStringLiteral("old-cdn.example.net")), 300);
    const int edits = requests("/api/record/modify/");
    QTest::mouseClick(controls().all, Qt::LeftButton, {}, QPoint(8, controls().all->height() / 2));
    QCOMPARE(page()->resultRows()->checkedIDs().size(), 300);
    // Typed in another case than the stored value on purpose: the match ignores case, and only the
    // matching part is replaced. old-cdn.example.net becomes edge-cdn.example.net, with the rest
    // of the name kept.
    QTest::keyClicks(controls().findValue, QStringLiteral("OLD-cdn"));
    QTest::keyClicks(controls().replaceValue, QStringLiteral("edge-cdn"));
    QTest::mouseClick(controls().replace, Qt::LeftButton);

    // The preview shows every record, before and after; nothing was sent yet.
    QDialog *preview = page()->replacePreview();
    QVERIFY(preview);
    QVERIFY(preview->isVisible());
    auto *table = preview->findChild<QTableWidget *>(QStringLiteral("previewTable"));
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 300);
    for (int row = 0; row < 300; ++row) {
        QCOMPARE(table->item(row, 1)->text(), QStringLiteral("old-cdn.example.net"));
        QCOMPARE(table->item(row, 2)->text(), QStringLiteral("edge-cdn.example.net"));
        QVERIFY(table->item(row, 0)->text().startsWith(QStringLiteral("www.find-")));
    }
    // The preview alone must not have sent any change.
    QCOMPARE(requests("/api/record/modify/"), edits);
    // With the change journal on, as in the program.
    QTemporaryDir journalFolder;
    ChangeJournal journal;
    QVERIFY(journal.open(journalFolder.filePath(QStringLiteral("journal.db"))));
    User::setChangeSink(&journal);
    QTest::mouseClick(preview->findChild<QPushButton *>(QStringLiteral("applyReplace")), Qt::LeftButton);

    // A result line per record, and exactly those 300 changes sent.
    QVERIFY(QTest::qWaitFor(
        [this] { return fixture.ui()->stackedWidget->currentWidget() == fixture.ui()->page_flist; }, 60000));
    const QStringList okLines
        = fixture.ui()->textEdit_succ->toPlainText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(okLines.size(), 300);
    QVERIFY(okLines.first().endsWith(QStringLiteral(" → edge-cdn.example.net")));
    QVERIFY(fixture.ui()->textEdit_fail->toPlainText().trimmed().isEmpty());
    QCOMPARE(requests("/api/record/modify/"), edits + 300);
    // Journaled as one run: each change with its value before and after, applied.
    QCoreApplication::processEvents();
    // The journal is a new file in a folder of its own, so an empty filter returns this run's
    // changes and no others.
    const QVector<JournalEntry> journaled = journal.entries(JournalFilter());
    // The sink points to the journal of this function, so it is removed before the comparisons
    // below, which return from the function when they fail.
    User::setChangeSink(nullptr);
    QCOMPARE(journaled.size(), 300);
    for (const JournalEntry &entry : journaled) {
        QCOMPARE(entry.kind, QStringLiteral("record.modify"));
        QCOMPARE(entry.runID, journaled.first().runID);
        QCOMPARE(entry.outcome, ChangeOutcome::Applied);
        QCOMPARE(entry.before.value(QStringLiteral("value")).toString(),
                 QStringLiteral("old-cdn.example.net"));
        QCOMPARE(entry.after.value(QStringLiteral("value")).toString(),
                 QStringLiteral("edge-cdn.example.net"));
    }
    QVERIFY(!journaled.first().runID.isEmpty());
    // One domain from each side: find-00002.com had the old value and must now have the new one
    // exactly once, while find-00003.com had new-cdn.example.net and must still have it.
    const QList<Record> changed = onServer(QStringLiteral("find-00002.com"));
    QCOMPARE(std::count_if(changed.begin(), changed.end(),
                           [](const Record &r) { return r.value == QStringLiteral("edge-cdn.example.net"); }),
             1L);
    const QList<Record> untouched = onServer(QStringLiteral("find-00003.com"));
    QCOMPARE(std::count_if(untouched.begin(), untouched.end(),
                           [](const Record &r) { return r.value == QStringLiteral("new-cdn.example.net"); }),
             1L);

    // The index read the changed domains again: the new value is found, the old
    // one no more, the other CNAMEs are as they were.
    QVERIFY(indexSettled());
    fixture.ui()->commandLinkButton_search->click();
    QCOMPARE(search(QStringLiteral("edge-cdn.example.net")), 300);
    QCOMPARE(search(QStringLiteral("old-cdn.example.net")), 0);
    // 300 replaced and 700 untouched records make 1,000, one such CNAME for each domain.
    QCOMPARE(search(QStringLiteral("new-cdn.example.net")), 700);
}

void TestSearch::deleteAsksFirst()
{
    QCOMPARE(search(QStringLiteral("find-00007.com")), 10);
    const int ftp = rowOfDomainHost(QStringLiteral("find-00007.com"), QStringLiteral("ftp"));
    const int dmarc = rowOfDomainHost(QStringLiteral("find-00007.com"), QStringLiteral("_dmarc"));
    QVERIFY(ftp >= 0 && dmarc >= 0);
    checkRow(ftp);
    checkRow(dmarc);
    const int removals = requests("/api/record/remove/");
    // The question is modal and keeps the click from returning until it is closed, so the answer
    // is set up before the click.
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Cancel);
    QTest::mouseClick(controls().deleteChecked, Qt::LeftButton);
    QVERIFY(boxes.wait());
    QCOMPARE(boxes.text(), QStringLiteral("确定要删除选中的 2 条记录吗？"));
    // Cancel sends nothing, and the service still holds all ten records.
    QCOMPARE(requests("/api/record/remove/"), removals);
    QCOMPARE(onServer(QStringLiteral("find-00007.com")).size(), 10);

    // The two rows are still checked after Cancel, so the same question can be answered again
    // without checking them anew.
    boxes.answerNext(ModalBoxHelper::Ok);
    QTest::mouseClick(controls().deleteChecked, Qt::LeftButton);
    QVERIFY(boxes.wait());
    QVERIFY(QTest::qWaitFor(
        [this] { return fixture.ui()->stackedWidget->currentWidget() == fixture.ui()->page_flist; }, 30000));
    // One request for each deleted record.
    QCOMPARE(requests("/api/record/remove/"), removals + 2);
    const QList<Record> left = onServer(QStringLiteral("find-00007.com"));
    QCOMPARE(left.size(), 8);
    for (const Record &r : left)
        QVERIFY(r.record != QStringLiteral("ftp") && r.record != QStringLiteral("_dmarc"));
    // Read before any new search: the page takes the deleted rows out of its table itself, leaving
    // 10 - 2 = 8. The search at the end then checks the same number against the index.
    QCOMPARE(controls().table->rowCount(), 8);
    QVERIFY(indexSettled());
    fixture.ui()->commandLinkButton_search->click();
    QCOMPARE(search(QStringLiteral("find-00007.com")), 8);
}

void TestSearch::pauseAndNewTtl()
{
    QCOMPARE(search(QStringLiteral("find-00021.com")), 10);
    // These row numbers are used again after each action below. That works because no new search
    // is run in between, so the rows keep their places.
    const int www = rowOfDomainHost(QStringLiteral("find-00021.com"), QStringLiteral("www"));
    const int api = rowOfDomainHost(QStringLiteral("find-00021.com"), QStringLiteral("api"));
    checkRow(www);
    checkRow(api);
    QTest::mouseClick(controls().pauseChecked, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor(
        [this] { return fixture.ui()->stackedWidget->currentWidget() == fixture.ui()->page_flist; }, 30000));
    fixture.ui()->commandLinkButton_search->click();
    QCOMPARE(controls().table->item(www, 7)->text(), QStringLiteral("暂停"));

    // A TTL that is not a number is refused on the spot; a number is sent.
    const int edits = requests("/api/record/modify/");
    // Nothing has been typed into the TTL field yet, so this click must not send a request.
    QTest::mouseClick(controls().changeTtl, Qt::LeftButton);
    QCOMPARE(requests("/api/record/modify/"), edits);
    QTest::keyClicks(controls().newTtl, QStringLiteral("1200"));
    QTest::mouseClick(controls().changeTtl, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor(
        [this] { return fixture.ui()->stackedWidget->currentWidget() == fixture.ui()->page_flist; }, 30000));
    QCOMPARE(requests("/api/record/modify/"), edits + 2);
    for (const Record &r : onServer(QStringLiteral("find-00021.com"))) {
        // Only the two checked records may differ from the rest: TTL 1200 and a state other than
        // 0. The other eight keep 600 and 0.
        const bool checked = r.record == QStringLiteral("www") || r.record == QStringLiteral("api");
        QCOMPARE(r.TTL, checked ? 1200 : 600);
        QCOMPARE(r.state != 0, checked);
    }

    // A new line for the checked CNAME only.
    fixture.ui()->commandLinkButton_search->click();
    // Both rows kept their check marks through the two actions before. Unchecking api leaves www
    // as the only target.
    auto *apiBox = qobject_cast<QCheckBox *>(controls().table->cellWidget(api, 0));
    QVERIFY(apiBox);
    QTest::mouseClick(apiBox, Qt::LeftButton, {}, QPoint(8, apiBox->height() / 2));
    QVERIFY(!apiBox->isChecked());
    const int unicom = controls().newLine->findText(QStringLiteral("联通"));
    QVERIFY(unicom >= 0);
    controls().newLine->setCurrentIndex(unicom);
    QTest::mouseClick(controls().changeLine, Qt::LeftButton);
    QVERIFY(QTest::qWaitFor(
        [this] { return fixture.ui()->stackedWidget->currentWidget() == fixture.ui()->page_flist; }, 30000));
    // Two requests for the TTL and one for the line, counted from the same starting point.
    QCOMPARE(requests("/api/record/modify/"), edits + 3);
    for (const Record &r : onServer(QStringLiteral("find-00021.com"))) {
        if (r.record == QStringLiteral("www") || r.record == QStringLiteral("api"))
            QCOMPARE(r.viewID, r.record == QStringLiteral("www") ? 286736896 : 0);
    }
    fixture.ui()->commandLinkButton_search->click();
    QCOMPARE(controls().table->item(www, 4)->text(), QStringLiteral("联通"));

    QVERIFY(indexSettled());
    // Asks the index directly, without the page. Both conditions must hold together, and the lower
    // limit includes its own value: www and api with exactly 1200 are found, which gives 2.
    SearchQuery paused;
    paused.text = QStringLiteral("find-00021.com");
    paused.state = SearchQuery::State::Paused;
    paused.ttlMin = 1200;
    // The spy is connected before the search starts, so that the signal cannot be missed. Its
    // second argument is the number of matches.
    QSignalSpy finished(page()->index(), &SearchIndex::searchFinished);
    page()->index()->search(paused);
    QVERIFY(finished.wait(30000));
    QCOMPARE(finished.first().at(1).toInt(), 2);
}

void TestSearch::cleanupTestCase()
{
    // Called after the last test, also when tests have failed.
    fixture.stop();
}

QTEST_MAIN(TestSearch)
#include "tst_search.moc"
