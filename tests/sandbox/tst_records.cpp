// Record listing, creation rules per plan, modification of sent fields only, state
// changes and batch deletion.

#include "SandboxApi.h"
#include "SandboxProcess.h"

#include <QtTest>

namespace {
// Plan 100 takes this line and plan 1000 refuses it with 3007, so a higher plan does not simply
// add lines to those of a lower one.
const QString Telecom = QStringLiteral("286736640");
// Refused on plan 100, accepted on 400 and 1000. createReplyCarriesNumbers() also uses it as a
// line other than the default.
const QString BeijingTelecom = QStringLiteral("286736657");
const QString SeoBaidu = QStringLiteral("805306512");
const QString Europe = QStringLiteral("570425344");

// Gives an empty string for a missing key and also for a value that is not a JSON string. It
// therefore reads the listing, where ids and TTLs are strings, but not the numbers in a create
// reply.
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}
} // namespace

// All tests share one sandbox, one login and one zone per plan, set up in initTestCase(). Records
// made by one test stay in its zone for the next, so tests use host names of their own, find
// records by id and compare counts with the count before. The usual path is create(), then a look
// through records() to see what was really stored. Zone 1 comes with the sandbox and is only read.
class TestRecords : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void listShape();
    void createRules_data();
    void createRules();
    void createReplyCarriesNumbers();
    void createFillsEmptyTtlAndMx_data();
    void createFillsEmptyTtlAndMx();
    void modifyChangesOnlySentFields();
    void pauseAndStart();
    void batchDeleteCodes();

private:
    QString createZone(const QString &name, const QString &plan);
    QJsonArray records(const QString &domainId);
    ApiResult create(const QString &domainId, const SandboxApi::Fields &fields);

    SandboxProcess m_sandbox;
    // A pointer because the client needs the base URL, which is asked of the sandbox after it has
    // started.
    QScopedPointer<SandboxApi> m_api;
    // Plan number to zone id. The data rows name a plan, and the tests look up the zone here since
    // the ids are known only at run time.
    QMap<QString, QString> m_zoneByPlan;
};

// The order matters: the client needs the started sandbox, and the zones need the login. The zones
// are called plan100.com, plan400.com and plan1000.com.
void TestRecords::initTestCase()
{
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.startupOutput()));
    m_api.reset(new SandboxApi(m_sandbox.baseUrl()));
    QVERIFY(m_api->login(m_sandbox.demoEmail(), m_sandbox.demoPassword()));
    for (const QString &plan : { QStringLiteral("100"), QStringLiteral("400"), QStringLiteral("1000") })
        m_zoneByPlan.insert(plan, createZone(QStringLiteral("plan%1.com").arg(plan), plan));
}

QString TestRecords::createZone(const QString &name, const QString &plan)
{
    const ApiResult result
        = m_api->call(QStringLiteral("/api/domain/create/"),
                      { { QStringLiteral("domain"), name }, { QStringLiteral("serviceID"), plan } });
    // The id comes as a string in this reply. If it is missing, text() returns an empty string,
    // which is then stored as the zone's id.
    return text(result.object(), "domainsID");
}

// Asks for one page of 999 records and ignores the reply code, so a refused call looks like an
// empty zone. A zone with more than 999 records would be cut off.
QJsonArray TestRecords::records(const QString &domainId)
{
    return m_api
        ->call(QStringLiteral("/api/record/list/"),
               { { QStringLiteral("domainID"), domainId },
                 { QStringLiteral("page"), QStringLiteral("1") },
                 { QStringLiteral("pageSize"), QStringLiteral("999") } })
        .object()
        .value(QStringLiteral("data"))
        .toArray();
}

// Fills in the client's defaults for fields the row leaves out.
ApiResult TestRecords::create(const QString &domainId, const SandboxApi::Fields &fields)
{
    // There is no default for `value`, so each caller gives one. Without `type` the record is an A
    // record on the default line "0".
    SandboxApi::Fields all {
        { QStringLiteral("domainID"), domainId },          { QStringLiteral("type"), QStringLiteral("A") },
        { QStringLiteral("viewID"), QStringLiteral("0") }, { QStringLiteral("host"), QStringLiteral("@") },
        { QStringLiteral("ttl"), QStringLiteral("600") },  { QStringLiteral("mx"), QStringLiteral("10") }
    };
    // insert() replaces the value of a key that is already there, so a row can also send an empty
    // string in place of a default. createFillsEmptyTtlAndMx() depends on that.
    for (auto it = fields.constBegin(); it != fields.constEnd(); ++it)
        all.insert(it.key(), it.value());
    return m_api->call(QStringLiteral("/api/record/create/"), all);
}

