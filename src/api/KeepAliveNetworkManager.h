#pragma once

#include <QList>
#include <QNetworkAccessManager>
#include <QSslConfiguration>
#include <optional>

class QTcpSocket;

// The network manager of the service calls. POSTs and GETs over http and https go
// over connections of its own that stay open between calls: each request leaves in
// one write with Nagle's delay off, so a call on a reused connection never waits
// for the server to acknowledge half of it. Every other request goes the usual way.
//
// Calls stay stateless: the manager keeps no cookies, no cache and no
// credentials, only idle connections, each reused for exactly the scheme, host,
// port and TLS rules it was opened with.
class KeepAliveNetworkManager : public QNetworkAccessManager
{
    Q_OBJECT

public:
    static constexpr int maxIdleConnections = 8;

    explicit KeepAliveNetworkManager(QObject *parent = nullptr);
    ~KeepAliveNetworkManager() override;

    // An open connection kept from an earlier exchange with the same server under
    // the same TLS rules (none for plain http), now owned by the caller; nullptr
    // when there is none.
    QTcpSocket *takeIdleConnection(const QUrl &url, const QSslConfiguration *tls);
    // Keeps an open connection for a later exchange (or closes it when enough are
    // kept already).
    void keepIdleConnection(const QUrl &url, const QSslConfiguration *tls, QTcpSocket *socket);
    int idleConnectionCount() const { return idle.size(); }
    // Closes every kept connection, as when the service they lead to goes away.
    void closeIdleConnections();

protected:
    QNetworkReply *createRequest(Operation operation, const QNetworkRequest &request,
                                 QIODevice *outgoingData) override;

private:
    struct IdleConnection
    {
        QString key;
        std::optional<QSslConfiguration> tls;
        QTcpSocket *socket;
    };

    void dropIdleConnection(QTcpSocket *socket);

    QList<IdleConnection> idle;
};
