/*
 * Builds the settings by passing variable names to a lookup function and using compiled-in
 * defaults where the result is empty. get() does this once with the process environment and then
 * returns the same object, so later changes to the environment have no effect. The three base
 * addresses lose their trailing slashes on the way.
 */
#include "Deployment.h"

#include "BuildConfig.h"

namespace {

QString withoutTrailingSlash(QString url)
{
    while (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    return url;
}

} // namespace

Deployment Deployment::fromLookup(const std::function<QString(const char *)> &lookup)
{
    auto pick = [&lookup](const char *name, const char *fallback) {
        // Unset and set to nothing are the same here, so an empty variable cannot blank out a
        // default.
        const QString value = lookup(name);
        return value.isEmpty() ? QString::fromUtf8(fallback) : value;
    };
    Deployment d;
    d.apiBaseUrl = withoutTrailingSlash(pick("ZONARY_API_BASE_URL", ZONARY_DEFAULT_API_BASE_URL));
    d.siteBaseUrl = withoutTrailingSlash(pick("ZONARY_SITE_BASE_URL", ZONARY_DEFAULT_SITE_BASE_URL));
    d.homeUrl = pick("ZONARY_HOME_URL", ZONARY_DEFAULT_HOME_URL);
    d.wechatBaseUrl = withoutTrailingSlash(pick("ZONARY_WECHAT_BASE_URL", ZONARY_DEFAULT_WECHAT_BASE_URL));
    d.wechatAppId = pick("ZONARY_WECHAT_APPID", ZONARY_DEFAULT_WECHAT_APPID);
    d.wechatState = pick("ZONARY_WECHAT_STATE", ZONARY_DEFAULT_WECHAT_STATE);
    d.secretPassphrase = pick("ZONARY_SECRET_PASSPHRASE", ZONARY_DEFAULT_SECRET_PASSPHRASE);
    d.extraCaCertsFile = lookup("ZONARY_EXTRA_CA_CERTS");
    d.dnsServers = lookup("ZONARY_DNS_SERVERS").trimmed();
    // Only "off", in any letter case, disables the index; an unset variable leaves it on.
    d.searchIndex = lookup("ZONARY_SEARCH_INDEX").trimmed().toLower() != QLatin1String("off");
    return d;
}

const Deployment &Deployment::get()
{
    static const Deployment settings
        = fromLookup([](const char *name) { return QString::fromLocal8Bit(qgetenv(name)); });
    return settings;
}

QByteArray Deployment::devicePrefix()
{
    return QByteArrayLiteral(ZONARY_DEVICE_PREFIX);
}

QByteArray Deployment::deviceSuffix()
{
    return QByteArrayLiteral(ZONARY_DEVICE_SUFFIX);
}
