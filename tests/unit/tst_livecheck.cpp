// The live check against real PowerDNS servers fed by the sandbox: served records
// and absences, a value that differs, a secondary that lags and then catches up,
// and servers that never answer or refuse the connection. The rounds follow
// simulated time; the DNS questions are real.

#include "../sandbox/SandboxApi.h"
#include "Clock.h"
#include "LaggingZones.h"
#include "LiveCheck.h"
#include "PowerDnsServer.h"
#include "SandboxProcess.h"
#include "SimulatedTime.h"

#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

namespace {
// Bounds for real DNS answers to arrive, not timings: each question is limited to
// LiveCheck::QueryTimeoutMs.
constexpr int AnswerWaitMs = 30000;

LiveCheck::Record record(const QString &name, const QString &type, const QString &value, bool present = true,
                         int mx = 0)
{
    return LiveCheck::Record {
        name + QLatin1Char(' ') + type + QLatin1Char(' ') + value, name, type, value, mx, present
    };
}
} // namespace

class TestLiveCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void serverList_data();
    void serverList();
    void servedAbsentAndDifferent();
    void truncatedReplyAskedAgainOverTcp();
    void laggingServerCatchesUp();
    void unreachableServers();

private:
    bool finishedWithin(LiveCheck &check, QSignalSpy &finished);

    SandboxProcess m_sandbox;
    QScopedPointer<PowerDnsServer> m_dns;
    QScopedPointer<SandboxApi> m_api;
};

void TestLiveCheck::initTestCase()
{
    QVERIFY2(!PowerDnsServer::program().isEmpty(), "pdns_server is not installed (scripts/bootstrap)");
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.startupOutput()));
    m_dns.reset(new PowerDnsServer(m_sandbox.dnsDatabase()));
    QVERIFY2(m_dns->start(), qPrintable(m_dns->log()));
    m_api.reset(new SandboxApi(m_sandbox.baseUrl()));
    QVERIFY(m_api->login(m_sandbox.demoEmail(), m_sandbox.demoPassword()));
}

void TestLiveCheck::cleanup()
{
    LiveCheck::setServerList(QString());
}

void TestLiveCheck::serverList_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<QStringList>("addresses"); // "address port", or "-problem" for an unusable entry

    QTest::newRow("address and port") << "127.0.0.1:5300" << QStringList { "127.0.0.1 5300" };
    QTest::newRow("default port, several")
        << "127.0.0.1, 127.0.0.2:54 ::1" << QStringList { "127.0.0.1 53", "127.0.0.2 54", "::1 53" };
    QTest::newRow("IPv6 in brackets") << "[::1]:5353" << QStringList { "::1 5353" };
    QTest::newRow("bad ports") << "127.0.0.1:0,127.0.0.1:70000,[::1]x"
                               << QStringList { "-服务器写法无效", "-服务器写法无效", "-服务器写法无效" };
}

void TestLiveCheck::serverList()
{
    QFETCH(QString, list);
    QFETCH(QStringList, addresses);
    QStringList found;
    for (const DnsAsk::Server &server : DnsAsk::resolveServers(DnsAsk::splitServerList(list)))
        found.append(server.address.isEmpty()
                         ? QLatin1Char('-') + server.problem
                         : server.address + QLatin1Char(' ') + QString::number(server.port));
    QCOMPARE(found, addresses);
}

bool TestLiveCheck::finishedWithin(LiveCheck &check, QSignalSpy &finished)
{
    // Rounds come every 2 s of simulated time; the answers of each take real time.
    for (int step = 0; step <= LiveCheck::LimitMs / LiveCheck::RoundMs + 1 && finished.isEmpty(); ++step) {
        const int round = check.round();
        if (!QTest::qWaitFor([&] { return !finished.isEmpty() || Clock::pendingTimers() > 0; }, AnswerWaitMs))
            return false;
        if (finished.isEmpty())
            SimulatedTime::advance(LiveCheck::RoundMs);
        if (!QTest::qWaitFor([&] { return !finished.isEmpty() || check.round() > round; }, AnswerWaitMs))
            return false;
    }
    return !finished.isEmpty();
}

