// The imitated open platform's QR sign-in on its own: the QR-connect page and its
// refusals, the QR picture, the status long-poll on the TLS port, the pages that
// play the phone, the exchange of the one-time code, and the sandbox's own CA.

#include "SandboxApi.h"
#include "SandboxProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QtTest>

namespace {
// The prefix plus sixteen lower-case hex digits. pageParameters() takes its refused ids from this
// form, each differing in letter case, length or prefix alone.
const QString AppId = QStringLiteral("wx0123456789abcdef");
// The same value goes into the page's query, the minted code and the exchange, so a refusal seen
// in exchange() does not come from two differing states.
const QString State = QStringLiteral("00112233445566778899aabbccddeeff");
// Long enough that a poll answered at once never takes as long, even in a slow build.
constexpr int HoldMs = 1000;

// A copy of what a reply held, so that a test can look at it after the reply and its network
// manager are gone.
struct Fetched
{
    // Stays 0 when no HTTP response arrived: the attribute is then an invalid QVariant and toInt()
    // gives 0. The CA test reads a failed handshake this way.
    int status = 0;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    QByteArray type;
    QByteArray body;
    // Counts from just before the request is sent until the reply has finished, TLS handshake
    // included. Tests compare it with HoldMs to tell a held poll from one answered at once.
    qint64 elapsedMs = 0;
};

// A GET (or a form POST when `form` is given) with a network manager of its own, so
// that no connection or TLS session of an earlier request is reused.
Fetched fetch(const QString &url, const QSslConfiguration &tls = QSslConfiguration::defaultConfiguration(),
              const QByteArray &form = QByteArray())
{
    QNetworkAccessManager network;
    QNetworkRequest request { QUrl(url) };
    request.setSslConfiguration(tls);
    QElapsedTimer clock;
    clock.start();
    QNetworkReply *reply;
    // isNull() and not isEmpty(): a form that is empty but not null is still sent as a POST.
    if (form.isNull()) {
        reply = network.get(request);
    } else {
        request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
        reply = network.post(request, form);
    }
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // Bounds the wait. After 60 s abort() makes the reply finish with an error, which also ends
    // the loop. The reply is the timer's receiver, so deleting it earlier cancels the call.
    QTimer::singleShot(60000, reply, &QNetworkReply::abort);
    if (!reply->isFinished())
        loop.exec();
    Fetched result;
    result.elapsedMs = clock.elapsed();
    result.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    result.error = reply->error();
    result.type = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    result.body = reply->readAll();
    // The loop has returned, so no signal of the reply is being handled and it can be deleted
    // directly. The result holds its own copies of status, type and body.
    delete reply;
    return result;
}

// Trusts the system's roots and, when given, the CA certificates in `caPem`.
QSslConfiguration trusting(const QByteArray &caPem)
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setProtocol(QSsl::TlsV1_2OrLater);
    // With VerifyPeer a certificate chain that cannot be verified ends the handshake. The CA test
    // relies on this when it expects SslHandshakeFailedError.
    config.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // setCaCertificates() replaces the whole list, hence the system's roots are put back in. An
    // empty `caPem` parses to no certificates and leaves just those roots.
    config.setCaCertificates(QSslConfiguration::systemCaCertificates() + QSslCertificate::fromData(caPem));
    return config;
}

// A file that cannot be opened gives empty bytes, the same as an empty file, so callers check the
// content themselves.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds the exact text a poll must answer. statusReply(408) gives
// window.wx_errcode=408;window.wx_code=''; and the quotes stay empty unless a one-time code is
// passed.
QString statusReply(int status, const QString &code = QString())
{
    return QStringLiteral("window.wx_errcode=%1;window.wx_code='%2';").arg(status).arg(code);
}
} // namespace

