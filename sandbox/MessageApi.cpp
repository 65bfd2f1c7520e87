/*
 * Answers the signed API calls for public news and for an account's notifications. Each handler
 * checks its fields first, reads or updates rows through a Messages object built on the call's
 * database, and builds the JSON reply. The list calls get their limits and reply frame from
 * Paging. registerRoutes ties the handlers to their paths; the notification handlers take
 * call.accountId as given, so it has to be set before they run.
 */
#include "MessageApi.h"

#include "ApiRouter.h"
#include "Messages.h"
#include "Paging.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
constexpr int MaxPageSize = 100;

QString absoluteUrl(const ApiCall &call, const QString &url)
{
    // The two parts are joined without a separator, so one of them has to bring the slash.
    return url.startsWith(QLatin1String("http")) ? url : call.baseUrl + url;
}

// News entries carry their numbers as decimal text.
QJsonObject newsEntry(const ApiCall &call, const MessageRow &row)
{
    return QJsonObject { { QStringLiteral("newsID"), QString::number(row.id) },
                         { QStringLiteral("title"), row.title },
                         { QStringLiteral("publishDate"), QString::number(row.created) },
                         { QStringLiteral("url"), absoluteUrl(call, row.url) } };
}

// Notification entries carry JSON numbers.
QJsonObject notificationEntry(const MessageRow &row)
{
    // A double holds whole numbers exactly up to 2^53; a larger id or time would be rounded in the
    // reply.
    return QJsonObject { { QStringLiteral("msgID"), static_cast<double>(row.id) },
                         { QStringLiteral("title"), row.title },
                         { QStringLiteral("content"), row.content },
                         { QStringLiteral("created"), static_cast<double>(row.created) },
                         { QStringLiteral("state"), row.state } };
}

ApiReply listNews(ApiCall &call)
{
    const QString type = call.field(QStringLiteral("type"));
    // Compared as text, so "01" or " 1" is refused and the later toInt() can only give 0 (News) or
    // 1 (Announcement).
    if (type != QLatin1String("0") && type != QLatin1String("1"))
        return ApiReply::refusal(ResultCode::BadParameter);
    Paging paging;
    if (!paging.read(call, 10, MaxPageSize))
        return ApiReply::refusal(ResultCode::BadParameter);
    Messages messages(call.db);
    const int kind = type.toInt();
    QJsonArray items;
    // A page past the end gives an empty list, yet the call succeeds and still reports the full
    // count.
    for (const MessageRow &row : messages.pagePublic(kind, paging.offset(), paging.pageSize))
        items.append(newsEntry(call, row));
    return ApiReply::success(paging.envelope(messages.countPublic(kind), items, true));
}

bool readState(const ApiCall &call, int *state)
{
    const QString text = call.field(QStringLiteral("state"));
    *state = text == QLatin1String("1") ? 1 : 0;
    // Any other text has still set *state to 0, so callers have to go by the return value.
    return text == QLatin1String("0") || text == QLatin1String("1");
}

ApiReply listNotifications(ApiCall &call)
{
    int state = 0;
    if (!readState(call, &state))
        return ApiReply::refusal(ResultCode::BadMessageState);
    Paging paging;
    if (!paging.read(call, 10, MaxPageSize))
        return ApiReply::refusal(ResultCode::BadParameter);
    Messages messages(call.db);
    QJsonArray items;
    for (const MessageRow &row :
         messages.pageNotifications(call.accountId, state, paging.offset(), paging.pageSize))
        items.append(notificationEntry(row));
    return ApiReply::success(
        paging.envelope(messages.countNotifications(call.accountId, state), items, false));
}

ApiReply setNotificationState(ApiCall &call)
{
    int state = 0;
    if (!readState(call, &state))
        return ApiReply::refusal(ResultCode::BadMessageState);
    bool ok = false;
    const qint64 id = call.field(QStringLiteral("msgID")).trimmed().toLongLong(&ok);
    // Without a valid number the || stops before the database; a bad id and a notification the
    // account does not have get the same refusal.
    if (!ok || !Messages(call.db).setState(call.accountId, id, state))
        return ApiReply::refusal(ResultCode::Failed, QStringLiteral("消息不存在"));
    return ApiReply::success();
}

ApiReply newsDetail(ApiCall &call)
{
    bool ok = false;
    const qint64 id = call.field(QStringLiteral("newsID")).trimmed().toLongLong(&ok);
    // Finds news and announcements alike but no notification, since publicById accepts only rows
    // without an account.
    const std::optional<MessageRow> row = ok ? Messages(call.db).publicById(id) : std::nullopt;
    if (!row)
        return ApiReply::refusal(ResultCode::Failed, QStringLiteral("新闻不存在"));
    // Starts from the list entry and adds the body; the replacement works on a copy, as row is
    // const.
    QJsonObject detail = newsEntry(call, *row);
    // "{site}" in a stored body stands for this service's own address.
    detail.insert(QStringLiteral("content"),
                  QString(row->content).replace(QLatin1String("{site}"), call.baseUrl));
    return ApiReply::success(detail);
}
} // namespace

namespace MessageApi {

void registerRoutes(ApiRouter &router)
{
    router.addSigned(QStringLiteral("/api/news/getmsg/"), listNews);
    router.addSigned(QStringLiteral("/api/news/detail/"), newsDetail);
    router.addSigned(QStringLiteral("/api/user/message/"), listNotifications);
    router.addSigned(QStringLiteral("/api/user/setmsgstate/"), setNotificationState);
}

} // namespace MessageApi
