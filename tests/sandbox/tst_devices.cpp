// Device checks: unknown, registered, pending approval, approved and revoked, and
// the WeChat sign-in with a one-time code.

#include "SandboxApi.h"
#include "SandboxProcess.h"

#include <QtTest>

// All tests share one sandbox without demo data, and each works with accounts of its own, so
// device states do not leak from one test to another. The states show in the code of the check
// call: 2 for a device the account does not know, 1024 for one waiting for approval and 0 for an
// approved one.
class TestDevices : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void withoutApprovalRequirement();
    void withApprovalRequirement();
    void badDeviceRequests_data();
    void badDeviceRequests();
    void weChatSignIn();

private:
    ApiResult check(SandboxApi &api, const QString &cpuid);
    ApiResult add(SandboxApi &api, const QString &cpuid, const QString &hostname);
    QString newAccount(const QString &name);

    // Only constructed here; initTestCase starts it, and the base URL is read after that.
    SandboxProcess m_sandbox { QStringLiteral("empty") };
};

void TestDevices::initTestCase()
{
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.startupOutput()));
}

// Gives a null string when the command fails, for example because the address is taken. All
// accounts get the same password, which the tests repeat when they sign in.
QString TestDevices::newAccount(const QString &name)
{
    const QString email = name + QStringLiteral("@zonary.test");
    const int exitCode = m_sandbox.admin({ QStringLiteral("create-account"), QStringLiteral("--email"), email,
                                           QStringLiteral("--password"), QStringLiteral("device-pw") });
    return exitCode == 0 ? email : QString();
}

// For a known device, approved or pending, data holds its host name; the tests use that to see
// which registration is stored.
ApiResult TestDevices::check(SandboxApi &api, const QString &cpuid)
{
    return api.call(QStringLiteral("/api/user/chkcpuid/"), { { QStringLiteral("cpuid"), cpuid } });
}

// Also used to register a known device again, which overwrites its host name but not its approval
// state.
ApiResult TestDevices::add(SandboxApi &api, const QString &cpuid, const QString &hostname)
{
    return api.call(QStringLiteral("/api/user/addcpuid/"),
                    { { QStringLiteral("cpuid"), cpuid }, { QStringLiteral("hostname"), hostname } });
}

void TestDevices::withoutApprovalRequirement()
{
    const QString email = newAccount(QStringLiteral("open"));
    QVERIFY(!email.isEmpty());
    SandboxApi api(m_sandbox.baseUrl());
    QVERIFY(api.login(email, QStringLiteral("device-pw")));
    const QString cpuid = QStringLiteral("0123456789abcdef0123456789abcdef");

    // Asking about a device does not register it; that takes the add call below.
    QCOMPARE(check(api, cpuid).code, 2);
    // Without the approval requirement a new device is approved at once, so the next check gives
    // 0.
    QCOMPARE(add(api, cpuid, QStringLiteral("desk-01")).code, 0);
    ApiResult result = check(api, cpuid);
    QCOMPARE(result.code, 0);
    QCOMPARE(result.data.toString(), QStringLiteral("desk-01"));

    // Devices belong to one account.
    const QString otherEmail = newAccount(QStringLiteral("open2"));
    // A second client holds the second account's key pair, so api stays signed in to the first
    // account for the revocation below.
    SandboxApi other(m_sandbox.baseUrl());
    QVERIFY(other.login(otherEmail, QStringLiteral("device-pw")));
    QCOMPARE(check(other, cpuid).code, 2);

    // Revoking through the admin command makes the device pending.
    QCOMPARE(m_sandbox.admin({ QStringLiteral("approve-device"), QStringLiteral("--email"), email,
                               QStringLiteral("--cpuid"), cpuid, QStringLiteral("--revoke") }),
             0);
    // A revoked device stays registered: the code is 1024, not the 2 of an unknown device, and the
    // host name is still there.
    result = check(api, cpuid);
    QCOMPARE(result.code, 1024);
    QCOMPARE(result.data.toString(), QStringLiteral("desk-01"));
}

void TestDevices::withApprovalRequirement()
{
    const QString email = newAccount(QStringLiteral("strict"));
    // The requirement is switched on before the device is added, because it decides the state in
    // which the device is registered.
    QCOMPARE(m_sandbox.admin({ QStringLiteral("require-device-approval"), QStringLiteral("--email"), email,
                               QStringLiteral("on") }),
             0);
    SandboxApi api(m_sandbox.baseUrl());
    QVERIFY(api.login(email, QStringLiteral("device-pw")));
    const QString cpuid = QStringLiteral("fedcba9876543210fedcba9876543210");

    QCOMPARE(check(api, cpuid).code, 2);
    // Registration itself succeeds with 0 even though the device still has to be approved; only
    // the check tells the two apart.
    QCOMPARE(add(api, cpuid, QStringLiteral("laptop")).code, 0);
    ApiResult result = check(api, cpuid);
    QCOMPARE(result.code, 1024);
    QCOMPARE(result.data.toString(), QStringLiteral("laptop"));

    // Registering again keeps it pending and takes the new host name.
    QCOMPARE(add(api, cpuid, QStringLiteral("laptop-renamed")).code, 0);
    result = check(api, cpuid);
    QCOMPARE(result.code, 1024);
    QCOMPARE(result.data.toString(), QStringLiteral("laptop-renamed"));

    QCOMPARE(m_sandbox.admin({ QStringLiteral("approve-device"), QStringLiteral("--email"), email,
                               QStringLiteral("--cpuid"), cpuid }),
             0);
    // Approval changes the state only, so the name from the second registration is still stored.
    result = check(api, cpuid);
    QCOMPARE(result.code, 0);
    QCOMPARE(result.data.toString(), QStringLiteral("laptop-renamed"));
}

