// The transport's watchdog on simulated time: more than 8 s without data or more
// than 12 s in total ends a call, checked a millisecond either side of each
// limit, and a call that goes over a limit reports the time-out.
#include "ApiFixture.h"
#include "CurlNetworkManager.h"
#include "ModalBoxHelper.h"
#include "NetworkWait.h"
#include "ScriptedServer.h"
#include "SimulatedTime.h"
#include "User.h"

#include <QMutex>
#include <QNetworkReply>
#include <QThread>
#include <QtTest>
#include <atomic>

namespace {

// A reply that the test drives: data arrives and the exchange ends when the
// test says so, and an abort is recorded with the simulated time it came at.
class ScriptedReply : public QNetworkReply
{
public:
    ScriptedReply()
    {
        open(QIODevice::ReadOnly);
        setFinished(false);
    }

    void deliverData() { emit downloadProgress(++received, -1); }
    void finishNow()
    {
        setFinished(true);
        emit finished();
    }

    void abort() override
    {
        abortedAt = Clock::now();
        setFinished(true);
        emit finished();
    }

    qint64 abortedAt = -1;

protected:
    qint64 readData(char *, qint64) override { return -1; }

private:
    qint64 received = 0;
};

} // namespace

class TransportWatchdogTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void limits_data();
    void limits();
    void timedOutCallShowsTheTimeOut();
    void waitOnAnEndingThreadIsInterrupted_data();
    void waitOnAnEndingThreadIsInterrupted();
    void changeOnAnEndingThreadIsLeftInDoubtQuietly();

private:
    ScriptedServer server;
};

void TransportWatchdogTest::init()
{
    server.reset();
    ApiFixture::resetUser(server);
}

void TransportWatchdogTest::limits_data()
{
    QTest::addColumn<QList<int>>("dataAtMs");
    QTest::addColumn<int>("finishAtMs");
    QTest::addColumn<int>("abortedAtMs"); // -1: the reply finished on its own
    // The wait begins this long after the request left (a caller that did other
    // work meanwhile); the limits still count from the sending.
    QTest::addColumn<int>("waitFromMs");

    QTest::newRow("silent until 8000 ms is still fine") << QList<int> {} << 8000 << -1 << 0;
    QTest::newRow("silent for 8001 ms") << QList<int> {} << 9000 << 8001 << 0;
    QTest::newRow("data restarts the idle clock") << QList<int> { 3000 } << 11000 << -1 << 0;
    QTest::newRow("silent 8001 ms after data") << QList<int> { 3000 } << 12000 << 11001 << 0;
    QTest::newRow("steady data, 12000 ms in total is fine")
        << QList<int> { 4000, 8000, 11999 } << 12000 << -1 << 0;
    QTest::newRow("steady data, 12001 ms in total")
        << QList<int> { 4000, 8000, 11999 } << 13000 << 12001 << 0;
    QTest::newRow("total limit before the idle one") << QList<int> { 7000 } << 16000 << 12001 << 0;
    QTest::newRow("late wait, silent until 8000 ms after sending") << QList<int> {} << 8000 << -1 << 500;
    QTest::newRow("late wait, silent for 8001 ms after sending") << QList<int> {} << 9000 << 8001 << 500;
    QTest::newRow("late wait, 12001 ms in total after sending")
        << QList<int> { 4000, 8000, 11999 } << 13000 << 12001 << 3000;
}

void TransportWatchdogTest::limits()
{
    QFETCH(QList<int>, dataAtMs);
    QFETCH(int, finishAtMs);
    QFETCH(int, abortedAtMs);
    QFETCH(int, waitFromMs);

    SimulatedTime time;
    ScriptedReply reply;
    const qint64 started = Clock::now();
    Clock::advance(waitFromMs);
    // Runs inside the wait's own loop: moves time a millisecond at a time.
    QTimer::singleShot(0, &reply, [&]() {
        for (int t = waitFromMs + 1; t <= finishAtMs && !reply.isFinished(); ++t) {
            Clock::advance(1);
            if (reply.isFinished())
                break;
            if (dataAtMs.contains(t))
                reply.deliverData();
            if (t == finishAtMs)
                reply.finishNow();
        }
    });
    const int result = NetworkWait().wait(&reply, started);

    if (abortedAtMs < 0) {
        QCOMPARE(result, int(NetworkWait::Finished));
        QCOMPARE(reply.abortedAt, qint64(-1));
    } else {
        QCOMPARE(result, int(NetworkWait::TimedOut));
        QCOMPARE(reply.abortedAt - started, qint64(abortedAtMs));
    }
    QCOMPARE(Clock::pendingTimers(), 0);
}

