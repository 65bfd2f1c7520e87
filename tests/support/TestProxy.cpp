/*
 * Relays HTTP through loopback sockets, driven by Qt signals on one thread. accept() makes a
 * Client for each connection, and read() collects bytes until a request head is complete.
 * handleHead() then logs the request and either refuses it or opens an upstream socket. From then
 * on read() passes the client's bytes upstream, while lambdas carry the answer back. Client
 * records stay in m_clients until the proxy is destroyed, so the raw pointers captured by the
 * lambdas remain valid.
 */
#include "TestProxy.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUrl>
#include <utility>

struct TestProxy::Client
{
    QPointer<QTcpSocket> socket;
    QPointer<QTcpSocket> upstream;
    // Bytes from the client not yet used: first a partial head, later body or tunnel data waiting
    // for the upstream connection.
    QByteArray buffer;
    bool tunnel = false; // bytes pass both ways unread
    bool forwarding = false; // one request passed on; the answer comes back
};

TestProxy::TestProxy(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
{
    // Port 0 lets the system pick a free port, which port() reports.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &TestProxy::accept);
}

TestProxy::~TestProxy()
{
    // The handlers come off first: deleting an open socket can emit disconnected, which would
    // otherwise call back into this half-destroyed proxy.
    for (Client *client : qAsConst(m_clients)) {
        if (client->socket)
            client->socket->disconnect(this);
        if (client->upstream)
            client->upstream->disconnect(this);
        delete client->socket;
        delete client->upstream;
        delete client;
    }
}

quint16 TestProxy::port() const
{
    return m_server->serverPort();
}

void TestProxy::accept()
{
    // One newConnection signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto *client = new Client;
        client->socket = socket;
        m_clients.append(client);
        connect(socket, &QTcpSocket::readyRead, this, [this, client] { read(client); });
        connect(socket, &QTcpSocket::disconnected, this, [this, client] { drop(client); });
    }
}

void TestProxy::read(Client *client)
{
    if (!client->socket)
        return;
    client->buffer += client->socket->readAll();
    if (client->tunnel || client->forwarding) {
        // Until the upstream is connected the bytes stay in the buffer. The connected handler
        // calls read() again to send them.
        if (client->upstream && client->upstream->state() == QAbstractSocket::ConnectedState)
            client->upstream->write(std::exchange(client->buffer, QByteArray()));
        return;
    }
    const int end = client->buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return;
    const QByteArray head = client->buffer.left(end + 4);
    // What follows the head stays buffered: with "...\r\n\r\nabc", "abc" is left as the start of
    // the body or tunnel data.
    client->buffer.remove(0, end + 4);
    handleHead(client, head);
}

void TestProxy::handleHead(Client *client, const QByteArray &head)
{
    QList<QByteArray> lines = head.split('\n');
    const QList<QByteArray> requestLine = lines.takeFirst().trimmed().split(' ');
    const QByteArray method = requestLine.value(0);
    const QByteArray target = requestLine.value(1);

    QByteArray authorization;
    QByteArray forwardedHead;
    for (const QByteArray &raw : qAsConst(lines)) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const int colon = line.indexOf(':');
        const QByteArray name = line.left(colon).trimmed();
        if (name.compare("Proxy-Authorization", Qt::CaseInsensitive) == 0) {
            authorization = line.mid(colon + 1).trimmed();
            continue;
        }
        // Connection headers apply to a single hop. The forwarded request gets its own
        // "Connection: close" instead.
        if (name.compare("Proxy-Connection", Qt::CaseInsensitive) == 0
            || name.compare("Connection", Qt::CaseInsensitive) == 0)
            continue;
        forwardedHead += line + "\r\n";
    }

    QByteArray host;
    quint16 port = 0;
    QByteArray entry;
    if (method == "CONNECT") {
        // "service.test:443" splits into host "service.test" and port 443.
        const int colon = target.lastIndexOf(':');
        host = target.left(colon);
        port = quint16(target.mid(colon + 1).toUShort());
        entry = "CONNECT " + target;
    } else {
        const QUrl url(QString::fromLatin1(target));
        host = url.host().toLatin1();
        port = quint16(url.port(80));
        entry = method + ' ' + target;
    }
    // Logged before the checks, so that a refusal can add its suffix to the last entry.
    m_log.append(QString::fromLatin1(entry));

    // Credentials come before the host and port checks, so a request without them gets 407 even
    // for an unknown name.
    if (!m_credentials.isEmpty() && authorization != "Basic " + m_credentials.toBase64()) {
        m_log.last() += QStringLiteral(" refused");
        refuse(client, "407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"test\"");
        return;
    }
    if (!m_hosts.contains(host.toLower()) && host != "127.0.0.1") {
        m_log.last() += QStringLiteral(" refused");
        refuse(client, "502 Bad Gateway");
        return;
    }
    if (method == "CONNECT" && !m_connectPorts.isEmpty() && !m_connectPorts.contains(port)) {
        m_log.last() += QStringLiteral(" refused");
        refuse(client, "403 Forbidden");
        return;
    }

    auto *upstream = new QTcpSocket(this);
    client->upstream = upstream;
    connect(upstream, &QTcpSocket::readyRead, this, [client] {
        if (client->socket && client->upstream)
            client->socket->write(client->upstream->readAll());
    });
    connect(upstream, &QTcpSocket::disconnected, this, [client] {
        if (client->socket)
            client->socket->disconnectFromHost();
    });
    if (method == "CONNECT") {
        // Set before the connection stands, so that early tunnel bytes are buffered and not parsed
        // as another head.
        client->tunnel = true;
        connect(upstream, &QTcpSocket::connected, this, [this, client] {
            if (!client->socket)
                return;
            client->socket->write("HTTP/1.1 200 Connection established\r\n\r\n");
            // Sends on whatever the client sent right behind its CONNECT head.
            read(client);
        });
    } else {
        // Origin form towards the server, and the connection closed after the
        // answer: one request per connection keeps this proxy simple.
        const QUrl url(QString::fromLatin1(target));
        QByteArray path = url.path(QUrl::FullyEncoded).toLatin1();
        if (path.isEmpty())
            path = "/";
        if (url.hasQuery())
            path += '?' + url.query(QUrl::FullyEncoded).toLatin1();
        const QByteArray request
            = method + ' ' + path + " HTTP/1.1\r\n" + forwardedHead + "Connection: close\r\n\r\n";
        client->forwarding = true;
        connect(upstream, &QTcpSocket::connected, this, [this, client, request] {
            if (!client->upstream)
                return;
            client->upstream->write(request);
            // The head must go out first; this call then sends the buffered start of the body.
            read(client);
        });
    }
    // The host name only decides whether the request is let through; the connection goes to
    // loopback, and only the port varies.
    upstream->connectToHost(QHostAddress::LocalHost, port);
}

void TestProxy::refuse(Client *client, const QByteArray &status)
{
    client->socket->write("HTTP/1.1 " + status + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // disconnectFromHost() sends pending data before it closes, so the refusal still reaches the
    // client.
    client->socket->disconnectFromHost();
}

void TestProxy::drop(Client *client)
{
    if (client->upstream)
        client->upstream->disconnectFromHost();
}
