/*
 * Owns one SQLite connection and hands out prepared statements on it. open sets up the connection,
 * creates the tables that do not exist yet and then attaches DnsPublication to the same handle;
 * the destructor undoes this in reverse. SQLite errors met while opening or in exec are thrown as
 * DatabaseError.
 */
#include "Database.h"

#include "DatabaseError.h"
#include "DnsPublication.h"

#include <sqlite3.h>

namespace {
// Run on each open, which IF NOT EXISTS makes harmless. It does not alter a table that is already
// there, so a column added here will not appear in an existing database file.
const char *const SchemaSql = R"sql(
CREATE TABLE IF NOT EXISTS accounts (
    id INTEGER PRIMARY KEY,
    email TEXT NOT NULL UNIQUE COLLATE NOCASE,
    password_salt BLOB NOT NULL,
    password_hash BLOB NOT NULL,
    password_rounds INTEGER NOT NULL,
    api_key TEXT NOT NULL UNIQUE,
    api_secret TEXT NOT NULL,
    api_access INTEGER NOT NULL DEFAULT 1,
    require_device_approval INTEGER NOT NULL DEFAULT 0,
    domain_limit INTEGER NOT NULL DEFAULT 500,
    failed_logins INTEGER NOT NULL DEFAULT 0,
    locked_until INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS devices (
    id INTEGER PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    cpuid TEXT NOT NULL,
    hostname TEXT NOT NULL,
    approved INTEGER NOT NULL,
    created INTEGER NOT NULL,
    UNIQUE (account_id, cpuid)
);
CREATE TABLE IF NOT EXISTS domain_groups (
    id INTEGER PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    display_order INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE IF NOT EXISTS domains (
    id INTEGER PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    name TEXT NOT NULL UNIQUE,
    ns_group_id INTEGER NOT NULL,
    state INTEGER NOT NULL DEFAULT 0,
    user_lock INTEGER NOT NULL DEFAULT 0,
    group_id INTEGER NOT NULL DEFAULT 0,
    months INTEGER NOT NULL DEFAULT 1,
    created INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS domains_by_account ON domains(account_id, id);
CREATE TABLE IF NOT EXISTS records (
    id INTEGER PRIMARY KEY,
    domain_id INTEGER NOT NULL REFERENCES domains(id) ON DELETE CASCADE,
    host TEXT NOT NULL,
    type TEXT NOT NULL,
    value TEXT NOT NULL,
    ttl INTEGER NOT NULL,
    mx INTEGER NOT NULL,
    view_id INTEGER NOT NULL,
    state INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS records_by_domain ON records(domain_id, id);
CREATE TABLE IF NOT EXISTS messages (
    id INTEGER PRIMARY KEY,
    account_id INTEGER REFERENCES accounts(id) ON DELETE CASCADE,
    kind INTEGER NOT NULL,
    title TEXT NOT NULL,
    content TEXT NOT NULL,
    url TEXT NOT NULL,
    state INTEGER NOT NULL DEFAULT 0,
    created INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS wechat_codes (
    code TEXT PRIMARY KEY,
    account_id INTEGER NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    state TEXT NOT NULL,
    expires INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS wechat_qr (
    uuid TEXT PRIMARY KEY,
    state TEXT NOT NULL,
    status INTEGER NOT NULL,
    code TEXT NOT NULL DEFAULT '',
    created INTEGER NOT NULL,
    expires INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS sessions (
    token TEXT PRIMARY KEY,
    account_id INTEGER REFERENCES accounts(id) ON DELETE CASCADE,
    csrf TEXT NOT NULL,
    expires INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS settings (
    name TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
)sql";
} // namespace

Database::~Database()
{
    // Detaching needs the handle, so it comes before the close.
    DnsPublication::detach(m_db);
    // sqlite3_close refuses while prepared statements are still alive, so each Statement has to be
    // gone before its Database.
    sqlite3_close(m_db);
}

void Database::open(const QString &path)
{
    if (sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr)
        != SQLITE_OK) {
        // After a failed open SQLite normally still supplies a handle that holds the reason; it is
        // null only when memory ran out. The handle is left for the destructor to close.
        const std::string reason = m_db ? sqlite3_errmsg(m_db) : "out of memory";
        throw DatabaseError("cannot open " + path.toStdString() + ": " + reason);
    }
    // Waits up to 10 seconds for a lock held by another connection, such as a maintenance command
    // beside the running service. Set first so that it covers the statements below as well.
    sqlite3_busy_timeout(m_db, 10000);
    exec("PRAGMA journal_mode=WAL");
    exec("PRAGMA synchronous=NORMAL");
    // SQLite keeps this setting per connection, so it is needed on every open; without it ON
    // DELETE CASCADE in the schema would do nothing.
    exec("PRAGMA foreign_keys=ON");
    createSchema();
    DnsPublication::attach(m_db, path);
}

void Database::createSchema()
{
    exec(SchemaSql);
}

Statement Database::prepare(const char *sql)
{
    return Statement(m_db, sql);
}

void Database::exec(const char *sql)
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The message is copied before sqlite3_free releases it.
        const std::string reason = error ? error : "unknown error";
        sqlite3_free(error);
        throw DatabaseError(reason);
    }
}

// Read this straight after the insert: any later insert on this connection, into whichever table,
// replaces the value.
qint64 Database::lastInsertId() const
{
    return sqlite3_last_insert_rowid(m_db);
}

void Database::publishZones()
{
    DnsPublication::publish(m_db);
}

// Counts the rows of the latest INSERT, UPDATE or DELETE; rows removed by a cascade are not
// included.
int Database::changes() const
{
    return sqlite3_changes(m_db);
}
