// The zones as PowerDNS serves them from the sandbox's storage: the demo data, and
// every change through the API seen by DNS queries within a second, with the SOA
// serial growing each time.

#include "DnsLookup.h"
#include "PowerDnsServer.h"
#include "SandboxApi.h"
#include "SandboxProcess.h"

#include <QtTest>

namespace {
// A change is in the database before the API replies; one second is the promise.
constexpr int ServedWithinMs = 1000;
} // namespace

// Drives one chain shared by all test slots: the API client changes zones in the sandbox process,
// the sandbox keeps a DNS database file, and the PowerDNS server answers from that file. Qt Test
// runs initTestCase() first and skips the other slots if it fails, so they can use the three
// members unchecked. The slots then run in declaration order against the same storage, so a change
// made by one is visible to the next. Members are destroyed in reverse order, so the DNS server
// goes before the sandbox whose database it was given.
class TestServed : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test pairs this with demoZones() by the _data suffix and runs that slot once per row.
    void demoZones_data();
    void demoZones();
    void changesServedWithinASecond();
    void restartKeepsServingAndSerial();

private:
    ApiResult call(const QString &path, const SandboxApi::Fields &fields);
    QString recordId(const QString &domainId, const QString &host);

    SandboxProcess m_sandbox;
    // Held by pointer because the database path and the base URL passed to the constructors are
    // taken from the sandbox after it has started.
    QScopedPointer<PowerDnsServer> m_dns;
    QScopedPointer<SandboxApi> m_api;
};

void TestServed::initTestCase()
{
    // QVERIFY2 returns from the slot on failure, so each step here runs only if the one before it
    // worked. The order matters: the sandbox has to be up before its database file can exist, and
    // that file is checked before PowerDNS is pointed at it.
    QVERIFY2(!PowerDnsServer::program().isEmpty(), "pdns_server is not installed (scripts/bootstrap)");
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.startupOutput()));
    QVERIFY(QFile::exists(m_sandbox.dnsDatabase()));
    m_dns.reset(new PowerDnsServer(m_sandbox.dnsDatabase()));
    QVERIFY2(m_dns->start(), qPrintable(m_dns->log()));
    m_api.reset(new SandboxApi(m_sandbox.baseUrl()));
    QVERIFY(m_api->login(m_sandbox.demoEmail(), m_sandbox.demoPassword()));
}

// Uses the session opened by the login in initTestCase().
ApiResult TestServed::call(const QString &path, const SandboxApi::Fields &fields)
{
    return m_api->call(path, fields);
}

// Returns the id of the first record whose host matches, or an empty string if there is none. Only
// page 1 is requested, with a size of 999, so a host listed beyond that page counts as not found.
// With several records on one host the listing order decides, so use it only where the host is
// unique.
QString TestServed::recordId(const QString &domainId, const QString &host)
{
    const QJsonArray records = call(QStringLiteral("/api/record/list/"),
                                    { { QStringLiteral("domainID"), domainId },
                                      { QStringLiteral("page"), QStringLiteral("1") },
                                      { QStringLiteral("pageSize"), QStringLiteral("999") } })
                                   .object()
                                   .value(QStringLiteral("data"))
                                   .toArray();
    for (const QJsonValue &record : records) {
        if (record.toObject().value(QStringLiteral("record")).toString() == host)
            return record.toObject().value(QStringLiteral("recordID")).toString();
    }
    return {};
}

