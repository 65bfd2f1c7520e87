#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>

// Where the change journal keeps the entries it appended since its last commit
// to the database: a file of the running client's own beside the journal,
// written with one write() per record, so that an entry is in the file before
// its change is sent at the cost of a system call instead of a database commit.
// Measured on the journal's own schema: a commit per change took 100-150 us (whole
// pages of the table and its indexes written each time), slowing a batch job by
// 10-13 %; a 300-byte append takes about 2 us. SQLite has no cheaper durable
// append than a commit, so this small framed file sits in front of it.
//
// A record is in the operating system's hands once append() returns: a client
// killed at any point after that (SIGKILL, a crash) leaves it for the next
// start, which moves it into the database. The file is not flushed to the disk,
// so a power cut can lose the last records, as it can lose the last commits of
// the database in write-ahead-log mode with synchronous=NORMAL.
//
// Each file is locked by the client writing it; a file that no running client
// holds was left by a client that ended before its records reached the
// database. Records are framed by their length and a checksum: a damaged tail
// (a power cut in the middle of a write) ends the records read back.
class JournalLog
{
public:
    JournalLog() = default;
    ~JournalLog();
    JournalLog(const JournalLog &) = delete;
    JournalLog &operator=(const JournalLog &) = delete;

    // Makes this client's log beside the database at dbPath, readable by its
    // owner only, and holds its lock. False where no log can be made (the
    // journal then commits every entry before its change is sent).
    bool create(const QString &dbPath);
    bool isOpen() const { return fd >= 0; }
    // Writes one record; false when it could not be written whole.
    bool append(const QByteArray &record);
    // Empties the log once its records are in the database.
    bool clear();
    // Deletes the log (its records are in the database).
    void remove();
    // Lets go of the log, leaving it (and its records) for the next start.
    void release();

    // Hands the records of every log beside dbPath that no running client
    // holds to `take`, oldest log first, and deletes each log once `take`
    // returned true for it.
    static void takeLeftovers(const QString &dbPath,
                              const std::function<bool(const QList<QByteArray> &)> &take);

    // The records of a log's bytes, up to the first damaged or cut-off one.
    static QList<QByteArray> records(const QByteArray &bytes);
    // The bytes append() writes for a record.
    static QByteArray frame(const QByteArray &record);

private:
    int fd = -1;
    QString filePath;
};