// Reads zone 1 as the sandbox delivers it, ten records of six types. A test that changed this zone
// would break the counts here.
void TestRecords::listShape()
{
    const ApiResult result = m_api->call(QStringLiteral("/api/record/list/"),
                                         { { QStringLiteral("domainID"), QStringLiteral("1") },
                                           { QStringLiteral("page"), QStringLiteral("1") },
                                           { QStringLiteral("pageSize"), QStringLiteral("999") } });
    QCOMPARE(result.code, 0);
    // Compared as a QJsonValue so that the type counts too: the number 10 would fail, only the
    // string "10" passes.
    QCOMPARE(result.object().value(QStringLiteral("recordCount")), QJsonValue(QStringLiteral("10")));
    const QJsonArray items = result.object().value(QStringLiteral("data")).toArray();
    QCOMPARE(items.size(), 10);
    QSet<QString> types;
    QSet<QString> lines;
    for (const QJsonValue &value : items) {
        const QJsonObject record = value.toObject();
        // The listing carries every field as a string, even ids, TTL and state. The create reply
        // sends the same fields as numbers, see createReplyCarriesNumbers().
        for (const char *key :
             { "recordID", "domains", "record", "type", "value", "TTL", "MX", "viewID", "state" })
            QVERIFY2(record.value(QLatin1String(key)).isString(), key);
        QCOMPARE(text(record, "domains"), QStringLiteral("bluefin.com"));
        types.insert(text(record, "type"));
        lines.insert(text(record, "viewID"));
    }
    QCOMPARE(types.size(), 6);
    QVERIFY(lines.size() >= 3);

    // Paging of records.
    const ApiResult second = m_api->call(QStringLiteral("/api/record/list/"),
                                         { { QStringLiteral("domainID"), QStringLiteral("1") },
                                           { QStringLiteral("page"), QStringLiteral("2") },
                                           { QStringLiteral("pageSize"), QStringLiteral("4") } });
    const QJsonArray page = second.object().value(QStringLiteral("data")).toArray();
    QCOMPARE(page.size(), 4);
    // Page 2 with four records a page skips (2 - 1) * 4 = 4 records, so it starts with index 4 of
    // the full listing. This also shows that both calls use the same order.
    QCOMPARE(text(page.first().toObject(), "recordID"), text(items.at(4).toObject(), "recordID"));

    QCOMPARE(m_api
                 ->call(QStringLiteral("/api/record/list/"),
                        { { QStringLiteral("domainID"), QStringLiteral("99999") } })
                 .code,
             2005);
    // A missing zone id has a code of its own, unlike the unknown id above, which gives 2005.
    QCOMPARE(m_api->call(QStringLiteral("/api/record/list/"), {}).code, 2013);
}

