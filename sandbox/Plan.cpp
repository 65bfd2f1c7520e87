/*
 * Builds the three service plans once and looks them up by nsGroupID. Each plan takes its lines
 * from LineCatalogue, as a fixed list, from the catalogue's own lists, or both.
 */
#include "Plan.h"

#include "LineCatalogue.h"

namespace {
using namespace LineCatalogue;

Plan freePlan()
{
    return Plan { Plans::Free,
                  QStringLiteral("免费版"),
                  600,
                  false,
                  { Default, Telecom, Unicom, Mobile, Education, Tietong },
                  { QStringLiteral("ns1.zonary-dns.net"), QStringLiteral("ns2.zonary-dns.net") } };
}

Plan fullPlan()
{
    Plan plan { Plans::Full, QStringLiteral("专业版"),
                60,          true,
                {},          { QStringLiteral("ns3.zonary-dns.net"), QStringLiteral("ns4.zonary-dns.net") } };
    // Takes each top-level line followed by its direct sub-lines, so a line added to the catalogue
    // at these levels joins this plan by itself.
    for (const Line &top : topLevel()) {
        plan.lines.append(top.id);
        for (const Line &sub : top.subLines)
            plan.lines.append(sub.id);
    }
    return plan;
}

// Lists the carriers' province lines without the carrier lines themselves.
Plan businessPlan()
{
    Plan plan { Plans::Business,
                QStringLiteral("企业版"),
                1,
                true,
                { Default, Education, Mobile, Tietong, DrPeng, Abroad },
                { QStringLiteral("vip1.zonary-dns.net"), QStringLiteral("vip2.zonary-dns.net") } };
    plan.lines += regionLines();
    plan.lines += provinceLines(Telecom);
    plan.lines += provinceLines(Unicom);
    return plan;
}

const QList<Plan> &allPlans()
{
    // Built on the first call and not changed afterwards, which keeps the pointers returned by
    // find() valid while the program runs.
    static const QList<Plan> plans { freePlan(), fullPlan(), businessPlan() };
    return plans;
}
} // namespace

namespace Plans {

// Gives null for an unknown id, so callers have to check before using the result.
const Plan *find(int nsGroupID)
{
    for (const Plan &plan : allPlans()) {
        if (plan.nsGroupID == nsGroupID)
            return &plan;
    }
    return nullptr;
}

QList<int> ids()
{
    QList<int> result;
    for (const Plan &plan : allPlans())
        result.append(plan.nsGroupID);
    return result;
}

} // namespace Plans
