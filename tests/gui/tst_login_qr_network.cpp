// The login window's own fetches: QR pages and pictures over the size bound are
// given up like failed fetches, and the early request at start-up and the QR page
// fetches keep the service's TLS rules (a server whose certificate is not trusted is
// refused; the extra roots make the sandbox's own CA trusted).
#include "CurlNetworkManager.h"
#include "QrConnectPage.h"
#include "ScriptedServer.h"
#include "SimulatedTime.h"
#include "TlsPolicy.h"
#include "tst_login_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QNetworkReply>
#include <QPointer>

namespace {
const QString QrPrompt = QStringLiteral("请使用微信扫描二维码");
const QString LoadingText = QStringLiteral("加载中...");

// A small PNG padded with zero bytes after its end to `size` bytes; a PNG reader
// stops at the end chunk, so the padding does not keep it from showing.
QByteArray paddedPng(int size)
{
    QImage image(21, 21, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int i = 0; i < 21; ++i)
        image.setPixel(i, i, 0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    if (png.size() < size)
        png.append(QByteArray(size - png.size(), '\0'));
    return png;
}

// A QR-connect page with the markup the client reads, padded with a comment to `size` bytes.
QByteArray paddedPage(int size)
{
    QByteArray page = "<html><body><div class=\"wrp_code\"><img class=\"qrcode lightBorder\" "
                      "src=\"/connect/qrcode/0a1b\"></div>\n<script>$.ajax({type:\"GET\","
                      "url:\"https://127.0.0.1:9/connect/l/qrconnect?uuid=0a1b\",dataType:\"script\"});"
                      "</script>\n<!--";
    const QByteArray end = "--></body></html>\n";
    if (page.size() + end.size() < size)
        page.append(QByteArray(size - page.size() - end.size(), 'x'));
    return page + end;
}
} // namespace

class TestLoginQrNetwork : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void oversizedFetchesGiveUp_data();
    void oversizedFetchesGiveUp();
    void earlyRequestKeepsTlsRules_data();
    void earlyRequestKeepsTlsRules();
    void earlyRequestIsBounded_data();
    void earlyRequestIsBounded();
    void qrFetchesKeepTlsRules_data();
    void qrFetchesKeepTlsRules();

private:
    bool startTlsSandbox();
    static QString qrText(MainWindow &window) { return child<QLabel>(window, "label_7")->text(); }
    static bool qrShown(MainWindow &window);
    // The loading texts stay and nothing polls: what a failed fetch leaves behind.
    static bool stillLoading(MainWindow &window);
    static ClockTimer *qrTimer(MainWindow &window) { return window.findChild<ClockTimer *>(); }

    QScopedPointer<SimulatedTime> time;
    QScopedPointer<LoginFixture> fixture;
    QScopedPointer<ScriptedServer> server;
};

void TestLoginQrNetwork::init()
{
    time.reset(new SimulatedTime);
    fixture.reset(new LoginFixture);
    // The early request of every window made here goes somewhere local.
    server.reset(new ScriptedServer);
    server->setDefaultReply(Reply::text("ok"));
    LoginFixture::pointUserAt(server->baseUrl());
    g_user.wechatBaseUrl = server->baseUrl();
    TlsPolicy::useExtraRoots(QString());
}

void TestLoginQrNetwork::cleanup()
{
    // A test that failed half-way may have left its own manager in place.
    g_user.useNetworkManager(nullptr);
    TlsPolicy::useExtraRoots(QString());
    fixture.reset();
    server.reset();
    time.reset();
}

bool TestLoginQrNetwork::startTlsSandbox()
{
    fixture->sandbox.reset(new SandboxProcess(QStringLiteral("empty"),
                                              { QStringLiteral("--tls-port"), QStringLiteral("0"),
                                                QStringLiteral("--qr-hold"), QStringLiteral("300") }));
    return fixture->sandbox->start() && !fixture->sandbox->tlsCa().isEmpty();
}

bool TestLoginQrNetwork::qrShown(MainWindow &window)
{
    const QPixmap *pixmap = child<QLabel>(window, "label_5")->pixmap();
    return pixmap && !pixmap->isNull() && qrText(window) == QrPrompt && qrTimer(window)
        && qrTimer(window)->isActive();
}

bool TestLoginQrNetwork::stillLoading(MainWindow &window)
{
    const QLabel *image = child<QLabel>(window, "label_5");
    const bool noPicture = !image->pixmap() || image->pixmap()->isNull();
    return noPicture && image->text() == QLatin1String("Loading...") && qrText(window) == LoadingText
        && qrTimer(window) && !qrTimer(window)->isActive();
}

