// The signed form transport: body, signature and the classification of every
// kind of reply (the two watchdog limits are in tst_transport_watchdog).
#include "ApiFixture.h"
#include "ModalBoxHelper.h"
#include "ScriptedServer.h"
#include "User.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTcpServer>
#include <QtTest>

using FieldList = QList<QPair<QByteArray, QString>>;
// Needed for the type to serve as a test data column. The alias is needed too: the comma in the
// full type would split it into two macro arguments.
Q_DECLARE_METATYPE(FieldList)

namespace {

// Expected for replies that arrive but hold no usable code, as lastError and mostly also as the
// text of the box.
const QString unreadable = QStringLiteral("服务器返回错误,请检查网络. 错误码:L366");

QByteArray md5Hex(const QByteArray &text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex();
}

// A local port that nothing listens on.
quint16 closedPort()
{
    // Port 0 lets the system pick a free port. Once the probe is closed, a connection to it is
    // refused.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

} // namespace

// All tests go through the global g_user and one scripted server, so init resets both before each
// test function and each data row.
class TransportTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void body_data();
    void body();
    void withoutTimeStamp();
    void classification_data();
    void classification();
    void refusedConnection();
    void overloadsInvokableByName();

private:
    ScriptedServer server;
};

void TransportTest::init()
{
    server.reset();
    ApiFixture::resetUser(server);
}

void TransportTest::body_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("secret");
    QTest::addColumn<FieldList>("fields");
    // The field names in the order they must arrive. They are sorted by character code with the
    // hash always last, outside the sorting, because it signs what precedes it.
    QTest::addColumn<QStringList>("names");

    const FieldList one { { "domain", "example.com" } };
    QTest::newRow("no key, no secret") << ""
                                       << "" << one << QStringList { "domain", "timestamp" };
    // A key is sent even without a secret, but a hash appears only when there is a secret to sign
    // with.
    QTest::newRow("key without secret") << "K1"
                                        << "" << one << QStringList { "apiKey", "domain", "timestamp" };
    QTest::newRow("key and secret") << "K1"
                                    << "S1" << one << QStringList { "apiKey", "domain", "timestamp", "hash" };
    // Upper-case letters have lower codes than lower-case ones, so "Zulu" comes before "alpha".
    // The added apiKey and timestamp are sorted in among the caller's fields.
    QTest::newRow("upper-case names sort first")
        << "K1"
        << "S1" << FieldList { { "zeta", "1" }, { "Zulu", "2" }, { "alpha", "3" }, { "ID", "4" } }
        << QStringList { "ID", "Zulu", "alpha", "apiKey", "timestamp", "zeta", "hash" };
    // The values hold the characters that structure a form body (& = + %), along with quotes,
    // spaces and non-ASCII text. A space in a name sorts before letters, so "a b" precedes
    // "apiKey".
    QTest::newRow("reserved characters survive")
        << "K1"
        << "S1"
        << FieldList { { "value", "v=spf1 a&b+c%d ~x \"q\" 中文" }, { "host", "@" }, { "a b", "x=y" } }
        << QStringList { "a b", "apiKey", "host", "timestamp", "value", "hash" };
}

void TransportTest::body()
{
    QFETCH(QString, key);
    QFETCH(QString, secret);
    QFETCH(FieldList, fields);
    QFETCH(QStringList, names);

    g_user.apiKey = key;
    g_user.apiSecret = secret;
    server.enqueue(Reply::envelope(0));
    PostMap post;
    for (const auto &field : fields)
        post.insert(field.first, field.second);

    // Whole seconds taken on both sides of the call: the stamp must lie between them, both ends
    // included, even if the clock moves on to the next second meanwhile.
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    QVERIFY(g_user.doAPI(QStringLiteral("/api/domain/pause/"), post));
    const qint64 after = QDateTime::currentSecsSinceEpoch();

    QCOMPARE(server.requestCount(), 1);
    const RecordedRequest request = server.lastRequest();
    QCOMPARE(request.method, QByteArray("POST"));
    QCOMPARE(request.path, QByteArray("/api/domain/pause/"));
    QCOMPARE(request.header("Content-Type"), QByteArray("application/x-www-form-urlencoded"));
    QCOMPARE(request.formNames(), names);

    // Every name and value arrives unchanged after form decoding.
    const QMap<QString, QString> form = request.form();
    for (const auto &field : fields)
        QCOMPARE(form.value(QString::fromUtf8(field.first)), field.second);
    if (!key.isEmpty())
        QCOMPARE(form.value("apiKey"), key);
    const qint64 stamp = form.value("timestamp").toLongLong();
    QVERIFY2(stamp >= before && stamp <= after, qPrintable(form.value("timestamp")));

    // Only unreserved characters travel unencoded.
    const QByteArray sent = request.bodyBeforeHash();
    // A plus sign is not in the allowed set, so a space has to travel as %20 and not in the
    // shorter form encoding.
    for (char c : sent)
        QVERIFY2(QByteArray("&=%-._~").contains(c) || isalnum(static_cast<unsigned char>(c)),
                 sent.constData());

    // The signature covers exactly the bytes before "&hash=".
    if (secret.isEmpty())
        QVERIFY(request.hashField().isEmpty());
    else
        QCOMPARE(request.hashField(), md5Hex(sent + secret.toUtf8()));
}

