/*
 * Keeps the index's records in an SQLite file and finds them again by text and filters. open()
 * creates the file, or replaces one that does not pass layoutValid(); storeDomainList() and
 * storeRecords() each write in one transaction, and search() reads what they stored. Statements
 * with fixed SQL stay cached in prepared() until close() and are used under a Step, which resets
 * them, while fail() keeps the message of a failed call and notes corruption. A record sits in
 * records and in records_text under the same id, so writes and deletes have to cover both tables.
 */
#include "SearchStore.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <sqlite3.h>

// The domain's id and name come from the caller; the record's own domain field is not consulted.
IndexedRecord IndexedRecord::from(const Record &r, int domainID, const QString &domain)
{
    IndexedRecord out;
    out.recordID = r.recordID;
    out.domainID = domainID;
    out.domain = domain;
    out.host = r.record;
    out.type = r.type;
    out.lineID = r.viewID;
    out.line = r.viewName;
    out.value = r.value;
    out.ttl = r.TTL;
    out.mx = r.MX;
    out.state = r.state;
    return out;
}

// Only the domain's name goes back into the Record. The domainID is not carried over, so a caller
// that needs it must keep the IndexedRecord.
Record IndexedRecord::toRecord() const
{
    Record r;
    r.recordID = recordID;
    r.domains = domain;
    r.record = host;
    r.type = type;
    r.viewID = lineID;
    r.viewName = line;
    r.value = value;
    r.TTL = ttl;
    r.MX = mx;
    r.state = state;
    return r;
}

namespace {

// records.id doubles as the rowid of records_text, which is how a text match leads back to its
// record. No trigger links the two tables, so code that changes one must change the other. The
// defaults of 0 in domains mark a domain that is listed but whose records were not read yet.
const char *const Schema = R"sql(
CREATE TABLE meta (key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE domains (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL,
    group_id INTEGER NOT NULL DEFAULT 0,
    record_count INTEGER NOT NULL DEFAULT 0,
    indexed_at INTEGER NOT NULL DEFAULT 0);
CREATE TABLE records (
    id INTEGER PRIMARY KEY,
    domain_id INTEGER NOT NULL,
    host TEXT NOT NULL,
    type TEXT NOT NULL,
    line_id INTEGER NOT NULL,
    line TEXT NOT NULL,
    value TEXT NOT NULL,
    ttl INTEGER NOT NULL,
    mx INTEGER NOT NULL,
    state INTEGER NOT NULL);
CREATE INDEX records_by_domain ON records (domain_id);
-- Matches are not ranked, so the text index keeps no column sizes.
CREATE VIRTUAL TABLE records_text USING fts5 (domain, host, value, columnsize=0);
)sql";

// Every file the index consists of: the database, its write-ahead log and the
// log's shared index.
QStringList filesOf(const QString &path)
{
    return { path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm") };
}

QString columnText(sqlite3_stmt *statement, int column)
{
    // The text is fetched before its byte count, because the fetch may convert the value to UTF-8
    // and the count must describe the converted form. SQL NULL becomes a null QString.
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return text ? QString::fromUtf8(text, sqlite3_column_bytes(statement, column)) : QString();
}

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy; bytes is gone when this function returns,
    // before the statement is stepped.
    sqlite3_bind_text(statement, index, bytes.constData(), bytes.size(), SQLITE_TRANSIENT);
}

// A statement that resets itself when the caller is done with it.
struct Step
{
    explicit Step(sqlite3_stmt *statement)
        : statement(statement)
    { }
    // The reset ends the statement's read or write, so that it does not hold its transaction open,
    // and clearing the bindings keeps one call's values out of the next.
    ~Step()
    {
        if (statement) {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    }
    Step(const Step &) = delete;
    Step &operator=(const Step &) = delete;
    sqlite3_stmt *statement;
};

} // namespace

SearchStore::~SearchStore()
{
    close();
}

void SearchStore::close()
{
    // Statements are finalized first: sqlite3_close refuses to close a connection that still has
    // some. With nothing open this does nothing, so close() may be called repeatedly.
    for (sqlite3_stmt *statement : qAsConst(statements))
        sqlite3_finalize(statement);
    statements.clear();
    if (db)
        sqlite3_close(db);
    db = nullptr;
}

// Records why a call failed and returns false, so that callers can write "return fail(code)". It
// must run before another call on the connection replaces SQLite's message.
bool SearchStore::fail(int code)
{
    // Extended result codes carry the primary code in their low byte: SQLITE_CORRUPT_VTAB is 267,
    // and 267 & 0xff is 11, SQLITE_CORRUPT.
    const int primary = code & 0xff;
    if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB)
        corrupt = true;
    error = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(code));
    return false;
}

