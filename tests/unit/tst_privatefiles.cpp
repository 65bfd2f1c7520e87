// Files the program keeps for the user alone: atomic owner-only writes (crash
// dumps, the auto-start entry) and the settings file with its folder.

#include "PrivateFiles.h"
#include "TestSettings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace {

mode_t modeOf(const QString &path)
{
    struct stat info;
    if (stat(QFile::encodeName(path).constData(), &info) != 0)
        return mode_t(-1);
    return info.st_mode & 07777;
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Sets the process's umask for the lifetime of the object.
struct Umask
{
    explicit Umask(mode_t mask)
        : previous(umask(mask))
    { }
    ~Umask() { umask(previous); }
    mode_t previous;
};

} // namespace

class TestPrivateFiles : public QObject
{
    Q_OBJECT

private slots:
    void writeIsOwnerOnly_data();
    void writeIsOwnerOnly();
    void failedWriteLeavesEverythingAsItWas();
    void settingsFileAndFolder();
};

void TestPrivateFiles::writeIsOwnerOnly_data()
{
    QTest::addColumn<bool>("existing");
    QTest::addColumn<int>("existingMode");
    QTest::addColumn<int>("mask");

    QTest::newRow("new file, open umask") << false << 0 << 0;
    QTest::newRow("new file, usual umask") << false << 0 << 022;
    QTest::newRow("replaces a world-readable file") << true << 0644 << 022;
    QTest::newRow("replaces a world-writable file, open umask") << true << 0666 << 0;
}

void TestPrivateFiles::writeIsOwnerOnly()
{
    QFETCH(bool, existing);
    QFETCH(int, existingMode);
    QFETCH(int, mask);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("101010.123.qcp"));
    if (existing) {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older dump of the same name");
        old.close();
        QCOMPARE(chmod(QFile::encodeName(path).constData(), mode_t(existingMode)), 0);
    }

    const Umask umaskForTheWrite { mode_t(mask) };
    const QByteArray bytes = QByteArray("secret memory ") + QByteArray(100000, 'x');
    QVERIFY(PrivateFiles::write(path, bytes));
    QCOMPARE(modeOf(path), mode_t(0600));
    QCOMPARE(contents(path), bytes);
    // Nothing but the file itself is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList { QStringLiteral("101010.123.qcp") });
}

void TestPrivateFiles::failedWriteLeavesEverythingAsItWas()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder in place of the file: the rename fails after the data was written.
    const QString path = dir.filePath(QStringLiteral("taken"));
    QVERIFY(QDir().mkdir(path));
    QVERIFY(!PrivateFiles::write(path, "data"));
    QVERIFY(QFileInfo(path).isDir());
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList { QStringLiteral("taken") });

    // A folder that does not exist.
    QVERIFY(!PrivateFiles::write(dir.filePath(QStringLiteral("missing/file")), "data"));
}

void TestPrivateFiles::settingsFileAndFolder()
{
    TestSettings isolation;
    const Umask usual { 022 };

    // An older installation left a world-readable file in a world-readable folder.
    const QString folder = isolation.directory() + QStringLiteral("/Zonary");
    const QString file = folder + QStringLiteral("/zonary.conf");
    isolation.setValue(QStringLiteral("user"), QStringLiteral("old@example.test"));
    QCOMPARE(modeOf(file), mode_t(0644));
    QCOMPARE(modeOf(folder), mode_t(0755));

    {
        const std::unique_ptr<QSettings> settings = openUserSettings();
        QCOMPARE(settings->fileName(), file);
        QCOMPARE(modeOf(file), mode_t(0600));
        QCOMPARE(modeOf(folder), mode_t(0700));
        QCOMPARE(settings->value(QStringLiteral("user")).toString(), QStringLiteral("old@example.test"));
        settings->setValue(QStringLiteral("user"), QStringLiteral("new@example.test"));
        settings->sync();
        QCOMPARE(settings->status(), QSettings::NoError);
    }
    // Rewritten through a new file, still owner-only.
    QCOMPARE(modeOf(file), mode_t(0600));
    QVERIFY(contents(file).contains("new@example.test"));

    // A first start: neither folder nor file exist yet.
    QVERIFY(QDir(folder).removeRecursively());
    {
        const std::unique_ptr<QSettings> settings = openUserSettings();
        settings->setValue(QStringLiteral("user"), QStringLiteral("first@example.test"));
    }
    QCOMPARE(modeOf(folder), mode_t(0700));
    QCOMPARE(modeOf(file), mode_t(0600));
    QVERIFY(contents(file).contains("first@example.test"));
}

QTEST_GUILESS_MAIN(TestPrivateFiles)
#include "tst_privatefiles.moc"