// Most tests share one sandbox process, started once in initTestCase(). They stay apart because a
// test that needs a QR code loads a page of its own and gets a fresh uuid. Tests that need other
// start options, a stop halfway or a chosen database start a process of their own. A typical path
// is loadPage(), then poll() and phoneAction() in turn, then exchange() with the code that the
// last poll delivered.
class TestQrConnect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageMarkup();
    void pageParameters_data();
    void pageParameters();
    void pageNeedsTlsPort();
    void pictureIsPng();
    void statusFollowsThePhone();
    void endedCodes_data();
    void endedCodes();
    void pollHeldUntilScanAndEndedByStop();
    void expiredOneTimeCodeRefused();
    void ownCaKeptWithDatabase_data();
    void ownCaKeptWithDatabase();

private:
    // The uuid is taken from the picture's path and the status URL is read separately, so
    // pageMarkup() can check that the two name the same code.
    struct QrPage
    {
        QString uuid;
        QString picture; // path of the QR picture
        QString poll; // the page's status URL
    };
    // Loads a QR-connect page from `sandbox` and reads the picture path and status
    // URL out of its markup; empty fields when the markup lacks them.
    static QrPage loadPage(const SandboxProcess &sandbox);
    QString connectUrl(const QString &query) const
    {
        return m_sandbox.baseUrl() + QStringLiteral("/connect/qrconnect?") + query;
    }
    QString validQuery() const;
    // The status URL already has a query with the uuid, so `last` is joined with an ampersand. An
    // empty `last` is left out altogether, as on a page's first poll. m_trusted is needed because
    // the URL is https with a certificate from the sandbox's CA.
    Fetched poll(const QrPage &page, const QString &last = QString()) const
    {
        return fetch(page.poll + (last.isEmpty() ? QString() : QStringLiteral("&last=") + last), m_trusted);
    }
    Fetched phoneAction(const QString &uuid, const QString &action,
                        const QString &password = QString()) const;
    ApiResult exchange(const QString &code);

    // Port 0 is passed and the real port is read back with tlsPort(). The hold time comes from the
    // same constant that the timing checks use, so the two must change together.
    SandboxProcess m_sandbox { QStringLiteral("demo"),
                               { QStringLiteral("--tls-port"), QStringLiteral("0"),
                                 QStringLiteral("--qr-hold"), QString::number(HoldMs) } };
    // Set by initTestCase() once the CA file can be read. Until then it is a plain configuration
    // that does not know the sandbox's CA.
    QSslConfiguration m_trusted;
};

// Qt Test runs this before the other tests and skips them when it fails. The process must be
// started first, because the port and the CA path are asked of the running sandbox.
void TestQrConnect::initTestCase()
{
    QVERIFY2(m_sandbox.start(), qPrintable(m_sandbox.startupOutput()));
    QVERIFY(m_sandbox.tlsPort() > 0);
    const QByteArray ca = readFile(m_sandbox.tlsCa());
    // readFile() gives empty bytes for a missing file, so this stops the run here instead of
    // letting each https request fail later with a handshake error.
    QVERIFY(ca.startsWith("-----BEGIN CERTIFICATE-----"));
    m_trusted = trusting(ca);
}

QString TestQrConnect::validQuery() const
{
    // The arg() overload with several strings fills all placeholders in one pass, so a percent
    // sign in an inserted value is not taken for another placeholder.
    return QStringLiteral("appid=%1&redirect_uri=%2/member/login&scope=snsapi_login&state=%3")
        .arg(AppId, m_sandbox.baseUrl(), State);
}

