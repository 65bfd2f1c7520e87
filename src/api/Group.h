/*
 * Describes a domain group by plain values, its pointer usable in a QVariant.
 */
#pragma once

#include <QMetaType>
#include <QString>

// One domain group.
struct Group
{
    int groupID = 0;
    int displayOrder = 0;
    QString groupName;
};

Q_DECLARE_METATYPE(Group *)