// bluefin.com is the first demo domain: its records served, its paused record not,
// and a value it does not have is "not yet" until time is up, then "different".
void TestLiveCheck::servedAbsentAndDifferent()
{
    SimulatedTime time;
    LiveCheck::setServerList(m_dns->address());
    LiveCheck check;
    QSignalSpy finished(&check, &LiveCheck::finished);
    check.start({ record("bluefin.com", "A", "203.0.113.10"),
                  record("bluefin.com", "MX", "mx2.bluefin.com", true, 20),
                  record("bluefin.com", "TXT", "v=spf1 include:_spf.bluefin.com ~all"),
                  record("www.bluefin.com", "CNAME", "bluefin.com"),
                  record("old.bluefin.com", "A", "192.0.2.200", false),
                  record("www.bluefin.com", "CNAME", "elsewhere.example", true),
                  record("bluefin.com", "A", "198.51.100.10", false) },
                { QStringLiteral("ns1.zonary-dns.net") });
    QTRY_VERIFY_WITH_TIMEOUT(check.round() == 1 && check.state(0, 0) != LiveCheck::State::Asking,
                             AnswerWaitMs);
    QCOMPARE(check.servers().size(), 1);
    QCOMPARE(check.servers().first().port, m_dns->port());
    for (int r = 0; r < 5; ++r)
        QVERIFY2(check.state(r, 0) == LiveCheck::State::Served, qPrintable(check.records().at(r).label));
    QCOMPARE(check.state(5, 0), LiveCheck::State::NotYet);
    QCOMPARE(check.seen(5, 0), QStringLiteral("bluefin.com."));
    // Still served on another line: not absent.
    QCOMPARE(check.state(6, 0), LiveCheck::State::NotYet);
    QVERIFY(check.seen(6, 0).contains(QStringLiteral("198.51.100.10")));
    QVERIFY(check.isRunning());

    QVERIFY(finishedWithin(check, finished));
    QVERIFY(check.elapsedMs() >= LiveCheck::LimitMs);
    QCOMPARE(check.round(), LiveCheck::LimitMs / LiveCheck::RoundMs + 1);
    QCOMPARE(check.state(0, 0), LiveCheck::State::Served);
    QCOMPARE(check.state(5, 0), LiveCheck::State::Different);
    QCOMPARE(check.seen(5, 0), QStringLiteral("bluefin.com."));
    QVERIFY(!check.allServed());
}

// Five TXT records of 200 bytes at one name do not fit a 512-byte UDP reply: the
// server truncates it and the question is asked again over TCP.
void TestLiveCheck::truncatedReplyAskedAgainOverTcp()
{
    QList<LiveCheck::Record> expected;
    for (int i = 0; i < 5; ++i) {
        const QString text = QString(200, QLatin1Char('a' + i));
        const ApiResult created = m_api->call(QStringLiteral("/api/record/create/"),
                                              { { QStringLiteral("domainID"), QStringLiteral("1") },
                                                { QStringLiteral("type"), QStringLiteral("TXT") },
                                                { QStringLiteral("viewID"), QStringLiteral("0") },
                                                { QStringLiteral("host"), QStringLiteral("big") },
                                                { QStringLiteral("value"), text },
                                                { QStringLiteral("ttl"), QStringLiteral("600") },
                                                { QStringLiteral("mx"), QStringLiteral("10") } });
        QCOMPARE(created.code, 0);
        expected.append(record("big.bluefin.com", "TXT", text));
    }
    const DnsAsk::Server server { QString(), QStringLiteral("127.0.0.1"), m_dns->port(), QString() };
    const QList<DnsAsk::Answer> answers
        = DnsAsk::askAll(server, { { QStringLiteral("big.bluefin.com"), QStringLiteral("TXT") } }, 5000);
    QCOMPARE(answers.size(), 1);
    QVERIFY(answers.first().replied);
    QCOMPARE(answers.first().records.size(), 5);

    SimulatedTime time;
    LiveCheck::setServerList(m_dns->address());
    LiveCheck check;
    QSignalSpy finished(&check, &LiveCheck::finished);
    check.start(expected, {});
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, AnswerWaitMs);
    QVERIFY(check.allServed());
}

