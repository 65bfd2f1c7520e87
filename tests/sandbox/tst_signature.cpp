// Sign-in and the signature of later calls, and the service's answers to bad input.

#include "SandboxApi.h"
#include "SandboxProcess.h"

#include <QtTest>

// Drives a running sandbox service over HTTP and checks which sign-ins, signed calls and malformed
// requests it accepts or refuses. A test signs in through SandboxApi, which then holds the key
// pair, and sends either a properly signed call or a body spoiled on purpose. The answer is judged
// by its code, often with its message or HTTP status. One server process serves the whole run, so
// accounts and data changed by one test are still there for the next. Tests that lock or switch
// off an account therefore create their own and leave the demo account usable.
class TestSignature : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loginReturnsKeyPair();
    void signedCallAccepted();
    void refusedSignatures_data();
    void refusedSignatures();
    void tamperedBodyRefused();
    void repeatedWrongPasswordsLockAccount();
    void apiAccessOff();
    void badRequests_data();
    void badRequests();

private:
    SandboxProcess m_sandbox;
};

// Qt Test runs this once before the other slots and skips them if it fails. The startup output
// goes into the failure message, since a server that does not start gives no reply to inspect.
void TestSignature::initTestCase()
{
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.startupOutput()));
    QVERIFY(!m_sandbox.demoPassword().isEmpty());
}

void TestSignature::loginReturnsKeyPair()
{
    SandboxApi api(m_sandbox.baseUrl());
    ApiResult result;
    QVERIFY(api.login(m_sandbox.demoEmail(), m_sandbox.demoPassword(), &result));
    QCOMPARE(result.code, 0);
    QVERIFY(api.apiKey.size() >= 16);
    QVERIFY(api.apiSecret.size() >= 16);
    QVERIFY(api.apiKey != api.apiSecret);

    SandboxApi wrong(m_sandbox.baseUrl());
    // An unknown address gets the same 1001 as a wrong password, so the code does not tell whether
    // an account exists. This line also spends one failed attempt on the demo account. Five in a
    // row lock an account in repeatedWrongPasswordsLockAccount(), so more wrong passwords here
    // could disturb later tests.
    QVERIFY(!wrong.login(m_sandbox.demoEmail(), QStringLiteral("not-the-password"), &result));
    QCOMPARE(result.code, 1001);
    QCOMPARE(result.message, QStringLiteral("用户邮箱或密码有误"));
    QVERIFY(!wrong.login(QStringLiteral("nobody@zonary.test"), QStringLiteral("whatever1"), &result));
    QCOMPARE(result.code, 1001);
}

void TestSignature::signedCallAccepted()
{
    SandboxApi api(m_sandbox.baseUrl());
    QVERIFY(api.login(m_sandbox.demoEmail(), m_sandbox.demoPassword()));
    const ApiResult result = api.call(QStringLiteral("/api/domain/getgrouplist/"));
    QCOMPARE(result.code, 0);
    // The count is taken before the editgroup call below, so it describes the groups the server
    // started with.
    QCOMPARE(result.array().size(), 4);

    // Values with reserved characters are percent-encoded and still verify.
    const ApiResult group = api.call(QStringLiteral("/api/domain/editgroup/"),
                                     { { QStringLiteral("groupName"), QStringLiteral("a&b=c+d 组") },
                                       { QStringLiteral("displayOrder"), QStringLiteral("9") } });
    QCOMPARE(group.code, 0);
    QCOMPARE(group.object().value(QStringLiteral("groupName")).toString(), QStringLiteral("a&b=c+d 组"));

    // A clock a few minutes off is still inside the window.
    api.clockOffset = -9 * 60;
    QCOMPARE(api.call(QStringLiteral("/api/domain/getgrouplist/")).code, 0);
}

// Supplies the rows for refusedSignatures(). The codes fall into three groups: 9001 when the hash
// does not fit the body, 1 when the key is unknown or absent, and 3 when the timestamp is
// unusable.
void TestSignature::refusedSignatures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<int>("code");
    QTest::newRow("wrong hash") << "wrong-hash" << 9001;
    QTest::newRow("hash of another secret") << "other-secret" << 9001;
    QTest::newRow("upper-case hash") << "upper-hash" << 9001;
    QTest::newRow("no hash") << "no-hash" << 9001;
    QTest::newRow("hash not last") << "hash-first" << 9001;
    QTest::newRow("unknown key") << "unknown-key" << 1;
    QTest::newRow("no key") << "no-key" << 1;
    QTest::newRow("timestamp 11 minutes old") << "old" << 3;
    QTest::newRow("timestamp 11 minutes ahead") << "ahead" << 3;
    QTest::newRow("timestamp not a number") << "nan" << 3;
    QTest::newRow("no timestamp") << "no-timestamp" << 3;
}