// A real call to a service that sends its headers and then nothing: the box
// and the failure state of a time-out, without waiting eight real seconds.
void TransportWatchdogTest::timedOutCallShowsTheTimeOut()
{
    SimulatedTime time;
    const QByteArray body = R"({"code":0,"data":")" + QByteArray(100, 'x') + R"("})";
    server.enqueue(Reply::json(body).withStall(60000));
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);

    // Once the request is at the server and the call waits on its watchdog,
    // time jumps past the idle limit.
    QTimer kick;
    QObject::connect(&kick, &QTimer::timeout, &server, [&]() {
        if (server.requestCount() < 1 || Clock::pendingTimers() == 0)
            return;
        kick.stop();
        Clock::advance(8001);
    });
    kick.start(10);
    int resCode = 0;
    QJsonValue data;
    const bool result = g_user.doAPI(QStringLiteral("/api/domain/list/"), PostMap(), data, true, &resCode);

    QVERIFY(!result);
    const QString timeout = QStringLiteral("网络连接超时,请检查网络.");
    QCOMPARE(resCode, -2);
    QCOMPARE(g_user.lastError, timeout);
    QVERIFY(boxes.wait());
    QCOMPARE(boxes.text(), timeout);
}

void TransportWatchdogTest::waitOnAnEndingThreadIsInterrupted_data()
{
    QTest::addColumn<bool>("toldBeforeTheWait");
    // Told while the wait runs, its loop ends with 0, as if the reply had finished.
    QTest::newRow("thread told to end during the wait") << false;
    // Told before, a new loop on the thread returns at once with -1.
    QTest::newRow("thread told to end before the wait") << true;
}

// A wait whose thread is told to end (a background reader's, as its owner stops)
// is neither a finished reply nor a failure of the network: the reply is open.
void TransportWatchdogTest::waitOnAnEndingThreadIsInterrupted()
{
    QFETCH(bool, toldBeforeTheWait);
    std::atomic<int> result { -100 };
    std::atomic<bool> waiting { false };
    std::atomic<bool> replyFinished { true };
    std::unique_ptr<QThread> thread(QThread::create([&]() {
        ScriptedReply reply;
        if (toldBeforeTheWait)
            QThread::currentThread()->quit();
        // Runs inside the wait's own loop on this thread.
        QTimer::singleShot(0, &reply, [&]() { waiting = true; });
        result = NetworkWait().wait(&reply);
        replyFinished = reply.isFinished();
    }));
    thread->start();
    if (!toldBeforeTheWait) {
        QTRY_VERIFY(waiting);
        thread->quit();
    }
    QVERIFY(thread->wait(10000));
    QCOMPARE(int(result), int(NetworkWait::Interrupted));
    QVERIFY(!replyFinished);
}

namespace {

QMutex warningsLock;
QStringList warnings;

void keepWarning(QtMsgType type, const QMessageLogContext &, const QString &text)
{
    if (type != QtWarningMsg)
        return;
    QMutexLocker locker(&warningsLock);
    warnings << text;
}

} // namespace

// A change sent by a quiet client on a thread that is told to end before the
// answer came: the call fails in doubt (its request had left), with no box.
void TransportWatchdogTest::changeOnAnEndingThreadIsLeftInDoubtQuietly()
{
    server.enqueue(Reply::envelope(0).withDelay(60000));
    bool ok = true;
    bool inDoubt = false;
    QString error;
    std::unique_ptr<QThread> thread(QThread::create([&]() {
        CurlNetworkManager manager;
        User client;
        client.quiet = true;
        client.useNetworkManager(&manager);
        client.apiBaseUrl = server.baseUrl();
        client.loggedIn = true;
        QJsonValue data;
        ok = client.doAPI(client.endpoints.delRecord, PostMap(), data);
        inDoubt = client.lastInDoubt;
        error = client.lastError;
    }));
    {
        QMutexLocker locker(&warningsLock);
        warnings.clear();
    }
    const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
    thread->start();
    QVERIFY(server.waitForRequests(1, 10000));
    thread->quit();
    const bool ended = thread->wait(10000);
    qInstallMessageHandler(previous);
    QVERIFY(ended);

    QVERIFY(!ok);
    QVERIFY(inDoubt);
    QVERIFY(!error.isEmpty());
    QMutexLocker locker(&warningsLock);
    QVERIFY2(warnings.filter(QStringLiteral("message box")).isEmpty(), qPrintable(warnings.join('\n')));
}

QTEST_MAIN(TransportWatchdogTest)
#include "tst_transport_watchdog.moc"
