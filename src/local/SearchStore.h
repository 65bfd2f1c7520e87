#pragma once

#include "Record.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>

struct sqlite3;
struct sqlite3_stmt;

// One record as the search index keeps it.
struct IndexedRecord
{
    int recordID = 0;
    int domainID = 0;
    QString domain;
    QString host;
    QString type;
    int lineID = 0;
    QString line;
    QString value;
    int ttl = 0;
    int mx = 0;
    int state = 0;

    // A record of the domain as the service lists it, and back.
    static IndexedRecord from(const Record &record, int domainID, const QString &domain);
    Record toRecord() const;
};

// One domain of the account as the index knows it: its record count from the
// domain list when its records were read, and when that was (seconds since the
// epoch; 0 for never).
struct IndexedDomain
{
    int domainID = 0;
    QString name;
    int groupID = 0;
    int recordCount = 0;
    qint64 indexedAt = 0;
};

// What a search asks for. Empty text and unset filters match everything.
struct SearchQuery
{
    // Words that must all appear in the host, the value or the domain name;
    // a word ending in '*' matches as a prefix.
    QString text;
    QString type;
    // A line by its identifier; -1 for any.
    int lineID = -1;
    // TTL bounds, inclusive; -1 for none.
    int ttlMin = -1;
    int ttlMax = -1;
    enum class State { Any, Enabled, Paused };
    State state = State::Any;
    // A group by its identifier; -1 for any.
    int groupID = -1;
};

// The index file: the account's domains and their records in SQLite, with an
// FTS5 table over host, value and domain name. One connection of one thread;
// searches on another thread open their own (the file is in WAL mode, so they
// read while the filler writes).
//
// A file that SQLite finds damaged, or that is not an index of this layout, is
// never trusted: open() removes it and starts an empty one.
class SearchStore
{
public:
    SearchStore() = default;
    ~SearchStore();
    SearchStore(const SearchStore &) = delete;
    SearchStore &operator=(const SearchStore &) = delete;

    // Opens (creating it owner-only) the index at path. A damaged or foreign file
    // is replaced by an empty index, and *rebuilt says so. Without checkPages,
    // only the layout is checked (for a file that check() passed just before).
    bool open(const QString &path, bool *rebuilt = nullptr, bool checkPages = true);
    // Reads and checks every page of the index at path; a damaged or foreign file
    // is removed (false). A missing file passes.
    static bool check(const QString &path);
    // Removes the index at path with its log files.
    static void remove(const QString &path);
    // Opens an existing index for searching only.
    bool openForReading(const QString &path);
    void close();
    bool isOpen() const { return db != nullptr; }
    // True once a call failed because the file is damaged.
    bool damaged() const { return corrupt; }
    QString lastError() const { return error; }

    // ---- the filler's side
    QHash<int, IndexedDomain> domains();
    // Stores the domain list: names and groups of known domains are updated,
    // new domains added as never read, and domains no longer listed removed with
    // their records.
    bool storeDomainList(const QList<IndexedDomain> &list);
    // Replaces each domain's records by these, noting its count and the time,
    // all in one transaction.
    using DomainRecords = QPair<IndexedDomain, QVector<IndexedRecord>>;
    bool storeRecords(const QList<DomainRecords> &domains);
    bool storeRecords(const IndexedDomain &domain, const QVector<IndexedRecord> &records)
    {
        return storeRecords(QList<DomainRecords> { { domain, records } });
    }
    // Marks every domain as never read.
    bool forgetReadTimes();
    int recordCount();
    // The types and lines that occur (a line with its name), for the filters.
    QStringList types();
    QList<QPair<int, QString>> lines();

    // ---- searching
    // Calls `batch` with the matches in batches (the first small, so that it
    // comes at once), at most `limit` in all, until `batch` returns false or
    // `cancelled` turns true. False when the query failed.
    using BatchSink = std::function<bool(const QVector<IndexedRecord> &)>;
    bool search(const SearchQuery &query, int limit, const BatchSink &batch,
                const std::atomic<int> *generation = nullptr, int ownGeneration = 0);

    // The text of an FTS5 query for the search words, or empty when there are
    // none (exposed for tests).
    static QString matchExpression(const QString &text);

    static constexpr int SchemaVersion = 1;
    static constexpr int FirstBatch = 50;
    static constexpr int LaterBatch = 2000;

private:
    bool openFile(const QString &path, int flags);
    bool createSchema();
    bool layoutValid(bool checkPages);
    bool exec(const char *sql);
    bool writeDomain(const IndexedDomain &domain, const QVector<IndexedRecord> &records);
    bool fail(int code);
    sqlite3_stmt *prepared(const char *sql);

    sqlite3 *db = nullptr;
    QHash<const char *, sqlite3_stmt *> statements;
    bool corrupt = false;
    QString error;
};