void TestServed::demoZones_data()
{
    // Column names and types must match the QFETCH lines in demoZones(). The records column is
    // compared as an ordered list, so a row must give its values in the order dnsLookup() returns
    // them, for example "10 mx1..." before "20 mx2...".
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("rcode");
    QTest::addColumn<QStringList>("records");

    // bluefin.com is the first demo domain (free plan), with records on three lines.
    QTest::newRow("A of every line") << "bluefin.com"
                                     << "A"
                                     << "NOERROR" << QStringList { "198.51.100.10", "203.0.113.10" };
    QTest::newRow("line of its own") << "api.bluefin.com"
                                     << "A"
                                     << "NOERROR" << QStringList { "192.0.2.10" };
    QTest::newRow("AAAA") << "bluefin.com"
                          << "AAAA"
                          << "NOERROR" << QStringList { "2001:db8::10" };
    // Names inside record data are expected fully qualified, with the trailing dot; the queried
    // name is written without it.
    QTest::newRow("CNAME") << "www.bluefin.com"
                           << "CNAME"
                           << "NOERROR" << QStringList { "bluefin.com." };
    QTest::newRow("MX with priority")
        << "bluefin.com"
        << "MX"
        << "NOERROR" << QStringList { "10 mx1.bluefin.com.", "20 mx2.bluefin.com." };
    QTest::newRow("TXT") << "bluefin.com"
                         << "TXT"
                         << "NOERROR" << QStringList { "\"v=spf1 include:_spf.bluefin.com ~all\"" };
    // A server replies to a query for a delegated name with a referral: NOERROR, with the name
    // servers in the authority section and not in the answer. The expected list is therefore
    // empty.
    QTest::newRow("delegation") << "mail.bluefin.com"
                                << "NS"
                                << "NOERROR" << QStringList();
    // NXDOMAIN, unlike REFUSED, shows that the zone itself is still served and only this name is
    // absent from it.
    QTest::newRow("paused record") << "old.bluefin.com"
                                   << "A"
                                   << "NXDOMAIN" << QStringList();
    QTest::newRow("free plan's name servers")
        << "bluefin.com"
        << "NS"
        << "NOERROR" << QStringList { "ns1.zonary-dns.net.", "ns2.zonary-dns.net." };
    QTest::newRow("full plan's name servers")
        << "cedar.net"
        << "NS"
        << "NOERROR" << QStringList { "ns3.zonary-dns.net.", "ns4.zonary-dns.net." };
    QTest::newRow("business plan's name servers")
        << "harbor.cn"
        << "NS"
        << "NOERROR" << QStringList { "vip1.zonary-dns.net.", "vip2.zonary-dns.net." };
    // quartz.net (the eighth demo domain) is paused: not served at all.
    QTest::newRow("paused domain") << "quartz.net"
                                   << "SOA"
                                   << "REFUSED" << QStringList();
    QTest::newRow("paused domain's record") << "www.quartz.net"
                                            << "CNAME"
                                            << "REFUSED" << QStringList();
    QTest::newRow("not a zone of the sandbox") << "example.org"
                                               << "A"
                                               << "REFUSED" << QStringList();
}

void TestServed::demoZones()
{
    QFETCH(QString, name);
    QFETCH(QString, type);
    QFETCH(QString, rcode);
    QFETCH(QStringList, records);
    const DnsAnswer answer = dnsLookup(m_dns->port(), name, type);
    QVERIFY(answer.replied);
    QCOMPARE(answer.rcode, rcode);
    QCOMPARE(answer.records, records);
    // A referral is not an authoritative answer, so the flag is checked only when records came
    // back.
    if (rcode == QLatin1String("NOERROR") && !records.isEmpty())
        QVERIFY(answer.authoritative);
}

