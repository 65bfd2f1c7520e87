/*
 * Takes back changes the journal holds as applied, by sending the opposite change through g_user.
 * undo() works from the newest entry to the oldest, and undoOne() picks the method for a record,
 * domain or group. Each of these first compares the present state with what the entry left behind,
 * and reports a line instead of writing when something has changed since. Records read and IDs
 * given anew are kept for the length of one undo() call, so that older entries are checked against
 * what the newer undos made. linkUndo() then ties the new journal entry to the one undone.
 */
#include "JournalUndo.h"

#include "ChangeJournal.h"
#include "EntityRef.h"
#include "User.h"

#include <QCoreApplication>
#include <algorithm>

namespace {

// The context has to be the one the QT_TRANSLATE_NOOP marks name, or the lookup finds no
// translation and returns the source text.
QString text(const char *source)
{
    return QCoreApplication::translate("JournalUndo", source);
}

QString recordText(const QJsonObject &state)
{
    // A creation has no state before and a deletion none after, so that side of the arrow shows a
    // dash.
    if (state.isEmpty())
        return QStringLiteral("-");
    // The bracket stays open here so that the MX and paused parts can be added inside it; the
    // return closes it.
    QString line = QStringLiteral("%1 %2 %3 (%4, TTL %5")
                       .arg(state.value(QLatin1String("host")).toString(),
                            state.value(QLatin1String("type")).toString(),
                            state.value(QLatin1String("value")).toString(),
                            state.value(QLatin1String("line")).toString())
                       .arg(state.value(QLatin1String("ttl")).toInt());
    if (state.value(QLatin1String("type")).toString() == QLatin1String("MX"))
        line += QStringLiteral(", MX %1").arg(state.value(QLatin1String("mx")).toInt());
    if (state.value(QLatin1String("state")).toInt() != 0)
        line += QLatin1String(", ") + text(QT_TRANSLATE_NOOP("JournalUndo", "已暂停"));
    return line + QLatin1Char(')');
}

// Whether the record is as the state says: host, type, value, line, TTL, MX
// and paused or not.
bool recordIs(const Record &record, const QJsonObject &state)
{
    // A key missing from the state reads as an empty string or 0, so a state naming only some
    // fields does not match: without "ttl", a record with TTL 600 is compared with 0. MX counts
    // for MX records only.
    return record.record == state.value(QLatin1String("host")).toString()
        && record.type == state.value(QLatin1String("type")).toString()
        && record.value == state.value(QLatin1String("value")).toString()
        && record.viewID == state.value(QLatin1String("viewID")).toInt()
        && record.TTL == state.value(QLatin1String("ttl")).toInt()
        && (record.type != QLatin1String("MX") || record.MX == state.value(QLatin1String("mx")).toInt())
        && (record.state != 0) == (state.value(QLatin1String("state")).toInt() != 0);
}

// g_user takes record fields as text, while the journal keeps some as numbers: a ttl of 600
// becomes "600", and a missing key becomes "0".
QString field(const QJsonObject &state, const char *key)
{
    const QJsonValue value = state.value(QLatin1String(key));
    return value.isString() ? value.toString() : QString::number(value.toInt());
}

} // namespace

// Holds a reference to the journal, which cannot be copied and so must outlive this object.
JournalUndo::JournalUndo(ChangeJournal &journal)
    : journal(journal)
{ }

QString JournalUndo::describe(const JournalEntry &entry)
{
    // Record and group entries read as before and after, a move as the two group names; other
    // domain changes carry nothing to compare, so the domain's name is enough.
    const QString &kind = entry.kind;
    if (kind.startsWith(QLatin1String("record.")))
        return recordText(entry.before) + QStringLiteral(" → ") + recordText(entry.after);
    if (kind.startsWith(QLatin1String("group.")))
        return entry.before.value(QLatin1String("groupName")).toString() + QStringLiteral(" → ")
            + entry.after.value(QLatin1String("groupName")).toString();
    if (kind == QLatin1String("domain.move"))
        return entry.before.value(QLatin1String("group")).toString() + QStringLiteral(" → ")
            + entry.after.value(QLatin1String("group")).toString();
    return entry.domain;
}