// A second server on a copy of the zones taken before the change answers the old
// state ("not yet") until it is fed; the check then ends as soon as both serve.
void TestLiveCheck::laggingServerCatchesUp()
{
    LaggingZones lagging(m_sandbox.dnsDatabase());
    QVERIFY(lagging.make());
    PowerDnsServer secondary(lagging.path());
    QVERIFY2(secondary.start(), qPrintable(secondary.log()));

    const ApiResult created = m_api->call(QStringLiteral("/api/record/create/"),
                                          { { QStringLiteral("domainID"), QStringLiteral("1") },
                                            { QStringLiteral("type"), QStringLiteral("A") },
                                            { QStringLiteral("viewID"), QStringLiteral("0") },
                                            { QStringLiteral("host"), QStringLiteral("fresh") },
                                            { QStringLiteral("value"), QStringLiteral("192.0.2.77") },
                                            { QStringLiteral("ttl"), QStringLiteral("600") },
                                            { QStringLiteral("mx"), QStringLiteral("10") } });
    QCOMPARE(created.code, 0);

    SimulatedTime time;
    LiveCheck::setServerList(m_dns->address() + QStringLiteral(", ") + secondary.address());
    LiveCheck check;
    QSignalSpy finished(&check, &LiveCheck::finished);
    check.start({ record("fresh.bluefin.com", "A", "192.0.2.77"),
                  record("old.bluefin.com", "A", "192.0.2.200", false) },
                {});
    QTRY_VERIFY_WITH_TIMEOUT(check.round() == 1 && check.state(0, 0) != LiveCheck::State::Asking
                                 && check.state(0, 1) != LiveCheck::State::Asking,
                             AnswerWaitMs);
    QCOMPARE(check.state(0, 0), LiveCheck::State::Served);
    QCOMPARE(check.state(0, 1), LiveCheck::State::NotYet);
    QCOMPARE(check.seen(0, 1), QStringLiteral("NXDOMAIN"));
    QCOMPARE(check.state(1, 1), LiveCheck::State::Served);
    // Not yet again on the next round while the secondary still lags.
    QTRY_VERIFY_WITH_TIMEOUT(Clock::pendingTimers() > 0, AnswerWaitMs);
    SimulatedTime::advance(LiveCheck::RoundMs);
    QTRY_VERIFY_WITH_TIMEOUT(check.round() == 2 && Clock::pendingTimers() > 0, AnswerWaitMs);
    QCOMPARE(check.state(0, 1), LiveCheck::State::NotYet);

    QVERIFY(lagging.feed());
    SimulatedTime::advance(LiveCheck::RoundMs);
    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, AnswerWaitMs);
    QCOMPARE(check.round(), 3);
    QVERIFY(check.allServed());
    QVERIFY(!check.isRunning());
    QCOMPARE(Clock::pendingTimers(), 0);
}

// A server that never answers (a socket that reads nothing) and one whose port is
// closed are unreachable; the reachable one is judged meanwhile, on its own.
void TestLiveCheck::unreachableServers()
{
    QUdpSocket silent;
    QVERIFY(silent.bind(QHostAddress(QHostAddress::LocalHost), 0));
    QUdpSocket closedPort;
    QVERIFY(closedPort.bind(QHostAddress(QHostAddress::LocalHost), 0));
    const quint16 closed = closedPort.localPort();
    closedPort.close();

    SimulatedTime time;
    LiveCheck::setServerList(QStringLiteral("%1,127.0.0.1:%2,127.0.0.1:%3")
                                 .arg(m_dns->address())
                                 .arg(silent.localPort())
                                 .arg(closed));
    LiveCheck check;
    QSignalSpy changed(&check, &LiveCheck::changed);
    check.start({ record("bluefin.com", "AAAA", "2001:db8::10") }, {});
    QTRY_VERIFY_WITH_TIMEOUT(check.state(0, 1) != LiveCheck::State::Asking
                                 && check.state(0, 2) != LiveCheck::State::Asking,
                             AnswerWaitMs);
    QCOMPARE(check.state(0, 0), LiveCheck::State::Served);
    QCOMPARE(check.state(0, 1), LiveCheck::State::Unreachable);
    QCOMPARE(check.state(0, 2), LiveCheck::State::Unreachable);
    QVERIFY(!check.seen(0, 1).isEmpty());
    // Each server's answers came on their own (besides the server list itself).
    QVERIFY(changed.count() >= 4);
    QVERIFY(check.isRunning());
    check.stop();
    QVERIFY(!check.isRunning());
    QCOMPARE(Clock::pendingTimers(), 0);
}

QTEST_GUILESS_MAIN(TestLiveCheck)
#include "tst_livecheck.moc"