bool SearchStore::exec(const char *sql)
{
    const int code = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    return code == SQLITE_OK || fail(code);
}

// Compiles the SQL at its first use and returns the cached statement after that. The cache owns it
// until close(), so callers reset it through Step and do not finalize it. Null means that the SQL
// did not compile, and fail() has noted the reason.
sqlite3_stmt *SearchStore::prepared(const char *sql)
{
    if (sqlite3_stmt *statement = statements.value(sql))
        return statement;
    sqlite3_stmt *statement = nullptr;
    const int code = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (code != SQLITE_OK) {
        fail(code);
        return nullptr;
    }
    statements.insert(sql, statement);
    return statement;
}

bool SearchStore::openFile(const QString &path, int flags)
{
    close();
    corrupt = false;
    // SQLite usually hands back a connection even when opening fails. fail() reads the message
    // from it, and close() must still release it.
    const int code = sqlite3_open_v2(QFile::encodeName(path).constData(), &db, flags, nullptr);
    if (code != SQLITE_OK) {
        fail(code);
        close();
        return false;
    }
    // A lock held by another connection is waited for up to 5000 ms before a call gives up with
    // SQLITE_BUSY.
    sqlite3_busy_timeout(db, 5000);
    return true;
}

// The layout is not checked here, so the file should have passed check() or open() before.
bool SearchStore::openForReading(const QString &path)
{
    // Read-write, so that it can take part in the write-ahead log; it only reads.
    return QFile::exists(path) && openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
}

void SearchStore::remove(const QString &path)
{
    for (const QString &file : filesOf(path))
        QFile::remove(file);
}

// Returns false only when a file was there, did not pass and was removed; a missing file counts as
// intact. It works on a connection of its own, which is closed before the files are deleted and
// otherwise when the function returns.
bool SearchStore::check(const QString &path)
{
    if (!QFile::exists(path))
        return true;
    SearchStore store;
    if (store.openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX) && store.layoutValid(true))
        return true;
    store.close();
    for (const QString &file : filesOf(path))
        QFile::remove(file);
    return false;
}

// Tries twice: a file that fails the first round is deleted, and the second round starts from an
// empty one. rebuilt turns true only if a file existed at the call and had to be removed, so a
// first start does not report a rebuild.
bool SearchStore::open(const QString &path, bool *rebuilt, bool checkPages)
{
    if (rebuilt)
        *rebuilt = false;
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    // This applies to the folder itself on each open, also when the folder was there before.
    QFile::setPermissions(info.absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const bool existed = info.exists();
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!QFile::exists(path)) {
            // Owner-only from the first byte; SQLite gives its log files the
            // database file's permissions.
            QFile file(path);
            // A file of zero bytes is an empty database to SQLite, so layoutValid() finds no
            // tables in it and creates the schema.
            if (!file.open(QIODevice::WriteOnly))
                return false;
            file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        }
        if (openFile(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX) && layoutValid(checkPages))
            return true;
        // Damaged, foreign or of another layout: not trusted, made anew.
        close();
        // The log files go with the database, since a leftover write-ahead log must not meet the
        // new file.
        for (const QString &file : filesOf(path))
            QFile::remove(file);
        if (rebuilt && existed)
            *rebuilt = true;
    }
    return false;
}

