#pragma once

#include "ScriptedServer.h"
#include "User.h"

#include <QJsonArray>
#include <QJsonObject>

// Helpers shared by the API client tests: point g_user at a scripted server with
// a fresh model, and a small line catalogue with the plans built from it.
namespace ApiFixture {

// g_user as a new process would have it (logged out, nothing loaded, no line
// caches), talking to `server`.
inline void resetUser(const ScriptedServer &server)
{
    g_user.resetSession();
    g_user.apiBaseUrl = server.baseUrl();
    g_user.siteBaseUrl = QStringLiteral("http://site.test");
}

// The same for a local service that serves both the API and the site pages.
inline void resetUserModel(const QString &baseUrl)
{
    g_user.resetSession();
    g_user.apiBaseUrl = baseUrl;
    g_user.siteBaseUrl = baseUrl;
}

constexpr int telecom = 286736640;
constexpr int unicom = 286736896;
constexpr int beijingTelecom = 286736657;
constexpr int tianjinTelecom = 286736658;
constexpr int beijingUnicom = 286736913;

// Catalogue order by key: "1" 默认, "2" 电信 (two provinces), "3" 联通 (one).
inline QJsonObject catalogue()
{
    return QJsonObject {
        { "2",
          QJsonObject { { "viewID", QString::number(telecom) },
                        { "viewName", "电信" },
                        { "subViews",
                          QJsonObject { { QString::number(beijingTelecom), "北京电信" },
                                        { QString::number(tianjinTelecom), "天津电信" } } } } },
        { "1", QJsonObject { { "viewID", "0" }, { "viewName", "默认" }, { "subViews", QJsonObject() } } },
        { "3",
          QJsonObject { { "viewID", QString::number(unicom) },
                        { "viewName", "联通" },
                        { "subViews", QJsonObject { { QString::number(beijingUnicom), "北京联通" } } } } },
    };
}

inline QJsonObject planLine(const QString &name, int id)
{
    return QJsonObject { { "viewName", name }, { "viewID", QString::number(id) } };
}

// Plan reply "data": the lines of a plan as the service lists them.
inline QJsonArray planLines(const QList<QPair<QString, int>> &lines)
{
    QJsonArray array;
    for (const auto &line : lines)
        array.append(planLine(line.first, line.second));
    return array;
}

// Routes the two line requests: the catalogue above and, for every plan, the
// lines 默认, 电信 and 北京电信.
inline void routeLines(ScriptedServer &server)
{
    server.route("/api/service/allviews/", Reply::envelope(0, catalogue()));
    server.route("/api/service/views/",
                 Reply::envelope(
                     0, planLines({ { "默认", 0 }, { "电信", telecom }, { "北京电信", beijingTelecom } })));
}

} // namespace ApiFixture
