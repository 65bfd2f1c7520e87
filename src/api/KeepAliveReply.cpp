/*
 * Carries one HTTP exchange over a socket of its own and presents it as a QNetworkReply. The
 * constructor builds the complete request bytes and calls start, which takes an idle connection
 * from the manager or opens a new one; the bytes are written once that connection is ready. Socket
 * signals then drive readResponse, which feeds the parser, announces the head once and moves body
 * bytes into received. The exchange ends in completeExchange or failExchange, and both let go of
 * the socket before they emit anything. A slot may abort the reply during a signal, so
 * readResponse checks isFinished again after each one.
 */
#include "KeepAliveReply.h"

#include "KeepAliveNetworkManager.h"

#include <QLocale>
#include <QSslSocket>
#include <cstring>
#include <utility>

namespace {

// The constructor and openConnection both ask this and must get the same answer: openConnection
// dereferences tls, which the constructor fills only for https.
bool isHttps(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

QByteArray hostHeader(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    // QUrl gives an IPv6 host without its brackets. The port is added only when the URL names one,
    // so host ::1 with port 8080 gives [::1]:8080.
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    return host;
}

// Headers that describe the connection or the framing are the transport's own.
bool isTransportHeader(const QByteArray &name)
{
    // requestBytes writes its own Host, Content-Length and Connection lines; a second one from the
    // caller could contradict them. Header names compare without regard to case.
    for (const char *own : { "Host", "Content-Length", "Connection", "Transfer-Encoding", "Keep-Alive" })
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A CR or LF inside a name or value would end the header line early and turn the rest into a line
// of its own. requestBytes leaves such a header out whole.
bool isSafeHeaderText(const QByteArray &text)
{
    return !text.contains('\r') && !text.contains('\n');
}

// The languages the system prefers, as Qt's own network manager announces them.
QByteArray acceptLanguage()
{
    // Worked out once per process, so a later change of the system language is not picked up.
    // de_DE gives "de-DE,en,*" and en_US gives "en-US,*".
    static const QByteArray value = [] {
        const QString locale = QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
        if (locale == QLatin1String("C"))
            return QByteArray("en,*");
        if (locale.startsWith(QLatin1String("en-")))
            return (locale + QLatin1String(",*")).toLatin1();
        return (locale + QLatin1String(",en,*")).toLatin1();
    }();
    return value;
}

// The request as it goes on the wire, head and body.
QByteArray requestBytes(const QByteArray &method, const QNetworkRequest &request, const QByteArray &body)
{
    const QUrl url = request.url();
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    // The request line needs a target, so a URL with no path and the query a=1 is sent as /?a=1. A
    // fragment is not sent.
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();

    QByteArray head = method + ' ' + target + " HTTP/1.1\r\nHost: " + hostHeader(url) + "\r\n";
    for (const QByteArray &name : request.rawHeaderList()) {
        const QByteArray value = request.rawHeader(name);
        if (isTransportHeader(name) || !isSafeHeaderText(name) || !isSafeHeaderText(value))
            continue;
        head += name + ": " + value + "\r\n";
    }
    // An empty POST body still gets a Content-Length of 0, which tells the server not to wait for
    // one.
    if (method != "GET")
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    head += "Connection: keep-alive\r\n";
    // The headers Qt's own manager adds, unless the request has its own.
    if (!request.hasRawHeader("Accept-Language"))
        head += "Accept-Language: " + acceptLanguage() + "\r\n";
    if (!request.hasRawHeader("User-Agent"))
        head += "User-Agent: Mozilla/5.0\r\n";
    return head + "\r\n" + body;
}

// The error Qt's own replies report for an HTTP status (none below 400).
QNetworkReply::NetworkError errorForStatus(int status)
{
    switch (status) {
    case 400:
    case 418:
        return QNetworkReply::ProtocolInvalidOperationError;
    case 401:
        return QNetworkReply::AuthenticationRequiredError;
    case 403:
        return QNetworkReply::ContentAccessDenied;
    case 404:
        return QNetworkReply::ContentNotFoundError;
    case 405:
        return QNetworkReply::ContentOperationNotPermittedError;
    case 407:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case 409:
        return QNetworkReply::ContentConflictError;
    case 410:
        return QNetworkReply::ContentGoneError;
    case 500:
        return QNetworkReply::InternalServerError;
    case 501:
        return QNetworkReply::OperationNotImplementedError;
    case 503:
        return QNetworkReply::ServiceUnavailableError;
    default:
        // Codes not listed fall back by range: 502 gives UnknownServerError, 429 gives
        // UnknownContentError, and 302 counts as no error, so a redirect reaches the caller as it
        // came.
        if (status > 500)
            return QNetworkReply::UnknownServerError;
        if (status >= 400)
            return QNetworkReply::UnknownContentError;
        return QNetworkReply::NoError;
    }
}

// The error Qt's own replies report for a failed connection.
QNetworkReply::NetworkError errorForSocket(QAbstractSocket::SocketError error)
{
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return QNetworkReply::ConnectionRefusedError;
    case QAbstractSocket::RemoteHostClosedError:
        return QNetworkReply::RemoteHostClosedError;
    case QAbstractSocket::HostNotFoundError:
        return QNetworkReply::HostNotFoundError;
    case QAbstractSocket::SocketTimeoutError:
        return QNetworkReply::TimeoutError;
    case QAbstractSocket::SslHandshakeFailedError:
    case QAbstractSocket::SslInternalError:
    case QAbstractSocket::SslInvalidUserDataError:
        return QNetworkReply::SslHandshakeFailedError;
    case QAbstractSocket::ProxyAuthenticationRequiredError:
        return QNetworkReply::ProxyAuthenticationRequiredError;
    case QAbstractSocket::ProxyConnectionRefusedError:
        return QNetworkReply::ProxyConnectionRefusedError;
    case QAbstractSocket::ProxyConnectionClosedError:
        return QNetworkReply::ProxyConnectionClosedError;
    case QAbstractSocket::ProxyConnectionTimeoutError:
        return QNetworkReply::ProxyTimeoutError;
    case QAbstractSocket::ProxyNotFoundError:
        return QNetworkReply::ProxyNotFoundError;
    default:
        return QNetworkReply::UnknownNetworkError;
    }
}
} // namespace

// The URL and tls must be set before start, which looks for an idle connection by both. A
// "Connection: close" header in the request is not sent on, but it sets closeAfterwards, so the
// socket is closed after the answer instead of being kept.
KeepAliveReply::KeepAliveReply(KeepAliveNetworkManager *manager, const QByteArray &method,
                               const QNetworkRequest &request, const QByteArray &body)
    : QNetworkReply(manager)
    , manager(manager)
    , wireRequest(requestBytes(method, request, body))
    , closeAfterwards(request.rawHeader("Connection").toLower().contains("close"))
{
    if (isHttps(request.url()))
        tls = request.sslConfiguration();
    setRequest(request);
    setUrl(request.url());
    setOperation(method == "GET" ? QNetworkAccessManager::GetOperation
                                 : QNetworkAccessManager::PostOperation);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // The request goes out at once; the answer can only come from the event loop.
    constructing = true;
    start();
    constructing = false;
}

KeepAliveReply::~KeepAliveReply()
{
    // A connection dropped midway cannot be kept: the rest of this answer could still arrive on it
    // and be taken for the next one.
    releaseConnection(false);
}

void KeepAliveReply::abort()
{
    if (isFinished())
        return;
    failExchange(OperationCanceledError, QStringLiteral("Operation canceled"));
}

qint64 KeepAliveReply::bytesAvailable() const
{
    // The device is opened unbuffered, so body bytes wait in received; the base class adds
    // whatever QIODevice itself holds.
    return received.size() + QNetworkReply::bytesAvailable();
}

QByteArray KeepAliveReply::takeReceived()
{
    return std::exchange(received, QByteArray());
}

qint64 KeepAliveReply::readData(char *data, qint64 maxSize)
{
    // 0 means nothing yet and -1 the end of the data. A finished reply can still be read until
    // received is empty.
    if (received.isEmpty())
        return isFinished() ? -1 : 0;
    const qint64 count = qMin<qint64>(maxSize, received.size());
    memcpy(data, received.constData(), size_t(count));
    received.remove(0, int(count));
    return count;
}

void KeepAliveReply::start()
{
    socket = manager->takeIdleConnection(url(), tls ? &*tls : nullptr);
    connectionReused = socket;
    if (!socket) {
        openConnection();
        return;
    }
    // An idle socket belongs to the manager until it is taken over here. It is already connected,
    // so no signal will report it ready and the request is written directly.
    socket->setParent(this);
    connect(socket, &QTcpSocket::readyRead, this, &KeepAliveReply::readResponse);
    connect(socket, &QTcpSocket::disconnected, this, &KeepAliveReply::connectionEnded);
    connect(socket, &QTcpSocket::errorOccurred, this, &KeepAliveReply::socketFailed);
    sendRequest();
}

void KeepAliveReply::openConnection()
{
    const QUrl target = url();
    const bool secure = isHttps(target);
    QTcpSocket *opened = secure ? new QSslSocket(this) : new QTcpSocket(this);
    socket = opened;
    connect(opened, &QTcpSocket::readyRead, this, &KeepAliveReply::readResponse);
    connect(opened, &QTcpSocket::disconnected, this, &KeepAliveReply::connectionEnded);
    connect(opened, &QTcpSocket::errorOccurred, this, &KeepAliveReply::socketFailed);
    // A request leaves in one write; without Nagle's delay it is sent at once
    // rather than when the server acknowledged what went before.
    connect(opened, &QTcpSocket::connected, opened,
            [opened] { opened->setSocketOption(QAbstractSocket::LowDelayOption, 1); });

    const quint16 port = quint16(target.port(secure ? 443 : 80));
    const QString host = target.host();
    if (!secure) {
        // Qt calls slots in the order they were connected, so the delay is already off when
        // sendRequest writes.
        connect(opened, &QTcpSocket::connected, this, &KeepAliveReply::sendRequest);
        opened->connectToHost(host, port);
        return;
    }
    auto *secureSocket = static_cast<QSslSocket *>(opened);
    // No certificate error is ever ignored: one ends the handshake and the call.
    secureSocket->setSslConfiguration(*tls);
    // Waiting for encrypted rather than connected means that the request is written only after the
    // handshake has succeeded.
    connect(secureSocket, &QSslSocket::encrypted, this, &KeepAliveReply::sendRequest);
    secureSocket->connectToHostEncrypted(host, port);
}

void KeepAliveReply::sendRequest()
{
    if (!socket || isFinished())
        return;
    // wireRequest stays as it is after the write, because a retry sends the same bytes again.
    socket->write(wireRequest);
    socket->flush();
}

void KeepAliveReply::readResponse()
{
    if (!socket || isFinished())
        return;
    // Through a buffer on the stack: reading costs no allocation of its own, only
    // the parser's copy of the body.
    char chunk[16 * 1024];
    qint64 size = 0;
    bool any = false;
    while ((size = socket->read(chunk, sizeof chunk)) > 0) {
        any = true;
        // Counts raw bytes, head included: even part of a status line rules out a retry.
        bytesReceived += size;
        const qint64 used = parser.feed(chunk, size);
        // Bytes beyond the one response make the connection unfit for another.
        if (used < size)
            closeAfterwards = true;
        if (parser.hasFailed()) {
            failExchange(ProtocolFailure, QStringLiteral("The server's reply is not HTTP"));
            return;
        }
    }
    if (!any)
        return;
    if (parser.headComplete() && !headAnnounced) {
        announceHead();
        if (isFinished())
            return;
    }
    const QByteArray body = parser.takeBody();
    if (!body.isEmpty()) {
        received += body;
        emit readyRead();
        if (isFinished())
            return;
    }
    // Any bytes count as the service still answering.
    emit downloadProgress(parser.bodyBytesSeen(), parser.announcedLength());
    if (!isFinished() && parser.isDone())
        completeExchange();
}

void KeepAliveReply::announceHead()
{
    headAnnounced = true;
    setAttribute(QNetworkRequest::HttpStatusCodeAttribute, parser.statusCode());
    setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, parser.reasonPhrase());
    // setRawHeader also fills Qt's parsed headers, which is how the metaDataChanged slot in
    // NetworkWait::wait can compare the announced length with its limit.
    for (const auto &field : parser.headers())
        setRawHeader(field.first, field.second);
    emit metaDataChanged();
}

