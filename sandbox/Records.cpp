/*
 * Reads and writes the records table through prepared statements. The reading methods stay within
 * one domain, while changes to an existing row go by its id alone, so the caller has to find the
 * record in its zone first, as the record API does through byId(). Saving does not look for
 * clashes; conflicts() has to be asked beforehand.
 */
#include "Records.h"

#include "Clock.h"
#include "Database.h"

namespace {
// The column order must match the positions in readRecord() and the field order of RecordRow. The
// trailing space lets a WHERE clause follow directly.
const char *const SelectRecord
    = "SELECT id, domain_id, host, type, value, ttl, mx, view_id, state FROM records ";

RecordRow readRecord(const Statement &row)
{
    return RecordRow { row.integer(0),
                       row.integer(1),
                       row.text(2),
                       row.text(3),
                       row.text(4),
                       static_cast<int>(row.integer(5)),
                       static_cast<int>(row.integer(6)),
                       static_cast<int>(row.integer(7)),
                       static_cast<int>(row.integer(8)) };
}
} // namespace

int Records::count(qint64 domainId)
{
    Statement query = m_db.prepare("SELECT COUNT(*) FROM records WHERE domain_id = ?");
    query.bind(domainId);
    return query.next() ? static_cast<int>(query.integer(0)) : 0;
}

QList<RecordRow> Records::page(qint64 domainId, int offset, int limit)
{
    // The fixed order by id makes offsets meaningful: limit 20 with offset 20 gives the 21st to
    // 40th record.
    const std::string sql = std::string(SelectRecord) + "WHERE domain_id = ? ORDER BY id LIMIT ? OFFSET ?";
    Statement query = m_db.prepare(sql.c_str());
    query.bind(domainId).bind(limit).bind(offset);
    QList<RecordRow> rows;
    while (query.next())
        rows.append(readRecord(query));
    return rows;
}

std::optional<RecordRow> Records::byId(qint64 domainId, qint64 id)
{
    const std::string sql = std::string(SelectRecord) + "WHERE domain_id = ? AND id = ?";
    Statement query = m_db.prepare(sql.c_str());
    query.bind(domainId).bind(id);
    if (!query.next())
        return std::nullopt;
    return readRecord(query);
}

qint64 Records::insert(const RecordRow &record)
{
    m_db.prepare("INSERT INTO records (domain_id, host, type, value, ttl, mx, view_id, state, created) "
                 "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(record.domainId)
        .bind(record.host)
        .bind(record.type)
        .bind(record.value)
        .bind(record.ttl)
        .bind(record.mx)
        .bind(record.viewId)
        .bind(record.state)
        .bind(Clock::now())
        .run();
    // Must directly follow the insert, since another insert through the same database would change
    // the answer.
    return m_db.lastInsertId();
}

void Records::update(const RecordRow &record)
{
    // The state is not written, so a paused record stays paused when it is modified.
    m_db.prepare(
            "UPDATE records SET host = ?, type = ?, value = ?, ttl = ?, mx = ?, view_id = ? WHERE id = ?")
        .bind(record.host)
        .bind(record.type)
        .bind(record.value)
        .bind(record.ttl)
        .bind(record.mx)
        .bind(record.viewId)
        .bind(record.id)
        .run();
}

void Records::setState(qint64 id, int state)
{
    m_db.prepare("UPDATE records SET state = ? WHERE id = ?").bind(state).bind(id).run();
}

void Records::remove(qint64 id)
{
    m_db.prepare("DELETE FROM records WHERE id = ?").bind(id).run();
}

bool Records::conflicts(const RecordRow &record)
{
    // An A record www beside another A record www on the same line is fine if the addresses
    // differ, but a CNAME there clashes with either. TTL and MX are not compared, so the same mail
    // host with two priorities counts as a duplicate. Hosts are compared by exact case and rely on
    // RecordRules::check() having lowered them.
    Statement query = m_db.prepare(
        "SELECT COUNT(*) FROM records WHERE domain_id = ? AND id <> ? AND host = ? AND view_id = ? "
        "AND (? = 'CNAME' OR type = 'CNAME' OR (type = ? AND value = ? COLLATE NOCASE))");
    query.bind(record.domainId).bind(record.id).bind(record.host).bind(record.viewId);
    // The type is bound twice, first for the CNAME test and then for the duplicate test.
    query.bind(record.type).bind(record.type).bind(record.value);
    return query.next() && query.integer(0) > 0;
}
