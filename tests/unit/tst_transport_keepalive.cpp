// Service calls share connections: what the service receives on a kept
// connection, when a new one is opened, and what happens when the service closes
// one at the wrong moment.
#include "ApiFixture.h"
#include "KeepAliveNetworkManager.h"
#include "ModalBoxHelper.h"
#include "ScriptedServer.h"
#include "User.h"

#include <QNetworkReply>
#include <QTcpSocket>
#include <QtTest>

namespace {

const QString dropped = QStringLiteral("网络连接错误,请检查网络. 错误码b2:RemoteHostClosedError");

Reply kept(int code = 0)
{
    return Reply::envelope(code, QJsonObject { { "n", code } }).keepingConnection();
}

bool call(const char *path)
{
    return g_user.doAPI(QString::fromLatin1(path), PostMap());
}

} // namespace

class TransportKeepAliveTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void callsShareOneConnection();
    void getThenCallsShareTheConnection();
    void connectionClosedByServerIsNotReused();
    void idleConnectionClosedMeanwhile();
    void requestLostOnKeptConnection_data();
    void requestLostOnKeptConnection();
    void partAnswerIsNotSentAgain();
    void connectionsPerServer();
    void repliesOfAnySizeArriveWhole_data();
    void repliesOfAnySizeArriveWhole();

private:
    ScriptedServer server;
    KeepAliveNetworkManager *manager = nullptr;
};

void TransportKeepAliveTest::init()
{
    server.reset();
    ApiFixture::resetUser(server);
    manager = new KeepAliveNetworkManager;
    g_user.useNetworkManager(manager);
}

void TransportKeepAliveTest::cleanup()
{
    g_user.useNetworkManager(nullptr);
    delete manager;
    manager = nullptr;
}

void TransportKeepAliveTest::callsShareOneConnection()
{
    server.setDefaultReply(kept());
    for (const char *path : { "/api/user/verify/", "/api/domain/list/", "/api/domain/list/" })
        QVERIFY(call(path));

    QCOMPARE(server.requestCount(), 3);
    QCOMPARE(server.connectionCount(), 1);
    for (const RecordedRequest &request : server.requests()) {
        QCOMPARE(request.connection, 1);
        QCOMPARE(request.method, QByteArray("POST"));
        QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
        QCOMPARE(request.header("Content-Length"), QByteArray::number(request.body.size()));
        QCOMPARE(request.header("Host"), QByteArrayLiteral("127.0.0.1:") + QByteArray::number(server.port()));
        QVERIFY(request.header("Connection").compare("close", Qt::CaseInsensitive) != 0);
        // The other headers Qt's own manager sent.
        QCOMPARE(request.header("User-Agent"), QByteArray("Mozilla/5.0"));
        QCOMPARE(request.header("Accept-Encoding"), QByteArray("identity"));
        QVERIFY(request.header("Accept-Language").endsWith(",*"));
        QVERIFY(request.form().contains(QStringLiteral("timestamp")));
    }
    QCOMPARE(server.requests().at(1).path, QByteArray("/api/domain/list/"));
    QCOMPARE(manager->idleConnectionCount(), 1);
}

void TransportKeepAliveTest::getThenCallsShareTheConnection()
{
    // The login window's early GET opens the connection the sign-in then uses.
    server.setDefaultReply(Reply::text("home").keepingConnection());
    QNetworkReply *early = manager->get(QNetworkRequest(server.url()));
    QTRY_VERIFY(early->isFinished());
    QCOMPARE(early->error(), QNetworkReply::NoError);
    QCOMPARE(early->readAll(), QByteArray("home"));
    delete early;

    server.setDefaultReply(kept());
    QVERIFY(call("/api/user/verify/"));
    QCOMPARE(server.connectionCount(), 1);
    const RecordedRequest get = server.requests().at(0);
    QCOMPARE(get.method, QByteArray("GET"));
    QCOMPARE(get.target, QByteArray("/"));
    QVERIFY(get.header("Content-Length").isEmpty());
    QCOMPARE(server.lastRequest().method, QByteArray("POST"));
}

void TransportKeepAliveTest::connectionClosedByServerIsNotReused()
{
    // The scripted server's default: "Connection: close" after each reply.
    server.setDefaultReply(Reply::envelope(0));
    QVERIFY(call("/api/a/"));
    QVERIFY(call("/api/b/"));
    QCOMPARE(server.connectionCount(), 2);
    QCOMPARE(manager->idleConnectionCount(), 0);
}

void TransportKeepAliveTest::idleConnectionClosedMeanwhile()
{
    server.setDefaultReply(kept());
    QVERIFY(call("/api/a/"));
    QCOMPARE(manager->idleConnectionCount(), 1);

    server.closeConnections();
    QTRY_COMPARE(manager->idleConnectionCount(), 0);
    ModalBoxHelper boxes;
    QVERIFY(call("/api/b/"));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(server.connectionCount(), 2);
    QCOMPARE(server.lastRequest().connection, 2);
}

