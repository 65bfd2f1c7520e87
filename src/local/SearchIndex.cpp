/*
 * Keeps a local file of the account's domains and their records up to date in the background and
 * answers searches from it. The domain list is read first. Domains that look outdated go into a
 * shared queue, reader threads fetch their records, and the results are gathered and written in
 * batches on a writer thread. Workers do their jobs as calls posted to anchor objects and hand
 * results back as queued calls, so the bookkeeping stays on this object's thread. The store is
 * guarded by storeLock and the queue by the shared mutex. start() must have run and fileChecked()
 * must have opened the store before pump() hands out reads.
 */
#include "SearchIndex.h"

#include "Clock.h"
#include "User.h"

#include <QCryptographicHash>
#include <QDir>
#include <QStandardPaths>
#include <QThread>

namespace {

qint64 nowSecs()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Leaves indexedAt unset, since a domain list says nothing about when records were read;
// recordsRead() fills it in and replaces the count.
IndexedDomain indexedFrom(const Domain &dm)
{
    IndexedDomain out;
    out.domainID = dm.domainsID;
    out.name = dm.domains;
    out.groupID = dm.groupID;
    out.recordCount = dm.record;
    return out;
}

} // namespace

SearchIndex::SearchIndex(QObject *parent)
    : QObject(parent)
{ }

// Waiting for the threads here matters: their jobs hold a plain pointer to this object.
SearchIndex::~SearchIndex()
{
    stop();
}

// The address is lowercased, so two spellings of one e-mail share a file. The newline keeps the
// two parts apart, so that "ab" + "c" and "a" + "bc" give different keys. 32 hex digits are the
// first 16 bytes of the digest.
QString SearchIndex::fileFor(const User &account, const QString &folder)
{
    const QString base = folder.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/search")
        : folder;
    // One file per account of each service: the name says which without naming it.
    const QByteArray key = (account.apiBaseUrl + QLatin1Char('\n') + account.email.toLower()).toUtf8();
    const QString name
        = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(32));
    return QDir(base).filePath(QStringLiteral("index-") + name + QStringLiteral(".sqlite"));
}

