#include "CurlReply.h"

#include "CurlNetworkManager.h"
#include "SecretWipe.h"

#include <QFile>
#include <QLocale>
#include <cstring>
#include <utility>

namespace {

// The request headers that describe the connection or the framing are libcurl's.
bool isTransportHeader(const QByteArray &name)
{
    for (const char *own :
         { "Host", "Content-Length", "Connection", "Transfer-Encoding", "Keep-Alive", "Expect" })
        if (name.compare(own, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isSafeHeaderText(const QByteArray &text)
{
    return !text.contains('\r') && !text.contains('\n') && !text.contains('\0');
}

// The languages the system prefers, as Qt's own network manager announces them.
QByteArray acceptLanguage()
{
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
        if (status > 500)
            return QNetworkReply::UnknownServerError;
        if (status >= 400)
            return QNetworkReply::UnknownContentError;
        return QNetworkReply::NoError;
    }
}

// The folder of the system's trusted roots that libcurl searches by default.
const char *systemRootsFolder()
{
    static const QByteArray folder = [] {
        QByteArray path;
        if (CURL *probe = curl_easy_init()) {
            char *found = nullptr;
            if (curl_easy_getinfo(probe, CURLINFO_CAPATH, &found) == CURLE_OK && found)
                path = found;
            curl_easy_cleanup(probe);
        }
        if (path.isEmpty())
            path = "/etc/ssl/certs";
        return path;
    }();
    return folder.constData();
}

QByteArray trimmed(const char *data, size_t size)
{
    return QByteArray(data, int(size)).trimmed();
}

} // namespace

CurlReply::CurlReply(CurlNetworkManager *manager, const QByteArray &method, const QNetworkRequest &request,
                     const QByteArray &body)
    : QNetworkReply(manager)
    , manager(manager)
    , body(body)
{
    setRequest(request);
    setUrl(request.url());
    setOperation(method == "GET" ? QNetworkAccessManager::GetOperation
                                 : QNetworkAccessManager::PostOperation);
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    // A POST is a change unless its maker says it only reads.
    change = method == "POST" && request.attribute(CurlNetworkManager::ChangeAttribute, true).toBool();
    bool known = false;
    maxBytes = request.attribute(CurlNetworkManager::MaxBytesAttribute).toLongLong(&known);
    if (!known || maxBytes <= 0)
        maxBytes = CurlNetworkManager::defaultMaxReplyBytes;
    setAttribute(CurlNetworkManager::RequestSentAttribute, false);
    configure(method, request);
    held = request.attribute(CurlNetworkManager::HeldAttribute).toBool();
    if (!held)
        manager->start(this);
}

CurlReply::~CurlReply()
{
    detach();
}

void CurlReply::detach()
{
    if (!easy)
        return;
    if (manager) {
        manager->stop(this);
        manager->holding.remove(this);
    }
    curl_easy_cleanup(easy);
    easy = nullptr;
    curl_slist_free_all(headerList);
    headerList = nullptr;
    // The request may have carried a password.
    wipeSecret(body);
}

void CurlReply::configure(const QByteArray &method, const QNetworkRequest &request)
{
    const QUrl &url = request.url();
    origin = url.scheme().toLower() + QStringLiteral("://") + url.host().toLower() + QLatin1Char(':')
        + QString::number(
                 url.port(url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 ? 443 : 80));
    easy = curl_easy_init();
    manager->holding.insert(this);
    curl_easy_setopt(easy, CURLOPT_PRIVATE, this);
    curl_easy_setopt(easy, CURLOPT_SHARE, manager->share);
    curl_easy_setopt(easy, CURLOPT_URL, request.url().toEncoded().constData());
    // http and https only, also for a redirect, which is never followed anyway.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, long(CURL_HTTP_VERSION_1_1));
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_TCP_NODELAY, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXAGE_CONN, CurlNetworkManager::maxIdleSeconds);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTFUNCTION, &CurlNetworkManager::socketOptionCallback);
    curl_easy_setopt(easy, CURLOPT_SOCKOPTDATA, manager);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &CurlReply::headerCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &CurlReply::writeCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &CurlReply::prerequestCallback);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);

    // TLS 1.2 or newer, the server's certificate and name always verified against
    // the system's roots, plus the extra roots of the deployment when it has them.
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, long(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    const QString rootsFile = request.attribute(CurlNetworkManager::ExtraRootsAttribute).toString();
    if (!rootsFile.isEmpty()
        && request.url().scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0) {
        QFile file(rootsFile);
        if (file.open(QIODevice::ReadOnly))
            extraRoots = file.read(4 * 1024 * 1024);
        // The extra roots take the place of the system's bundle file; the system's
        // roots stay trusted through its certificate folder, which libcurl
        // searches as well. Being part of libcurl's TLS settings, they also keep a
        // connection verified under other roots from being used for this request.
        const curl_blob blob { extraRoots.data(), size_t(extraRoots.size()), CURL_BLOB_COPY };
        curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        if (const char *folder = systemRootsFolder())
            curl_easy_setopt(easy, CURLOPT_CAPATH, folder);
    }

    for (const QByteArray &name : request.rawHeaderList()) {
        const QByteArray value = request.rawHeader(name);
        if (isTransportHeader(name) || !isSafeHeaderText(name) || !isSafeHeaderText(value))
            continue;
        headerList = curl_slist_append(headerList, (name + ": " + value).constData());
    }
    const QVariant contentType = request.header(QNetworkRequest::ContentTypeHeader);
    if (contentType.isValid() && !request.hasRawHeader("Content-Type"))
        headerList
            = curl_slist_append(headerList, ("Content-Type: " + contentType.toByteArray()).constData());
    // The headers Qt's own manager sends, unless the request has its own; and
    // none that libcurl would add on its own.
    if (!request.hasRawHeader("Accept-Language"))
        headerList = curl_slist_append(headerList, ("Accept-Language: " + acceptLanguage()).constData());
    if (!request.hasRawHeader("User-Agent"))
        headerList = curl_slist_append(headerList, "User-Agent: Mozilla/5.0");
    if (!request.hasRawHeader("Accept"))
        headerList = curl_slist_append(headerList, "Accept:");
    headerList = curl_slist_append(headerList, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerList);

    if (method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
        // Not copied: the body lives as long as the transfer.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, body.constData());
    } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
}

