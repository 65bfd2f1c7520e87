#pragma once

#include <QString>
#include <optional>

class Database;

// The QR codes of the imitated open platform and what the phone did with them.
// Each code lives for a few minutes; the poll reports its status with the
// platform's numbers: 408 nothing yet, 404 scanned, 403 cancelled on the phone,
// 405 confirmed (with a one-time sign-in code), 402 (or 666) expired.
class QrLogins
{
public:
    enum Status {
        Waiting = 408,
        Expired = 402,
        Cancelled = 403,
        Scanned = 404,
        Confirmed = 405,
        ExpiredToo = 666,
    };
    static constexpr qint64 LifetimeSeconds = 5 * 60;
    static constexpr qint64 CodeSeconds = 5 * 60;

    struct Entry
    {
        QString uuid;
        QString state;
        int status = Waiting;
        QString code;
    };

    explicit QrLogins(Database &db);

    // A new code for the OAuth state value; returns its uuid.
    QString create(const QString &state);
    // The code's status now (an overdue code reads as expired). Empty for an unknown uuid.
    std::optional<Entry> find(const QString &uuid);
    // The newest code that still waits for the phone.
    std::optional<Entry> newestOpen();

    // The phone's actions. False when the code is unknown, expired or already confirmed.
    bool scan(const QString &uuid);
    bool cancel(const QString &uuid);
    // Confirms for an account: mints the one-time code that /api/user/wxlogin/ takes.
    bool confirm(const QString &uuid, qint64 accountId, QString *code = nullptr);
    // Ends the code early with status 402 or 666.
    bool expire(const QString &uuid, int status);

private:
    bool setStatus(const QString &uuid, int status);

    Database &m_db;
};
