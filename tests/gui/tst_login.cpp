/*
 * Drives the login window through real key presses and clicks and checks what it restores, stores,
 * opens and hands over to the main window. Each test gets new settings and a small local server;
 * those that sign in also start a sandbox service. Settings have to be written before a MainWindow
 * is built, because it reads them and makes its first request while starting. Results are then
 * read from the widgets, the settings and the globals g_user, g_loginWindow and g_mainWindow. Two
 * event filters at the top observe the order of show, hide and paint events.
 */
#include "MainWindow2Form.h"
#include "ModalBoxHelper.h"
#include "ScriptedServer.h"
#include "SecretProtection.h"
#include "UrlCatcher.h"
#include "tst_login_fixture.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTabWidget>
#include <functional>
#include <sys/stat.h>

namespace {

// Records when the two windows are shown and hidden.
class VisibilityLog : public QObject
{
public:
    // Installs itself on both windows, so events before this point are not in the log. Qt drops
    // the filters when this object is destroyed.
    VisibilityLog(QWidget *login, QWidget *main)
        : login(login)
        , main(main)
    {
        clock.start();
        login->installEventFilter(this);
        main->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            const QString who = watched == login ? QStringLiteral("login") : QStringLiteral("main");
            const QString what
                = event->type() == QEvent::Show ? QStringLiteral("show") : QStringLiteral("hide");
            // An entry has the form "login:hide" or "main:show". Entry and time are appended
            // together, so the same index fits both lists.
            entries << who + QLatin1Char(':') + what;
            times << clock.elapsed();
        }
        // Returning false lets the event go on to the window; returning true would swallow the
        // show or hide being observed.
        return false;
    }

    // Time of the first such entry in milliseconds, or -1 if it never happened: indexOf() then
    // gives -1, and value() falls back to its default for an index out of range.
    qint64 timeOf(const QString &entry) const { return times.value(entries.indexOf(entry), -1); }

    QStringList entries;
    QList<qint64> times;

private:
    QWidget *login;
    QWidget *main;
    QElapsedTimer clock;
};

// Calls `seen` for every event of one type that reaches a widget.
class EventWatch : public QObject
{
public:
    // An event filter runs before the widget handles the event, so `seen` observes the state from
    // just before it.
    EventWatch(QWidget *widget, QEvent::Type type, std::function<void()> seen)
        : type(type)
        , seen(std::move(seen))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == type)
            seen();
        return false;
    }

private:
    QEvent::Type type;
    std::function<void()> seen;
};

} // namespace

// Qt Test calls init() and cleanup() around every test, and around every data row of a test, so no
// row sees settings left by another. The _data functions run before init() and so must not touch
// the fixture.
class TestLogin : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void restoresRememberedAccount_data();
    void restoresRememberedAccount();
    void opensEarlyConnectionToService();
    void enterChainMovesToPasswordAndSignsIn();
    void signInStoresSettings_data();
    void signInStoresSettings();
    void wrongPasswordShowsServiceText();
    void apiAccessOffOffersApiPage_data();
    void apiAccessOffOffersApiPage();
    void mainWindowAppearsAfterLoginWindowHid();
    void mainWindowFormFollowsFirstPaint();
    void unbuiltMainWindowBuildsWhenReached_data();
    void unbuiltMainWindowBuildsWhenReached();
    void saveLoginSettingsRefusesWithoutPassword();
    void keyringNoticeIsShownOnce();
    void linkButtonsOpenSitePages_data();
    void linkButtonsOpenSitePages();

private:
    // Both are rebuilt in init(); a pointer to either must not be kept from one test to the next.
    QScopedPointer<LoginFixture> fixture;
    QScopedPointer<ScriptedServer> idleService;
};

void TestLogin::init()
{
    fixture.reset(new LoginFixture);
    // Tests that do not sign in still make the early request; give it a local
    // server to go to.
    idleService.reset(new ScriptedServer);
    // A default reply answers whatever is asked, so the early request does not need a script of
    // its own in each test.
    idleService->setDefaultReply(Reply::text("ok"));
    // Has to come before a test builds its MainWindow, since building one already sends the
    // request.
    LoginFixture::pointUserAt(idleService->baseUrl());
}

