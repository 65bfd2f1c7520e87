// A crash dump of the client taken on the main window, after signing in with
// "记住密码" (signin_crasher.cpp against a demo sandbox), holds no copy of the
// password: neither as the UTF-16 text of the widgets nor as UTF-8 bytes. The
// dump itself is readable by its owner only.
//
// Run as it is, no keyring answers (the session bus address points nowhere) and
// the password is remembered in its protected form in the settings file. Run
// with ZONARY_TEST_KEYRING set inside keyring/with-keyring.sh, it is handed to
// that session's Secret Service.

#include "SandboxProcess.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

class TestSecretDump : public QObject
{
    Q_OBJECT

private slots:
    void dumpOnMainWindowHoldsNoPassword();
};

void TestSecretDump::dumpOnMainWindowHoldsNoPassword()
{
    SandboxProcess sandbox(QStringLiteral("demo"));
    QVERIFY(sandbox.start());
    const QString email = sandbox.demoEmail();
    const QString password = sandbox.demoPassword();
    QVERIFY(password.size() >= 8);

    QTemporaryDir work;
    QTemporaryDir config;
    QVERIFY(work.isValid() && config.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    const bool keyring = qEnvironmentVariableIsSet("ZONARY_TEST_KEYRING");
    if (keyring)
        QVERIFY2(env.contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")), "run through with-keyring.sh");
    else
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                   QStringLiteral("unix:path=") + config.filePath("no-bus"));
    QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty())
        asan += QLatin1Char(':');
    // The sanitizer build keeps freed blocks whole in its quarantine for its own
    // checks, where the normal allocator soon reuses them; there they are filled
    // when freed, so that the search looks at what the process still holds.
    env.insert(
        QStringLiteral("ASAN_OPTIONS"),
        asan
            + QStringLiteral("handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:handle_abort=0:"
                             "max_free_fill_size=2147483647"));

    QProcess client;
    client.setProcessEnvironment(env);
    client.setWorkingDirectory(work.path());
    client.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    client.start(QStringLiteral(ZONARY_SIGNIN_CRASHER_BIN), { sandbox.baseUrl(), email });
    QVERIFY(client.waitForStarted());
    client.write(password.toUtf8() + '\n');
    client.closeWriteChannel();
    QVERIFY(client.waitForFinished(240000));
    const QByteArray output = client.readAllStandardOutput();
    QVERIFY2(output.contains("signed-in: 1"), output.constData());
    QCOMPARE(client.exitStatus(), QProcess::CrashExit);

    // The sign-in remembered the password: in the keyring, or in its protected
    // form in the settings.
    QFile settings(config.filePath(QStringLiteral("Zonary/zonary.conf")));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray stored = settings.readAll();
    QCOMPARE(stored.contains("pwd="), !keyring);
    QCOMPARE(stored.contains("keyringAccount="), keyring);

    const QStringList dumps = QDir(work.path()).entryList({ QStringLiteral("*.qcp") }, QDir::Files);
    QCOMPARE(dumps.size(), 1);
    const QString dumpPath = work.filePath(dumps.first());
    struct stat info;
    QCOMPARE(stat(QFile::encodeName(dumpPath).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));
    QFile dump(dumpPath);
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QByteArray core = qUncompress(dump.readAll());
    QVERIFY(core.size() > 1024 * 1024);

    const QByteArray utf8 = password.toUtf8();
    const QByteArray utf16(reinterpret_cast<const char *>(password.utf16()), password.size() * 2);
    // The dump holds the process's memory: the account it shows is there.
    const QByteArray emailUtf16(reinterpret_cast<const char *>(email.utf16()), email.size() * 2);
    QVERIFY(core.contains(emailUtf16));
    QCOMPARE(core.count(utf16), 0);
    QCOMPARE(core.count(utf8), 0);
}

QTEST_GUILESS_MAIN(TestSecretDump)
#include "tst_secretdump.moc"