void TestSignature::refusedSignatures()
{
    QFETCH(QString, fault);
    QFETCH(int, code);
    SandboxApi api(m_sandbox.baseUrl());
    QVERIFY(api.login(m_sandbox.demoEmail(), m_sandbox.demoPassword()));

    // A valid set of fields to start from, so that each row spoils just one thing and the code can
    // be traced to it.
    SandboxApi::Fields fields { { QStringLiteral("apiKey"), api.apiKey },
                                { QStringLiteral("pageSize"), QStringLiteral("5") },
                                { QStringLiteral("timestamp"),
                                  QString::number(QDateTime::currentSecsSinceEpoch()) } };
    // These faults change the fields before signing. The hash is then correct for the changed
    // body, and the refusal has to come from the key or timestamp check instead of 9001.
    if (fault == QLatin1String("unknown-key"))
        fields[QStringLiteral("apiKey")] = QStringLiteral("0123456789abcdef0123456789abcdef");
    else if (fault == QLatin1String("no-key"))
        fields.remove(QStringLiteral("apiKey"));
    else if (fault == QLatin1String("old"))
        fields[QStringLiteral("timestamp")] = QString::number(QDateTime::currentSecsSinceEpoch() - 11 * 60);
    else if (fault == QLatin1String("ahead"))
        fields[QStringLiteral("timestamp")] = QString::number(QDateTime::currentSecsSinceEpoch() + 11 * 60);
    else if (fault == QLatin1String("nan"))
        fields[QStringLiteral("timestamp")] = QStringLiteral("soon");
    else if (fault == QLatin1String("no-timestamp"))
        fields.remove(QStringLiteral("timestamp"));

    const QByteArray unsignedBody = SandboxApi::encode(fields);
    QByteArray body = SandboxApi::sign(unsignedBody, api.apiSecret);
    // These faults change the finished body, while the fields stay valid. A fault name that
    // matches neither chain leaves a correctly signed request, so a mistyped row fails on its code
    // instead of passing unnoticed.
    if (fault == QLatin1String("wrong-hash"))
        body = unsignedBody + "&hash=" + QByteArray(32, 'a');
    else if (fault == QLatin1String("other-secret"))
        body = SandboxApi::sign(unsignedBody, api.apiSecret + QLatin1Char('x'));
    else if (fault == QLatin1String("upper-hash"))
        body = unsignedBody + "&hash=" + body.mid(body.lastIndexOf('=') + 1).toUpper();
    else if (fault == QLatin1String("no-hash"))
        body = unsignedBody;
    else if (fault == QLatin1String("hash-first"))
        body = "hash=" + body.mid(body.lastIndexOf('=') + 1) + '&' + unsignedBody;

    // Sent with post() because the body must go out exactly as assembled above.
    const ApiResult result = api.post(QStringLiteral("/api/domain/list/"), body);
    QCOMPARE(result.code, code);
    QVERIFY(!result.message.isEmpty());
    QVERIFY(result.data.isNull());
}

void TestSignature::tamperedBodyRefused()
{
    SandboxApi api(m_sandbox.baseUrl());
    QVERIFY(api.login(m_sandbox.demoEmail(), m_sandbox.demoPassword()));
    QByteArray body = api.signedBody({ { QStringLiteral("domain"), QStringLiteral("bluefin.com") } });
    // The hash was made for bluefin.com and stays in the body, so it no longer fits once the name
    // is swapped.
    body.replace("bluefin.com", "cedar.net");
    const ApiResult result = api.post(QStringLiteral("/api/domain/lock/"), body);
    QCOMPARE(result.code, 9001);

    // Nothing was locked by the refused call.
    const ApiResult list = api.call(QStringLiteral("/api/domain/list/"),
                                    { { QStringLiteral("pageSize"), QStringLiteral("2") } });
    const QJsonArray domains = list.object().value(QStringLiteral("data")).toArray();
    // Checking the name first makes sure that the lock flag read next belongs to cedar.net. If the
    // list were shorter, at(1) would give an undefined value and this comparison would fail.
    QCOMPARE(domains.at(1).toObject().value(QStringLiteral("domains")).toString(),
             QStringLiteral("cedar.net"));
    QCOMPARE(domains.at(1).toObject().value(QStringLiteral("userLock")).toString(), QStringLiteral("0"));
}

void TestSignature::repeatedWrongPasswordsLockAccount()
{
    // A separate account, because it stays locked after this test and the demo account is needed
    // by later ones.
    const QString email = QStringLiteral("lockme@zonary.test");
    const QString password = QStringLiteral("right-password");
    QCOMPARE(m_sandbox.admin({ QStringLiteral("create-account"), QStringLiteral("--email"), email,
                               QStringLiteral("--password"), password }),
             0);
    SandboxApi api(m_sandbox.baseUrl());
    ApiResult result;
    for (int attempt = 1; attempt <= 4; ++attempt) {
        QVERIFY(!api.login(email, QStringLiteral("wrong-%1").arg(attempt), &result));
        QCOMPARE(result.code, 1001);
    }
    // Attempts one to four answer 1001; the fifth already reports the lock itself.
    QVERIFY(!api.login(email, QStringLiteral("wrong-5"), &result));
    QCOMPARE(result.code, 1008);
    // Locked: even the right password is refused for now.
    QVERIFY(!api.login(email, password, &result));
    QCOMPARE(result.code, 1008);
    QCOMPARE(result.message,
             QStringLiteral("您的账户连续校验错误超过系统设置, 暂时不允许登陆,30分钟后将自动解锁"));
}

