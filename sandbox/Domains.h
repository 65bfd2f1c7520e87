#pragma once

#include <QList>
#include <QString>
#include <optional>

class Database;

struct DomainRow
{
    qint64 id = 0;
    QString name;
    int nsGroupID = 0;
    int state = 0; // 0 running, 1 paused
    int userLock = 0; // 0 unlocked, 1 locked by the customer
    qint64 groupId = 0;
    int recordCount = 0;
};

// The zones of the accounts.
class Domains
{
public:
    explicit Domains(Database &db)
        : m_db(db)
    { }

    std::optional<DomainRow> byId(qint64 accountId, qint64 id);
    // By decimal identifier or by name, as the domain actions accept both.
    std::optional<DomainRow> resolve(qint64 accountId, const QString &nameOrId);

    int count(qint64 accountId);
    QList<DomainRow> page(qint64 accountId, int offset, int limit);

    // 0 with the new id, or the refusal code of the first check that fails.
    int create(qint64 accountId, const QString &name, int nsGroupID, int months, qint64 *id);

    void setLock(qint64 id, bool locked);
    void setPaused(qint64 id, bool paused);
    void setGroup(qint64 id, qint64 groupId);
    void remove(qint64 id);

private:
    int domainLimit(qint64 accountId);

    Database &m_db;
};