// Each row is one create call with the code it must return, 0 for accepted. Accepted records stay
// in the plan's zone while later rows run, so a new accepted row needs a host, line or value that
// does not clash with them. Refused rows store nothing, which is why several can share a host such
// as "ip".
void TestRecords::createRules_data()
{
    QTest::addColumn<QString>("plan");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("ttl");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("code");

    QTest::newRow("A on apex") << "100"
                               << "A"
                               << "@"
                               << "192.0.2.1"
                               << "600"
                               << "0" << 0;
    // The same host and type as the row before, but on another line and with another value, so the
    // two can stand side by side.
    QTest::newRow("A on carrier line") << "100"
                                       << "A"
                                       << "@"
                                       << "192.0.2.2"
                                       << "600" << Telecom << 0;
    QTest::newRow("lower-case type") << "400"
                                     << "a"
                                     << "low"
                                     << "192.0.2.3"
                                     << "600"
                                     << "0" << 0;
    // The value would be wrong for many types too, but the type is what gets reported.
    QTest::newRow("unknown type") << "400"
                                  << "SRV"
                                  << "www"
                                  << "x"
                                  << "600"
                                  << "0" << 3001;
    // The empty string replaces the default type A of create(), so the server really sees an empty
    // type.
    QTest::newRow("empty type") << "400"
                                << ""
                                << "www"
                                << "192.0.2.1"
                                << "600"
                                << "0" << 3001;
    QTest::newRow("host with space") << "400"
                                     << "A"
                                     << "bad host"
                                     << "192.0.2.1"
                                     << "600"
                                     << "0" << 3002;
    QTest::newRow("host empty label") << "400"
                                      << "A"
                                      << "a..b"
                                      << "192.0.2.1"
                                      << "600"
                                      << "0" << 3002;
    QTest::newRow("host hyphen end") << "400"
                                     << "A"
                                     << "bad-"
                                     << "192.0.2.1"
                                     << "600"
                                     << "0" << 3002;
    // The star counts as a wildcard only as the first label. Here it comes last and the host is
    // refused as malformed with 3002, not with the plan's 3005.
    QTest::newRow("star inside host") << "400"
                                      << "A"
                                      << "a.*"
                                      << "192.0.2.1"
                                      << "600"
                                      << "0" << 3002;
    // An underscore at the start of a label is allowed, as names such as this one need it.
    QTest::newRow("service label") << "400"
                                   << "TXT"
                                   << "_dmarc"
                                   << "v=DMARC1; p=none"
                                   << "600"
                                   << "0" << 0;
    // The host is well formed and just not part of this plan, hence 3005. The next two rows show
    // the star accepted on the plans 400 and 1000.
    QTest::newRow("wildcard on free plan") << "100"
                                           << "A"
                                           << "*"
                                           << "192.0.2.1"
                                           << "600"
                                           << "0" << 3005;
    QTest::newRow("wildcard on full plan") << "400"
                                           << "A"
                                           << "*"
                                           << "192.0.2.1"
                                           << "600"
                                           << "0" << 0;
    QTest::newRow("wildcard below name") << "1000"
                                         << "A"
                                         << "*.dev"
                                         << "192.0.2.1"
                                         << "600"
                                         << "0" << 0;
    QTest::newRow("A not an address") << "400"
                                      << "A"
                                      << "ip"
                                      << "192.0.2"
                                      << "600"
                                      << "0" << 3013;
    // The largest octet is 255, so 256 is the first value that must fail.
    QTest::newRow("A octet too big") << "400"
                                     << "A"
                                     << "ip"
                                     << "192.0.2.256"
                                     << "600"
                                     << "0" << 3013;
    QTest::newRow("A with IPv6") << "400"
                                 << "A"
                                 << "ip"
                                 << "2001:db8::1"
                                 << "600"
                                 << "0" << 3013;
    // An empty value has a code of its own, 3012, so it is told apart from an address that is
    // wrong, 3013.
    QTest::newRow("empty value") << "400"
                                 << "A"
                                 << "ip"
                                 << ""
                                 << "600"
                                 << "0" << 3012;
    QTest::newRow("AAAA") << "400"
                          << "AAAA"
                          << "v6"
                          << "2001:db8::1"
                          << "600"
                          << "0" << 0;
    // A bad value gives 3013 only for type A. For AAAA, and for CNAME and MX below, it is 3003.
    QTest::newRow("AAAA with IPv4") << "400"
                                    << "AAAA"
                                    << "v6"
                                    << "192.0.2.1"
                                    << "600"
                                    << "0" << 3003;
    QTest::newRow("AAAA garbage") << "400"
                                  << "AAAA"
                                  << "v6"
                                  << "2001:db8::g"
                                  << "600"
                                  << "0" << 3003;
    // The trailing dot of a fully qualified name is accepted; the MX row below shows that the dot
    // is not required.
    QTest::newRow("CNAME") << "400"
                           << "CNAME"
                           << "alias"
                           << "target.example.net."
                           << "600"
                           << "0" << 0;
    // An address has dots like a host name, so it must be refused as an address and not by
    // counting labels. The next row covers a name of one label.
    QTest::newRow("CNAME to an address") << "400"
                                         << "CNAME"
                                         << "alias2"
                                         << "192.0.2.1"
                                         << "600"
                                         << "0" << 3003;
    QTest::newRow("CNAME single label") << "400"
                                        << "CNAME"
                                        << "alias2"
                                        << "target"
                                        << "600"
                                        << "0" << 3003;
    QTest::newRow("MX") << "400"
                        << "MX"
                        << "@"
                        << "mx.example.net"
                        << "600"
                        << "0" << 0;
    QTest::newRow("MX bad target") << "400"
                                   << "MX"
                                   << "@"
                                   << "mx example"
                                   << "600"
                                   << "0" << 3003;
    QTest::newRow("NS") << "400"
                        << "NS"
                        << "sub"
                        << "ns1.example.net"
                        << "600"
                        << "0" << 0;
    // 255 bytes is the longest accepted text; the next row has one byte more and gets 3004.
    QTest::newRow("TXT 255 bytes") << "400"
                                   << "TXT"
                                   << "t255" << QString(255, QLatin1Char('x')) << "600"
                                   << "0" << 0;
    QTest::newRow("TXT 256 bytes") << "400"
                                   << "TXT"
                                   << "t256" << QString(256, QLatin1Char('x')) << "600"
                                   << "0" << 3004;
    // Shows that the limit counts bytes and not characters. The character takes three bytes in
    // UTF-8, so 86 of them make 258 bytes, while 85 would make 255 and still fit.
    QTest::newRow("TXT 86 Chinese chars") << "400"
                                          << "TXT"
                                          << "tzh" << QString(86, QChar(0x4E2D)) << "600"
                                          << "0" << 3004;
    // The smallest TTL depends on the plan. 599 is one below what plan 100 allows; plan 400 takes
    // 60 and refuses 59, and plan 1000 takes even 1.
    QTest::newRow("TTL under free floor") << "100"
                                          << "A"
                                          << "ttl"
                                          << "192.0.2.1"
                                          << "599"
                                          << "0" << 3014;
    QTest::newRow("TTL 60 on full plan") << "400"
                                         << "A"
                                         << "ttl"
                                         << "192.0.2.1"
                                         << "60"
                                         << "0" << 0;
    QTest::newRow("TTL 59 on full plan") << "400"
                                         << "A"
                                         << "ttl2"
                                         << "192.0.2.1"
                                         << "59"
                                         << "0" << 3014;
    QTest::newRow("TTL 1 on business plan") << "1000"
                                            << "A"
                                            << "ttl"
                                            << "192.0.2.1"
                                            << "1"
                                            << "0" << 0;
    // Text in place of a number is a malformed parameter with code 3, not a TTL under the floor,
    // which would be 3014.
    QTest::newRow("TTL not a number") << "1000"
                                      << "A"
                                      << "ttl2"
                                      << "192.0.2.1"
                                      << "soon"
                                      << "0" << 3;
    // The same line is accepted on plan 400 in the next row, so the refusal comes from the plan
    // and not from the line.
    QTest::newRow("province line on free plan") << "100"
                                                << "A"
                                                << "bj"
                                                << "192.0.2.1"
                                                << "600" << BeijingTelecom << 3007;
    QTest::newRow("province line on full plan") << "400"
                                                << "A"
                                                << "bj"
                                                << "192.0.2.1"
                                                << "600" << BeijingTelecom << 0;
    QTest::newRow("crawler line on full plan") << "400"
                                               << "A"
                                               << "seo"
                                               << "192.0.2.1"
                                               << "600" << SeoBaidu << 0;
    QTest::newRow("province line on business plan") << "1000"
                                                    << "A"
                                                    << "bj"
                                                    << "192.0.2.1"
                                                    << "600" << BeijingTelecom << 0;
    // The line that plan 100 accepts near the top of this table is refused here, although the
    // province line in the row before is fine.
    QTest::newRow("carrier line on business plan") << "1000"
                                                   << "A"
                                                   << "ct"
                                                   << "192.0.2.1"
                                                   << "600" << Telecom << 3007;
    QTest::newRow("region line on business plan") << "1000"
                                                  << "A"
                                                  << "eu"
                                                  << "192.0.2.1"
                                                  << "600" << Europe << 0;
    QTest::newRow("unknown line") << "400"
                                  << "A"
                                  << "x"
                                  << "192.0.2.1"
                                  << "600"
                                  << "12345" << 3007;
    // Unlike the TTL, a line that is not a number gets the same code as an unknown number, 3007
    // and not 3.
    QTest::newRow("line not a number") << "400"
                                       << "A"
                                       << "x"
                                       << "192.0.2.1"
                                       << "600"
                                       << "默认" << 3007;
}