// Sets up the connection, then accepts the file if it is empty (and gets the schema now) or
// carries the expected schema version. Returning false makes check() and open() delete the file.
bool SearchStore::layoutValid(bool checkPages)
{
    // Write-ahead logging lets other connections search while one writes. With it,
    // synchronous=NORMAL may lose the last commits at a power cut but does not damage the file.
    // The negative cache size counts KiB, so -16384 is 16 MiB.
    if (!exec("PRAGMA journal_mode=WAL") || !exec("PRAGMA synchronous=NORMAL")
        || !exec("PRAGMA cache_size=-16384"))
        return false;
    int tables = 0;
    {
        sqlite3_stmt *statement = prepared("SELECT count(*) FROM sqlite_master");
        if (!statement)
            return false;
        Step step(statement);
        if (sqlite3_step(statement) != SQLITE_ROW)
            return fail(sqlite3_errcode(db));
        tables = sqlite3_column_int(statement, 0);
    }
    // The count covers tables and indexes alike; only zero matters, which means a new file.
    if (tables == 0)
        return createSchema();
    // Every page of the file is read and checked once, at opening; a file that
    // fails is rebuilt rather than searched.
    sqlite3_stmt *check = checkPages ? prepared("PRAGMA quick_check(1)") : nullptr;
    if (checkPages && !check)
        return false;
    if (checkPages) {
        Step step(check);
        // quick_check reports damage as a row of text, not as an error code, so corrupt is set by
        // hand here instead of through fail().
        if (sqlite3_step(check) != SQLITE_ROW || columnText(check, 0) != QLatin1String("ok")) {
            corrupt = true;
            return false;
        }
    }
    sqlite3_stmt *version = prepared("SELECT value FROM meta WHERE key = 'schema'");
    if (!version)
        return false;
    Step step(version);
    // A missing row or another version gives false without setting corrupt; text that is no number
    // reads as 0.
    return sqlite3_step(version) == SQLITE_ROW && columnText(version, 0).toInt() == SchemaVersion;
}

// Tables and version are committed together, so a creation cut short leaves an empty file that the
// next opening fills. On an error the transaction stays open until the caller closes the
// connection, which undoes it.
bool SearchStore::createSchema()
{
    if (!exec("BEGIN") || !exec(Schema))
        return false;
    sqlite3_stmt *statement = prepared("INSERT INTO meta (key, value) VALUES ('schema', ?)");
    if (!statement)
        return false;
    {
        Step step(statement);
        bindText(statement, 1, QString::number(SchemaVersion));
        if (sqlite3_step(statement) != SQLITE_DONE)
            return fail(sqlite3_errcode(db));
    }
    return exec("COMMIT");
}

// A read error partway returns the domains read so far, with the reason kept by fail().
QHash<int, IndexedDomain> SearchStore::domains()
{
    QHash<int, IndexedDomain> known;
    sqlite3_stmt *statement = prepared("SELECT id, name, group_id, record_count, indexed_at FROM domains");
    if (!statement)
        return known;
    Step step(statement);
    int code = SQLITE_ROW;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        IndexedDomain domain;
        domain.domainID = sqlite3_column_int(statement, 0);
        domain.name = columnText(statement, 1);
        domain.groupID = sqlite3_column_int(statement, 2);
        domain.recordCount = sqlite3_column_int(statement, 3);
        domain.indexedAt = sqlite3_column_int64(statement, 4);
        known.insert(domain.domainID, domain);
    }
    if (code != SQLITE_DONE)
        fail(code);
    return known;
}

// Makes the domains table match the list. The upsert touches only name and group, so a renamed
// domain with 12 records keeps its count and read time, while a new one starts with 0 for both. An
// empty list removes every domain and record.
bool SearchStore::storeDomainList(const QList<IndexedDomain> &list)
{
    if (!db || !exec("BEGIN"))
        return false;
    // Calls SQLite directly rather than exec(), so that the error already noted is not overwritten
    // by the rollback's own.
    auto rollback = [this]() {
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return false;
    };
    // The temporary table belongs to this connection and outlives the call, so the ids of the
    // previous list are cleared first.
    if (!exec("CREATE TEMP TABLE IF NOT EXISTS listed (id INTEGER PRIMARY KEY)")
        || !exec("DELETE FROM listed"))
        return rollback();
    sqlite3_stmt *upsert
        = prepared("INSERT INTO domains (id, name, group_id) VALUES (?, ?, ?) "
                   "ON CONFLICT (id) DO UPDATE SET name = excluded.name, group_id = excluded.group_id");
    // An id that appears twice in the list is simply ignored the second time.
    sqlite3_stmt *listed = prepared("INSERT OR IGNORE INTO listed (id) VALUES (?)");
    if (!upsert || !listed)
        return rollback();
    for (const IndexedDomain &domain : list) {
        {
            Step step(upsert);
            sqlite3_bind_int(upsert, 1, domain.domainID);
            bindText(upsert, 2, domain.name);
            sqlite3_bind_int(upsert, 3, domain.groupID);
            // The comma operator runs fail() first, which saves the message before the rollback
            // replaces it.
            if (sqlite3_step(upsert) != SQLITE_DONE)
                return fail(sqlite3_errcode(db)), rollback();
        }
        Step step(listed);
        sqlite3_bind_int(listed, 1, domain.domainID);
        if (sqlite3_step(listed) != SQLITE_DONE)
            return fail(sqlite3_errcode(db)), rollback();
    }
    // Domains that left the account take their records with them.
    if (!exec("DELETE FROM records_text WHERE rowid IN (SELECT r.id FROM records r "
              "WHERE r.domain_id NOT IN (SELECT id FROM listed))")
        || !exec("DELETE FROM records WHERE domain_id NOT IN (SELECT id FROM listed)")
        || !exec("DELETE FROM domains WHERE id NOT IN (SELECT id FROM listed)"))
        return rollback();
    // A COMMIT that fails can leave the transaction open, and the next BEGIN would then fail,
    // hence the rollback.
    return exec("COMMIT") || rollback();
}

