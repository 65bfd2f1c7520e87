// WeChat QR sign-in against the sandbox's imitation of the open platform: the
// QR-connect page over HTTP, the status long-poll over verified TLS (the sandbox's
// own CA), and the phone's actions through the sandbox's admin commands.
#include "Clock.h"
#include "Deployment.h"
#include "ModalBoxHelper.h"
#include "SimulatedTime.h"
#include "TlsPolicy.h"
#include "tst_login_fixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QSettings>
#include <functional>

namespace {
const QString QrPrompt = QStringLiteral("请使用微信扫描二维码");
const QString ScannedText = QStringLiteral("扫描成功！请在微信中点击“确认登录”即可登录");
const QString CancelledText = QStringLiteral("您已取消此次登录。可再次扫描登录。");
const QString ExpiredText = QStringLiteral("二维码已过期，请点击二维码以刷新");
} // namespace

class TestLoginQr : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void weChatTabLoadsQrCode();
    void scanCancelAndNoChangeSetLast();
    void expiryStopsPollingUntilClicked_data();
    void expiryStopsPollingUntilClicked();
    void confirmSignsInAndHandsOver();
    void refusedCodeShowsTextAndFreshQr();
    void pendingDeviceShowsPromptAndFreshQr();
    void leavingTabAbortsPollAndStopsTimer();
    void unansweredPollWaitsBeforeTheNext();
    void stoppedPollingAbortsPoll();

private:
    bool start(int holdMs);
    QString qrText(MainWindow &window) const { return child<QLabel>(window, "label_7")->text(); }
    bool qrShown(MainWindow &window) const;
    // Switches to the WeChat page; what the labels showed while the page loaded
    // lands in *loading.
    void openWeChatTab(MainWindow &window, QStringList *loading = nullptr);
    // One tick of the QR timer: one status poll, which returns when the sandbox answers.
    static void pollOnce() { SimulatedTime::advance(1); }
    // One status poll held open by the sandbox far longer than a test may take, with
    // `interrupt` run 200 ms into it: whether the poll was given up early.
    static bool heldPollGivenUpAfter(QObject *context, const std::function<void()> &interrupt);
    // The "last=" value and the answer of every status poll the sandbox answered.
    QList<QPair<QString, int>> polls() const;
    int pageLoads() const { return fixture->requestsTo(QStringLiteral("GET /connect/qrconnect 200")); }
    bool phone(const QStringList &args, QString *output = nullptr);
    ClockTimer *qrTimer(MainWindow &window) const { return window.findChild<ClockTimer *>(); }

    QScopedPointer<LoginFixture> fixture;
    QScopedPointer<SimulatedTime> time;
    const QString email = QStringLiteral("qr.owner@example.net");
    const QString password = QStringLiteral("qr-pass-1");
};

bool TestLoginQr::start(int holdMs)
{
    fixture.reset(new LoginFixture);
    fixture->sandbox.reset(new SandboxProcess(QStringLiteral("demo"),
                                              { QStringLiteral("--tls-port"), QStringLiteral("0"),
                                                QStringLiteral("--qr-hold"), QString::number(holdMs) }));
    if (!fixture->sandbox->start() || fixture->sandbox->tlsCa().isEmpty())
        return false;
    LoginFixture::pointUserAt(fixture->sandbox->baseUrl());
    g_user.wechatBaseUrl = fixture->sandbox->baseUrl();
    // The client trusts the sandbox's CA the way ZONARY_EXTRA_CA_CERTS would make it.
    TlsPolicy::useExtraRoots(fixture->sandbox->tlsCa());
    return fixture->createAccount(email, password);
}

void TestLoginQr::init()
{
    time.reset(new SimulatedTime);
    QVERIFY(start(300));
}

void TestLoginQr::cleanup()
{
    if (g_mainWindow)
        g_mainWindow->hide();
    fixture.reset();
    time.reset();
}

bool TestLoginQr::heldPollGivenUpAfter(QObject *context, const std::function<void()> &interrupt)
{
    QElapsedTimer held;
    held.start();
    QTimer::singleShot(200, context, interrupt);
    pollOnce();
    return held.elapsed() < 20000;
}

