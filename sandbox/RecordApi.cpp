/*
 * Answers the API calls that read and change a domain's records. Each handler first resolves the
 * domain within the calling account, and record ids are then looked up inside that domain, so an
 * id from another zone reads as missing. Create and modify both fill a RecordRow and pass it to
 * checkAndSave(), which applies the plan's rules and the conflict test before writing. The simple
 * actions on one record share onRecord(), while batch deletion reports on each id separately.
 */
#include "RecordApi.h"

#include "ApiRouter.h"
#include "Domains.h"
#include "Paging.h"
#include "Plan.h"
#include "RecordRules.h"
#include "Records.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
constexpr int MaxPageSize = 1000;
constexpr int MaxBatch = 1000;

// List entries carry every number as decimal text.
QJsonObject listEntry(const RecordRow &record, const QString &domainName)
{
    return QJsonObject { { QStringLiteral("recordID"), QString::number(record.id) },
                         { QStringLiteral("domains"), domainName },
                         { QStringLiteral("record"), record.host },
                         { QStringLiteral("type"), record.type },
                         { QStringLiteral("value"), record.value },
                         { QStringLiteral("TTL"), QString::number(record.ttl) },
                         { QStringLiteral("MX"), QString::number(record.mx) },
                         { QStringLiteral("viewID"), QString::number(record.viewId) },
                         { QStringLiteral("state"), QString::number(record.state) } };
}

// The create and modify replies carry JSON numbers.
QJsonObject savedEntry(const RecordRow &record)
{
    return QJsonObject { { QStringLiteral("recordID"), static_cast<double>(record.id) },
                         { QStringLiteral("record"), record.host },
                         { QStringLiteral("type"), record.type },
                         { QStringLiteral("value"), record.value },
                         { QStringLiteral("TTL"), record.ttl },
                         { QStringLiteral("MX"), record.mx },
                         { QStringLiteral("viewID"), record.viewId },
                         { QStringLiteral("state"), record.state } };
}

// The domain named by "domainID"; 0 or the refusal code in *code.
std::optional<DomainRow> targetDomain(const ApiCall &call, int *code)
{
    const QString idText = call.field(QStringLiteral("domainID")).trimmed();
    bool ok = false;
    const qint64 id = idText.toLongLong(&ok);
    // Blank or non-numeric text such as "abc" counts as no id given; a number that the account has
    // no domain for gets DomainMissing below.
    if (idText.isEmpty() || !ok) {
        *code = ResultCode::DomainIdMissing;
        return std::nullopt;
    }
    std::optional<DomainRow> domain = Domains(call.db).byId(call.accountId, id);
    *code = domain ? ResultCode::Ok : ResultCode::DomainMissing;
    return domain;
}

// A missing field, or (where blankMeansFallback) an empty one, takes the fallback.
bool readInt(const ApiCall &call, const QString &name, int fallback, int *out,
             bool blankMeansFallback = false)
{
    // The fallback is passed by value, so it may come from the same variable that out points to,
    // as in modifyRecord(). After a false return *out holds 0 from the failed conversion, so the
    // caller must not go on with it.
    if (!call.has(name) || (blankMeansFallback && call.field(name).trimmed().isEmpty())) {
        *out = fallback;
        return true;
    }
    bool ok = false;
    *out = call.field(name).trimmed().toInt(&ok);
    return ok;
}

// The MX priority: missing, empty or "-" (the client's placeholder in the MX field
// of a record that is not of type MX) takes the fallback; the record rules then
// ignore it for every type but MX.
bool readMx(const ApiCall &call, const QString &name, int fallback, int *out)
{
    if (call.has(name) && call.field(name).trimmed() == QLatin1String("-")) {
        *out = fallback;
        return true;
    }
    return readInt(call, name, fallback, out, true);
}

ApiReply listRecords(ApiCall &call)
{
    int code = 0;
    const std::optional<DomainRow> domain = targetDomain(call, &code);
    if (!domain)
        return ApiReply::refusal(code);
    Paging paging;
    if (!paging.read(call, 20, MaxPageSize))
        return ApiReply::refusal(ResultCode::BadParameter);
    Records records(call.db);
    QJsonArray items;
    for (const RecordRow &record : records.page(domain->id, paging.offset(), paging.pageSize))
        items.append(listEntry(record, domain->name));
    // The total covers the whole zone, not just the page, so the caller can work out how many
    // pages there are.
    return ApiReply::success(paging.envelope(records.count(domain->id), items, true));
}

