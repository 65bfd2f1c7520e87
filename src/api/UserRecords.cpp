/*
 * Reads a domain's records from the service and creates, edits, pauses, starts and deletes them.
 * recordFromJson turns the entries of a reply into records, for the first page in getRecord and
 * for page after page in getAllRecords. The changing methods keep one order: journal the intent
 * from what is loaded, send the request, then close the entry with the outcome. Other handlers can
 * run during a request and free a listed domain, so code that needs the domain afterwards takes an
 * EntityRef before the request and looks it up again.
 */
#include "Clock.h"
#include "EntityRef.h"
#include "User.h"

#include <QCoreApplication>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <string_view>

namespace {

// Also the measure of a full page: getAllRecords takes a reply with fewer entries as the last one.
constexpr int recordPageSize = 999;
// No domain comes near these; a service that keeps sending new pages beyond them
// is stopped there, as the domain loader stops.
constexpr int mostRecords = 100000;
// 200 pages of 999 could bring 199,800 records, so the record limit is met first unless pages are
// short of new records.
constexpr int mostRecordPages = 200;

const char *const unknownLineName = "未知";

QString orUnknown(const QString &name)
{
    return name.isEmpty() ? QString::fromUtf8(unknownLineName) : name;
}

} // namespace

// ---- loading records

Record User::recordFromJson(Domain *dm, const QJsonObject &entry)
{
    Record record;
    record.domains = entry.value(QLatin1String("domains")).toString();
    record.record = entry.value(QLatin1String("record")).toString();
    record.type = entry.value(QLatin1String("type")).toString();
    record.value = entry.value(QLatin1String("value")).toString();
    // The list reply carries its numbers as text, hence decimalText here and in the lines below.
    record.recordID = decimalText(entry.value(QLatin1String("recordID")));
    record.state = decimalText(entry.value(QLatin1String("state")));
    record.MX = decimalText(entry.value(QLatin1String("MX")));
    record.TTL = decimalText(entry.value(QLatin1String("TTL")));
    record.viewID = decimalText(entry.value(QLatin1String("viewID")));
    record.viewIDCopy = record.viewID;
    record.json = entry;
    record.row = -1;
    // A plain pointer to the domain passed in, so the record must not use it once that domain is
    // gone.
    record.dm = dm;
    // Looks only through the lines of the domain's plan, so these must be loaded beforehand.
    // Otherwise the name comes back empty and the record shows the unknown-line name.
    record.view = getVID2V(&dm->taocan, record.viewID);
    record.viewName = orUnknown(record.view.viewName);
    return record;
}

int User::getRecord(Domain *dm)
{
    PostMap post;
    post.insert("domainID", QString::number(dm->domainsID));
    post.insert("page", QStringLiteral("1"));
    post.insert("pageSize", QString::number(recordPageSize));
    // The wait below runs other handlers, which may reload the domain list and
    // free the domain; a listed domain is looked up again afterwards. A caller's
    // own copy stays valid.
    const bool listed = EntityRef::isListed(dm);
    const EntityRef ref = EntityRef::toDomain(dm);
    QJsonValue data;
    // Taken before the wait, so the sink learns when the read was asked for and not when the reply
    // came.
    const qint64 sentAt = Clock::now();
    if (!doAPI(endpoints.getRecord, post, data))
        return 0;
    // The domain vanished during the wait. The result 0 is the same as for a failed request or a
    // domain without records.
    if (listed && !(dm = ref.domain()))
        return 0;

    // Never more records than were asked for, whatever the reply holds.
    dm->records.clear();
    // The count the record page compares with the page it shows.
    dm->record = jsonInt(jsonField(data, "recordCount"), 0);
    for (const QJsonValue &entry : jsonField(data, "data").toArray()) {
        if (dm->records.size() >= recordPageSize)
            break;
        dm->records.append(recordFromJson(dm, entry.toObject()));
    }
    // The records count as fresh only after a load that succeeded.
    dm->recordsStale = false;
    // The fourth argument says whether the list is complete. With 1500 records at the service only
    // 999 are loaded, so it is false.
    if (ChangeSink *sink = changeSink())
        sink->recordsRead(email, dm->domainsID, dm->records, dm->records.size() >= dm->record, sentAt);
    // The service's count, which can be larger than the number of records loaded into the domain.
    return jsonInt(jsonField(data, "recordCount"), 0);
}

