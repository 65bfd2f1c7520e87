// The scan of a domain-list page: which replies it reads without parsing them,
// and that for those it finds what the client's full read of the reply finds.
#include "ApiFixture.h"
#include "DomainPageScan.h"
#include "ScriptedServer.h"
#include "User.h"

#include <QtTest>

using Entries = QVector<DomainPageScan::Entry>;
// Needed for Entries to travel through a test column and QFETCH.
Q_DECLARE_METATYPE(Entries)

class DomainPageScanTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void replies_data();
    void replies();
    void deepNestingIsLeftToTheFullRead();

private:
    ScriptedServer server;
};

void DomainPageScanTest::init()
{
    // Runs before each data row as well, so every reply is tried from a freshly reset server and
    // user.
    server.reset();
    ApiFixture::resetUser(server);
}

void DomainPageScanTest::replies_data()
{
    QTest::addColumn<QByteArray>("reply");
    // Says whether the scan must accept the reply. The expected entries matter only when it does,
    // so the refused rows share one empty list.
    QTest::addColumn<bool>("plain");
    QTest::addColumn<Entries>("entries"); // when plain

    // The ID is text while the plan is a bare number. The other two fields must be passed over
    // without effect.
    const QByteArray entry = R"({"domains":"a.com","domainsID":"7","nsGroupID":300,"record":"1"})";
    // Puts the given list text into a successful reply, so a row spells out only the entries it is
    // about.
    const auto page = [](const QByteArray &list) {
        return R"({"code":0,"data":{"recordCount":"90","data":[)" + list + R"(]}})";
    };

    // What the service sends, and the variations the plain form allows.
    QTest::newRow("service page") << page(entry + "," + R"({"domainsID":"8","nsGroupID":"1000"})") << true
                                  << Entries { { 7, 300 }, { 8, 1000 } };
    // An empty list is a proper result: the scan succeeds with no entries, which differs from a
    // refusal.
    QTest::newRow("empty list") << page("") << true << Entries {};
    QTest::newRow("whitespace everywhere")
        << QByteArray(" \r\n{ \"code\" :\t0 , \"data\" : { \"data\" : [ { \"domainsID\" : \"3\" } ] } }\n ")
        << true << Entries { { 3, 100 } };
    // Missing fields get defaults, 0 for the ID and 100 for the plan. The entry is still reported,
    // so the result keeps one item per list element.
    QTest::newRow("no plan, no ID") << page(R"({"domains":"x.com"})") << true << Entries { { 0, 100 } };
    QTest::newRow("leading zeros in an ID")
        << page(R"({"domainsID":"0007","nsGroupID":"0300"})") << true << Entries { { 7, 300 } };
    // A plan of 0 that is present must stay 0 and not be taken for a missing one, which would turn
    // into 100.
    QTest::newRow("plan 0") << page(R"({"domainsID":"1","nsGroupID":0})") << true << Entries { { 1, 0 } };
    // The brackets inside the string must not count as nesting, and the inner domainsID belongs to
    // another object. As a number it would get the reply refused if it were read as the ID of the
    // entry.
    QTest::newRow("other fields of every kind")
        << QByteArray(R"({"message":"ok","code":0,"extra":[1,-2,true,false,null,{"a":[]}],)"
                      R"("data":{"x":{"y":{"z":"~!@#$%^&*()_+{}[]:;'<>,./?"}},"data":[)"
                      R"({"domainsID":"5","w":-0,"v":{"domainsID":5},"nsGroupID":200,"n":null}]}})")
        << true << Entries { { 5, 200 } };
    QTest::newRow("UTF-8 in strings") << QByteArray(
        R"({"code":0,"message":"成功","data":{"data":[{"domains":"例子.中国","名":"😀é","domainsID":"2"}]}})")
                                      << true << Entries { { 2, 100 } };
    // Keys count only at their own level: this "code":2 sits inside an entry and does not make the
    // reply a failed one.
    QTest::newRow("keys that are read, repeated elsewhere")
        << page(R"({"domainsID":"4","data":{"data":[1]},"code":2})") << true << Entries { { 4, 100 } };

    // Everything else goes to the full read, whether that accepts it or not.
    const Entries none;
    // Only the bare number 0 passes as the code. Text, a fraction or a missing code is refused
    // even where another reader might see the same value.
    QTest::newRow("code 1") << QByteArray(R"({"code":1,"data":{"data":[]}})") << false << none;
    QTest::newRow("code as text") << QByteArray(R"({"code":"0","data":{"data":[]}})") << false << none;
    QTest::newRow("code 0.0") << QByteArray(R"({"code":0.0,"data":{"data":[]}})") << false << none;
    QTest::newRow("no code") << QByteArray(R"({"data":{"data":[]}})") << false << none;
    // Which of two equal keys counts depends on the reader, so a repeated key that matters is
    // refused, even when both values agree as here.
    QTest::newRow("code twice") << QByteArray(R"({"code":0,"code":0,"data":{"data":[]}})") << false << none;
    QTest::newRow("no list") << QByteArray(R"({"code":0,"data":{"recordCount":"1"}})") << false << none;
    QTest::newRow("data not an object") << QByteArray(R"({"code":0,"data":[]})") << false << none;
    QTest::newRow("list twice") << QByteArray(R"({"code":0,"data":{"data":[],"data":[]}})") << false << none;
    QTest::newRow("entry not an object") << page(R"("7")") << false << none;
    QTest::newRow("ID twice") << page(R"({"domainsID":"1","domainsID":"2"})") << false << none;
    QTest::newRow("plan twice") << page(R"({"nsGroupID":1,"nsGroupID":2})") << false << none;
    QTest::newRow("ID as a number") << page(R"({"domainsID":7})") << false << none;
    // Nine digits always fit a signed 32-bit integer, whose largest value is 2147483647; ten
    // digits may not.
    QTest::newRow("ID of ten digits") << page(R"({"domainsID":"1234567890"})") << false << none;
    QTest::newRow("empty ID") << page(R"({"domainsID":""})") << false << none;
    QTest::newRow("negative plan") << page(R"({"nsGroupID":-5})") << false << none;
    QTest::newRow("plan with a fraction") << page(R"({"nsGroupID":300.0})") << false << none;
    QTest::newRow("plan as other text") << page(R"({"nsGroupID":"3a"})") << false << none;
    // With an escape, the bytes in the reply are no longer the text itself, and the quote after
    // the backslash does not end the string.
    QTest::newRow("escape in a string") << page(R"({"domains":"a\"b.com","domainsID":"1"})") << false << none;
    // UTF-8 that does not decode cleanly, or characters a reader may treat apart.
    for (const char *bytes : { "\xC0\x80", "\xE4\xBD", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80",
                               "\x80", "\xEF\xBF\xBF", "\xEF\xB7\x90", "\xEF\xBF\xBD", "\xEF\xBB\xBF" }) {
        // The row name shows the bytes in hex, for example "string with c0 80", since they may not
        // be printable. The raw bytes go into a field that the scan does not report, so skipped
        // strings are checked as well.
        QTest::addRow("string with %s", QByteArray(bytes).toHex(' ').constData())
            << page(R"({"domains":")" + QByteArray(bytes) + R"(","domainsID":"1"})") << false << none;
    }
    QTest::newRow("number with exponent") << page(R"({"ttl":1e3,"domainsID":"1"})") << false << none;
    // Any number of up to fifteen digits is exact in a double, but not every one of sixteen. The
    // limit applies to fields that are skipped, too.
    QTest::newRow("number of sixteen digits") << page(R"({"n":1234567890123456})") << false << none;
    QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + page(entry) << false << none;
    QTest::newRow("trailing comma") << page(entry + ",") << false << none;
    QTest::newRow("text after the end") << page(entry) + "x" << false << none;
    // Only the last closing brace is missing. The entry has been read in full by then, so the scan
    // may not report success before it has seen the end.
    QTest::newRow("cut short") << page(entry).chopped(1) << false << none;
    QTest::newRow("bare word") << page(R"({"flag":yes})") << false << none;
    // Not a raw string, so that \t becomes a real tab character, which JSON does not allow
    // unescaped inside a string.
    QTest::newRow("tab inside a string") << page("{\"domains\":\"a\tb\"}") << false << none;
}

