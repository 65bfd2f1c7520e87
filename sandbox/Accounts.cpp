/*
 * Reads and writes rows of the accounts table. The lookups all go through findOne, which adds a
 * WHERE clause to one shared column list and has readAccount turn the row into an Account.
 * Creation runs the input checks, then stores a salted hash with fresh API keys. Sign-in and
 * recordFailure share two columns, failed_logins and locked_until, which together make the
 * temporary lock; a successful sign-in or a new password clears both.
 */
#include "Accounts.h"

#include "Clock.h"
#include "Database.h"
#include "ResultCode.h"
#include "Secrets.h"

#include <QRegularExpression>

namespace {
// readAccount picks columns by position, so a column added or moved here needs the same change
// there. The trailing space separates the table name from the WHERE clause that findOne appends.
const char *const SelectAccount
    = "SELECT id, email, password_salt, password_hash, password_rounds, api_key, api_secret, api_access, "
      "require_device_approval, domain_limit, failed_logins, locked_until FROM accounts ";

Account readAccount(const Statement &row)
{
    Account account;
    account.id = row.integer(0);
    account.email = row.text(1);
    account.password.salt = row.blob(2);
    account.password.hash = row.blob(3);
    account.password.rounds = static_cast<int>(row.integer(4));
    account.apiKey = row.text(5);
    account.apiSecret = row.text(6);
    account.apiAccess = row.integer(7) != 0;
    account.requireDeviceApproval = row.integer(8) != 0;
    account.domainLimit = static_cast<int>(row.integer(9));
    account.failedLogins = static_cast<int>(row.integer(10));
    account.lockedUntil = row.integer(11);
    return account;
}
} // namespace

// The clause is pasted into the SQL as it is, so it must stay a fixed literal as in the callers
// below; the searched value travels only through bind. No matching row gives an empty optional.
std::optional<Account> Accounts::findOne(const char *where, const QString &key)
{
    const std::string sql = std::string(SelectAccount) + where;
    Statement query = m_db.prepare(sql.c_str());
    query.bind(key);
    if (!query.next())
        return std::nullopt;
    return readAccount(query);
}

std::optional<Account> Accounts::findOne(const char *where, qint64 key)
{
    const std::string sql = std::string(SelectAccount) + where;
    Statement query = m_db.prepare(sql.c_str());
    query.bind(key);
    if (!query.next())
        return std::nullopt;
    return readAccount(query);
}

std::optional<Account> Accounts::byId(qint64 id)
{
    return findOne("WHERE id = ?", id);
}

std::optional<Account> Accounts::byEmail(const QString &email)
{
    return findOne("WHERE email = ?", email.trimmed());
}

std::optional<Account> Accounts::byApiKey(const QString &apiKey)
{
    return findOne("WHERE api_key = ?", apiKey);
}

int Accounts::checkEmail(const QString &email)
{
    static const QRegularExpression blank(QStringLiteral("\\s"));
    static const QRegularExpression shape(
        QStringLiteral("^[A-Za-z0-9._%+-]+@[A-Za-z0-9-]+(\\.[A-Za-z0-9-]+)*\\.[A-Za-z]{2,}$"));
    // Empty, spaced or overlong addresses get their own code before the pattern is tried; 64
    // characters pass and 65 do not.
    if (email.isEmpty() || email.contains(blank) || email.size() > 64)
        return ResultCode::EmailInvalid;
    if (!shape.match(email).hasMatch())
        return ResultCode::EmailFormat;
    return ResultCode::Ok;
}

// Accepts 6 to 32 characters, both ends included. Whitespace is looked for first, so "a b" is
// reported as PasswordBlank and not as too short; an empty password is too short.
int Accounts::checkPassword(const QString &password)
{
    static const QRegularExpression blank(QStringLiteral("\\s"));
    if (password.contains(blank))
        return ResultCode::PasswordBlank;
    if (password.size() > 32)
        return ResultCode::PasswordTooLong;
    if (password.size() < 6)
        return ResultCode::PasswordTooShort;
    return ResultCode::Ok;
}

