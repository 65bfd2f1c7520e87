/*
 * Answers HTTP requests from a test with replies set up beforehand, and records what arrived. A
 * new socket gets a Connection that holds its unread bytes; onReadyRead() adds to them until
 * parseRequest() finds a whole request, which is then recorded, announced by requestReceived() and
 * passed to pickReply() and answer(). From there sendHeadersAndBody(), sendBody() and, for a body
 * in pieces, trickle() write the reply, with timers in place of blocking waits. endReply() either
 * closes the socket or lets the next request in. Since a timer may outlive its socket, it holds it
 * through a QPointer.
 */
#include "ScriptedServer.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace {

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    // Other codes still need some phrase to fill the status line.
    default:
        return "Status";
    }
}

// The plus signs must go first: after percent-decoding, a real plus sent as %2B would become a
// space too. "a+b%2Bc" gives "a b+c".
QString formDecode(QByteArray text)
{
    text.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text));
}

} // namespace

// ---- Reply

Reply Reply::json(const QByteArray &body, int status)
{
    Reply r;
    r.status = status;
    r.body = body;
    r.withHeader("Content-Type", "application/json; charset=utf-8");
    return r;
}

Reply Reply::json(const QJsonValue &value, int status)
{
    QByteArray body;
    // QJsonDocument holds only an object or an array, so a bare value is wrapped in an array and
    // the brackets are cut off again: 5 becomes [5], then 5.
    if (value.isObject())
        body = QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    else if (value.isArray())
        body = QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    else
        body = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact).mid(1).chopped(1);
    return json(body, status);
}

Reply Reply::envelope(int code, const QJsonValue &data, const QString &message)
{
    QJsonObject object { { "code", code } };
    if (!data.isUndefined() && !data.isNull())
        object.insert("data", data);
    // Only a null string leaves the field out; an empty but non-null one is sent as "".
    if (!message.isNull())
        object.insert("message", message);
    return json(QJsonValue(object));
}

Reply Reply::html(const QByteArray &body, int status)
{
    Reply r;
    r.status = status;
    r.body = body;
    r.withHeader("Content-Type", "text/html; charset=utf-8");
    return r;
}

Reply Reply::text(const QByteArray &body, int status)
{
    Reply r;
    r.status = status;
    r.body = body;
    r.withHeader("Content-Type", "text/plain; charset=utf-8");
    return r;
}

Reply &Reply::keepingConnection()
{
    keepAlive = true;
    return *this;
}

Reply Reply::closeConnection()
{
    Reply r;
    r.closeInsteadOfAnswer = true;
    return r;
}

// Appends without replacing, so a name given twice is sent twice, in the order added.
Reply &Reply::withHeader(const QByteArray &name, const QByteArray &value)
{
    headers.append(qMakePair(name, value));
    return *this;
}

Reply &Reply::withDelay(int ms)
{
    delayBeforeHeadersMs = ms;
    return *this;
}

Reply &Reply::withStall(int ms)
{
    stallAfterHeadersMs = ms;
    return *this;
}

Reply &Reply::withTrickle(int bytes, int intervalMs)
{
    trickleBytes = bytes;
    trickleIntervalMs = intervalMs;
    return *this;
}

Reply &Reply::withoutLength()
{
    lengthUnknown = true;
    return *this;
}

// ---- RecordedRequest

QByteArray RecordedRequest::header(const QByteArray &name) const
{
    for (const auto &h : headers) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    }
    return QByteArray();
}

// Splits before decoding, so an encoded & or = stays inside its value. A name without "=" gets an
// empty value, and the last of several equal names wins: "a=1&a=2&b" gives a=2 and an empty b.
QMap<QString, QString> RecordedRequest::form() const
{
    QMap<QString, QString> fields;
    if (body.isEmpty())
        return fields;
    for (const QByteArray &pair : body.split('&')) {
        const int eq = pair.indexOf('=');
        const QByteArray name = eq < 0 ? pair : pair.left(eq);
        const QByteArray value = eq < 0 ? QByteArray() : pair.mid(eq + 1);
        fields.insert(formDecode(name), formDecode(value));
    }
    return fields;
}

// Unlike the keys of form(), which are sorted and unique, this list keeps the sending order and
// repeated names.
QStringList RecordedRequest::formNames() const
{
    QStringList names;
    if (body.isEmpty())
        return names;
    for (const QByteArray &pair : body.split('&')) {
        const int eq = pair.indexOf('=');
        names.append(formDecode(eq < 0 ? pair : pair.left(eq)));
    }
    return names;
}

// Searches from the end, so the last "&hash=" counts. Without one the whole body is returned, also
// when hash is the first field, as no "&" precedes it.
QByteArray RecordedRequest::bodyBeforeHash() const
{
    const int at = body.lastIndexOf("&hash=");
    return at < 0 ? body : body.left(at);
}