void DomainPageScanTest::replies()
{
    QFETCH(QByteArray, reply);
    QFETCH(bool, plain);
    QFETCH(Entries, entries);

    Entries scanned;
    QCOMPARE(DomainPageScan::scan(reply, scanned), plain);
    // After a refusal the contents of scanned are not checked, so callers should not rely on them.
    if (!plain)
        return;
    QCOMPARE(scanned, entries);
    // The client's own full read of the same reply finds the same.
    server.enqueue("/api/domain/list/", Reply::json(reply));
    // The reply has to be queued before the request. Scan and full read are held against the same
    // expected entries, so a change to a default or a conversion has to be made in both.
    QJsonValue data;
    QVERIFY(g_user.doAPI(QStringLiteral("/api/domain/list/"), PostMap(), data));
    QCOMPARE(DomainPageScan::entriesOf(data), entries);
}

void DomainPageScanTest::deepNestingIsLeftToTheFullRead()
{
    // Gives valid JSON at any depth, with the arrays in a field the scan has no use for, so depth
    // alone decides the outcome.
    const auto nested = [](int depth) {
        return R"({"code":0,"x":)" + QByteArray(depth, '[') + QByteArray(depth, ']')
            + R"(,"data":{"data":[]}})";
    };
    Entries scanned;
    // The arrays lie inside the outer object, which adds one more level. The two depths only
    // bracket the limit, 60 being accepted and 100 refused; its exact value is not fixed here.
    QVERIFY(DomainPageScan::scan(nested(60), scanned));
    QVERIFY(!DomainPageScan::scan(nested(100), scanned));
}

QTEST_MAIN(DomainPageScanTest)
#include "tst_domainpagescan.moc"