// Sends one row and checks the code. For an accepted row it also looks for the new record in the
// zone's listing, so a reply of 0 without a stored record fails.
void TestRecords::createRules()
{
    QFETCH(QString, plan);
    QFETCH(QString, type);
    QFETCH(QString, host);
    QFETCH(QString, value);
    QFETCH(QString, ttl);
    QFETCH(QString, line);
    QFETCH(int, code);
    const ApiResult result = create(m_zoneByPlan.value(plan),
                                    { { QStringLiteral("type"), type },
                                      { QStringLiteral("host"), host },
                                      { QStringLiteral("value"), value },
                                      { QStringLiteral("ttl"), ttl },
                                      { QStringLiteral("viewID"), line } });
    QCOMPARE(result.code, code);
    // Only the beginning of the message is compared, so the minimum that a plan allows is not
    // fixed here.
    if (code == 3014)
        QVERIFY(result.message.startsWith(QStringLiteral("当前版本限制TTL最小必须是")));
    // A refused row has no record to look for, so the test ends here.
    if (code != 0)
        return;
    // The create reply has the id as a number and the listing as a string. Going through toInt()
    // and QString::number() gives the form that can be compared.
    const QString id = QString::number(result.object().value(QStringLiteral("recordID")).toInt());
    bool listed = false;
    for (const QJsonValue &record : records(m_zoneByPlan.value(plan)))
        listed = listed || text(record.toObject(), "recordID") == id;
    QVERIFY(listed);
}

