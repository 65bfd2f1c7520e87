/*
 * Pairs each accepted client socket with a new socket to the service and moves whole HTTP messages
 * between them. A request is cut out of the client's bytes, given a fault by the plan, logged as
 * an exchange and, unless the fault stops it, written to the service. Once the answer is complete,
 * the fault decides what the client gets, and the next buffered request is taken up. Closing the
 * client's socket leads, through its disconnected signal, to the teardown of the pair, which is
 * deleted only from the event loop. All of this runs in signal handlers on one thread, without
 * locks.
 */
#include "FaultRelay.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>
#include <sys/socket.h>
#include <utility>

namespace {

// The end of an HTTP/1.1 message's head, or -1.
int headEnd(const QByteArray &bytes)
{
    // The returned offset is that of the first body byte: "GET / HTTP/1.1" followed by the blank
    // line has its match at 14 and gives 18.
    const int end = bytes.indexOf("\r\n\r\n");
    return end < 0 ? -1 : end + 4;
}

// The Content-Length of a head (0 without one).
qint64 contentLength(const QByteArray &head)
{
    // Splitting at the line feed leaves a carriage return on each line, which trimmed() removes.
    // Messages are measured by this header alone, so both sides have to announce a body with
    // Content-Length.
    for (const QByteArray &line : head.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon > 0 && line.left(colon).trimmed().compare("Content-Length", Qt::CaseInsensitive) == 0)
            return line.mid(colon + 1).trimmed().toLongLong();
    }
    return 0;
}

} // namespace

// A client connection and its own connection to the service.
struct FaultRelay::Pair
{
    // QPointer turns null when its socket is destroyed, and drop() clears both, so handlers test
    // them before use.
    QPointer<QTcpSocket> client;
    QPointer<QTcpSocket> service;
    QByteArray fromClient; // what the client sent and the relay has not passed on
    QByteArray answer; // the service's answer to the request under way
    Fault fault = Fault::None;
    // While this is set, further requests stay in the fromClient buffer, which keeps each answer
    // matched to its request.
    bool awaitingAnswer = false;
    bool stalled = false;
    int exchange = -1; // the index of the exchange under way
};

FaultRelay::FaultRelay(quint16 servicePort, QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_servicePort(servicePort)
{
    // Port 0 lets the system pick a free port, which port() reports.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server, &QTcpServer::newConnection, this, &FaultRelay::accept);
}

FaultRelay::~FaultRelay()
{
    qDeleteAll(std::exchange(m_dropped, {}));
    const QList<Pair *> pairs = m_pairs.values();
    // A pair is stored under both of its sockets, so the values list it twice; the set makes sure
    // it is deleted once. Pairs in m_dropped have already left the hash.
    QSet<Pair *> unique(pairs.begin(), pairs.end());
    for (Pair *pair : unique) {
        // Deleting a connected socket emits disconnected, which would call drop() or closeClient()
        // on a pair that is being destroyed here.
        if (pair->client)
            pair->client->disconnect(this);
        if (pair->service)
            pair->service->disconnect(this);
        delete pair->client;
        delete pair->service;
        delete pair;
    }
}

QString FaultRelay::faultName(Fault fault)
{
    switch (fault) {
    case Fault::None:
        return QStringLiteral("none");
    case Fault::CutBeforeRequest:
        return QStringLiteral("cut before the request");
    case Fault::CutAfterRequest:
        return QStringLiteral("cut after the request");
    case Fault::ResetAfterRequest:
        return QStringLiteral("reset after the request");
    case Fault::CutMidAnswer:
        return QStringLiteral("cut in the answer");
    case Fault::CloseWhenIdle:
        return QStringLiteral("closed when idle");
    case Fault::Stall:
        return QStringLiteral("stall");
    case Fault::CutAndHold:
        return QStringLiteral("cut, request held up");
    }
    return QString();
}

quint16 FaultRelay::port() const
{
    return m_server->serverPort();
}

QString FaultRelay::baseUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1").arg(port());
}