// Static and given the sandbox, because some tests load the page from a process other than
// m_sandbox. The HTTP status is not checked: on a refusal the expressions find nothing, captured()
// returns empty strings and all three fields stay empty, which pageNeedsTlsPort() uses.
TestQrConnect::QrPage TestQrConnect::loadPage(const SandboxProcess &sandbox)
{
    const Fetched page = fetch(sandbox.baseUrl()
                               + QStringLiteral("/connect/qrconnect?appid=%1&redirect_uri=%2/member/login"
                                                "&scope=snsapi_login&state=%3")
                                     .arg(AppId, sandbox.baseUrl(), State));
    // Group 1 is the whole path and group 2 the uuid inside it. [^>]* allows further attributes
    // between class and src but cannot run past the end of the tag.
    static const QRegularExpression picture(
        QStringLiteral("<img class=\"qrcode lightBorder\"[^>]* src=\"(/connect/qrcode/([0-9a-f]+))\""));
    // [^}]* keeps the match inside the options of one ajax call, and the pattern accepts only an
    // https URL.
    static const QRegularExpression poll(QStringLiteral("\\.ajax\\(\\{[^}]*url:\"(https://[^\"]+)\""));
    const QString html = QString::fromUtf8(page.body);
    const QRegularExpressionMatch pictureMatch = picture.match(html);
    return { pictureMatch.captured(2), pictureMatch.captured(1), poll.match(html).captured(1) };
}

Fetched TestQrConnect::phoneAction(const QString &uuid, const QString &action, const QString &password) const
{
    // The phone's form goes to the plain HTTP port, so the default TLS settings do. The email is
    // always the demo account's; a test that wants a refusal passes a wrong password.
    return fetch(m_sandbox.baseUrl() + QStringLiteral("/connect/confirm"),
                 QSslConfiguration::defaultConfiguration(),
                 SandboxApi::encode({ { QStringLiteral("uuid"), uuid },
                                      { QStringLiteral("action"), action },
                                      { QStringLiteral("email"), m_sandbox.demoEmail() },
                                      { QStringLiteral("password"), password } }));
}

ApiResult TestQrConnect::exchange(const QString &code)
{
    // A new client that has not logged in: the one-time code alone has to bring the account's
    // keys. The state sent is the one the page was opened with.
    SandboxApi api(m_sandbox.baseUrl());
    return api.post(QStringLiteral("/api/user/wxlogin/"),
                    SandboxApi::encode({ { QStringLiteral("code"), code },
                                         { QStringLiteral("state"), State },
                                         { QStringLiteral("timestamp"),
                                           QString::number(QDateTime::currentSecsSinceEpoch()) } }));
}

void TestQrConnect::pageMarkup()
{
    const Fetched page = fetch(connectUrl(validQuery()));
    QCOMPARE(page.status, 200);
    QVERIFY(page.type.startsWith("text/html"));

    const QrPage first = loadPage(m_sandbox);
    const QrPage second = loadPage(m_sandbox);
    QVERIFY(!first.uuid.isEmpty());
    // The status URL belongs to the same code, on the TLS port.
    QCOMPARE(first.poll,
             QStringLiteral("https://127.0.0.1:%1/connect/l/qrconnect?uuid=%2")
                 .arg(m_sandbox.tlsPort())
                 .arg(first.uuid));
    // Every load is a new code.
    QVERIFY(!second.uuid.isEmpty());
    QVERIFY(second.uuid != first.uuid);

    // The TLS port serves the same page, to a client that trusts the sandbox's CA.
    const Fetched overTls = fetch(
        QStringLiteral("https://127.0.0.1:%1/connect/qrconnect?").arg(m_sandbox.tlsPort()) + validQuery(),
        m_trusted);
    QCOMPARE(overTls.status, 200);
    QVERIFY(overTls.body.contains("class=\"qrcode lightBorder\""));
}

