#pragma once

#include <QString>
#include <QTemporaryDir>

// A copy of the sandbox's served zones that stays behind until it is fed: a second
// PowerDNS on it plays a secondary server that has not caught up yet.
class LaggingZones
{
public:
    explicit LaggingZones(const QString &servedDatabase);
    ~LaggingZones();

    LaggingZones(const LaggingZones &) = delete;
    LaggingZones &operator=(const LaggingZones &) = delete;

    // The copy's file (for PowerDnsServer); it holds the zones as they were when
    // the copy was made or last fed.
    QString path() const;
    // Makes the copy; false with a warning when it could not.
    bool make();
    // Brings the copy up to date with the served zones, in one transaction.
    bool feed();

private:
    QString m_source;
    QTemporaryDir m_dir;
    QString m_connection;
};
