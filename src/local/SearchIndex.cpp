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

SearchIndex::~SearchIndex()
{
    stop();
}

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

bool SearchIndex::start(User &client, const QString &folder)
{
    stop();
    path = fileFor(client, folder);
    if (!store.open(path, &rebuilt))
        return false;
    account.email = client.email;
    account.apiKey = client.apiKey;
    account.apiSecret = client.apiSecret;
    account.apiBaseUrl = client.apiBaseUrl;
    account.siteBaseUrl = client.siteBaseUrl;
    account.endpoints = client.endpoints;
    known = store.domains();
    for (const IndexedDomain &dm : qAsConst(known))
        if (dm.indexedAt > 0 && (!lastUpdate.isValid() || dm.indexedAt > lastUpdate.toSecsSinceEpoch()))
            lastUpdate = QDateTime::fromSecsSinceEpoch(dm.indexedAt);
    running = true;
    ++session;
    startWorkers();
    // The client's own changes: the domain is read again at once.
    changes = connect(&client, &User::domainChanged, this, &SearchIndex::readDomain);
    checkTimer = new ClockTimer(this);
    connect(checkTimer, &ClockTimer::timeout, this, &SearchIndex::checkDomains);
    checkTimer->start(CheckIntervalMs);
    checkDomains();
    emit progressChanged();
    return true;
}

void SearchIndex::stop()
{
    if (!running)
        return;
    running = false;
    disconnect(changes);
    delete checkTimer;
    checkTimer = nullptr;
    stopWorkers();
    store.close();
    listed.clear();
    known.clear();
    queue.clear();
    queued.clear();
    busy.clear();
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
        worker.reader = std::make_shared<std::unique_ptr<SearchReader>>();
        // The reader (and its connections) goes on its own thread, as that ends.
        auto reader = worker.reader;
        connect(
            worker.thread, &QThread::finished, worker.anchor, [reader]() { reader->reset(); },
            Qt::DirectConnection);
        worker.thread->start();
        workers.append(worker);
    }
    searchThread = new QThread;
    searchThread->setObjectName(QStringLiteral("search"));
    searchAnchor = new QObject;
    searchAnchor->moveToThread(searchThread);
    searchThread->start();
}

void SearchIndex::stopWorkers()
{
    // A search or a read under way ends at its next wait.
    searchGeneration->fetch_add(1);
    QList<QThread *> threads;
    for (const Worker &worker : qAsConst(workers))
        threads.append(worker.thread);
    threads.append(searchThread);
    for (QThread *thread : qAsConst(threads))
        thread->quit();
    for (QThread *thread : qAsConst(threads))
        thread->wait();
    for (const Worker &worker : qAsConst(workers)) {
        delete worker.anchor;
        delete worker.thread;
    }
    delete searchAnchor;
    delete searchThread;
    searchAnchor = nullptr;
    searchThread = nullptr;
    workers.clear();
}

void SearchIndex::post(int worker, std::function<void(SearchReader &)> job)
{
    const Worker &w = workers.at(worker);
    auto reader = w.reader;
    const SearchAccount credentials = account;
    QMetaObject::invokeMethod(
        w.anchor,
        [reader, credentials, job = std::move(job)]() {
            if (!*reader)
                *reader = std::make_unique<SearchReader>(credentials);
            job(**reader);
        },
        Qt::QueuedConnection);
}

int SearchIndex::idleWorker() const
{
    for (int i = 0; i < workers.size(); ++i) {
        if (!busy.contains(i) && !(listReading && i == 0))
            return i;
    }
    return -1;
}

void SearchIndex::checkDomains()
{
    if (!running)
        return;
    listWanted = true;
    pump();
}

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
    if (busy.key(domainID, -1) >= 0)
        readAgain.insert(domainID);
    else
        enqueue(domainID, true);
    pump();
}

void SearchIndex::enqueue(int domainID, bool first)
{
    if (queued.contains(domainID)) {
        if (!first)
            return;
        queue.removeOne(domainID);
    }
    queued.insert(domainID);
    if (first)
        queue.prepend(domainID);
    else
        queue.append(domainID);
}

void SearchIndex::setPaused(bool on)
{
    if (paused == on)
        return;
    paused = on;
    pump();
    emit progressChanged();
}