// Each refused row changes one field of the valid row, so a 400 can only come from that field. The
// rows with 128 and 129 characters mark both sides of the limit for the state.
void TestQrConnect::pageParameters_data()
{
    QTest::addColumn<QString>("appid");
    QTest::addColumn<QString>("redirect");
    QTest::addColumn<QString>("scope");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("status");
    const QString redirect = QStringLiteral("http://127.0.0.1/member/login");
    const QString scope = QStringLiteral("snsapi_login");
    QTest::newRow("valid") << AppId << redirect << scope << State << 200;
    QTest::newRow("longest state") << AppId << redirect << scope << QString(128, QLatin1Char('s')) << 200;
    QTest::newRow("no appid") << QString() << redirect << scope << State << 400;
    QTest::newRow("appid upper case")
        << QStringLiteral("wx0123456789ABCDEF") << redirect << scope << State << 400;
    QTest::newRow("appid too short") << QStringLiteral("wx0123456789abcde") << redirect << scope << State
                                     << 400;
    QTest::newRow("appid too long") << AppId + QStringLiteral("0") << redirect << scope << State << 400;
    QTest::newRow("appid without wx")
        << QStringLiteral("xw0123456789abcdef") << redirect << scope << State << 400;
    QTest::newRow("no redirect") << AppId << QString() << scope << State << 400;
    QTest::newRow("other scope") << AppId << redirect << QStringLiteral("snsapi_userinfo") << State << 400;
    QTest::newRow("no scope") << AppId << redirect << QString() << State << 400;
    QTest::newRow("no state") << AppId << redirect << scope << QString() << 400;
    QTest::newRow("state too long") << AppId << redirect << scope << QString(129, QLatin1Char('s')) << 400;
    // The quote and bracket would close an attribute and open a tag if the page copied the state
    // as it stands. pageParameters() checks that this text is not in the reply, refusal page
    // included.
    QTest::newRow("markup in state") << AppId << redirect << scope << QStringLiteral("a\"><script>") << 400;
}

void TestQrConnect::pageParameters()
{
    QFETCH(QString, appid);
    QFETCH(QString, redirect);
    QFETCH(QString, scope);
    QFETCH(QString, state);
    QFETCH(int, status);
    // The sandbox and its log are shared by all rows, so the number of served pages is compared
    // with the number before this request. The bool added at the end counts as 1 for a row with
    // status 200 and 0 otherwise.
    const int loadsBefore = m_sandbox.log().count(QStringLiteral("GET /connect/qrconnect 200"));
    const QByteArray query = SandboxApi::encode({ { QStringLiteral("appid"), appid },
                                                  { QStringLiteral("redirect_uri"), redirect },
                                                  { QStringLiteral("scope"), scope },
                                                  { QStringLiteral("state"), state } });
    const Fetched page = fetch(connectUrl(QString::fromLatin1(query)));
    QCOMPARE(page.status, status);
    // Checked in both directions: a served page must have the picture and the polling script, a
    // refusal must have neither.
    QCOMPARE(page.body.contains("qrcode lightBorder"), status == 200);
    QCOMPARE(page.body.contains(".ajax("), status == 200);
    QVERIFY(!page.body.contains("a\"><script>"));
    // Only a page that was served made a code.
    QCOMPARE(m_sandbox.log().count(QStringLiteral("GET /connect/qrconnect 200")),
             loadsBefore + (status == 200));
}

void TestQrConnect::pageNeedsTlsPort()
{
    // Started without --tls-port, which is the case under test: the status URL is on the TLS port,
    // so without one the page is refused with 503 although the query is valid.
    SandboxProcess plain(QStringLiteral("empty"));
    QVERIFY2(plain.start(), qPrintable(plain.startupOutput()));
    const Fetched page = fetch(plain.baseUrl() + QStringLiteral("/connect/qrconnect?") + validQuery());
    QCOMPARE(page.status, 503);
    QVERIFY(!page.body.contains("qrcode lightBorder"));
    QVERIFY(loadPage(plain).uuid.isEmpty());
}