void TestSignature::apiAccessOff()
{
    const QString email = QStringLiteral("noapi@zonary.test");
    const QString password = QStringLiteral("secret-pw");
    QCOMPARE(m_sandbox.admin({ QStringLiteral("create-account"), QStringLiteral("--email"), email,
                               QStringLiteral("--password"), password }),
             0);
    SandboxApi api(m_sandbox.baseUrl());
    QVERIFY(api.login(email, password));
    QCOMPARE(api.call(QStringLiteral("/api/domain/list/")).code, 0);

    QCOMPARE(m_sandbox.admin(
                 { QStringLiteral("api-access"), QStringLiteral("--email"), email, QStringLiteral("off") }),
             0);
    // The key pair was issued before the switch, so this shows that access is checked on each call
    // and not just at sign-in.
    ApiResult result = api.call(QStringLiteral("/api/domain/list/"));
    QCOMPARE(result.code, 1007);
    QCOMPARE(result.message, QStringLiteral("您的账户未开启API Key, API接口无法使用"));
    QVERIFY(!api.login(email, password, &result));
    QCOMPARE(result.code, 1007);

    QCOMPARE(m_sandbox.admin(
                 { QStringLiteral("api-access"), QStringLiteral("--email"), email, QStringLiteral("on") }),
             0);
    QVERIFY(api.login(email, password));
    QCOMPARE(api.call(QStringLiteral("/api/domain/list/")).code, 0);
}

void TestSignature::badRequests_data()
{
    // The column types must match the streamed values exactly. A bare string literal is stored as
    // a QString, which suits the path column, while the other text columns need an explicit
    // QByteArray.
    QTest::addColumn<QByteArray>("verb");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("code");
    const QByteArray form = "application/x-www-form-urlencoded";
    // Malformed form data still gets status 200, with the error carried in code 3. In "%zz" the
    // digits are not hexadecimal, "%4" stops after one digit, and the bytes ff fe cannot occur in
    // UTF-8.
    QTest::newRow("bad escape") << QByteArray("POST") << "/api/domain/list/" << QByteArray("pageSize=%zz")
                                << form << 200 << 3;
    QTest::newRow("cut escape") << QByteArray("POST") << "/api/domain/list/" << QByteArray("pageSize=5%4")
                                << form << 200 << 3;
    QTest::newRow("invalid UTF-8") << QByteArray("POST") << "/api/user/verify/" << QByteArray("email=%ff%fe")
                                   << form << 200 << 3;
    QTest::newRow("empty name") << QByteArray("POST") << "/api/user/verify/" << QByteArray("=x") << form
                                << 200 << 3;
    QTest::newRow("unknown path") << QByteArray("POST") << "/api/domain/nothing/" << QByteArray("a=b") << form
                                  << 404 << 3;
    QTest::newRow("wrong content type") << QByteArray("POST") << "/api/domain/list/" << QByteArray("{}")
                                        << QByteArray("application/json") << 415 << 3;
    QTest::newRow("GET on the API") << QByteArray("GET") << "/api/domain/list/" << QByteArray()
                                    << QByteArray() << 405 << 3;
    QTest::newRow("DELETE on the API")
        << QByteArray("DELETE") << "/api/domain/list/" << QByteArray() << QByteArray() << 405 << 3;
    // 2 << 20 is 2097152 bytes, sent to get the 413 answer for size.
    QTest::newRow("oversized body") << QByteArray("POST") << "/api/user/verify/" << QByteArray(2 << 20, 'a')
                                    << form << 413 << 3;
    // Outside the API paths the expected code is -1, although the unknown API path above has the
    // same 404 with code 3.
    QTest::newRow("unknown site page")
        << QByteArray("GET") << "/no/such/page" << QByteArray() << QByteArray() << 404 << -1;
}

void TestSignature::badRequests()
{
    QFETCH(QByteArray, verb);
    QFETCH(QString, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, contentType);
    QFETCH(int, status);
    QFETCH(int, code);
    SandboxApi api(m_sandbox.baseUrl());
    // Only POST passes on the body and content type. Rows with another verb leave both empty, and
    // a value given there would not be sent.
    const ApiResult result = verb == "POST" ? api.post(path, body, contentType) : api.send(verb, path);
    QCOMPARE(result.status, status);
    QCOMPARE(result.code, code);
    QVERIFY(!result.body.isEmpty());
    // The service is still there afterwards.
    QVERIFY(api.login(m_sandbox.demoEmail(), m_sandbox.demoPassword()));
}

// Runs the tests without a GUI application. The moc file is included below because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(TestSignature)
#include "tst_signature.moc"