void TestLogin::cleanup()
{
    // The fixture goes first, while the server it was pointed at is still there.
    fixture.reset();
    idleService.reset();
}

void TestLogin::restoresRememberedAccount_data()
{
    QTest::addColumn<QVariant>("storedUser");
    QTest::addColumn<QVariant>("storedPassword");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("remembered");
    QTest::addColumn<QString>("focus");

    // An invalid QVariant means that the key is not written at all. That differs from
    // QVariant(""), which writes the key with an empty value.
    const QVariant none;
    QTest::newRow("nothing stored") << none << none << ""
                                    << "" << false << "lineEdit";
    QTest::newRow("e-mail only") << QVariant("ann@example.net") << none << "ann@example.net"
                                 << "" << false << "lineEdit_2";
    // What counts is that the key exists, not what it holds: the focus goes to the password field
    // although the e-mail is empty.
    QTest::newRow("empty e-mail still moves focus") << QVariant("") << none << ""
                                                    << "" << false << "lineEdit_2";
    QTest::newRow("e-mail and ASCII password")
        << QVariant("ann@example.net") << QVariant(encryptSecret("s3cret pass")) << "ann@example.net"
        << "s3cret pass" << true << "lineEdit_2";
    // The password is encrypted as UTF-8 bytes, so this row shows that characters outside ASCII
    // survive the way into the settings and back.
    QTest::newRow("non-ASCII password")
        << QVariant("bo@example.net") << QVariant(encryptSecret(QStringLiteral("密码 pässwörd").toUtf8()))
        << "bo@example.net" << QStringLiteral("密码 pässwörd") << true << "lineEdit_2";
    // A stored value that cannot be decrypted leaves the field empty, but the box stays ticked,
    // because a password entry was found.
    QTest::newRow("damaged password gives an empty field")
        << QVariant("ann@example.net") << QVariant("bm90IHByb3RlY3RlZA==") << "ann@example.net"
        << "" << true << "lineEdit_2";
}

void TestLogin::restoresRememberedAccount()
{
    QFETCH(QVariant, storedUser);
    QFETCH(QVariant, storedPassword);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(bool, remembered);
    QFETCH(QString, focus);

    // Written before the window is built, as the constructor is what reads the settings.
    if (storedUser.isValid())
        fixture->settings.setValue(QStringLiteral("user"), storedUser);
    if (storedPassword.isValid())
        fixture->settings.setValue(QStringLiteral("pwd"), storedPassword);

    MainWindow window;
    QCOMPARE(child<QLineEdit>(window, "lineEdit")->text(), email);
    QCOMPARE(child<QLineEdit>(window, "lineEdit_2")->text(), password);
    QCOMPARE(child<QCheckBox>(window, "checkBox")->isChecked(), remembered);
    QCOMPARE(window.rememberPasswordChecked(), remembered);
    // The window is never shown, so no widget has real focus. focusWidget() still names the child
    // that would get it once the window is active.
    QVERIFY(window.focusWidget());
    QCOMPARE(window.focusWidget()->objectName(), focus);
    QCOMPARE(child<QTabWidget>(window, "tabWidget")->currentWidget()->objectName(), QStringLiteral("tab"));
    QCOMPARE(g_loginWindow, &window);
    // Building the login window also creates the main window, which stays hidden until a sign-in
    // succeeds.
    QVERIFY(g_mainWindow && !g_mainWindow->isVisible());
    QVERIFY(window.windowFlags() & Qt::FramelessWindowHint);
}

void TestLogin::opensEarlyConnectionToService()
{
    MainWindow window;
    // No sign-in and no show() is needed: building the window is enough to send the request.
    QVERIFY(idleService->waitForRequests(1));
    QCOMPARE(idleService->lastRequest().method, QByteArray("GET"));
    QCOMPARE(idleService->lastRequest().path, QByteArray("/"));
}

