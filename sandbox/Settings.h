#pragma once

#include <QString>

class Database;

// Service-wide values kept in the store (the newest client version, ...).
class Settings
{
public:
    explicit Settings(Database &db)
        : m_db(db)
    { }

    QString value(const QString &name, const QString &fallback = QString());
    void setValue(const QString &name, const QString &value);

private:
    Database &m_db;
};