void TransportKeepAliveTest::requestLostOnKeptConnection_data()
{
    QTest::addColumn<bool>("newConnectionDropsToo");
    QTest::newRow("answered on a new connection") << false;
    QTest::newRow("dropped there too") << true;
}

void TransportKeepAliveTest::requestLostOnKeptConnection()
{
    // The service drops the kept connection just as the next request arrives: the
    // request goes once more on a new connection. When that one is dropped too,
    // the call fails; it is not tried a third time.
    QFETCH(bool, newConnectionDropsToo);
    server.setHandler([newConnectionDropsToo](const RecordedRequest &request, Reply &reply) {
        const bool drop = request.path == "/api/b/" && (request.connection == 1 || newConnectionDropsToo);
        reply = drop ? Reply::closeConnection() : kept();
        return true;
    });
    QVERIFY(call("/api/a/"));
    ModalBoxHelper boxes;
    if (newConnectionDropsToo)
        boxes.answerNext(ModalBoxHelper::Ok);

    QCOMPARE(call("/api/b/"), !newConnectionDropsToo);

    const QList<RecordedRequest> sent = server.requestsTo("/api/b/");
    QCOMPARE(sent.size(), 2);
    QCOMPARE(sent.at(0).connection, 1);
    QCOMPARE(sent.at(1).connection, 2);
    QCOMPARE(sent.at(1).body, sent.at(0).body);
    if (newConnectionDropsToo) {
        QCOMPARE(g_user.lastError, dropped);
        QVERIFY(boxes.wait());
    }
}

void TransportKeepAliveTest::partAnswerIsNotSentAgain()
{
    // Once any of an answer came back the service has seen the request: a
    // connection that ends in the middle of the answer fails the call.
    server.setHandler([](const RecordedRequest &request, Reply &reply) {
        // A length the body falls short of, and the connection closed after it.
        reply = request.path == "/api/b/" ? Reply::envelope(0).withHeader("Content-Length", "500") : kept();
        return true;
    });
    QVERIFY(call("/api/a/"));
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);
    QVERIFY(!call("/api/b/"));
    QCOMPARE(g_user.lastError, dropped);
    QVERIFY(boxes.wait());
    QCOMPARE(server.requestsTo("/api/b/").size(), 1);
}

void TransportKeepAliveTest::connectionsPerServer()
{
    // A kept connection serves only the server it was opened to.
    ScriptedServer other;
    server.setDefaultReply(kept());
    other.setDefaultReply(kept());
    QVERIFY(call("/api/a/"));
    g_user.apiBaseUrl = other.baseUrl();
    QVERIFY(call("/api/b/"));
    g_user.apiBaseUrl = server.baseUrl();
    QVERIFY(call("/api/c/"));

    QCOMPARE(server.connectionCount(), 1);
    QCOMPARE(other.connectionCount(), 1);
    QCOMPARE(server.requestCount(), 2);
    QCOMPARE(other.requestCount(), 1);
    QCOMPARE(manager->idleConnectionCount(), 2);
}

void TransportKeepAliveTest::repliesOfAnySizeArriveWhole_data()
{
    QTest::addColumn<int>("textSize");
    QTest::addColumn<bool>("withLength");
    // Around the size the transport reads in one step, and well beyond it.
    for (int size : { 10, 16 * 1024 - 40, 16 * 1024, 16 * 1024 + 1, 200 * 1024 }) {
        QTest::addRow("%d bytes, with length", size) << size << true;
        QTest::addRow("%d bytes, until closed", size) << size << false;
    }
}

void TransportKeepAliveTest::repliesOfAnySizeArriveWhole()
{
    QFETCH(int, textSize);
    QFETCH(bool, withLength);
    QByteArray text(textSize, 'x');
    // Something different at every kilobyte, so that a piece lost, doubled or
    // out of order shows.
    for (int i = 0; i < textSize; i += 1024)
        text[i] = char('a' + (i / 1024) % 26);
    const QByteArray body = R"({"code":0,"data":{"text":")" + text + R"("}})";
    Reply reply = Reply::json(body).keepingConnection();
    if (!withLength)
        reply = Reply::json(body).withoutLength();
    server.enqueue("/api/big/", reply);
    server.setDefaultReply(kept());

    QJsonValue data;
    QVERIFY(g_user.doAPI(QStringLiteral("/api/big/"), PostMap(), data));
    QCOMPARE(data.toObject().value("text").toString().toLatin1(), text);
    QCOMPARE(g_user.lastReply, QString::fromLatin1(body));
    // A reply framed by its length leaves the connection for the next call.
    QVERIFY(call("/api/next/"));
    QCOMPARE(server.connectionCount(), withLength ? 1 : 2);
}

QTEST_MAIN(TransportKeepAliveTest)
#include "tst_transport_keepalive.moc"
