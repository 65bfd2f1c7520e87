#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

struct Domain;
struct Group;
struct Record;

// What a change sets out to do, as the journal keeps it: written before the
// change is sent.
struct ChangeIntent
{
    QString account;
    // The run (a batch job, an add-domains run, a zone import, a bulk action,
    // an undo) the change belongs to; empty for a single change.
    QString runID;
    // "record.create", "record.modify", "record.delete", "record.pause",
    // "record.start", "domain.add", "domain.delete", "domain.pause",
    // "domain.start", "domain.lock", "domain.unlock", "domain.move",
    // "group.create", "group.rename", "group.delete".
    QString kind;
    int domainID = 0;
    QString domain;
    int recordID = 0;
    int groupID = 0;
    // The state before (the record, domain or group as loaded, line included)
    // and the intended state after; empty where there is none.
    QJsonObject before;
    QJsonObject after;
};

// How a change ended.
enum class ChangeOutcome {
    // The request may have reached the service and no answer says what became
    // of it: a lost answer, or a client that ended before the answer came.
    InDoubt = 0,
    Applied = 1,
    // The service answered with a refusal (code and message).
    Refused = 2,
    // Not carried out: the request never reached the service, or a read of the
    // service's state showed that it was not carried out.
    NotApplied = 3,
};

struct ChangeResult
{
    ChangeOutcome outcome = ChangeOutcome::InDoubt;
    // The ID the service gave what the change created (a record, a domain).
    int newID = 0;
    int code = 0;
    QString message;
};

// Where User reports its changes and the state it reads: the change journal
// installs itself here (User::setChangeSink). Calls come on the thread of User.
class ChangeSink
{
public:
    virtual ~ChangeSink();
    // Appends the change before it is sent; the ID names it to finish().
    virtual qint64 begin(const ChangeIntent &intent) = 0;
    virtual void finish(qint64 entryID, const ChangeResult &result) = 0;

    // The service's state as just read, for settling changes in doubt. `complete`
    // says whether every record of the domain (every domain of the account) was
    // read, so that a missing one is missing at the service. `sentAt` is when the
    // read's first request was sent (Clock::now()): a change sent shortly before
    // may reach the service after it.
    virtual void recordsRead(const QString &account, int domainID, const QList<Record> &records,
                             bool complete, qint64 sentAt)
        = 0;
    virtual void domainsRead(const QString &account, const QList<Domain> &domains, bool complete,
                             qint64 sentAt)
        = 0;
    virtual void groupsRead(const QString &account, const QList<Group> &groups, qint64 sentAt) = 0;
};

// Gives the changes made while it lives one run ID (a new one, or the given
// one), so that a whole run can be looked at and undone as one. Runs nest: an
// inner run keeps the outer run's ID.
class ChangeRun
{
public:
    explicit ChangeRun(const QString &runID = QString());
    ~ChangeRun();
    ChangeRun(const ChangeRun &) = delete;
    ChangeRun &operator=(const ChangeRun &) = delete;

    QString id() const;
    static QString newRunID();

private:
    QString previous;
    bool outer = false;
};