void TestQrConnect::pictureIsPng()
{
    const QrPage page = loadPage(m_sandbox);
    QVERIFY(!page.picture.isEmpty());
    const Fetched picture = fetch(m_sandbox.baseUrl() + page.picture);
    QCOMPARE(picture.status, 200);
    QCOMPARE(picture.type, QByteArray("image/png"));
    // The eight-byte PNG signature. The escape \x89 ends before the P because P is not a hex
    // digit.
    QVERIFY(picture.body.startsWith("\x89PNG\r\n\x1a\n"));
    QImage image;
    QVERIFY(image.loadFromData(picture.body, "PNG"));
    // A square of black modules on white with a light quiet zone around it.
    QCOMPARE(image.width(), image.height());
    // The smallest QR code is 21 modules wide and the quiet zone takes four on each side, so even
    // at one pixel a module the picture is at least 29 pixels wide.
    QVERIFY(image.width() >= 21 + 8);
    int dark = 0;
    int light = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            QVERIFY2(grey == 0 || grey == 255, "a QR picture has only black and white pixels");
            (grey == 0 ? dark : light)++;
        }
    }
    // Rules out a picture of one colour and one that is mostly black. The bound is loose: 300 dark
    // pixels need just more than 150 light ones.
    QVERIFY(dark > 0 && light > dark / 2);
    // Without a quiet zone the top left pixel would be black, as a finder pattern starts in that
    // corner.
    QCOMPARE(qGray(image.pixel(0, 0)), 255);
    QCOMPARE(qGray(image.pixel(image.width() - 1, image.height() - 1)), 255);
    // Each code has its own picture.
    const Fetched other = fetch(m_sandbox.baseUrl() + loadPage(m_sandbox).picture);
    QCOMPARE(other.status, 200);
    QVERIFY(other.body != picture.body);

    // An id that no page handed out has no picture.
    QCOMPARE(fetch(m_sandbox.baseUrl() + QStringLiteral("/connect/qrcode/0123456789abcdef")).status, 404);
}

// Takes one code through scan, cancel and confirmation. A poll tells in `last` which status it
// already knows: it is answered at once when the code's status is another one, and otherwise held
// for HoldMs and answered 408. The steps build on each other, so their order matters.
void TestQrConnect::statusFollowsThePhone()
{
    const QrPage page = loadPage(m_sandbox);
    QVERIFY(!page.poll.isEmpty());
    const QString password = m_sandbox.demoPassword();

    // Nothing happened yet: the poll is held, then answered 408.
    Fetched reply = poll(page);
    QCOMPARE(reply.status, 200);
    QCOMPARE(QString::fromUtf8(reply.body), statusReply(408));
    QVERIFY2(reply.elapsedMs >= HoldMs, qPrintable(QString::number(reply.elapsedMs)));

    // Opening the phone page is the scan.
    const Fetched phone = fetch(m_sandbox.baseUrl() + QStringLiteral("/connect/confirm?uuid=") + page.uuid);
    QCOMPARE(phone.status, 200);
    QVERIFY(phone.body.contains("value=\"confirm\"") && phone.body.contains("value=\"cancel\""));

    struct Step
    {
        const char *action; // "", "cancel", "wrong password" or "confirm"
        const char *last;
        int status;
        bool held;
    };
    // The scan above is why the first step gets 404 at once; reporting 404 back then holds the
    // next poll. A cancelled code can still be confirmed: the wrong password leaves it at 403, so
    // that poll is held, and the right one turns it into 405.
    const Step steps[] = {
        { "", "", 404, false },
        { "", "404", 408, true },
        { "cancel", "404", 403, false },
        { "", "403", 408, true },
        { "wrong password", "403", 408, true },
        { "confirm", "403", 405, false },
        // A confirmed code keeps answering 405, whatever was reported back.
        { "", "405", 405, false },
    };
    QString code;
    for (const Step &step : steps) {
        const QString action = QString::fromLatin1(step.action);
        // Not an action the page knows but a marker for this test: it sends "confirm" with one
        // character added to the password.
        if (action == QLatin1String("wrong password")) {
            const Fetched refused
                = phoneAction(page.uuid, QStringLiteral("confirm"), password + QStringLiteral("x"));
            QCOMPARE(refused.status, 401);
            QVERIFY(refused.body.contains("class=\"error"));
        } else if (!action.isEmpty()) {
            QCOMPARE(phoneAction(page.uuid, action, password).status, 200);
        }
        reply = poll(page, QString::fromLatin1(step.last));
        const QString body = QString::fromUtf8(reply.body);
        // \A and \z tie the pattern to the whole body, so extra text or a trailing newline fails.
        // The code may be empty here; the check below ties it to the status.
        const QRegularExpressionMatch match
            = QRegularExpression(
                  QStringLiteral("\\Awindow\\.wx_errcode=(\\d+);window\\.wx_code='([0-9a-f]*)';\\z"))
                  .match(body);
        QVERIFY2(match.hasMatch(), qPrintable(body));
        QCOMPARE(match.captured(1).toInt(), step.status);
        QCOMPARE(!match.captured(2).isEmpty(), step.status == 405);
        if (step.status == 405) {
            // The first 405 sets the code, and a repeated 405 must bring the same one.
            QVERIFY(code.isEmpty() || code == match.captured(2));
            code = match.captured(2);
        }
        // Both directions count: a held poll may not come back early, and one with news may not
        // wait out the hold.
        QVERIFY2((reply.elapsedMs >= HoldMs) == step.held,
                 qPrintable(QStringLiteral("%1 after %2 ms").arg(body).arg(reply.elapsedMs)));
    }

    // The phone cannot act on a confirmed code again.
    QCOMPARE(phoneAction(page.uuid, QStringLiteral("cancel"), password).status, 409);
    // The password is right in both calls, so the 409 comes from the code's state and not from the
    // login.
    QCOMPARE(phoneAction(page.uuid, QStringLiteral("confirm"), password).status, 409);

    // The code is the account's, once.
    SandboxApi passwordApi(m_sandbox.baseUrl());
    // Logs in with the password to get the account's keys from a second source; the exchange must
    // return the same pair.
    QVERIFY(passwordApi.login(m_sandbox.demoEmail(), password));
    const ApiResult first = exchange(code);
    QCOMPARE(first.code, 0);
    QCOMPARE(first.object().value(QStringLiteral("apiKey")).toString(), passwordApi.apiKey);
    QCOMPARE(first.object().value(QStringLiteral("apiSecret")).toString(), passwordApi.apiSecret);
    // The code is used up by the first exchange. The second gets the same number and message as an
    // expired code in expiredOneTimeCodeRefused().
    const ApiResult again = exchange(code);
    QCOMPARE(again.code, 9001);
    QCOMPARE(again.message, QStringLiteral("微信授权码无效或已过期，请重新扫码"));
}

