// The remembered password in the desktop keyring, with a real Secret Service: a
// gnome-keyring-daemon in a private D-Bus session (with-keyring.sh). What the
// keyring holds is read with secret-tool, a client of its own.

#include "../gui/tst_login_fixture.h"
#include "AccountPage.h"
#include "Keyring.h"
#include "MainWindow2Form.h"
#include "MessagePage.h"
#include "ModalBoxHelper.h"
#include "ScriptedServer.h"
#include "SecretProtection.h"

#include <QDirIterator>
#include <QLabel>
#include <QProcess>
#include <sys/stat.h>

namespace {

// The keyring's entry for an account, or a null string when it has none.
QString keyringEntry(const QString &email)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               { QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("Zonary"),
                 QStringLiteral("user"), email });
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return QString();
    return QString::fromUtf8(tool.readAllStandardOutput());
}

bool storeInKeyring(const QString &email, const QString &password)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"),
               { QStringLiteral("store"), QStringLiteral("--label=Zonary"), QStringLiteral("server"),
                 QStringLiteral("Zonary"), QStringLiteral("user"), email, QStringLiteral("type"),
                 QStringLiteral("plaintext") });
    if (!tool.waitForStarted())
        return false;
    tool.write(password.toUtf8());
    tool.closeWriteChannel();
    return tool.waitForFinished(30000) && tool.exitCode() == 0;
}

// Every file under dir whose bytes contain needle.
QStringList filesContaining(const QString &dir, const QByteArray &needle)
{
    QStringList found;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle))
            found << file.fileName();
    }
    return found;
}

} // namespace

class TestLoginKeyring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void rememberedPasswordLivesInTheKeyring();
    void settingsValueMovesIntoTheKeyring();
    void uncheckingForgets_data();
    void uncheckingForgets();

private:
    QScopedPointer<LoginFixture> fixture;
    QString email;
    QString password;
};

void TestLoginKeyring::initTestCase()
{
    // The keyring is this session's (with-keyring.sh), and it answers.
    QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "run through with-keyring.sh");
    QVERIFY(storeInKeyring(QStringLiteral("probe@example.net"), QStringLiteral("probe")));
    QCOMPARE(keyringEntry(QStringLiteral("probe@example.net")), QStringLiteral("probe"));
}

void TestLoginKeyring::init()
{
    fixture.reset(new LoginFixture(TestSettings::Keyring::Session));
}

void TestLoginKeyring::cleanup()
{
    if (!email.isEmpty())
        Keyring::forget(email);
    fixture.reset();
}

void TestLoginKeyring::rememberedPasswordLivesInTheKeyring()
{
    QVERIFY(fixture->startSandbox());
    email = fixture->sandbox->demoEmail();
    password = fixture->sandbox->demoPassword();
    {
        MainWindow window;
        window.show();
        ModalBoxHelper boxes;
        signIn(window, email, password, true);
        QVERIFY(g_user.loggedIn);
        QCOMPARE(boxes.count(), 0);
        QTRY_VERIFY(g_mainWindow->isVisible());
        // Handed over: the field no longer holds it.
        QCOMPARE(child<QLineEdit>(window, "lineEdit_2")->text(), QString());
        QVERIFY(!child<QLabel>(window, "label_keyringNotice")->isVisibleTo(&window));
    }

    QCOMPARE(keyringEntry(email), password);
    QVERIFY(!fixture->settings.contains(QStringLiteral("pwd")));
    const QString onDisk = fixture->settingsOnDisk();
    QVERIFY2(onDisk.contains(QStringLiteral("user=") + email), qPrintable(onDisk));
    QVERIFY2(!onDisk.contains(QStringLiteral("pwd=")), qPrintable(onDisk));
    // Nowhere on disk in the clear: not in the settings, not in the home folder
    // (where the keyring keeps its own, encrypted file).
    for (const QString &dir : { fixture->settings.directory(), QDir::homePath() }) {
        QCOMPARE(filesContaining(dir, password.toUtf8()), QStringList());
        QCOMPARE(filesContaining(
                     dir, QByteArray(reinterpret_cast<const char *>(password.utf16()), password.size() * 2)),
                 QStringList());
    }

    // The next start fills the field from the keyring.
    MainWindow next;
    QCOMPARE(child<QLineEdit>(next, "lineEdit")->text(), email);
    QCOMPARE(child<QLineEdit>(next, "lineEdit_2")->text(), password);
    QVERIFY(child<QCheckBox>(next, "checkBox")->isChecked());
}

