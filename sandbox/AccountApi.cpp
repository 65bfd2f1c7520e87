/*
 * Answers the calls a client makes about its account: signing in, registering a device and asking
 * for the current program version. The two sign-in handlers are open routes that trade a password
 * or a one-time code for the account's key pair. The other routes are signed, and the device
 * handlers rely on call.accountId to say whose devices they touch. Handlers share no state beyond
 * the database in the call, and each returns a refusal at the first check that fails.
 */
#include "AccountApi.h"

#include "Accounts.h"
#include "ApiRouter.h"
#include "Clock.h"
#include "Database.h"
#include "Devices.h"
#include "Settings.h"

#include <QJsonObject>

namespace {
constexpr int MaxDeviceIdLength = 128;
constexpr int MaxHostnameLength = 64;
// Unknown, used and expired codes get the same answer.
const QString WeChatCodeRefused = QStringLiteral("微信授权码无效或已过期，请重新扫码");

QJsonObject keyPair(const Account &account)
{
    return QJsonObject { { QStringLiteral("apiKey"), account.apiKey },
                         { QStringLiteral("apiSecret"), account.apiSecret } };
}

ApiReply signIn(ApiCall &call)
{
    Accounts accounts(call.db);
    Account account;
    // The account is read only after an Ok code. The API switch is looked at after that, so a
    // failed sign-in is answered with its own code whatever the switch says.
    const int code = accounts.signIn(call.field(QStringLiteral("email")),
                                     call.field(QStringLiteral("password")), &account);
    if (code != ResultCode::Ok)
        return ApiReply::refusal(code);
    if (!account.apiAccess)
        return ApiReply::refusal(ResultCode::ApiAccessOff);
    return ApiReply::success(keyPair(account));
}

// A one-time code handed out by the WeChat side (minted here by an admin command).
ApiReply weChatSignIn(ApiCall &call)
{
    const QString code = call.field(QStringLiteral("code"));
    const QString state = call.field(QStringLiteral("state"));
    if (code.isEmpty() || state.isEmpty())
        return ApiReply::refusal(ResultCode::BadParameter);
    Statement query = call.db.prepare("SELECT account_id, state, expires FROM wechat_codes WHERE code = ?");
    query.bind(code);
    if (!query.next())
        return ApiReply::refusal(ResultCode::BadVerifier, WeChatCodeRefused);
    // The row's values are copied out before the row is deleted below.
    const qint64 accountId = query.integer(0);
    const bool stateMatches = query.text(1).isEmpty() || query.text(1) == state;
    // Strictly later than now: a code whose expiry equals the current time is already expired.
    const bool fresh = query.integer(2) > Clock::now();
    // Deleted before the verdict, so a code presented with the wrong state or too late is used up
    // as well, and a second try finds no row.
    call.db.prepare("DELETE FROM wechat_codes WHERE code = ?").bind(code).run();
    if (!stateMatches || !fresh)
        return ApiReply::refusal(ResultCode::BadVerifier, WeChatCodeRefused);
    const std::optional<Account> account = Accounts(call.db).byId(accountId);
    if (!account)
        return ApiReply::refusal(ResultCode::BadVerifier);
    if (!account->apiAccess)
        return ApiReply::refusal(ResultCode::ApiAccessOff);
    return ApiReply::success(keyPair(*account));
}

// Shared by check and add, so an id that can be registered can also be looked up. A length of 128
// passes, 129 does not.
bool validDeviceId(const QString &cpuid)
{
    return !cpuid.isEmpty() && cpuid.size() <= MaxDeviceIdLength;
}

ApiReply checkDevice(ApiCall &call)
{
    const QString cpuid = call.field(QStringLiteral("cpuid"));
    if (!validDeviceId(cpuid))
        return ApiReply::refusal(ResultCode::BadParameter);
    const std::optional<Device> device = Devices(call.db).find(call.accountId, cpuid);
    if (!device)
        return ApiReply::refusal(ResultCode::Failed, QStringLiteral("该设备尚未登记"));
    // A pending device is a refusal that still carries the stored hostname in its data, which sets
    // it apart from a device that is not registered at all.
    if (!device->approved) {
        ApiReply reply = ApiReply::refusal(ResultCode::DevicePending);
        reply.data = device->hostname;
        return reply;
    }
    return ApiReply::success(device->hostname);
}

ApiReply addDevice(ApiCall &call)
{
    const QString cpuid = call.field(QStringLiteral("cpuid"));
    // Trimmed before the checks, so a name of blanks counts as empty and padding does not use up
    // the 64 characters.
    const QString hostname = call.field(QStringLiteral("hostname")).trimmed();
    if (!validDeviceId(cpuid) || hostname.isEmpty() || hostname.size() > MaxHostnameLength)
        return ApiReply::refusal(ResultCode::BadParameter);
    const std::optional<Account> account = Accounts(call.db).byId(call.accountId);
    if (!account)
        return ApiReply::refusal(ResultCode::BadApiKey);
    // The last argument is the approved state, the inverse of the account's setting: with
    // requireDeviceApproval true the device is added unapproved, and checkDevice then answers
    // DevicePending. The reply here is a success in both cases.
    Devices(call.db).add(call.accountId, cpuid, hostname, !account->requireDeviceApproval);
    return ApiReply::success(hostname);
}

ApiReply appInfo(ApiCall &call)
{
    if (call.field(QStringLiteral("type")) != QLatin1String("1"))
        return ApiReply::refusal(ResultCode::BadParameter);
    // Settings override the fallbacks: with nothing stored both versions are "1.0", and the
    // download link is built on the base URL of this call.
    Settings settings(call.db);
    QJsonObject info;
    info.insert(QStringLiteral("version_code"),
                settings.value(QStringLiteral("version_code"), QStringLiteral("1.0")));
    info.insert(QStringLiteral("version_name"),
                settings.value(QStringLiteral("version_name"), QStringLiteral("1.0")));
    info.insert(QStringLiteral("version_info"), settings.value(QStringLiteral("version_info")));
    info.insert(QStringLiteral("downurl"),
                settings.value(QStringLiteral("downurl"), call.baseUrl + QStringLiteral("/download/")));
    return ApiReply::success(info);
}
} // namespace

namespace AccountApi {

// Sign-in has to be open because the caller does not have its keys yet; the signed routes are for
// callers that do.
void registerRoutes(ApiRouter &router)
{
    router.addOpen(QStringLiteral("/api/user/verify/"), signIn);
    router.addOpen(QStringLiteral("/api/user/wxlogin/"), weChatSignIn);
    router.addSigned(QStringLiteral("/api/user/chkcpuid/"), checkDevice);
    router.addSigned(QStringLiteral("/api/user/addcpuid/"), addDevice);
    router.addSigned(QStringLiteral("/api/user/appInfo/"), appInfo);
}

} // namespace AccountApi