void KeepAliveReply::connectionEnded()
{
    if (isFinished())
        return;
    // The last bytes may still sit in the socket's buffer when the connection ends, and they may
    // complete the response.
    readResponse();
    if (isFinished())
        return;
    // An HTTP response without an announced length ends when the server closes, so only now can
    // the parser tell a complete body from a broken one.
    parser.connectionClosed();
    if (parser.isDone()) {
        closeAfterwards = true;
        completeExchange();
        return;
    }
    if (!retryOnNewConnection())
        failExchange(RemoteHostClosedError, QStringLiteral("Connection closed"));
}

void KeepAliveReply::socketFailed(QAbstractSocket::SocketError error)
{
    if (isFinished())
        return;
    // The server closing the connection can be the normal end of a response or a reason to retry,
    // so it is not treated as a failure yet.
    if (error == QAbstractSocket::RemoteHostClosedError) {
        connectionEnded();
        return;
    }
    // Read before failExchange, which lets go of the socket.
    const QString text = socket ? socket->errorString() : QString();
    failExchange(errorForSocket(error), text);
}

// A server may close a kept connection just as the next request goes out; the
// request then never arrived and goes once more on a new connection, as a
// browser would. Not when anything of an answer came back.
bool KeepAliveReply::retryOnNewConnection()
{
    if (!connectionReused || retried || bytesReceived > 0)
        return false;
    // One retry at most. No bytes have arrived, so no head or body has been passed on and a fresh
    // parser is enough. openConnection is called rather than start, which might pick another stale
    // idle connection.
    retried = true;
    connectionReused = false;
    releaseConnection(false);
    parser = HttpResponseParser();
    openConnection();
    return true;
}

