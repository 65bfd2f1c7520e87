#pragma once

#include "Account.h"

#include <QString>
#include <optional>

class Database;

// Account storage: creation with input checks, password sign-in with a temporary
// lock after repeated failures, and the per-account switches.
class Accounts
{
public:
    static constexpr int MaxFailedLogins = 5;
    static constexpr int LockSeconds = 30 * 60;

    explicit Accounts(Database &db)
        : m_db(db)
    { }

    std::optional<Account> byId(qint64 id);
    std::optional<Account> byEmail(const QString &email);
    std::optional<Account> byApiKey(const QString &apiKey);

    // Result code 0 and the new id in *id, or the code of the first failed check.
    int create(const QString &email, const QString &password, qint64 *id);
    // 0 with the account, or 1001 (wrong e-mail or password), 1008 (locked), 1010.
    int signIn(const QString &email, const QString &password, Account *account);

    void setPassword(qint64 id, const QString &password);
    void setApiAccess(qint64 id, bool on);
    void setRequireDeviceApproval(qint64 id, bool on);
    void setDomainLimit(qint64 id, int limit);

    static int checkEmail(const QString &email);
    static int checkPassword(const QString &password);

private:
    std::optional<Account> findOne(const char *sql, const QString &key);
    std::optional<Account> findOne(const char *sql, qint64 key);
    void recordFailure(const Account &account);

    Database &m_db;
};
