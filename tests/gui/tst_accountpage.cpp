/*
 * Clicks the buttons of the live main window and checks the effect in widgets, stored settings,
 * the auto-start entry, the sandbox's request log and the addresses handed to the browser. The
 * slots share one session that initTestCase() opens through signIn(). They run in the order they
 * are declared, and the log-out slot has to stay last because it ends that session. Where a click
 * raises a message box, the answer is queued before the click.
 */
#include "AccountPage.h"
#include "AutoStart.h"
#include "Globals.h"
#include "MainWindow.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "MessagePage.h"
#include "ModalBoxHelper.h"
#include "QrDecoder.h"
#include "SandboxProcess.h"
#include "SecretProtection.h"
#include "TestSettings.h"
#include "UrlCatcher.h"
#include "User.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QScopedPointer>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QtTest>

// The settings and About pages, driven through the real login window against a demo
// sandbox: one sign-in for the whole run, log-out and a second sign-in at the end.
class TestAccountPage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void updateCheck_data();
    void updateCheck();
    void updateCheckFailure();
    void aboutPage();
    void autoStartSwitch();
    void rememberPasswordSwitch();
    void cancellingLogOutChangesNothing();
    void logOutShowsLoginOnFirstTabAndSignInReloads();

private:
    bool signIn();
    // signIn() uses this before it presses the login button, so the main window must exist as soon
    // as the login window has been built, even though it is not shown yet.
    MainWindow2Form *ui() const { return g_mainWindow->ui; }
    QTabWidget *loginTabs() const { return login->findChild<QTabWidget *>(QStringLiteral("tabWidget")); }
    // Counts from the start of the sandbox, so a test has to compare the number before and after
    // its own step.
    int requests(const QString &path) const { return sandbox->log().count(path); }

    // Members are destroyed in reverse order, which takes the window down before the sandbox and
    // the settings, as cleanupTestCase() does by hand.
    QScopedPointer<TestSettings> settings;
    QScopedPointer<SandboxProcess> sandbox;
    QScopedPointer<MainWindow> login;
};

void TestAccountPage::initTestCase()
{
    settings.reset(new TestSettings);
    sandbox.reset(new SandboxProcess(QStringLiteral("demo")));
    QVERIFY(sandbox->start());
    // Both addresses point to the sandbox before the window is built, so no request made during
    // its construction can go elsewhere.
    g_user.apiBaseUrl = sandbox->baseUrl();
    g_user.siteBaseUrl = sandbox->baseUrl();
    login.reset(new MainWindow);
    login->show();
    QVERIFY(signIn());
}

void TestAccountPage::cleanupTestCase()
{
    // The window may be missing if the start failed, since this slot runs in that case too.
    if (g_mainWindow)
        g_mainWindow->hide();
    login.reset();
    sandbox.reset();
    settings.reset();
}

// Fills in the login form as a user would and waits up to 20 seconds for the main window to be
// ready; false means it never was. The password is remembered, which rememberPasswordSwitch()
// depends on.
bool TestAccountPage::signIn()
{
    login->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(sandbox->demoEmail());
    login->findChild<QLineEdit *>(QStringLiteral("lineEdit_2"))->setText(sandbox->demoPassword());
    login->findChild<QCheckBox *>(QStringLiteral("checkBox"))->setChecked(true);
    // Cleared so that an address left by an earlier sign-in cannot satisfy the wait below before
    // the new one has loaded.
    ui()->label->clear();
    login->findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
    // The initialisation ends with the notifications loaded.
    return QTest::qWaitFor(
        [this]() {
            return g_mainWindow->isVisible() && ui()->label->text() == sandbox->demoEmail()
                && !g_mainWindow->messagePage()->rowBoxes(ui()->gridLayout_8).isEmpty()
                && !ui()->frame_loading4->isVisible();
        },
        20000);
}

