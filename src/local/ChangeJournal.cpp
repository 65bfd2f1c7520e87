#include "ChangeJournal.h"

#include "Clock.h"

#include <QDataStream>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTimer>
#include <condition_variable>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace {

const char *const schema = R"sql(
CREATE TABLE IF NOT EXISTS entries (
    id INTEGER PRIMARY KEY,
    at INTEGER NOT NULL,
    account TEXT NOT NULL,
    run TEXT NOT NULL DEFAULT '',
    kind TEXT NOT NULL,
    domain_id INTEGER NOT NULL DEFAULT 0,
    domain TEXT NOT NULL DEFAULT '',
    record_id INTEGER NOT NULL DEFAULT 0,
    group_id INTEGER NOT NULL DEFAULT 0,
    search TEXT NOT NULL DEFAULT '',
    before TEXT NOT NULL DEFAULT '',
    after TEXT NOT NULL DEFAULT '',
    outcome INTEGER NOT NULL DEFAULT 0,
    new_id INTEGER NOT NULL DEFAULT 0,
    code INTEGER NOT NULL DEFAULT 0,
    message TEXT NOT NULL DEFAULT '',
    settled_at INTEGER NOT NULL DEFAULT 0,
    undoes INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS entries_in_doubt ON entries (account, domain_id) WHERE outcome = 0;
CREATE INDEX IF NOT EXISTS entries_by_run ON entries (run) WHERE run <> '';
CREATE INDEX IF NOT EXISTS entries_by_domain ON entries (domain);
CREATE INDEX IF NOT EXISTS entries_by_undone ON entries (undoes) WHERE undoes <> 0;
CREATE TABLE IF NOT EXISTS counters (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
)sql";

const char *const entryColumns
    = "id, at, account, run, kind, domain_id, domain, record_id, group_id, before, "
      "after, outcome, new_id, code, message, settled_at, undoes";

QString columnText(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

QJsonObject columnObject(sqlite3_stmt *statement, int column)
{
    const auto *bytes = static_cast<const char *>(sqlite3_column_blob(statement, column));
    if (!bytes)
        return QJsonObject();
    return QJsonDocument::fromJson(QByteArray(bytes, sqlite3_column_bytes(statement, column))).object();
}

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    sqlite3_bind_text(statement, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
}

JournalEntry readEntry(sqlite3_stmt *statement)
{
    JournalEntry entry;
    entry.id = sqlite3_column_int64(statement, 0);
    entry.at = sqlite3_column_int64(statement, 1);
    entry.account = columnText(statement, 2);
    entry.runID = columnText(statement, 3);
    entry.kind = columnText(statement, 4);
    entry.domainID = sqlite3_column_int(statement, 5);
    entry.domain = columnText(statement, 6);
    entry.recordID = sqlite3_column_int(statement, 7);
    entry.groupID = sqlite3_column_int(statement, 8);
    entry.before = columnObject(statement, 9);
    entry.after = columnObject(statement, 10);
    entry.outcome = static_cast<ChangeOutcome>(sqlite3_column_int(statement, 11));
    entry.newID = sqlite3_column_int(statement, 12);
    entry.code = sqlite3_column_int(statement, 13);
    entry.message = columnText(statement, 14);
    entry.settledAt = sqlite3_column_int64(statement, 15);
    entry.undoes = sqlite3_column_int64(statement, 16);
    return entry;
}

// The hosts and values an entry is found by, lower case.
QString searchText(const ChangeIntent &intent)
{
    QStringList parts;
    for (const QJsonObject *state : { &intent.before, &intent.after }) {
        for (const char *key : { "host", "value", "domain", "groupName" }) {
            const QString text = state->value(QLatin1String(key)).toString();
            if (!text.isEmpty())
                parts << text;
        }
    }
    return parts.join(QLatin1Char(' ')).toLower();
}

struct Statement
{
    sqlite3_stmt *statement;
    ~Statement() { sqlite3_finalize(statement); }
    operator sqlite3_stmt *() const { return statement; }
};

// The log is copied into the file once it holds this many pages.
constexpr int checkpointPages = 1000;

// IDs taken from the database at a time.
constexpr int idBlock = 64;
// Entries and outcomes are committed this long after the first of them came,
// or at once when this many are waiting.
constexpr int flushDelayMs = 100;
constexpr size_t flushCount = 256;

void bindBytes(sqlite3_stmt *statement, int index, const QByteArray &bytes)
{
    sqlite3_bind_text(statement, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
}

QByteArray objectBytes(const QJsonObject &object)
{
    return object.isEmpty() ? QByteArray() : QJsonDocument(object).toJson(QJsonDocument::Compact);
}

} // namespace

struct ChangeJournal::Pending
{
    qint64 id = 0;
    // An entry (with its outcome once that came), or only the outcome of an
    // entry in the database already.
    bool isEntry = false;
    qint64 at = 0;
    QByteArray account, run, kind, domain, search, before, after;
    qint32 domainID = 0, recordID = 0, groupID = 0;
    bool finished = false;
    ChangeResult result;

    // What the log keeps: an entry as begin() wrote it, and an outcome.
    QByteArray entryRecord() const
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_15);
        out << quint8('E') << id << at << account << run << kind << domainID << domain << recordID << groupID
            << search << before << after;
        return bytes;
    }
    static QByteArray outcomeRecord(qint64 id, const ChangeResult &result)
    {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_15);
        out << quint8('O') << id << qint32(result.outcome) << qint32(result.newID) << qint32(result.code)
            << result.message.toUtf8();
        return bytes;
    }
    // Reads a record of the log back; false for one it cannot read.
    bool read(const QByteArray &record)
    {
        QDataStream in(record);
        in.setVersion(QDataStream::Qt_5_15);
        quint8 type = 0;
        in >> type >> id;
        if (type == 'E') {
            isEntry = true;
            in >> at >> account >> run >> kind >> domainID >> domain >> recordID >> groupID >> search
                >> before >> after;
        } else if (type == 'O') {
            qint32 outcome = 0, newID = 0, code = 0;
            QByteArray message;
            in >> outcome >> newID >> code >> message;
            if (outcome < int(ChangeOutcome::InDoubt) || outcome > int(ChangeOutcome::NotApplied))
                return false;
            finished = true;
            result.outcome = ChangeOutcome(outcome);
            result.newID = newID;
            result.code = code;
            result.message = QString::fromUtf8(message);
        } else {
            return false;
        }
        return in.status() == QDataStream::Ok && id > 0;
    }
};

