// The two real limits of the transport's watchdog: more than 8 s without data
// and more than 12 s in total. Kept apart from the fast transport tests so that
// they can run in parallel with them.
#include "ApiFixture.h"
#include "ModalBoxHelper.h"
#include "ScriptedServer.h"
#include "User.h"

#include <QElapsedTimer>
#include <QtTest>

class TransportWatchdogTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void limits_data();
    void limits();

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
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("minMs");
    QTest::addColumn<int>("maxMs");

    const QByteArray body = R"({"code":0,"data":")" + QByteArray(100, 'x') + R"("})";
    // Headers at once, then silence: the idle limit ends it although the total
    // time is still below 12 s.
    QTest::newRow("stall after headers") << Reply::json(body).withStall(9500) << false << 8000 << 9500;
    // Two bytes every 400 ms keep the idle clock fresh; the total limit ends it.
    QTest::newRow("steady trickle") << Reply::json(body).withTrickle(2, 400) << false << 12000 << 13500;
    // Slow but within both limits.
    QTest::newRow("trickle within limits") << Reply::json(body).withTrickle(40, 1500) << true << 2900 << 8000;
}

void TransportWatchdogTest::limits()
{
    QFETCH(Reply, reply);
    QFETCH(bool, ok);
    QFETCH(int, minMs);
    QFETCH(int, maxMs);

    server.enqueue(reply);
    ModalBoxHelper boxes;
    if (!ok)
        boxes.answerNext(ModalBoxHelper::Ok);

    QElapsedTimer clock;
    clock.start();
    int resCode = 0;
    QJsonValue data;
    const bool result = g_user.doAPI(QStringLiteral("/api/domain/list/"), PostMap(), data, true, &resCode);
    const qint64 elapsed = clock.elapsed();

    QCOMPARE(result, ok);
    QVERIFY2(elapsed > minMs && elapsed < maxMs, qPrintable(QString::number(elapsed)));
    if (ok) {
        QCOMPARE(resCode, 0);
        QCOMPARE(boxes.count(), 0);
        return;
    }
    const QString timeout = QStringLiteral("网络连接超时,请检查网络.");
    QCOMPARE(resCode, -2);
    QCOMPARE(g_user.lastError, timeout);
    QVERIFY(boxes.wait());
    QCOMPARE(boxes.text(), timeout);
}

QTEST_MAIN(TransportWatchdogTest)
#include "tst_transport_watchdog.moc"
