// Account and device calls: login, WeChat login, device check and registration,
// version check.
#include "ApiFixture.h"
#include "Deployment.h"
#include "ModalBoxHelper.h"
#include "ScriptedServer.h"
#include "User.h"

#include <QtTest>

// Each test queues a scripted reply, calls g_user, then checks the result, the user's state or the
// request that the server recorded. The server and g_user are shared by the tests, so init() must
// bring both back to a known state. The functions ending in _data supply the rows for the test of
// the same name.
class AccountTest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void login_data();
    void login();
    void failedLoginKeepsCredentials();
    void loginwx_data();
    void loginwx();
    void chkCid_data();
    void chkCid();
    void chkCidWithoutHostName();
    void addCid();
    void getChkVer_data();
    void getChkVer();
    void getChkVerFailureLeavesOutputs();

private:
    ScriptedServer server;
};

// Qt Test calls this before each test function and again before each data row, so queued replies
// and sign-in state don't carry over.
void AccountTest::init()
{
    server.reset();
    ApiFixture::resetUser(server);
}

void AccountTest::login_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("secret");
    // The form fields, in order, expected in a signed request made after signing in.
    QTest::addColumn<QStringList>("laterNames");

    QTest::newRow("key and secret") << QJsonObject { { "apiKey", "K" }, { "apiSecret", "S" } } << "K"
                                    << "S" << QStringList { "apiKey", "domain", "timestamp", "hash" };
    // Signing in succeeds with a key alone. The secret is then empty, and the later request has
    // "apiKey", "domain" and "timestamp" but no "hash".
    QTest::newRow("no secret: signed requests carry no hash")
        << QJsonObject { { "apiKey", "K" } } << "K"
        << "" << QStringList { "apiKey", "domain", "timestamp" };
}

void AccountTest::login()
{
    QFETCH(QJsonObject, data);
    QFETCH(QString, key);
    QFETCH(QString, secret);
    QFETCH(QStringList, laterNames);

    server.enqueue(Reply::envelope(0, data));
    // The ampersand and the space in the password have a meaning in form encoding, so the check of
    // the decoded form below shows that they were escaped.
    QVERIFY(g_user.login("me@example.com", "p&ss word"));
    QVERIFY(g_user.loggedIn);
    QCOMPARE(g_user.email, QStringLiteral("me@example.com"));
    QCOMPARE(g_user.password, QStringLiteral("p&ss word"));
    QCOMPARE(g_user.apiKey, key);
    QCOMPARE(g_user.apiSecret, secret);

    const RecordedRequest request = server.lastRequest();
    QCOMPARE(request.path, QByteArray("/api/user/verify/"));
    // The sign-in request itself carries neither a key nor a hash. The list comparison also fixes
    // the order of the fields.
    QCOMPARE(request.formNames(), (QStringList { "email", "password", "timestamp", "type" }));
    QCOMPARE(request.form().value("password"), QStringLiteral("p&ss word"));
    QCOMPARE(request.form().value("type"), QStringLiteral("pc"));

    // A second call shows how the credentials just stored shape the next request.
    server.enqueue(Reply::envelope(0));
    QVERIFY(g_user.pauseDomain("example.com"));
    QCOMPARE(server.lastRequest().formNames(), laterNames);
}

// A refused sign-in clears loggedIn and reports the server's message, yet leaves the earlier key
// and secret in place. The email already holds the address that was tried.
void AccountTest::failedLoginKeepsCredentials()
{
    g_user.apiKey = "oldK";
    g_user.apiSecret = "oldS";
    // Starts as true so that the check for false proves the call resets it.
    g_user.loggedIn = true;
    server.enqueue(Reply::envelope(1001, QJsonValue(), "用户邮箱或密码有误"));
    QVERIFY(!g_user.login("me@example.com", "wrong"));
    QVERIFY(!g_user.loggedIn);
    QCOMPARE(g_user.lastError, QStringLiteral("用户邮箱或密码有误"));
    QCOMPARE(g_user.apiKey, QStringLiteral("oldK"));
    QCOMPARE(g_user.apiSecret, QStringLiteral("oldS"));
    QCOMPARE(g_user.email, QStringLiteral("me@example.com"));
}

