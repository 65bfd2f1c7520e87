#pragma once

#include <QString>
#include <functional>

// Deployment settings: compiled-in defaults (CMake cache options) that the
// ZONARY_* environment variables override. Read once, on first use; safe to call
// before the application object exists.
class Deployment
{
public:
    QString apiBaseUrl;
    QString siteBaseUrl;
    QString homeUrl;
    QString wechatBaseUrl;
    QString wechatAppId;
    QString wechatState;
    QString secretPassphrase;
    QString extraCaCertsFile;
    // The DNS servers that the live check asks instead of a domain's own name
    // servers ("host:port" entries, separated by commas); empty for the domain's.
    QString dnsServers;
    // Whether the search index is kept after a sign-in (ZONARY_SEARCH_INDEX=off
    // turns it off, as the tests of other parts do).
    bool searchIndex = true;

    static const Deployment &get();

    // Builds the settings from the compiled-in defaults and an environment lookup
    // (the process environment for get(), a table in tests).
    static Deployment fromLookup(const std::function<QString(const char *)> &lookup);

    // The two one-character constants wrapped around the device digest.
    static QByteArray devicePrefix();
    static QByteArray deviceSuffix();
};