// All the domains are written or none: one failing domain undoes those written before it in the
// same call.
bool SearchStore::storeRecords(const QList<DomainRecords> &domains)
{
    if (!db || !exec("BEGIN"))
        return false;
    for (const DomainRecords &domain : domains) {
        if (!writeDomain(domain.first, domain.second)) {
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    if (exec("COMMIT"))
        return true;
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// Replaces everything stored for one domain. It opens no transaction itself; storeRecords() wraps
// it, so a failure halfway leaves the old records in place.
bool SearchStore::writeDomain(const IndexedDomain &domain, const QVector<IndexedRecord> &records)
{
    // Binds and runs one statement that returns no rows. A null statement, from a failed
    // prepared(), counts as a failure, so the calls can be chained with ||.
    auto run = [this](sqlite3_stmt *statement, const std::function<void(sqlite3_stmt *)> &bind) {
        if (!statement)
            return false;
        Step step(statement);
        bind(statement);
        const int code = sqlite3_step(statement);
        return code == SQLITE_DONE || fail(code);
    };
    const int id = domain.domainID;
    // The text rows are found through records, so they must be deleted before the records are;
    // afterwards nothing would say which rows belonged to the domain.
    if (!run(prepared("DELETE FROM records_text WHERE rowid IN (SELECT id FROM records WHERE domain_id = ?)"),
             [id](sqlite3_stmt *s) { sqlite3_bind_int(s, 1, id); })
        || !run(prepared("DELETE FROM records WHERE domain_id = ?"),
                [id](sqlite3_stmt *s) { sqlite3_bind_int(s, 1, id); })
        || !run(prepared("INSERT INTO domains (id, name, group_id, record_count, indexed_at) "
                         "VALUES (?, ?, ?, ?, ?) ON CONFLICT (id) DO UPDATE SET name = excluded.name, "
                         "group_id = excluded.group_id, record_count = excluded.record_count, "
                         "indexed_at = excluded.indexed_at"),
                [&domain](sqlite3_stmt *s) {
                    sqlite3_bind_int(s, 1, domain.domainID);
                    bindText(s, 2, domain.name);
                    sqlite3_bind_int(s, 3, domain.groupID);
                    // The stored count is the one given with the domain, not records.size().
                    sqlite3_bind_int(s, 4, domain.recordCount);
                    sqlite3_bind_int64(s, 5, domain.indexedAt);
                }))
        return false;
    sqlite3_stmt *insert = prepared("INSERT OR REPLACE INTO records "
                                    "(id, domain_id, host, type, line_id, line, value, ttl, mx, state) "
                                    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    sqlite3_stmt *text
        = prepared("INSERT INTO records_text (rowid, domain, host, value) VALUES (?, ?, ?, ?)");
    for (const IndexedRecord &r : records) {
        if (!run(insert,
                 [&r, id](sqlite3_stmt *s) {
                     sqlite3_bind_int(s, 1, r.recordID);
                     // The owner is the domain being written; r.domainID is not looked at.
                     sqlite3_bind_int(s, 2, id);
                     bindText(s, 3, r.host);
                     bindText(s, 4, r.type);
                     sqlite3_bind_int(s, 5, r.lineID);
                     bindText(s, 6, r.line);
                     bindText(s, 7, r.value);
                     sqlite3_bind_int(s, 8, r.ttl);
                     sqlite3_bind_int(s, 9, r.mx);
                     sqlite3_bind_int(s, 10, r.state);
                 })
            || !run(text, [&r, &domain](sqlite3_stmt *s) {
                   sqlite3_bind_int(s, 1, r.recordID);
                   bindText(s, 2, domain.name);
                   bindText(s, 3, r.host);
                   bindText(s, 4, r.value);
               }))
            return false;
    }
    return true;
}

// Sets the read times back to the 0 of a domain never read, while the records stay and can still
// be searched.
bool SearchStore::forgetReadTimes()
{
    return db && exec("UPDATE domains SET indexed_at = 0");
}

// Returns 0 for a closed store and for a failed query as well as for an empty index.
int SearchStore::recordCount()
{
    sqlite3_stmt *statement = db ? prepared("SELECT count(*) FROM records") : nullptr;
    if (!statement)
        return 0;
    Step step(statement);
    return sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : 0;
}

QStringList SearchStore::types()
{
    QStringList found;
    sqlite3_stmt *statement = db ? prepared("SELECT DISTINCT type FROM records ORDER BY type") : nullptr;
    if (!statement)
        return found;
    Step step(statement);
    while (sqlite3_step(statement) == SQLITE_ROW)
        found.append(columnText(statement, 0));
    return found;
}

QList<QPair<int, QString>> SearchStore::lines()
{
    QList<QPair<int, QString>> found;
    // Each line id appears once. If its records carry different names, min() takes the first in
    // sort order: "A" and "B" under one id give "A".
    sqlite3_stmt *statement
        = db ? prepared("SELECT line_id, min(line) FROM records GROUP BY line_id ORDER BY line_id") : nullptr;
    if (!statement)
        return found;
    Step step(statement);
    while (sqlite3_step(statement) == SQLITE_ROW)
        found.append({ sqlite3_column_int(statement, 0), columnText(statement, 1) });
    return found;
}

// Turns typed text into an FTS5 expression that requires every word. For example, www 203.0.*
// becomes "www" AND "203.0." *, where the star lets the last token, 0, match as a prefix. Only
// trailing asterisks have this meaning. Blank text gives an empty string, which search() takes as
// no text condition.
QString SearchStore::matchExpression(const QString &text)
{
    static const QRegularExpression space(QStringLiteral("\\s+"));
    QStringList phrases;
    for (QString word : text.split(space, Qt::SkipEmptyParts)) {
        const bool prefix = word.endsWith(QLatin1Char('*'));
        while (word.endsWith(QLatin1Char('*')))
            word.chop(1);
        // Each word is one phrase of the tokens it holds ("203.0.113.7" is the
        // four numbers in a row), quoted so that nothing in it is an operator.
        word.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        // A word made only of asterisks has nothing left to look for and is dropped.
        if (word.isEmpty())
            continue;
        phrases.append(QLatin1Char('"') + word + QLatin1Char('"')
                       + (prefix ? QStringLiteral(" *") : QString()));
    }
    return phrases.join(QStringLiteral(" AND "));
}

// Builds the SQL from the filters that are set, then hands matches to batch as they are found. A
// search that is stopped, by the generation or by batch returning false, still returns true; false
// means a closed store or an SQL error.
bool SearchStore::search(const SearchQuery &query, int limit, const BatchSink &batch,
                         const std::atomic<int> *generation, int ownGeneration)
{
    if (!db)
        return false;
    const QString match = matchExpression(query.text);
    QString sql
        = QStringLiteral("SELECT r.id, r.domain_id, d.name, r.host, r.type, r.line_id, r.line, r.value, "
                         "r.ttl, r.mx, r.state FROM ");
    QStringList where;
    // With text, the text index picks the rows and records supplies the rest; without it, records
    // is read directly. The alias r is the same in both, so the conditions below fit either form.
    if (!match.isEmpty()) {
        sql += QStringLiteral("records_text t JOIN records r ON r.id = t.rowid ");
        where.append(QStringLiteral("records_text MATCH :match"));
    } else {
        sql += QStringLiteral("records r ");
    }
    sql += QStringLiteral("JOIN domains d ON d.id = r.domain_id");
    if (!query.type.isEmpty())
        where.append(QStringLiteral("r.type = :type"));
    // A negative number means no condition, while 0 is a real value. With ttlMin 600 and ttlMax -1
    // only r.ttl >= 600 is added.
    if (query.lineID >= 0)
        where.append(QStringLiteral("r.line_id = :line"));
    if (query.ttlMin >= 0)
        where.append(QStringLiteral("r.ttl >= :ttlmin"));
    if (query.ttlMax >= 0)
        where.append(QStringLiteral("r.ttl <= :ttlmax"));
    if (query.state == SearchQuery::State::Enabled)
        where.append(QStringLiteral("r.state = 0"));
    if (query.state == SearchQuery::State::Paused)
        where.append(QStringLiteral("r.state <> 0"));
    if (query.groupID >= 0)
        where.append(QStringLiteral("d.group_id = :group"));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
    // The limit counts matches over all batches together. There is no ORDER BY, so which matches
    // fall within it is not defined.
    sql += QStringLiteral(" LIMIT :limit");

    sqlite3_stmt *statement = nullptr;
    const QByteArray utf8 = sql.toUtf8();
    // The SQL varies with the filters, so this statement bypasses the cache and is finalized
    // below.
    int code = sqlite3_prepare_v2(db, utf8.constData(), utf8.size(), &statement, nullptr);
    if (code != SQLITE_OK)
        return fail(code);
    // A placeholder that was left out of the SQL has index 0 and is skipped, so each filter can be
    // bound without testing again whether it is set.
    auto bind = [statement](const char *name, int value) {
        const int index = sqlite3_bind_parameter_index(statement, name);
        if (index > 0)
            sqlite3_bind_int(statement, index, value);
    };
    if (const int index = sqlite3_bind_parameter_index(statement, ":match"); index > 0)
        bindText(statement, index, match);
    if (const int index = sqlite3_bind_parameter_index(statement, ":type"); index > 0)
        bindText(statement, index, query.type);
    bind(":line", query.lineID);
    bind(":ttlmin", query.ttlMin);
    bind(":ttlmax", query.ttlMax);
    bind(":group", query.groupID);
    bind(":limit", limit);

    // True once the shared number has moved on: a search numbered 5 stops when it reads 6. Without
    // a generation it cannot be stopped this way. Relaxed order is enough, as only the number
    // itself is compared.
    auto stopped = [generation, ownGeneration]() {
        return generation && generation->load(std::memory_order_relaxed) != ownGeneration;
    };
    // A search that is replaced by another one stops within a few thousand rows
    // of the rows it scans, matching or not.
    struct Progress
    {
        std::function<bool()> stopped;
    } progress { stopped };
    // SQLite calls this about every 4000 of its internal instructions; returning 1 makes the
    // running sqlite3_step end with SQLITE_INTERRUPT.
    sqlite3_progress_handler(
        db, 4000, [](void *p) { return static_cast<Progress *>(p)->stopped() ? 1 : 0; }, &progress);

    QVector<IndexedRecord> hits;
    int wanted = FirstBatch;
    hits.reserve(wanted);
    bool ok = true;
    while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
        IndexedRecord r;
        r.recordID = sqlite3_column_int(statement, 0);
        r.domainID = sqlite3_column_int(statement, 1);
        r.domain = columnText(statement, 2);
        r.host = columnText(statement, 3);
        r.type = columnText(statement, 4);
        r.lineID = sqlite3_column_int(statement, 5);
        r.line = columnText(statement, 6);
        r.value = columnText(statement, 7);
        r.ttl = sqlite3_column_int(statement, 8);
        r.mx = sqlite3_column_int(statement, 9);
        r.state = sqlite3_column_int(statement, 10);
        hits.append(std::move(r));
        if (hits.size() >= wanted) {
            // The hits are cleared before leaving so that the final send below does not hand them
            // out. The code is still SQLITE_ROW then, which is not taken for an error.
            if (stopped() || !batch(hits)) {
                hits.clear();
                break;
            }
            hits.clear();
            wanted = LaterBatch;
        }
    }
    // An interrupt caused by a newer search also ends the loop with an error code; stopped() keeps
    // it from being reported as a failure.
    if (code != SQLITE_ROW && code != SQLITE_DONE && !stopped())
        ok = fail(code);
    // The handler stays with the connection and points at the local progress, so it must be
    // removed before this function returns.
    sqlite3_progress_handler(db, 0, nullptr, nullptr);
    sqlite3_finalize(statement);
    // Sends the last hits, which did not fill a batch. With nothing left to stop, the return value
    // of batch is not needed.
    if (ok && !hits.isEmpty() && !stopped())
        batch(hits);
    return ok;
}
