// The search index against the sandbox with 1,000 domains of ten records each:
// it fills itself in the background, finds by value, host, type, line, state and
// group, follows the client's own changes at once and changes made behind its
// back once the domain list says so (or on a refresh), survives a restart without
// reading everything again, and rebuilds a damaged file instead of trusting it.
#include "SandboxProcess.h"
#include "SearchIndex.h"
#include "User.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Must agree with the number in the sandbox argument "search:1000", since the expected counts
// below are derived from it.
constexpr int DomainCount = 1000;
// The limit for passes that read every domain, four minutes. Waits for smaller work use 30 or 60
// seconds.
constexpr int FillTimeoutMs = 240000;
constexpr int Telecom = 286736640;

} // namespace

// The tests share one sandbox, one folder and one index, and Qt Test runs them in the order they
// are declared. They build on each other: the value written in clientChangeIsFoundAtOnce is looked
// up again in survivesRestart, and the record added in changeBehindTheBack is counted in
// damagedFileIsRebuilt. Moving or removing a test can therefore change the numbers that later ones
// expect.
class SearchIndexTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void findsAcrossDomains_data();
    void findsAcrossDomains();
    void resultsComeInBatches();
    void clientChangeIsFoundAtOnce();
    void changeBehindTheBack();
    void yieldingHoldsNewReads();
    void pauseHoldsTheReaders();
    void survivesRestart();
    void damagedFileIsRebuilt_data();
    void damagedFileIsRebuilt();
    void cleanupTestCase();

private:
    // Runs one search to its end and returns the matches of its batches joined together. The
    // optional pointers receive the partial flag of the finished search and the number of batches.
    QVector<IndexedRecord> find(SearchIndex &index, const SearchQuery &query, bool *partial = nullptr,
                                int *batches = nullptr);
    QVector<IndexedRecord> find(const QString &text) { return find(*index, textQuery(text)); }
    static SearchQuery textQuery(const QString &text)
    {
        SearchQuery q;
        q.text = text;
        return q;
    }
    // Counts the requests in the sandbox log so far. The count only has meaning as a difference,
    // so tests take it before an action and compare afterwards.
    int recordListRequests() const { return sandbox.log().count(QStringLiteral("POST /api/record/list/ ")); }
    bool startFilled();

    // Declared before folder and index, so it is destroyed after them: the index never outlives
    // the service it reads from or the folder its file is in.
    SandboxProcess sandbox { QStringLiteral("search:1000") };
    QTemporaryDir folder;
    std::unique_ptr<SearchIndex> index;
    // The value -1 also means "no group filter" in a query, so initTestCase insists on a real
    // group before any test uses it.
    int productionGroup = -1;
};

QVector<IndexedRecord> SearchIndexTest::find(SearchIndex &idx, const SearchQuery &query, bool *partial,
                                             int *batches)
{
    QVector<IndexedRecord> all;
    int count = 0;
    // The first argument is not looked at, so batches from any search on this index are collected.
    // That is what lets resultsComeInBatches notice results of a replaced search: they would push
    // the size above the expected one.
    const QMetaObject::Connection found
        = connect(&idx, &SearchIndex::found, this, [&](int, const QVector<IndexedRecord> &matches) {
              all += matches;
              ++count;
          });
    // Set up before the search starts, so that its end cannot be missed.
    QSignalSpy finished(&idx, &SearchIndex::searchFinished);
    const int number = idx.search(query);
    bool done = false;
    // An end signal may belong to an earlier search, so waiting goes on until one carries this
    // search's number. A single wait of 30 seconds without any signal gives up.
    for (int attempt = 0; attempt < 100 && !done; ++attempt) {
        if (finished.isEmpty() && !finished.wait(30000))
            break;
        // The arguments read here are the search number at 0, the failure flag at 2 and the
        // partial flag at 3.
        for (const QList<QVariant> &args : qAsConst(finished)) {
            if (args.at(0).toInt() == number) {
                done = true;
                if (args.at(2).toBool())
                    qWarning("search failed");
                if (partial)
                    *partial = args.at(3).toBool();
                break;
            }
        }
        // Emptied so that the check at the top of the loop sees only signals that arrive from now
        // on. Otherwise the same foreign signal would be looked at again instead of waiting.
        finished.clear();
    }
    // The lambda holds references to local variables, so it must be cut off before this method
    // returns. A later batch would write to variables that no longer exist.
    disconnect(found);
    if (!done)
        qWarning("search did not finish");
    if (batches)
        *batches = count;
    return all;
}