void TestQrConnect::endedCodes_data()
{
    QTest::addColumn<QString>("ending"); // admin status for qr-expire, or "unknown"
    QTest::addColumn<int>("status");
    QTest::newRow("unknown code") << QStringLiteral("unknown") << 402;
    QTest::newRow("expired 402") << QStringLiteral("402") << 402;
    QTest::newRow("expired 666") << QStringLiteral("666") << 666;
}

void TestQrConnect::endedCodes()
{
    QFETCH(QString, ending);
    QFETCH(int, status);
    QrPage page = loadPage(m_sandbox);
    QVERIFY(!page.poll.isEmpty());
    if (ending == QLatin1String("unknown")) {
        const QString unknown = QStringLiteral("ffffffffffffffffffffffffffffffff");
        // Must run before page.uuid is overwritten, as it searches the URL for the old id.
        page.poll.replace(page.uuid, unknown);
        page.uuid = unknown;
    } else {
        QCOMPARE(m_sandbox.admin({ QStringLiteral("qr-expire"), QStringLiteral("--uuid"), page.uuid,
                                   QStringLiteral("--status"), ending }),
                 0);
    }
    // With or without a status reported back, an ended code may not hold the poll.
    for (const QString &last : { QString(), QStringLiteral("404") }) {
        const Fetched reply = poll(page, last);
        QCOMPARE(QString::fromUtf8(reply.body), statusReply(status));
        QVERIFY2(reply.elapsedMs < HoldMs, "an ended code is answered at once");
    }
    // The phone can no longer scan it.
    const Fetched phone = fetch(m_sandbox.baseUrl() + QStringLiteral("/connect/confirm?uuid=") + page.uuid);
    QCOMPARE(phone.status, 404);
}