bool User::getAllRecords(Domain *dm, QList<Record> &records)
{
    // The caller's list is filled as pages arrive, so after a false result it may hold part of the
    // records. The domain's own list is not touched, and lastFullRead changes only on success.
    records.clear();
    // Only g_user's own domains are in its list; another client (on another
    // thread, say) reads into its caller's copy and never looks at that list.
    const bool listed = this == &g_user && EntityRef::isListed(dm);
    const EntityRef ref = EntityRef::toDomain(dm);
    // Copied now, because dm may be replaced during the loop while the requests and the stored
    // result need the same ID.
    const int domainID = dm->domainsID;
    QSet<int> seen;
    // Starts at 1 so that the first page is asked for; its reply then sets the real number.
    qint64 impliedPages = 1;
    const qint64 sentAt = Clock::now();
    for (int page = 1; page <= impliedPages && page <= mostRecordPages; ++page) {
        PostMap post;
        post.insert("domainID", QString::number(domainID));
        post.insert("page", QString::number(page));
        post.insert("pageSize", QString::number(recordPageSize));
        QJsonValue data;
        if (!doAPI(endpoints.getRecord, post, data))
            return false;
        // The wait ran other handlers; a listed domain may have gone.
        if (listed && !(dm = ref.domain())) {
            lastError = QCoreApplication::translate("User", "域名已不在列表中");
            return false;
        }
        if (page == 1) {
            const qint64 total = qMax(jsonInt(jsonField(data, "recordCount"), 0), 0);
            // Rounds up: 2500 records give (2500 + 998) / 999 = 3 pages. With 0 records the result
            // is 0 and the loop ends after page 1.
            impliedPages = (total + recordPageSize - 1) / recordPageSize;
        }
        const QJsonArray list = jsonField(data, "data").toArray();
        int fresh = 0;
        for (const QJsonValue &entry : list) {
            Record record = recordFromJson(dm, entry.toObject());
            // A page that repeats records already read adds nothing.
            if (seen.contains(record.recordID))
                continue;
            seen.insert(record.recordID);
            records.append(record);
            ++fresh;
            // At the limit the list may be cut short. It is still kept for loadedRecord and
            // returned as a success, but the sink is not told, since the report below calls the
            // list complete.
            if (records.size() >= mostRecords) {
                lastFullReadDomainID = domainID;
                lastFullRead = records;
                return true;
            }
        }
        // A short page is the last one; a page without new records would only be
        // followed by more of the same.
        if (list.size() < recordPageSize || fresh == 0)
            break;
    }
    // Kept so that loadedRecord can find the state before a change for records that are not in the
    // domain's own list.
    lastFullReadDomainID = domainID;
    lastFullRead = records;
    if (ChangeSink *sink = changeSink())
        sink->recordsRead(email, domainID, records, true, sentAt);
    return true;
}

QStringList User::planNameServers(int nsGroupID) const
{
    // Each plan's name-server group; a plan the client does not know is served by
    // the free plan's.
    if (nsGroupID == 400)
        return { QStringLiteral("ns3.zonary-dns.net"), QStringLiteral("ns4.zonary-dns.net") };
    if (nsGroupID == 1000)
        return { QStringLiteral("vip1.zonary-dns.net"), QStringLiteral("vip2.zonary-dns.net") };
    return { QStringLiteral("ns1.zonary-dns.net"), QStringLiteral("ns2.zonary-dns.net") };
}

// ---- creating records