// Replaces the index with a new one on the same folder and waits until every domain is in it.
// False means that it did not start or was not complete within the time limit.
bool SearchIndexTest::startFilled()
{
    index = std::make_unique<SearchIndex>();
    if (!index->start(g_user, folder.path()))
        return false;
    return QTest::qWaitFor([this]() { return index->isComplete(); }, FillTimeoutMs);
}

void SearchIndexTest::initTestCase()
{
    QVERIFY(folder.isValid());
    QVERIFY2(sandbox.start(), qPrintable(sandbox.startupOutput()));
    // Both addresses have to point at the sandbox before the login, which is the first request.
    g_user.apiBaseUrl = sandbox.baseUrl();
    g_user.siteBaseUrl = sandbox.baseUrl();
    QVERIFY2(g_user.login(sandbox.demoEmail(), sandbox.demoPassword()), qPrintable(g_user.lastError));
    // Comes before the loop, which looks for the production group in groupList.
    QVERIFY(g_user.getGroup() > 0);
    for (const Group &g : qAsConst(g_user.groupList))
        if (g.groupName == QStringLiteral("生产环境"))
            productionGroup = g.groupID;
    QVERIFY(productionGroup > 0);

    QVERIFY(startFilled());
    QCOMPARE(index->domainsTotal(), DomainCount);
    QCOMPARE(index->domainsIndexed(), DomainCount);
    QCOMPARE(index->recordCount(), DomainCount * 10);
    QVERIFY(!index->wasRebuilt());
    // One read-only call per domain (each fits one page), nothing else.
    QCOMPARE(recordListRequests(), DomainCount);
    QVERIFY(index->updatedAt().isValid());
    // Owner-only, in the folder it was given.
    QVERIFY(index->filePath().startsWith(folder.path()));
    QCOMPARE(QFile::permissions(index->filePath()),
             QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
}

void SearchIndexTest::findsAcrossDomains_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("ttlMin");
    QTest::addColumn<bool>("production");
    QTest::addColumn<int>("expected");
    // An empty text means that the values of the matches are not compared, for rows whose matches
    // differ in value.
    QTest::addColumn<QString>("everyValue");

    // In the rows, -1 for line or minimum TTL and an empty type leave that filter out.
    const int any = int(SearchQuery::State::Any);
    // A value is one run of its parts: neither 203.0.113.8 nor 2001:db8::7 matches.
    QTest::newRow("value") << "203.0.113.7"
                           << "" << -1 << any << -1 << false << 100 << "203.0.113.7";
    QTest::newRow("value with dashes") << "old-cdn.example.net"
                                       << "" << -1 << any << -1 << false << 300 << "old-cdn.example.net";
    QTest::newRow("prefix") << "old-c*"
                            << "" << -1 << any << -1 << false << 300 << "old-cdn.example.net";
    QTest::newRow("host") << "_dmarc"
                          << "" << -1 << any << -1 << false << 1000 << "v=DMARC1; p=none";
    QTest::newRow("domain name") << "find-00042.com"
                                 << "" << -1 << any << -1 << false << 10 << "";
    // Words are combined, and each may match a different field: the domain name alone finds 10
    // records, and adding the host narrows them to 1.
    QTest::newRow("all words") << "find-00042.com api"
                               << "" << -1 << any << -1 << false << 1 << "192.0.2.43";
    QTest::newRow("type") << ""
                          << "MX" << -1 << any << -1 << false << 2000 << "";
    // No text at all: the filters alone must find the same 100 records that the value row finds by
    // text.
    QTest::newRow("type and line") << ""
                                   << "A" << Telecom << any << -1 << false << 100 << "203.0.113.7";
    QTest::newRow("paused") << ""
                            << "" << -1 << int(SearchQuery::State::Paused) << -1 << false << 200 << "";
    QTest::newRow("enabled api") << "api"
                                 << "" << -1 << int(SearchQuery::State::Enabled) << -1 << false << 800 << "";
    // The same text finds 300 records without a group, so the group filter has to drop 200 of
    // them.
    QTest::newRow("group") << "old-cdn.example.net"
                           << "CNAME" << -1 << any << -1 << true << 100 << "old-cdn.example.net";
    // The sandbox data holds no TTL of 601 or more, so a lower bound of 601 must leave nothing.
    QTest::newRow("ttl above all") << ""
                                   << "" << -1 << any << 601 << false << 0 << "";
    QTest::newRow("nothing") << "no-such-thing.example"
                             << "" << -1 << any << -1 << false << 0 << "";
    // Quotes and operators are searched for, never obeyed.
    QTest::newRow("operators") << "\"a\" OR NEAR("
                               << "" << -1 << any << -1 << false << 0 << "";
}

