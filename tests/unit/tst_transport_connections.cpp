// Service calls share connections: what the service receives on a kept
// connection, when a new one is opened, and what happens when the service closes
// one at the wrong moment: a read may go again, a change never does.
#include "ApiFixture.h"
#include "CurlNetworkManager.h"
#include "ModalBoxHelper.h"
#include "NetworkWait.h"
#include "ScriptedServer.h"
#include "SimulatedTime.h"
#include "User.h"

#include <QNetworkReply>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>
#include <atomic>

namespace {

const QString dropped = QStringLiteral("网络连接错误,请检查网络. 错误码b2:RemoteHostClosedError");
const QString inDoubt = QStringLiteral("网络连接中断，无法确认操作是否已完成，请刷新后查看");
// A call that only reads, and one that changes something.
const char *const readPath = "/api/domain/list/";
const char *const changePath = "/api/record/create/";

Reply kept(int code = 0)
{
    return Reply::envelope(code, QJsonObject { { "n", code } }).keepingConnection();
}

bool call(const char *path)
{
    return g_user.doAPI(QString::fromLatin1(path), PostMap());
}

} // namespace

class TransportConnectionsTest : public QObject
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
    void partAnswerIsNotSentAgain_data();
    void partAnswerIsNotSentAgain();
    void connectionsPerServer();
    void repliesOfAnySizeArriveWhole_data();
    void repliesOfAnySizeArriveWhole();
    void bytesBeyondTheAnswerAreNotTheNextAnswer();
    void connectionIdleTooLongIsNotReused();
    void heldRequestGoesOnlyWhenReleased();
    void windowWaitsAreTold();

private:
    ScriptedServer server;
    CurlNetworkManager *manager = nullptr;
};

void TransportConnectionsTest::init()
{
    server.reset();
    ApiFixture::resetUser(server);
    manager = new CurlNetworkManager;
    g_user.useNetworkManager(manager);
}

void TransportConnectionsTest::cleanup()
{
    g_user.useNetworkManager(nullptr);
    delete manager;
    manager = nullptr;
}

void TransportConnectionsTest::callsShareOneConnection()
{
    server.setDefaultReply(kept());
    for (const char *path : { "/api/user/verify/", "/api/domain/list/", "/api/domain/list/" })
        QVERIFY(call(path));

    QCOMPARE(server.requestCount(), 3);
    QCOMPARE(server.connectionCount(), 1);
    QCOMPARE(manager->connectionsOpened(), 1);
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
        // Nothing the transport would add on its own: no waiting for a 100
        // Continue, no cookies, no compression.
        QVERIFY(request.header("Expect").isEmpty());
        QVERIFY(request.header("Cookie").isEmpty());
        QVERIFY(request.header("Accept").isEmpty());
    }
    QCOMPARE(server.requests().at(1).path, QByteArray("/api/domain/list/"));
}

void TransportConnectionsTest::getThenCallsShareTheConnection()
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

void TransportConnectionsTest::connectionClosedByServerIsNotReused()
{
    // The scripted server's default: "Connection: close" after each reply.
    server.setDefaultReply(Reply::envelope(0));
    QVERIFY(call("/api/a/"));
    QVERIFY(call("/api/b/"));
    QCOMPARE(server.connectionCount(), 2);
}

void TransportConnectionsTest::idleConnectionClosedMeanwhile()
{
    server.setDefaultReply(kept());
    QVERIFY(call("/api/a/"));

    // Closed by the server while idle, before the next call: the next call, a
    // change, goes on a new connection and is answered.
    server.closeConnections();
    ModalBoxHelper boxes;
    QVERIFY(call(changePath));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(server.connectionCount(), 2);
    QCOMPARE(server.lastRequest().connection, 2);
}

void TransportConnectionsTest::requestLostOnKeptConnection_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("newConnectionDropsToo");
    QTest::newRow("read, answered on a new connection") << QByteArray(readPath) << false;
    QTest::newRow("read, dropped there too") << QByteArray(readPath) << true;
    QTest::newRow("change") << QByteArray(changePath) << false;
}