QVector<JournalUndo::Line> JournalUndo::undoRun(const QString &runID)
{
    QVector<qint64> ids;
    // The journal gives a run oldest first; undo() sorts the IDs itself, so their order here does
    // not matter.
    for (const JournalEntry &entry : journal.run(runID))
        ids.append(entry.id);
    return undo(ids);
}

QVector<JournalUndo::Line> JournalUndo::undo(const QVector<qint64> &entryIDs)
{
    QVector<qint64> order = entryIDs;
    // Newest first, because each entry is checked against the state it left. If entry 10 created a
    // record and 11 edited it, undoing 11 brings back the state 10 left, and 10 can then be
    // undone; the other way round, 10 would be turned down as changed since.
    std::sort(order.begin(), order.end(), std::greater<qint64>());
    // Left over from an earlier call, these would have entries checked against a state that may be
    // out of date.
    records.clear();
    renumbered.clear();
    domainsRead = false;
    groupsRead = false;
    const ChangeRun run;
    undoRunID = run.id();
    QVector<Line> lines;
    for (const qint64 id : order) {
        const JournalEntry entry = journal.entry(id);
        // An ID of 0 means the journal gave no such entry. It is skipped without a line, so the
        // result can be shorter than the list passed in.
        if (entry.id == 0)
            continue;
        Line line = undoOne(entry);
        // The undo methods return 0 as the entry ID and only the outcome as text; both are
        // completed here.
        line.entryID = id;
        line.text = entry.domain + QLatin1Char(' ') + describe(entry) + QStringLiteral(" : ") + line.text;
        lines.append(line);
    }
    return lines;
}

JournalUndo::Line JournalUndo::undoOne(const JournalEntry &entry)
{
    // Only an applied change has something to take back. One in doubt may or may not have been
    // carried out, so the user is asked to refresh first, which lets a read settle it.
    if (entry.outcome != ChangeOutcome::Applied)
        return { 0, false,
                 entry.outcome == ChangeOutcome::InDoubt
                     ? text(QT_TRANSLATE_NOOP("JournalUndo", "结果未确定，请先刷新再撤销"))
                     : text(QT_TRANSLATE_NOOP("JournalUndo", "该操作未生效，无需撤销")) };
    if (entry.kind.startsWith(QLatin1String("record.")))
        return undoRecord(entry);
    if (entry.kind.startsWith(QLatin1String("domain.")))
        return undoDomain(entry);
    return undoGroup(entry);
}

QHash<int, Record> *JournalUndo::currentRecords(const JournalEntry &entry, QString *problem)
{
    // One read per domain serves the whole undo() call. The pointer returned leads into this
    // cache, and undoRecord() changes the records through it after each write.
    auto found = records.find(entry.domainID);
    if (found != records.end())
        return &found.value();
    Domain *dm = EntityRef::toDomain(entry.domainID).domain();
    QList<Record> all;
    if (!dm) {
        *problem = text(QT_TRANSLATE_NOOP("JournalUndo", "域名已不在列表中"));
        return nullptr;
    }
    if (!g_user.getAllRecords(dm, all)) {
        *problem = g_user.lastError;
        return nullptr;
    }
    // Filled only after a successful read: a failed one leaves no empty list behind that would
    // make every record look gone, and the next entry of the domain tries again.
    QHash<int, Record> &byID = records[entry.domainID];
    for (const Record &record : all)
        byID.insert(record.recordID, record);
    return &byID;
}

void JournalUndo::linkUndo(const JournalEntry &entry)
{
    // Call it right after the write, before another change is appended, since it takes the last
    // entry for the undo. The comparison keeps an entry from being marked as undoing itself: if 7
    // is the last entry and undoing it appended nothing, 7 > 7 fails and nothing is marked.
    if (journal.lastEntryID() > entry.id)
        journal.markUndo(journal.lastEntryID(), entry.id);
}