// The stored values are looked at only when the code is 0; refused rows carry zeros to fill the
// columns. All rows run on plan 400, where an empty TTL becomes 600 and not the smallest allowed
// value, 60.
void TestRecords::createFillsEmptyTtlAndMx_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("ttl");
    QTest::addColumn<QString>("mx");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("storedTtl");
    QTest::addColumn<int>("storedMx");

    // A new row saved with both fields empty sends them empty.
    // An MX priority only means something on an MX record.
    QTest::newRow("A, both empty") << "A"
                                   << "192.0.2.31"
                                   << ""
                                   << "" << 0 << 600 << 0;
    QTest::newRow("MX, both empty") << "MX"
                                    << "mx9.example.com."
                                    << ""
                                    << "" << 0 << 600 << 10;
    // A blank counts as empty, so the result is the same as in the row before.
    QTest::newRow("MX, blanks only") << "MX"
                                     << "mx8.example.com."
                                     << " "
                                     << " " << 0 << 600 << 10;
    QTest::newRow("MX, given") << "MX"
                               << "mx7.example.com."
                               << "3600"
                               << "5" << 0 << 3600 << 5;
    // The batch add job sends the MX field as it stands: "-" for a type other than MX.
    QTest::newRow("A, MX placeholder") << "A"
                                       << "192.0.2.33"
                                       << "600"
                                       << "-" << 0 << 600 << 0;
    // The blanks around the dash are ignored, and the priority becomes 10 as for an empty field.
    // For an A record the dash gives 0.
    QTest::newRow("MX, MX placeholder") << "MX"
                                        << "mx6.example.com."
                                        << "600"
                                        << " - " << 0 << 600 << 10;
    // Only a single dash is the placeholder. Two dashes are taken for a number that cannot be read
    // and give code 3.
    QTest::newRow("MX not a number") << "MX"
                                     << "mx5.example.com."
                                     << "600"
                                     << "--" << 3 << 0 << 0;
    QTest::newRow("TTL not a number") << "A"
                                      << "192.0.2.32"
                                      << "soon"
                                      << "" << 3 << 0 << 0;
}

// Accepted rows share the host "blank", which works because their values differ; the same record
// twice would be refused with 3008.
void TestRecords::createFillsEmptyTtlAndMx()
{
    QFETCH(QString, type);
    QFETCH(QString, value);
    QFETCH(QString, ttl);
    QFETCH(QString, mx);
    QFETCH(int, code);
    QFETCH(int, storedTtl);
    QFETCH(int, storedMx);
    const QString zone = m_zoneByPlan.value(QStringLiteral("400"));
    const ApiResult result = create(zone,
                                    { { QStringLiteral("type"), type },
                                      { QStringLiteral("host"), QStringLiteral("blank") },
                                      { QStringLiteral("value"), value },
                                      { QStringLiteral("ttl"), ttl },
                                      { QStringLiteral("mx"), mx } });
    QCOMPARE(result.code, code);
    if (code != 0)
        return;
    const int id = result.object().value(QStringLiteral("recordID")).toInt();
    // Stays empty when the new id is not in the listing. text() then returns empty strings and the
    // comparisons below fail, so a lost record is noticed.
    QJsonObject stored;
    for (const QJsonValue &record : records(zone)) {
        if (text(record.toObject(), "recordID") == QString::number(id))
            stored = record.toObject();
    }
    QCOMPARE(text(stored, "TTL"), QString::number(storedTtl));
    QCOMPARE(text(stored, "MX"), QString::number(storedMx));
}

