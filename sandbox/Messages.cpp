/*
 * Stores and reads messages in one table, where account_id tells two groups apart: NULL marks a
 * public row, a value marks a notification of that account. Every query and update filters on this
 * column, so neither group shows up in the other's results. Each count method uses the same
 * conditions as its page method, which keeps totals and pages in step.
 */
#include "Messages.h"

#include "Database.h"

namespace {
// Reads by position, so each SELECT passed through here has to list id, kind, title, content, url,
// state, created in this order.
MessageRow readMessage(const Statement &row)
{
    return MessageRow { row.integer(0), static_cast<int>(row.integer(1)), row.text(2),   row.text(3),
                        row.text(4),    static_cast<int>(row.integer(5)), row.integer(6) };
}
} // namespace

qint64 Messages::addPublic(int kind, const QString &title, const QString &content, const QString &url,
                           qint64 created)
{
    // Public rows belong to no account, so state is a fixed 1 and the queries for them do not
    // filter on it.
    m_db.prepare("INSERT INTO messages (account_id, kind, title, content, url, state, created) "
                 "VALUES (NULL, ?, ?, ?, ?, 1, ?)")
        .bind(kind)
        .bind(title)
        .bind(content)
        .bind(url)
        .bind(created)
        .run();
    return m_db.lastInsertId();
}

qint64 Messages::addNotification(qint64 accountId, const QString &title, const QString &content, bool read,
                                 qint64 created)
{
    m_db.prepare("INSERT INTO messages (account_id, kind, title, content, url, state, created) "
                 "VALUES (?, ?, ?, ?, '', ?, ?)")
        .bind(accountId)
        .bind(int(Notification))
        .bind(title)
        .bind(content)
        .bind(read ? 1 : 0)
        .bind(created)
        .run();
    return m_db.lastInsertId();
}

int Messages::countPublic(int kind)
{
    Statement query = m_db.prepare("SELECT COUNT(*) FROM messages WHERE account_id IS NULL AND kind = ?");
    query.bind(kind);
    return query.next() ? static_cast<int>(query.integer(0)) : 0;
}

QList<MessageRow> Messages::pagePublic(int kind, int offset, int limit)
{
    // The id breaks ties between equal created values, so the order stays the same from page to
    // page. Page 3 at 10 rows binds LIMIT 10 and OFFSET 20.
    Statement query = m_db.prepare("SELECT id, kind, title, content, url, state, created FROM messages "
                                   "WHERE account_id IS NULL AND kind = ? ORDER BY created DESC, id DESC "
                                   "LIMIT ? OFFSET ?");
    // The limit is bound before the offset, the reverse of the parameter order.
    query.bind(kind).bind(limit).bind(offset);
    QList<MessageRow> rows;
    while (query.next())
        rows.append(readMessage(query));
    return rows;
}

std::optional<MessageRow> Messages::publicById(qint64 id)
{
    Statement query = m_db.prepare("SELECT id, kind, title, content, url, state, created FROM messages "
                                   "WHERE account_id IS NULL AND id = ?");
    query.bind(id);
    if (!query.next())
        return std::nullopt;
    return readMessage(query);
}

int Messages::countNotifications(qint64 accountId, int state)
{
    Statement query
        = m_db.prepare("SELECT COUNT(*) FROM messages WHERE account_id = ? AND kind = ? AND state = ?");
    query.bind(accountId).bind(int(Notification)).bind(state);
    return query.next() ? static_cast<int>(query.integer(0)) : 0;
}

QList<MessageRow> Messages::pageNotifications(qint64 accountId, int state, int offset, int limit)
{
    Statement query = m_db.prepare("SELECT id, kind, title, content, url, state, created FROM messages "
                                   "WHERE account_id = ? AND kind = ? AND state = ? "
                                   "ORDER BY created DESC, id DESC LIMIT ? OFFSET ?");
    query.bind(accountId).bind(int(Notification)).bind(state).bind(limit).bind(offset);
    QList<MessageRow> rows;
    while (query.next())
        rows.append(readMessage(query));
    return rows;
}

bool Messages::setState(qint64 accountId, qint64 id, int state)
{
    // Matching account and kind along with the id keeps one account from changing another's
    // notification or a public row.
    m_db.prepare("UPDATE messages SET state = ? WHERE account_id = ? AND kind = ? AND id = ?")
        .bind(state)
        .bind(accountId)
        .bind(int(Notification))
        .bind(id)
        .run();
    return m_db.changes() > 0;
}
