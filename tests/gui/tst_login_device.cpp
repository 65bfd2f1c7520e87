#include "DeviceIdentity.h"
#include "ModalBoxHelper.h"
#include "SimulatedTime.h"
#include "UrlCatcher.h"
#include "tst_login_fixture.h"

#include <QHostInfo>

// The device check that follows every sign-in, against the sandbox's device
// states: never seen, pending approval and approved.
class TestLoginDevice : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unknownDeviceRegistersAndProceeds();
    void pendingDeviceStopsWithPrompt_data();
    void pendingDeviceStopsWithPrompt();
    void approvedDeviceProceeds();

private:
    bool prepareAccount(bool requireApproval);
    // Signs in and reports whether the main window came up.
    bool signInReachesMainWindow(MainWindow &window);
    void backToLoginWindow(MainWindow &window);

    QScopedPointer<LoginFixture> fixture;
    const QString email = QStringLiteral("device.owner@example.net");
    const QString password = QStringLiteral("device-pass-1");
};

void TestLoginDevice::init()
{
    fixture.reset(new LoginFixture);
    QVERIFY(fixture->startSandbox());
}

void TestLoginDevice::cleanup()
{
    fixture.reset();
}

bool TestLoginDevice::prepareAccount(bool requireApproval)
{
    if (!fixture->createAccount(email, password))
        return false;
    return fixture->sandbox->admin({ QStringLiteral("require-device-approval"), QStringLiteral("--email"),
                                     email, requireApproval ? QStringLiteral("on") : QStringLiteral("off") })
        == 0;
}

bool TestLoginDevice::signInReachesMainWindow(MainWindow &window)
{
    signIn(window, email, password, false);
    if (!g_user.loggedIn)
        return false;
    if (!window.isHidden())
        return false;
    return QTest::qWaitFor([]() { return g_mainWindow->isVisible(); }, 5000);
}

void TestLoginDevice::backToLoginWindow(MainWindow &window)
{
    g_mainWindow->hide();
    window.show();
    window.setCurrentTab(0);
}

void TestLoginDevice::unknownDeviceRegistersAndProceeds()
{
    QVERIFY(prepareAccount(false));
    MainWindow window;
    window.show();
    ModalBoxHelper boxes;

    QVERIFY(signInReachesMainWindow(window));
    QCOMPARE(fixture->requestsTo(QStringLiteral("/api/user/chkcpuid/")), 1);
    QCOMPARE(fixture->requestsTo(QStringLiteral("/api/user/addcpuid/")), 1);

    // Known now: the next sign-in goes on without registering again.
    backToLoginWindow(window);
    QVERIFY(signInReachesMainWindow(window));
    QCOMPARE(fixture->requestsTo(QStringLiteral("/api/user/chkcpuid/")), 2);
    QCOMPARE(fixture->requestsTo(QStringLiteral("/api/user/addcpuid/")), 1);
    QCOMPARE(boxes.count(), 0);

    // The service registered this identifier with this host name: once the
    // approval is withdrawn, it names the host in its answer.
    QCOMPARE(fixture->sandbox->admin({ QStringLiteral("approve-device"), QStringLiteral("--email"), email,
                                       QStringLiteral("--cpuid"), DeviceIdentity::deviceId(),
                                       QStringLiteral("--revoke") }),
             0);
    backToLoginWindow(window);
    boxes.answerNext(ModalBoxHelper::Cancel);
    signIn(window, email, password, false);
    QVERIFY(boxes.wait());
    QVERIFY2(boxes.text().contains(QStringLiteral("(%1)").arg(QHostInfo::localHostName())),
             qPrintable(boxes.text()));
    QCOMPARE(fixture->requestsTo(QStringLiteral("/api/user/addcpuid/")), 1);
}

void TestLoginDevice::pendingDeviceStopsWithPrompt_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opensPage");
    QTest::newRow("OK opens the device page") << int(ModalBoxHelper::Ok) << true;
    QTest::newRow("Cancel still stops") << int(ModalBoxHelper::Cancel) << false;
}

void TestLoginDevice::pendingDeviceStopsWithPrompt()
{
    QFETCH(int, answer);
    QFETCH(bool, opensPage);
    QVERIFY(prepareAccount(true));
    MainWindow window;
    window.show();

    // The first sign-in registers the device as pending and goes on.
    {
        ModalBoxHelper none;
        QVERIFY(signInReachesMainWindow(window));
        QCOMPARE(none.count(), 0);
    }
    backToLoginWindow(window);

    // The second sign-in runs on simulated time, so that the hand-over's delay
    // can be stepped over below instead of waited for.
    SimulatedTime time;
    UrlCatcher urls;
    ModalBoxHelper box;
    box.answerNext(ModalBoxHelper::Answer(answer));
    fixture->settings.clear();
    signIn(window, email, password, true);
    QVERIFY(box.wait());

    QCOMPARE(box.text(),
             QStringLiteral("当前设备(%1)已提交,但仍未开启授权,请前往web端开启。是否打开网页？")
                 .arg(QHostInfo::localHostName()));
    QVERIFY(box.cancelVisible());
    QCOMPARE(box.title(), QStringLiteral("提示"));
    if (opensPage) {
        QCOMPARE(urls.urls().size(), 1);
        QCOMPARE(urls.last(), QUrl(fixture->sandbox->baseUrl() + QStringLiteral("/member/editcpuid/")));
    } else {
        QVERIFY(urls.urls().isEmpty());
    }

    // Well past the 50 ms hand-over: no main window may come.
    SimulatedTime::advance(300);
    QVERIFY(window.isVisible());
    QVERIFY(!g_mainWindow->isVisible());
    QCOMPARE(box.count(), 1);
    // The settings were stored even though the device check failed, and are on
    // disk (read first: a settings object of this process would write what
    // another one holds).
    const QString onDisk = fixture->settingsOnDisk();
    QVERIFY2(onDisk.contains(QStringLiteral("user=") + email) && onDisk.contains(QStringLiteral("pwd=")),
             qPrintable(onDisk));
    QCOMPARE(fixture->settings.value(QStringLiteral("user")).toString(), email);
    QVERIFY(fixture->settings.contains(QStringLiteral("pwd")));
}

void TestLoginDevice::approvedDeviceProceeds()
{
    QVERIFY(prepareAccount(true));
    MainWindow window;
    window.show();
    ModalBoxHelper boxes;
    QVERIFY(signInReachesMainWindow(window));

    QCOMPARE(fixture->sandbox->admin({ QStringLiteral("approve-device"), QStringLiteral("--email"), email,
                                       QStringLiteral("--cpuid"), DeviceIdentity::deviceId() }),
             0);
    backToLoginWindow(window);
    QVERIFY(signInReachesMainWindow(window));
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(fixture->requestsTo(QStringLiteral("/api/user/addcpuid/")), 1);
}

QTEST_MAIN(TestLoginDevice)
#include "tst_login_device.moc"