// Checks the record against the domain's plan and the zone's other records.
ApiReply checkAndSave(ApiCall &call, RecordRow &record, const DomainRow &domain, bool isNew)
{
    // The limits come from the domain's own plan; without one there is nothing to check against,
    // so nothing is saved.
    const Plan *plan = Plans::find(domain.nsGroupID);
    if (!plan)
        return ApiReply::refusal(ResultCode::PlanUnknown);
    // This must run before the conflict test and the save, because it trims and changes the case
    // of the fields in place and both of them work on the result.
    const int code = RecordRules::check(record, *plan);
    // A wrong type has its own code when modifying; the other refusals are the same for both
    // calls. The message text still comes from the code that check() returned.
    if (code != ResultCode::Ok)
        return ApiReply::refusal(isNew || code != ResultCode::RecordType ? code
                                                                         : int(ResultCode::NewRecordType),
                                 RecordRules::message(code, *plan));
    Records records(call.db);
    // When modifying, the record carries its stored id, which keeps it from clashing with itself.
    if (records.conflicts(record))
        return ApiReply::refusal(ResultCode::RecordConflict);
    if (isNew)
        record.id = records.insert(record);
    else
        records.update(record);
    // The reply shows the record as saved, not as sent: a host " WWW " comes back as "www", and an
    // A record comes back with MX 0.
    return ApiReply::success(savedEntry(record));
}

ApiReply createRecord(ApiCall &call)
{
    int code = 0;
    const std::optional<DomainRow> domain = targetDomain(call, &code);
    if (!domain)
        return ApiReply::refusal(code);
    // The state is left at its default of 0, so a new record starts enabled.
    RecordRow record;
    record.domainId = domain->id;
    record.type = call.field(QStringLiteral("type"));
    // Only a missing host stands for the zone itself; one sent empty goes to the host check as it
    // is.
    record.host = call.has(QStringLiteral("host")) ? call.field(QStringLiteral("host")) : QStringLiteral("@");
    record.value = call.field(QStringLiteral("value"));
    // A blank or non-numeric line is refused with the same code that the rules give for a line
    // outside the plan.
    if (!readInt(call, QStringLiteral("viewID"), 0, &record.viewId))
        return ApiReply::refusal(ResultCode::LineUnknown);
    // A new record with empty TTL and MX fields gets 600 and 10.
    if (!readInt(call, QStringLiteral("ttl"), 600, &record.ttl, true)
        || !readMx(call, QStringLiteral("mx"), 10, &record.mx))
        return ApiReply::refusal(ResultCode::BadParameter);
    return checkAndSave(call, record, *domain, true);
}

// The record named by "recordID" within the domain named by "domainID".
std::optional<RecordRow> targetRecord(const ApiCall &call, const DomainRow &domain)
{
    bool ok = false;
    // Blank or non-numeric ids fail the conversion and end up as RecordMissing in the callers.
    const qint64 id = call.field(QStringLiteral("recordID")).trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return Records(call.db).byId(domain.id, id);
}

// Changes only the fields that were sent.
ApiReply modifyRecord(ApiCall &call)
{
    int code = 0;
    const std::optional<DomainRow> domain = targetDomain(call, &code);
    if (!domain)
        return ApiReply::refusal(code);
    std::optional<RecordRow> record = targetRecord(call, *domain);
    if (!record)
        return ApiReply::refusal(ResultCode::RecordMissing);
    // The test is whether the field was sent, not whether it has text: an empty newvalue replaces
    // the old value and is then refused by the record rules.
    if (call.has(QStringLiteral("newhost")))
        record->host = call.field(QStringLiteral("newhost"));
    if (call.has(QStringLiteral("newtype")))
        record->type = call.field(QStringLiteral("newtype"));
    if (call.has(QStringLiteral("newvalue")))
        record->value = call.field(QStringLiteral("newvalue"));
    if (!readInt(call, QStringLiteral("newviewID"), record->viewId, &record->viewId))
        return ApiReply::refusal(ResultCode::LineUnknown);
    // Records of other types are stored with MX 0, which the rules refuse for type MX. An A record
    // changed to MX without a priority therefore takes 10, while an MX record at 20 keeps 20.
    const int keptMx = record->mx == 0 ? 10 : record->mx;
    // Unlike on creation, a newttl that is sent empty is refused; leave the field out to keep the
    // old TTL.
    if (!readInt(call, QStringLiteral("newttl"), record->ttl, &record->ttl)
        || !readMx(call, QStringLiteral("newmx"), keptMx, &record->mx))
        return ApiReply::refusal(ResultCode::BadParameter);
    return checkAndSave(call, *record, *domain, false);
}

