// The change journal's own log: what a client killed before its entries
// reached the database leaves is moved into it by the next start, a damaged
// tail ends the records read back, and two clients on one journal keep out of
// each other's logs and IDs.
#include "ChangeJournal.h"
#include "JournalLog.h"
#include "SimulatedTime.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

const char *const childVariable = "ZONARY_JOURNAL_KILLED_CHILD";

ChangeIntent creation(const QString &host)
{
    ChangeIntent intent;
    intent.account = QStringLiteral("log@zonary.test");
    intent.runID = QStringLiteral("run-log");
    intent.kind = QStringLiteral("record.create");
    intent.domainID = 7;
    intent.domain = QStringLiteral("example.com");
    intent.after = QJsonObject { { QStringLiteral("host"), host },
                                 { QStringLiteral("type"), QStringLiteral("A") },
                                 { QStringLiteral("value"), QStringLiteral("192.0.2.1") } };
    return intent;
}

ChangeResult result(ChangeOutcome outcome, int newID, int code = 0)
{
    ChangeResult r;
    r.outcome = outcome;
    r.newID = newID;
    r.code = code;
    r.message = code ? QStringLiteral("refused, \"as asked\"") : QString();
    return r;
}

// A client that journals five creations and is killed: the first two reach
// the database (a read commits them), the rest only its log; the first three
// have their outcomes.
int killedChild(const QString &path)
{
    ChangeJournal journal;
    if (!journal.open(path))
        return 1;
    QVector<qint64> ids;
    for (int i = 0; i < 5; ++i) {
        ids << journal.begin(creation(QStringLiteral("h%1").arg(i)));
        if (i == 0)
            journal.finish(ids.at(0), result(ChangeOutcome::Applied, 100));
        if (i == 1 && journal.count() != 2)
            return 1;
        if (i == 2) {
            journal.finish(ids.at(1), result(ChangeOutcome::Refused, 0, 7));
            journal.finish(ids.at(2), result(ChangeOutcome::Applied, 102));
        }
    }
    std::raise(SIGKILL);
    return 1;
}

QStringList logsOf(const QString &dir)
{
    return QDir(dir).entryList({ QStringLiteral("journal.db-log-*") }, QDir::Files | QDir::Hidden);
}

} // namespace

class JournalLogTest : public QObject
{
    Q_OBJECT

private slots:
    void damagedTail_data();
    void damagedTail();
    void killedClientsLogMovedIn();
    void twoClientsOnOneJournal();
};

void JournalLogTest::damagedTail_data()
{
    QTest::addColumn<int>("cut");
    QTest::addColumn<int>("flip");
    QTest::addColumn<int>("intact");
    // Three records of 20 bytes each (8 of frame): 28 bytes a frame.
    QTest::newRow("whole") << 0 << -1 << 3;
    QTest::newRow("cut in the last frame's length") << 26 << -1 << 2;
    QTest::newRow("cut in the last record") << 3 << -1 << 2;
    QTest::newRow("last record changed") << 0 << 84 - 5 << 2;
    QTest::newRow("middle frame's checksum changed") << 0 << 28 + 5 << 1;
    QTest::newRow("first length past any record") << 0 << 3 << 0;
}

void JournalLogTest::damagedTail()
{
    QFETCH(int, cut);
    QFETCH(int, flip);
    QFETCH(int, intact);
    const QList<QByteArray> written { QByteArray(20, 'a'), QByteArray(20, 'b'), QByteArray(20, 'c') };
    QByteArray bytes;
    for (const QByteArray &record : written)
        bytes += JournalLog::frame(record);
    QCOMPARE(bytes.size(), 84);
    bytes.chop(cut);
    if (flip >= 0)
        bytes[flip] = char(bytes.at(flip) ^ 0x40);
    QCOMPARE(JournalLog::records(bytes), written.mid(0, intact));
}

void JournalLogTest::killedClientsLogMovedIn()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.db"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QLatin1String(childVariable), path);
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), QStringList());
    QVERIFY(child.waitForFinished(60000));
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    const QStringList left = logsOf(dir.path());
    QCOMPARE(left.size(), 1);
    QVERIFY(QFileInfo(dir.filePath(left.first())).size() > 0);
    QCOMPARE(QFile::permissions(dir.filePath(left.first())) & 0x0077, QFileDevice::Permissions());

    ChangeJournal next;
    QVERIFY(next.open(path));
    // The killed client's log is gone; the one there is this client's own.
    const QStringList now = logsOf(dir.path());
    QCOMPARE(now.size(), 1);
    QVERIFY(now.first() != left.first());
    const QVector<JournalEntry> entries = next.run(QStringLiteral("run-log"));
    QCOMPARE(entries.size(), 5);
    const QVector<ChangeOutcome> outcomes { ChangeOutcome::Applied, ChangeOutcome::Refused,
                                            ChangeOutcome::Applied, ChangeOutcome::InDoubt,
                                            ChangeOutcome::InDoubt };
    for (int i = 0; i < entries.size(); ++i) {
        const JournalEntry &entry = entries.at(i);
        QCOMPARE(entry.after.value(QLatin1String("host")).toString(), QStringLiteral("h%1").arg(i));
        QCOMPARE(entry.domain, QStringLiteral("example.com"));
        QCOMPARE(entry.kind, QStringLiteral("record.create"));
        QVERIFY2(entry.outcome == outcomes.at(i), qPrintable(QString::number(i)));
    }
    QCOMPARE(entries.at(0).newID, 100);
    QCOMPARE(entries.at(1).code, 7);
    QCOMPARE(entries.at(1).message, QStringLiteral("refused, \"as asked\""));
    QCOMPARE(entries.at(2).newID, 102);
    // Entries made now come after those left.
    const qint64 id = next.begin(creation(QStringLiteral("later")));
    QVERIFY(id > entries.last().id);
    QCOMPARE(next.ids(JournalFilter()).first(), id);
}

void JournalLogTest::twoClientsOnOneJournal()
{
    // Their flushes wait for simulated time that never moves: what each wrote
    // stays in its log until a read of its own commits it.
    const SimulatedTime time;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.db"));
    ChangeJournal first, second;
    QVERIFY(first.open(path));
    QVERIFY(second.open(path));
    QCOMPARE(logsOf(dir.path()).size(), 2);
    QSet<qint64> ids;
    for (int i = 0; i < 100; ++i) {
        ids << first.begin(creation(QStringLiteral("first%1").arg(i)));
        ids << second.begin(creation(QStringLiteral("second%1").arg(i)));
    }
    QCOMPARE(ids.size(), 200);
    QVERIFY(!ids.contains(-1));
    // Neither took the other's log for one left behind: the second sees the
    // first's entries only once the first committed them.
    QCOMPARE(second.count(), 100);
    QCOMPARE(first.count(), 200);
    QCOMPARE(second.count(), 200);
    // A third opened while both run takes neither log.
    {
        ChangeJournal third;
        QVERIFY(third.open(path));
        QCOMPARE(logsOf(dir.path()).size(), 3);
    }
    QCOMPARE(logsOf(dir.path()).size(), 2);
    first.close();
    second.close();
    QVERIFY(logsOf(dir.path()).isEmpty());
}

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsSet(childVariable)) {
        QCoreApplication app(argc, argv);
        return killedChild(qEnvironmentVariable(childVariable));
    }
    QCoreApplication app(argc, argv);
    JournalLogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_journallog.moc"