// Returns before the file has been looked at: ready stays false until fileChecked() has run, and
// pump() does nothing until then. Calling it while running ends the earlier run first.
bool SearchIndex::start(User &client, const QString &folder)
{
    stop();
    path = fileFor(client, folder);
    rebuilt = false;
    account.email = client.email;
    account.apiKey = client.apiKey;
    account.apiSecret = client.apiSecret;
    account.apiBaseUrl = client.apiBaseUrl;
    account.siteBaseUrl = client.siteBaseUrl;
    account.endpoints = client.endpoints;
    running = true;
    // Results carry the session they were asked for under. If a read was posted in session 4 and
    // the index has been started again since, its result finds session 5 and is dropped instead of
    // mixing into the new account's data.
    ++session;
    startWorkers();
    // Reading every page of a big file takes a while: on the search thread, before
    // any search that is asked for meanwhile.
    const int own = session;
    const QString file = path;
    QMetaObject::invokeMethod(
        searchAnchor,
        [this, own, file]() {
            const bool intact = SearchStore::check(file);
            QStringList types;
            QList<QPair<int, QString>> lines;
            SearchStore reading;
            if (intact && reading.openForReading(file)) {
                types = reading.types();
                lines = reading.lines();
            }
            QMetaObject::invokeMethod(
                this,
                [this, own, intact, types, lines]() {
                    if (own == session)
                        fileChecked(intact, types, lines);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    // The client's own changes: the domain is read again at once.
    changes = connect(&client, &User::domainChanged, this, &SearchIndex::readDomain);
    checkTimer = new ClockTimer(this);
    connect(checkTimer, &ClockTimer::timeout, this, &SearchIndex::checkDomains);
    checkTimer->start(CheckIntervalMs);
    listWanted = true;
    emit progressChanged();
    return true;
}

// Second half of start(), back on this object's thread. It opens the store, loads what is known
// and sets ready, which lets pump() work. If the store does not open, ready stays false and no
// domain is read in this run.
void SearchIndex::fileChecked(bool intact, const QStringList &types, const QList<QPair<int, QString>> &lines)
{
    bool remade = false;
    {
        QMutexLocker lock(&storeLock);
        if (!store.open(path, &remade, false)) {
            emit progressChanged();
            return;
        }
        known = store.domains();
    }
    rebuilt = !intact || remade;
    ready = true;
    seenTypes = QSet<QString>(types.begin(), types.end());
    for (const auto &line : lines)
        seenLines.insert(line.first, line.second);
    countIndexed();
    // The newest read time of the stored domains becomes the last update. Times of 0 mean never
    // read and are passed over: 0, 100 and 250 give 250.
    for (const IndexedDomain &dm : qAsConst(known))
        if (dm.indexedAt > 0 && (!lastUpdate.isValid() || dm.indexedAt > lastUpdate.toSecsSinceEpoch()))
            lastUpdate = QDateTime::fromSecsSinceEpoch(dm.indexedAt);
    emit opened();
    checkDomains();
    emit progressChanged();
}

// Order matters: the threads are waited for before the store is closed, so the writer cannot be
// inside a transaction on it, and the state is cleared only when no reader can still take from the
// queue. Calling it when not running does nothing.
void SearchIndex::stop()
{
    if (!running)
        return;
    running = false;
    ready = false;
    disconnect(changes);
    delete checkTimer;
    checkTimer = nullptr;
    stopWorkers();
    {
        QMutexLocker lock(&storeLock);
        store.close();
    }
    writing = 0;
    seenTypes.clear();
    seenLines.clear();
    listed.clear();
    known.clear();
    {
        QMutexLocker lock(&shared->mutex);
        shared->domains.clear();
    }
    handedOut.clear();
    wakeNeeded = false;
    pendingWrites.clear();
    writeScheduled = false;
    indexedCount = 0;
    readAgain.clear();
    listReading = listRead = listWanted = forceAll = false;
    lastUpdate = QDateTime();
}

void SearchIndex::startWorkers()
{
    for (int i = 0; i < Readers; ++i) {
        Worker worker;
        worker.thread = new QThread;
        worker.thread->setObjectName(QStringLiteral("search reader %1").arg(i));
        worker.anchor = new QObject;
        worker.anchor->moveToThread(worker.thread);
        worker.slot = std::make_shared<ReaderSlot>();
        // The reader (and its connections) goes on its own thread, as that ends.
        auto slot = worker.slot;
        // The direct connection runs this on the ending thread itself. A queued call would need
        // that thread's event loop, which is over by then.
        connect(
            worker.thread, &QThread::finished, worker.anchor,
            [slot]() {
                slot->jobs.clear();
                slot->reader.reset();
            },
            Qt::DirectConnection);
        // Reading runs on what the processor has to spare: the window's own work
        // (and a user's search) always goes first (SCHED_IDLE on Linux).
        worker.thread->start(QThread::IdlePriority);
        workers.append(worker);
    }
    searchThread = new QThread;
    searchThread->setObjectName(QStringLiteral("search"));
    searchAnchor = new QObject;
    searchAnchor->moveToThread(searchThread);
    searchThread->start();
    writerThread = new QThread;
    writerThread->setObjectName(QStringLiteral("search writer"));
    writerAnchor = new QObject;
    writerAnchor->moveToThread(writerThread);
    writerThread->start(QThread::IdlePriority);
}

// All threads are told to end before the first is waited for, so they wind down side by side and
// the wait is about as long as the slowest. The interruption request ends the job loops, quit()
// ends the event loops.
void SearchIndex::stopWorkers()
{
    // A search or a read under way ends at its next wait.
    searchGeneration->fetch_add(1);
    QList<QThread *> threads;
    for (const Worker &worker : qAsConst(workers))
        threads.append(worker.thread);
    threads.append(searchThread);
    threads.append(writerThread);
    for (QThread *thread : qAsConst(threads)) {
        thread->requestInterruption();
        thread->quit();
    }
    for (QThread *thread : qAsConst(threads))
        thread->wait();
    // Only after wait() has returned: a QThread must not be deleted while it runs, and an anchor
    // must not be deleted while a job runs on it.
    for (const Worker &worker : qAsConst(workers)) {
        delete worker.anchor;
        delete worker.thread;
    }
    delete searchAnchor;
    delete searchThread;
    delete writerAnchor;
    delete writerThread;
    searchAnchor = nullptr;
    searchThread = nullptr;
    writerAnchor = nullptr;
    writerThread = nullptr;
    workers.clear();
}

// Runs a job on the given worker's thread, in the order of posting. If a job handles events while
// it waits, the next call can arrive in the middle of it; working then makes that call only add
// its job, and the outer loop takes it afterwards, so one reader never runs two jobs at once. The
// reader is made by the first job, on the thread that uses it, with the account copied here.
void SearchIndex::post(int worker, std::function<void(SearchReader &)> job)
{
    const Worker &w = workers.at(worker);
    auto slot = w.slot;
    const SearchAccount credentials = account;
    QMetaObject::invokeMethod(
        w.anchor,
        [slot, credentials, job = std::move(job)]() {
            slot->jobs.push_back(job);
            if (slot->working)
                return;
            slot->working = true;
            if (!slot->reader)
                slot->reader = std::make_unique<SearchReader>(credentials);
            while (!slot->jobs.empty() && !QThread::currentThread()->isInterruptionRequested()) {
                const std::function<void(SearchReader &)> next = std::move(slot->jobs.front());
                slot->jobs.pop_front();
                next(*slot->reader);
            }
            slot->working = false;
        },
        Qt::QueuedConnection);
}

int SearchIndex::readsWaiting() const
{
    QMutexLocker lock(&shared->mutex);
    return int(shared->domains.size());
}

// Counts the domains between being queued and being stored. handedOut includes those still waiting
// in the queue: with 5 handed out (3 of them waiting), 4 read but not yet written and 10 being
// written, the result is 19.
int SearchIndex::readsPending() const
{
    return handedOut.size() + pendingWrites.size() + writing;
}

void SearchIndex::countIndexed()
{
    indexedCount = 0;
    for (const IndexedDomain &dm : qAsConst(known))
        if (dm.indexedAt > 0)
            ++indexedCount;
}

void SearchIndex::checkDomains()
{
    if (!running)
        return;
    listWanted = true;
    pump();
}

// forceAll is only a wish: it survives a failed list read and is taken by domainListRead() once a
// list gets through, which then queues every listed domain whatever its age.
void SearchIndex::refreshAll()
{
    if (!running)
        return;
    forceAll = true;
    checkDomains();
}

void SearchIndex::readDomain(int domainID)
{
    if (!running)
        return;
    if (!listed.contains(domainID)) {
        // A domain the index has not seen listed yet: the list first.
        checkDomains();
        return;
    }
    enqueue(domainID, true);
    pump();
}

// A domain is in handedOut from here until recordsRead(), so it is not queued twice. A routine
// request for such a domain is dropped. An urgent one moves it to the front if it still waits:
// with 7, 9, 12 queued, a change to 12 gives 12, 7, 9.
void SearchIndex::enqueue(int domainID, bool first)
{
    const auto it = listed.constFind(domainID);
    if (it == listed.constEnd())
        return;
    QMutexLocker lock(&shared->mutex);
    std::deque<Domain> &waiting = shared->domains;
    if (handedOut.contains(domainID)) {
        if (!first)
            return;
        const auto found = std::find_if(waiting.begin(), waiting.end(),
                                        [domainID](const Domain &dm) { return dm.domainsID == domainID; });
        if (found == waiting.end()) {
            // Being read now, perhaps from before the change: read again after.
            readAgain.insert(domainID);
            return;
        }
        waiting.erase(found);
    }
    handedOut.insert(domainID);
    wakeNeeded = true;
    if (first)
        waiting.push_front(it.value());
    else
        waiting.push_back(it.value());
}

// Stops the taking of further domains, not the work in hand: a domain being read is finished and
// still written.
void SearchIndex::setPaused(bool on)
{
    if (paused == on)
        return;
    paused = on;
    shared->paused = on;
    // The readers stopped taking domains; going on needs them woken.
    wakeNeeded = !on;
    pump();
    emit progressChanged();
}

// Keeps a wake already due, unlike setPaused(), so domains queued while yielding are not
// forgotten. If the index is also paused, pump() returns early and the wake stays due until that
// is lifted too.
void SearchIndex::setYielding(bool on)
{
    if (yielding == on)
        return;
    yielding = on;
    shared->yielding = on;
    wakeNeeded = wakeNeeded || !on;
    pump();
}

// Can be called after any change of state. When it may not work yet it returns without clearing
// listWanted or wakeNeeded, so the request is carried out by a later call.
void SearchIndex::pump()
{
    if (!running || !ready || paused || yielding)
        return;
    // The domain list goes first: it says what to read.
    // It waits on the first worker behind the reads handed to it.
    if (listWanted && !listReading) {
        // Cleared before the read starts, so a check asked for while the list is being read sets
        // it again and leads to one more read afterwards.
        listWanted = false;
        listReading = true;
        const int own = session;
        post(0, [this, own](SearchReader &reader) {
            QList<Domain> domains;
            QString error;
            const bool ok = reader.readDomains(domains, error);
            QMetaObject::invokeMethod(
                this,
                [this, own, ok, domains]() {
                    if (own == session)
                        domainListRead(ok, domains);
                },
                Qt::QueuedConnection);
        });
    }
    wakeReaders();
}

void SearchIndex::wakeReaders()
{
    // Readers at work take what was added themselves; the others are woken once
    // for what was added since the last time.
    if (!std::exchange(wakeNeeded, false))
        return;
    const int own = session;
    auto queue = shared;
    for (int worker = 0; worker < workers.size(); ++worker) {
        // A reader already at work finds the new domains itself; this job then
        // finds the queue empty.
        post(worker, [this, own, queue](SearchReader &reader) {
            for (;;) {
                Domain dm;
                {
                    // Testing the flags and taking the domain happen under one lock, so two
                    // readers cannot get the same domain. The lock is released before the records
                    // are read, or the readers would work one after the other.
                    QMutexLocker lock(&queue->mutex);
                    if (queue->paused || queue->yielding || queue->domains.empty()
                        || QThread::currentThread()->isInterruptionRequested())
                        return;
                    dm = std::move(queue->domains.front());
                    queue->domains.pop_front();
                }
                QVector<IndexedRecord> records;
                QString error;
                const bool ok = reader.readRecords(dm, records, error);
                const int id = dm.domainsID;
                QMetaObject::invokeMethod(
                    this,
                    [this, own, id, ok, records]() {
                        if (own == session)
                            recordsRead(id, ok, records);
                    },
                    Qt::QueuedConnection);
            }
        });
    }
}

void SearchIndex::domainListRead(bool ok, const QList<Domain> &domains)
{
    listReading = false;
    if (!running)
        return;
    // After a failure listed and known keep their old contents, and the domains already queued go
    // on being read while the retry waits.
    if (!ok) {
        Clock::singleShot(RetryMs, this, [this]() { checkDomains(); });
        pump();
        return;
    }
    QList<IndexedDomain> list;
    list.reserve(domains.size());
    // Started afresh so that domains gone from the account drop out: enqueue() then ignores them
    // and writePending() discards their records.
    listed.clear();
    for (const Domain &dm : domains) {
        listed.insert(dm.domainsID, dm);
        list.append(indexedFrom(dm));
    }
    bool damaged = false;
    {
        QMutexLocker lock(&storeLock);
        damaged = !store.storeDomainList(list) && store.damaged();
        if (!damaged)
            known = store.domains();
    }
    if (damaged) {
        rebuild();
        return;
    }
    countIndexed();
    listRead = true;
    const qint64 oldest = nowSecs() - maxAgeSecs;
    const bool all = std::exchange(forceAll, false);
    for (const Domain &dm : domains) {
        // The record count catches changes made elsewhere, but not one record added and another
        // deleted; the age limit catches those later. With a maximum age of 3600 at time 10000, a
        // domain read at 6400 or before is stale, one read at 6401 is not.
        const IndexedDomain stored = known.value(dm.domainsID);
        const bool stale
            = all || stored.indexedAt == 0 || stored.recordCount != dm.record || stored.indexedAt <= oldest;
        if (stale)
            enqueue(dm.domainsID, false);
    }
    emit progressChanged();
    pump();
}

void SearchIndex::recordsRead(int domainID, bool ok, const QVector<IndexedRecord> &records)
{
    // Must come before enqueue() below, which would otherwise take the domain as still being read
    // and only note it in readAgain again. A failed read is not repeated here unless a change came
    // in meanwhile; the domain is judged again at the next list check.
    handedOut.remove(domainID);
    if (!running)
        return;
    if (ok) {
        IndexedDomain dm = indexedFrom(listed.value(domainID));
        dm.indexedAt = nowSecs();
        // The count as read now: the domain list may be older than the records.
        dm.recordCount = records.size();
        pendingWrites.append({ dm, records });
        // Everything that arrives within WriteDelayMs goes into one transaction:
        // a transaction a domain would cost more than the reads.
        if (!writeScheduled) {
            writeScheduled = true;
            Clock::singleShot(WriteDelayMs, this, [this]() { writePending(); });
        }
    } else if (readAgain.remove(domainID)) {
        enqueue(domainID, true);
    }
    pump();
}

// Returning while a write is under way loses nothing, because written() schedules another round
// when pendingWrites is not empty.
void SearchIndex::writePending()
{
    writeScheduled = false;
    // One write at a time; what arrives meanwhile goes with the next.
    if (!running || writing > 0 || pendingWrites.isEmpty())
        return;
    QList<QPair<IndexedDomain, QVector<IndexedRecord>>> writes;
    for (auto &write : std::exchange(pendingWrites, {})) {
        // A domain that left the account while it was read stays out.
        if (listed.contains(write.first.domainID))
            writes.append(std::move(write));
    }
    if (writes.isEmpty())
        return;
    writing = writes.size();
    const int own = session;
    SearchStore *file = &store;
    QMutex *lock = &storeLock;
    QMetaObject::invokeMethod(
        writerAnchor,
        [this, own, file, lock, writes]() {
            bool ok = false;
            bool damaged = false;
            {
                // Held for the whole transaction, so this object's thread waits here too when it
                // stores a domain list or calls recordCount().
                QMutexLocker locked(lock);
                ok = file->storeRecords(writes);
                damaged = !ok && file->damaged();
            }
            QMetaObject::invokeMethod(
                this,
                [this, own, writes, ok, damaged]() {
                    if (own == session)
                        written(writes, ok, damaged);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

// Only a successful write changes known. After a failed one the old entry stays, and the next list
// check decides by it. Domains changed during their read are queued again in either case.
void SearchIndex::written(const QList<QPair<IndexedDomain, QVector<IndexedRecord>>> &writes, bool ok,
                          bool damaged)
{
    writing = 0;
    if (!running)
        return;
    if (damaged) {
        rebuild();
        return;
    }
    for (const auto &write : writes) {
        const IndexedDomain &dm = write.first;
        if (ok) {
            // Tested before known is updated, so a domain counts once: reading it again leaves
            // indexedCount as it was.
            if (known.value(dm.domainID).indexedAt == 0)
                ++indexedCount;
            known.insert(dm.domainID, dm);
            lastUpdate = QDateTime::fromSecsSinceEpoch(dm.indexedAt);
            // These sets only grow during a run: a type whose last record was deleted is still
            // offered until the index is started again.
            for (const IndexedRecord &r : write.second) {
                seenTypes.insert(r.type);
                seenLines.insert(r.lineID, r.line);
            }
            emit domainIndexed(dm.domainID);
        }
        if (readAgain.remove(dm.domainID))
            enqueue(dm.domainID, true);
    }
    if (!pendingWrites.isEmpty() && !writeScheduled) {
        writeScheduled = true;
        Clock::singleShot(WriteDelayMs, this, [this]() { writePending(); });
    }
    emit progressChanged();
    pump();
}

void SearchIndex::rebuild()
{
    // The file went bad while in use: it is not trusted, and every domain is read
    // into a new one.
    bool opened = false;
    {
        QMutexLocker lock(&storeLock);
        store.close();
        SearchStore::remove(path);
        opened = store.open(path, nullptr, false);
    }
    if (!opened) {
        emit progressChanged();
        return;
    }
    rebuilt = true;
    known.clear();
    indexedCount = 0;
    refreshAll();
    emit progressChanged();
}

// Having nothing left to read is not enough: if 40 domains are known and one could not be read,
// indexedCount is 39 and the index counts as incomplete.
bool SearchIndex::isComplete() const
{
    return ready && listRead && readsPending() == 0 && indexedCount == known.size();
}

int SearchIndex::recordCount()
{
    QMutexLocker lock(&storeLock);
    return store.recordCount();
}

QStringList SearchIndex::types() const
{
    QStringList sorted(seenTypes.begin(), seenTypes.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

QList<QPair<int, QString>> SearchIndex::lines() const
{
    QList<QPair<int, QString>> all;
    for (auto it = seenLines.constBegin(); it != seenLines.constEnd(); ++it)
        all.append({ it.key(), it.value() });
    return all;
}

// Returns the number that found() and searchFinished() carry for this search. Raising the counter
// makes the search before it outdated. When the index is not running the failure is still reported
// through the event loop, so the caller has the number before the signal comes.
int SearchIndex::search(const SearchQuery &query)
{
    const int generation = searchGeneration->fetch_add(1) + 1;
    if (!running || !searchAnchor) {
        QMetaObject::invokeMethod(
            this, [this, generation]() { emit searchFinished(generation, 0, true, true); },
            Qt::QueuedConnection);
        return generation;
    }
    // Fixed at the moment of asking: domains stored while the search runs do not change what it
    // reports.
    const bool partial = !isComplete();
    const QString file = path;
    auto current = searchGeneration;
    // The index outlives its search thread (stop() waits for it), so what the
    // thread posts back finds it; a search replaced meanwhile is dropped here.
    SearchIndex *self = this;
    QMetaObject::invokeMethod(
        searchAnchor,
        [self, file, query, generation, current, partial]() {
            // A search that was replaced while it waited behind another ends here, without opening
            // the file.
            if (current->load() != generation)
                return;
            // A store object of its own, used without storeLock, so a search does not queue behind
            // the writer for that lock.
            SearchStore reading;
            int matches = 0;
            bool ok = reading.openForReading(file);
            ok = ok
                && reading.search(
                    query, MostResults,
                    [&](const QVector<IndexedRecord> &batch) {
                        matches += batch.size();
                        QMetaObject::invokeMethod(
                            self,
                            [self, generation, current, batch]() {
                                // Tested again on delivery, since the search may have been
                                // replaced after the batch was posted.
                                if (current->load() == generation)
                                    emit self->found(generation, batch);
                            },
                            Qt::QueuedConnection);
                        return true;
                    },
                    current.get(), generation);
            if (current->load() != generation)
                return;
            QMetaObject::invokeMethod(
                self,
                [self, generation, current, matches, ok, partial]() {
                    if (current->load() == generation)
                        emit self->searchFinished(generation, matches, !ok, partial);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return generation;
}

// Raises the number without starting anything, so a search handed to the search thread becomes
// outdated. It sends no searchFinished() after this, so callers must not wait for one.
void SearchIndex::cancelSearch()
{
    searchGeneration->fetch_add(1);
}
