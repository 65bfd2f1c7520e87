#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>

class QTcpServer;
class QTcpSocket;

// A small HTTP proxy on 127.0.0.1 for tests, as users have them: plain-http
// requests in absolute form are passed on (one request per connection), https
// goes through a CONNECT tunnel. Host names are looked up in its own table only,
// so a name that only the proxy knows reaches its server through the proxy alone.
// It runs on the thread that made it.
class TestProxy : public QObject
{
    Q_OBJECT

public:
    explicit TestProxy(QObject *parent = nullptr);
    ~TestProxy() override;

    quint16 port() const;

    // The proxy's own name table: `host` stands for 127.0.0.1.
    void addHost(const QByteArray &host) { m_hosts.insert(host.toLower()); }
    // CONNECT only to these ports (empty: any).
    void allowConnectTo(const QSet<quint16> &ports) { m_connectPorts = ports; }
    // Asks for these Basic credentials ("user:password") before anything passes.
    void requireCredentials(const QByteArray &userColonPassword) { m_credentials = userColonPassword; }

    // "POST http://host:port/path" for a request passed on, "CONNECT host:port" for
    // a tunnel, each followed by " refused" when the proxy said no.
    QStringList log() const { return m_log; }

private:
    struct Client;

    void accept();
    void read(Client *client);
    void handleHead(Client *client, const QByteArray &head);
    void refuse(Client *client, const QByteArray &status);
    void drop(Client *client);

    QTcpServer *m_server;
    QSet<QByteArray> m_hosts;
    QSet<quint16> m_connectPorts;
    QByteArray m_credentials;
    QStringList m_log;
    QList<Client *> m_clients;
};
