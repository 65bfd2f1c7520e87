#pragma once

#include "JournalEntry.h"

#include <QHash>
#include <QString>
#include <QVector>

class ChangeJournal;
struct Domain;
struct Record;

// Undoes journaled changes by sending their inverse: a deleted record is made
// again with its type, host, line, value, TTL and MX, a change is changed back,
// a creation is deleted, pause and start swap (and so for domains and groups).
// The service's state is read first: an entry whose record (domain, group) is
// no longer as the change left it is refused with the reason, the rest are
// undone. The inverse changes are journaled as one run of their own.
class JournalUndo
{
public:
    // One line of the result: what was undone or why not.
    struct Line
    {
        qint64 entryID = 0;
        bool ok = false;
        QString text;
    };

    explicit JournalUndo(ChangeJournal &journal);

    // Undoes the entries, newest first.
    QVector<Line> undo(const QVector<qint64> &entryIDs);
    // Undoes every entry of a run as one step.
    QVector<Line> undoRun(const QString &runID);
    // The run the last undo's changes were journaled under.
    QString lastRunID() const { return undoRunID; }

    // A one-line description of an entry: what, and before -> after.
    static QString describe(const JournalEntry &entry);

private:
    Line undoOne(const JournalEntry &entry);
    Line undoRecord(const JournalEntry &entry);
    Line undoDomain(const JournalEntry &entry);
    Line undoGroup(const JournalEntry &entry);
    // The records of the domain as the service holds them now, read once.
    QHash<int, Record> *currentRecords(const JournalEntry &entry, QString *problem);
    void linkUndo(const JournalEntry &entry);

    ChangeJournal &journal;
    QHash<int, QHash<int, Record>> records;
    // Records made again get new IDs: older entries name them by the old one.
    QHash<int, int> renumbered;
    bool domainsRead = false;
    bool groupsRead = false;
    QString undoRunID;
};