void TransportTest::withoutTimeStamp()
{
    server.enqueue(Reply::envelope(0));
    QJsonValue data;
    PostMap post;
    post.insert("domain", "example.com");
    // The last argument switches the time stamp off. Without a changing field the whole body can
    // be compared byte for byte.
    QVERIFY(g_user.doAPI(QStringLiteral("/api/x/"), post, data, false));
    QCOMPARE(server.lastRequest().body, QByteArray("domain=example.com"));
}

void TransportTest::classification_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("error");
    // Null and empty differ here: the test tells "no box" from a box by isNull, so rows without a
    // box must use the null string.
    QTest::addColumn<QString>("boxText"); // null: no box expected

    const QJsonObject data { { "n", 5 } };
    const QString none;
    // In the rows, 0 is success, -2 stands for a failed connection or an unreadable reply, and
    // other codes are refusals by the service. Refusals leave it to the caller to show the text,
    // while -2 brings up a box.
    QTest::newRow("success") << Reply::envelope(0, data) << true << 0 << "" << none;
    QTest::newRow("success ignores message") << Reply::envelope(0, data, "好的%1") << true << 0 << "" << none;
    QTest::newRow("refusal shows no box") << Reply::envelope(2001, QJsonValue(), "您已经添加过该域名")
                                          << false << 2001 << "您已经添加过该域名" << none;
    // An empty or absent message is replaced by a general text that ends in "c" and the code.
    QTest::newRow("refusal with empty message") << Reply::envelope(3010, QJsonValue(), "") << false << 3010
                                                << "服务器返回错误,请检查网络. 错误码:c3010" << none;
    QTest::newRow("refusal without message")
        << Reply::envelope(-1) << false << -1 << "服务器返回错误,请检查网络. 错误码:c-1" << none;
    // QString::arg fills the lowest-numbered marker, so %1 becomes 5001 and %2 stays in the text.
    QTest::newRow("lowest place marker gets the code")
        << Reply::envelope(5001, QJsonValue(), "错误%2，代码%1") << false << 5001 << "错误%2，代码5001"
        << none;
    QTest::newRow("message without markers") << Reply::envelope(3006, QJsonValue(), "您的服务只支持%d级解析")
                                             << false << 3006 << "您的服务只支持%d级解析" << none;
    // The code must be a JSON number. The text "0" is not taken for success.
    QTest::newRow("code sent as a string")
        << Reply::json(QByteArray(R"({"code":"0","data":{}})")) << false << -2 << unreadable << unreadable;
    QTest::newRow("code missing") << Reply::json(QByteArray(R"({"data":1})")) << false << -2 << unreadable
                                  << unreadable;
    // A reply that really carries this number is treated just like one with no code at all.
    QTest::newRow("missing-code marker")
        << Reply::json(QByteArray(R"({"code":-7726})")) << false << -2 << unreadable << unreadable;
    QTest::newRow("empty object") << Reply::json(QByteArray("{}")) << false << -2 << unreadable << unreadable;
    QTest::newRow("array") << Reply::json(QByteArray("[0]")) << false << -2 << unreadable << unreadable;
    QTest::newRow("not json") << Reply::text("<html>oops</html>") << false << -2 << unreadable << unreadable;
    // The one row where the two texts differ: the box tells of a page not found, while lastError
    // keeps the general text for unreadable replies.
    QTest::newRow("error page 403") << Reply::html(
        "<html><head><title>错误页面403 - 禁止访问</title></head></html>")
                                    << false << -2 << unreadable << "未找到页面，请检查网络。";
    // The number after "b" is Qt's value of the network error and the name follows it: 203 for
    // ContentNotFoundError, 2 for RemoteHostClosedError.
    QTest::newRow("http status 404") << Reply::text("missing", 404) << false << -2
                                     << "网络连接错误,请检查网络. 错误码b203:ContentNotFoundError"
                                     << "网络连接错误,请检查网络. 错误码b203:ContentNotFoundError";
    QTest::newRow("connection dropped") << Reply::closeConnection() << false << -2
                                        << "网络连接错误,请检查网络. 错误码b2:RemoteHostClosedError"
                                        << "网络连接错误,请检查网络. 错误码b2:RemoteHostClosedError";
}

