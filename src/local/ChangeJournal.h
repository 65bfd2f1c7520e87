#pragma once

#include "ChangeSink.h"
#include "JournalEntry.h"

#include <QString>
#include <QVector>
#include <memory>

class QObject;
struct sqlite3;
struct sqlite3_stmt;

// The change journal: every change the client makes is appended before it is
// sent and gets its outcome when the answer comes (ChangeSink). An entry whose
// answer never came stays in doubt until a read of the service's state settles
// it. An SQLite file in write-ahead-log mode, readable by its owner only.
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
    void recordsRead(const QString &account, int domainID, const QList<Record> &records,
                     bool complete) override;
    void domainsRead(const QString &account, const QList<Domain> &domains, bool complete) override;
    void groupsRead(const QString &account, const QList<Group> &groups) override;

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
    bool exec(const char *sql);
    // Commits the outcomes written since the last commit.
    void flush();
    sqlite3_stmt *prepare(const char *sql) const;
    void settle(qint64 id, ChangeOutcome outcome, int newID, const QString &message);
    QVector<JournalEntry> inDoubt(const QString &account, const char *kindPrefix, int domainID) const;

    // Copies the write-ahead log into the file on a thread of its own, so that
    // a change waits for no flush to the disk.
    struct Checkpointer;
    std::unique_ptr<Checkpointer> checkpointer;
    sqlite3 *db = nullptr;
    sqlite3_stmt *insertStatement = nullptr;
    sqlite3_stmt *finishStatement = nullptr;
    QString filePath;
    qint64 lastBegun = 0;
    // Outcomes are written into an open transaction that the next change's
    // entry (or the next turn of the event loop) commits: one commit a change.
    bool outcomesOpen = false;
    std::unique_ptr<QObject> flushContext;
    QString lastError;
};