void TestDevices::badDeviceRequests_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("cpuid");
    QTest::addColumn<QString>("hostname");
    QTest::newRow("check without id") << "/api/user/chkcpuid/"
                                      << ""
                                      << "";
    QTest::newRow("check with huge id") << "/api/user/chkcpuid/" << QString(200, QLatin1Char('a')) << "";
    QTest::newRow("add without host name") << "/api/user/addcpuid/"
                                           << "abcd"
                                           << "";
    // A host name made of blanks only is treated like a missing one.
    QTest::newRow("add with blank host name") << "/api/user/addcpuid/"
                                              << "abcd"
                                              << "   ";
    // 65 characters are already too many for a host name.
    QTest::newRow("add with long host name") << "/api/user/addcpuid/"
                                             << "abcd" << QString(65, QLatin1Char('h'));
}

void TestDevices::badDeviceRequests()
{
    QFETCH(QString, path);
    QFETCH(QString, cpuid);
    QFETCH(QString, hostname);
    // Static, so the account is created by the first row and reused by the others. Creating it
    // again would be refused, and newAccount would return a null string.
    static const QString email = newAccount(QStringLiteral("bad"));
    SandboxApi api(m_sandbox.baseUrl());
    QVERIFY(api.login(email, QStringLiteral("device-pw")));
    QCOMPARE(
        api.call(path, { { QStringLiteral("cpuid"), cpuid }, { QStringLiteral("hostname"), hostname } }).code,
        3);
    // For the add rows this shows that the refused request stored nothing under "abcd": a stored
    // device would give 0 or 1024 instead of 2.
    QCOMPARE(check(api, QStringLiteral("abcd")).code, 2);
}

void TestDevices::weChatSignIn()
{
    const QString email = newAccount(QStringLiteral("wechat"));
    const QString state = QStringLiteral("5a0e7d1c9b3f42a68c1d0e2f4b6a8c9d");
    QString output;
    QCOMPARE(m_sandbox.admin({ QStringLiteral("mint-wx-code"), QStringLiteral("--email"), email,
                               QStringLiteral("--state"), state },
                             &output),
             0);
    // The command prints code=VALUE and a line end; trimming and skipping the five characters of
    // the prefix leaves VALUE. Other, shorter output leaves an empty string, which the next line
    // catches.
    const QString code = output.trimmed().mid(QStringLiteral("code=").size());
    QVERIFY(!code.isEmpty());

    SandboxApi api(m_sandbox.baseUrl());
    // The request is not signed, since the client has no key pair before the sign-in. The
    // parameters hide the outer code and state, so each call can pair them differently.
    auto weChat = [&api](const QString &code, const QString &state) {
        return api.post(QStringLiteral("/api/user/wxlogin/"),
                        SandboxApi::encode({ { QStringLiteral("code"), code },
                                             { QStringLiteral("state"), state },
                                             { QStringLiteral("timestamp"),
                                               QString::number(QDateTime::currentSecsSinceEpoch()) } }));
    };
    // A code is tied to the state it was minted with; presented with another one it is refused.
    QCOMPARE(weChat(code, QStringLiteral("another-state")).code, 9001);
    // A refused attempt uses the code up.
    QCOMPARE(weChat(code, state).code, 9001);

    QCOMPARE(m_sandbox.admin({ QStringLiteral("mint-wx-code"), QStringLiteral("--email"), email,
                               QStringLiteral("--state"), state },
                             &output),
             0);
    // The first code is used up by now, so the successful sign-in needs a second one.
    const QString fresh = output.trimmed().mid(QStringLiteral("code=").size());
    const ApiResult result = weChat(fresh, state);
    QCOMPARE(result.code, 0);
    // Only login() stores the key pair by itself. After a WeChat sign-in it has to be copied by
    // hand before call() can sign anything.
    api.apiKey = result.object().value(QStringLiteral("apiKey")).toString();
    api.apiSecret = result.object().value(QStringLiteral("apiSecret")).toString();
    QCOMPARE(api.call(QStringLiteral("/api/domain/list/")).code, 0);
    // Success uses a code up too. A spent code and an unknown one get the same 9001, while an
    // empty code below is a malformed request and gets 3.
    QCOMPARE(weChat(fresh, state).code, 9001);
    QCOMPARE(weChat(QStringLiteral("nonsense"), state).code, 9001);
    QCOMPARE(weChat(QString(), state).code, 3);
}

QTEST_GUILESS_MAIN(TestDevices)
#include "tst_devices.moc"