void SearchIndexTest::findsAcrossDomains()
{
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(int, line);
    QFETCH(int, state);
    QFETCH(int, ttlMin);
    QFETCH(bool, production);
    QFETCH(int, expected);
    QFETCH(QString, everyValue);
    SearchQuery query;
    query.text = text;
    query.type = type;
    query.lineID = line;
    query.state = SearchQuery::State(state);
    query.ttlMin = ttlMin;
    query.groupID = production ? productionGroup : -1;
    // Starts as true, so the check below passes only if the finished search really reported a
    // complete index.
    bool partial = true;
    const QVector<IndexedRecord> found = find(*index, query, &partial);
    QCOMPARE(found.size(), expected);
    QVERIFY(!partial);
    // Record IDs are collected to catch duplicates: a record handed out twice, for instance in two
    // batches, would leave fewer distinct IDs than matches.
    QSet<int> ids;
    for (const IndexedRecord &r : found) {
        ids.insert(r.recordID);
        if (!everyValue.isEmpty())
            QCOMPARE(r.value, everyValue);
        if (!type.isEmpty())
            QCOMPARE(r.type, type);
        if (line >= 0)
            QCOMPARE(r.lineID, line);
        // Any state other than 0 counts as paused.
        if (state == int(SearchQuery::State::Paused))
            QVERIFY(r.state != 0);
        QVERIFY(r.domain.startsWith(QStringLiteral("find-")));
    }
    QCOMPARE(ids.size(), expected);
}

void SearchIndexTest::resultsComeInBatches()
{
    int batches = 0;
    const QVector<IndexedRecord> all = find(*index, SearchQuery(), nullptr, &batches);
    QCOMPARE(all.size(), DomainCount * 10);
    // A small first batch, so that the first results show at once, then big ones.
    QCOMPARE(batches,
             1
                 + (DomainCount * 10 - SearchStore::FirstBatch + SearchStore::LaterBatch - 1)
                     / SearchStore::LaterBatch);

    // A search replaced by the next one hands nothing more out.
    QSignalSpy finished(index.get(), &SearchIndex::searchFinished);
    // Started without waiting, so that the search inside find replaces it while it may still be
    // running. Its number must then never show up among the finished ones.
    const int first = index->search(SearchQuery());
    const QVector<IndexedRecord> second = find(QStringLiteral("203.0.113.7"));
    QCOMPARE(second.size(), 100);
    for (const QList<QVariant> &args : qAsConst(finished))
        QVERIFY(args.at(0).toInt() != first);
}

void SearchIndexTest::clientChangeIsFoundAtOnce()
{
    const QVector<IndexedRecord> before = find(QStringLiteral("find-00002.com www"));
    QCOMPARE(before.size(), 1);
    QCOMPARE(before.first().value, QStringLiteral("old-cdn.example.net"));
    // The domain for the edit is built from the ID and name in the search result, so this also
    // shows that the index stores both correctly.
    Domain dm;
    dm.domainsID = before.first().domainID;
    dm.domains = before.first().domain;
    QVERIFY2(g_user.editRecord(&dm, before.first().recordID, QString(), QString(),
                               QStringLiteral("fresh-cdn.example.net")),
             qPrintable(g_user.lastError));
    // The whole search is repeated until the new value turns up, because the index takes the
    // change over in the background.
    QTRY_COMPARE_WITH_TIMEOUT(find(QStringLiteral("fresh-cdn.example.net")).size(), 1, 30000);
    // One of the 300 old values was replaced, so 299 remain. The old text must be gone from the
    // index and not merely joined by the new one.
    QCOMPARE(find(QStringLiteral("old-cdn.example.net")).size(), 299);
    QVERIFY(index->isComplete());
}