// Runs an action on one record after finding its domain and the record itself. The action has no
// way to report failure, so the reply is a success once the record was found.
template <typename Action> ApiReply onRecord(ApiCall &call, Action action)
{
    int code = 0;
    const std::optional<DomainRow> domain = targetDomain(call, &code);
    if (!domain)
        return ApiReply::refusal(code);
    const std::optional<RecordRow> record = targetRecord(call, *domain);
    if (!record)
        return ApiReply::refusal(ResultCode::RecordMissing);
    // The record is a copy held here, so its id can still go into the reply after the action has
    // deleted the row.
    action(Records(call.db), *record);
    return ApiReply::success(QJsonObject { { QStringLiteral("recordID"), QString::number(record->id) } });
}

ApiReply pauseRecord(ApiCall &call)
{
    // The present state is not looked at, so pausing a paused record succeeds too.
    return onRecord(
        call, [](Records records, const RecordRow &record) { records.setState(record.id, Records::Paused); });
}

ApiReply startRecord(ApiCall &call)
{
    return onRecord(call, [](Records records, const RecordRow &record) { records.setState(record.id, 0); });
}

ApiReply removeRecord(ApiCall &call)
{
    return onRecord(call, [](Records records, const RecordRow &record) { records.remove(record.id); });
}

// One element per identifier sent, each with its own code.
ApiReply batchDelete(ApiCall &call)
{
    int code = 0;
    const std::optional<DomainRow> domain = targetDomain(call, &code);
    if (!domain)
        return ApiReply::refusal(code);
    // Empty parts vanish, so "5,,7," gives two ids. A part of blanks remains and is reported as
    // missing.
    const QStringList ids
        = call.field(QStringLiteral("recordID")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    // The limit counts ids as sent, repeats included, and is tested before the first deletion, so
    // a refused batch removes nothing.
    if (ids.isEmpty() || ids.size() > MaxBatch)
        return ApiReply::refusal(ResultCode::BadParameter);
    Records records(call.db);
    QJsonArray results;
    // Each id is handled alone and a bad one does not stop the rest. For "5,5" with record 5
    // present, the first element gets Ok and the second RecordMissing.
    for (const QString &rawId : ids) {
        const QString id = rawId.trimmed();
        bool ok = false;
        const std::optional<RecordRow> record = records.byId(domain->id, id.toLongLong(&ok));
        // Text that is not a number has been looked up as 0, so ok must be tested as well as the
        // record.
        const int itemCode = ok && record ? ResultCode::Ok : ResultCode::RecordMissing;
        if (itemCode == ResultCode::Ok)
            records.remove(record->id);
        results.append(QJsonObject { { QStringLiteral("recordID"), id },
                                     { QStringLiteral("code"), itemCode },
                                     { QStringLiteral("message"), ResultCode::text(itemCode) } });
    }
    // The call as a whole succeeds even when no id matched; the outcome is in the elements.
    return ApiReply::success(results);
}
} // namespace

namespace RecordApi {

void registerRoutes(ApiRouter &router)
{
    // The handlers read no account field; ownership rests on the accountId in the call, which
    // targetDomain() passes to the domain lookup.
    router.addSigned(QStringLiteral("/api/record/list/"), listRecords);
    router.addSigned(QStringLiteral("/api/record/create/"), createRecord);
    router.addSigned(QStringLiteral("/api/record/modify/"), modifyRecord);
    router.addSigned(QStringLiteral("/api/record/pause/"), pauseRecord);
    router.addSigned(QStringLiteral("/api/record/start/"), startRecord);
    router.addSigned(QStringLiteral("/api/record/remove/"), removeRecord);
    router.addSigned(QStringLiteral("/api/record/batchdelete/"), batchDelete);
}

} // namespace RecordApi