JournalUndo::Line JournalUndo::undoRecord(const JournalEntry &entry)
{
    QString problem;
    QHash<int, Record> *current = currentRecords(entry, &problem);
    if (!current)
        return { 0, false, problem };
    // The reference is kept and the pointer fetched from it when needed, here and again before the
    // pause below, because the domain may have left the list during a request.
    const EntityRef domain = EntityRef::toDomain(entry.domainID);
    Domain *dm = domain.domain();
    if (!dm)
        return { 0, false, text(QT_TRANSLATE_NOOP("JournalUndo", "域名已不在列表中")) };
    // A creation had no record ID when it was sent; the one the service gave is in newID.
    const int recordID = entry.kind == QLatin1String("record.create") ? entry.newID : entry.recordID;
    // A record restored earlier in this call has a new ID. If record 5 was edited and then
    // deleted, undoing the deletion may bring it back as 9, and undoing the edit must then address
    // 9.
    const int nowID = renumbered.value(recordID, recordID);
    const auto found = current->constFind(nowID);
    const Record *now = found == current->constEnd() ? nullptr : &found.value();
    const QString changed = text(QT_TRANSLATE_NOOP("JournalUndo", "记录在此后已被修改，未撤销"));
    const QString gone = text(QT_TRANSLATE_NOOP("JournalUndo", "记录已不存在，未撤销"));
    // Reads lastError when called, so it has to run before any further request.
    const auto failed = [] {
        return Line { 0, false, text(QT_TRANSLATE_NOOP("JournalUndo", "撤销失败：")) + g_user.lastError };
    };

    if (entry.kind == QLatin1String("record.delete")) {
        const QJsonObject &was = entry.before;
        if (was.isEmpty())
            return { 0, false, text(QT_TRANSLATE_NOOP("JournalUndo", "没有删除前的记录，无法恢复")) };
        // Keeps a second copy from being made when the record was already put back. Paused or not
        // is part of the comparison, so an equal record in the other state does not count.
        for (const Record &record : qAsConst(*current)) {
            if (recordIs(record, was))
                return { 0, false, text(QT_TRANSLATE_NOOP("JournalUndo", "相同的记录已存在，未撤销")) };
        }
        Record made;
        const bool ok = g_user.addRecord(dm, field(was, "value"), field(was, "type"), field(was, "viewID"),
                                         field(was, "host"), field(was, "ttl"), field(was, "mx"), &made);
        // Linked before the result is looked at, so that an undo that failed or stayed in doubt
        // can still be traced to its entry.
        linkUndo(entry);
        if (!ok)
            return failed();
        // A record deleted while paused comes back paused.
        if (was.value(QLatin1String("state")).toInt() != 0 && (dm = domain.domain())
            && g_user.pauseRecord(dm, made.recordID)) {
            // The pause is a second change after the adding, so it gets a link of its own.
            made.state = 1;
            linkUndo(entry);
        }
        // Lets older entries, which still name the deleted ID, find the restored record.
        renumbered.insert(entry.recordID, made.recordID);
        current->insert(made.recordID, made);
        return { 0, true, text(QT_TRANSLATE_NOOP("JournalUndo", "已恢复")) };
    }
    if (!now)
        return { 0, false, gone };
    // The record must be exactly as this entry left it. If the entry set TTL 600 and the record
    // now has 300, a later change would be overwritten, so nothing is sent.
    if (!recordIs(*now, entry.after))
        return { 0, false, changed };
    if (entry.kind == QLatin1String("record.create")) {
        const bool ok = g_user.delRecord(dm, nowID);
        linkUndo(entry);
        if (!ok)
            return failed();
        // Without this, an older deletion of an equal record, undone next, would find this one in
        // the cache and be turned down as already existing.
        current->remove(nowID);
        return { 0, true, text(QT_TRANSLATE_NOOP("JournalUndo", "已删除")) };
    }
    if (entry.kind == QLatin1String("record.pause") || entry.kind == QLatin1String("record.start")) {
        // Names the change to send, not the one undone: taking back a start means pausing.
        const bool pause = entry.kind == QLatin1String("record.start");
        const bool ok = pause ? g_user.pauseRecord(dm, nowID) : g_user.startRecord(dm, nowID);
        linkUndo(entry);
        if (!ok)
            return failed();
        (*current)[nowID].state = pause ? 1 : 0;
        return { 0, true,
                 pause ? text(QT_TRANSLATE_NOOP("JournalUndo", "已暂停"))
                       : text(QT_TRANSLATE_NOOP("JournalUndo", "已启用")) };
    }
    // A change of fields: back to what it was.
    const QJsonObject &was = entry.before;
    // Without the former fields, field() would send empty strings and zeros.
    if (was.isEmpty())
        return { 0, false, text(QT_TRANSLATE_NOOP("JournalUndo", "没有修改前的记录，无法撤销")) };
    const bool ok = g_user.editRecord(dm, nowID, field(was, "host"), field(was, "type"), field(was, "value"),
                                      field(was, "ttl"), field(was, "mx"), field(was, "viewID"));
    linkUndo(entry);
    if (!ok)
        return failed();
    // The cache follows the edit without a new read. With TTL changed from 600 to 300 and then to
    // 120, undoing the second change puts 300 here, which is what the first entry's check expects.
    // The paused state stays, as the edit does not send it.
    Record &back = (*current)[nowID];
    back.record = field(was, "host");
    back.type = field(was, "type");
    back.value = field(was, "value");
    back.viewID = was.value(QLatin1String("viewID")).toInt();
    back.TTL = was.value(QLatin1String("ttl")).toInt();
    back.MX = was.value(QLatin1String("mx")).toInt();
    return { 0, true, text(QT_TRANSLATE_NOOP("JournalUndo", "已改回")) };
}

