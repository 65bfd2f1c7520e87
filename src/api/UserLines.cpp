#include "User.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>
#include <algorithm>

namespace {

constexpr int headingViewID = -1;

QStringList sortedKeys(const QJsonObject &object)
{
    QStringList keys = object.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The identifier of a catalogue entry: "viewID" as decimal text, else as a
// JSON number; false when it is neither.
bool catalogueViewID(const QJsonObject &entry, int &id)
{
    const QJsonValue value = entry.value(QLatin1String("viewID"));
    bool ok = false;
    id = value.toString().toInt(&ok);
    if (ok)
        return true;
    if (value.isDouble()) {
        id = value.toInt();
        return true;
    }
    return false;
}

QList<View> catalogueSubViews(const QJsonObject &subViews)
{
    QList<View> lines;
    for (const QString &key : sortedKeys(subViews)) {
        bool ok = false;
        const int id = key.toInt(&ok);
        if (ok)
            lines.append(View { subViews.value(key).toString(), id, {} });
    }
    return lines;
}

QList<View> catalogueFromJson(const QJsonObject &data)
{
    QList<View> lines;
    for (const QString &key : sortedKeys(data)) {
        const QJsonValue member = data.value(key);
        if (!member.isObject())
            continue;
        const QJsonObject entry = member.toObject();
        View line;
        if (!catalogueViewID(entry, line.viewID))
            continue;
        line.viewName = entry.value(QLatin1String("viewName")).toString();
        line.subViews = catalogueSubViews(entry.value(QLatin1String("subViews")).toObject());
        lines.append(line);
    }
    return lines;
}

bool isTopLevelLine(const QList<View> &catalogue, int id)
{
    return std::any_of(catalogue.begin(), catalogue.end(), [id](const View &v) { return v.viewID == id; });
}

int headingIndex(const QList<View> &merged, const QString &carrierName)
{
    for (int i = 0; i < merged.size(); ++i) {
        if (merged.at(i).viewID == headingViewID && merged.at(i).viewName == carrierName)
            return i;
    }
    return -1;
}

// Puts a plan line that the catalogue lists as a sub-line of `carrier` (at
// position j of the catalogue) under that carrier's entry at position j of the
// merged list. When that place holds something else, the line goes under the
// carrier's heading, which is added at position j (or at the end of a shorter
// list) unless an earlier sub-line already added it elsewhere.
void addUnderCarrier(QList<View> &merged, const View &carrier, int j, const View &subLine)
{
    int target = j;
    if (j >= merged.size() || merged.at(j).viewName != carrier.viewName) {
        target = headingIndex(merged, carrier.viewName);
        if (target < 0) {
            const View heading { carrier.viewName, headingViewID, {} };
            target = qMin(j, merged.size());
            merged.insert(target, heading);
        }
    }
    merged[target].subViews.append(View { subLine.viewName, subLine.viewID, {} });
}

// The plan's lines ordered and grouped like the catalogue: first every plan
// line that is a top-level catalogue line, then the plan's sub-lines under
// their carriers. Plan lines unknown to the catalogue are dropped.
QList<View> mergePlanLines(const QList<View> &plan, const QList<View> &catalogue)
{
    QList<View> merged;
    QList<bool> taken;
    for (const View &line : plan) {
        const bool topLevel = isTopLevelLine(catalogue, line.viewID);
        if (topLevel)
            merged.append(View { line.viewName, line.viewID, {} });
        taken.append(topLevel);
    }
    for (int i = 0; i < plan.size(); ++i) {
        if (taken.at(i))
            continue;
        for (int j = 0; j < catalogue.size(); ++j) {
            const View &carrier = catalogue.at(j);
            for (const View &subLine : carrier.subViews) {
                if (subLine.viewID == plan.at(i).viewID)
                    addUnderCarrier(merged, carrier, j, subLine);
            }
        }
    }
    return merged;
}

} // namespace

bool User::loadLineCatalogue()
{
    PostMap post;
    post.insert("nsGroupID", QStringLiteral("400"));
    QJsonValue data;
    if (!doAPI(endpoints.allViews, post, data))
        return false;
    allViews = catalogueFromJson(data.toObject());
    return true;
}

void User::getTaoCanView(TaoCan *taocan)
{
    taocan->views.clear();
    if (allViews.isEmpty() && !loadLineCatalogue())
        return;

    for (const TaoCan &cached : qAsConst(planViews)) {
        if (cached.nsGroupID == taocan->nsGroupID) {
            taocan->views = cached.views;
            return;
        }
    }

    PostMap post;
    post.insert("nsGroupID", QString::number(taocan->nsGroupID));
    QJsonValue data;
    if (!doAPI(endpoints.planViews, post, data))
        return;

    QList<View> plan;
    for (const QJsonValue &entry : data.toArray())
        plan.append(
            View { jsonField(entry, "viewName").toString(), jsonInt(jsonField(entry, "viewID"), 0), {} });
    taocan->views = mergePlanLines(plan, allViews);
    planViews.append(*taocan);
}

View User::getVID2V(TaoCan *taocan, int vid)
{
    for (const View &line : qAsConst(taocan->views)) {
        if (line.viewID == vid)
            return line;
        for (const View &subLine : line.subViews) {
            if (subLine.viewID == vid)
                return subLine;
        }
    }
    // Not a line of this plan: no name, so callers show it as unknown.
    return View { QString(), vid, {} };
}