bool TestLoginQr::qrShown(MainWindow &window) const
{
    const QLabel *image = child<QLabel>(window, "label_5");
    const QPixmap *pixmap = image->pixmap();
    return pixmap && !pixmap->isNull() && pixmap->size() == image->size() && qrText(window) == QrPrompt;
}

void TestLoginQr::openWeChatTab(MainWindow &window, QStringList *loading)
{
    // Runs inside the page fetch's wait.
    QTimer::singleShot(0, &window, [&window, loading, this]() {
        if (loading) {
            const QPixmap *pixmap = child<QLabel>(window, "label_5")->pixmap();
            *loading << child<QLabel>(window, "label_5")->text() << qrText(window)
                     << QString::number(pixmap && !pixmap->isNull());
        }
    });
    window.setCurrentTab(1);
}

QList<QPair<QString, int>> TestLoginQr::polls() const
{
    static const QRegularExpression line(QStringLiteral("^GET /connect/l/qrconnect last=(\\S*) (\\d+)$"),
                                         QRegularExpression::MultilineOption);
    QList<QPair<QString, int>> found;
    auto it = line.globalMatch(fixture->sandbox->log());
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        found.append({ match.captured(1), match.captured(2).toInt() });
    }
    return found;
}

bool TestLoginQr::phone(const QStringList &args, QString *output)
{
    return fixture->sandbox->admin(args, output) == 0;
}

void TestLoginQr::weChatTabLoadsQrCode()
{
    MainWindow window;
    window.show();
    QStringList loading;
    openWeChatTab(window, &loading);
    QCOMPARE(
        loading,
        (QStringList { QStringLiteral("Loading..."), QStringLiteral("加载中..."), QStringLiteral("0") }));
    QVERIFY(qrShown(window));
    QCOMPARE(pageLoads(), 1);
    QCOMPARE(fixture->requestsTo(QStringLiteral("GET /connect/qrcode 200")), 1);
    QVERIFY(qrTimer(window) && qrTimer(window)->isActive());

    // The first poll goes to the page's https URL and, with nothing scanned, is
    // held and answered 408.
    pollOnce();
    QCOMPARE(polls(), (QList<QPair<QString, int>> { { QString(), 408 } }));
    QCOMPARE(qrText(window), QrPrompt);
}

void TestLoginQr::scanCancelAndNoChangeSetLast()
{
    MainWindow window;
    window.show();
    openWeChatTab(window);
    QVERIFY(qrShown(window));

    QVERIFY(phone({ QStringLiteral("qr-scan") }));
    pollOnce();
    QCOMPARE(qrText(window), ScannedText);
    pollOnce(); // nothing new: held, then 408
    QVERIFY(phone({ QStringLiteral("qr-cancel") }));
    pollOnce();
    QCOMPARE(qrText(window), CancelledText);
    pollOnce(); // 408 again, which forgets the last status
    pollOnce();

    const QList<QPair<QString, int>> expected { { QString(), 404 },
                                                { QStringLiteral("404"), 408 },
                                                { QString(), 403 },
                                                { QStringLiteral("403"), 408 },
                                                { QString(), 403 } };
    QCOMPARE(polls(), expected);
    QCOMPARE(qrText(window), CancelledText);
    QVERIFY(qrTimer(window)->isActive());
}

void TestLoginQr::expiryStopsPollingUntilClicked_data()
{
    QTest::addColumn<QString>("status");
    QTest::newRow("402") << QStringLiteral("402");
    QTest::newRow("666") << QStringLiteral("666");
}

void TestLoginQr::expiryStopsPollingUntilClicked()
{
    QFETCH(QString, status);
    MainWindow window;
    window.show();
    openWeChatTab(window);
    QVERIFY(phone({ QStringLiteral("qr-scan") }));
    pollOnce();
    QCOMPARE(qrText(window), ScannedText);

    QVERIFY(phone({ QStringLiteral("qr-expire"), QStringLiteral("--status"), status }));
    pollOnce();
    QCOMPARE(qrText(window), ExpiredText);
    QVERIFY(!qrTimer(window)->isActive());
    const int pollsSoFar = polls().size();
    SimulatedTime::advance(200);
    QCOMPARE(polls().size(), pollsSoFar);
    QCOMPARE(polls().last(), qMakePair(QStringLiteral("404"), status.toInt()));

    // A click on the picture loads a new code, and its first poll reports no last status.
    child<QPushButton>(window, "pushButton_9")->click();
    QVERIFY(qrShown(window));
    QCOMPARE(pageLoads(), 2);
    pollOnce();
    QCOMPARE(polls().size(), pollsSoFar + 1);
    QCOMPARE(polls().last(), qMakePair(QString(), 408));
}