// Checks the types and the normalised values in the reply to a create, then uses the new record to
// try the rules on clashing records. Those calls build on each other and must keep their order.
void TestRecords::createReplyCarriesNumbers()
{
    const QString zone = m_zoneByPlan.value(QStringLiteral("400"));
    // Host and value are sent in mixed case, and the reply must have both in lower case.
    const ApiResult result = create(zone,
                                    { { QStringLiteral("type"), QStringLiteral("MX") },
                                      { QStringLiteral("host"), QStringLiteral("Mail") },
                                      { QStringLiteral("value"), QStringLiteral("MX2.Example.NET") },
                                      { QStringLiteral("ttl"), QStringLiteral("3600") },
                                      { QStringLiteral("mx"), QStringLiteral("5") },
                                      { QStringLiteral("viewID"), BeijingTelecom } });
    QCOMPARE(result.code, 0);
    const QJsonObject record = result.object();
    for (const char *key : { "recordID", "TTL", "MX", "viewID", "state" })
        QVERIFY2(record.value(QLatin1String(key)).isDouble(), key);
    // toInt() gives 0 for a missing value, so a positive number also shows that the id is there.
    QVERIFY(record.value(QStringLiteral("recordID")).toInt() > 0);
    QCOMPARE(record.value(QStringLiteral("TTL")).toInt(), 3600);
    QCOMPARE(record.value(QStringLiteral("MX")).toInt(), 5);
    QCOMPARE(record.value(QStringLiteral("viewID")).toInt(), BeijingTelecom.toInt());
    QCOMPARE(record.value(QStringLiteral("state")).toInt(), 0);
    QCOMPARE(text(record, "record"), QStringLiteral("mail"));
    QCOMPARE(text(record, "value"), QStringLiteral("mx2.example.net"));

    // A CNAME may not share host and line with another record, in either order,
    // and the same record may not be there twice.
    QCOMPARE(create(zone,
                    { { QStringLiteral("type"), QStringLiteral("CNAME") },
                      { QStringLiteral("host"), QStringLiteral("mail") },
                      { QStringLiteral("value"), QStringLiteral("other.example.net") },
                      { QStringLiteral("viewID"), BeijingTelecom } })
                 .code,
             3008);
    // No viewID is given, so create() puts the record on line "0". The MX record is on another
    // line, hence no clash; the A record after it lands on the same line as this CNAME and is
    // refused.
    QCOMPARE(create(zone,
                    { { QStringLiteral("type"), QStringLiteral("CNAME") },
                      { QStringLiteral("host"), QStringLiteral("mail") },
                      { QStringLiteral("value"), QStringLiteral("other.example.net") } })
                 .code,
             0);
    QCOMPARE(create(zone,
                    { { QStringLiteral("type"), QStringLiteral("A") },
                      { QStringLiteral("host"), QStringLiteral("mail") },
                      { QStringLiteral("value"), QStringLiteral("192.0.2.9") } })
                 .code,
             3008);
    QCOMPARE(create(zone,
                    { { QStringLiteral("host"), QStringLiteral("dup") },
                      { QStringLiteral("value"), QStringLiteral("192.0.2.9") } })
                 .code,
             0);
    QCOMPARE(create(zone,
                    { { QStringLiteral("host"), QStringLiteral("dup") },
                      { QStringLiteral("value"), QStringLiteral("192.0.2.9") } })
                 .code,
             3008);
    // Two A records may share host and line as long as their values differ.
    QCOMPARE(create(zone,
                    { { QStringLiteral("host"), QStringLiteral("dup") },
                      { QStringLiteral("value"), QStringLiteral("192.0.2.10") } })
                 .code,
             0);
}

