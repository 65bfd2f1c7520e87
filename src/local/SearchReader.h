#pragma once

#include "Domain.h"
#include "EndpointTable.h"
#include "SearchStore.h"

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class CurlNetworkManager;
class User;

// What a reader needs to call the service as the signed-in account.
struct SearchAccount
{
    QString email;
    QString apiKey;
    QString apiSecret;
    QString apiBaseUrl;
    QString siteBaseUrl;
    EndpointTable endpoints;
};

// One of the index's readers: a client of its own (its own connections, its own
// lists) on a thread of its own, reading the domain list and record lists with
// the same calls the windows use. Its failures never show a box. Made, used and
// destroyed on its thread.
class SearchReader : public QObject
{
    Q_OBJECT

public:
    explicit SearchReader(const SearchAccount &account);
    ~SearchReader() override;

    // The account's domains as the service lists them; false on failure (error
    // says why).
    bool readDomains(QList<Domain> &domains, QString &error);
    // Every record of the domain, page after page; false on failure.
    bool readRecords(const Domain &domain, QVector<IndexedRecord> &records, QString &error);

private:
    std::unique_ptr<CurlNetworkManager> manager;
    std::unique_ptr<User> client;
};