void TestLoginQr::confirmSignsInAndHandsOver()
{
    MainWindow window;
    window.show();
    openWeChatTab(window);
    QVERIFY(phone({ QStringLiteral("qr-scan") }));
    pollOnce();
    QVERIFY(phone({ QStringLiteral("qr-confirm"), QStringLiteral("--email"), email }));

    auto state = [&window]() {
        return QStringLiteral("%1/%2").arg(window.isVisible() ? "login" : "-",
                                           g_mainWindow->isVisible() ? "main" : "-");
    };
    const SimulatedTime::Changes changes = SimulatedTime::record(state, 600);
    const SimulatedTime::Changes expected { { 0, QStringLiteral("login/-") },
                                            { 1, QStringLiteral("-/-") },
                                            { 501, QStringLiteral("-/main") } };
    QCOMPARE(changes, expected);
    QVERIFY(g_user.loggedIn);
    QCOMPARE(polls().last(), qMakePair(QStringLiteral("404"), 405));
    QCOMPARE(fixture->requestsTo(QStringLiteral("POST /api/user/wxlogin/ 0")), 1);
    QCOMPARE(fixture->requestsTo(QStringLiteral("POST /api/user/chkcpuid/")), 1);
    QCOMPARE(fixture->requestsTo(QStringLiteral("POST /api/user/addcpuid/ 0")), 1);
    // A QR sign-in stores nothing.
    QSettings settings(QStringLiteral("Zonary"), QStringLiteral("zonary"));
    QVERIFY(!settings.contains(QStringLiteral("user")));
    QVERIFY(!qrTimer(window)->isActive());
}

void TestLoginQr::refusedCodeShowsTextAndFreshQr()
{
    MainWindow window;
    window.show();
    openWeChatTab(window);
    QString output;
    QVERIFY(phone({ QStringLiteral("qr-confirm"), QStringLiteral("--email"), email }, &output));
    const QString code = QRegularExpression(QStringLiteral("code=(\\w+)")).match(output).captured(1);
    QVERIFY(!code.isEmpty());

    // Someone else redeems the one-time code first.
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(fixture->sandbox->baseUrl() + QStringLiteral("/api/user/wxlogin/")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
    QNetworkReply *reply = manager.post(
        request, QStringLiteral("code=%1&state=%2").arg(code, Deployment::get().wechatState).toUtf8());
    QVERIFY(QTest::qWaitFor([reply]() { return reply->isFinished(); }, 10000));
    QCOMPARE(QJsonDocument::fromJson(reply->readAll()).object().value(QStringLiteral("code")).toInt(-1), 0);
    reply->deleteLater();

    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);
    pollOnce();
    QVERIFY(boxes.wait());
    QCOMPARE(boxes.text(), QStringLiteral("微信授权码无效或已过期，请重新扫码"));
    QVERIFY(!g_user.loggedIn);
    QVERIFY(window.isVisible());
    QVERIFY(!g_mainWindow->isVisible());
    QCOMPARE(pageLoads(), 2);
    QVERIFY(qrShown(window));
    QVERIFY(qrTimer(window)->isActive());
}

void TestLoginQr::pendingDeviceShowsPromptAndFreshQr()
{
    QVERIFY(fixture->sandbox->admin({ QStringLiteral("require-device-approval"), QStringLiteral("--email"),
                                      email, QStringLiteral("on") })
            == 0);
    MainWindow window;
    window.show();
    // The first sign-in registers this computer as a device waiting for approval.
    signIn(window, email, password, false);
    QVERIFY(window.isHidden());
    SimulatedTime::advance(100);
    QVERIFY(g_mainWindow->isVisible());
    g_mainWindow->hide();
    window.show();

    openWeChatTab(window);
    QVERIFY(phone({ QStringLiteral("qr-confirm"), QStringLiteral("--email"), email }));
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Cancel);
    pollOnce();
    QVERIFY(boxes.wait());
    QVERIFY(boxes.text().startsWith(QStringLiteral("当前设备(")));
    QVERIFY(boxes.text().endsWith(QStringLiteral(")已提交,但仍未开启授权,请前往web端开启。是否打开网页？")));
    // The login window stays: it is hidden only when the main window is due.
    QVERIFY(window.isVisible());
    QVERIFY(!g_mainWindow->isVisible());
    QVERIFY(qrShown(window));
    QCOMPARE(pageLoads(), 2);
    QVERIFY(qrTimer(window)->isActive());
}