JournalUndo::Line JournalUndo::undoDomain(const JournalEntry &entry)
{
    if (!domainsRead) {
        // Set before the read, so the list is asked for once per undo() call, whatever comes of
        // it.
        domainsRead = true;
        g_user.getDomain();
    }
    // By ID first, then by name: a domain deleted and added again may be listed under another ID.
    const Domain *now = entry.domainID != 0 ? EntityRef::toDomain(entry.domainID).domain() : nullptr;
    if (!now)
        now = g_user.domain2ptr(entry.domain);
    const QString changed = text(QT_TRANSLATE_NOOP("JournalUndo", "域名在此后已被修改，未撤销"));
    const QString name = entry.domain;
    bool ok = false;
    QString done;
    // Comes before the check for a missing domain, because here the domain has to be missing.
    if (entry.kind == QLatin1String("domain.delete")) {
        if (now)
            return { 0, false, text(QT_TRANSLATE_NOOP("JournalUndo", "域名已存在，未撤销")) };
        ok = g_user.addDomain(name);
        done = text(QT_TRANSLATE_NOOP("JournalUndo", "已重新添加（其记录未恢复）"));
    } else if (!now) {
        return { 0, false, text(QT_TRANSLATE_NOOP("JournalUndo", "域名已不存在，未撤销")) };
    } else if (entry.kind == QLatin1String("domain.add")) {
        ok = g_user.delDomain(QString::number(now->domainsID));
        done = text(QT_TRANSLATE_NOOP("JournalUndo", "已删除"));
    } else if (entry.kind == QLatin1String("domain.pause") || entry.kind == QLatin1String("domain.start")) {
        const bool paused = entry.kind == QLatin1String("domain.pause");
        // A state other than 0 means paused. After a pause entry the domain should still be
        // paused; if it is 0, it was started since and is left alone.
        if ((now->state != 0) != paused)
            return { 0, false, changed };
        ok = paused ? g_user.startDomain(name) : g_user.pauseDomain(name);
        done = paused ? text(QT_TRANSLATE_NOOP("JournalUndo", "已启用"))
                      : text(QT_TRANSLATE_NOOP("JournalUndo", "已暂停"));
    } else if (entry.kind == QLatin1String("domain.lock") || entry.kind == QLatin1String("domain.unlock")) {
        const bool locked = entry.kind == QLatin1String("domain.lock");
        if ((now->userLock != 0) != locked)
            return { 0, false, changed };
        ok = locked ? g_user.unlockDomain(name) : g_user.lockDomain(name);
        done = locked ? text(QT_TRANSLATE_NOOP("JournalUndo", "已解锁"))
                      : text(QT_TRANSLATE_NOOP("JournalUndo", "已锁定"));
    } else if (entry.kind == QLatin1String("domain.move")) {
        if (now->groupID != entry.after.value(QLatin1String("groupID")).toInt())
            return { 0, false, changed };
        // now is a const pointer to a listed domain; the request gets a local copy that lasts for
        // the whole call.
        Domain copy = *now;
        ok = g_user.editDMGroup(&copy, entry.before.value(QLatin1String("groupID")).toInt());
        done = text(QT_TRANSLATE_NOOP("JournalUndo", "已移回原分组"));
    }
    linkUndo(entry);
    if (!ok)
        return { 0, false, text(QT_TRANSLATE_NOOP("JournalUndo", "撤销失败：")) + g_user.lastError };
    g_user.needDomainReload = true;
    return { 0, true, done };
}

