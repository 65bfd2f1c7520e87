/*
 * Keeps QR sign-in attempts as rows of wechat_qr and moves them towards an end state. A row starts
 * as waiting, find() works out its present status, and the phone's actions go through setStatus(),
 * which refuses a code that has ended. Confirming also stores a one-time code in wechat_codes and
 * copies it to the QR row, where a later find() picks it up.
 */
#include "QrLogins.h"

#include "Clock.h"
#include "Database.h"
#include "Secrets.h"

QrLogins::QrLogins(Database &db)
    : m_db(db)
{ }

QString QrLogins::create(const QString &state)
{
    const QString uuid = Secrets::randomHex(16);
    // One clock reading serves the whole call. A code created at 0 expires at 300 and is deleted
    // by a create() after 3900; until then find() still reports it as expired rather than unknown.
    const qint64 now = Clock::now();
    m_db.prepare("INSERT INTO wechat_qr (uuid, state, status, created, expires) VALUES (?, ?, ?, ?, ?)")
        .bind(uuid)
        .bind(state)
        .bind(static_cast<int>(Waiting))
        .bind(now)
        .bind(now + LifetimeSeconds)
        .run();
    // Old codes are of no use to anyone.
    m_db.prepare("DELETE FROM wechat_qr WHERE expires < ?").bind(now - 60 * 60).run();
    return uuid;
}

std::optional<QrLogins::Entry> QrLogins::find(const QString &uuid)
{
    Statement query = m_db.prepare("SELECT uuid, state, status, code, expires FROM wechat_qr WHERE uuid = ?");
    query.bind(uuid);
    if (!query.next())
        return std::nullopt;
    Entry entry { query.text(0), query.text(1), static_cast<int>(query.integer(2)), query.text(3) };
    const bool ended = entry.status == Expired || entry.status == ExpiredToo || entry.status == Confirmed;
    // Expiry by time is worked out on reading and not written back. A confirmed code is exempt, so
    // its sign-in code stays readable after the lifetime.
    if (!ended && query.integer(4) <= Clock::now())
        entry.status = Expired;
    return entry;
}

std::optional<QrLogins::Entry> QrLogins::newestOpen()
{
    // Cancelled counts as open because setStatus() still lets such a code be scanned or confirmed.
    // The rowid breaks ties between codes with the same creation time.
    Statement query = m_db.prepare("SELECT uuid FROM wechat_qr WHERE status IN (?, ?, ?) AND expires > ? "
                                   "ORDER BY created DESC, rowid DESC LIMIT 1");
    query.bind(static_cast<int>(Waiting))
        .bind(static_cast<int>(Scanned))
        .bind(static_cast<int>(Cancelled))
        .bind(Clock::now());
    if (!query.next())
        return std::nullopt;
    return find(query.text(0));
}

bool QrLogins::setStatus(const QString &uuid, int status)
{
    const std::optional<Entry> entry = find(uuid);
    if (!entry || entry->status == Expired || entry->status == ExpiredToo || entry->status == Confirmed)
        return false;
    m_db.prepare("UPDATE wechat_qr SET status = ? WHERE uuid = ?").bind(status).bind(uuid).run();
    return true;
}

bool QrLogins::scan(const QString &uuid)
{
    return setStatus(uuid, Scanned);
}

bool QrLogins::cancel(const QString &uuid)
{
    return setStatus(uuid, Cancelled);
}

bool QrLogins::expire(const QString &uuid, int status)
{
    if (status != Expired && status != ExpiredToo)
        return false;
    return setStatus(uuid, status);
}

bool QrLogins::confirm(const QString &uuid, qint64 accountId, QString *code)
{
    const std::optional<Entry> entry = find(uuid);
    // The entry is read first because its state goes into the new code's row. A repeated confirm
    // fails in setStatus() and mints nothing.
    if (!entry || !setStatus(uuid, Confirmed))
        return false;
    const QString minted = Secrets::randomHex(16);
    m_db.prepare("INSERT INTO wechat_codes (code, account_id, state, expires) VALUES (?, ?, ?, ?)")
        .bind(minted)
        .bind(accountId)
        .bind(entry->state)
        .bind(Clock::now() + CodeSeconds)
        .run();
    m_db.prepare("UPDATE wechat_qr SET code = ? WHERE uuid = ?").bind(minted).bind(uuid).run();
    if (code)
        *code = minted;
    return true;
}
