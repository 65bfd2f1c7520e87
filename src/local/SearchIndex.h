#pragma once

#include "Domain.h"
#include "SearchReader.h"
#include "SearchStore.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QVector>
#include <atomic>
#include <deque>
#include <functional>
#include <memory>

class ClockTimer;
class QThread;
class User;

// The local index of every record of every domain of the account, for searching
// across domains.
//
// It lives on the window's thread and never waits there: up to Readers readers,
// each a client of its own on a thread of its own, read the domain list and the
// record lists (read-only calls only) and hand them back; the index writes them
// to its file (SearchStore) and searches run on one more thread, each on its own
// connection to the file, handing their matches back in batches as they find
// them. The signed-in client's lists are never read or written.
//
// It stays current: a change the signed-in client makes to a domain reads that
// domain again at once; a check of the domain list (checkDomains, also every
// CheckIntervalMs) reads again every domain whose record count changed, every
// domain read longer than the maximum age ago and every domain not read yet;
// refreshAll reads every domain again.
class SearchIndex : public QObject
{
    Q_OBJECT

public:
    static constexpr int Readers = 4;
    static constexpr qint64 DefaultMaxAgeSecs = 24 * 3600;
    static constexpr int CheckIntervalMs = 10 * 60 * 1000;
    // After a failed read of the domain list, the next try.
    static constexpr int RetryMs = 60 * 1000;
    // More matches than this are not handed out by one search.
    static constexpr int MostResults = 100000;
    // Record lists read within this time are written together.
    static constexpr int WriteDelayMs = 100;

    explicit SearchIndex(QObject *parent = nullptr);
    ~SearchIndex() override;

    // The index file of the account of this client (signed in) in `folder`; by
    // default the user's cache folder.
    static QString fileFor(const User &account, const QString &folder = QString());

    // Starts keeping the account's index current with the account's credentials:
    // the file is checked first (a damaged one is rebuilt), then filled. Changes
    // that `account` makes are followed.
    bool start(User &account, const QString &folder = QString());
    // Stops the readers and closes the file.
    void stop();
    bool isRunning() const { return running; }
    // The file was checked (on the search thread, away from the window) and is
    // open; until then nothing is read or written.
    bool isReady() const { return ready; }
    QString filePath() const { return path; }
    // The file was damaged at the start and made anew.
    bool wasRebuilt() const { return rebuilt; }

    // ---- filling
    void setPaused(bool paused);
    bool isPaused() const { return paused; }
    // While the window waits for the service, the readers start no new read:
    // the window's calls go first at the service. Apart from the pause above.
    void setYielding(bool yielding);
    // Reads the domain list again, then the domains that need it.
    void checkDomains();
    // Reads every domain again.
    void refreshAll();
    // Reads this domain again as soon as a reader is free.
    void readDomain(int domainID);
    void setMaxAge(qint64 seconds) { maxAgeSecs = seconds; }

    // ---- progress
    int domainsIndexed() const { return indexedCount; }
    int domainsTotal() const { return known.size(); }
    // The domain list was read and every listed domain is in the index.
    bool isComplete() const;
    // The newest record list written (invalid when none).
    QDateTime updatedAt() const { return lastUpdate; }
    // Reads waiting or under way, and records read but not written yet.
    int readsPending() const;
    // Domains waiting for a reader (not taken yet).
    int readsWaiting() const;
    // The domain list or records are being read, or wait for a reader.
    bool isBusy() const { return listReading || listWanted || readsPending() > 0; }
    int recordCount();
    // The types and lines that occur in the index, for the filters.
    QStringList types() const;
    QList<QPair<int, QString>> lines() const;

    // ---- searching
    // Starts a search and returns its number; an earlier search stops. Matches
    // come with found(), then searchFinished().
    int search(const SearchQuery &query);
    void cancelSearch();

signals:
    void progressChanged();
    // A domain's records in the index changed.
    void domainIndexed(int domainID);
    void found(int search, const QVector<IndexedRecord> &matches);
    // The file was checked and opened (isReady()).
    void opened();
    // `partial`: the index did not hold every domain when the search ran.
    void searchFinished(int search, int matches, bool failed, bool partial);

private:
    // What a worker's thread keeps: its reader, and the jobs handed to it. A job
    // waits for the network in a nested event loop, in which the next job handed
    // over arrives; it is queued, never run inside the one under way.
    struct ReaderSlot
    {
        std::unique_ptr<SearchReader> reader;
        std::deque<std::function<void(SearchReader &)>> jobs;
        bool working = false;
    };
    struct Worker
    {
        QThread *thread = nullptr;
        QObject *anchor = nullptr;
        std::shared_ptr<ReaderSlot> slot;
    };

    void startWorkers();
    void stopWorkers();
    void post(int worker, std::function<void(SearchReader &)> job);
    void pump();
    void enqueue(int domainID, bool first);
    void domainListRead(bool ok, const QList<Domain> &domains);
    void recordsRead(int domainID, bool ok, const QVector<IndexedRecord> &records);
    void wakeReaders();
    // Writes the record lists read since the last write, in one transaction.
    void writePending();
    void countIndexed();
    void rebuild();
    void fileChecked(bool intact, const QStringList &types, const QList<QPair<int, QString>> &lines);
    void written(const QList<QPair<IndexedDomain, QVector<IndexedRecord>>> &writes, bool ok, bool damaged);

    // The file's writing connection: records are written on the writer thread,
    // the rest (opening, the domain list) here; the lock keeps them apart.
    SearchStore store;
    QMutex storeLock;
    QThread *writerThread = nullptr;
    QObject *writerAnchor = nullptr;
    // A write under way on the writer thread, and how many domains it holds.
    int writing = 0;
    QSet<QString> seenTypes;
    QMap<int, QString> seenLines;
    QString path;
    SearchAccount account;
    QList<Worker> workers;
    QThread *searchThread = nullptr;
    QObject *searchAnchor = nullptr;
    std::shared_ptr<std::atomic<int>> searchGeneration = std::make_shared<std::atomic<int>>(0);
    ClockTimer *checkTimer = nullptr;
    // The domains of the last domain list (their plans' lines with them).
    QHash<int, Domain> listed;
    // What the file holds of each domain.
    QHash<int, IndexedDomain> known;
    // The domains waiting for a reader, shared with the readers: each free reader
    // takes the first, so that no reader waits for this thread between reads.
    struct SharedQueue
    {
        QMutex mutex;
        std::deque<Domain> domains;
        std::atomic<bool> paused { false };
        std::atomic<bool> yielding { false };
    };
    std::shared_ptr<SharedQueue> shared = std::make_shared<SharedQueue>();
    // Domains waiting or being read.
    QSet<int> handedOut;
    bool wakeNeeded = false;
    // Record lists read and not written yet.
    QList<QPair<IndexedDomain, QVector<IndexedRecord>>> pendingWrites;
    bool writeScheduled = false;
    int indexedCount = 0;
    // Domains changed while they were being read: read again after.
    QSet<int> readAgain;
    bool listReading = false;
    bool listRead = false;
    bool listWanted = false;
    bool forceAll = false;
    bool running = false;
    bool ready = false;
    // Each start() is a session; what readers of an earlier one hand back is dropped.
    int session = 0;
    bool paused = false;
    bool yielding = false;
    bool rebuilt = false;
    qint64 maxAgeSecs = DefaultMaxAgeSecs;
    QDateTime lastUpdate;
    QMetaObject::Connection changes;
};
