// The site pages: sign-in with a session cookie, form tokens on every POST,
// registration, API access and device approval.

#include "SandboxApi.h"
#include "SandboxProcess.h"

#include <QtTest>

namespace {
// Acts as a browser would on the site's HTML pages: fetch a page, take the form token out of it,
// post the form, then judge the status, redirect address or page text. A SandboxApi object stands
// for one client with its own session, so a second object serves as a stranger or as another
// session. Where a page changes something the API depends on, a separate API client signs in to
// the same account and checks the effect through signed calls. Redirects are seen as plain 303
// answers, which the tests read as success after a post and as "sign in first" on member pages.
const QString Email = QStringLiteral("site@zonary.test");
const QString Password = QStringLiteral("site-pass1");
} // namespace

// The slots run in the order declared here, against one server and mostly one account. Each test
// has to leave that account usable: apiAccessSwitch() ends with API access on, since
// deviceApproval() signs in through the API, and deviceApproval() ends with the approval
// requirement off.
class TestSitePages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void publicPagesOpen_data();
    void publicPagesOpen();
    void memberPagesNeedSignIn_data();
    void memberPagesNeedSignIn();
    void postsWithoutValidToken_data();
    void postsWithoutValidToken();
    void signIn();
    void apiAccessSwitch();
    void deviceApproval();
    void registerAccount();

private:
    // Signs in through the form; returns the client holding the session cookie.
    bool signInThroughForm(SandboxApi &site, const QString &email, const QString &password,
                           ApiResult *result = nullptr);
    QString tokenOf(SandboxApi &site, const QString &path);

    // Started with "empty", so the tests use an account of their own, created in initTestCase().
    SandboxProcess m_sandbox { QStringLiteral("empty") };
};

void TestSitePages::initTestCase()
{
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.startupOutput()));
    QCOMPARE(m_sandbox.admin({ QStringLiteral("create-account"), QStringLiteral("--email"), Email,
                               QStringLiteral("--password"), Password }),
             0);
}

// Fetches the page anew on each call. Going through the caller's client matters, because a token
// counts only together with the session it was issued for.
QString TestSitePages::tokenOf(SandboxApi &site, const QString &path)
{
    return SandboxApi::csrfOf(site.get(path).body);
}

// Success is judged by the 303 alone; a wrong password gives 401. The reply is handed out in both
// cases, so callers can inspect a refusal too. The fixed "next" value is what signIn() later
// expects as the redirect address.
bool TestSitePages::signInThroughForm(SandboxApi &site, const QString &email, const QString &password,
                                      ApiResult *result)
{
    const QString token = tokenOf(site, QStringLiteral("/member/login"));
    const ApiResult reply
        = site.post(QStringLiteral("/member/login"),
                    SandboxApi::encode({ { QStringLiteral("csrf"), token },
                                         { QStringLiteral("email"), email },
                                         { QStringLiteral("password"), password },
                                         { QStringLiteral("next"), QStringLiteral("/member/apiSet/") } }));
    if (result)
        *result = reply;
    return reply.status == 303;
}

// Rows for publicPagesOpen(). Each form posts back to the address of its own page.
void TestSitePages::publicPagesOpen_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("formAction"); // empty: the page has no form
    QTest::newRow("home") << "/"
                          << "";
    QTest::newRow("login") << "/member/login"
                           << "/member/login";
    QTest::newRow("register") << "/member/register"
                              << "/member/register";
    QTest::newRow("forget") << "/member/forget"
                            << "/member/forget";
}

void TestSitePages::publicPagesOpen()
{
    QFETCH(QString, path);
    QFETCH(QString, formAction);
    SandboxApi site(m_sandbox.baseUrl());
    const ApiResult page = site.get(path);
    QCOMPARE(page.status, 200);
    QVERIFY(page.body.startsWith("<!DOCTYPE html>"));
    // The home row has no form and skips both checks. For the login row the page must contain
    // action="/member/login" and a token of 32 characters.
    if (!formAction.isEmpty()) {
        QVERIFY(page.body.contains(QStringLiteral("action=\"%1\"").arg(formAction).toUtf8()));
        QCOMPARE(SandboxApi::csrfOf(page.body).size(), 32);
    }
}

void TestSitePages::memberPagesNeedSignIn_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("overview") << "/member/";
    QTest::newRow("api settings") << "/member/apiSet/";
    QTest::newRow("devices") << "/member/editcpuid/";
}