QByteArray RecordedRequest::hashField() const
{
    const int at = body.lastIndexOf("&hash=");
    // 6 is the length of "&hash=". In "a=1&hash=ab" the match is at 3, so the value starts at 9.
    return at < 0 ? QByteArray() : body.mid(at + 6);
}

// ---- ScriptedServer

struct ScriptedServer::Connection
{
    int number = 0;
    // Bytes received but not yet taken by parseRequest(); may hold part of a request or the start
    // of the next one.
    QByteArray buffer;
    // Set once a request is parsed and cleared by endReply() on a kept connection; meanwhile new
    // bytes are only collected.
    bool answered = false;
};

ScriptedServer::ScriptedServer(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_defaultReply(Reply::text("no scripted reply", 404))
{
    connect(m_server, &QTcpServer::newConnection, this, &ScriptedServer::onNewConnection);
    // Port 0 lets the system pick a free one, which port() then reports. A failure shows only in
    // isListening().
    m_server->listen(QHostAddress::LocalHost, 0);
}

ScriptedServer::~ScriptedServer()
{
    // The sockets belong to m_server and outlive this loop. Their signals are cut first, so that
    // no lambda reaches for a Connection already deleted.
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        it.key()->disconnect(this);
        delete it.value();
    }
    m_connections.clear();
}

bool ScriptedServer::isListening() const
{
    return m_server->isListening();
}

quint16 ScriptedServer::port() const
{
    return m_server->serverPort();
}

QUrl ScriptedServer::url() const
{
    return QUrl(baseUrl());
}

QString ScriptedServer::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void ScriptedServer::enqueue(const Reply &reply)
{
    m_queue.append(reply);
}

void ScriptedServer::enqueue(const QByteArray &path, const Reply &reply)
{
    m_pathQueues[path].append(reply);
}

void ScriptedServer::route(const QByteArray &path, const Reply &reply)
{
    m_routes.insert(path, reply);
}

void ScriptedServer::setDefaultReply(const Reply &reply)
{
    m_defaultReply = reply;
}

void ScriptedServer::setHandler(const Handler &handler)
{
    m_handler = handler;
}

QList<RecordedRequest> ScriptedServer::requestsTo(const QByteArray &path) const
{
    QList<RecordedRequest> matching;
    for (const RecordedRequest &r : m_requests) {
        if (r.path == path)
            matching.append(r);
    }
    return matching;
}

RecordedRequest ScriptedServer::lastRequest() const
{
    return m_requests.isEmpty() ? RecordedRequest() : m_requests.last();
}

// Counts both kinds of queue. Routes and the default reply are not used up, so they don't count.
int ScriptedServer::pendingReplies() const
{
    int n = m_queue.size();
    for (const auto &q : m_pathQueues)
        n += q.size();
    return n;
}

void ScriptedServer::reset()
{
    m_requests.clear();
    m_queue.clear();
    m_pathQueues.clear();
    m_routes.clear();
    m_handler = nullptr;
    m_connectionsAccepted = 0;
}

void ScriptedServer::closeConnections()
{
    // keys() is a copy, which matters because a socket may disconnect at once and its lambda then
    // removes the entry from m_connections.
    for (QTcpSocket *socket : m_connections.keys())
        socket->disconnectFromHost();
}

// n is compared with all requests recorded since the last clearing, not just those that arrive
// during the call.
bool ScriptedServer::waitForRequests(int n, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    while (m_requests.size() < n && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return m_requests.size() >= n;
}

void ScriptedServer::onNewConnection()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto *connection = new Connection;
        connection->number = ++m_connectionsAccepted;
        m_connections.insert(socket, connection);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            delete m_connections.take(socket);
            // The socket is still emitting its signal here, so it must not be deleted directly.
            socket->deleteLater();
        });
    }
}

void ScriptedServer::onReadyRead(QTcpSocket *socket)
{
    Connection *connection = m_connections.value(socket);
    if (!connection)
        return;
    connection->buffer.append(socket->readAll());
    if (connection->answered)
        return;
    RecordedRequest request;
    if (!parseRequest(*connection, request))
        return;
    // Set before the signal, so that bytes arriving while a slot processes events don't start a
    // second answer. The reply is picked after the signal, so a directly connected slot can still
    // script it.
    connection->answered = true;
    request.connection = connection->number;
    m_requests.append(request);
    emit requestReceived(request);
    answer(socket, pickReply(request));
}

// Starts over from the beginning of the buffer on each call and removes nothing until headers and
// body are complete. On false, out may be partly filled; the caller passes a fresh one each time.
bool ScriptedServer::parseRequest(Connection &connection, RecordedRequest &out)
{
    const int headerEnd = connection.buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return false;
    const QList<QByteArray> lines = connection.buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    out.method = requestLine.value(0);
    out.target = requestLine.value(1);
    const int query = out.target.indexOf('?');
    out.path = query < 0 ? out.target : out.target.left(query);
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon > 0)
            out.headers.append(qMakePair(line.left(colon).trimmed(), line.mid(colon + 1).trimmed()));
    }
    // A missing or unreadable length counts as 0, and the request then ends with its headers. With
    // headers ending at 100 and a length of 20, the body starts at 104 and 124 bytes are needed.
    const int length = out.header("Content-Length").toInt();
    const int bodyStart = headerEnd + 4;
    if (connection.buffer.size() - bodyStart < length)
        return false;
    out.body = connection.buffer.mid(bodyStart, length);
    connection.buffer.remove(0, bodyStart + length);
    return true;
}