void SearchIndexTest::changeBehindTheBack()
{
    const QString email = sandbox.demoEmail();
    // A record added: the domain's count changes, and a check of the list reads it.
    QCOMPARE(sandbox.admin({ "add-record", "--email", email, "--domain", "find-00010.com", "--host", "late",
                             "--value", "198.18.0.99" }),
             0);
    // The index has not been told anything yet, so the record must still be unknown to it.
    QCOMPARE(find(QStringLiteral("198.18.0.99")).size(), 0);
    const int requests = recordListRequests();
    index->checkDomains();
    // This wait would end at once if checkDomains returned before isBusy became true, so the test
    // relies on the index being busy from the call on.
    QTRY_VERIFY_WITH_TIMEOUT(!index->isBusy(), 60000);
    const QVector<IndexedRecord> added = find(QStringLiteral("198.18.0.99"));
    QCOMPARE(added.size(), 1);
    QCOMPARE(added.first().host, QStringLiteral("late"));
    QCOMPARE(added.first().domain, QStringLiteral("find-00010.com"));
    // Only that domain was read again.
    QCOMPARE(recordListRequests(), requests + 1);

    // A value changed: the count stays, the check does not see it, a refresh does.
    const QVector<IndexedRecord> api = find(QStringLiteral("find-00011.com api"));
    QCOMPARE(api.size(), 1);
    QCOMPARE(sandbox.admin({ "set-record-value", "--email", email, "--domain", "find-00011.com", "--record",
                             QString::number(api.first().recordID), "--value", "198.18.0.77" }),
             0);
    index->checkDomains();
    QTRY_VERIFY_WITH_TIMEOUT(!index->isBusy(), 60000);
    QCOMPARE(find(QStringLiteral("198.18.0.77")).size(), 0);
    // Reads every domain again whatever its record count says, which is the only way here to
    // notice a changed value.
    index->refreshAll();
    QTRY_VERIFY_WITH_TIMEOUT(!index->isBusy(), FillTimeoutMs);
    QCOMPARE(find(QStringLiteral("198.18.0.77")).size(), 1);
    // value(0) yields an empty record when nothing was found, so the comparison fails cleanly
    // instead of reading past the end.
    QCOMPARE(find(QStringLiteral("find-00011.com api")).value(0).value, QStringLiteral("198.18.0.77"));

    // Entries older than the maximum age are read again at the next check.
    const int beforeAged = recordListRequests();
    // With a maximum age below zero even an entry read this very second is too old, so the next
    // check reads all 1,000 domains.
    index->setMaxAge(-1);
    index->checkDomains();
    QTRY_VERIFY_WITH_TIMEOUT(!index->isBusy(), FillTimeoutMs);
    QCOMPARE(recordListRequests(), beforeAged + DomainCount);
    // Put back because the next tests go on with this index and count its reads exactly.
    index->setMaxAge(SearchIndex::DefaultMaxAgeSecs);
}

void SearchIndexTest::yieldingHoldsNewReads()
{
    // While the window waits for the service, no new read starts; after, the
    // reading goes on from where it was.
    const int requests = recordListRequests();
    // Set before the refresh, so that not a single read can slip out in between.
    index->setYielding(true);
    index->refreshAll();
    // The event loop keeps running during this wait, so a read started against the rule would
    // reach the log before the count is compared.
    QTest::qWait(300);
    // Held work still counts as busy. Otherwise the wait for the end below would be over before
    // the reading resumed.
    QVERIFY(index->isBusy());
    QCOMPARE(recordListRequests(), requests);
    index->setYielding(false);
    QTRY_VERIFY_WITH_TIMEOUT(!index->isBusy(), FillTimeoutMs);
    QVERIFY(index->isComplete());
    // One read per domain in total: holding the reads neither drops nor repeats any.
    QCOMPARE(recordListRequests(), requests + DomainCount);
}