// Edits one record in several steps and reads it back from the listing after each. The steps
// depend on what the earlier ones left, down to the last change of type.
void TestRecords::modifyChangesOnlySentFields()
{
    const QString zone = m_zoneByPlan.value(QStringLiteral("400"));
    // TTL and line differ from the defaults of create(), so a modify call that reset unsent fields
    // to the defaults would show up below.
    const ApiResult created = create(zone,
                                     { { QStringLiteral("host"), QStringLiteral("edit") },
                                       { QStringLiteral("value"), QStringLiteral("192.0.2.50") },
                                       { QStringLiteral("ttl"), QStringLiteral("900") },
                                       { QStringLiteral("viewID"), SeoBaidu } });
    QCOMPARE(created.code, 0);
    const QString id = QString::number(created.object().value(QStringLiteral("recordID")).toInt());
    // Reads the listing anew on each call, so it shows what is stored and not what a reply claims.
    // It returns an empty object when the record is gone.
    auto current = [this, &zone, &id]() {
        for (const QJsonValue &record : records(zone)) {
            if (text(record.toObject(), "recordID") == id)
                return record.toObject();
        }
        return QJsonObject();
    };
    // Takes just the fields to change, whose names begin with "new", and adds the ids of zone and
    // record. Only the code is returned; the stored record is read with current().
    auto modify = [this, &zone, &id](const SandboxApi::Fields &changes) {
        SandboxApi::Fields fields = changes;
        fields.insert(QStringLiteral("domainID"), zone);
        fields.insert(QStringLiteral("recordID"), id);
        return m_api->call(QStringLiteral("/api/record/modify/"), fields).code;
    };

    QCOMPARE(modify({ { QStringLiteral("newvalue"), QStringLiteral("192.0.2.51") } }), 0);
    QJsonObject record = current();
    QCOMPARE(text(record, "value"), QStringLiteral("192.0.2.51"));
    QCOMPARE(text(record, "record"), QStringLiteral("edit"));
    QCOMPARE(text(record, "TTL"), QStringLiteral("900"));
    QCOMPARE(text(record, "viewID"), SeoBaidu);
    QCOMPARE(text(record, "type"), QStringLiteral("A"));

    QCOMPARE(modify({ { QStringLiteral("newttl"), QStringLiteral("120") },
                      { QStringLiteral("newhost"), QStringLiteral("edited") } }),
             0);
    record = current();
    QCOMPARE(text(record, "TTL"), QStringLiteral("120"));
    QCOMPARE(text(record, "record"), QStringLiteral("edited"));
    QCOMPARE(text(record, "value"), QStringLiteral("192.0.2.51"));

    // A change that breaks a rule is refused and changes nothing.
    QCOMPARE(modify({ { QStringLiteral("newtype"), QStringLiteral("CNAME") } }), 3003);
    // An unknown type gives 3011 when modifying but 3001 when creating.
    QCOMPARE(modify({ { QStringLiteral("newtype"), QStringLiteral("PTR") } }), 3011);
    // The TTL alone would be valid. It must not be stored either, because the value sent with it
    // is wrong: a change is taken as a whole or not at all.
    QCOMPARE(modify({ { QStringLiteral("newvalue"), QStringLiteral("300.1.1.1") },
                      { QStringLiteral("newttl"), QStringLiteral("600") } }),
             3013);
    QCOMPARE(modify({ { QStringLiteral("newviewID"), QStringLiteral("12345") } }), 3007);
    // Compares all fields of the record with the copy from before the four refused calls.
    QCOMPARE(current(), record);

    // The batch edit job sends the new MX field as it stands: "-" keeps the priority.
    QCOMPARE(modify({ { QStringLiteral("newvalue"), QStringLiteral("192.0.2.52") },
                      { QStringLiteral("newmx"), QStringLiteral("-") },
                      { QStringLiteral("newttl"), QStringLiteral("600") } }),
             0);
    record = current();
    QCOMPARE(text(record, "value"), QStringLiteral("192.0.2.52"));
    QCOMPARE(text(record, "TTL"), QStringLiteral("600"));
    QCOMPARE(modify({ { QStringLiteral("newmx"), QStringLiteral("ten") } }), 3);
    QCOMPARE(current(), record);

    // The type alone was refused above, since the old address is no target for a CNAME. Sent
    // together with a fitting value it passes, so the record is checked as it would be after the
    // change.
    QCOMPARE(modify({ { QStringLiteral("newtype"), QStringLiteral("CNAME") },
                      { QStringLiteral("newvalue"), QStringLiteral("edge.example.net") } }),
             0);
    QCOMPARE(text(current(), "type"), QStringLiteral("CNAME"));

    // An MX record changed with the placeholder keeps its priority.
    const ApiResult mx = create(zone,
                                { { QStringLiteral("type"), QStringLiteral("MX") },
                                  { QStringLiteral("host"), QStringLiteral("mailedit") },
                                  { QStringLiteral("value"), QStringLiteral("mx3.example.com.") },
                                  { QStringLiteral("mx"), QStringLiteral("20") } });
    // The priority is 20 and not the default 10, so a placeholder that reset it to the default
    // would be noticed at the end.
    QCOMPARE(mx.code, 0);
    const QString mxId = QString::number(mx.object().value(QStringLiteral("recordID")).toInt());
    QCOMPARE(m_api
                 ->call(QStringLiteral("/api/record/modify/"),
                        { { QStringLiteral("domainID"), zone },
                          { QStringLiteral("recordID"), mxId },
                          { QStringLiteral("newmx"), QStringLiteral("-") },
                          { QStringLiteral("newvalue"), QStringLiteral("mx4.example.com.") } })
                 .code,
             0);
    for (const QJsonValue &stored : records(zone)) {
        if (text(stored.toObject(), "recordID") == mxId)
            QCOMPARE(text(stored.toObject(), "MX"), QStringLiteral("20"));
    }

    QCOMPARE(m_api
                 ->call(QStringLiteral("/api/record/modify/"),
                        { { QStringLiteral("domainID"), zone },
                          { QStringLiteral("recordID"), QStringLiteral("999999") },
                          { QStringLiteral("newvalue"), QStringLiteral("192.0.2.1") } })
                 .code,
             3010);
}