// Queued replies are used once, routes repeat: a path with one queued reply and a route gets the
// queued one first, then the route's. When the handler returns false, what it wrote into reply is
// dropped.
Reply ScriptedServer::pickReply(const RecordedRequest &request)
{
    Reply reply;
    if (m_handler && m_handler(request, reply))
        return reply;
    auto pathQueue = m_pathQueues.find(request.path);
    if (pathQueue != m_pathQueues.end() && !pathQueue->isEmpty())
        return pathQueue->takeFirst();
    auto routed = m_routes.constFind(request.path);
    if (routed != m_routes.constEnd())
        return *routed;
    if (!m_queue.isEmpty())
        return m_queue.takeFirst();
    return m_defaultReply;
}

void ScriptedServer::answer(QTcpSocket *socket, const Reply &reply)
{
    QPointer<QTcpSocket> guard(socket);
    // Holds a copy of the reply, since the caller's is a temporary that is gone when a delayed
    // start runs.
    auto start = [this, guard, reply] {
        if (!guard)
            return;
        if (reply.closeInsteadOfAnswer) {
            guard->disconnectFromHost();
            return;
        }
        sendHeadersAndBody(guard, reply);
    };
    if (reply.delayBeforeHeadersMs > 0)
        QTimer::singleShot(reply.delayBeforeHeadersMs, this, start);
    else
        start();
}

void ScriptedServer::sendHeadersAndBody(QTcpSocket *socket, const Reply &reply)
{
    QByteArray head
        = "HTTP/1.1 " + QByteArray::number(reply.status) + ' ' + reasonPhrase(reply.status) + "\r\n";
    bool lengthGiven = false;
    for (const auto &h : reply.headers) {
        head += h.first + ": " + h.second + "\r\n";
        lengthGiven = lengthGiven || h.first.compare("Content-Length", Qt::CaseInsensitive) == 0;
    }
    // A reply may announce a length of its own (one that lies, for instance), or
    // none: then the closing connection ends the body.
    if (!lengthGiven && !reply.lengthUnknown)
        head += "Content-Length: " + QByteArray::number(reply.body.size()) + "\r\n";
    head += reply.keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    socket->write(head);
    // Pushes the headers out now, so that the client has them during a stall.
    socket->flush();

    QPointer<QTcpSocket> guard(socket);
    if (reply.stallAfterHeadersMs > 0) {
        QTimer::singleShot(reply.stallAfterHeadersMs, this, [this, guard, reply] {
            if (guard)
                sendBody(guard, reply);
        });
    } else {
        sendBody(socket, reply);
    }
}

void ScriptedServer::sendBody(QTcpSocket *socket, const Reply &reply)
{
    if (reply.trickleBytes > 0) {
        trickle(socket, reply.body, reply.trickleBytes, reply.trickleIntervalMs);
        return;
    }
    socket->write(reply.body);
    endReply(socket, reply);
}

// Closes the connection after a reply, or readies it for the next request.
void ScriptedServer::endReply(QTcpSocket *socket, const Reply &reply)
{
    // Null when the socket has disconnected in the meantime, as its entry is then gone.
    Connection *connection = m_connections.value(socket);
    if (!reply.keepAlive || !connection) {
        socket->disconnectFromHost();
        return;
    }
    socket->flush();
    connection->answered = false;
    // A request that arrived meanwhile is answered now.
    QPointer<QTcpSocket> guard(socket);
    if (!connection->buffer.isEmpty()) {
        // Queued rather than called directly because endReply() can run inside onReadyRead();
        // several buffered requests would otherwise nest their answers.
        QMetaObject::invokeMethod(
            this,
            [this, guard] {
                if (guard)
                    onReadyRead(guard);
            },
            Qt::QueuedConnection);
    }
}

// Sends one piece and leaves the rest to a timer that carries its own copy. The first goes out at
// once: 10 bytes in pieces of 4 are sent as 4, 4 and 2 with two pauses, and the connection closes
// right after the last.
void ScriptedServer::trickle(QTcpSocket *socket, QByteArray rest, int bytes, int intervalMs)
{
    socket->write(rest.left(bytes));
    socket->flush();
    rest.remove(0, bytes);
    if (rest.isEmpty()) {
        socket->disconnectFromHost();
        return;
    }
    QPointer<QTcpSocket> guard(socket);
    QTimer::singleShot(intervalMs, this, [this, guard, rest, bytes, intervalMs] {
        if (guard)
            trickle(guard, rest, bytes, intervalMs);
    });
}