void TestQrConnect::pollHeldUntilScanAndEndedByStop()
{
    // Sixty seconds, so that an answer within half of it can only come from the scan or the stop,
    // not from the hold running out.
    constexpr int LongHoldMs = 60000;
    // Held by pointer because the test stops the sandbox halfway with reset(), while the network
    // manager and the held reply live on.
    QScopedPointer<SandboxProcess> sandbox(
        new SandboxProcess(QStringLiteral("empty"),
                           { QStringLiteral("--tls-port"), QStringLiteral("0"), QStringLiteral("--qr-hold"),
                             QString::number(LongHoldMs) }));
    QVERIFY2(sandbox->start(), qPrintable(sandbox->startupOutput()));
    const QSslConfiguration trusted = trusting(readFile(sandbox->tlsCa()));
    const QrPage page = loadPage(*sandbox);
    QVERIFY(!page.poll.isEmpty());

    // Sends a poll on a connection of its own and returns once the TLS handshake is
    // over: the request follows at once, long before an admin command has started.
    QNetworkAccessManager network;
    auto startPoll = [&network, &trusted](const QString &url) -> QNetworkReply * {
        // Makes each poll open a new connection, so that there is a handshake for the spy below to
        // wait for.
        network.clearConnectionCache();
        QNetworkRequest request { QUrl(url) };
        request.setSslConfiguration(trusted);
        QNetworkReply *reply = network.get(request);
        // Created right after get(), before the event loop runs again, so the signal cannot be
        // missed.
        QSignalSpy encrypted(reply, &QNetworkReply::encrypted);
        // A reply that is already finished was not held. It gives a null pointer just like a
        // handshake that takes over 20 s, and the caller fails on it.
        if (!QTest::qWaitFor([&]() { return !encrypted.isEmpty() || reply->isFinished(); }, 20000)
            || reply->isFinished())
            return nullptr;
        return reply;
    };

    // The poll is held when the phone scans; it answers then.
    QElapsedTimer clock;
    clock.start();
    QNetworkReply *held = startPoll(page.poll);
    QVERIFY(held);
    QCOMPARE(sandbox->admin({ QStringLiteral("qr-scan"), QStringLiteral("--uuid"), page.uuid }), 0);
    QVERIFY(QTest::qWaitFor([held]() { return held->isFinished(); }, LongHoldMs / 2));
    QCOMPARE(QString::fromUtf8(held->readAll()), statusReply(404));
    QVERIFY(clock.elapsed() < LongHoldMs / 2);

    // Stopping the sandbox ends a held poll at once; the sandbox still exits cleanly
    // (SandboxProcess fails the test otherwise).
    held = startPoll(page.poll + QStringLiteral("&last=404"));
    QVERIFY(held);
    clock.restart();
    sandbox.reset();
    QVERIFY(clock.elapsed() < LongHoldMs / 2);
    // The connection's end is noticed only when the event loop runs, hence a wait after the
    // sandbox is gone.
    QVERIFY(QTest::qWaitFor([held]() { return held->isFinished(); }, 20000));
}

void TestQrConnect::expiredOneTimeCodeRefused()
{
    // A lifetime of 0 makes the code expired from the start, so no waiting is needed. The admin
    // command prints the code, which is read from its output.
    QString output;
    QCOMPARE(
        m_sandbox.admin({ QStringLiteral("mint-wx-code"), QStringLiteral("--email"), m_sandbox.demoEmail(),
                          QStringLiteral("--state"), State, QStringLiteral("--ttl"), QStringLiteral("0") },
                        &output),
        0);
    const QString code = QRegularExpression(QStringLiteral("code=([0-9a-f]+)")).match(output).captured(1);
    QVERIFY(!code.isEmpty());
    const ApiResult result = exchange(code);
    QCOMPARE(result.code, 9001);
    QCOMPARE(result.message, QStringLiteral("微信授权码无效或已过期，请重新扫码"));
    QVERIFY(result.object().value(QStringLiteral("apiSecret")).toString().isEmpty());
}

