/*
 * Stores the domain groups in SQL and reads them back as GroupRow values. The three reads select
 * id, name and display_order in the same order and fetch them by position. update matches on the
 * id alone, so callers look the group up by account first, as editGroup does.
 */
#include "Groups.h"

#include "Database.h"

QList<GroupRow> Groups::list(qint64 accountId)
{
    // Groups with equal display_order are sorted by id, which keeps the list stable.
    Statement query = m_db.prepare(
        "SELECT id, name, display_order FROM domain_groups WHERE account_id = ? ORDER BY display_order, id");
    query.bind(accountId);
    QList<GroupRow> groups;
    while (query.next())
        groups.append({ query.integer(0), query.text(1), static_cast<int>(query.integer(2)) });
    return groups;
}

std::optional<GroupRow> Groups::byId(qint64 accountId, qint64 id)
{
    Statement query
        = m_db.prepare("SELECT id, name, display_order FROM domain_groups WHERE account_id = ? AND id = ?");
    query.bind(accountId).bind(id);
    if (!query.next())
        return std::nullopt;
    return GroupRow { query.integer(0), query.text(1), static_cast<int>(query.integer(2)) };
}

std::optional<GroupRow> Groups::byName(qint64 accountId, const QString &name)
{
    // SQLite's NOCASE folds ASCII letters only: "Shop" matches "shop", but "É" does not match "é".
    Statement query = m_db.prepare("SELECT id, name, display_order FROM domain_groups "
                                   "WHERE account_id = ? AND name = ? COLLATE NOCASE");
    query.bind(accountId).bind(name);
    if (!query.next())
        return std::nullopt;
    return GroupRow { query.integer(0), query.text(1), static_cast<int>(query.integer(2)) };
}

qint64 Groups::add(qint64 accountId, const QString &name, int displayOrder)
{
    m_db.prepare("INSERT INTO domain_groups (account_id, name, display_order) VALUES (?, ?, ?)")
        .bind(accountId)
        .bind(name)
        .bind(displayOrder)
        .run();
    return m_db.lastInsertId();
}

void Groups::update(qint64 id, const QString &name, int displayOrder)
{
    m_db.prepare("UPDATE domain_groups SET name = ?, display_order = ? WHERE id = ?")
        .bind(name)
        .bind(displayOrder)
        .bind(id)
        .run();
}

void Groups::remove(qint64 accountId, qint64 id)
{
    // Domains are released before the group row goes, so none is left pointing at a deleted group
    // between the two statements.
    m_db.prepare("UPDATE domains SET group_id = 0 WHERE account_id = ? AND group_id = ?")
        .bind(accountId)
        .bind(id)
        .run();
    m_db.prepare("DELETE FROM domain_groups WHERE account_id = ? AND id = ?").bind(accountId).bind(id).run();
}