bool User::addRecord(int dmid, const QString &value, const QString &type, const QString &viewID,
                     const QString &host, const QString &TTL, const QString &MX, Record *okRec)
{
    PostMap post;
    post.insert("domainID", QString::number(dmid));
    post.insert("type", type);
    post.insert("viewID", viewID);
    post.insert("host", host);
    post.insert("value", value);
    post.insert("ttl", TTL);
    post.insert("mx", MX);
    qint64 entry = -1;
    if (changeSink()) {
        QString domainName;
        // The name serves the journal alone; for a domain that is not in the list it stays empty.
        for (const Domain &dm : domainList) {
            if (dm.domainsID == dmid)
                domainName = dm.domains;
        }
        ChangeIntent change = intent(QStringLiteral("record.create"), dmid, domainName);
        // Uses the same keys as recordState, with the numeric texts turned into numbers, so that
        // created and loaded records compare alike. Nothing existed before, so "before" is not
        // set, and a new record starts with state 0.
        change.after = QJsonObject {
            { QStringLiteral("host"), host },
            { QStringLiteral("type"), type },
            { QStringLiteral("value"), value },
            { QStringLiteral("viewID"), viewID.toInt() },
            { QStringLiteral("line"), viewName(viewID.toInt()) },
            { QStringLiteral("ttl"), TTL.toInt() },
            { QStringLiteral("mx"), MX.toInt() },
            { QStringLiteral("state"), 0 },
        };
        entry = journalBegin(change);
    }
    QJsonValue data;
    const bool ok = doAPI(endpoints.addRecord, post, data);
    // The ID of the new record is known only from the reply, so it reaches the journal when the
    // entry is closed.
    journalEnd(entry, ok, ok ? data.toObject().value(QLatin1String("recordID")).toInt(0) : 0);
    if (ok && okRec)
        fillCreatedRecord(*okRec, data.toObject());
    return ok;
}

bool User::addRecord(Domain *dm, const QString &value, const QString &type, const QString &viewID,
                     const QString &host, const QString &TTL, const QString &MX, Record *okRec)
{
    const bool listed = EntityRef::isListed(dm);
    const EntityRef ref = EntityRef::toDomain(dm);
    // Copied before the request, since dm may no longer be valid when it returns.
    const QString domainName = dm->domains;
    const bool ok = addRecord(dm->domainsID, value, type, viewID, host, TTL, MX, okRec);
    if (okRec) {
        // Null when a listed domain has gone during the wait. Both fields are set even if the
        // request failed, so the caller must look at the result before using the record.
        okRec->dm = listed ? ref.domain() : dm;
        okRec->domains = domainName;
    }
    return ok;
}

// The create reply carries numbers where the list reply carries text.
void User::fillCreatedRecord(Record &record, const QJsonObject &data)
{
    // toInt gives 0 for a value held as text, so this suits the create reply only and not the
    // entries of a list reply.
    auto number = [&data](const char *key) { return data.value(QLatin1String(key)).toInt(0); };
    record.json = data;
    record.record = data.value(QLatin1String("record")).toString();
    record.type = data.value(QLatin1String("type")).toString();
    record.value = data.value(QLatin1String("value")).toString();
    record.recordID = number("recordID");
    record.state = number("state");
    record.MX = number("MX");
    record.TTL = number("TTL");
    record.viewIDCopy = number("viewID");
    record.viewID = number("viewID");
    // The name comes from viewName and not from a domain's plan, as no domain is at hand here. The
    // Domain overload of addRecord adds the domain fields afterwards.
    record.viewName = orUnknown(viewName(record.viewID));
}

// ---- changing records