int CurlReply::prerequestCallback(void *self, char *, char *, int, int)
{
    auto *reply = static_cast<CurlReply *>(self);
    // From here on the request may reach the server, whatever happens next.
    if (++reply->attempts == 1)
        reply->setAttribute(CurlNetworkManager::RequestSentAttribute, true);
    // libcurl sends a request again on a new connection when the one it reused
    // failed before any answer. The first one may have reached the server and
    // been carried out: a change is never sent a second time.
    if (reply->change && reply->attempts > 1)
        return CURL_PREREQFUNC_ABORT;
    return CURL_PREREQFUNC_OK;
}

size_t CurlReply::headerCallback(char *data, size_t size, size_t count, void *self)
{
    auto *reply = static_cast<CurlReply *>(self);
    const size_t length = size * count;
    const QByteArray line = trimmed(data, length);
    if (line.startsWith("HTTP/")) {
        // A new head: an interim answer (100 Continue) or a retry's first line
        // replaces what came before.
        const QList<QByteArray> parts = line.split(' ');
        reply->status = parts.size() > 1 ? parts.at(1).toInt() : 0;
        const int reasonAt = line.indexOf(' ', line.indexOf(' ') + 1);
        reply->reason = reasonAt > 0 ? line.mid(reasonAt + 1) : QByteArray();
        reply->headers.clear();
        reply->headComplete = false;
        reply->announcedLength = -1;
        return length;
    }
    if (line.isEmpty()) {
        // The end of a head; an interim one is followed by the real one.
        if (reply->status >= 200)
            reply->headComplete = true;
        return length;
    }
    const int colon = line.indexOf(':');
    if (colon <= 0)
        return length;
    const QByteArray name = line.left(colon).trimmed();
    const QByteArray value = line.mid(colon + 1).trimmed();
    reply->headers.append({ name, value });
    if (name.compare("Content-Length", Qt::CaseInsensitive) == 0) {
        bool ok = false;
        const qint64 announced = value.toLongLong(&ok);
        reply->announcedLength = ok ? announced : -1;
    }
    return length;
}