void AccountTest::loginwx_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<bool>("ok");
    QTest::newRow("key and secret") << Reply::envelope(
        0, QJsonObject { { "apiKey", "K" }, { "apiSecret", "S" } })
                                    << true;
    // Unlike login(), this call needs both values: a reply with code 0 but only one of them counts
    // as a failure.
    QTest::newRow("no secret") << Reply::envelope(0, QJsonObject { { "apiKey", "K" } }) << false;
    QTest::newRow("no key") << Reply::envelope(0, QJsonObject { { "apiSecret", "S" } }) << false;
    QTest::newRow("refused") << Reply::envelope(9001, QJsonValue(), "验证串有误") << false;
}

void AccountTest::loginwx()
{
    QFETCH(Reply, reply);
    QFETCH(bool, ok);
    // The email and the flag are preset. The email must survive in every row, and the flag must
    // end up equal to the result, so the failing rows show it going from true to false.
    g_user.email = "kept@example.com";
    g_user.loggedIn = true;
    server.enqueue(reply);

    QCOMPARE(g_user.loginwx("the-code", "the-state"), ok);
    QCOMPARE(g_user.loggedIn, ok);
    QCOMPARE(g_user.email, QStringLiteral("kept@example.com"));
    const RecordedRequest request = server.lastRequest();
    QCOMPARE(request.path, QByteArray("/api/user/wxlogin/"));
    QCOMPARE(request.form().value("code"), QStringLiteral("the-code"));
    QCOMPARE(request.form().value("state"), QStringLiteral("the-state"));
}

// Maps reply codes to results: 0 gives 1, 1024 gives 2, 2 gives 3, and other codes or failed
// transfers give 0. The host name is taken over only for results 1 and 2.
void AccountTest::chkCid_data()
{
    QTest::addColumn<Reply>("reply");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("hostName");

    QTest::newRow("approved") << Reply::envelope(0, QJsonValue("office-pc")) << 1 << "office-pc";
    QTest::newRow("pending") << Reply::envelope(1024, QJsonValue("home-pc"), "等待审核") << 2 << "home-pc";
    // The reply does carry a name here, which shows that it is the code, not missing data, that
    // keeps the output unchanged.
    QTest::newRow("unknown device") << Reply::envelope(2, QJsonValue("ignored")) << 3 << "before";
    QTest::newRow("other refusal") << Reply::envelope(1001, QJsonValue("ignored"), "x") << 0 << "before";
    QTest::newRow("unreadable reply") << Reply::text("oops") << 0 << "before";
    QTest::newRow("network failure") << Reply::text("gone", 500) << 0 << "before";
}

void AccountTest::chkCid()
{
    QFETCH(Reply, reply);
    QFETCH(int, result);
    QFETCH(QString, hostName);
    server.enqueue(reply);
    ModalBoxHelper boxes; // closes the transport's box of the failure rows

    // A preset value that no reply contains, so an untouched output can be told from a written
    // one.
    QString host = QStringLiteral("before");
    QCOMPARE(g_user.chkCid("CPU-1", &host), result);
    QCOMPARE(host, hostName);
    const RecordedRequest request = server.lastRequest();
    QCOMPARE(request.path, QByteArray("/api/user/chkcpuid/"));
    QCOMPARE(request.form().value("cpuid"), QStringLiteral("CPU-1"));
}

// The output pointer may be left out: the pending reply still gives 2 even though there is nowhere
// to store its name.
void AccountTest::chkCidWithoutHostName()
{
    server.enqueue(Reply::envelope(1024, QJsonValue("home-pc")));
    QCOMPARE(g_user.chkCid("CPU-1"), 2);
}

