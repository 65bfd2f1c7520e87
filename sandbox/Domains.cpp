/*
 * Runs the SQL behind looking up, adding and changing domains. The reads append their own
 * condition to SelectDomain and turn the row into a DomainRow through readDomain, and they filter
 * by account. The setters and remove match on the domain id alone, so the caller has to establish
 * ownership first, for example with byId or resolve.
 */
#include "Domains.h"

#include "Clock.h"
#include "Database.h"
#include "DnsNames.h"
#include "ResultCode.h"

namespace {
// readDomain fetches these columns by position, so a change of order here needs the same change
// there. The trailing blank lets callers append their WHERE clause directly.
const char *const SelectDomain = "SELECT d.id, d.name, d.ns_group_id, d.state, d.user_lock, d.group_id, "
                                 "(SELECT COUNT(*) FROM records r WHERE r.domain_id = d.id) FROM domains d ";

DomainRow readDomain(const Statement &row)
{
    return DomainRow { row.integer(0),
                       row.text(1),
                       static_cast<int>(row.integer(2)),
                       static_cast<int>(row.integer(3)),
                       static_cast<int>(row.integer(4)),
                       row.integer(5),
                       static_cast<int>(row.integer(6)) };
}

bool isDecimal(const QString &text)
{
    // Eighteen digits always fit in a qint64, whose maximum has nineteen, so the conversion in
    // resolve cannot overflow.
    if (text.isEmpty() || text.size() > 18)
        return false;
    for (const QChar c : text) {
        // isDigit also accepts digits of other scripts; the second test leaves just 0 to 9.
        if (!c.isDigit() || c.unicode() > 127)
            return false;
    }
    return true;
}
} // namespace

std::optional<DomainRow> Domains::byId(qint64 accountId, qint64 id)
{
    const std::string sql = std::string(SelectDomain) + "WHERE d.account_id = ? AND d.id = ?";
    Statement query = m_db.prepare(sql.c_str());
    query.bind(accountId).bind(id);
    if (!query.next())
        return std::nullopt;
    return readDomain(query);
}

std::optional<DomainRow> Domains::resolve(qint64 accountId, const QString &nameOrId)
{
    const QString key = nameOrId.trimmed();
    // A key of digits is tried as an id and never falls back to a name: "12345" goes to byId,
    // "example.com" to the name query below.
    if (isDecimal(key))
        return byId(accountId, key.toLongLong());
    const std::string sql = std::string(SelectDomain) + "WHERE d.account_id = ? AND d.name = ?";
    Statement query = m_db.prepare(sql.c_str());
    query.bind(accountId).bind(DnsNames::normalize(key));
    if (!query.next())
        return std::nullopt;
    return readDomain(query);
}

int Domains::count(qint64 accountId)
{
    Statement query = m_db.prepare("SELECT COUNT(*) FROM domains WHERE account_id = ?");
    query.bind(accountId);
    return query.next() ? static_cast<int>(query.integer(0)) : 0;
}

QList<DomainRow> Domains::page(qint64 accountId, int offset, int limit)
{
    const std::string sql
        = std::string(SelectDomain) + "WHERE d.account_id = ? ORDER BY d.id LIMIT ? OFFSET ?";
    Statement query = m_db.prepare(sql.c_str());
    // The values follow the placeholders, LIMIT before OFFSET, which is the reverse of the
    // parameter order.
    query.bind(accountId).bind(limit).bind(offset);
    QList<DomainRow> rows;
    while (query.next())
        rows.append(readDomain(query));
    return rows;
}

int Domains::domainLimit(qint64 accountId)
{
    Statement query = m_db.prepare("SELECT domain_limit FROM accounts WHERE id = ?");
    query.bind(accountId);
    // An unknown account gets a limit of 0, which makes create refuse with DomainLimit.
    return query.next() ? static_cast<int>(query.integer(0)) : 0;
}

int Domains::create(qint64 accountId, const QString &name, int nsGroupID, int months, qint64 *id)
{
    const QString normalized = DnsNames::normalize(name);
    if (const int code = DnsNames::checkZone(normalized))
        return code;
    // The search spans the accounts on purpose: a name can be held once overall, and the owner
    // found decides between DomainDuplicate and DomainTaken.
    Statement owner = m_db.prepare("SELECT account_id FROM domains WHERE name = ?");
    owner.bind(normalized);
    if (owner.next())
        return owner.integer(0) == accountId ? ResultCode::DomainDuplicate : ResultCode::DomainTaken;
    // With a limit of 5, an account holding 4 domains may add one and an account holding 5 is
    // refused.
    if (count(accountId) >= domainLimit(accountId))
        return ResultCode::DomainLimit;
    Statement insert = m_db.prepare(
        "INSERT INTO domains (account_id, name, ns_group_id, months, created) VALUES (?, ?, ?, ?, ?)");
    // The id is read right after this insert, before another insert can replace it. On a refusal
    // *id stays untouched.
    insert.bind(accountId).bind(normalized).bind(nsGroupID).bind(months).bind(Clock::now()).run();
    *id = m_db.lastInsertId();
    return ResultCode::Ok;
}

void Domains::setLock(qint64 id, bool locked)
{
    m_db.prepare("UPDATE domains SET user_lock = ? WHERE id = ?").bind(locked ? 1 : 0).bind(id).run();
}

void Domains::setPaused(qint64 id, bool paused)
{
    m_db.prepare("UPDATE domains SET state = ? WHERE id = ?").bind(paused ? 1 : 0).bind(id).run();
}

// Stores the group id unchecked; moveDomain verifies the domain and the group beforehand. 0 means
// no group.
void Domains::setGroup(qint64 id, qint64 groupId)
{
    m_db.prepare("UPDATE domains SET group_id = ? WHERE id = ?").bind(groupId).bind(id).run();
}

void Domains::remove(qint64 id)
{
    m_db.prepare("DELETE FROM domains WHERE id = ?").bind(id).run();
}
