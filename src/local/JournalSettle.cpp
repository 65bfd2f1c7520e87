// Settling the entries left in doubt: a read of the service's state says
// whether each change was carried out. Nothing is sent again.
//
// A read that shows the intended state settles an entry as applied at once. A
// read that does not show it settles the entry as not applied only when it was
// sent settleAfterMs after the change: a read sent sooner may have overtaken
// the change on its way to the service (its answer lost, the change may still
// be under way there). Until then the entry stays in doubt, for a later read.
#include "ChangeJournal.h"
#include "Clock.h"
#include "Domain.h"
#include "Group.h"
#include "Record.h"

#include <QCoreApplication>
#include <QHash>
#include <QSet>
#include <sqlite3.h>

namespace {

const char *const settledText = QT_TRANSLATE_NOOP("ChangeJournal", "已按服务器上的现状确认");

QString settledMessage()
{
    return QCoreApplication::translate("ChangeJournal", settledText);
}

// Whether the record has every field the state names (the fields a change
// sets; the line by its ID).
bool recordHas(const Record &record, const QJsonObject &state)
{
    const auto text = [&state](const char *key) { return state.value(QLatin1String(key)); };
    if (text("host").isString() && text("host").toString() != record.record)
        return false;
    if (text("type").isString() && text("type").toString() != record.type)
        return false;
    if (text("value").isString() && text("value").toString() != record.value)
        return false;
    if (state.contains(QLatin1String("viewID")) && text("viewID").toInt() != record.viewID)
        return false;
    if (state.contains(QLatin1String("ttl")) && text("ttl").toInt() != record.TTL)
        return false;
    if (state.contains(QLatin1String("mx")) && text("mx").toInt() != record.MX
        && record.type == QLatin1String("MX"))
        return false;
    if (state.contains(QLatin1String("state")) && (text("state").toInt() != 0) != (record.state != 0))
        return false;
    return true;
}

} // namespace

bool ChangeJournal::sentLongAfter(const JournalEntry &entry, qint64 sentAt) const
{
    const auto here = sentHere.constFind(entry.id);
    if (here != sentHere.constEnd())
        return sentAt - *here >= settleAfterMs;
    // An entry of an earlier run of the client: by the wall clock, whose time
    // the entry keeps.
    const qint64 readAt = Clock::msecsSinceEpoch() - (Clock::now() - sentAt);
    return readAt - entry.at >= settleAfterMs;
}

void ChangeJournal::recordsRead(const QString &account, int domainID, const QList<Record> &records,
                                bool complete, qint64 sentAt)
{
    if (!db)
        return;
    const QVector<JournalEntry> open = inDoubt(account, "record.", domainID);
    if (open.isEmpty())
        return;
    QHash<int, const Record *> byID;
    for (const Record &record : records)
        byID.insert(record.recordID, &record);
    // Records that settled a creation already: two creations in doubt are not
    // both settled by one record.
    QSet<int> claimed;
    const auto notApplied = [&](const JournalEntry &entry) {
        if (sentLongAfter(entry, sentAt))
            settle(entry.id, ChangeOutcome::NotApplied, 0, settledMessage());
    };
    flush();
    exec("BEGIN");
    for (const JournalEntry &entry : open) {
        if (entry.kind == QLatin1String("record.create")) {
            const Record *match = nullptr;
            for (const Record &record : records) {
                if (!claimed.contains(record.recordID) && recordHas(record, entry.after)) {
                    match = &record;
                    break;
                }
            }
            if (match) {
                claimed.insert(match->recordID);
                settle(entry.id, ChangeOutcome::Applied, match->recordID, settledMessage());
            } else if (complete) {
                notApplied(entry);
            }
            continue;
        }
        const Record *record = byID.value(entry.recordID);
        if (entry.kind == QLatin1String("record.delete")) {
            // The service gives a deleted record's ID to a later record: one
            // with other contents is not the record deleted.
            QJsonObject was = entry.before;
            was.remove(QStringLiteral("state"));
            if (record && recordHas(*record, was))
                notApplied(entry);
            else if (complete || record)
                settle(entry.id, ChangeOutcome::Applied, 0, settledMessage());
            continue;
        }
        // A change of a record (its fields, or paused or started).
        if (record && recordHas(*record, entry.after))
            settle(entry.id, ChangeOutcome::Applied, 0, settledMessage());
        else if (record || complete)
            notApplied(entry);
    }
    exec("COMMIT");
}

