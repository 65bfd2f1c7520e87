#pragma once

#include <QString>

class Database;

// Sample data: "demo" (one account with about 120 domains, groups, records, news
// and notifications), "large:N" (the same account with N domains, for benchmarks),
// "records:N" (the same account with one domain holding N records, for benchmarks),
// "bulk:N" (both: N domains of one record each, and one domain of N records),
// "search:N" (N domains of ten records each, for searching across domains) or
// "empty".
class Seed
{
public:
    static const QString DemoEmail;

    struct Credentials
    {
        QString email;
        QString password;
    };

    // False for an unknown seed name.
    static bool isValid(const QString &name);
    // Fills the store; the demo account gets a fresh password on every start.
    static Credentials apply(Database &db, const QString &name);

private:
    static qint64 demoAccount(Database &db, Credentials *credentials, bool *created);
    static void demoDomains(Database &db, qint64 accountId);
    static void demoRecords(Database &db, qint64 domainId, int index, int nsGroupID);
    static void demoMessages(Database &db, qint64 accountId);
    static void largeDomains(Database &db, qint64 accountId, int count);
    static void largeZone(Database &db, qint64 accountId, int count);
    static void searchDomains(Database &db, qint64 accountId, int count);
};