void TestLoginKeyring::settingsValueMovesIntoTheKeyring()
{
    ScriptedServer idle;
    idle.setDefaultReply(Reply::text("ok"));
    LoginFixture::pointUserAt(idle.baseUrl());
    email = QStringLiteral("earlier@example.net");
    password = QStringLiteral("密码 from before");
    fixture->settings.setValue(QStringLiteral("user"), email);
    fixture->settings.setValue(QStringLiteral("pwd"), encryptSecret(password.toUtf8()));

    MainWindow window;
    QCOMPARE(child<QLineEdit>(window, "lineEdit_2")->text(), password);
    QVERIFY(child<QCheckBox>(window, "checkBox")->isChecked());
    QVERIFY(!child<QLabel>(window, "label_keyringNotice")->isVisibleTo(&window));
    QCOMPARE(keyringEntry(email), password);
    QVERIFY(!fixture->settings.contains(QStringLiteral("pwd")));
    QVERIFY2(!fixture->settingsOnDisk().contains(QStringLiteral("pwd=")),
             qPrintable(fixture->settingsOnDisk()));
}

void TestLoginKeyring::uncheckingForgets_data()
{
    QTest::addColumn<bool>("throughAccountPage");
    QTest::newRow("signing in without remembering") << false;
    QTest::newRow("the account page's switch") << true;
}

void TestLoginKeyring::uncheckingForgets()
{
    QFETCH(bool, throughAccountPage);
    QVERIFY(fixture->startSandbox());
    email = fixture->sandbox->demoEmail();
    password = fixture->sandbox->demoPassword();

    MainWindow window;
    window.show();
    ModalBoxHelper boxes;
    signIn(window, email, password, true);
    QVERIFY(g_user.loggedIn);
    QCOMPARE(keyringEntry(email), password);

    if (throughAccountPage) {
        // Once the main window's initialisation after the sign-in is over (it
        // ends with the notifications loaded), the switch shows the box's state.
        MainWindow2Form *form = g_mainWindow->ui;
        QVERIFY(QTest::qWaitFor(
            [&]() {
                return g_mainWindow->isVisible() && form->label->text() == email
                    && !g_mainWindow->messagePage()->rowBoxes(form->gridLayout_8).isEmpty()
                    && !form->frame_loading4->isVisible();
            },
            20000));
        QPushButton *remember = form->pushButton_34;
        QVERIFY(remember->isChecked());
        remember->click();
        QCOMPARE(keyringEntry(email), QString());
        // On again: the password comes back from its protected form in memory.
        remember->click();
        QCOMPARE(keyringEntry(email), password);
        remember->click();
    } else {
        QTRY_VERIFY(g_mainWindow->isVisible());
        g_mainWindow->hide();
        window.show();
        signIn(window, email, password, false);
        QVERIFY(g_user.loggedIn);
    }
    QCOMPARE(boxes.count(), 0);
    QCOMPARE(keyringEntry(email), QString());
    QVERIFY(!fixture->settings.contains(QStringLiteral("pwd")));
    QVERIFY(!fixture->settings.contains(QStringLiteral("keyringAccount")));
    QCOMPARE(fixture->settings.value(QStringLiteral("user")).toString(), email);
}

QTEST_MAIN(TestLoginKeyring)
#include "tst_login_keyring.moc"