size_t CurlReply::writeCallback(char *data, size_t size, size_t count, void *self)
{
    auto *reply = static_cast<CurlReply *>(self);
    const size_t length = size * count;
    reply->bodyBytes += qint64(length);
    if (reply->bodyBytes > reply->maxBytes) {
        // Counted, not kept: the reply ends here.
        reply->overLimit = true;
        return 0;
    }
    reply->arrived.append(data, int(length));
    return length;
}

void CurlReply::deliver()
{
    if (headComplete && !headAnnounced) {
        headAnnounced = true;
        setAttribute(QNetworkRequest::HttpStatusCodeAttribute, status);
        setAttribute(QNetworkRequest::HttpReasonPhraseAttribute, reason);
        for (const auto &field : qAsConst(headers))
            setRawHeader(field.first, field.second);
        emit metaDataChanged();
        if (isFinished())
            return;
    }
    if (!arrived.isEmpty()) {
        received += std::exchange(arrived, QByteArray());
        emit readyRead();
        if (isFinished())
            return;
    }
    if (bodyBytes != bodyBytesAnnounced) {
        bodyBytesAnnounced = bodyBytes;
        emit downloadProgress(bodyBytes, announcedLength);
    }
}

void CurlReply::transferDone(CURLcode result)
{
    // Whatever came last is handed on before the end is told.
    deliver();
    if (isFinished())
        return;
    if (result != CURLE_OK) {
        const char *text = curl_easy_strerror(result);
        fail(errorFor(result), QString::fromUtf8(text));
        return;
    }
    // Out of libcurl's transfers now; the handle itself is let go at the next
    // turn of the event loop, after what the answer sets off (often the next
    // request, which should not wait for it).
    if (manager)
        manager->stop(this);
    QMetaObject::invokeMethod(this, &CurlReply::detach, Qt::QueuedConnection);
    const NetworkError error = errorForStatus(status);
    if (error != NoError)
        setError(error,
                 QStringLiteral("The server replied: %1 %2").arg(status).arg(QString::fromLatin1(reason)));
    setFinished(true);
    if (error != NoError)
        emit errorOccurred(error);
    emit readChannelFinished();
    emit finished();
}

QNetworkReply::NetworkError CurlReply::errorFor(CURLcode result) const
{
    long connectCode = 0;
    curl_easy_getinfo(easy, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    if (connectCode == 407)
        return ProxyAuthenticationRequiredError;
    if (connectCode >= 300)
        return ProxyConnectionRefusedError;
    switch (result) {
    case CURLE_COULDNT_RESOLVE_HOST:
        return HostNotFoundError;
    case CURLE_COULDNT_RESOLVE_PROXY:
        return ProxyNotFoundError;
    case CURLE_COULDNT_CONNECT:
        return ConnectionRefusedError;
    case CURLE_OPERATION_TIMEDOUT:
        return TimeoutError;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_USE_SSL_FAILED:
        return SslHandshakeFailedError;
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
    case CURLE_ABORTED_BY_CALLBACK:
    case CURLE_SEND_FAIL_REWIND:
        return RemoteHostClosedError;
    case CURLE_WRITE_ERROR:
        return overLimit ? UnknownContentError : UnknownNetworkError;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_BAD_CONTENT_ENCODING:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return ProtocolFailure;
    default:
        return UnknownNetworkError;
    }
}

void CurlReply::abort()
{
    if (isFinished())
        return;
    fail(OperationCanceledError, QStringLiteral("Operation canceled"));
}

void CurlReply::fail(NetworkError error, const QString &text)
{
    detach();
    setError(error, text);
    setFinished(true);
    emit errorOccurred(error);
    emit finished();
}

qint64 CurlReply::bytesAvailable() const
{
    return received.size() + QNetworkReply::bytesAvailable();
}

QByteArray CurlReply::takeReceived()
{
    return std::exchange(received, QByteArray());
}

qint64 CurlReply::readData(char *data, qint64 maxSize)
{
    if (received.isEmpty())
        return isFinished() ? -1 : 0;
    const qint64 count = qMin<qint64>(maxSize, received.size());
    memcpy(data, received.constData(), size_t(count));
    received.remove(0, int(count));
    return count;
}