void TestLogin::enterChainMovesToPasswordAndSignsIn()
{
    QVERIFY(fixture->startSandbox());
    const QString email = fixture->sandbox->demoEmail();
    fixture->settings.setValue(QStringLiteral("user"), email);
    // A wrong password on purpose: the sign-in below can succeed only if the typed text fully
    // replaces the remembered one.
    fixture->settings.setValue(QStringLiteral("pwd"), encryptSecret("remembered-but-stale"));

    MainWindow window;
    window.show();
    // Key focus needs an active window; without this wait the hasFocus() checks could fail at
    // random.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QLineEdit *emailField = child<QLineEdit>(window, "lineEdit");
    QLineEdit *passwordField = child<QLineEdit>(window, "lineEdit_2");

    emailField->setFocus();
    QTRY_VERIFY(emailField->hasFocus());
    QTest::keyClick(emailField, Qt::Key_Return);
    QTRY_VERIFY(passwordField->hasFocus());
    // Moving on with Enter selects the whole field, which is what makes the next key press
    // overwrite it.
    QCOMPARE(passwordField->selectedText(), QStringLiteral("remembered-but-stale"));

    // Typing replaces the selected remembered password; Enter signs in.
    QTest::keyClicks(passwordField, fixture->sandbox->demoPassword());
    QCOMPARE(passwordField->text(), fixture->sandbox->demoPassword());
    ModalBoxHelper boxes;
    QTest::keyClick(passwordField, Qt::Key_Return);
    // Checked without waiting, so the sign-in has to be finished by the time the key press
    // returns. The main window comes later and is polled for.
    QVERIFY(g_user.loggedIn);
    QVERIFY(window.isHidden());
    QTRY_VERIFY(g_mainWindow->isVisible());
    QCOMPARE(boxes.count(), 0);
}

void TestLogin::signInStoresSettings_data()
{
    QTest::addColumn<bool>("remember");
    QTest::newRow("remembering") << true;
    QTest::newRow("not remembering removes the old password") << false;
}

void TestLogin::signInStoresSettings()
{
    QFETCH(bool, remember);
    QVERIFY(fixture->startSandbox());
    // Settings of another account are put in first, so the test sees them replaced or removed and
    // not just written to an empty file.
    fixture->settings.setValue(QStringLiteral("user"), "someone.else@example.net");
    fixture->settings.setValue(QStringLiteral("pwd"), encryptSecret("old password"));

    MainWindow window;
    window.show();
    ModalBoxHelper boxes;
    signIn(window, fixture->sandbox->demoEmail(), fixture->sandbox->demoPassword(), remember);

    QVERIFY(g_user.loggedIn);
    QCOMPARE(boxes.count(), 0);
    // On disk by the time the click is handled (read first: a settings object of
    // this process would write what another one holds).
    const QString onDisk = fixture->settingsOnDisk();
    QVERIFY2(onDisk.contains(QStringLiteral("user=") + fixture->sandbox->demoEmail()), qPrintable(onDisk));
    // With the box unticked, the old password entry has to vanish from the file, not merely stay
    // unused.
    QCOMPARE(onDisk.contains(QStringLiteral("pwd=")), remember);
    QCOMPARE(fixture->settings.value(QStringLiteral("user")).toString(), fixture->sandbox->demoEmail());
    QCOMPARE(fixture->settings.contains(QStringLiteral("pwd")), remember);
    if (remember) {
        const QString stored = fixture->settings.value(QStringLiteral("pwd")).toString();
        // The stored form must not contain the password as plain text, yet must decrypt to exactly
        // what was typed.
        QVERIFY(!stored.contains(fixture->sandbox->demoPassword()));
        QCOMPARE(QString::fromUtf8(decryptSecret(stored)), fixture->sandbox->demoPassword());
    }
    // No keyring answers in this test: the protected form stays in a file only
    // its owner reads, and the login window said so (for the old password it
    // found at its start).
    struct stat info;
    const QString file = fixture->settings.directory() + QStringLiteral("/Zonary/zonary.conf");
    QCOMPARE(stat(QFile::encodeName(file).constData(), &info), 0);
    // The mask drops the file type bits and keeps the permission bits: a regular file with mode
    // 0100600 gives 0600, read and write for the owner alone.
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    // The login window is hidden by now, so isVisible() would be false. isVisibleTo() asks whether
    // the label would show if its window did.
    QVERIFY(child<QLabel>(window, "label_keyringNotice")->isVisibleTo(&window));
    // Signed in, the password is gone from its field.
    QCOMPARE(child<QLineEdit>(window, "lineEdit_2")->text(), QString());
    QTRY_VERIFY(g_mainWindow->isVisible());
}