void TestServed::changesServedWithinASecond()
{
    const ApiResult zone = call(QStringLiteral("/api/domain/create/"),
                                { { QStringLiteral("domain"), QStringLiteral("served-now.com") },
                                  { QStringLiteral("serviceID"), QStringLiteral("400") } });
    QCOMPARE(zone.code, 0);
    const QString domainId = zone.object().value(QStringLiteral("domainsID")).toString();
    const quint16 port = m_dns->port();
    // A positive serial shows that the new zone's SOA can be read. Only then is the starting value
    // for the comparisons below taken.
    QTRY_VERIFY_WITH_TIMEOUT(dnsSerial(port, QStringLiteral("served-now.com")) > 0, ServedWithinMs);
    qint64 serial = dnsSerial(port, QStringLiteral("served-now.com"));

    const QString www = QStringLiteral("www.served-now.com");
    // One API call and what DNS must answer after it. The ids are not known when the list is
    // written, so the loop adds them to fields; what is the failure message.
    struct Step
    {
        const char *what;
        QString path;
        SandboxApi::Fields fields;
        QString name;
        QString type;
        QStringList served;
        QString rcode;
    };
    // DNS text form escapes quotes with a backslash and writes non-ASCII bytes as three-digit
    // decimals. The two Chinese characters are UTF-8 E4 B8 AD and E6 96 87, hence \228\184\173 and
    // \230\150\135 in the expected value.
    const QString txt = QStringLiteral("text with \"quotes\" and 中文");
    QList<Step> steps {
        { "create",
          QStringLiteral("/api/record/create/"),
          { { QStringLiteral("type"), QStringLiteral("A") },
            { QStringLiteral("viewID"), QStringLiteral("0") },
            { QStringLiteral("host"), QStringLiteral("www") },
            { QStringLiteral("value"), QStringLiteral("192.0.2.1") },
            { QStringLiteral("ttl"), QStringLiteral("600") },
            { QStringLiteral("mx"), QStringLiteral("10") } },
          www,
          QStringLiteral("A"),
          { QStringLiteral("192.0.2.1") },
          QStringLiteral("NOERROR") },
        { "change value",
          QStringLiteral("/api/record/modify/"),
          { { QStringLiteral("newvalue"), QStringLiteral("192.0.2.2") } },
          www,
          QStringLiteral("A"),
          { QStringLiteral("192.0.2.2") },
          QStringLiteral("NOERROR") },
        { "pause",
          QStringLiteral("/api/record/pause/"),
          {},
          www,
          QStringLiteral("A"),
          {},
          QStringLiteral("NXDOMAIN") },
        { "start",
          QStringLiteral("/api/record/start/"),
          {},
          www,
          QStringLiteral("A"),
          { QStringLiteral("192.0.2.2") },
          QStringLiteral("NOERROR") },
        { "change type and value",
          QStringLiteral("/api/record/modify/"),
          { { QStringLiteral("newtype"), QStringLiteral("TXT") }, { QStringLiteral("newvalue"), txt } },
          www,
          QStringLiteral("TXT"),
          { QStringLiteral("\"text with \\\"quotes\\\" and \\228\\184\\173\\230\\150\\135\"") },
          QStringLiteral("NOERROR") },
        { "pause the domain",
          QStringLiteral("/api/domain/pause/"),
          {},
          www,
          QStringLiteral("TXT"),
          {},
          QStringLiteral("REFUSED") },
        { "start the domain",
          QStringLiteral("/api/domain/start/"),
          {},
          www,
          QStringLiteral("TXT"),
          { QStringLiteral("\"text with \\\"quotes\\\" and \\228\\184\\173\\230\\150\\135\"") },
          QStringLiteral("NOERROR") },
        { "delete",
          QStringLiteral("/api/record/remove/"),
          {},
          www,
          QStringLiteral("TXT"),
          {},
          QStringLiteral("NXDOMAIN") },
    };
    QString record;
    for (Step &step : steps) {
        step.fields.insert(QStringLiteral("domainID"), domainId);
        step.fields.insert(QStringLiteral("domain"), domainId); // the domain calls' name for it
        if (!record.isEmpty())
            step.fields.insert(QStringLiteral("recordID"), record);
        const ApiResult result = call(step.path, step.fields);
        QVERIFY2(result.code == 0, step.what);
        // The id exists only after the create step, so it is looked up once there and reused.
        // Later steps therefore also rely on the record keeping its id when its value or type
        // changes.
        if (record.isEmpty())
            record = recordId(domainId, QStringLiteral("www"));
        // The macro repeats the lookup until the records match or the time runs out.
        QTRY_VERIFY2_WITH_TIMEOUT(dnsLookup(port, step.name, step.type).records == step.served, step.what,
                                  ServedWithinMs);
        // An empty list fits both a paused record and a paused domain; the rcode tells NXDOMAIN
        // from REFUSED.
        QCOMPARE(dnsLookup(port, step.name, step.type).rcode, step.rcode);
        if (step.rcode == QLatin1String("REFUSED"))
            continue; // a zone that is not served has no SOA to read
        const qint64 now = dnsSerial(port, QStringLiteral("served-now.com"));
        // Growth is strict and measured from the last serial that could be read. "start the
        // domain" is thus compared with the serial seen after "change type and value", since the
        // pause between them is skipped.
        QVERIFY2(now > serial, step.what);
        serial = now;
    }

    // A deleted domain is no longer served.
    QCOMPARE(call(QStringLiteral("/api/domain/remove/"), { { QStringLiteral("domain"), domainId } }).code, 0);
    QTRY_COMPARE_WITH_TIMEOUT(dnsLookup(port, QStringLiteral("served-now.com"), QStringLiteral("SOA")).rcode,
                              QStringLiteral("REFUSED"), ServedWithinMs);
}

// The served copy is rebuilt from the sandbox's storage when it starts again; the
// serials are the sandbox's and do not go back.
void TestServed::restartKeepsServingAndSerial()
{
    const qint64 before = dnsSerial(m_dns->port(), QStringLiteral("bluefin.com"));
    // Without this, a serial of 0 before and after would pass the equality check at the end.
    QVERIFY(before > 0);
    // The second process opens the same storage while m_sandbox is still running, and m_dns is not
    // restarted, so the queries below go to the same server and port.
    SandboxProcess again(QStringLiteral("empty"));
    again.useDatabase(m_sandbox.dbPath());
    QVERIFY2(again.start(), qPrintable(again.startupOutput()));
    // Asked once, without polling: the records must already be served when start() returns.
    QCOMPARE(dnsLookup(m_dns->port(), QStringLiteral("bluefin.com"), QStringLiteral("AAAA")).records,
             QStringList { QStringLiteral("2001:db8::10") });
    // Equality, not growth: a restart changes no zone data, so it must not raise the serial
    // either.
    QCOMPARE(dnsSerial(m_dns->port(), QStringLiteral("bluefin.com")), before);
}

// Runs with a QCoreApplication, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestServed)
#include "tst_served.moc"