bool User::editRecord(Domain *dm, int recordID, const QString &newhost, const QString &newtype,
                      const QString &newvalue, const QString &newttl, const QString &newmx,
                      const QString &newviewID)
{
    PostMap post;
    post.insert("domainID", QString::number(dm->domainsID));
    post.insert("recordID", QString::number(recordID));
    // The pairs hold references to the parameters, which is fine because the array does not
    // outlive the call.
    const std::pair<const char *, const QString &> optional[] = {
        { "newhost", newhost }, { "newtype", newtype }, { "newvalue", newvalue },
        { "newttl", newttl },   { "newmx", newmx },     { "newviewID", newviewID },
    };
    for (const auto &entry : optional) {
        // An empty field is left out of the request, so an empty text cannot be used to clear a
        // value.
        if (!entry.second.isEmpty())
            post.insert(entry.first, entry.second);
    }
    qint64 entry = -1;
    if (changeSink()) {
        ChangeIntent change = intent(QStringLiteral("record.modify"), dm->domainsID, dm->domains);
        change.recordID = recordID;
        change.before = recordState(loadedRecord(dm, recordID));
        // An empty field keeps what the record had.
        change.after = change.before;
        const std::pair<const char *, const QString &> fields[] = {
            { "host", newhost }, { "type", newtype }, { "value", newvalue },
            { "ttl", newttl },   { "mx", newmx },
        };
        for (const auto &field : fields) {
            // A newttl of "600" alone changes "ttl" to the number 600 and leaves the rest as in
            // "before". string_view is used because comparing two const char pointers would
            // compare addresses and not text.
            if (!field.second.isEmpty())
                change.after.insert(QLatin1String(field.first),
                                    field.first == std::string_view("ttl")
                                            || field.first == std::string_view("mx")
                                        ? QJsonValue(field.second.toInt())
                                        : QJsonValue(field.second));
        }
        // The line's ID and name change together, so the journal never pairs the new ID with the
        // old name.
        if (!newviewID.isEmpty()) {
            change.after.insert(QStringLiteral("viewID"), newviewID.toInt());
            change.after.insert(QStringLiteral("line"), viewName(newviewID.toInt()));
        }
        // Needed for a record that is not loaded: its "before" is empty, and "after" would lack
        // the ID.
        change.after.insert(QStringLiteral("recordID"), recordID);
        entry = journalBegin(change);
    }
    const bool ok = doAPI(endpoints.editRecord, post);
    journalEnd(entry, ok);
    return ok;
}

bool User::recordAction(const QString &path, Domain *dm, int recordID)
{
    PostMap post;
    post.insert("domainID", QString::number(dm->domainsID));
    post.insert("recordID", QString::number(recordID));
    // The path also decides the journal's kind. Any path other than the delete and pause ones is
    // journaled as a start, so a new action needs its own case here.
    const QString kind = path == endpoints.delRecord ? QStringLiteral("record.delete")
        : path == endpoints.pauseRecord              ? QStringLiteral("record.pause")
                                                     : QStringLiteral("record.start");
    // Must come before the request, while the loaded records still show the old state.
    const qint64 entry = journalRecordChange(kind, dm, recordID);
    const bool ok = doAPI(path, post);
    journalEnd(entry, ok);
    return ok;
}

bool User::delRecord(Domain *dm, int recordID)
{
    return recordAction(endpoints.delRecord, dm, recordID);
}

bool User::pauseRecord(Domain *dm, int recordID)
{
    return recordAction(endpoints.pauseRecord, dm, recordID);
}

bool User::startRecord(Domain *dm, int recordID)
{
    return recordAction(endpoints.startRecord, dm, recordID);
}

// Deletes the records of a comma-separated ID list with one request. True means that the call
// succeeded, not that each record is gone: the refused ones are added to errlist, with the reason
// at the same index of msglist. Neither list is emptied first.
bool User::delRecordS(Domain *dm, const QString &recordS, QStringList &errlist, QStringList &msglist)
{
    PostMap post;
    post.insert("domainID", QString::number(dm->domainsID));
    post.insert("recordID", recordS);
    // One entry for each record of the call.
    QList<QPair<QString, qint64>> entries;
    // For "11, 12" this opens two entries. The IDs are trimmed so that " 12" later matches the
    // "12" of the reply.
    for (const QString &id : recordS.split(QLatin1Char(','), Qt::SkipEmptyParts))
        entries.append(
            { id.trimmed(), journalRecordChange(QStringLiteral("record.delete"), dm, id.toInt()) });
    QJsonValue data;
    const bool ok = doAPI(endpoints.delRecordS, post, data);
    QHash<QString, QPair<int, QString>> refused;
    for (const QJsonValue &item : data.toArray()) {
        // Only items with a code other than 0 count as refused.
        const int code = jsonField(item, "code").toInt(0);
        if (code == 0)
            continue;
        errlist.append(jsonText(jsonField(item, "recordID")));
        msglist.append(resultMessage(code));
        refused.insert(errlist.last(), { code, msglist.last() });
    }
    // If the call succeeded, the refused records are closed with their own code and the others as
    // applied. If it failed, every entry gets the outcome of the whole call, whatever the reply
    // listed.
    for (const auto &entry : entries) {
        if (ok && refused.contains(entry.first))
            journalRefused(entry.second, refused.value(entry.first).first, refused.value(entry.first).second);
        else
            journalEnd(entry.second, ok);
    }
    return ok;
}
