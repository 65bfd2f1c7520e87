#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QRandomGenerator>
#include <functional>

class QTcpServer;
class QTcpSocket;

// A relay on 127.0.0.1 between the client and a local HTTP/1.1 service (the
// sandbox) that breaks exchanges on purpose, one request at a time, as a
// user's network does: each client connection gets a connection of its own to
// the service, and each request the client sends is passed on or broken as the
// relay's plan says. It runs on the thread that made it, like ScriptedServer.
class FaultRelay : public QObject
{
    Q_OBJECT

public:
    enum class Fault {
        None,
        // The client's connection is closed once the request arrived; the
        // service never sees it.
        CutBeforeRequest,
        // The request reaches the service, which answers; the client's connection
        // is closed before any byte of the answer.
        CutAfterRequest,
        // As CutAfterRequest, with a reset instead of an orderly close.
        ResetAfterRequest,
        // Half of the answer reaches the client, then the connection is closed.
        CutMidAnswer,
        // The whole answer reaches the client; then the connection is closed
        // while the client keeps it idle.
        CloseWhenIdle,
        // The request reaches the service; the answer is held back for good and
        // the connection stays open.
        Stall,
        // As CutBeforeRequest, but the request is held up on its way instead of
        // lost: it reaches the service at deliverHeld(), after any request that
        // came later.
        CutAndHold,
    };
    static QString faultName(Fault fault);

    // One request as it passed the relay.
    struct Exchange
    {
        QByteArray method;
        QByteArray path;
        QByteArray body;
        Fault fault = Fault::None;
        bool forwarded = false; // the service received it
        bool answered = false; // the service's whole answer reached the relay
    };

    FaultRelay(quint16 servicePort, QObject *parent = nullptr);
    ~FaultRelay() override;

    quint16 port() const;
    QString baseUrl() const;

    // The fault for each request, by the order it arrives (0 first) and its path;
    // without a plan every request passes.
    using Plan = std::function<Fault(int index, const QByteArray &path)>;
    void setPlan(const Plan &plan) { m_plan = plan; }
    // Breaks each request with probability `share`, with a fault drawn at random
    // (not Stall), from a generator seeded with `seed`.
    void setRandomFaults(quint32 seed, double share);

    QList<Exchange> exchanges() const { return m_exchanges; }
    // Passes the requests held up (CutAndHold) on to the service, each on a
    // connection of its own; their answers go nowhere.
    void deliverHeld();
    // How many requests to this path reached the service.
    int forwardedTo(const QByteArray &path) const;
    int connectionCount() const { return m_connections; }

private:
    struct Pair;

    void accept();
    void fromClient(Pair *pair);
    void fromService(Pair *pair);
    void handleRequest(Pair *pair, const QByteArray &request, const QByteArray &head);
    void answerComplete(Pair *pair);
    void closeClient(Pair *pair, bool reset);
    void drop(Pair *pair);

    QTcpServer *m_server;
    quint16 m_servicePort;
    Plan m_plan;
    QList<Exchange> m_exchanges;
    // Requests held up, with their exchange's index.
    QList<QPair<int, QByteArray>> m_held;
    QHash<QTcpSocket *, Pair *> m_pairs;
    QList<Pair *> m_dropped;
    QRandomGenerator m_random;
    int m_connections = 0;
};