void TestLoginQrNetwork::oversizedFetchesGiveUp_data()
{
    QTest::addColumn<int>("pageSize");
    QTest::addColumn<int>("pictureSize");
    QTest::addColumn<bool>("lengthKnown");
    QTest::addColumn<bool>("pictureAsked");
    QTest::addColumn<bool>("shown");
    constexpr int bound = int(QrConnectPage::MaxBytes);
    const int small = 4096;
    QTest::newRow("page at the bound") << bound << small << true << true << true;
    QTest::newRow("page over the bound") << bound + 1 << small << true << false << false;
    QTest::newRow("page over the bound, length unknown") << bound + 1 << small << false << false << false;
    QTest::newRow("picture at the bound") << small << bound << true << true << true;
    QTest::newRow("picture at the bound, length unknown") << small << bound << false << true << true;
    QTest::newRow("picture over the bound") << small << bound + 1 << true << true << false;
    QTest::newRow("picture over the bound, length unknown") << small << bound + 1 << false << true << false;
}

void TestLoginQrNetwork::oversizedFetchesGiveUp()
{
    QFETCH(int, pageSize);
    QFETCH(int, pictureSize);
    QFETCH(bool, lengthKnown);
    QFETCH(bool, pictureAsked);
    QFETCH(bool, shown);
    Reply page = Reply::html(paddedPage(pageSize));
    Reply picture = Reply::text(paddedPng(pictureSize));
    if (!lengthKnown) {
        page.withoutLength();
        picture.withoutLength();
    }
    server->route("/connect/qrconnect", page);
    server->route("/connect/qrcode/0a1b", picture);

    MainWindow window;
    window.show();
    window.setCurrentTab(1); // returns once the page (and picture) fetches are over
    QCOMPARE(server->requestsTo("/connect/qrconnect").size(), 1);
    // Whether the picture was asked for at all is what the bound decides. Qt's HTTP
    // layer may send a GET again on a new connection when the first one closed
    // before the reply began (seen once under load with the 2 MB picture), so a
    // repeat of the same fetch is not a second load.
    const int pictureRequests = server->requestsTo("/connect/qrcode/0a1b").size();
    if (pictureAsked)
        QVERIFY2(pictureRequests >= 1, "the picture was not asked for");
    else
        QCOMPARE(pictureRequests, 0);
    QCOMPARE(qrShown(window), shown);
    QCOMPARE(stillLoading(window), !shown);

    // Nothing is left running that the next load could trip over: a click on the
    // picture loads again from the start.
    server->route("/connect/qrconnect", Reply::html(paddedPage(4096)));
    server->route("/connect/qrcode/0a1b", Reply::text(paddedPng(4096)));
    child<QPushButton>(window, "pushButton_9")->click();
    QVERIFY(qrShown(window));
}

void TestLoginQrNetwork::earlyRequestKeepsTlsRules_data()
{
    QTest::addColumn<bool>("extraRoots");
    QTest::newRow("system roots only") << false;
    QTest::newRow("with the sandbox's CA as extra root") << true;
}

void TestLoginQrNetwork::earlyRequestKeepsTlsRules()
{
    QFETCH(bool, extraRoots);
    QVERIFY(startTlsSandbox());
    LoginFixture::pointUserAt(QStringLiteral("https://127.0.0.1:%1").arg(fixture->sandbox->tlsPort()));
    TlsPolicy::useExtraRoots(extraRoots ? fixture->sandbox->tlsCa() : QString());

    // The early request goes through the calls' manager, so that the sign-in can
    // use its connection.
    CurlNetworkManager manager;
    g_user.useNetworkManager(&manager);
    MainWindow window;
    QNetworkReply *early = manager.findChild<QNetworkReply *>();
    QVERIFY(early);
    QCOMPARE(early->request().url().path(), QStringLiteral(""));
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::UnknownNetworkError;
    connect(early, &QNetworkReply::finished, this, [&finished, &error, early] {
        finished = true;
        error = early->error();
    });
    QVERIFY(QTest::qWaitFor([&finished]() { return finished; }, 30000));
    QCOMPARE(error, extraRoots ? QNetworkReply::NoError : QNetworkReply::SslHandshakeFailedError);
    // A verified connection stays for the sign-in.
    if (extraRoots) {
        QJsonValue ignored;
        g_user.doAPI(g_user.endpoints.getChkVer, PostMap(), ignored);
        QCOMPARE(g_user.lastError.contains(QStringLiteral("网络连接")), false);
        QCOMPARE(manager.connectionsOpened(), 1);
    }
    g_user.useNetworkManager(nullptr);
    // Only a verified connection carried the request to the service.
    QCOMPARE(fixture->requestsTo(QStringLiteral("GET / 200")), extraRoots ? 1 : 0);
}

