#pragma once

#include <QList>
#include <QString>
#include <optional>

class Database;

struct GroupRow
{
    qint64 id = 0;
    QString name;
    int displayOrder = 0;
};

// The domain groups of the accounts. Group 0 stands for "no group".
class Groups
{
public:
    explicit Groups(Database &db)
        : m_db(db)
    { }

    QList<GroupRow> list(qint64 accountId);
    std::optional<GroupRow> byId(qint64 accountId, qint64 id);
    // Another group of the account with this name (case-insensitive), if any.
    std::optional<GroupRow> byName(qint64 accountId, const QString &name);
    qint64 add(qint64 accountId, const QString &name, int displayOrder);
    void update(qint64 id, const QString &name, int displayOrder);
    // Deletes the group; its domains become ungrouped.
    void remove(qint64 accountId, qint64 id);

private:
    Database &m_db;
};
