/*
 * Tests the desktop entry that AutoStart writes, reads and removes to start the program at login.
 * Before each test XDG_CONFIG_HOME is pointed at a new temporary folder and afterwards put back,
 * which keeps the switching tests away from the user's own autostart folder. Some tests go through
 * the file on disk, while the quoting and naming tests look only at the text that entryContents
 * returns. The quoting paths are used twice, once against expected lines and once against an
 * external validator.
 */
#include "AutoStart.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The value of a key in the [Desktop Entry] group of a desktop file.
QByteArray desktopValue(const QByteArray &contents, const QByteArray &key)
{
    const QList<QByteArray> lines = contents.split('\n');
    for (const QByteArray &line : lines) {
        // The equals sign is part of the prefix, so a translated line such as Name[de]= does not
        // match Name. The first match in the file wins.
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    }
    return QByteArray();
}

} // namespace

// The XDG autostart entry behind the "start with the system" switch.
class TestAutoStart : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void entryLivesUnderConfigHome_data();
    void entryLivesUnderConfigHome();
    void switchingOnAndOff();
    void disabledMarkersCount_data();
    void disabledMarkersCount();
    void execPathIsQuoted_data();
    void execPathIsQuoted();
    void entryIsValidDesktopFile_data();
    void entryIsValidDesktopFile();
    void nameAndIconAreTheMenuEntrys_data();
    void nameAndIconAreTheMenuEntrys();

private:
    // Held by pointer so that each test can get a new folder; resetting the pointer deletes the
    // old folder with its contents.
    QScopedPointer<QTemporaryDir> dir;
    QByteArray savedConfigHome;
};

void TestAutoStart::init()
{
    // Qt Test runs init and cleanup around every data row too, so the value is saved and restored
    // each time.
    savedConfigHome = qgetenv("XDG_CONFIG_HOME");
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    qputenv("XDG_CONFIG_HOME", dir->path().toLocal8Bit());
}

void TestAutoStart::cleanup()
{
    // A variable that was not set comes back as an empty one, which the XDG rules treat the same
    // way.
    qputenv("XDG_CONFIG_HOME", savedConfigHome);
    dir.reset();
}

void TestAutoStart::entryLivesUnderConfigHome_data()
{
    QTest::addColumn<QString>("configHome");
    QTest::addColumn<QString>("expected");
    const QString home = QDir::homePath();
    QTest::newRow("absolute") << "/tmp/zonary-config"
                              << "/tmp/zonary-config/autostart/zonary.desktop";
    // The null string stands for "unset" and makes the test remove the variable instead of
    // assigning an empty value.
    QTest::newRow("unset") << QString() << home + "/.config/autostart/zonary.desktop";
    // The XDG rules accept only absolute paths here, so the default below the home folder applies.
    QTest::newRow("relative is ignored") << "relative/dir" << home + "/.config/autostart/zonary.desktop";
}

