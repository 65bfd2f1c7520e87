/*
 * Answers two signed queries about lines. One returns the whole catalogue as nested objects, the
 * other an array with the lines of a single plan, named through LineCatalogue.
 */
#include "LineApi.h"

#include "ApiRouter.h"
#include "LineCatalogue.h"
#include "Plan.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {
// Members keyed by a zero-padded position, so that their text order is the
// catalogue's order.
ApiReply catalogue(ApiCall &)
{
    QJsonObject members;
    int position = 0;
    for (const Line &top : LineCatalogue::topLevel()) {
        // Stays an empty object for lines without sub-lines, so the member is present in each
        // entry.
        QJsonObject subViews;
        for (const Line &sub : top.subLines)
            subViews.insert(QString::number(sub.id), sub.name);
        QJsonObject member { { QStringLiteral("viewID"), QString::number(top.id) },
                             { QStringLiteral("viewName"), top.name },
                             { QStringLiteral("subViews"), subViews } };
        // Position 3 becomes "03". Unpadded, "10" would sort before "2"; two digits are enough for
        // 100 top-level lines.
        members.insert(QStringLiteral("%1").arg(position++, 2, 10, QLatin1Char('0')), member);
    }
    return ApiReply::success(members);
}

ApiReply planLines(ApiCall &call)
{
    if (!call.has(QStringLiteral("nsGroupID")))
        return ApiReply::refusal(ResultCode::PlanMissing);
    bool ok = false;
    const Plan *plan = Plans::find(call.field(QStringLiteral("nsGroupID")).toInt(&ok));
    // toInt returns 0 for text that is no number, so ok must be tested as well, or such text would
    // count as a request for plan 0.
    if (!ok || !plan)
        return ApiReply::refusal(ResultCode::PlanUnknown);
    QJsonArray lines;
    for (int id : plan->lines) {
        lines.append(QJsonObject { { QStringLiteral("viewID"), QString::number(id) },
                                   { QStringLiteral("viewName"), LineCatalogue::name(id) } });
    }
    return ApiReply::success(lines);
}
} // namespace

namespace LineApi {

void registerRoutes(ApiRouter &router)
{
    router.addSigned(QStringLiteral("/api/service/allviews/"), catalogue);
    router.addSigned(QStringLiteral("/api/service/views/"), planLines);
}

} // namespace LineApi