JournalUndo::Line JournalUndo::undoGroup(const JournalEntry &entry)
{
    // As with domains, one read of the groups serves all entries of the call.
    if (!groupsRead) {
        groupsRead = true;
        g_user.getGroup();
    }
    // As with records, the ID of a created group is in newID.
    const int groupID = entry.kind == QLatin1String("group.create") ? entry.newID : entry.groupID;
    Group *now = EntityRef::toGroup(groupID).group();
    const QJsonObject &was = entry.before;
    bool ok = false;
    QString done;
    // Has to be tested first: a deleted group is normally not found, and the next branch would
    // report it as gone. The new group takes the old name and display order.
    if (entry.kind == QLatin1String("group.delete")) {
        ok = g_user.addGroup(was.value(QLatin1String("groupName")).toString(),
                             was.value(QLatin1String("displayOrder")).toInt());
        done = text(QT_TRANSLATE_NOOP("JournalUndo", "已重新创建"));
    } else if (!now) {
        return { 0, false, text(QT_TRANSLATE_NOOP("JournalUndo", "分组已不存在，未撤销")) };
    } else if (now->groupName != entry.after.value(QLatin1String("groupName")).toString()) {
        return { 0, false, text(QT_TRANSLATE_NOOP("JournalUndo", "分组在此后已被修改，未撤销")) };
    } else if (entry.kind == QLatin1String("group.create")) {
        Group copy = *now;
        ok = g_user.delGroup(&copy);
        done = text(QT_TRANSLATE_NOOP("JournalUndo", "已删除"));
    } else {
        // Any other kind ends up here and is treated as a rename: name and display order go back
        // to what they were.
        Group copy = *now;
        ok = g_user.editGroup(&copy, was.value(QLatin1String("groupName")).toString(),
                              was.value(QLatin1String("displayOrder")).toInt());
        done = text(QT_TRANSLATE_NOOP("JournalUndo", "已改回"));
    }
    linkUndo(entry);
    if (!ok)
        return { 0, false, text(QT_TRANSLATE_NOOP("JournalUndo", "撤销失败：")) + g_user.lastError };
    // Reached only when the change went through; a failed undo leaves the flag as it was.
    g_user.needGroupReload = true;
    return { 0, true, done };
}
