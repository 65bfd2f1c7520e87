#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>

struct sqlite3;
struct sqlite3_stmt;

// One prepared SQL statement. Values always reach SQLite through bound parameters
// (numbered from 1 in the order of bind calls); nothing is spliced into SQL text.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql);
    ~Statement();
    Statement(const Statement &) = delete;
    Statement &operator=(const Statement &) = delete;
    Statement(Statement &&other) noexcept;

    Statement &bind(qint64 value);
    Statement &bind(int value) { return bind(static_cast<qint64>(value)); }
    Statement &bind(const QString &value);
    Statement &bind(const QByteArray &blob);
    Statement &bindNull();

    // Steps once; true while a row is available.
    bool next();
    // Steps to completion (for INSERT/UPDATE/DELETE).
    void run();

    qint64 integer(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;
    bool isNull(int column) const;

private:
    void check(int rc) const;

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_stmt = nullptr;
    int m_nextParameter = 1;
};