void TestLogin::keyringNoticeIsShownOnce()
{
    fixture->settings.setValue(QStringLiteral("user"), "ann@example.net");
    fixture->settings.setValue(QStringLiteral("pwd"), encryptSecret("s3cret pass"));
    // Two windows in turn on the same settings. The first must show the notice and the second must
    // not, so the fact that it was shown has to outlive the first window.
    for (const bool expected : { true, false }) {
        MainWindow window;
        QLabel *notice = child<QLabel>(window, "label_keyringNotice");
        QCOMPARE(notice->isVisibleTo(&window), expected);
        QVERIFY(!notice->accessibleName().isEmpty());
        // Kept where it was: no keyring took it.
        QCOMPARE(child<QLineEdit>(window, "lineEdit_2")->text(), QStringLiteral("s3cret pass"));
        // The notice does not cost the user the password: the entry is still in the settings after
        // each window.
        QVERIFY(fixture->settings.contains(QStringLiteral("pwd")));
    }
}

void TestLogin::wrongPasswordShowsServiceText()
{
    QVERIFY(fixture->startSandbox());
    MainWindow window;
    window.show();

    ModalBoxHelper box;
    // Queued before signIn(), so that the answer is ready when the error box opens.
    box.answerNext(ModalBoxHelper::Ok);
    // Signs in with remembering on, so the checks at the end prove that a refused sign-in stores
    // neither e-mail nor password.
    signIn(window, fixture->sandbox->demoEmail(), QStringLiteral("not-the-password"), true);
    QVERIFY(box.wait());

    QCOMPARE(box.text(), QStringLiteral("用户邮箱或密码有误"));
    QCOMPARE(box.title(), QStringLiteral("提示"));
    QVERIFY(box.okVisible());
    QVERIFY(!box.cancelVisible());
    QCOMPARE(box.count(), 1);
    QVERIFY(!g_user.loggedIn);
    QVERIFY(window.isVisible());
    QVERIFY(!g_mainWindow->isVisible());
    QVERIFY(!fixture->settings.contains(QStringLiteral("user")));
    QVERIFY(!fixture->settings.contains(QStringLiteral("pwd")));
}

void TestLogin::apiAccessOffOffersApiPage_data()
{
    // The answer travels as an int and is cast back in the test, which spares registering the enum
    // as a meta type for the data table.
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("opensPage");
    QTest::newRow("OK opens the API page") << int(ModalBoxHelper::Ok) << true;
    QTest::newRow("Cancel opens nothing") << int(ModalBoxHelper::Cancel) << false;
}

void TestLogin::apiAccessOffOffersApiPage()
{
    QFETCH(int, answer);
    QFETCH(bool, opensPage);
    QVERIFY(fixture->startSandbox());
    const QString email = QStringLiteral("noapi@example.net");
    const QString password = QStringLiteral("noapi-pass-1");
    QVERIFY(fixture->createAccount(email, password));
    // The account exists and its password is right; only its API access is switched off. The
    // refusal therefore cannot come from wrong credentials.
    QCOMPARE(fixture->sandbox->admin(
                 { QStringLiteral("api-access"), QStringLiteral("--email"), email, QStringLiteral("off") }),
             0);

    MainWindow window;
    window.show();
    // Collects the pages the window opens, so it has to be in place before the box is answered.
    UrlCatcher urls;
    ModalBoxHelper box;
    box.answerNext(ModalBoxHelper::Answer(answer));
    signIn(window, email, password, false);
    QVERIFY(box.wait());

    QCOMPARE(g_user.lastCode, 1007);
    QCOMPARE(box.text(), QStringLiteral("该账户未开启API Key,请前往web端开启。是否打开网页？"));
    QCOMPARE(box.title(), QStringLiteral("提示"));
    QVERIFY(box.cancelVisible());
    QCOMPARE(box.count(), 1);
    // OK must open exactly one page, on the service that refused the sign-in; Cancel must open
    // none.
    if (opensPage) {
        QCOMPARE(urls.urls().size(), 1);
        QCOMPARE(urls.last(), QUrl(fixture->sandbox->baseUrl() + QStringLiteral("/member/apiSet/")));
    } else {
        QVERIFY(urls.urls().isEmpty());
    }
    // Whatever the answer, the user stays at the login window.
    QVERIFY(window.isVisible());
    QVERIFY(!g_mainWindow->isVisible());
}