void TestAccountPage::updateCheck_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("url"); // the service's download address
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opened"); // "" when nothing opens

    // %1 takes the version the service reports, so a row with code 1.1 expects a question that
    // names 1.1.
    const QString ask = QStringLiteral("本地版本是 1，最新版本是 %1，是否前往下载更新？");
    const QString dl = QStringLiteral("127.0.0.1:9/zonary.deb");
    QTest::newRow("same version") << "1" << dl << int(ModalBoxHelper::Ok) << "当前已是最新版本。"
                                  << "";
    // Versions are compared by value, not as text: 1.0 equals the local version 1 and raises no
    // question.
    QTest::newRow("same version written 1.0")
        << "1.0" << dl << int(ModalBoxHelper::Ok) << "当前已是最新版本。"
        << "";
    // An older version on the service leads to a notice too, but its text has no full stop at the
    // end, unlike the one for equal versions. The texts are compared exactly.
    QTest::newRow("older on the service") << "0.9" << dl << int(ModalBoxHelper::Ok) << "当前已是最新版本"
                                          << "";
    QTest::newRow("newer, address without scheme")
        << "1.1" << dl << int(ModalBoxHelper::Ok) << ask.arg("1.1") << "http://127.0.0.1:9/zonary.deb";
    QTest::newRow("newer, secure address unchanged") << "1.25"
                                                     << "https://127.0.0.1:9/get" << int(ModalBoxHelper::Ok)
                                                     << ask.arg("1.25") << "https://127.0.0.1:9/get";
    // The host itself begins with "http", so a check for those four letters would take the address
    // as complete. It still has to get its scheme.
    QTest::newRow("newer, host name starting with http")
        << "2"
        << "httpmirror.localhost/zonary" << int(ModalBoxHelper::Ok) << ask.arg("2")
        << "http://httpmirror.localhost/zonary";
    // Without an address of its own the service's web site is offered.
    QTest::newRow("newer, no download address")
        << "1.1"
        << "" << int(ModalBoxHelper::Ok) << ask.arg("1.1") << sandbox->baseUrl();
    // The same version as above, but the question is answered with Cancel, so no address may be
    // opened.
    QTest::newRow("newer, declined") << "1.1" << dl << int(ModalBoxHelper::Cancel) << ask.arg("1.1") << "";
}

void TestAccountPage::updateCheck()
{
    QFETCH(QString, code);
    QFETCH(QString, url);
    QFETCH(int, answer);
    QFETCH(QString, text);
    QFETCH(QString, opened);

    // Sets the version and address the sandbox will report; the check would run against the
    // previous row's values if this failed unnoticed.
    QCOMPARE(sandbox->admin({ QStringLiteral("set-app-version"), QStringLiteral("--code"), code,
                              QStringLiteral("--url"), url }),
             0);
    UrlCatcher browser;
    ModalBoxHelper boxes;
    boxes.answerNext(static_cast<ModalBoxHelper::Answer>(answer));
    ui()->commandLinkButton_help->click();
    QCOMPARE(ui()->stackedWidget->currentWidget(), ui()->page_help);

    ui()->pushButton_chkV->click();

    QVERIFY(boxes.wait());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.text(), text);
    // Two kinds of box are told apart by the start of their text: the question has a cancel button
    // and its own button texts, a notice has only OK.
    const bool question = text.startsWith(QStringLiteral("本地版本"));
    QCOMPARE(boxes.cancelVisible(), question);
    if (question) {
        QCOMPARE(boxes.title(), QStringLiteral("是否更新"));
        QCOMPARE(boxes.current().okText, QStringLiteral("更新"));
        QCOMPARE(boxes.current().cancelText, QStringLiteral("暂不更新"));
    }
    // The browser is asked inside the handler, after the box closed.
    QCOMPARE(browser.urls().size(), opened.isEmpty() ? 0 : 1);
    if (!opened.isEmpty())
        QCOMPARE(browser.last(), QUrl(opened));
}

void TestAccountPage::updateCheckFailure()
{
    // A service that refuses the call: its message, and no question.
    const QString apiBase = g_user.apiBaseUrl;
    const QString key = g_user.apiKey;
    g_user.apiKey = QStringLiteral("not-a-key");
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);
    ui()->pushButton_chkV->click();
    // Put back before the first check, because a failing check leaves the function and the later
    // slots would go on with the bad key. The click has to have sent its request by now.
    g_user.apiKey = key;
    QVERIFY(boxes.wait());
    QCOMPARE(boxes.count(), 1);
    // The wording belongs to the service, so only its presence is checked.
    QVERIFY(!boxes.text().isEmpty());
    QVERIFY(!boxes.cancelVisible());
    QCOMPARE(g_user.apiBaseUrl, apiBase);
}

void TestAccountPage::aboutPage()
{
    UrlCatcher browser;
    QCOMPARE(ui()->label_67->text(), QStringLiteral("RBeta1.0"));
    ui()->pushButton_35->click();
    QVERIFY(browser.waitForUrls(1));
    QCOMPARE(browser.last(), QUrl(sandbox->baseUrl()));
    // The QR code under the logo reads as the web-site address.
    ui()->commandLinkButton_help->click();
    QCOMPARE(ui()->stackedWidget->currentWidget(), ui()->page_help);
    // Decodes the picture actually drawn on the button, so a code that is badly scaled or cut off
    // fails as well as one with the wrong text.
    QCOMPARE(decodeQrCode(ui()->pushButton_20->grab().toImage()), g_user.siteBaseUrl);
    // The avatar leads to the settings page.
    ui()->pushButton_user->click();
    QCOMPARE(ui()->stackedWidget->currentWidget(), ui()->page_accOpt);
    QCOMPARE(ui()->label_37->text(), sandbox->demoEmail());
}

