// The search index, each figure beside a baseline from the same run:
//
//   index time     10,000 domains x 10 records, from start to every domain in the
//                  index                         | the same requests (domain list,
//                  then one record list a domain) sent raw, 4 at a time, on 4
//                  clients of their own
//   memory         the signed-in client's window with its 10,000 domains, before
//                  and after the index filled
//   open           start of the index over a file of 1,000,000 records (the check
//                  of every page included)
//   search         over 1,000,000 indexed records: first results and all results
//                  of a search as the page gets them | the same match as a scan
//                  of every record without the text index
//
//   bench_search [--runs N] [--domains N] [--records N]
//                                   (defaults: 3 runs, 10000 domains, 1000000 records)
#include "BenchStats.h"
#include "CurlNetworkManager.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "SandboxProcess.h"
#include "SearchIndex.h"
#include "SearchPage.h"
#include "Startup.h"
#include "TestSettings.h"
#include "User.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sqlite3.h>
#include <unistd.h>

using BenchStats::median;
using BenchStats::residentMegabytes;

namespace {

bool signIn(const SandboxProcess &sandbox)
{
    g_user.resetSession();
    g_user.apiBaseUrl = sandbox.baseUrl();
    g_user.siteBaseUrl = sandbox.baseUrl();
    return g_user.login(sandbox.demoEmail(), sandbox.demoPassword());
}

// A quiet client of its own on `manager`, with the window's account.
void signedInAs(User &client, CurlNetworkManager &manager)
{
    client.quiet = true;
    client.useNetworkManager(&manager);
    client.apiKey = g_user.apiKey;
    client.apiSecret = g_user.apiSecret;
    client.apiBaseUrl = g_user.apiBaseUrl;
}

// The raw requests: the domain list on one client, then every domain's record
// list, 4 clients taking the next domain as each is done; each client its own
// connections on its own thread.
double rawRequests(int readers)
{
    QElapsedTimer clock;
    clock.start();
    QList<Domain> domains;
    {
        CurlNetworkManager manager;
        User client;
        signedInAs(client, manager);
        client.getDomain();
        domains = client.domainList;
    }
    std::atomic<int> next { 0 };
    std::atomic<int> failed { 0 };
    QList<QThread *> threads;
    for (int i = 0; i < readers; ++i) {
        threads << QThread::create([&]() {
            CurlNetworkManager manager;
            User client;
            signedInAs(client, manager);
            for (int k = next++; k < domains.size(); k = next++) {
                Domain copy = domains.at(k);
                if (client.getRecord(&copy) <= 0)
                    ++failed;
            }
        });
        threads.last()->start();
    }
    for (QThread *t : qAsConst(threads)) {
        t->wait();
        delete t;
    }
    if (failed > 0)
        std::printf("    raw: %d record lists failed\n", int(failed));
    return clock.nsecsElapsed() / 1e9;
}

struct IndexRun
{
    double seconds = 0;
    double before = 0;
    double after = 0;
};

// The window signed in with every domain listed; then the index started in a
// folder of its own, until every domain is in it.
bool indexOnce(const SandboxProcess &sandbox, int domains, IndexRun *run)
{
    TestSettings settings;
    QTemporaryDir folder;
    if (!signIn(sandbox))
        return false;
    QScopedPointer<MainWindow2> window(new MainWindow2);
    window->firstShowPending = true;
    window->show();
    MainWindow2Form *ui = window->ui;
    if (!QTest::qWaitFor(
            [&] {
                return g_user.domainList.size() == domains && !g_user.tableBuilding
                    && !ui->frame_dm->isVisible();
            },
            600000))
        return false;
    QTest::qWait(200);
    run->before = residentMegabytes();
    QElapsedTimer clock;
    clock.start();
    SearchPage *page = window->searchPage();
    page->startIndexIn(folder.path());
    if (!QTest::qWaitFor([&] { return page->index()->isComplete(); }, 1200000))
        return false;
    run->seconds = clock.nsecsElapsed() / 1e9;
    run->after = residentMegabytes();
    if (page->index()->recordCount() != domains * 10)
        std::printf("    index holds %d records\n", page->index()->recordCount());
    window.reset();
    return true;
}

// A file of `records` records, ten a domain, written as the index writes.
bool fillStore(const QString &path, int records)
{
    SearchStore store;
    if (!store.open(path))
        return false;
    QList<IndexedDomain> list;
    const int domains = records / 10;
    for (int d = 0; d < domains; ++d) {
        IndexedDomain dm;
        dm.domainID = d + 1;
        dm.name = QStringLiteral("d%1.example").arg(d, 6, 10, QLatin1Char('0'));
        dm.groupID = d % 4;
        dm.recordCount = 10;
        dm.indexedAt = QDateTime::currentSecsSinceEpoch();
        QVector<IndexedRecord> rs;
        const char *hosts[] = { "@", "@", "www", "api", "mail", "@", "@", "_dmarc", "ftp", "shop" };
        for (int k = 0; k < 10; ++k) {
            IndexedRecord r;
            r.recordID = d * 10 + k + 1;
            r.domainID = dm.domainID;
            r.domain = dm.name;
            r.host = QString::fromLatin1(hosts[k]);
            r.ttl = 600;
            r.lineID = k == 1 ? 286736640 : 0;
            r.line = k == 1 ? QStringLiteral("电信") : QStringLiteral("默认");
            switch (k) {
            case 0:
            case 1:
            case 3:
                r.type = QStringLiteral("A");
                r.value = QStringLiteral("10.%1.%2.%3").arg(d / 65536).arg(d / 256 % 256).arg((d + k) % 256);
                break;
            case 2:
            case 9:
                r.type = QStringLiteral("CNAME");
                r.value = QStringLiteral("cdn-%1.example.net").arg(d % 100);
                break;
            case 4:
                r.type = QStringLiteral("MX");
                r.value = QStringLiteral("mx.") + dm.name;
                r.mx = 10;
                break;
            case 5:
                r.type = QStringLiteral("AAAA");
                r.value = QStringLiteral("2001:db8::%1").arg(d, 0, 16);
                break;
            default:
                r.type = QStringLiteral("TXT");
                r.value = QStringLiteral("v=spf1 include:_spf.") + dm.name + QStringLiteral(" ~all");
                break;
            }
            rs.append(r);
        }
        if (!store.storeRecords(dm, rs))
            return false;
    }
    return true;
}

struct SearchRun
{
    double first = 0;
    double all = 0;
    int matches = 0;
};

bool searchOnce(SearchIndex &index, const SearchQuery &query, SearchRun *run)
{
    QElapsedTimer clock;
    bool firstSeen = false;
    bool done = false;
    int number = 0;
    int got = 0;
    const QMetaObject::Connection found
        = QObject::connect(&index, &SearchIndex::found, [&](int n, const QVector<IndexedRecord> &matches) {
              if (n != number)
                  return;
              if (!firstSeen)
                  run->first = clock.nsecsElapsed() / 1e9;
              firstSeen = true;
              got += matches.size();
          });
    const QMetaObject::Connection finished
        = QObject::connect(&index, &SearchIndex::searchFinished, [&](int n, int, bool failed, bool) {
              if (n != number)
                  return;
              run->all = clock.nsecsElapsed() / 1e9;
              done = !failed;
          });
    clock.start();
    number = index.search(query);
    const bool ok = QTest::qWaitFor([&] { return run->all > 0; }, 120000);
    QObject::disconnect(found);
    QObject::disconnect(finished);
    run->matches = got;
    if (!firstSeen)
        run->first = run->all;
    return ok && done;
}

// The same match as a plain scan of every record, without the text index.
double scanBaseline(const QString &path, const QString &like, int *matches)
{
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE, nullptr)
        != SQLITE_OK)
        return 0;
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT r.id, d.name, r.host, r.type, r.value FROM records r JOIN domains d ON d.id = "
                       "r.domain_id WHERE r.value LIKE ?1 OR r.host LIKE ?1 OR d.name LIKE ?1",
                       -1, &statement, nullptr);
    const QByteArray pattern = ('%' + like + '%').toUtf8();
    sqlite3_bind_text(statement, 1, pattern.constData(), pattern.size(), SQLITE_TRANSIENT);
    QElapsedTimer clock;
    clock.start();
    int count = 0;
    while (sqlite3_step(statement) == SQLITE_ROW)
        ++count;
    const double seconds = clock.nsecsElapsed() / 1e9;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    *matches = count;
    return seconds;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The index is started by hand, in a folder of its own, not at sign-in; the
    // deployment settings are read before main, so the program starts again with
    // the setting.
    if (qgetenv("ZONARY_SEARCH_INDEX") != "off") {
        qputenv("ZONARY_SEARCH_INDEX", "off");
        execv("/proc/self/exe", argv);
        return 1;
    }
    // Drawn as the program draws its windows.
    Startup::drawWithoutOpenGl();
    QApplication app(argc, argv);
    int runs = 3;
    int domains = 10000;
    int records = 1000000;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--runs"))
            runs = qBound(1, args.at(i + 1).toInt(), 20);
        else if (args.at(i) == QLatin1String("--domains"))
            domains = qMax(1, args.at(i + 1).toInt());
        else if (args.at(i) == QLatin1String("--records"))
            records = qMax(10, args.at(i + 1).toInt());
    }

    std::printf("search index, median of %d runs\n", runs);
    {
        SandboxProcess sandbox(QStringLiteral("search:%1").arg(domains));
        if (!sandbox.start()) {
            std::printf("the sandbox did not start\n");
            return 1;
        }
        QList<double> index;
        QList<double> raw;
        QList<double> before;
        QList<double> growth;
        for (int i = 0; i < runs; ++i) {
            IndexRun run;
            if (!indexOnce(sandbox, domains, &run)) {
                std::printf("index run %d failed\n", i + 1);
                continue;
            }
            index << run.seconds;
            before << run.before;
            growth << run.after - run.before;
            if (!signIn(sandbox))
                continue;
            raw << rawRequests(SearchIndex::Readers);
        }
        const double r = median(raw);
        std::printf("%-44s %10.3f s   raw requests %8.3f s   ratio %.2f (target <= 1.2)\n",
                    qPrintable(QStringLiteral("index %1 domains x 10 records").arg(domains)), median(index),
                    r, r > 0 ? median(index) / r : 0.0);
        std::printf("%-44s %10.0f MB  +%.0f MB with the index (target <= +100 MB)\n",
                    "memory: signed-in window with its domains", median(before), median(growth));
    }

    QTemporaryDir folder;
    TestSettings settings;
    g_user.resetSession();
    g_user.email = QStringLiteral("bench@zonary.test");
    const QString path = SearchIndex::fileFor(g_user, folder.path());
    QElapsedTimer fill;
    fill.start();
    if (!fillStore(path, records)) {
        std::printf("could not write %d records\n", records);
        return 1;
    }
    std::printf("%-44s %10.1f s   (%.0f MB file)\n",
                qPrintable(QStringLiteral("writing %1 records (not a target)").arg(records)),
                fill.nsecsElapsed() / 1e9, QFileInfo(path).size() / 1048576.0);

    // Paused before it starts, so that it only opens the file and searches.
    SearchIndex index;
    index.setPaused(true);
    QElapsedTimer open;
    open.start();
    index.start(g_user, folder.path());
    const double returned = open.nsecsElapsed() / 1e9;
    if (!QTest::qWaitFor([&] { return index.isReady(); }, 600000) || index.wasRebuilt()) {
        std::printf("could not open the index\n");
        return 1;
    }
    std::printf("%-44s %10.3f s   (of which on the window's thread: %.3f s to start)\n",
                "open (every page checked, on the search thread)", open.nsecsElapsed() / 1e9, returned);

    struct Case
    {
        const char *name;
        QString text;
        QString like;
    };
    const QList<Case> cases {
        { "one match", QStringLiteral("10.0.3.7"), QStringLiteral("10.0.3.7") },
        { "1% of the records", QStringLiteral("cdn-42.example.net"), QStringLiteral("cdn-42.example.net") },
        { "10% of the records (cap 100,000 shown)", QStringLiteral("_dmarc"), QStringLiteral("_dmarc") },
    };
    for (const Case &c : cases) {
        QList<double> first;
        QList<double> all;
        int matches = 0;
        for (int i = 0; i < runs; ++i) {
            SearchRun run;
            SearchQuery query;
            query.text = c.text;
            if (!searchOnce(index, query, &run))
                std::printf("    search failed\n");
            first << run.first;
            all << run.all;
            matches = run.matches;
        }
        int scanned = 0;
        QList<double> scans;
        for (int i = 0; i < runs; ++i)
            scans << scanBaseline(path, c.like, &scanned);
        std::printf("search %-37s first %7.3f s  all %7.3f s  (%d found)   scan without index %7.3f s (%d) "
                    "(targets: first < 0.1 s, all < 1 s)\n",
                    c.name, median(first), median(all), matches, median(scans), scanned);
    }
    return 0;
}
