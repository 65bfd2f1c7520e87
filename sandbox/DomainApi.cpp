/*
 * Answers the domain calls of the signed API by turning request fields into calls on Domains and
 * the results into JSON replies. Lookups pass the caller's account id, so another account's domain
 * reads as missing. lock, unlock, pause, start and remove share onDomain(), which finds the domain
 * and builds the reply around a small action, while batch deletion gives each id its own result.
 * The handlers open no transaction themselves.
 */
#include "DomainApi.h"

#include "ApiRouter.h"
#include "Domains.h"
#include "Paging.h"
#include "Plan.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
constexpr int MaxPageSize = 500;
constexpr int MaxBatch = 500;
constexpr int MaxMonths = 120;

QString text(qint64 n)
{
    return QString::number(n);
}

// Numbers as decimal text; "nsGroupID" as a JSON number, left out for the free
// plan, which is what a domain without one is on.
QJsonObject domainEntry(const DomainRow &domain)
{
    QJsonObject entry { { QStringLiteral("domainsID"), text(domain.id) },
                        { QStringLiteral("domains"), domain.name },
                        { QStringLiteral("record"), text(domain.recordCount) },
                        { QStringLiteral("state"), text(domain.state) },
                        { QStringLiteral("userLock"), text(domain.userLock) },
                        { QStringLiteral("groupID"), text(domain.groupId) } };
    if (domain.nsGroupID != Plans::Free)
        entry.insert(QStringLiteral("nsGroupID"), domain.nsGroupID);
    return entry;
}

ApiReply listDomains(ApiCall &call)
{
    Paging paging;
    // Pages hold 20 entries unless the call asks otherwise, and at most 500.
    if (!paging.read(call, 20, MaxPageSize))
        return ApiReply::refusal(ResultCode::BadParameter);
    Domains domains(call.db);
    // The total covers the whole account and not just this page, so a client can work out how many
    // pages there are.
    const int total = domains.count(call.accountId);
    QJsonArray items;
    for (const DomainRow &domain : domains.page(call.accountId, paging.offset(), paging.pageSize))
        items.append(domainEntry(domain));
    return ApiReply::success(paging.envelope(total, items, true));
}

bool readPlan(const ApiCall &call, int *nsGroupID)
{
    if (!call.has(QStringLiteral("serviceID"))) {
        *nsGroupID = Plans::Free;
        return true;
    }
    bool ok = false;
    *nsGroupID = call.field(QStringLiteral("serviceID")).trimmed().toInt(&ok);
    // toInt() leaves 0 behind when it fails, so ok is tested first; otherwise a malformed number
    // would be looked up as plan 0.
    return ok && Plans::find(*nsGroupID);
}

bool readMonths(const ApiCall &call, int *months)
{
    if (!call.has(QStringLiteral("months"))) {
        *months = 1;
        return true;
    }
    bool ok = false;
    *months = call.field(QStringLiteral("months")).trimmed().toInt(&ok);
    // "12" passes, while "0", "121" and "abc" are refused. On refusal *months may hold an unusable
    // number, so callers must check the result before using it.
    return ok && *months >= 1 && *months <= MaxMonths;
}

ApiReply createDomain(ApiCall &call)
{
    int nsGroupID = 0;
    int months = 0;
    // Plan and months are checked before create() runs, so a bad request stores nothing. With both
    // wrong, the plan's code is the one reported.
    if (!readPlan(call, &nsGroupID))
        return ApiReply::refusal(ResultCode::PlanUnknown);
    if (!readMonths(call, &months))
        return ApiReply::refusal(ResultCode::MonthsMissing);
    Domains domains(call.db);
    qint64 id = 0;
    const int code
        = domains.create(call.accountId, call.field(QStringLiteral("domain")), nsGroupID, months, &id);
    if (code != ResultCode::Ok)
        return ApiReply::refusal(code);
    // The row is read back so that the reply shows what was stored, not what was sent. This relies
    // on create() having set id to a row of the same account, as the result is dereferenced
    // directly.
    return ApiReply::success(domainEntry(*domains.byId(call.accountId, id)));
}

// Runs one action on the domain named by "domain" (a name or a decimal id).
template <typename Action> ApiReply onDomain(ApiCall &call, Action action)
{
    const QString key = call.field(QStringLiteral("domain"));
    if (key.trimmed().isEmpty())
        return ApiReply::refusal(ResultCode::DomainIdMissing);
    Domains domains(call.db);
    // The key is resolved within the account, and the action then works by row id alone. Actions
    // must therefore use the row they are handed and never an id taken from the request.
    const std::optional<DomainRow> domain = domains.resolve(call.accountId, key);
    if (!domain)
        return ApiReply::refusal(ResultCode::DomainMissing);
    const int code = action(domains, *domain);
    if (code != ResultCode::Ok)
        return ApiReply::refusal(code);
    // Built from the row read before the action ran, so it also works after a removal. For the
    // same reason it carries only the id and name, which these actions do not change.
    return ApiReply::success(QJsonObject { { QStringLiteral("domainsID"), text(domain->id) },
                                           { QStringLiteral("domains"), domain->name } });
}