void TransportConnectionsTest::requestLostOnKeptConnection()
{
    // The service drops the kept connection once the next request arrived. A read
    // goes once more on a new connection; when that one is dropped too, the call
    // fails, and it is not tried a third time. A change may have been carried out
    // before the connection went: it is not sent again, and the user learns that
    // its outcome is unknown.
    QFETCH(QByteArray, path);
    QFETCH(bool, newConnectionDropsToo);
    const bool change = path == changePath;
    server.setHandler([path, newConnectionDropsToo](const RecordedRequest &request, Reply &reply) {
        const bool drop = request.path == path && (request.connection == 1 || newConnectionDropsToo);
        reply = drop ? Reply::closeConnection() : kept();
        return true;
    });
    QVERIFY(call("/api/a/"));
    ModalBoxHelper boxes;
    const bool fails = change || newConnectionDropsToo;
    if (fails)
        boxes.answerNext(ModalBoxHelper::Ok);

    QCOMPARE(call(path.constData()), !fails);

    const QList<RecordedRequest> sent = server.requestsTo(path);
    QCOMPARE(sent.size(), change ? 1 : 2);
    QCOMPARE(sent.at(0).connection, 1);
    QCOMPARE(g_user.lastInDoubt, change);
    if (!change) {
        QCOMPARE(sent.at(1).connection, 2);
        QCOMPARE(sent.at(1).body, sent.at(0).body);
    }
    if (fails) {
        QCOMPARE(g_user.lastError, change ? inDoubt : dropped);
        QVERIFY(boxes.wait());
        QCOMPARE(boxes.text(), g_user.lastError);
    }
}

void TransportConnectionsTest::partAnswerIsNotSentAgain_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("read") << QByteArray(readPath);
    QTest::newRow("change") << QByteArray(changePath);
}

void TransportConnectionsTest::partAnswerIsNotSentAgain()
{
    // Once any of an answer came back the service has seen the request: a
    // connection that ends in the middle of the answer fails the call. For a
    // change, the part that came does not tell whether it was carried out.
    QFETCH(QByteArray, path);
    server.setHandler([path](const RecordedRequest &request, Reply &reply) {
        // A length the body falls short of, and the connection closed after it.
        reply = request.path == path ? Reply::envelope(0).withHeader("Content-Length", "500") : kept();
        return true;
    });
    QVERIFY(call("/api/a/"));
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);
    QVERIFY(!call(path.constData()));
    const bool change = path == changePath;
    QCOMPARE(g_user.lastError, change ? inDoubt : dropped);
    QCOMPARE(g_user.lastInDoubt, change);
    QVERIFY(boxes.wait());
    QCOMPARE(server.requestsTo(path).size(), 1);
}

void TransportConnectionsTest::connectionsPerServer()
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
    QCOMPARE(manager->connectionsOpened(), 2);
}

void TransportConnectionsTest::repliesOfAnySizeArriveWhole_data()
{
    QTest::addColumn<int>("textSize");
    QTest::addColumn<bool>("withLength");
    // Around the size the transport reads in one step, and well beyond it.
    for (int size : { 10, 16 * 1024 - 40, 16 * 1024, 16 * 1024 + 1, 200 * 1024 }) {
        QTest::addRow("%d bytes, with length", size) << size << true;
        QTest::addRow("%d bytes, until closed", size) << size << false;
    }
}

void TransportConnectionsTest::repliesOfAnySizeArriveWhole()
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

void TransportConnectionsTest::bytesBeyondTheAnswerAreNotTheNextAnswer()
{
    // A server that sends more than it announced: what follows the announced
    // length is no answer to anything, and the next call gets its own.
    int served = 0;
    server.setHandler([&served](const RecordedRequest &, Reply &reply) {
        ++served;
        if (served == 1) {
            const QByteArray first = R"({"code":0,"data":{"n":1}})";
            const QByteArray smuggled = "HTTP/1.1 200 OK\r\nContent-Length: 25\r\n\r\n"
                                        R"({"code":0,"data":{"n":9}})";
            reply = Reply::json(first + smuggled)
                        .withHeader("Content-Length", QByteArray::number(first.size()))
                        .keepingConnection();
        } else {
            reply = Reply::envelope(0, QJsonObject { { "n", served } }).keepingConnection();
        }
        return true;
    });
    QJsonValue data;
    QVERIFY(g_user.doAPI(QString::fromLatin1(readPath), PostMap(), data));
    QCOMPARE(data.toObject().value("n").toInt(), 1);
    QVERIFY(g_user.doAPI(QString::fromLatin1(changePath), PostMap(), data));
    QCOMPARE(data.toObject().value("n").toInt(), 2);
    QCOMPARE(server.requestCount(), 2);
    QCOMPARE(server.requestsTo(changePath).size(), 1);
}

