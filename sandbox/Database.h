#pragma once

#include "Statement.h"

#include <QString>
#include <mutex>

struct sqlite3;

// The sandbox's SQLite store: one connection, shared by all request threads under
// lock(). Admin subcommands open the same file from another process, so the file is
// in WAL mode with a busy timeout.
class Database
{
public:
    Database() = default;
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    void open(const QString &path);
    Statement prepare(const char *sql);
    void exec(const char *sql);
    qint64 lastInsertId() const;
    int changes() const;
    // Writes this transaction's record and domain changes to the served zones.
    void publishZones();

    std::unique_lock<std::mutex> lock() { return std::unique_lock<std::mutex>(m_mutex); }

private:
    void createSchema();

    sqlite3 *m_db = nullptr;
    std::mutex m_mutex;
};
