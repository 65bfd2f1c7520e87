#pragma once

#include <QByteArray>
#include <QHash>
#include <QJsonValue>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

class QTcpServer;
class QTcpSocket;

// One scripted answer of the ScriptedServer. Build it with the factories and
// chain the with...() modifiers:
//
//   server.enqueue(Reply::envelope(0, data).withStall(9000));
//   server.enqueue(Reply::json(R"({"code":"0"})"));
//   server.enqueue(Reply::closeConnection());
struct Reply
{
    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayBeforeHeadersMs = 0; // silence before the status line
    int stallAfterHeadersMs = 0; // silence between the headers and the body
    int trickleBytes = 0; // > 0: send the body in pieces of this many bytes ...
    int trickleIntervalMs = 0; // ... one piece every this many milliseconds
    bool closeInsteadOfAnswer = false; // drop the connection (after the delay) without a reply
    bool lengthUnknown = false; // no Content-Length: the body ends where the connection closes
    bool keepAlive = false; // the connection stays open for the next request

    static Reply json(const QByteArray &body, int status = 200);
    static Reply json(const QJsonValue &value, int status = 200);
    // The service's reply envelope {"code":..., "data":..., "message":...}; data
    // and message are left out when they are undefined / null.
    static Reply envelope(int code, const QJsonValue &data = QJsonValue(QJsonValue::Undefined),
                          const QString &message = QString());
    static Reply html(const QByteArray &body, int status = 200);
    static Reply text(const QByteArray &body, int status = 200);
    static Reply closeConnection();

    Reply &withHeader(const QByteArray &name, const QByteArray &value);
    Reply &withDelay(int ms);
    Reply &withStall(int ms);
    Reply &withTrickle(int bytes, int intervalMs);
    Reply &withoutLength();
    Reply &keepingConnection();
};

Q_DECLARE_METATYPE(Reply)

// One request as the server received it.
struct RecordedRequest
{
    QByteArray method;
    QByteArray target; // path with query, as sent
    QByteArray path; // target without the query
    QList<QPair<QByteArray, QByteArray>> headers; // in arrival order, names as sent
    QByteArray body;
    int connection = 0; // which connection it came on: 1 for the server's first, and so on

    // The first header of that name (case-insensitive); empty when absent.
    QByteArray header(const QByteArray &name) const;
    // The body read as application/x-www-form-urlencoded fields.
    QMap<QString, QString> form() const;
    // The field names of the body in the order they were sent.
    QStringList formNames() const;
    // The raw (still encoded) body text before "&hash=" and the hash value.
    QByteArray bodyBeforeHash() const;
    QByteArray hashField() const;
};

// An in-process HTTP/1.1 server on 127.0.0.1 with an ephemeral port, for tests.
// It runs on the thread that created it, so the code under test must keep
// processing events while it waits (the client's nested event loops do).
//
// Each request is recorded and answered by the first of:
//   1. a handler set with setHandler() that returns true,
//   2. the next queued reply for the request's path (enqueue(path, reply)),
//   3. the fixed reply for the path (route(path, reply)),
//   4. the next reply of the general queue (enqueue(reply)),
//   5. the default reply (404 unless setDefaultReply() changed it).
// Every connection is closed after its reply ("Connection: close") unless the
// reply keeps it open (keepingConnection()).
class ScriptedServer : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<bool(const RecordedRequest &, Reply &)>;

    explicit ScriptedServer(QObject *parent = nullptr);
    ~ScriptedServer() override;

    bool isListening() const;
    quint16 port() const;
    QUrl url() const; // http://127.0.0.1:<port>
    QString baseUrl() const; // the same as text, without a trailing slash

    void enqueue(const Reply &reply);
    void enqueue(const QByteArray &path, const Reply &reply);
    void route(const QByteArray &path, const Reply &reply);
    void setDefaultReply(const Reply &reply);
    void setHandler(const Handler &handler);

    QList<RecordedRequest> requests() const { return m_requests; }
    QList<RecordedRequest> requestsTo(const QByteArray &path) const;
    RecordedRequest lastRequest() const;
    int requestCount() const { return m_requests.size(); }
    int connectionCount() const { return m_connectionsAccepted; }
    int pendingReplies() const;
    void clearRequests() { m_requests.clear(); }
    // Forgets requests, queues, routes, the handler and the count of connections;
    // the default reply stays.
    void reset();
    // Closes every open connection, as a server does with idle ones.
    void closeConnections();

    // Processes events until at least n requests arrived or the time is up.
    bool waitForRequests(int n, int timeoutMs = 5000);

signals:
    void requestReceived(const RecordedRequest &request);

private:
    struct Connection;

    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    bool parseRequest(Connection &connection, RecordedRequest &out);
    void endReply(QTcpSocket *socket, const Reply &reply);
    Reply pickReply(const RecordedRequest &request);
    void answer(QTcpSocket *socket, const Reply &reply);
    void sendHeadersAndBody(QTcpSocket *socket, const Reply &reply);
    void sendBody(QTcpSocket *socket, const Reply &reply);
    void trickle(QTcpSocket *socket, QByteArray rest, int bytes, int intervalMs);

    QTcpServer *m_server;
    QHash<QTcpSocket *, Connection *> m_connections;
    int m_connectionsAccepted = 0;
    QList<RecordedRequest> m_requests;
    QList<Reply> m_queue;
    QMap<QByteArray, QList<Reply>> m_pathQueues;
    QMap<QByteArray, Reply> m_routes;
    Reply m_defaultReply;
    Handler m_handler;
};
