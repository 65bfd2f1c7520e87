#pragma once

#include <QString>
#include <optional>

class Database;

struct Session
{
    QString token;
    qint64 accountId = 0; // 0 before sign-in
    QString csrf;
};

// Site sessions: a random cookie token, the signed-in account and the form token
// that every POST must echo back.
class Sessions
{
public:
    static constexpr qint64 LifetimeSeconds = 12 * 60 * 60;

    explicit Sessions(Database &db)
        : m_db(db)
    { }

    std::optional<Session> find(const QString &token);
    Session create(qint64 accountId);
    void remove(const QString &token);

private:
    Database &m_db;
};