void TestLoginQr::leavingTabAbortsPollAndStopsTimer()
{
    // Polls are held far longer than this test may take.
    QVERIFY(start(60000));
    MainWindow window;
    window.show();
    openWeChatTab(window);
    QVERIFY(qrShown(window));

    // While the poll waits, the user switches to the password page and a
    // millisecond passes.
    QVERIFY2(heldPollGivenUpAfter(&window,
                                  [&window]() {
                                      window.setCurrentTab(0);
                                      SimulatedTime::advance(1);
                                  }),
             "the poll was not given up");
    QVERIFY(!qrTimer(window)->isActive());
    SimulatedTime::advance(100);
    QVERIFY(!qrTimer(window)->isActive());

    // Back on the WeChat page: loading again, then a new code.
    QStringList loading;
    openWeChatTab(window, &loading);
    QCOMPARE(loading.value(1), QStringLiteral("加载中..."));
    QVERIFY(qrShown(window));
    QCOMPARE(pageLoads(), 2);
    QVERIFY(qrTimer(window)->isActive());
}

// A poll that gets no answer (here: the sandbox's certificate is no longer
// trusted) is not followed by another on the next millisecond but after a pause;
// the first answered poll brings the quick pace back.
void TestLoginQr::unansweredPollWaitsBeforeTheNext()
{
    MainWindow window;
    window.show();
    openWeChatTab(window);
    QVERIFY(qrShown(window));
    pollOnce();
    QCOMPARE(polls().size(), 1);

    // Every status poll the window sends, answered or not.
    int pollsSent = 0;
    const QList<QNetworkAccessManager *> managers = window.findChildren<QNetworkAccessManager *>();
    for (QNetworkAccessManager *manager : managers) {
        connect(manager, &QNetworkAccessManager::finished, &window, [&pollsSent](QNetworkReply *reply) {
            pollsSent += reply->url().path() == QLatin1String("/connect/l/qrconnect");
        });
    }
    // New connections after each change of trust, so that it applies to the next poll.
    const auto trust = [&managers](const QString &extraCa) {
        TlsPolicy::useExtraRoots(extraCa);
        for (QNetworkAccessManager *manager : managers)
            manager->clearConnectionCache();
    };
    trust(QString());
    pollOnce();
    QCOMPARE(pollsSent, 1);
    QCOMPARE(polls().size(), 1);
    QCOMPARE(qrText(window), QrPrompt);
    QVERIFY(qrTimer(window)->isActive());

    trust(fixture->sandbox->tlsCa());
    SimulatedTime::advance(990);
    QCOMPARE(pollsSent, 1);
    // The retry comes about a second after the unanswered poll.
    for (int ms = 0; ms < 20 && pollsSent == 1; ++ms)
        SimulatedTime::advance(1);
    QCOMPARE(pollsSent, 2);
    QCOMPARE(polls().size(), 2);
    // Answered again: the next poll follows at once.
    pollOnce();
    QCOMPARE(pollsSent, 3);
    QCOMPARE(polls().size(), 3);
}

// Polling stopped while a poll is held open gives the poll up at once, without the
// clock moving on.
void TestLoginQr::stoppedPollingAbortsPoll()
{
    QVERIFY(start(60000));
    MainWindow window;
    window.show();
    openWeChatTab(window);
    QVERIFY(qrShown(window));

    QVERIFY2(heldPollGivenUpAfter(&window, [this, &window]() { qrTimer(window)->stop(); }),
             "the poll was not given up");
    QVERIFY(!qrTimer(window)->isActive());
    QCOMPARE(qrText(window), QrPrompt);
    QVERIFY(polls().isEmpty());
}

QTEST_MAIN(TestLoginQr)
#include "tst_login_qr.moc"