void TestAccountPage::autoStartSwitch()
{
    // The test needs a start without an entry; one left behind would make the first click turn
    // auto-start off.
    QVERIFY(!QFile::exists(AutoStart::entryPath()));
    QVERIFY(!ui()->pushButton_21->isChecked());

    ui()->pushButton_21->click();
    QVERIFY(ui()->pushButton_21->isChecked());
    QFile entry(AutoStart::entryPath());
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QByteArray contents = entry.readAll();
    entry.close();
    // The entry must match byte for byte and start the running program, which is the test binary
    // here.
    QCOMPARE(contents, AutoStart::entryContents(QCoreApplication::applicationFilePath()));
    QVERIFY(contents.contains("Exec="));
    QVERIFY(AutoStart::isEnabled());

    ui()->pushButton_21->click();
    QVERIFY(!ui()->pushButton_21->isChecked());
    QVERIFY(!QFile::exists(AutoStart::entryPath()));
    QVERIFY(!AutoStart::isEnabled());

    // Off again (the entry already gone) stays off, without a notice.
    ModalBoxHelper boxes;
    // setChecked() does not emit clicked(), so the button reads as on while no entry exists. The
    // click then switches off something that is already gone.
    ui()->pushButton_21->setChecked(true);
    ui()->pushButton_21->click();
    QVERIFY(!QFile::exists(AutoStart::entryPath()));
    // Boxes are modal: one shown by the click would have been answered by now.
    QCOMPARE(boxes.count(), 0);
}

void TestAccountPage::rememberPasswordSwitch()
{
    // Signed in remembering the password.
    QVERIFY(ui()->pushButton_34->isChecked());
    QVERIFY(settings->contains(QStringLiteral("pwd")));

    // Switching off removes the password alone; the user name stays stored.
    ui()->pushButton_34->click();
    QVERIFY(!settings->contains(QStringLiteral("pwd")));
    QCOMPARE(settings->value(QStringLiteral("user")).toString(), sandbox->demoEmail());

    // Switching on again stores the password from the running session, without asking for it. The
    // stored value is compared after decryptSecret().
    ui()->pushButton_34->click();
    QCOMPARE(QString::fromUtf8(decryptSecret(settings->value(QStringLiteral("pwd")).toString())),
             sandbox->demoPassword());
}

void TestAccountPage::cancellingLogOutChangesNothing()
{
    // Opens the settings page first, as the last check expects to find it still in front.
    ui()->commandLinkButton_opt->click();
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Cancel);
    ui()->pushButton_18->click();
    QVERIFY(boxes.wait());
    QCOMPARE(boxes.count(), 1);
    QCOMPARE(boxes.title(), QStringLiteral("注销确认"));
    QCOMPARE(boxes.text(), QStringLiteral("确定注销当前账户吗?"));
    QVERIFY(boxes.cancelVisible());
    QVERIFY(g_mainWindow->isVisible());
    QVERIFY(login->isHidden());
    QCOMPARE(ui()->stackedWidget->currentWidget(), ui()->page_accOpt);
}

void TestAccountPage::logOutShowsLoginOnFirstTabAndSignInReloads()
{
    {
        // The WeChat tab, without starting its QR code.
        const QSignalBlocker quiet(loginTabs());
        // Leaves the login window on its second tab, so that index 0 after the log-out proves the
        // tab was reset. The blocker ends with this block, and the log-out's own tab change is
        // signalled normally.
        loginTabs()->setCurrentIndex(1);
    }
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);
    ui()->pushButton_18->click();
    QCOMPARE(boxes.count(), 1);
    QVERIFY(login->isVisible());
    QCOMPARE(loginTabs()->currentIndex(), 0);
    QVERIFY(g_mainWindow->isHidden());

    // Signing in again reloads the notifications, unread first.
    QVERIFY(sandbox->admin({ QStringLiteral("add-message"), QStringLiteral("--email"), sandbox->demoEmail(),
                             QStringLiteral("--title"), QStringLiteral("再次登录后的通知") })
            == 0);
    // Read just before the sign-in, so a higher count afterwards can only come from the lists
    // being fetched again.
    const int lists = requests(QStringLiteral("/api/user/message/"));
    QVERIFY(signIn());
    QVERIFY(requests(QStringLiteral("/api/user/message/")) > lists);
    QCOMPARE(ui()->stackedWidget_msg->currentWidget(), ui()->page_msg_inform);
    QCOMPARE(g_user.informList.first().title, QStringLiteral("再次登录后的通知"));
    const QList<QCheckBox *> rows = g_mainWindow->messagePage()->rowBoxes(ui()->gridLayout_8);
    QCOMPARE(rows.size(), g_user.informList.size());
    // The first row must carry the id of the first message in the list, which shows that rows and
    // data were rebuilt together.
    QCOMPARE(rows.first()->property(MessagePage::MessageIdProperty).toInt(), g_user.informList.first().msgID);
    // The helper lives through the second sign-in too, so this also shows that no further box
    // appeared after the log-out question.
    QCOMPARE(boxes.count(), 1);
}

QTEST_MAIN(TestAccountPage)
#include "tst_accountpage.moc"