void ChangeJournal::domainsRead(const QString &account, const QList<Domain> &domains, bool complete,
                                qint64 sentAt)
{
    if (!db)
        return;
    const QVector<JournalEntry> open = inDoubt(account, "domain.", 0);
    if (open.isEmpty())
        return;
    QHash<QString, const Domain *> byName;
    QHash<int, const Domain *> byID;
    for (const Domain &domain : domains) {
        byName.insert(domain.domains.trimmed().toLower(), &domain);
        byID.insert(domain.domainsID, &domain);
    }
    const auto notApplied = [&](const JournalEntry &entry) {
        if (sentLongAfter(entry, sentAt))
            settle(entry.id, ChangeOutcome::NotApplied, 0, settledMessage());
    };
    flush();
    exec("BEGIN");
    for (const JournalEntry &entry : open) {
        const Domain *domain = entry.domainID != 0 ? byID.value(entry.domainID) : nullptr;
        if (!domain)
            domain = byName.value(entry.domain.trimmed().toLower());
        if (entry.kind == QLatin1String("domain.add")) {
            if (domain)
                settle(entry.id, ChangeOutcome::Applied, domain->domainsID, settledMessage());
            else if (complete)
                notApplied(entry);
            continue;
        }
        if (entry.kind == QLatin1String("domain.delete")) {
            if (domain)
                notApplied(entry);
            else if (complete)
                settle(entry.id, ChangeOutcome::Applied, 0, settledMessage());
            continue;
        }
        if (!domain) {
            if (complete)
                notApplied(entry);
            continue;
        }
        bool applied = false;
        if (entry.kind == QLatin1String("domain.pause") || entry.kind == QLatin1String("domain.start"))
            applied = (domain->state != 0) == (entry.kind == QLatin1String("domain.pause"));
        else if (entry.kind == QLatin1String("domain.lock") || entry.kind == QLatin1String("domain.unlock"))
            applied = (domain->userLock != 0) == (entry.kind == QLatin1String("domain.lock"));
        else if (entry.kind == QLatin1String("domain.move"))
            applied = domain->groupID == entry.after.value(QLatin1String("groupID")).toInt();
        if (applied)
            settle(entry.id, ChangeOutcome::Applied, 0, settledMessage());
        else
            notApplied(entry);
    }
    exec("COMMIT");
}

void ChangeJournal::groupsRead(const QString &account, const QList<Group> &groups, qint64 sentAt)
{
    if (!db)
        return;
    const QVector<JournalEntry> open = inDoubt(account, "group.", 0);
    if (open.isEmpty())
        return;
    const auto settleAs = [&](const JournalEntry &entry, bool applied, int newID) {
        if (applied)
            settle(entry.id, ChangeOutcome::Applied, newID, settledMessage());
        else if (sentLongAfter(entry, sentAt))
            settle(entry.id, ChangeOutcome::NotApplied, 0, settledMessage());
    };
    flush();
    exec("BEGIN");
    for (const JournalEntry &entry : open) {
        const QString name = entry.after.value(QLatin1String("groupName")).toString();
        const Group *byID = nullptr;
        const Group *byName = nullptr;
        for (const Group &group : groups) {
            if (entry.groupID != 0 && group.groupID == entry.groupID)
                byID = &group;
            if (group.groupName == name)
                byName = &group;
        }
        if (entry.kind == QLatin1String("group.create"))
            settleAs(entry, byName, byName ? byName->groupID : 0);
        else if (entry.kind == QLatin1String("group.rename"))
            settleAs(entry, byID && byID->groupName == name, 0);
        else if (entry.kind == QLatin1String("group.delete"))
            settleAs(entry, !byID, 0);
    }
    exec("COMMIT");
}