// A new client has no session, so each member page must redirect to the login form and remember
// where the visitor was going.
void TestSitePages::memberPagesNeedSignIn()
{
    QFETCH(QString, path);
    SandboxApi site(m_sandbox.baseUrl());
    const ApiResult page = site.get(path);
    QCOMPARE(page.status, 303);
    QVERIFY(page.location.startsWith("/member/login?next="));
    // The wanted path may be percent-encoded inside the query, so the address is decoded first.
    // For the API settings row it must then end in "/member/apiSet/".
    QVERIFY(QUrl::fromPercentEncoding(page.location).endsWith(path));
}

// Rows for postsWithoutValidToken(). The kind "none" matches no branch there, so that form goes
// out without a csrf field.
void TestSitePages::postsWithoutValidToken_data()
{
    QTest::addColumn<QString>("tokenKind");
    QTest::newRow("no token") << "none";
    QTest::newRow("wrong token") << "wrong";
    QTest::newRow("token of another session") << "other";
    QTest::newRow("no session cookie") << "no-session";
}

void TestSitePages::postsWithoutValidToken()
{
    QFETCH(QString, tokenKind);
    SandboxApi site(m_sandbox.baseUrl());
    SandboxApi other(m_sandbox.baseUrl());
    // Fetched for every kind, because loading the page also gives this client a session. In the
    // first three rows the session is therefore present and only the token is at fault.
    const QString ownToken = tokenOf(site, QStringLiteral("/member/login"));
    // The credentials are right in all rows, so a wrong password cannot be the cause of the
    // refusal.
    SandboxApi::Fields fields { { QStringLiteral("email"), Email },
                                { QStringLiteral("password"), Password } };
    if (tokenKind == QLatin1String("wrong"))
        fields.insert(QStringLiteral("csrf"), QString(32, QLatin1Char('0')));
    else if (tokenKind == QLatin1String("other"))
        fields.insert(QStringLiteral("csrf"), tokenOf(other, QStringLiteral("/member/login")));
    else if (tokenKind == QLatin1String("no-session"))
        fields.insert(QStringLiteral("csrf"), ownToken);

    // Without a session the sender is a fresh client that never fetched a page.
    SandboxApi fresh(m_sandbox.baseUrl());
    SandboxApi &sender = tokenKind == QLatin1String("no-session") ? fresh : site;
    QCOMPARE(sender.post(QStringLiteral("/member/login"), SandboxApi::encode(fields)).status, 403);
    // Neither client got signed in.
    QCOMPARE(site.get(QStringLiteral("/member/")).status, 303);
    QCOMPARE(fresh.get(QStringLiteral("/member/")).status, 303);
}

void TestSitePages::signIn()
{
    SandboxApi site(m_sandbox.baseUrl());
    ApiResult reply;
    QVERIFY(!signInThroughForm(site, Email, QStringLiteral("wrong-pass"), &reply));
    QCOMPARE(reply.status, 401);
    QVERIFY(QString::fromUtf8(reply.body).contains(QStringLiteral("用户邮箱或密码有误")));
    // After the 401 the session is still a visitor's, and the same client can go on to sign in
    // below.
    QCOMPARE(site.get(QStringLiteral("/member/")).status, 303);

    QVERIFY(signInThroughForm(site, Email, Password, &reply));
    QCOMPARE(reply.location, QByteArray("/member/apiSet/"));
    const ApiResult overview = site.get(QStringLiteral("/member/"));
    QCOMPARE(overview.status, 200);
    QVERIFY(overview.body.contains(Email.toUtf8()));

    // Only local paths are followed after sign-in.
    SandboxApi elsewhere(m_sandbox.baseUrl());
    const QString token = tokenOf(elsewhere, QStringLiteral("/member/login"));
    const ApiResult redirected
        = elsewhere.post(QStringLiteral("/member/login"),
                         SandboxApi::encode({ { QStringLiteral("csrf"), token },
                                              { QStringLiteral("email"), Email },
                                              { QStringLiteral("password"), Password },
                                              { QStringLiteral("next"), QStringLiteral("//evil.test/") } }));
    QCOMPARE(redirected.status, 303);
    QCOMPARE(redirected.location, QByteArray("/member/"));

    // Signing out is a plain GET without a token. The next request shows that the session has lost
    // its access.
    QCOMPARE(site.get(QStringLiteral("/member/logout")).status, 303);
    QCOMPARE(site.get(QStringLiteral("/member/")).status, 303);
}

