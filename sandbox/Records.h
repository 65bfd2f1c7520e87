#pragma once

#include <QList>
#include <QString>
#include <optional>

class Database;

struct RecordRow
{
    qint64 id = 0;
    qint64 domainId = 0;
    QString host;
    QString type;
    QString value;
    int ttl = 600;
    int mx = 0;
    int viewId = 0;
    int state = 0; // 0 enabled, 2 paused
};

// The DNS records of the zones.
class Records
{
public:
    static constexpr int Paused = 2;

    explicit Records(Database &db)
        : m_db(db)
    { }

    int count(qint64 domainId);
    QList<RecordRow> page(qint64 domainId, int offset, int limit);
    std::optional<RecordRow> byId(qint64 domainId, qint64 id);
    qint64 insert(const RecordRow &record);
    void update(const RecordRow &record);
    void setState(qint64 id, int state);
    void remove(qint64 id);
    // Whether the record would clash with another one of its zone: a CNAME shares
    // neither host and line with any other record, and no record is there twice.
    bool conflicts(const RecordRow &record);

private:
    Database &m_db;
};
