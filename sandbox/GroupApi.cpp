/*
 * Serves the signed routes for domain groups. Each handler checks its fields, works through Groups
 * or Domains and answers with JSON or a refusal code. The lookups by account come before the
 * writes because Groups::update and Domains::setGroup match on the id alone.
 */
#include "GroupApi.h"

#include "ApiRouter.h"
#include "Domains.h"
#include "Groups.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
// Compared with QString::size, which counts UTF-16 units. The refusal text in editGroup repeats
// the number, so change both together.
constexpr int MaxGroupName = 32;
constexpr int MaxGroups = 100;

const QString UnknownGroup = QStringLiteral("分组不存在");

// Numbers go out as JSON strings, so group 7 is sent as "7".
QJsonObject groupEntry(const GroupRow &group)
{
    return QJsonObject { { QStringLiteral("groupID"), QString::number(group.id) },
                         { QStringLiteral("groupName"), group.name },
                         { QStringLiteral("displayOrder"), QString::number(group.displayOrder) } };
}

ApiReply listGroups(ApiCall &call)
{
    QJsonArray items;
    for (const GroupRow &group : Groups(call.db).list(call.accountId))
        items.append(groupEntry(group));
    return ApiReply::success(items);
}

// Reads a decimal id field; false when it is absent or not a number.
bool readId(const ApiCall &call, const QString &name, qint64 *id)
{
    // Text such as "12a" or an empty value clears ok, and -1 fails the sign test. 0 passes, which
    // moveDomain needs for "no group". *id is overwritten even when the result is false.
    bool ok = false;
    *id = call.field(name).trimmed().toLongLong(&ok);
    return call.has(name) && ok && *id >= 0;
}

// Adds a group, or renames one when "groupID" is present.
ApiReply editGroup(ApiCall &call)
{
    const QString name = call.field(QStringLiteral("groupName")).trimmed();
    if (name.isEmpty() || name.size() > MaxGroupName)
        return ApiReply::refusal(ResultCode::BadParameter,
                                 QStringLiteral("分组名称不能为空且不能超过32个字符"));
    // Starts true so that an absent displayOrder counts as valid and becomes 0, on a rename as
    // well as on an add.
    bool ok = true;
    const int order = call.has(QStringLiteral("displayOrder"))
        ? call.field(QStringLiteral("displayOrder")).trimmed().toInt(&ok)
        : 0;
    if (!ok)
        return ApiReply::refusal(ResultCode::BadParameter);

    Groups groups(call.db);
    // Fetched before the branch because both paths need it: an add refuses on a match, a rename
    // refuses when the match is a different group.
    const std::optional<GroupRow> sameName = groups.byName(call.accountId, name);
    if (!call.has(QStringLiteral("groupID"))) {
        if (sameName)
            return ApiReply::refusal(ResultCode::Failed, QStringLiteral("分组名称已存在"));
        // The hundredth group is still accepted; with 100 present the next one is refused.
        if (groups.list(call.accountId).size() >= MaxGroups)
            return ApiReply::refusal(ResultCode::Failed, QStringLiteral("分组数量已达上限"));
        // The new row is read back by its id, so the reply shows what was stored.
        return ApiReply::success(
            groupEntry(*groups.byId(call.accountId, groups.add(call.accountId, name, order))));
    }
    qint64 id = 0;
    if (!readId(call, QStringLiteral("groupID"), &id) || !groups.byId(call.accountId, id))
        return ApiReply::refusal(ResultCode::BadParameter, UnknownGroup);
    // A group may match its own name: changing "Shop" to "shop" finds the same id and goes
    // through.
    if (sameName && sameName->id != id)
        return ApiReply::refusal(ResultCode::Failed, QStringLiteral("分组名称已存在"));
    groups.update(id, name, order);
    return ApiReply::success(groupEntry(*groups.byId(call.accountId, id)));
}

ApiReply deleteGroup(ApiCall &call)
{
    qint64 id = 0;
    Groups groups(call.db);
    if (!readId(call, QStringLiteral("groupID"), &id) || !groups.byId(call.accountId, id))
        return ApiReply::refusal(ResultCode::BadParameter, UnknownGroup);
    // This also takes the group's domains out of it, so they need no separate step here.
    groups.remove(call.accountId, id);
    return ApiReply::success();
}

// Moves a domain into a group; group 0 takes it out of its group.
ApiReply moveDomain(ApiCall &call)
{
    qint64 domainId = 0;
    qint64 groupId = 0;
    if (!readId(call, QStringLiteral("domainID"), &domainId))
        return ApiReply::refusal(ResultCode::DomainIdMissing);
    Domains domains(call.db);
    // Ties the domain to the calling account before setGroup, which does not check it.
    if (!domains.byId(call.accountId, domainId))
        return ApiReply::refusal(ResultCode::DomainMissing);
    // Group 0 skips the lookup, since it stands for "no group" and not for a stored one.
    if (!readId(call, QStringLiteral("groupID"), &groupId)
        || (groupId != 0 && !Groups(call.db).byId(call.accountId, groupId)))
        return ApiReply::refusal(ResultCode::BadParameter, UnknownGroup);
    domains.setGroup(domainId, groupId);
    return ApiReply::success();
}
} // namespace

namespace GroupApi {

void registerRoutes(ApiRouter &router)
{
    router.addSigned(QStringLiteral("/api/domain/getgrouplist/"), listGroups);
    router.addSigned(QStringLiteral("/api/domain/editgroup/"), editGroup);
    router.addSigned(QStringLiteral("/api/domain/delgroup/"), deleteGroup);
    router.addSigned(QStringLiteral("/api/domain/editdomaingroup/"), moveDomain);
}

} // namespace GroupApi