// Uses two clients on one account: the site client flips the switch and the API client shows
// whether it took effect.
void TestSitePages::apiAccessSwitch()
{
    SandboxApi site(m_sandbox.baseUrl());
    QVERIFY(signInThroughForm(site, Email, Password));
    SandboxApi api(m_sandbox.baseUrl());
    QVERIFY(api.login(Email, Password));

    // Takes a new token for each post, so every action is sent as a valid form and its status
    // depends on the action alone.
    auto submit = [this, &site](const QString &action) {
        const QString token = tokenOf(site, QStringLiteral("/member/apiSet/"));
        return site.post(
            QStringLiteral("/member/apiSet/"),
            SandboxApi::encode({ { QStringLiteral("csrf"), token }, { QStringLiteral("action"), action } }));
    };
    QCOMPARE(submit(QStringLiteral("off")).status, 303);
    QCOMPARE(api.call(QStringLiteral("/api/domain/list/")).code, 1007);
    QVERIFY(QString::fromUtf8(site.get(QStringLiteral("/member/apiSet/")).body)
                .contains(QStringLiteral("未开启")));
    // An unknown action is refused with 400, and access stays off until the next line turns it on.
    QCOMPARE(submit(QStringLiteral("sideways")).status, 400);
    QCOMPARE(submit(QStringLiteral("on")).status, 303);
    // The API client has not signed in again, so the key pair it got before the switch works once
    // access is back.
    QCOMPARE(api.call(QStringLiteral("/api/domain/list/")).code, 0);

    // The same POST without the token changes nothing.
    QCOMPARE(site.post(QStringLiteral("/member/apiSet/"), "action=off").status, 403);
    QCOMPARE(api.call(QStringLiteral("/api/domain/list/")).code, 0);
}

// Follows one device through its states, read each time with chkcpuid: 1024 while it waits for
// approval, 0 once approved, 1024 again when revoked and 2 after it is removed.
void TestSitePages::deviceApproval()
{
    QCOMPARE(m_sandbox.admin({ QStringLiteral("require-device-approval"), QStringLiteral("--email"), Email,
                               QStringLiteral("on") }),
             0);
    SandboxApi api(m_sandbox.baseUrl());
    QVERIFY(api.login(Email, Password));
    const QString cpuid = QStringLiteral("00112233445566778899aabbccddeeff");
    // Adding the device succeeds with 0 even though approval is required; only the check that
    // follows reports that it is waiting. The host name contains markup on purpose, for the page
    // test below.
    QCOMPARE(api.call(QStringLiteral("/api/user/addcpuid/"),
                      { { QStringLiteral("cpuid"), cpuid },
                        { QStringLiteral("hostname"), QStringLiteral("<b>office</b>") } })
                 .code,
             0);
    QCOMPARE(api.call(QStringLiteral("/api/user/chkcpuid/"), { { QStringLiteral("cpuid"), cpuid } }).code,
             1024);

    SandboxApi site(m_sandbox.baseUrl());
    QVERIFY(signInThroughForm(site, Email, Password));
    const ApiResult page = site.get(QStringLiteral("/member/editcpuid/"));
    QCOMPARE(page.status, 200);
    // Host names are shown as text, never as markup.
    QVERIFY(page.body.contains("&lt;b&gt;office&lt;/b&gt;"));
    QVERIFY(!page.body.contains("<b>office</b>"));
    // The first match is enough, since this is the only device the test has added to the account.
    // With value="7" the capture would be "7"; without a match captured(1) is empty and the check
    // below fails.
    const QRegularExpression deviceField(QStringLiteral("name=\"device\" value=\"(\\d+)\""));
    const QString deviceId = deviceField.match(QString::fromUtf8(page.body)).captured(1);
    QVERIFY(!deviceId.isEmpty());

    // Unlike the helper in apiAccessSwitch(), this one takes the token as an argument, because one
    // call has to send an empty one.
    auto submit = [&site](const QString &token, const QString &action, const QString &device) {
        return site.post(QStringLiteral("/member/editcpuid/"),
                         SandboxApi::encode({ { QStringLiteral("csrf"), token },
                                              { QStringLiteral("action"), action },
                                              { QStringLiteral("device"), device } }));
    };
    // One token serves all the valid posts below, so it must stay usable after a post.
    const QString token = SandboxApi::csrfOf(page.body);
    QCOMPARE(submit(QString(), QStringLiteral("approve"), deviceId).status, 403);
    QCOMPARE(api.call(QStringLiteral("/api/user/chkcpuid/"), { { QStringLiteral("cpuid"), cpuid } }).code,
             1024);
    QCOMPARE(submit(token, QStringLiteral("approve"), deviceId).status, 303);
    QCOMPARE(api.call(QStringLiteral("/api/user/chkcpuid/"), { { QStringLiteral("cpuid"), cpuid } }).code, 0);
    QCOMPARE(submit(token, QStringLiteral("revoke"), deviceId).status, 303);
    // Back to 1024 and not 2: a revoked device is still known and can be approved again.
    QCOMPARE(api.call(QStringLiteral("/api/user/chkcpuid/"), { { QStringLiteral("cpuid"), cpuid } }).code,
             1024);
    // A device number that does not belong to the account gives 400, with the token valid.
    QCOMPARE(submit(token, QStringLiteral("approve"), QStringLiteral("999999")).status, 400);
    QCOMPARE(submit(token, QStringLiteral("remove"), deviceId).status, 303);
    QCOMPARE(api.call(QStringLiteral("/api/user/chkcpuid/"), { { QStringLiteral("cpuid"), cpuid } }).code, 2);

    // The requirement itself can be switched off on the page.
    QCOMPARE(submit(token, QStringLiteral("require-off"), QString()).status, 303);
    QCOMPARE(api.call(QStringLiteral("/api/user/addcpuid/"),
                      { { QStringLiteral("cpuid"), cpuid },
                        { QStringLiteral("hostname"), QStringLiteral("office") } })
                 .code,
             0);
    QCOMPARE(api.call(QStringLiteral("/api/user/chkcpuid/"), { { QStringLiteral("cpuid"), cpuid } }).code, 0);
}