void TestQrConnect::ownCaKeptWithDatabase_data()
{
    QTest::addColumn<bool>("sameDatabase");
    QTest::newRow("same database") << true;
    QTest::newRow("other database") << false;
}

void TestQrConnect::ownCaKeptWithDatabase()
{
    QFETCH(bool, sameDatabase);
    // Declared before the sandboxes and therefore destroyed after them, so the directory is
    // removed only when no process uses its files.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList tlsArgs { QStringLiteral("--tls-port"), QStringLiteral("0") };
    const QString firstDb = dir.filePath(QStringLiteral("first.db"));

    // Outlives the block below, whose end stops the first sandbox before the second one opens the
    // same database.
    QByteArray firstCa;
    {
        SandboxProcess first(QStringLiteral("empty"), tlsArgs);
        first.useDatabase(firstDb);
        QVERIFY2(first.start(), qPrintable(first.startupOutput()));
        QCOMPARE(QFileInfo(first.tlsCa()).absolutePath(), QFileInfo(dir.path()).absoluteFilePath());
        firstCa = readFile(first.tlsCa());
        QVERIFY(!firstCa.isEmpty());
        // The private keys are for the sandbox's eyes only.
        for (const QString &key :
             { QStringLiteral("first-ca-key.pem"), QStringLiteral("first-tls-key.pem") }) {
            // The key files sit beside the database and take its base name: first.db goes with
            // first-ca-key.pem and first-tls-key.pem.
            const QFile::Permissions permissions = QFile::permissions(dir.filePath(key));
            QVERIFY2(permissions & QFile::ReadOwner, qPrintable(key));
            QVERIFY2(!(permissions & (QFile::ReadGroup | QFile::ReadOther)), qPrintable(key));
        }
    }

    SandboxProcess second(QStringLiteral("empty"), tlsArgs);
    // The other database lies in the same directory, so the test shows that the CA goes with the
    // database file and not with the directory.
    second.useDatabase(sameDatabase ? firstDb : dir.filePath(QStringLiteral("second.db")));
    QVERIFY2(second.start(), qPrintable(second.startupOutput()));
    QCOMPARE(readFile(second.tlsCa()) == firstCa, sameDatabase);

    // A client that trusts the first start's CA verifies the server exactly when the
    // CA was kept; one that trusts only the system's roots never does.
    const QString url
        = QStringLiteral("https://127.0.0.1:%1/connect/l/qrconnect?uuid=0").arg(second.tlsPort());
    const Fetched withCa = fetch(url, trusting(firstCa));
    const Fetched withoutCa = fetch(url, trusting(QByteArray()));
    // The handshake fails before any HTTP is spoken, so there is an error and no status.
    QCOMPARE(withoutCa.error, QNetworkReply::SslHandshakeFailedError);
    QCOMPARE(withoutCa.status, 0);
    if (sameDatabase) {
        QCOMPARE(withCa.error, QNetworkReply::NoError);
        QCOMPARE(withCa.status, 200);
        // The uuid in the URL belongs to no code, so a verified connection gets 402 at once.
        QCOMPARE(QString::fromUtf8(withCa.body), statusReply(402));
    } else {
        QCOMPARE(withCa.error, QNetworkReply::SslHandshakeFailedError);
        QCOMPARE(withCa.status, 0);
        // The new database's own CA is trusted instead.
        QCOMPARE(fetch(url, trusting(readFile(second.tlsCa()))).status, 200);
    }
}

// The guiless main creates a QCoreApplication, whose event loop the network classes need; QImage
// works without a GUI application.
QTEST_GUILESS_MAIN(TestQrConnect)
#include "tst_qrconnect.moc"