void TestAutoStart::entryLivesUnderConfigHome()
{
    QFETCH(QString, configHome);
    QFETCH(QString, expected);
    if (configHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", configHome.toLocal8Bit());
    // The path has to follow the environment at the time of the call. A value remembered from an
    // earlier row would fail here.
    QCOMPARE(AutoStart::entryPath(), expected);
}

void TestAutoStart::switchingOnAndOff()
{
    // Spelled out by hand, not taken from entryPath, so the file is proven to be where the desktop
    // looks for it.
    const QString path = dir->path() + "/autostart/zonary.desktop";
    QVERIFY(!AutoStart::isEnabled());

    QVERIFY(AutoStart::setEnabled(true)); // also creates the autostart folder
    QVERIFY(QFile::exists(path));
    QVERIFY(AutoStart::isEnabled());
    QFile entry(path);
    QVERIFY(entry.open(QIODevice::ReadOnly));
    const QByteArray contents = entry.readAll();
    QVERIFY(contents.startsWith("[Desktop Entry]\n"));
    // The leading newline ties the match to the start of a line, so a longer key ending in Type
    // would not pass.
    QVERIFY(contents.contains("\nType=Application\n"));
    QVERIFY(contents.contains("\nExec=\"" + QCoreApplication::applicationFilePath().toUtf8() + "\"\n"));

    // The entry is still open for reading here, which does not stop a Unix system from removing
    // it.
    QVERIFY(AutoStart::setEnabled(false));
    QVERIFY(!QFile::exists(path));
    QVERIFY(!AutoStart::isEnabled());
    // Switching off again is not an error.
    QVERIFY(AutoStart::setEnabled(false));
}

void TestAutoStart::disabledMarkersCount_data()
{
    QTest::addColumn<QByteArray>("contents");
    QTest::addColumn<bool>("enabled");
    const QByteArray head = "[Desktop Entry]\nType=Application\nExec=zonary\n";
    QTest::newRow("plain") << head << true;
    QTest::newRow("hidden") << head + "Hidden=true\n" << false;
    // The desktop entry format ignores blanks around the equals sign, so a plain search for
    // "Hidden=true" would miss this one.
    QTest::newRow("hidden with blanks") << head + "Hidden = true\n" << false;
    QTest::newRow("not hidden") << head + "Hidden=false\n" << true;
    QTest::newRow("gnome off") << head + "X-GNOME-Autostart-enabled=false\n" << false;
    QTest::newRow("gnome on") << head + "X-GNOME-Autostart-enabled=true\n" << true;
}

void TestAutoStart::disabledMarkersCount()
{
    QFETCH(QByteArray, contents);
    QFETCH(bool, enabled);
    // Opening a file for writing does not create its folder, and nothing has been switched on in
    // this test to create it.
    QVERIFY(QDir().mkpath(dir->path() + "/autostart"));
    QFile entry(AutoStart::entryPath());
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write(contents);
    // Closing flushes the text to disk before isEnabled reads the file.
    entry.close();
    QCOMPARE(AutoStart::isEnabled(), enabled);
}

void TestAutoStart::execPathIsQuoted_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("execLine");
    QTest::newRow("plain") << "/usr/bin/zonary" << QByteArray("Exec=\"/usr/bin/zonary\"");
    QTest::newRow("blank") << "/opt/my apps/zonary" << QByteArray("Exec=\"/opt/my apps/zonary\"");
    // Two rounds of escaping apply. Quoting puts one backslash before the dollar sign and the
    // quote, then the string rules of desktop files double each backslash, so the file holds two
    // before either character. A backslash in the path, as in the next row, ends up as four.
    QTest::newRow("dollar and quote")
        << "/opt/a$b\"c/zonary" << QByteArray("Exec=\"/opt/a\\\\$b\\\\\"c/zonary\"");
    QTest::newRow("backslash") << "/opt/a\\b/zonary" << QByteArray("Exec=\"/opt/a\\\\\\\\b/zonary\"");
    // A single percent sign would start a field code such as %f, so a literal one is doubled.
    QTest::newRow("percent") << "/opt/100%/zonary" << QByteArray("Exec=\"/opt/100%%/zonary\"");
    QTest::newRow("non-ASCII") << QString::fromUtf8("/home/用户/zonary")
                               << QString::fromUtf8("Exec=\"/home/用户/zonary\"").toUtf8();
}

void TestAutoStart::execPathIsQuoted()
{
    QFETCH(QString, path);
    QFETCH(QByteArray, execLine);
    // Whole lines are compared, so anything extra after the closing quote fails too.
    const QList<QByteArray> lines = AutoStart::entryContents(path).split('\n');
    QVERIFY2(lines.contains(execLine), AutoStart::entryContents(path).constData());
}

void TestAutoStart::entryIsValidDesktopFile_data()
{
    // Borrows the table of paths; its execLine column is simply not fetched.
    execPathIsQuoted_data();
}

// The validator of the desktop-file-utils package reads the entry as launchers do.
void TestAutoStart::entryIsValidDesktopFile()
{
    QFETCH(QString, path);
    const QString validator = QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
    if (validator.isEmpty())
        QSKIP("desktop-file-validate is not installed (scripts/bootstrap installs it)");
    QFile entry(dir->path() + "/zonary.desktop");
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write(AutoStart::entryContents(path));
    entry.close();
    QProcess process;
    // Merges the error stream into the output, so messages on either one are seen by the checks
    // below.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(validator, { entry.fileName() });
    QVERIFY(process.waitForFinished(30000));
    const QByteArray output = process.readAll();
    // The exit code means something only after a normal exit, so a crash is ruled out first.
    QVERIFY2(process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0, output.constData());
    QVERIFY2(output.isEmpty(), output.constData()); // no warnings either
}

void TestAutoStart::nameAndIconAreTheMenuEntrys_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::newRow("Name") << QByteArray("Name");
    QTest::newRow("Icon") << QByteArray("Icon");
}

// The autostart entry shows up under the same name and icon as the installed menu entry.
void TestAutoStart::nameAndIconAreTheMenuEntrys()
{
    QFETCH(QByteArray, key);
    QFile menuEntry(QStringLiteral(ZONARY_SOURCE_DIR "/packaging/zonary.desktop"));
    QVERIFY2(menuEntry.open(QIODevice::ReadOnly), qPrintable(menuEntry.fileName()));
    const QByteArray expected = desktopValue(menuEntry.readAll(), key);
    // Without this check a key missing from both texts would compare as equal empty values.
    QVERIFY(!expected.isEmpty());
    QCOMPARE(desktopValue(AutoStart::entryContents("/usr/bin/zonary"), key), expected);
}

QTEST_GUILESS_MAIN(TestAutoStart)
#include "tst_autostart.moc"
