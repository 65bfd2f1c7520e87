/*
 * Keeps a journal of the changes sent to the service: an intent before the request goes out, an
 * outcome once it has ended. A caller gets an entry number from journalBegin, or from one of the
 * helpers that first work out the states before and after, and hands it to journalEnd or
 * journalRefused. The number -1 means that nothing was journaled, and both closing methods ignore
 * it. One sink serves all User objects, but journalEnd reads the outcome from this object's
 * lastInDoubt, lastCode and lastError, so it has to run before anything else changes them.
 */
#include "User.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QThread>

namespace {

ChangeSink *installedSink = nullptr;

} // namespace

// Only the pointer is kept and nothing here deletes it, so the sink must live as long as it is
// installed. Passing null turns the journal off.
void User::setChangeSink(ChangeSink *sink)
{
    installedSink = sink;
}

ChangeSink *User::changeSink()
{
    // The journal is the window's: clients working on threads of their own (the
    // search index's readers, which only read) report nothing to it.
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no thread to compare with, so the answer is null then
    // too.
    if (!app || QThread::currentThread() != app->thread())
        return nullptr;
    return installedSink;
}

ChangeIntent User::intent(const QString &kind, int domainID, const QString &domain) const
{
    ChangeIntent change;
    change.account = email;
    change.runID = runID;
    change.kind = kind;
    change.domainID = domainID;
    change.domain = domain;
    return change;
}

qint64 User::journalBegin(const ChangeIntent &change) const
{
    // A change that is not going to be sent is not journaled.
    return changeSink() && !ending ? changeSink()->begin(change) : -1;
}

void User::journalEnd(qint64 entryID, bool ok, int newID) const
{
    if (!changeSink() || entryID < 0)
        return;
    ChangeResult result;
    result.newID = newID;
    // The order of the tests matters: a failure marked as in doubt is recorded as InDoubt even
    // when lastCode is set, because the change may have taken effect. A code counts as a refusal
    // only when there is no such doubt.
    if (ok) {
        result.outcome = ChangeOutcome::Applied;
    } else if (lastInDoubt) {
        result.outcome = ChangeOutcome::InDoubt;
        result.message = lastError;
    } else if (lastCode != 0) {
        result.outcome = ChangeOutcome::Refused;
        result.code = lastCode;
        result.message = lastError;
    } else {
        // The transport failed before the request could reach the service.
        result.outcome = ChangeOutcome::NotApplied;
        result.message = lastError;
    }
    changeSink()->finish(entryID, result);
}

// For one item of a batch whose request succeeded as a whole. The code and message come from the
// caller, since lastCode and lastError describe the whole call and not the item.
void User::journalRefused(qint64 entryID, int code, const QString &message) const
{
    if (!changeSink() || entryID < 0)
        return;
    ChangeResult result;
    result.outcome = ChangeOutcome::Refused;
    result.code = code;
    result.message = message;
    changeSink()->finish(entryID, result);
}

Record User::loadedRecord(const Domain *dm, int recordID) const
{
    if (dm) {
        for (const Record &record : dm->records) {
            if (record.recordID == recordID)
                return record;
        }
        // lastFullRead holds the records of one domain at a time, so it is searched only when it
        // was read for this one.
        if (dm->domainsID == lastFullReadDomainID) {
            for (const Record &record : lastFullRead) {
                if (record.recordID == recordID)
                    return record;
            }
        }
    }
    return Record();
}

QJsonObject User::recordState(const Record &record)
{
    // ID 0 marks a record that loadedRecord did not find; its state becomes an empty object.
    if (record.recordID == 0)
        return QJsonObject();
    return QJsonObject {
        { QStringLiteral("recordID"), record.recordID }, { QStringLiteral("host"), record.record },
        { QStringLiteral("type"), record.type },         { QStringLiteral("value"), record.value },
        { QStringLiteral("viewID"), record.viewID },     { QStringLiteral("line"), record.viewName },
        { QStringLiteral("ttl"), record.TTL },           { QStringLiteral("mx"), record.MX },
        { QStringLiteral("state"), record.state },
    };
}

qint64 User::journalRecordChange(const QString &kind, Domain *dm, int recordID)
{
    if (!changeSink())
        return -1;
    ChangeIntent change = intent(kind, dm->domainsID, dm->domains);
    change.recordID = recordID;
    change.before = recordState(loadedRecord(dm, recordID));
    // Pausing gives state 1 and starting gives state 0, with the other fields as before. For a
    // record that is not loaded, "after" holds the state alone. A delete sets no "after" here.
    if (kind == QLatin1String("record.pause") || kind == QLatin1String("record.start")) {
        change.after = change.before;
        change.after.insert(QStringLiteral("state"), kind == QLatin1String("record.pause") ? 1 : 0);
    }
    return journalBegin(change);
}

QJsonObject User::domainState(const QString &domain, int *domainID, QString *name) const
{
    // Calls name a domain by its name or by its ID.
    const QString wanted = domain.trimmed();
    for (const Domain &dm : domainList) {
        // The first match wins. With no match the ID becomes 0 and the name is the trimmed text of
        // the call, so an unlisted "42" is journaled under the name "42".
        if (dm.domains.trimmed() == wanted || QString::number(dm.domainsID) == wanted) {
            *domainID = dm.domainsID;
            *name = dm.domains;
            return QJsonObject {
                { QStringLiteral("domainID"), dm.domainsID }, { QStringLiteral("domain"), dm.domains },
                { QStringLiteral("state"), dm.state },        { QStringLiteral("userLock"), dm.userLock },
                { QStringLiteral("groupID"), dm.groupID },
            };
        }
    }
    *domainID = 0;
    *name = wanted;
    return QJsonObject();
}

qint64 User::journalDomainChange(const QString &kind, const QString &domain)
{
    if (!changeSink())
        return -1;
    int domainID = 0;
    QString name;
    const QJsonObject before = domainState(domain, &domainID, &name);
    ChangeIntent change = intent(kind, domainID, name);
    change.before = before;
    if (kind != QLatin1String("domain.delete")) {
        change.after = before;
        // For an unlisted domain "before" is empty, so the name is put in here to keep "after"
        // from losing it.
        change.after.insert(QStringLiteral("domain"), name);
        if (kind == QLatin1String("domain.pause") || kind == QLatin1String("domain.start"))
            change.after.insert(QStringLiteral("state"), kind == QLatin1String("domain.pause") ? 1 : 0);
        if (kind == QLatin1String("domain.lock") || kind == QLatin1String("domain.unlock"))
            change.after.insert(QStringLiteral("userLock"), kind == QLatin1String("domain.lock") ? 1 : 0);
    }
    return journalBegin(change);
}