// A connection of its own on a thread of its own: it copies the log into the
// file (a passive checkpoint, which never holds up a writer) when the main
// connection's log has grown, and flushes the file there instead of in the
// middle of a change.
struct ChangeJournal::Checkpointer
{
    std::mutex mutex;
    std::condition_variable wake;
    bool wanted = false;
    bool stopping = false;
    // The log's length at which the next copy is asked for (main thread only).
    int nextAt = checkpointPages;
    sqlite3 *db = nullptr;
    std::thread thread;

    bool start(const QString &path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX,
                            nullptr)
            != SQLITE_OK)
            return false;
        sqlite3_busy_timeout(db, 5000);
        thread = std::thread([this] { run(); });
        return true;
    }
    void run()
    {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return wanted || stopping; });
            if (stopping)
                return;
            wanted = false;
            lock.unlock();
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            lock.lock();
        }
    }
    void request()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            wanted = true;
        }
        wake.notify_one();
    }
    ~Checkpointer()
    {
        {
            const std::lock_guard<std::mutex> lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        if (thread.joinable())
            thread.join();
        sqlite3_close(db);
    }
};

ChangeJournal::ChangeJournal() = default;

ChangeJournal::~ChangeJournal()
{
    close();
}

QString ChangeJournal::defaultPath()
{
    const QString configured = qEnvironmentVariable("ZONARY_JOURNAL");
    if (!configured.isEmpty())
        return configured;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/zonary/journal.db");
}

