/*
 * Wraps one SQLite prepared statement from compilation to finalization. Callers bind values in
 * placeholder order, step with next() or run(), and read columns from the current row. Failing
 * result codes from preparing, binding and stepping become a DatabaseError in check().
 */
#include "Statement.h"

#include "DatabaseError.h"

#include <sqlite3.h>

Statement::Statement(sqlite3 *db, const char *sql)
    : m_db(db)
{
    // On failure SQLite leaves m_stmt null, so a throw here, which skips the destructor, leaks
    // nothing.
    check(sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr));
}

Statement::Statement(Statement &&other) noexcept
    : m_db(other.m_db)
    , m_stmt(other.m_stmt)
    , m_nextParameter(other.m_nextParameter)
{
    // Finalizing null is a no-op, so only the new owner frees the statement.
    other.m_stmt = nullptr;
}

Statement::~Statement()
{
    sqlite3_finalize(m_stmt);
}

Statement &Statement::bind(qint64 value)
{
    check(sqlite3_bind_int64(m_stmt, m_nextParameter++, value));
    return *this;
}

Statement &Statement::bind(const QString &value)
{
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is gone once this returns.
    check(sqlite3_bind_text(m_stmt, m_nextParameter++, utf8.constData(), utf8.size(), SQLITE_TRANSIENT));
    return *this;
}

Statement &Statement::bind(const QByteArray &blob)
{
    check(sqlite3_bind_blob(m_stmt, m_nextParameter++, blob.constData(), blob.size(), SQLITE_TRANSIENT));
    return *this;
}

Statement &Statement::bindNull()
{
    check(sqlite3_bind_null(m_stmt, m_nextParameter++));
    return *this;
}

bool Statement::next()
{
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    check(rc);
    return false;
}

void Statement::run()
{
    while (next()) { }
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(m_stmt, column);
}

QString Statement::text(int column) const
{
    // Fetch the text before its size: the fetch may convert the value to UTF-8, which changes the
    // byte count.
    const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, column));
    return QString::fromUtf8(data, sqlite3_column_bytes(m_stmt, column));
}

QByteArray Statement::blob(int column) const
{
    const auto *data = static_cast<const char *>(sqlite3_column_blob(m_stmt, column));
    return QByteArray(data, sqlite3_column_bytes(m_stmt, column));
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_stmt, column) == SQLITE_NULL;
}

void Statement::check(int rc) const
{
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE)
        throw DatabaseError(sqlite3_errmsg(m_db));
}