// Stops at the first failed check, before anything is hashed or written, and leaves *id untouched
// in that case.
int Accounts::create(const QString &email, const QString &password, qint64 *id)
{
    if (const int code = checkEmail(email))
        return code;
    if (const int code = checkPassword(password))
        return code;
    if (byEmail(email))
        return ResultCode::EmailExists;
    const PasswordHash hash = PasswordHasher::hash(password);
    Statement insert = m_db.prepare(
        "INSERT INTO accounts (email, password_salt, password_hash, password_rounds, api_key, api_secret, "
        "created) VALUES (?, ?, ?, ?, ?, ?, ?)");
    // The two chains of bind calls fill one list of seven placeholders, so their order must follow
    // the column list of the INSERT.
    insert.bind(email).bind(hash.salt).bind(hash.hash).bind(hash.rounds);
    insert.bind(Secrets::randomHex(16)).bind(Secrets::randomHex(24)).bind(Clock::now());
    insert.run();
    *id = m_db.lastInsertId();
    return ResultCode::Ok;
}

int Accounts::signIn(const QString &email, const QString &password, Account *account)
{
    if (email.trimmed().isEmpty())
        return ResultCode::EmailInvalid;
    const std::optional<Account> found = byEmail(email);
    // An unknown address gets the same code as a wrong password, so the reply does not tell which
    // of the two was wrong.
    if (!found)
        return ResultCode::WrongCredentials;
    // Tested before the password, so even the right one is refused during a lock. A lock until
    // 2800 still holds at 2799 and is over at 2800.
    if (found->lockedUntil > Clock::now())
        return ResultCode::TooManyFailures;
    if (!PasswordHasher::verify(password, found->password)) {
        recordFailure(*found);
        // found was read before recordFailure updated the row, hence the + 1: with 4 stored
        // failures this is the fifth, and the caller already hears of the lock.
        return found->failedLogins + 1 >= MaxFailedLogins ? ResultCode::TooManyFailures
                                                          : ResultCode::WrongCredentials;
    }
    // Clearing the count means that only failures in a row add up to a lock. The Account handed
    // back was read earlier and still carries the old count.
    Statement reset = m_db.prepare("UPDATE accounts SET failed_logins = 0, locked_until = 0 WHERE id = ?");
    reset.bind(found->id).run();
    *account = *found;
    return ResultCode::Ok;
}

void Accounts::recordFailure(const Account &account)
{
    const int failures = account.failedLogins + 1;
    const qint64 lockedUntil = failures >= MaxFailedLogins ? Clock::now() + LockSeconds : 0;
    Statement update = m_db.prepare("UPDATE accounts SET failed_logins = ?, locked_until = ? WHERE id = ?");
    // The count restarts at 0 when the lock is set, so after the 30 minutes the account has five
    // attempts again.
    update.bind(failures >= MaxFailedLogins ? 0 : failures).bind(lockedUntil).bind(account.id).run();
}

// Stores the password without checking it; callers run checkPassword first. Salt, hash and rounds
// are replaced together because verification needs the matching three.
void Accounts::setPassword(qint64 id, const QString &password)
{
    const PasswordHash hash = PasswordHasher::hash(password);
    Statement update = m_db.prepare("UPDATE accounts SET password_salt = ?, password_hash = ?, "
                                    "password_rounds = ?, failed_logins = 0, locked_until = 0 WHERE id = ?");
    update.bind(hash.salt).bind(hash.hash).bind(hash.rounds).bind(id).run();
}

void Accounts::setApiAccess(qint64 id, bool on)
{
    m_db.prepare("UPDATE accounts SET api_access = ? WHERE id = ?").bind(on ? 1 : 0).bind(id).run();
}

void Accounts::setRequireDeviceApproval(qint64 id, bool on)
{
    m_db.prepare("UPDATE accounts SET require_device_approval = ? WHERE id = ?")
        .bind(on ? 1 : 0)
        .bind(id)
        .run();
}

void Accounts::setDomainLimit(qint64 id, int limit)
{
    m_db.prepare("UPDATE accounts SET domain_limit = ? WHERE id = ?").bind(limit).bind(id).run();
}