void SearchIndex::pump()
{
    if (!running || paused)
        return;
    // The domain list goes first: it says what to read.
    if (listWanted && !listReading && !busy.contains(0)) {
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
    int worker = -1;
    while (!queue.isEmpty() && (worker = idleWorker()) >= 0) {
        const int domainID = queue.takeFirst();
        queued.remove(domainID);
        const auto it = listed.constFind(domainID);
        if (it == listed.constEnd())
            continue;
        busy.insert(worker, domainID);
        const Domain dm = it.value();
        const int own = session;
        post(worker, [this, own, worker, dm](SearchReader &reader) {
            QVector<IndexedRecord> records;
            QString error;
            const bool ok = reader.readRecords(dm, records, error);
            const int id = dm.domainsID;
            QMetaObject::invokeMethod(
                this,
                [this, own, worker, id, ok, records]() {
                    if (own == session)
                        recordsRead(worker, id, ok, records);
                },
                Qt::QueuedConnection);
        });
    }
}

void SearchIndex::domainListRead(bool ok, const QList<Domain> &domains)
{
    listReading = false;
    if (!running)
        return;
    if (!ok) {
        Clock::singleShot(RetryMs, this, [this]() { checkDomains(); });
        pump();
        return;
    }
    QList<IndexedDomain> list;
    list.reserve(domains.size());
    listed.clear();
    for (const Domain &dm : domains) {
        listed.insert(dm.domainsID, dm);
        list.append(indexedFrom(dm));
    }
    if (!store.storeDomainList(list) && store.damaged()) {
        rebuild();
        return;
    }
    known = store.domains();
    listRead = true;
    const qint64 oldest = nowSecs() - maxAgeSecs;
    const bool all = std::exchange(forceAll, false);
    for (const Domain &dm : domains) {
        const IndexedDomain stored = known.value(dm.domainsID);
        const bool stale
            = all || stored.indexedAt == 0 || stored.recordCount != dm.record || stored.indexedAt <= oldest;
        if (stale)
            enqueue(dm.domainsID, false);
    }
    emit progressChanged();
    pump();
}

void SearchIndex::recordsRead(int worker, int domainID, bool ok, const QVector<IndexedRecord> &records)
{
    busy.remove(worker);
    if (!running)
        return;
    if (ok) {
        IndexedDomain dm = indexedFrom(listed.value(domainID));
        dm.indexedAt = nowSecs();
        // The count as read now: the domain list may be older than the records.
        dm.recordCount = records.size();
        if (store.storeRecords(dm, records)) {
            known.insert(domainID, dm);
            lastUpdate = QDateTime::fromSecsSinceEpoch(dm.indexedAt);
            emit domainIndexed(domainID);
        } else if (store.damaged()) {
            rebuild();
            return;
        }
    }
    if (readAgain.remove(domainID))
        enqueue(domainID, true);
    emit progressChanged();
    pump();
}

void SearchIndex::rebuild()
{
    // The file went bad while in use: it is not trusted, and every domain is read
    // into a new one.
    store.close();
    if (!store.open(path, &rebuilt)) {
        emit progressChanged();
        return;
    }
    rebuilt = true;
    known.clear();
    refreshAll();
    emit progressChanged();
}

int SearchIndex::domainsIndexed() const
{
    int count = 0;
    for (const IndexedDomain &dm : known)
        if (dm.indexedAt > 0)
            ++count;
    return count;
}

bool SearchIndex::isComplete() const
{
    return listRead && queue.isEmpty() && busy.isEmpty() && domainsIndexed() == known.size();
}

int SearchIndex::recordCount()
{
    return store.recordCount();
}

int SearchIndex::search(const SearchQuery &query)
{
    const int generation = searchGeneration->fetch_add(1) + 1;
    if (!running || !searchAnchor) {
        QMetaObject::invokeMethod(
            this, [this, generation]() { emit searchFinished(generation, 0, true, true); },
            Qt::QueuedConnection);
        return generation;
    }
    const bool partial = !isComplete();
    const QString file = path;
    auto current = searchGeneration;
    // The index outlives its search thread (stop() waits for it), so what the
    // thread posts back finds it; a search replaced meanwhile is dropped here.
    SearchIndex *self = this;
    QMetaObject::invokeMethod(
        searchAnchor,
        [self, file, query, generation, current, partial]() {
            if (current->load() != generation)
                return;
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

void SearchIndex::cancelSearch()
{
    searchGeneration->fetch_add(1);
}