bool ChangeJournal::open(const QString &path)
{
    close();
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        lastError = QStringLiteral("cannot make %1").arg(info.absolutePath());
        return false;
    }
    // Owner-only from the first byte on: the file is made empty with those
    // permissions before SQLite opens it (its -wal and -shm files take the
    // main file's permissions).
    if (!info.exists()) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) {
            lastError = file.errorString();
            return false;
        }
    }
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr)
        != SQLITE_OK) {
        lastError = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
        close();
        return false;
    }
    sqlite3_busy_timeout(db, 5000);
    // Write-ahead log; a commit survives the process being killed at any point.
    // Reads of the whole journal (the history page, a search) go through the
    // file mapped into memory rather than a read call per page.
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL")
        || !exec("PRAGMA mmap_size=1073741824") || !exec(schema)) {
        close();
        return false;
    }
    // The log is copied into the file by the checkpointer, not by the commit
    // that finds it long.
    auto copier = std::make_unique<Checkpointer>();
    if (exec("PRAGMA wal_autocheckpoint=0") && copier->start(path)) {
        checkpointer = std::move(copier);
        sqlite3_wal_hook(
            db,
            [](void *copier, sqlite3 *writer, const char *, int pages) {
                // Once for every checkpointPages the log grew by, not at every
                // commit while a copy is under way; a log that started again
                // starts the count again.
                auto *checkpoints = static_cast<Checkpointer *>(copier);
                // Changes without a pause leave the thread's copy behind and the
                // log is never started again: here the writer copies it itself,
                // so that the log stays short.
                if (pages >= 4 * checkpointPages) {
                    sqlite3_wal_checkpoint_v2(writer, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
                    checkpoints->nextAt = checkpointPages;
                    return SQLITE_OK;
                }
                if (pages < checkpoints->nextAt - checkpointPages)
                    checkpoints->nextAt = checkpointPages;
                if (pages >= checkpoints->nextAt) {
                    checkpoints->nextAt = pages + checkpointPages;
                    checkpoints->request();
                }
                return SQLITE_OK;
            },
            checkpointer.get());
    } else {
        exec("PRAGMA wal_autocheckpoint=1000");
    }
    // An entry a client left in its log may be in the database already (the
    // client ended between the commit and the emptying of its log).
    insertStatement
        = prepare("INSERT OR IGNORE INTO entries (id, at, account, run, kind, domain_id, domain, record_id, "
                  "group_id, search, before, after) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    finishStatement = prepare("UPDATE entries SET outcome = ?, new_id = ?, code = ?, message = ?, "
                              "settled_at = ? WHERE id = ?");
    if (!insertStatement || !finishStatement) {
        close();
        return false;
    }
    filePath = path;
    takeLeftovers();
    // Without a log of its own (none can be made here), every entry is
    // committed before its change is sent.
    log.create(path);
    return true;
}

void ChangeJournal::takeLeftovers()
{
    JournalLog::takeLeftovers(filePath, [this](const QList<QByteArray> &records) {
        const Statement settled { prepare("UPDATE entries SET outcome = ?, new_id = ?, code = ?, message = ? "
                                          "WHERE id = ? AND outcome = 0") };
        if (!settled.statement || !exec("BEGIN IMMEDIATE"))
            return false;
        for (const QByteArray &record : records) {
            Pending left;
            if (!left.read(record))
                break;
            if (left.isEntry) {
                writePending(left);
                continue;
            }
            // An outcome the database may have had, and settled since.
            sqlite3_reset(settled);
            sqlite3_bind_int(settled, 1, int(left.result.outcome));
            sqlite3_bind_int(settled, 2, left.result.newID);
            sqlite3_bind_int(settled, 3, left.result.code);
            bindText(settled, 4, left.result.message);
            sqlite3_bind_int64(settled, 5, left.id);
            sqlite3_step(settled);
        }
        if (exec("COMMIT"))
            return true;
        exec("ROLLBACK");
        return false;
    });
}

void ChangeJournal::close()
{
    flush();
    flushContext.reset();
    flushScheduled = false;
    // What could not be committed stays in the log for the next start.
    if (pending.empty())
        log.remove();
    else
        log.release();
    pending.clear();
    sentHere.clear();
    nextID = blockEnd = 0;
    sqlite3_finalize(insertStatement);
    sqlite3_finalize(finishStatement);
    insertStatement = nullptr;
    finishStatement = nullptr;
    if (db)
        sqlite3_wal_hook(db, nullptr, nullptr);
    checkpointer.reset();
    if (db)
        sqlite3_close(db);
    db = nullptr;
}

bool ChangeJournal::exec(const char *sql)
{
    char *message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK)
        return true;
    lastError = QString::fromUtf8(message ? message : sqlite3_errmsg(db));
    sqlite3_free(message);
    return false;
}

sqlite3_stmt *ChangeJournal::prepare(const char *sql) const
{
    sqlite3_stmt *statement = nullptr;
    if (!db || sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK) {
        const_cast<ChangeJournal *>(this)->lastError
            = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("not open");
        return nullptr;
    }
    return statement;
}

