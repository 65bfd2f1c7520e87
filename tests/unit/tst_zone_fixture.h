#pragma once

#include "ZoneFile.h"

#include <QString>

// A zone-file entry for the tables of the zone tests.
inline ZoneEntry entry(const QString &host, const QString &type, const QString &value, int ttl = 600,
                       int mx = 0)
{
    ZoneEntry e;
    e.host = host;
    e.type = type;
    e.value = value;
    e.ttl = ttl;
    e.mx = mx;
    return e;
}