// The login window's own main window builds its form once the login window has
// been painted, without anything else asking for it.
void TestLogin::mainWindowFormFollowsFirstPaint()
{
    MainWindow window;
    QVERIFY(!g_mainWindow->formBuilt());
    // findChild() looks through existing children and does not cause the form to be built, unlike
    // reaching for a form object or a page.
    QVERIFY(!g_mainWindow->findChild<QWidget *>(QStringLiteral("tableWidget")));

    // Starts as true, so the check below cannot pass unless the first paint was really seen and
    // set it to false.
    bool builtAtFirstPaint = true;
    int paints = 0;
    // The lambda refers to the two locals above. They are declared before the watch and so outlive
    // it.
    EventWatch firstPaint(&window, QEvent::Paint, [&] {
        if (paints++ == 0)
            builtAtFirstPaint = g_mainWindow->formBuilt();
    });
    window.show();
    QTRY_VERIFY(paints > 0);
    QVERIFY(!builtAtFirstPaint);
    // Nothing here touches a form object or a page, so the form can only come from the window's
    // own deferred step.
    QTRY_VERIFY(g_mainWindow->formBuilt());
    QVERIFY(g_mainWindow->findChild<QWidget *>(QStringLiteral("tableWidget")));
    // Building the form must not bring the window up; that is left to the sign-in.
    QVERIFY(!g_mainWindow->isVisible());
}

// A main window that is reached before its form was built builds it then, whichever
// way it is reached, and is the same window as one built at once.
void TestLogin::unbuiltMainWindowBuildsWhenReached_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("shown") << "show";
    QTest::newRow("a form object") << "ui";
    QTest::newRow("a page") << "page";
}

void TestLogin::unbuiltMainWindowBuildsWhenReached()
{
    QFETCH(QString, way);
    // OnFirstUse puts the build off. The window made further down without arguments builds its
    // form at once and serves as the model.
    MainWindow2 window(nullptr, MainWindow2::FormBuild::OnFirstUse);
    QVERIFY(!window.formBuilt());
    // Each way is a separate row with a new window, because the first access builds the form and
    // would hide whether the others do so too.
    if (way == QLatin1String("show"))
        window.show();
    else if (way == QLatin1String("ui"))
        QVERIFY(window.ui->tableWidget);
    else
        QVERIFY(window.domainListPage());
    QVERIFY(window.formBuilt());

    MainWindow2 eager;
    QVERIFY(eager.formBuilt());
    QCOMPARE(window.size(), eager.size());
    QCOMPARE(window.ui->stackedWidget->currentWidget()->objectName(),
             eager.ui->stackedWidget->currentWidget()->objectName());
    // Equal numbers of child widgets show that the late build neither left parts out nor made them
    // twice.
    QCOMPARE(window.findChildren<QWidget *>().size(), eager.findChildren<QWidget *>().size());
    QVERIFY(window.messagePage() && window.accountPage() && window.batchPage());
}

void TestLogin::mainWindowAppearsAfterLoginWindowHid()
{
    QVERIFY(fixture->startSandbox());
    MainWindow window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Cleared by hand so that the value true found after the sign-in must have been set by the
    // hand-over itself.
    g_mainWindow->firstShowPending = false;
    // Created after the login window was shown, so its own "login:show" is not logged and the
    // first hide belongs to the sign-in.
    VisibilityLog log(&window, g_mainWindow);

    ModalBoxHelper boxes;
    signIn(window, fixture->sandbox->demoEmail(), fixture->sandbox->demoPassword(), false);

    QVERIFY(window.isHidden());
    // Right after the sign-in there is a gap: the login window is gone and the main window is
    // still pending, not yet visible.
    QVERIFY(!g_mainWindow->isVisible());
    QVERIFY(g_mainWindow->firstShowPending);
    QTRY_VERIFY(g_mainWindow->isVisible());
    QCOMPARE(boxes.count(), 0);

    const qint64 hidden = log.timeOf(QStringLiteral("login:hide"));
    const qint64 shown = log.timeOf(QStringLiteral("main:show"));
    // A missing event gives -1, and the message then lists what was logged instead.
    QVERIFY2(hidden >= 0 && shown >= 0, qPrintable(log.entries.join(QLatin1Char(' '))));
    // The order is compared by position in the log, since two events within one millisecond would
    // have equal times.
    QVERIFY(log.entries.indexOf(QStringLiteral("login:hide"))
            < log.entries.indexOf(QStringLiteral("main:show")));
    // The main window follows 50 ms after the hand-over started.
    QVERIFY2(shown - hidden >= 40, qPrintable(QString::number(shown - hidden)));
}