void TransportTest::classification()
{
    QFETCH(Reply, reply);
    QFETCH(bool, ok);
    QFETCH(int, code);
    QFETCH(QString, error);
    QFETCH(QString, boxText);

    // Every attempt gets the row's reply: Qt sends a request again once when
    // the connection closes before any answer.
    server.setHandler([reply](const RecordedRequest &, Reply &out) {
        out = reply;
        return true;
    });
    // Set up before the call, so that a box is answered whenever it opens.
    ModalBoxHelper boxes;
    if (!boxText.isNull())
        boxes.answerNext(ModalBoxHelper::Ok);
    // Left-over values from an imagined earlier call. The checks below show that lastCode is
    // always reset, while lastReply survives a network error.
    g_user.lastCode = 12345;
    g_user.lastReply = QStringLiteral("previous");

    // Recognisable start values, so that an output the call did not write can be told from one it
    // did.
    QJsonValue data(QStringLiteral("untouched"));
    int resCode = 99;
    const bool result = g_user.doAPI(QStringLiteral("/api/domain/list/"), PostMap(), data, true, &resCode);

    QCOMPARE(result, ok);
    QCOMPARE(resCode, code);
    QCOMPARE(g_user.lastError, error);
    // Every call starts without a code: a failure never shows an earlier refusal's.
    QCOMPARE(g_user.lastCode, code == -2 ? 0 : code);
    if (boxText.isNull()) {
        QCOMPARE(boxes.count(), 0);
    } else {
        QVERIFY(boxes.wait());
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.text(), boxText);
    }
    // Data is filled on success and left alone on -2. For refusals nothing is checked.
    if (code == 0)
        QCOMPARE(data, QJsonValue(QJsonObject { { "n", 5 } }));
    else if (code == -2)
        QCOMPARE(data, QJsonValue(QStringLiteral("untouched")));
    // Only a reply that arrived without a network error replaces lastReply.
    if (error.startsWith(QStringLiteral("网络连接")))
        QCOMPARE(g_user.lastReply, QStringLiteral("previous"));
    else
        QCOMPARE(g_user.lastReply, QString::fromUtf8(reply.body));
}

void TransportTest::refusedConnection()
{
    // Replaces the server address that init has set, so this request never reaches the scripted
    // server.
    g_user.apiBaseUrl = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);
    QVERIFY(!g_user.doAPI(QStringLiteral("/api/user/verify/"), PostMap()));
    const QString expected = QStringLiteral("网络连接错误,请检查网络. 错误码b1:ConnectionRefusedError");
    QCOMPARE(g_user.lastError, expected);
    QVERIFY(boxes.wait());
    QCOMPARE(boxes.text(), expected);
}

void TransportTest::overloadsInvokableByName()
{
    server.route("/api/x/", Reply::envelope(0, QJsonValue(7)));
    bool ok = false;
    QJsonValue data;
    // Invoking by name compares the argument types as text, so "QJsonValue &" has to match the
    // declared parameter. The reference also lets the reply data come back to the caller.
    QVERIFY(QMetaObject::invokeMethod(&g_user, "doAPI", Q_RETURN_ARG(bool, ok),
                                      Q_ARG(QString, QStringLiteral("/api/x/")), Q_ARG(PostMap, PostMap()),
                                      Q_ARG(QJsonValue &, data)));
    QVERIFY(ok);
    QCOMPARE(data.toInt(), 7);

    // Reset so that the result of the first call cannot pass for that of the second, which picks
    // the overload without reply data.
    ok = false;
    QVERIFY(QMetaObject::invokeMethod(&g_user, "doAPI", Q_RETURN_ARG(bool, ok),
                                      Q_ARG(QString, QStringLiteral("/api/x/")), Q_ARG(PostMap, PostMap())));
    QVERIFY(ok);
    // Both overloads must really have sent a request, not merely returned true.
    QCOMPARE(server.requestCount(), 2);
}

QTEST_MAIN(TransportTest)
#include "tst_transport.moc"