void TestLoginQrNetwork::earlyRequestIsBounded_data()
{
    QTest::addColumn<Reply>("answer");
    QTest::addColumn<bool>("endless");
    // More than the calls' byte limit, with no length announced: the reply stops
    // at the limit. No answer at all: it is given up after the calls' time limit.
    QTest::newRow("an answer without end")
        << Reply::text(QByteArray(20 * 1024 * 1024, 'x')).withoutLength() << true;
    QTest::newRow("no answer") << Reply::text("late").withDelay(600000) << false;
}

void TestLoginQrNetwork::earlyRequestIsBounded()
{
    QFETCH(Reply, answer);
    QFETCH(bool, endless);
    server->setDefaultReply(answer);
    CurlNetworkManager manager;
    g_user.useNetworkManager(&manager);
    MainWindow window;
    QPointer<QNetworkReply> early = manager.findChild<QNetworkReply *>();
    QVERIFY(early);
    QCOMPARE(early->request().rawHeader("Accept-Encoding"), QByteArray("identity"));
    bool finished = false;
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    qint64 kept = 0;
    connect(early, &QNetworkReply::finished, this, [&] {
        finished = true;
        error = early->error();
        kept = early->bytesAvailable();
    });
    if (endless) {
        QVERIFY(QTest::qWaitFor([&finished] { return finished; }, 60000));
        QCOMPARE(error, QNetworkReply::UnknownContentError);
        QVERIFY(kept <= CurlNetworkManager::defaultMaxReplyBytes);
    } else {
        QVERIFY(server->waitForRequests(1));
        SimulatedTime::advance(11999);
        QVERIFY(!finished);
        SimulatedTime::advance(1);
        QVERIFY(QTest::qWaitFor([&finished] { return finished; }, 5000));
        QCOMPARE(error, QNetworkReply::OperationCanceledError);
    }
    g_user.useNetworkManager(nullptr);
}

void TestLoginQrNetwork::qrFetchesKeepTlsRules_data()
{
    QTest::addColumn<bool>("pageOverTls");
    QTest::addColumn<bool>("extraRoots");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("polled");
    QTest::newRow("page over https, system roots only") << true << false << false << false;
    QTest::newRow("page over https, extra roots") << true << true << true << true;
    QTest::newRow("page over http, poll with system roots only") << false << false << true << false;
    QTest::newRow("page over http, poll with extra roots") << false << true << true << true;
}

void TestLoginQrNetwork::qrFetchesKeepTlsRules()
{
    QFETCH(bool, pageOverTls);
    QFETCH(bool, extraRoots);
    QFETCH(bool, shown);
    QFETCH(bool, polled);
    QVERIFY(startTlsSandbox());
    g_user.siteBaseUrl = fixture->sandbox->baseUrl();
    g_user.wechatBaseUrl = pageOverTls
        ? QStringLiteral("https://127.0.0.1:%1").arg(fixture->sandbox->tlsPort())
        : fixture->sandbox->baseUrl();
    TlsPolicy::useExtraRoots(extraRoots ? fixture->sandbox->tlsCa() : QString());

    MainWindow window;
    window.show();
    window.setCurrentTab(1);
    QCOMPARE(fixture->requestsTo(QStringLiteral("GET /connect/qrconnect 200")), shown ? 1 : 0);
    QCOMPARE(qrShown(window), shown);
    QCOMPARE(stillLoading(window), !shown);
    if (!shown)
        return;

    // One tick of the QR timer: one status poll, over https whatever the page's scheme.
    SimulatedTime::advance(1);
    QCOMPARE(fixture->requestsTo(QStringLiteral("GET /connect/l/qrconnect")), polled ? 1 : 0);
    // A refused poll is a failed fetch: the prompt stays and polling goes on.
    QCOMPARE(qrText(window), QrPrompt);
    QVERIFY(qrTimer(window)->isActive());
}

QTEST_MAIN(TestLoginQrNetwork)
#include "tst_login_qr_network.moc"
