#pragma once

#include "ChangeSink.h"
#include "JournalEntry.h"
#include "JournalLog.h"

#include <QHash>
#include <QString>
#include <QVector>
#include <memory>
#include <vector>

class QObject;
struct sqlite3;
struct sqlite3_stmt;

// The change journal: every change the client makes is appended before it is
// sent and gets its outcome when the answer comes (ChangeSink). An entry whose
// answer never came stays in doubt until a read of the service's state settles
// it. An SQLite file in write-ahead-log mode, readable by its owner only.
//
// An entry is appended to the client's own log file (JournalLog) before its
// change is sent, and the entries and outcomes of the last moments go into the
// database together, in one commit, a little later or before anything is read
// back; a client that ended before that leaves its log, which the next open()
// moves into the database. What the process survives: being killed at any
// point after begin() returned. A power cut can lose the last entries, as it
// can lose the last commits of the database itself.
class ChangeJournal : public ChangeSink
{
public:
    ChangeJournal();
    ~ChangeJournal() override;
    ChangeJournal(const ChangeJournal &) = delete;
    ChangeJournal &operator=(const ChangeJournal &) = delete;

    // The file in the user's data folder: ~/.local/share/zonary/journal.db on
    // Linux, or ZONARY_JOURNAL when that is set.
    static QString defaultPath();
    // Opens (making when missing) the journal at path. False with error() set
    // when it cannot be opened.
    bool open(const QString &path);
    void close();
    bool isOpen() const { return db != nullptr; }
    QString path() const { return filePath; }
    QString error() const { return lastError; }

    // ---- ChangeSink
    qint64 begin(const ChangeIntent &intent) override;
    void finish(qint64 entryID, const ChangeResult &result) override;
    void recordsRead(const QString &account, int domainID, const QList<Record> &records, bool complete,
                     qint64 sentAt) override;
    void domainsRead(const QString &account, const QList<Domain> &domains, bool complete,
                     qint64 sentAt) override;
    void groupsRead(const QString &account, const QList<Group> &groups, qint64 sentAt) override;

    // How long after a change's request a read must have been sent to show that
    // the change was not carried out: a read sent sooner may reach the service
    // first (the change's request on a connection of its own, held up on the
    // way or at the service) and show the state before it.
    static constexpr int settleAfterMs = 5000;

    // ---- reading back
    JournalEntry entry(qint64 id) const;
    // The IDs of the entries the filter lets through, newest first.
    QVector<qint64> ids(const JournalFilter &filter) const;
    QVector<JournalEntry> entries(const JournalFilter &filter) const;
    qint64 count() const;
    // The entries of a run, in the order they were made.
    QVector<JournalEntry> run(const QString &runID) const;

    // The entry begin() appended last (0 for none).
    qint64 lastEntryID() const { return lastBegun; }
    // The record deletions of a domain that were applied and not undone since,
    // newest first: what "restore deleted records" offers.
    QVector<JournalEntry> deletedRecords(const QString &account, int domainID) const;

    // Marks what undoing `undone` wrote, once it is appended (see begin()).
    void markUndo(qint64 entryID, qint64 undone);

    // Drops entries older than `days` days before `now` (ms since the epoch;
    // 0 for the present), none for 0 days; the number dropped.
    int dropOlderThan(int days, qint64 now = 0);

private:
    // An entry or an outcome that is not in the database yet.
    struct Pending;
    bool exec(const char *sql);
    // Commits the entries and outcomes not in the database yet.
    void flush();
    // Commits them after a short while, unless something commits them sooner.
    void flushSoon();
    void flushForReading() const;
    bool writePending(const Pending &pending);
    // The next entry's ID, from a block the database gives this client (so
    // that two clients on one journal never take the same ID); 0 on failure.
    qint64 takeID();
    // Moves what clients that ended left in their logs into the database.
    void takeLeftovers();
    sqlite3_stmt *prepare(const char *sql) const;
    void settle(qint64 id, ChangeOutcome outcome, int newID, const QString &message);
    QVector<JournalEntry> inDoubt(const QString &account, const char *kindPrefix, int domainID) const;
    // Whether a read sent at sentAt (Clock::now()) was sent settleAfterMs or
    // more after the entry's change.
    bool sentLongAfter(const JournalEntry &entry, qint64 sentAt) const;

    // Copies the write-ahead log into the file on a thread of its own, so that
    // a change waits for no flush to the disk.
    struct Checkpointer;
    std::unique_ptr<Checkpointer> checkpointer;
    sqlite3 *db = nullptr;
    sqlite3_stmt *insertStatement = nullptr;
    sqlite3_stmt *finishStatement = nullptr;
    QString filePath;
    qint64 lastBegun = 0;
    // The block of IDs taken: nextID up to (not including) blockEnd.
    qint64 nextID = 0;
    qint64 blockEnd = 0;
    JournalLog log;
    // In the log, not yet in the database, in the order they came.
    std::vector<Pending> pending;
    bool flushScheduled = false;
    // When the changes of this client still in doubt were sent (Clock::now()).
    QHash<qint64, qint64> sentHere;
    bool flushSimulated = false;
    std::unique_ptr<QObject> flushContext;
    QString lastError;
};
