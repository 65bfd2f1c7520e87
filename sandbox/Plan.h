#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A service plan ("nsGroupID"): which lines its domains may use, the lowest TTL it
// accepts and whether it allows wildcard hosts.
struct Plan
{
    int nsGroupID = 0;
    QString name;
    int minTtl = 600;
    bool wildcard = false;
    QList<int> lines;
    // The name servers of the plan's group, which serve its domains.
    QStringList nameServers;

    bool allowsLine(int viewId) const { return lines.contains(viewId); }
};

namespace Plans {
constexpr int Free = 100;
constexpr int Full = 400;
constexpr int Business = 1000;

const Plan *find(int nsGroupID);
QList<int> ids();
} // namespace Plans
