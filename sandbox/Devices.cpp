/*
 * Reads and writes an account's devices through the shared connection, where every lookup and
 * change is keyed by account id, so a device id from another account matches nothing. Nothing here
 * takes the database lock, so the caller must hold it, above all between a write and the changes()
 * call that reports on it.
 */
#include "Devices.h"

#include "Clock.h"
#include "Database.h"

std::optional<Device> Devices::find(qint64 accountId, const QString &cpuid)
{
    Statement query = m_db.prepare(
        "SELECT id, cpuid, hostname, approved, created FROM devices WHERE account_id = ? AND cpuid = ?");
    query.bind(accountId).bind(cpuid);
    if (!query.next())
        return std::nullopt;
    return Device { query.integer(0), query.text(1), query.text(2), query.integer(3) != 0, query.integer(4) };
}

QList<Device> Devices::list(qint64 accountId)
{
    Statement query = m_db.prepare(
        "SELECT id, cpuid, hostname, approved, created FROM devices WHERE account_id = ? ORDER BY id");
    query.bind(accountId);
    QList<Device> devices;
    while (query.next())
        devices.append(
            { query.integer(0), query.text(1), query.text(2), query.integer(3) != 0, query.integer(4) });
    return devices;
}

void Devices::add(qint64 accountId, const QString &cpuid, const QString &hostname, bool approved)
{
    // The approved argument counts for a new row alone: on a known cpuid the conflict branch
    // updates just the host name, and approved and created keep their stored values.
    Statement upsert = m_db.prepare(
        "INSERT INTO devices (account_id, cpuid, hostname, approved, created) VALUES (?, ?, ?, ?, ?) "
        "ON CONFLICT (account_id, cpuid) DO UPDATE SET hostname = excluded.hostname");
    upsert.bind(accountId).bind(cpuid).bind(hostname).bind(approved ? 1 : 0).bind(Clock::now()).run();
}

bool Devices::setApproved(qint64 accountId, qint64 deviceId, bool approved)
{
    Statement update = m_db.prepare("UPDATE devices SET approved = ? WHERE id = ? AND account_id = ?");
    update.bind(approved ? 1 : 0).bind(deviceId).bind(accountId).run();
    // SQLite counts matched rows even when the value stays the same, so approving an already
    // approved device still returns true.
    return m_db.changes() > 0;
}

bool Devices::remove(qint64 accountId, qint64 deviceId)
{
    m_db.prepare("DELETE FROM devices WHERE id = ? AND account_id = ?").bind(deviceId).bind(accountId).run();
    return m_db.changes() > 0;
}
