/*
 * Signs the account in and makes the device and version calls, all through doAPI. Both sign-ins
 * set loggedIn to false before their call and take the key and secret from its reply, so a failed
 * call leaves loggedIn false. The device check folds the service's codes into a small result, and
 * the version check writes its outputs only when the call succeeded.
 */
#include "Deployment.h"
#include "User.h"

#include <QJsonObject>

namespace {

// "data" of a login reply: the account's key and secret (missing gives empty).
void readCredentials(const QJsonValue &data, QString &key, QString &secret)
{
    const QJsonObject object = data.toObject();
    key = object.value(QLatin1String("apiKey")).toString();
    secret = object.value(QLatin1String("apiSecret")).toString();
}

// Accepts the version as text or as a number: "1.5" and 1.5 both give 1.5. Text that is not a
// number, or a missing value, gives 0.
double versionCode(const QJsonValue &value)
{
    if (value.isString())
        return value.toString().toDouble();
    return value.toDouble(0);
}

} // namespace

bool User::login(const QString &email, const QString &pwd)
{
    loggedIn = false;
    this->email = email;
    password = pwd;

    PostMap post;
    post.insert("email", email);
    post.insert("password", pwd);
    post.insert("type", QStringLiteral("pc"));
    QJsonValue data;
    if (!doAPI(endpoints.login, post, data))
        return false;
    readCredentials(data, apiKey, apiSecret);
    loggedIn = true;
    return true;
}

bool User::loginwx(const QString &code, const QString &state)
{
    loggedIn = false;

    PostMap post;
    post.insert("code", code);
    post.insert("state", state);
    QJsonValue data;
    if (!doAPI(endpoints.loginwx, post, data))
        return false;
    readCredentials(data, apiKey, apiSecret);
    // Unlike login, a successful call is not enough here: the reply must also carry both key and
    // secret.
    loggedIn = !apiKey.isEmpty() && !apiSecret.isEmpty();
    return loggedIn;
}

int User::chkCid(const QString &cpuid, QString *hostName)
{
    PostMap post;
    post.insert("cpuid", cpuid);
    QJsonValue data;
    // No case below matches -2, so a call that reports no code ends in the default result 0.
    // Otherwise 0 becomes 1, 1024 becomes 2 and 2 becomes 3.
    int code = -2;
    doAPI(endpoints.chkCid, post, data, true, &code);

    switch (code) {
    case 0:
    case 1024:
        if (hostName)
            *hostName = data.toString();
        return code == 0 ? 1 : 2;
    case 2:
        return 3;
    default:
        return 0;
    }
}

bool User::addCid(const QString &cpuid, const QString &hostname)
{
    PostMap post;
    post.insert("cpuid", cpuid);
    post.insert("hostname", hostname);
    return doAPI(endpoints.addCid, post);
}

bool User::getChkVer(double &vCode, QString &vName, QString &vInfo, QString &vUrl)
{
    PostMap post;
    post.insert("type", QStringLiteral("1"));
    QJsonValue data;
    if (!doAPI(endpoints.getChkVer, post, data))
        return false;

    const QJsonObject info = data.toObject();
    vCode = versionCode(info.value(QLatin1String("version_code")));
    const QJsonValue name = info.value(QLatin1String("version_name"));
    // Only a missing name falls back to the number, cut to six significant digits; a name that is
    // present but not text gives an empty string.
    vName = name.isUndefined() ? QString::number(vCode, 'g', 6) : name.toString();
    vInfo = info.value(QLatin1String("version_info")).toString();
    const QJsonValue url = info.value(QLatin1String("downurl"));
    vUrl = url.isUndefined() ? Deployment::get().homeUrl : url.toString();
    return true;
}