// Follows one record through pause, start and removal. Each check reads the state from the
// listing, since a code of 0 alone does not show that anything changed.
void TestRecords::pauseAndStart()
{
    const QString zone = m_zoneByPlan.value(QStringLiteral("100"));
    const ApiResult created = create(zone,
                                     { { QStringLiteral("host"), QStringLiteral("toggle") },
                                       { QStringLiteral("value"), QStringLiteral("192.0.2.77") } });
    QCOMPARE(created.code, 0);
    const QString id = QString::number(created.object().value(QStringLiteral("recordID")).toInt());
    // An empty string means that the record is no longer listed, which is how the removal is
    // checked further down.
    auto state = [this, &zone, &id]() {
        for (const QJsonValue &record : records(zone)) {
            if (text(record.toObject(), "recordID") == id)
                return text(record.toObject(), "state");
        }
        return QString();
    };
    const SandboxApi::Fields target { { QStringLiteral("domainID"), zone },
                                      { QStringLiteral("recordID"), id } };
    QCOMPARE(m_api->call(QStringLiteral("/api/record/pause/"), target).code, 0);
    // A paused record has state "2" and a running one "0", the state a new record starts with.
    QCOMPARE(state(), QStringLiteral("2"));
    QCOMPARE(m_api->call(QStringLiteral("/api/record/start/"), target).code, 0);
    QCOMPARE(state(), QStringLiteral("0"));
    QCOMPARE(m_api->call(QStringLiteral("/api/record/remove/"), target).code, 0);
    QCOMPARE(state(), QString());
    // After the removal the same ids lead to 3010, the code for an unknown record.
    QCOMPARE(m_api->call(QStringLiteral("/api/record/pause/"), target).code, 3010);
    // A record of another zone is not reachable through this one.
    QCOMPARE(m_api
                 ->call(QStringLiteral("/api/record/pause/"),
                        { { QStringLiteral("domainID"), zone },
                          { QStringLiteral("recordID"), QStringLiteral("1") } })
                 .code,
             3010);
}

// One call with good and bad ids mixed: each id gets a result of its own, and a bad one must not
// stop those after it.
void TestRecords::batchDeleteCodes()
{
    const QString zone = m_zoneByPlan.value(QStringLiteral("1000"));
    QStringList ids;
    for (const char *host : { "b1", "b2" }) {
        const ApiResult created = create(zone,
                                         { { QStringLiteral("host"), QLatin1String(host) },
                                           { QStringLiteral("value"), QStringLiteral("192.0.2.1") } });
        QCOMPARE(created.code, 0);
        ids.append(QString::number(created.object().value(QStringLiteral("recordID")).toInt()));
    }
    // Taken after the two creates. The zone still holds records from createRules(), so only the
    // difference means something.
    const int before = records(zone).size();
    // The order is own, foreign, own, unknown. The second own id comes after a refused one, so the
    // test would notice if the deletion stopped at the first error.
    const QString sent = QStringList { ids[0], QStringLiteral("1"), ids[1], QStringLiteral("999999") }.join(
        QLatin1Char(','));
    const ApiResult result
        = m_api->call(QStringLiteral("/api/record/batchdelete/"),
                      { { QStringLiteral("domainID"), zone }, { QStringLiteral("recordID"), sent } });
    // The call as a whole succeeds although two ids are refused; their errors appear only in the
    // items.
    QCOMPARE(result.code, 0);
    const QJsonArray items = result.array();
    QCOMPARE(items.size(), 4);
    // The items must come back in the order sent. A record of another zone gets the same 3010 as
    // one that does not exist.
    const QList<QPair<QString, int>> expected {
        { ids[0], 0 }, { QStringLiteral("1"), 3010 }, { ids[1], 0 }, { QStringLiteral("999999"), 3010 }
    };
    for (int i = 0; i < items.size(); ++i) {
        const QJsonObject item = items.at(i).toObject();
        QCOMPARE(text(item, "recordID"), expected[i].first);
        // In these items the code is a number while the record id is a string; text() above would
        // return an empty string for a numeric id.
        QVERIFY(item.value(QStringLiteral("code")).isDouble());
        QCOMPARE(item.value(QStringLiteral("code")).toInt(), expected[i].second);
    }
    // Exactly the two records made above are gone, so the refused ids removed nothing from this
    // zone.
    QCOMPARE(records(zone).size(), before - 2);
    // Record 1 belongs to another zone and is still there.
    QCOMPARE(text(records(QStringLiteral("1")).first().toObject(), "recordID"), QStringLiteral("1"));
}

// Creates a QCoreApplication and runs the tests without a GUI. The moc file is included after it
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRecords)
#include "tst_records.moc"