// ---- writing

qint64 ChangeJournal::takeID()
{
    if (nextID > 0 && nextID < blockEnd)
        return nextID++;
    // Past every entry in the database (also those written without the
    // counter) and every block given out before.
    if (!exec("BEGIN IMMEDIATE"))
        return 0;
    qint64 first = 0;
    {
        const Statement next { prepare(
            "SELECT max(coalesce((SELECT value FROM counters WHERE name = 'next_id'), 1), "
            "coalesce((SELECT max(id) FROM entries), 0) + 1)") };
        if (next.statement && sqlite3_step(next) == SQLITE_ROW)
            first = sqlite3_column_int64(next, 0);
        const Statement taken { prepare(
            "INSERT OR REPLACE INTO counters (name, value) VALUES ('next_id', ?)") };
        if (first <= 0 || !taken.statement) {
            exec("ROLLBACK");
            return 0;
        }
        sqlite3_bind_int64(taken, 1, first + idBlock);
        if (sqlite3_step(taken) != SQLITE_DONE) {
            lastError = QString::fromUtf8(sqlite3_errmsg(db));
            exec("ROLLBACK");
            return 0;
        }
    }
    if (!exec("COMMIT")) {
        exec("ROLLBACK");
        return 0;
    }
    nextID = first + 1;
    blockEnd = first + idBlock;
    return first;
}

qint64 ChangeJournal::begin(const ChangeIntent &intent)
{
    if (!insertStatement)
        return -1;
    Pending entry;
    entry.id = takeID();
    if (entry.id <= 0)
        return -1;
    entry.isEntry = true;
    entry.at = Clock::msecsSinceEpoch();
    entry.account = intent.account.toUtf8();
    entry.run = intent.runID.toUtf8();
    entry.kind = intent.kind.toUtf8();
    entry.domainID = intent.domainID;
    entry.domain = intent.domain.toUtf8();
    entry.recordID = intent.recordID;
    entry.groupID = intent.groupID;
    entry.search = searchText(intent).toUtf8();
    entry.before = objectBytes(intent.before);
    entry.after = objectBytes(intent.after);
    // In the log (or, without one, in the database) before the change is sent:
    // a client that ends before the answer leaves it in doubt, as it was
    // written.
    const bool logged = log.append(entry.entryRecord());
    pending.push_back(entry);
    if (!logged) {
        flush();
        if (!pending.empty()) {
            pending.pop_back();
            return -1;
        }
    } else if (pending.size() >= flushCount) {
        flush();
    } else {
        flushSoon();
    }
    lastBegun = entry.id;
    sentHere.insert(entry.id, Clock::now());
    return lastBegun;
}

void ChangeJournal::finish(qint64 entryID, const ChangeResult &result)
{
    if (!finishStatement || entryID <= 0)
        return;
    // A client that ends before this reaches the log leaves the entry in
    // doubt, which the next read of the service's state settles.
    log.append(Pending::outcomeRecord(entryID, result));
    if (result.outcome != ChangeOutcome::InDoubt)
        sentHere.remove(entryID);
    for (auto it = pending.rbegin(); it != pending.rend(); ++it) {
        if (it->isEntry && it->id == entryID) {
            it->finished = true;
            it->result = result;
            flushSoon();
            return;
        }
    }
    Pending outcome;
    outcome.id = entryID;
    outcome.finished = true;
    outcome.result = result;
    pending.push_back(outcome);
    flushSoon();
}

void ChangeJournal::flushSoon()
{
    // A timer of simulated time that a test left behind would never fire.
    if (flushScheduled && flushSimulated == Clock::isSimulated())
        return;
    flushContext = std::make_unique<QObject>();
    flushScheduled = true;
    flushSimulated = Clock::isSimulated();
    Clock::singleShot(flushDelayMs, flushContext.get(), [this] {
        flushScheduled = false;
        flush();
    });
}

