/*
 * Keeps site sessions in the sessions table. The expiry is fixed when a session is created, and
 * finding it does not extend it.
 */
#include "Sessions.h"

#include "Clock.h"
#include "Database.h"
#include "Secrets.h"

std::optional<Session> Sessions::find(const QString &token)
{
    if (token.isEmpty())
        return std::nullopt;
    Statement query
        = m_db.prepare("SELECT token, account_id, csrf FROM sessions WHERE token = ? AND expires > ?");
    query.bind(token).bind(Clock::now());
    if (!query.next())
        return std::nullopt;
    // Before sign-in the account is stored as NULL, which reads back as 0; create does the
    // reverse.
    return Session { query.text(0), query.isNull(1) ? 0 : query.integer(1), query.text(2) };
}

Session Sessions::create(qint64 accountId)
{
    // Expired rows are cleared on each creation, so the table needs no separate clean-up.
    m_db.prepare("DELETE FROM sessions WHERE expires <= ?").bind(Clock::now()).run();
    Session session { Secrets::randomHex(24), accountId, Secrets::randomHex(16) };
    Statement insert
        = m_db.prepare("INSERT INTO sessions (token, account_id, csrf, expires) VALUES (?, ?, ?, ?)");
    insert.bind(session.token);
    if (accountId > 0)
        insert.bind(accountId);
    else
        insert.bindNull();
    insert.bind(session.csrf).bind(Clock::now() + LifetimeSeconds).run();
    return session;
}

void Sessions::remove(const QString &token)
{
    m_db.prepare("DELETE FROM sessions WHERE token = ?").bind(token).run();
}