ApiReply lockDomain(ApiCall &call)
{
    return onDomain(call, [](Domains &domains, const DomainRow &domain) {
        domains.setLock(domain.id, true);
        return int(ResultCode::Ok);
    });
}

ApiReply unlockDomain(ApiCall &call)
{
    return onDomain(call, [](Domains &domains, const DomainRow &domain) {
        // The lock is not checked here, since a locked domain has to be unlockable.
        domains.setLock(domain.id, false);
        return int(ResultCode::Ok);
    });
}

ApiReply pauseDomain(ApiCall &call)
{
    return onDomain(call, [](Domains &domains, const DomainRow &domain) {
        // The user lock guards against pausing and removal. The check belongs in the action
        // because onDomain() knows nothing of locks.
        if (domain.userLock)
            return int(ResultCode::DomainLocked);
        domains.setPaused(domain.id, true);
        return int(ResultCode::Ok);
    });
}

ApiReply startDomain(ApiCall &call)
{
    return onDomain(call, [](Domains &domains, const DomainRow &domain) {
        // Unlike pausing, starting ignores the user lock, so a domain that was paused and then
        // locked can be brought back without unlocking it.
        domains.setPaused(domain.id, false);
        return int(ResultCode::Ok);
    });
}

ApiReply removeDomain(ApiCall &call)
{
    return onDomain(call, [](Domains &domains, const DomainRow &domain) {
        if (domain.userLock)
            return int(ResultCode::DomainLocked);
        domains.remove(domain.id);
        return int(ResultCode::Ok);
    });
}

int deleteOne(Domains &domains, qint64 accountId, const QString &idText)
{
    bool ok = false;
    // Only decimal ids work here, not names as in onDomain(): "example.org" fails to parse and is
    // answered with DomainMissing.
    const qint64 id = idText.toLongLong(&ok);
    const std::optional<DomainRow> domain = ok ? domains.byId(accountId, id) : std::nullopt;
    if (!domain)
        return ResultCode::DomainMissing;
    if (domain->userLock)
        return ResultCode::DomainLocked;
    domains.remove(domain->id);
    return ResultCode::Ok;
}

// One element per identifier sent, with its own code; the call itself succeeds
// when the list could be read.
ApiReply batchDelete(ApiCall &call)
{
    // Empty parts are dropped before counting, so "1,,2" gives two results. A part of blanks alone
    // is kept, trimmed to an empty id and answered with DomainMissing.
    const QStringList ids
        = call.field(QStringLiteral("domainID")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (ids.isEmpty())
        return ApiReply::refusal(ResultCode::DomainIdMissing);
    // An oversized list is refused whole, before the first deletion, so the client can split it
    // and send it again.
    if (ids.size() > MaxBatch)
        return ApiReply::refusal(ResultCode::BadParameter);
    Domains domains(call.db);
    QJsonArray results;
    for (const QString &rawId : ids) {
        const QString id = rawId.trimmed();
        // A refused id does not stop the loop: with "5,6" and domain 5 locked, 5 reports
        // DomainLocked and 6 is still removed. Clients must read each code, as the outer reply is
        // a success either way.
        const int code = deleteOne(domains, call.accountId, id);
        results.append(QJsonObject { { QStringLiteral("domainID"), id },
                                     { QStringLiteral("code"), code },
                                     { QStringLiteral("message"), ResultCode::text(code) } });
    }
    return ApiReply::success(results);
}
} // namespace

namespace DomainApi {

void registerRoutes(ApiRouter &router)
{
    // The handlers are local to this file, so these routes are the only way to reach them.
    router.addSigned(QStringLiteral("/api/domain/list/"), listDomains);
    router.addSigned(QStringLiteral("/api/domain/create/"), createDomain);
    router.addSigned(QStringLiteral("/api/domain/lock/"), lockDomain);
    router.addSigned(QStringLiteral("/api/domain/unlock/"), unlockDomain);
    router.addSigned(QStringLiteral("/api/domain/pause/"), pauseDomain);
    router.addSigned(QStringLiteral("/api/domain/start/"), startDomain);
    router.addSigned(QStringLiteral("/api/domain/remove/"), removeDomain);
    router.addSigned(QStringLiteral("/api/domain/batchdelete/"), batchDelete);
}

} // namespace DomainApi