bool ChangeJournal::writePending(const Pending &item)
{
    if (item.isEntry) {
        sqlite3_stmt *s = insertStatement;
        sqlite3_reset(s);
        sqlite3_bind_int64(s, 1, item.id);
        sqlite3_bind_int64(s, 2, item.at);
        bindBytes(s, 3, item.account);
        bindBytes(s, 4, item.run);
        bindBytes(s, 5, item.kind);
        sqlite3_bind_int(s, 6, item.domainID);
        bindBytes(s, 7, item.domain);
        sqlite3_bind_int(s, 8, item.recordID);
        sqlite3_bind_int(s, 9, item.groupID);
        bindBytes(s, 10, item.search);
        bindBytes(s, 11, item.before);
        bindBytes(s, 12, item.after);
        const bool ok = sqlite3_step(s) == SQLITE_DONE;
        sqlite3_reset(s);
        if (!ok)
            return false;
    }
    if (!item.finished)
        return true;
    sqlite3_stmt *s = finishStatement;
    sqlite3_reset(s);
    sqlite3_bind_int(s, 1, int(item.result.outcome));
    sqlite3_bind_int(s, 2, item.result.newID);
    sqlite3_bind_int(s, 3, item.result.code);
    bindText(s, 4, item.result.message);
    sqlite3_bind_int64(s, 5, 0);
    sqlite3_bind_int64(s, 6, item.id);
    const bool ok = sqlite3_step(s) == SQLITE_DONE;
    sqlite3_reset(s);
    return ok;
}

void ChangeJournal::flush()
{
    if (!db || pending.empty())
        return;
    if (!exec("BEGIN IMMEDIATE"))
        return;
    for (const Pending &item : pending) {
        if (!writePending(item)) {
            lastError = QString::fromUtf8(sqlite3_errmsg(db));
            exec("ROLLBACK");
            return;
        }
    }
    if (!exec("COMMIT")) {
        exec("ROLLBACK");
        return;
    }
    pending.clear();
    // In the database now: the log starts again. (Ended before this, the
    // client leaves records the next start finds in the database already.)
    log.clear();
}

void ChangeJournal::settle(qint64 id, ChangeOutcome outcome, int newID, const QString &message)
{
    sentHere.remove(id);
    sqlite3_stmt *s = finishStatement;
    sqlite3_reset(s);
    sqlite3_bind_int(s, 1, int(outcome));
    sqlite3_bind_int(s, 2, newID);
    sqlite3_bind_int(s, 3, 0);
    bindText(s, 4, message);
    sqlite3_bind_int64(s, 5, QDateTime::currentMSecsSinceEpoch());
    sqlite3_bind_int64(s, 6, id);
    sqlite3_step(s);
    sqlite3_reset(s);
}

void ChangeJournal::markUndo(qint64 entryID, qint64 undone)
{
    flush();
    const Statement s { prepare("UPDATE entries SET undoes = ? WHERE id = ?") };
    if (!s.statement)
        return;
    sqlite3_bind_int64(s, 1, undone);
    sqlite3_bind_int64(s, 2, entryID);
    sqlite3_step(s);
}

int ChangeJournal::dropOlderThan(int days, qint64 now)
{
    if (days <= 0 || !db)
        return 0;
    flush();
    const Statement s { prepare("DELETE FROM entries WHERE at < ?") };
    if (!s.statement)
        return 0;
    sqlite3_bind_int64(s, 1,
                       (now ? now : QDateTime::currentMSecsSinceEpoch()) - qint64(days) * 24 * 3600 * 1000);
    sqlite3_step(s);
    return sqlite3_changes(db);
}

// ---- reading

void ChangeJournal::flushForReading() const
{
    // What is read back includes what is not in the database yet.
    const_cast<ChangeJournal *>(this)->flush();
}

JournalEntry ChangeJournal::entry(qint64 id) const
{
    flushForReading();
    const QByteArray sql = QByteArray("SELECT ") + entryColumns + " FROM entries WHERE id = ?";
    const Statement s { prepare(sql.constData()) };
    if (!s.statement)
        return JournalEntry();
    sqlite3_bind_int64(s, 1, id);
    return sqlite3_step(s) == SQLITE_ROW ? readEntry(s) : JournalEntry();
}

