#pragma once

// Small helpers the stand-alone benchmarks share.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <algorithm>

namespace BenchStats {

// This process's resident memory in MB (0 where /proc is not readable).
inline double residentMegabytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024;
    }
    return 0;
}

// The middle value (the upper one of an even count); 0 for none.
inline double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

} // namespace BenchStats