void FaultRelay::setRandomFaults(quint32 seed, double share)
{
    m_random.seed(seed);
    m_plan = [this, share](int, const QByteArray &) {
        // generateDouble() lies in [0, 1): a share of 0 breaks nothing, 1 breaks everything, and
        // 0.2 about one request in five. A second draw picks the kind, so the faults repeat for a
        // seed only if the requests come in the same order. CutAndHold is not among the kinds, as
        // it needs a call to deliverHeld().
        if (m_random.generateDouble() >= share)
            return Fault::None;
        static const Fault kinds[] = { Fault::CutBeforeRequest, Fault::CutAfterRequest,
                                       Fault::ResetAfterRequest, Fault::CutMidAnswer, Fault::CloseWhenIdle };
        return kinds[m_random.bounded(int(sizeof kinds / sizeof kinds[0]))];
    };
}

int FaultRelay::forwardedTo(const QByteArray &path) const
{
    int count = 0;
    for (const Exchange &exchange : m_exchanges)
        count += exchange.forwarded && exchange.path == path;
    return count;
}

void FaultRelay::accept()
{
    while (QTcpSocket *client = m_server->nextPendingConnection()) {
        ++m_connections;
        auto *pair = new Pair;
        pair->client = client;
        pair->service = new QTcpSocket(this);
        m_pairs.insert(client, pair);
        m_pairs.insert(pair->service, pair);
        connect(client, &QTcpSocket::readyRead, this, [this, pair] { fromClient(pair); });
        connect(client, &QTcpSocket::disconnected, this, [this, pair] { drop(pair); });
        connect(pair->service, &QTcpSocket::readyRead, this, [this, pair] { fromService(pair); });
        // When the service hangs up, the client is closed as well, and its own signal then runs
        // drop().
        connect(pair->service, &QTcpSocket::disconnected, this, [this, pair] { closeClient(pair, false); });
        // The client may have sent its request before the service's connection was up; this picks
        // up what was buffered until then.
        connect(pair->service, &QTcpSocket::connected, this, [this, pair] { fromClient(pair); });
        pair->service->connectToHost(QHostAddress::LocalHost, m_servicePort);
    }
}

void FaultRelay::fromClient(Pair *pair)
{
    if (!pair->client)
        return;
    // Read even while an answer is awaited, so that early bytes wait in the buffer for their turn.
    pair->fromClient += pair->client->readAll();
    // One request at a time, once the service's connection is up.
    while (!pair->awaitingAnswer && pair->service
           && pair->service->state() == QAbstractSocket::ConnectedState) {
        const int end = headEnd(pair->fromClient);
        if (end < 0)
            return;
        const QByteArray head = pair->fromClient.left(end);
        // With a head of 80 bytes and a Content-Length of 20 the total is 100; if 130 bytes are
        // buffered, 30 remain for the next round.
        const qint64 total = end + contentLength(head);
        if (pair->fromClient.size() < total)
            return;
        const QByteArray request = pair->fromClient.left(int(total));
        pair->fromClient.remove(0, int(total));
        handleRequest(pair, request, head);
        // A cut can run drop() inside handleRequest(). The pair is still valid memory here,
        // because its deletion is queued.
        if (!pair->client)
            return;
    }
}

void FaultRelay::handleRequest(Pair *pair, const QByteArray &request, const QByteArray &head)
{
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    Exchange exchange;
    exchange.method = requestLine.value(0);
    exchange.path = requestLine.value(1);
    // The query is cut off before the plan sees the path, so "/a?b=1" is planned, logged and
    // counted as "/a".
    const int query = exchange.path.indexOf('?');
    if (query >= 0)
        exchange.path.truncate(query);
    exchange.body = request.mid(head.size());
    // The size before the append is this request's index, counted over all connections: the first
    // request gets 0.
    exchange.fault = m_plan ? m_plan(m_exchanges.size(), exchange.path) : Fault::None;
    exchange.forwarded = exchange.fault != Fault::CutBeforeRequest && exchange.fault != Fault::CutAndHold;
    m_exchanges.append(exchange);
    // An index stays valid while the list grows; a pointer to the element might not.
    pair->exchange = m_exchanges.size() - 1;

    pair->fault = exchange.fault;
    if (pair->fault == Fault::CutAndHold)
        m_held.append({ pair->exchange, request });
    if (pair->fault == Fault::CutBeforeRequest || pair->fault == Fault::CutAndHold) {
        closeClient(pair, false);
        return;
    }
    pair->awaitingAnswer = true;
    pair->answer.clear();
    if (pair->service)
        pair->service->write(request);
}