void TestSitePages::registerAccount()
{
    SandboxApi site(m_sandbox.baseUrl());
    // Fetches a new token per attempt, so the 400 answers come from the form values and not from
    // the token.
    auto submit = [this, &site](const QString &email, const QString &password, const QString &repeat) {
        const QString token = tokenOf(site, QStringLiteral("/member/register"));
        return site.post(QStringLiteral("/member/register"),
                         SandboxApi::encode({ { QStringLiteral("csrf"), token },
                                              { QStringLiteral("email"), email },
                                              { QStringLiteral("password"), password },
                                              { QStringLiteral("password2"), repeat } }));
    };
    // Each entry holds the address, the password and its repetition, then the text the page must
    // show. In the first, the passwords differ only in their last digit; the last reuses the
    // account made in initTestCase().
    const QList<QPair<QStringList, QString>> refusals {
        { { QStringLiteral("new@zonary.test"), QStringLiteral("abc12345"), QStringLiteral("abc12346") },
          QStringLiteral("两次输入的密码不一致,请重新输入") },
        { { QStringLiteral("new@zonary.test"), QStringLiteral("abc"), QStringLiteral("abc") },
          QStringLiteral("密码长度不得少于6个字符") },
        { { QStringLiteral("not-an-email"), QStringLiteral("abc12345"), QStringLiteral("abc12345") },
          QStringLiteral("Email地址格式不正确") },
        { { Email, QStringLiteral("abc12345"), QStringLiteral("abc12345") },
          QStringLiteral("该Email地址已经存在") },
    };
    for (const auto &refusal : refusals) {
        const ApiResult reply = submit(refusal.first[0], refusal.first[1], refusal.first[2]);
        QCOMPARE(reply.status, 400);
        QVERIFY2(QString::fromUtf8(reply.body).contains(refusal.second), qPrintable(refusal.second));
    }
    // The address was already used in two refused attempts. Success here shows that those did not
    // create an account.
    const ApiResult created
        = submit(QStringLiteral("new@zonary.test"), QStringLiteral("abc12345"), QStringLiteral("abc12345"));
    QCOMPARE(created.status, 303);
    // Registration also signs the client in: the member page opens without a visit to the login
    // form.
    QCOMPARE(site.get(QStringLiteral("/member/")).status, 200);
    SandboxApi api(m_sandbox.baseUrl());
    // The new account can use the API straight away, with no switch to turn on first.
    QVERIFY(api.login(QStringLiteral("new@zonary.test"), QStringLiteral("abc12345")));

    const QString token = tokenOf(site, QStringLiteral("/member/forget"));
    const ApiResult forget = site.post(
        QStringLiteral("/member/forget"),
        SandboxApi::encode({ { QStringLiteral("csrf"), token }, { QStringLiteral("email"), Email } }));
    QCOMPARE(forget.status, 200);
    QVERIFY(QString::fromUtf8(forget.body).contains(QStringLiteral("邮件已经发出")));
}

QTEST_GUILESS_MAIN(TestSitePages)
#include "tst_sitepages.moc"