void AccountTest::addCid()
{
    server.enqueue(Reply::envelope(0));
    QVERIFY(g_user.addCid("CPU-1", "my host"));
    const RecordedRequest request = server.lastRequest();
    QCOMPARE(request.path, QByteArray("/api/user/addcpuid/"));
    QCOMPARE(request.form().value("cpuid"), QStringLiteral("CPU-1"));
    QCOMPARE(request.form().value("hostname"), QStringLiteral("my host"));

    // The same call with a non-zero reply code must return false.
    server.enqueue(Reply::envelope(3, QJsonValue(), "非法参数"));
    QVERIFY(!g_user.addCid("CPU-1", "my host"));
}

void AccountTest::getChkVer_data()
{
    QTest::addColumn<QJsonObject>("data");
    QTest::addColumn<double>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("info");
    QTest::addColumn<QString>("url");

    // Expected as the download address in the rows whose reply has no "downurl".
    const QString home = Deployment::get().homeUrl;
    // The code may arrive as text: "2.1" is read as 2.1, and the missing name is filled from the
    // code.
    QTest::newRow("code as text, name missing") << QJsonObject { { "version_code", "2.1" } } << 2.1 << "2.1"
                                                << "" << home;
    QTest::newRow("code as number") << QJsonObject { { "version_code", 3 },
                                                     { "version_name", "3.0 正式版" },
                                                     { "version_info", "修复" },
                                                     { "downurl", "http://dl.test/z.deb" } }
                                    << 3.0 << "3.0 正式版"
                                    << "修复"
                                    << "http://dl.test/z.deb";
    // Text that isn't a number counts as 0, which also makes the substitute name "0", just as when
    // the code is missing.
    QTest::newRow("code text not a number") << QJsonObject { { "version_code", "abc" } } << 0.0 << "0"
                                            << "" << home;
    QTest::newRow("code missing") << QJsonObject {} << 0.0 << "0"
                                  << "" << home;
    // The numeric code keeps its digits, while the name made from it is rounded to six significant
    // ones: 1.23456789 becomes "1.23457".
    QTest::newRow("many digits") << QJsonObject { { "version_code", 1.23456789 } } << 1.23456789 << "1.23457"
                                 << "" << home;
}

void AccountTest::getChkVer()
{
    QFETCH(QJsonObject, data);
    QFETCH(double, code);
    QFETCH(QString, name);
    QFETCH(QString, info);
    QFETCH(QString, url);
    server.enqueue(Reply::envelope(0, data));

    // No row expects -1, so a call that left the code unwritten would fail the comparison.
    double vCode = -1;
    QString vName, vInfo, vUrl;
    QVERIFY(g_user.getChkVer(vCode, vName, vInfo, vUrl));
    QCOMPARE(vCode, code);
    QCOMPARE(vName, name);
    QCOMPARE(vInfo, info);
    QCOMPARE(vUrl, url);
    const RecordedRequest request = server.lastRequest();
    QCOMPARE(request.path, QByteArray("/api/user/appInfo/"));
    QCOMPARE(request.form().value("type"), QStringLiteral("1"));
}

// The refused reply still contains version code 9, so an implementation that read the data before
// checking the result code would change vCode from 1.5 and fail.
void AccountTest::getChkVerFailureLeavesOutputs()
{
    server.enqueue(Reply::envelope(2, QJsonObject { { "version_code", 9 } }, "失败"));
    double vCode = 1.5;
    QString vName = "n", vInfo = "i", vUrl = "u";
    QVERIFY(!g_user.getChkVer(vCode, vName, vInfo, vUrl));
    QCOMPARE(vCode, 1.5);
    // One comparison covers the three strings: "n", "i" and "u" join to "niu" only if none was
    // changed.
    QCOMPARE(vName + vInfo + vUrl, QStringLiteral("niu"));
}

// Supplies main() with an application object and runs the slots. The moc file is included below
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(AccountTest)
#include "tst_account.moc"