void FaultRelay::deliverHeld()
{
    // The list is emptied before the loop, so a second call does not send the same requests again.
    for (const auto &held : std::exchange(m_held, {})) {
        const int index = held.first;
        const QByteArray request = held.second;
        auto *service = new QTcpSocket(this);
        auto answer = std::make_shared<QByteArray>();
        connect(service, &QTcpSocket::connected, this, [this, service, index, request] {
            service->write(request);
            // Set only after the connection is up, so a request whose connection fails stays
            // marked as not forwarded.
            m_exchanges[index].forwarded = true;
        });
        connect(service, &QTcpSocket::readyRead, this, [this, service, index, answer] {
            *answer += service->readAll();
            const int end = headEnd(*answer);
            if (end < 0 || answer->size() < end + contentLength(answer->left(end)))
                return;
            // The answer is gathered only to learn that it is complete; the client that asked was
            // cut off long before.
            m_exchanges[index].answered = true;
            service->disconnectFromHost();
            service->deleteLater();
        });
        service->connectToHost(QHostAddress::LocalHost, m_servicePort);
    }
}

void FaultRelay::fromService(Pair *pair)
{
    if (!pair->service)
        return;
    pair->answer += pair->service->readAll();
    if (!pair->awaitingAnswer)
        return;
    const int end = headEnd(pair->answer);
    if (end < 0)
        return;
    const qint64 total = end + contentLength(pair->answer.left(end));
    if (pair->answer.size() < total)
        return;
    answerComplete(pair);
}

void FaultRelay::answerComplete(Pair *pair)
{
    // Taking the answer out leaves the buffer empty for the next exchange.
    const QByteArray answer = std::exchange(pair->answer, QByteArray());
    pair->awaitingAnswer = false;
    if (pair->exchange >= 0 && pair->exchange < m_exchanges.size())
        m_exchanges[pair->exchange].answered = true;
    if (!pair->client)
        return;
    switch (pair->fault) {
    case Fault::None:
        pair->client->write(answer);
        break;
    // handleRequest() closes the client for the first two without waiting for an answer, so
    // CutAfterRequest is the one that gets here.
    case Fault::CutBeforeRequest:
    case Fault::CutAndHold:
    case Fault::CutAfterRequest:
        closeClient(pair, false);
        return;
    case Fault::ResetAfterRequest:
        closeClient(pair, true);
        return;
    case Fault::CutMidAnswer:
        // An answer of 301 bytes is cut to 150, so the client sees fewer bytes than its
        // Content-Length promises.
        pair->client->write(answer.left(answer.size() / 2));
        pair->client->flush();
        closeClient(pair, false);
        return;
    case Fault::CloseWhenIdle:
        pair->client->write(answer);
        pair->client->flush();
        closeClient(pair, false);
        return;
    case Fault::Stall:
        // Nothing more goes either way on this connection.
        pair->stalled = true;
        // Setting this again keeps the loop in fromClient() from taking another request.
        pair->awaitingAnswer = true;
        return;
    }
    // The next request may be waiting already.
    fromClient(pair);
}

void FaultRelay::closeClient(Pair *pair, bool reset)
{
    if (!pair->client)
        return;
    if (reset) {
        // A reset instead of an orderly close: linger on, with no time.
        const linger option { 1, 0 };
        ::setsockopt(int(pair->client->socketDescriptor()), SOL_SOCKET, SO_LINGER, &option, sizeof option);
        // The linger option has to be set first, since abort() closes the descriptor at once and
        // drops unsent data.
        pair->client->abort();
    } else {
        // Bytes still waiting to be written go out before the socket closes, which the partial and
        // full answers rely on.
        pair->client->disconnectFromHost();
    }
}

void FaultRelay::drop(Pair *pair)
{
    // The client's side is gone: so goes the service's. The pair itself goes
    // once the code that is using it now has returned.
    if (pair->service) {
        m_pairs.remove(pair->service);
        // Disconnected first, so that closing this socket does not call back into closeClient().
        pair->service->disconnect(this);
        pair->service->disconnectFromHost();
        pair->service->deleteLater();
        pair->service = nullptr;
    }
    if (pair->client) {
        m_pairs.remove(pair->client);
        pair->client->disconnect(this);
        // This may be running inside the socket's own disconnected signal, so the socket must
        // outlive the call.
        pair->client->deleteLater();
        pair->client = nullptr;
    }
    m_dropped.append(pair);
    QMetaObject::invokeMethod(
        this, [this] { qDeleteAll(std::exchange(m_dropped, {})); }, Qt::QueuedConnection);
}