void SearchIndexTest::pauseHoldsTheReaders()
{
    // A pause holds the reading of the domain list too, so both kinds of request are counted.
    const int lists = sandbox.log().count(QStringLiteral("POST /api/domain/list/ "));
    const int requests = recordListRequests();
    index->setPaused(true);
    index->refreshAll();
    // Searching goes on meanwhile; the readers send nothing.
    QCOMPARE(find(QStringLiteral("203.0.113.7")).size(), 100);
    QTest::qWait(300);
    QVERIFY(index->isBusy());
    QCOMPARE(sandbox.log().count(QStringLiteral("POST /api/domain/list/ ")), lists);
    QCOMPARE(recordListRequests(), requests);
    index->setPaused(false);
    QVERIFY(index->isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(!index->isBusy(), FillTimeoutMs);
    QVERIFY(index->isComplete());
    QCOMPARE(recordListRequests(), requests + DomainCount);

    // Paused in the middle of the filling: what was not taken yet waits.
    index->refreshAll();
    // The first refresh took the count to requests + 1000. Waiting for more than 50 further reads
    // makes the pause fall inside the second pass and not before it.
    QTRY_VERIFY_WITH_TIMEOUT(recordListRequests() > requests + DomainCount + 50, FillTimeoutMs);
    index->setPaused(true);
    // The reads under way end and are written; the rest wait.
    QTRY_VERIFY_WITH_TIMEOUT(index->readsPending() == index->readsWaiting(), 30000);
    // Shows that the pause came before the pass was through. With nothing left waiting, the checks
    // below would prove nothing.
    QVERIFY(index->readsWaiting() > 0);
    const int stoppedAt = recordListRequests();
    QTest::qWait(300);
    QCOMPARE(recordListRequests(), stoppedAt);
    // Every domain read once or waiting: none lost, none read twice.
    QCOMPARE(stoppedAt - requests - DomainCount + index->readsWaiting(), DomainCount);
    QVERIFY(stoppedAt < requests + 2 * DomainCount);
    index->setPaused(false);
    QVERIFY(index->isBusy());
    QTRY_VERIFY_WITH_TIMEOUT(!index->isBusy(), FillTimeoutMs);
    QVERIFY(index->isComplete());
    QCOMPARE(recordListRequests(), requests + 2 * DomainCount);
}

void SearchIndexTest::survivesRestart()
{
    // Taken before the index is destroyed, to compare with the path the new one chooses.
    const QString path = index->filePath();
    index.reset();
    const int requests = recordListRequests();
    index = std::make_unique<SearchIndex>();
    QVERIFY(index->start(g_user, folder.path()));
    QCOMPARE(index->filePath(), path);
    // Ready comes before complete: the file is open and can be searched, while the comparison with
    // the domain list may still be going on.
    QTRY_VERIFY_WITH_TIMEOUT(index->isReady(), 30000);
    QVERIFY(!index->wasRebuilt());
    // Searchable from the file at once, before anything was read.
    QCOMPARE(find(QStringLiteral("fresh-cdn.example.net")).size(), 1);
    QCOMPARE(index->domainsIndexed(), DomainCount);
    QTRY_VERIFY_WITH_TIMEOUT(index->isComplete(), FillTimeoutMs);
    // The domain list matched what the file holds: no domain was read again.
    QCOMPARE(recordListRequests(), requests);
}

void SearchIndexTest::damagedFileIsRebuilt_data()
{
    // A negative offset stands for the middle of the file, whose position is known only once the
    // size is.
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("length");
    QTest::newRow("header") << qint64(0) << 100;
    QTest::newRow("pages in the middle") << qint64(-1) << 16384;
}

void SearchIndexTest::damagedFileIsRebuilt()
{
    QFETCH(qint64, offset);
    QFETCH(int, length);
    const QString path = index->filePath();
    // The index has to let go of the file before the test writes into it.
    index.reset();
    {
        // The block closes the file, and so writes out the damage, before the next index opens it.
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        // Keeps the damage inside the file. For 16384 bytes the size must exceed 65536, so the
        // middle starts at 32768 or later and the block ends before the end of the file.
        QVERIFY(file.size() > 4 * length);
        // Rounded down to a multiple of 4096, so that whole pages are hit: a file of 1,000,000
        // bytes gives 500000 / 4096 = 122, and so offset 499712.
        QVERIFY(file.seek(offset >= 0 ? offset : file.size() / 2 / 4096 * 4096));
        QCOMPARE(file.write(QByteArray(length, '\x55')), qint64(length));
    }
    const int requests = recordListRequests();
    index = std::make_unique<SearchIndex>();
    QVERIFY(index->start(g_user, folder.path()));
    QTRY_VERIFY_WITH_TIMEOUT(index->isReady(), 30000);
    QVERIFY(index->wasRebuilt());
    // Nothing is carried over from the damaged file, not even the domains whose pages were left
    // intact.
    QCOMPARE(index->domainsIndexed(), 0);
    bool partial = false;
    // There is one such record per domain, so a search this early finds fewer than 1,000, and the
    // partial flag must say that the answer is incomplete.
    QCOMPARE(find(*index, textQuery(QStringLiteral("_dmarc")), &partial).size() < DomainCount, true);
    QVERIFY(partial);
    QTRY_VERIFY_WITH_TIMEOUT(index->isComplete(), FillTimeoutMs);
    QCOMPARE(recordListRequests(), requests + DomainCount);
    QCOMPARE(find(QStringLiteral("_dmarc")).size(), DomainCount);
    // The extra one is the record added in changeBehindTheBack. It comes back because the rebuild
    // reads everything from the service.
    QCOMPARE(index->recordCount(), DomainCount * 10 + 1);
}

void SearchIndexTest::cleanupTestCase()
{
    index.reset();
}

QTEST_MAIN(SearchIndexTest)
#include "tst_searchindex.moc"
