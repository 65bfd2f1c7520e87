#pragma once

#include <QDateTime>

namespace Clock {
// Unix seconds.
inline qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}
} // namespace Clock
