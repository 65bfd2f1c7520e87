/*
 * Sets up a client for one account and turns its answers into plain lists that the caller owns.
 * The constructor copies the account's credentials in and marks the client as logged in, so no
 * login call is made here. readDomains and readRecords return false on failure and pass on the
 * client's last error.
 */
#include "SearchReader.h"

#include "CurlNetworkManager.h"
#include "User.h"

SearchReader::SearchReader(const SearchAccount &account)
    : manager(std::make_unique<CurlNetworkManager>())
    , client(std::make_unique<User>())
{
    client->quiet = true;
    client->useNetworkManager(manager.get());
    client->email = account.email;
    client->apiKey = account.apiKey;
    client->apiSecret = account.apiSecret;
    client->apiBaseUrl = account.apiBaseUrl;
    client->siteBaseUrl = account.siteBaseUrl;
    client->endpoints = account.endpoints;
    client->loggedIn = true;
}

SearchReader::~SearchReader()
{
    // The client's replies go before the manager that made them.
    client.reset();
    manager.reset();
}

bool SearchReader::readDomains(QList<Domain> &domains, QString &error)
{
    const int total = client->getDomain();
    // A list shorter than the total that getDomain returned is a failure too, so 300 domains out
    // of 500 are refused rather than handed over as complete.
    if (!client->lastError.isEmpty() || client->domainList.size() < total) {
        error = client->lastError;
        return false;
    }
    domains = client->domainList;
    client->domainList.clear();
    for (Domain &dm : domains) {
        // Only the names, counts and lines are needed; the reply's entry goes.
        dm.json = QJsonObject();
        dm.records.clear();
    }
    return true;
}

bool SearchReader::readRecords(const Domain &domain, QVector<IndexedRecord> &records, QString &error)
{
    Domain copy = domain;
    QList<Record> all;
    if (!client->getAllRecords(&copy, all)) {
        error = client->lastError;
        return false;
    }
    records.clear();
    records.reserve(all.size());
    for (const Record &r : qAsConst(all))
        records.append(IndexedRecord::from(r, domain.domainsID, domain.domains));
    return true;
}