void TestLogin::saveLoginSettingsRefusesWithoutPassword()
{
    MainWindow window;
    // Sets up by hand the state of a sign-in that had no password: an e-mail is known, but there
    // is nothing to remember.
    g_user.email = QStringLiteral("qr@example.net");
    g_user.protectedPassword.clear();
    fixture->settings.setValue(QStringLiteral("pwd"), "kept");

    ModalBoxHelper box;
    box.answerNext(ModalBoxHelper::Ok);
    // A refusal is not a full stop: the call returns false and tells the user, yet the e-mail is
    // stored and the old password entry is left as it was.
    QVERIFY(!window.saveLoginSettings(true));
    QVERIFY(box.wait());
    QCOMPARE(box.text(), QStringLiteral("微信扫码登录无法记住密码"));
    QVERIFY(!box.cancelVisible());
    QCOMPARE(fixture->settings.value(QStringLiteral("user")).toString(), QStringLiteral("qr@example.net"));
    QCOMPARE(fixture->settings.value(QStringLiteral("pwd")).toString(), QStringLiteral("kept"));

    // Without remembering there is nothing to refuse: the call succeeds, removes the password
    // entry and opens no second box, so the count stays at 1.
    QVERIFY(window.saveLoginSettings(false));
    QVERIFY(!fixture->settings.contains(QStringLiteral("pwd")));
    QCOMPARE(box.count(), 1);
}

void TestLogin::linkButtonsOpenSitePages_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("path");
    // 0: a mouse click; else the key pressed once Tab has reached the button.
    QTest::addColumn<int>("key");
    // Links and ways are crossed below, 3 by 3, which gives nine rows with names such as "logo,
    // Space". A new link needs one entry here to be tested with mouse and keyboard.
    const struct
    {
        const char *name, *button, *path;
    } links[] = { { "register", "pushButton_4", "/member/register" },
                  { "password recovery", "pushButton_6", "/member/forget" },
                  { "logo", "pushButton_7", "" } };
    const struct
    {
        const char *name;
        int key;
    } ways[] = { { "click", 0 }, { "Space", Qt::Key_Space }, { "Enter", Qt::Key_Return } };
    for (const auto &link : links) {
        for (const auto &way : ways)
            QTest::addRow("%s, %s", link.name, way.name) << link.button << link.path << way.key;
    }
}

void TestLogin::linkButtonsOpenSitePages()
{
    QFETCH(QString, button);
    QFETCH(QString, path);
    QFETCH(int, key);
    MainWindow window;
    window.show();
    // Tab and Enter act on the widget with focus, which needs this window to be the active one.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    auto *link = window.findChild<QPushButton *>(button);
    QVERIFY(link);
    UrlCatcher urls;
    if (key == 0) {
        QTest::mouseClick(link, Qt::LeftButton);
    } else {
        window.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setFocus(Qt::TabFocusReason);
        // Focus is read anew for each press, as it moves along the chain. The limit of 12 ends the
        // loop if the button is not in the tab order; with more fields before it the limit has to
        // grow.
        for (int presses = 0; presses < 12 && !link->hasFocus(); ++presses)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(link->hasFocus(), "Tab does not reach the button");
        QTest::keyClick(link, Qt::Key(key));
    }
    // Exactly one page: a press handled twice, say by the button and by the window, would show up
    // here.
    QCOMPARE(urls.urls().size(), 1);
    QCOMPARE(urls.last(), QUrl(g_user.siteBaseUrl + path));
}

// The .moc include after this line is needed because TestLogin is declared here and not in a
// header; the two helper classes have no Q_OBJECT and do not depend on it.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"
