#pragma once

#include <QList>
#include <QString>
#include <optional>

class Database;

struct Device
{
    qint64 id = 0;
    QString cpuid;
    QString hostname;
    bool approved = false;
    qint64 created = 0;
};

// The computers registered for an account and whether each one is approved.
class Devices
{
public:
    explicit Devices(Database &db)
        : m_db(db)
    { }

    std::optional<Device> find(qint64 accountId, const QString &cpuid);
    QList<Device> list(qint64 accountId);
    // Registers a device, or refreshes the host name of a known one (its approval stays).
    void add(qint64 accountId, const QString &cpuid, const QString &hostname, bool approved);
    // False when the account has no such device.
    bool setApproved(qint64 accountId, qint64 deviceId, bool approved);
    bool remove(qint64 accountId, qint64 deviceId);

private:
    Database &m_db;
};