void KeepAliveReply::completeExchange()
{
    // Released before the signals, so that a slot on finished that sends the next request can
    // already reuse this connection.
    releaseConnection(parser.keepsConnection() && !closeAfterwards);
    const NetworkError error = errorForStatus(parser.statusCode());
    if (error != NoError) {
        setError(error,
                 QStringLiteral("The server replied: %1 %2")
                     .arg(parser.statusCode())
                     .arg(QString::fromLatin1(parser.reasonPhrase())));
    }
    setFinished(true);
    if (error != NoError)
        emit errorOccurred(error);
    emit readChannelFinished();
    emit finished();
}

void KeepAliveReply::failExchange(NetworkError error, const QString &text)
{
    releaseConnection(false);
    setError(error, text);
    setFinished(true);
    // Whoever is making the reply has had no chance to connect to it yet.
    if (constructing) {
        // The error and the finished state are set already, so a caller that checks isFinished
        // sees the failure at once; only the signals wait for the event loop.
        QMetaObject::invokeMethod(
            this,
            [this, error] {
                emit errorOccurred(error);
                emit finished();
            },
            Qt::QueuedConnection);
        return;
    }
    emit errorOccurred(error);
    emit finished();
}

void KeepAliveReply::releaseConnection(bool keep)
{
    if (!socket)
        return;
    // The order matters: abort can emit disconnected, which would lead back into connectionEnded
    // if this reply were still listening. After a retry, the old socket's signals would be taken
    // for the new one's.
    QTcpSocket *released = socket;
    socket = nullptr;
    released->disconnect(this);
    if (keep && manager) {
        manager->keepIdleConnection(url(), tls ? &*tls : nullptr, released);
        return;
    }
    released->abort();
    // This may run inside one of the socket's own signals, so the socket must not be deleted on
    // the spot.
    released->deleteLater();
}
