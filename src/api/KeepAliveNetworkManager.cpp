#include "KeepAliveNetworkManager.h"

#include "KeepAliveReply.h"

#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QTcpSocket>
#include <utility>

namespace {

// Refuses every cookie, so that no call carries state from an earlier one.
class NoCookies : public QNetworkCookieJar
{
public:
    QList<QNetworkCookie> cookiesForUrl(const QUrl &) const override { return {}; }
    bool setCookiesFromUrl(const QList<QNetworkCookie> &, const QUrl &) override { return false; }
};

bool isHttp(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Which server a connection leads to.
QString connectionKey(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
    return scheme + QLatin1String("://") + url.host(QUrl::FullyEncoded).toLower() + QLatin1Char(':')
        + QString::number(port);
}
} // namespace

KeepAliveNetworkManager::KeepAliveNetworkManager(QObject *parent)
    : QNetworkAccessManager(parent)
{
    setCookieJar(new NoCookies);
}

KeepAliveNetworkManager::~KeepAliveNetworkManager()
{
    closeIdleConnections();
}

void KeepAliveNetworkManager::closeIdleConnections()
{
    // Taken out of the list first, and cut off from this manager: a connection
    // closed here reports its end, which must not come back to a list being walked.
    const QList<IdleConnection> connections = std::exchange(idle, {});
    for (const IdleConnection &connection : connections) {
        connection.socket->disconnect(this);
        delete connection.socket;
    }
}

QTcpSocket *KeepAliveNetworkManager::takeIdleConnection(const QUrl &url, const QSslConfiguration *tls)
{
    const QString key = connectionKey(url);
    // The most recently used first: it is the least likely to have been closed by
    // the server meanwhile.
    for (int i = idle.size() - 1; i >= 0; --i) {
        const std::optional<QSslConfiguration> &kept = idle.at(i).tls;
        if (idle.at(i).key != key || kept.has_value() != bool(tls) || (tls && !(*kept == *tls)))
            continue;
        QTcpSocket *socket = idle.takeAt(i).socket;
        socket->disconnect(this);
        if (socket->state() == QAbstractSocket::ConnectedState && socket->bytesAvailable() == 0)
            return socket;
        socket->deleteLater();
    }
    return nullptr;
}

void KeepAliveNetworkManager::keepIdleConnection(const QUrl &url, const QSslConfiguration *tls,
                                                 QTcpSocket *socket)
{
    socket->setParent(this);
    if (idle.size() >= maxIdleConnections)
        dropIdleConnection(idle.first().socket);
    idle.append({ connectionKey(url), tls ? std::optional<QSslConfiguration>(*tls) : std::nullopt, socket });
    // A server closes an idle connection when it likes; anything it sends to an
    // idle connection makes it unusable as well.
    connect(socket, &QTcpSocket::disconnected, this, [this, socket] { dropIdleConnection(socket); });
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { dropIdleConnection(socket); });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, socket] { dropIdleConnection(socket); });
}

void KeepAliveNetworkManager::dropIdleConnection(QTcpSocket *socket)
{
    for (int i = 0; i < idle.size(); ++i) {
        if (idle.at(i).socket != socket)
            continue;
        idle.removeAt(i);
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
        return;
    }
}

QNetworkReply *KeepAliveNetworkManager::createRequest(Operation operation, const QNetworkRequest &request,
                                                      QIODevice *outgoingData)
{
    if (!isHttp(request.url()))
        return QNetworkAccessManager::createRequest(operation, request, outgoingData);
    if (operation == PostOperation && outgoingData)
        return new KeepAliveReply(this, "POST", request, outgoingData->readAll());
    if (operation == GetOperation)
        return new KeepAliveReply(this, "GET", request, QByteArray());
    return QNetworkAccessManager::createRequest(operation, request, outgoingData);
}