void TransportConnectionsTest::connectionIdleTooLongIsNotReused()
{
    // A connection idle for the longest time a server commonly keeps one is not
    // used again, though this server still holds it open; just under that, it is.
    SimulatedTime time;
    const int longestIdleMs = int(CurlNetworkManager::maxIdleSeconds + 1) * 1000;
    server.setDefaultReply(kept());
    QVERIFY(call(readPath));
    QVERIFY(call(changePath));
    QCOMPARE(server.connectionCount(), 1);
    SimulatedTime::advance(longestIdleMs - 1);
    QVERIFY(call(changePath));
    QCOMPARE(server.connectionCount(), 1);
    SimulatedTime::advance(longestIdleMs);
    QVERIFY(call(changePath));
    QCOMPARE(server.connectionCount(), 2);
    QCOMPARE(server.lastRequest().connection, 2);
    QCOMPARE(manager->connectionsOpened(), 2);
}

// A request made ready ahead is sent when released and not before; one let go
// unreleased is never sent. Calls in between pass it by.
void TransportConnectionsTest::heldRequestGoesOnlyWhenReleased()
{
    server.setDefaultReply(kept());
    QUrl url = server.url();
    url.setPath(QStringLiteral("/api/held/"));
    QNetworkRequest request(url);
    request.setAttribute(CurlNetworkManager::HeldAttribute, true);
    QNetworkReply *held = manager->post(request, QByteArray("n=1"));
    QNetworkReply *dropped = manager->post(request, QByteArray("n=2"));
    QVERIFY(call("/api/first/"));
    delete dropped;
    QVERIFY(!held->isFinished());
    QCOMPARE(server.requestCount(), 1);

    QVERIFY(CurlNetworkManager::release(held));
    // Released once: a second release does nothing.
    QVERIFY(!CurlNetworkManager::release(held));
    QTRY_VERIFY(held->isFinished());
    QCOMPARE(held->error(), QNetworkReply::NoError);
    delete held;
    QVERIFY(call("/api/last/"));

    QList<QByteArray> paths;
    for (const RecordedRequest &sent : server.requests())
        paths << sent.path;
    QCOMPARE(paths, (QList<QByteArray> { "/api/first/", "/api/held/", "/api/last/" }));
    QCOMPARE(server.requestsTo("/api/held/").first().body, QByteArray("n=1"));
    // A plain request is never held.
    url.setPath(QStringLiteral("/api/plain/"));
    QNetworkReply *plain = manager->post(QNetworkRequest(url), QByteArray());
    QVERIFY(!CurlNetworkManager::release(plain));
    QTRY_VERIFY(plain->isFinished());
    delete plain;
}

// The window's waits are told as they begin and end (the search index gives way
// meanwhile); waits on other threads are not.
void TransportConnectionsTest::windowWaitsAreTold()
{
    server.setDefaultReply(kept());
    QList<bool> told;
    NetworkWait::setWindowWaitHandler([&told](bool waiting) { told << waiting; });
    QVERIFY(call(readPath));
    QVERIFY(call(changePath));
    QCOMPARE(told, (QList<bool> { true, false, true, false }));

    told.clear();
    QThread thread;
    thread.start();
    QObject worker;
    worker.moveToThread(&thread);
    std::atomic<bool> done { false };
    QMetaObject::invokeMethod(&worker, [this, &done]() {
        CurlNetworkManager own;
        QScopedPointer<QNetworkReply> reply(own.get(QNetworkRequest(server.url())));
        NetworkWait().wait(reply.data());
        done = true;
    });
    QTRY_VERIFY(done);
    thread.quit();
    thread.wait();
    NetworkWait::setWindowWaitHandler({});
    QVERIFY(told.isEmpty());
}

QTEST_MAIN(TransportConnectionsTest)
#include "tst_transport_connections.moc"