namespace {

// The WHERE clause of a filter and its values, in order.
QByteArray filterClause(const JournalFilter &filter, QStringList &values, int *outcome)
{
    QByteArrayList terms;
    if (!filter.account.isEmpty()) {
        terms << "account = ?";
        values << filter.account;
    }
    if (!filter.domain.isEmpty()) {
        terms << "domain = ?";
        values << filter.domain;
    }
    if (!filter.runID.isEmpty()) {
        terms << "run = ?";
        values << filter.runID;
    }
    if (!filter.text.isEmpty()) {
        terms << "instr(search, ?) > 0";
        values << filter.text.toLower();
    }
    *outcome = filter.outcome;
    if (filter.outcome >= 0)
        terms << "outcome = ?";
    return terms.isEmpty() ? QByteArray() : " WHERE " + terms.join(" AND ");
}

void bindFilter(sqlite3_stmt *statement, const QStringList &values, int outcome)
{
    int index = 1;
    for (const QString &value : values)
        bindText(statement, index++, value);
    if (outcome >= 0)
        sqlite3_bind_int(statement, index, outcome);
}

} // namespace

QVector<qint64> ChangeJournal::ids(const JournalFilter &filter) const
{
    flushForReading();
    QStringList values;
    int outcome = -1;
    const QByteArray sql
        = "SELECT id FROM entries" + filterClause(filter, values, &outcome) + " ORDER BY id DESC";
    const Statement s { prepare(sql.constData()) };
    QVector<qint64> found;
    if (!s.statement)
        return found;
    bindFilter(s, values, outcome);
    while (sqlite3_step(s) == SQLITE_ROW)
        found.append(sqlite3_column_int64(s, 0));
    return found;
}

QVector<JournalEntry> ChangeJournal::entries(const JournalFilter &filter) const
{
    flushForReading();
    QStringList values;
    int outcome = -1;
    const QByteArray sql = QByteArray("SELECT ") + entryColumns + " FROM entries"
        + filterClause(filter, values, &outcome) + " ORDER BY id DESC";
    const Statement s { prepare(sql.constData()) };
    QVector<JournalEntry> found;
    if (!s.statement)
        return found;
    bindFilter(s, values, outcome);
    while (sqlite3_step(s) == SQLITE_ROW)
        found.append(readEntry(s));
    return found;
}

qint64 ChangeJournal::count() const
{
    flushForReading();
    const Statement s { prepare("SELECT count(*) FROM entries") };
    return s.statement && sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
}

QVector<JournalEntry> ChangeJournal::run(const QString &runID) const
{
    flushForReading();
    const QByteArray sql = QByteArray("SELECT ") + entryColumns + " FROM entries WHERE run = ? ORDER BY id";
    const Statement s { prepare(sql.constData()) };
    QVector<JournalEntry> found;
    if (!s.statement || runID.isEmpty())
        return found;
    bindText(s, 1, runID);
    while (sqlite3_step(s) == SQLITE_ROW)
        found.append(readEntry(s));
    return found;
}

QVector<JournalEntry> ChangeJournal::inDoubt(const QString &account, const char *kindPrefix,
                                             int domainID) const
{
    flushForReading();
    QByteArray sql = QByteArray("SELECT ") + entryColumns
        + " FROM entries WHERE outcome = 0 AND account = ? AND substr(kind, 1, length(?)) = ?";
    if (domainID != 0)
        sql += " AND domain_id = ?";
    sql += " ORDER BY id";
    const Statement s { prepare(sql.constData()) };
    QVector<JournalEntry> found;
    if (!s.statement)
        return found;
    bindText(s, 1, account);
    bindText(s, 2, QLatin1String(kindPrefix));
    bindText(s, 3, QLatin1String(kindPrefix));
    if (domainID != 0)
        sqlite3_bind_int(s, 4, domainID);
    while (sqlite3_step(s) == SQLITE_ROW)
        found.append(readEntry(s));
    return found;
}

QVector<JournalEntry> ChangeJournal::deletedRecords(const QString &account, int domainID) const
{
    flushForReading();
    const QByteArray sql = QByteArray("SELECT ") + entryColumns
        + " FROM entries AS e WHERE account = ? AND domain_id = ? AND kind = 'record.delete' AND outcome = 1"
          " AND NOT EXISTS (SELECT 1 FROM entries AS u WHERE u.undoes = e.id AND u.outcome = 1)"
          " ORDER BY id DESC";
    const Statement s { prepare(sql.constData()) };
    QVector<JournalEntry> found;
    if (!s.statement)
        return found;
    bindText(s, 1, account);
    sqlite3_bind_int(s, 2, domainID);
    while (sqlite3_step(s) == SQLITE_ROW) {
        JournalEntry entry = readEntry(s);
        if (!entry.before.isEmpty())
            found.append(entry);
    }
    return found;
}
