// Runs the crasher program (crasher.cpp) in a temporary working directory and
// checks what its crash leaves behind: one dump named after the time of day, whose
// qUncompress'ed contents are an ELF core that gdb opens with the executable and
// that shows the crashing function and the process's heap; and an exit status that
// reports the signal.
//
// Sanitizer builds: the crasher runs with the sanitizer runtime's own handlers for
// these signals switched off (handle_segv=0 and friends), so that the crash handler
// is the only one that sees the signal whatever the runtime's defaults are.

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTime>
#include <QtEndian>
#include <QtTest>
#include <cerrno>
#include <csignal>
#include <elf.h>
#include <fcntl.h>
#include <linux/capability.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const int DeadlineMs = 60000;

struct Run
{
    pid_t pid = -1;
    bool finished = false;
    int status = 0;
    QByteArray output;
};

// Starts the crasher in dir and waits until it has ended. With denyWrites the
// child loses the capability to write where file permissions forbid it, so that a
// directory without write permission is read-only even when the tests run as root.
Run runCrasher(const QString &mode, const QString &dir, bool denyWrites)
{
    Run run;
    const QByteArray exe = ZONARY_CRASHER_BIN;
    const QByteArray modeArg = mode.toLocal8Bit();
    const QByteArray dirPath = QFile::encodeName(dir);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!asan.isEmpty())
        asan += QLatin1Char(':');
    env.insert(
        QStringLiteral("ASAN_OPTIONS"),
        asan
            + QStringLiteral("handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:handle_abort=0"));
    QList<QByteArray> envStrings;
    for (const QString &entry : env.toStringList())
        envStrings << entry.toLocal8Bit();
    QVector<char *> envp;
    for (QByteArray &entry : envStrings)
        envp << entry.data();
    envp << nullptr;
    QVector<char *> argv { const_cast<char *>(exe.constData()), const_cast<char *>(modeArg.constData()),
                           nullptr };

    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        return run;
    run.pid = fork();
    if (run.pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        if (chdir(dirPath.constData()) != 0)
            _exit(126);
        const rlimit noCore { 0, 0 };
        setrlimit(RLIMIT_CORE, &noCore); // no kernel core file beside ours
        if (denyWrites)
            prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0); // fails harmlessly when not root
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(out[1]);
    if (run.pid < 0) {
        close(out[0]);
        return run;
    }

    QElapsedTimer timer;
    timer.start();
    for (;;) {
        pollfd p { out[0], POLLIN, 0 };
        const int left = int(qMax<qint64>(0, DeadlineMs - timer.elapsed()));
        const int ready = poll(&p, 1, left);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        char buffer[4096];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        run.output.append(buffer, int(n));
    }
    close(out[0]);
    for (;;) {
        const pid_t done = waitpid(run.pid, &run.status, WNOHANG);
        if (done == run.pid) {
            run.finished = true;
            break;
        }
        // Gone without us (reaped elsewhere): its number may already belong to
        // another process, which must never get the signal below.
        if (done < 0)
            break;
        if (timer.elapsed() > DeadlineMs) {
            kill(run.pid, SIGKILL);
            waitpid(run.pid, &run.status, 0);
            break;
        }
        QTest::qSleep(5);
    }
    return run;
}

QByteArray lineValue(const QByteArray &output, const QByteArray &key)
{
    for (const QByteArray &line : output.split('\n')) {
        if (line.startsWith(key + ": "))
            return line.mid(key.size() + 2);
    }
    return {};
}

QString signalName(int signo)
{
    return QStringLiteral("SIG") + QString::fromLatin1(sigabbrev_np(signo));
}

} // namespace

class TestCrashHandler : public QObject
{
    Q_OBJECT

private slots:
    void dumpOfCrash_data();
    void dumpOfCrash();
    void readOnlyDirectory_data();
    void readOnlyDirectory();
};

void TestCrashHandler::dumpOfCrash_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signo");
    QTest::addColumn<QString>("function");

    QTest::newRow("invalid write") << "segv" << SIGSEGV << "crashWithSegv";
    QTest::newRow("abort") << "abort" << SIGABRT << "crashWithAbort";
    QTest::newRow("past the end of a mapped file") << "bus" << SIGBUS << "crashWithBus";
    QTest::newRow("illegal instruction") << "ill" << SIGILL << "crashWithIll";
    QTest::newRow("division by zero") << "fpe" << SIGFPE << "crashWithFpe";
    QTest::newRow("stack overflow") << "stack" << SIGSEGV << "overflowStack";
    QTest::newRow("crash on another thread") << "thread" << SIGSEGV << "segvOnWorkerThread";
}

void TestCrashHandler::dumpOfCrash()
{
    QFETCH(QString, mode);
    QFETCH(int, signo);
    QFETCH(QString, function);

    QTemporaryDir workDir;
    QTemporaryDir scratch;
    QVERIFY(workDir.isValid() && scratch.isValid());

    const QTime before = QTime::currentTime();
    const Run run = runCrasher(mode, workDir.path(), false);
    const QTime after = QTime::currentTime();

    QVERIFY2(run.finished, run.output.constData());
    QCOMPARE(lineValue(run.output, "cwd-writable"), QByteArray("1"));
    QVERIFY2(WIFSIGNALED(run.status), qPrintable(QStringLiteral("status %1").arg(run.status)));
    QCOMPARE(WTERMSIG(run.status), signo);

    // Exactly one file, named by the time of day of the crash.
    const QStringList files = QDir(workDir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    QCOMPARE(files.size(), 1);
    const QString name = files.first();
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{6}\\.\\d{3}\\.qcp$")).match(name).hasMatch(),
             qPrintable(name));
    const QTime stamp = QTime::fromString(name.left(10), QStringLiteral("HHmmss.zzz"));
    QVERIFY(stamp.isValid());
    if (before <= after) { // the run did not cross midnight
        QVERIFY2(before <= stamp && stamp <= after,
                 qPrintable(before.toString("HHmmss.zzz") + " " + name + " " + after.toString("HHmmss.zzz")));
    }

    // The dump holds the process's memory: its owner alone may read it.
    struct stat info;
    QCOMPARE(stat(QFile::encodeName(workDir.filePath(name)).constData(), &info), 0);
    QCOMPARE(info.st_mode & 07777, mode_t(0600));

    // qCompress format: big-endian length, then the zlib stream of an ELF core.
    QFile file(workDir.filePath(name));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray packed = file.readAll();
    QVERIFY(packed.size() > 4);
    const QByteArray core = qUncompress(packed);
    QCOMPARE(quint32(core.size()), qFromBigEndian<quint32>(packed.constData()));
    QVERIFY(size_t(core.size()) > sizeof(Elf64_Ehdr));
    const auto *header = reinterpret_cast<const Elf64_Ehdr *>(core.constData());
    QVERIFY(memcmp(header->e_ident, ELFMAG, SELFMAG) == 0);
    QCOMPARE(int(header->e_ident[EI_CLASS]), int(ELFCLASS64));
    QCOMPARE(int(header->e_type), int(ET_CORE));
    QCOMPARE(int(header->e_machine), int(EM_X86_64));

    // gdb opens it with the executable: the signal, the crashing function, and the
    // heap string the crasher made before it crashed.
    const QString corePath = scratch.filePath(QStringLiteral("core"));
    QFile coreFile(corePath);
    QVERIFY(coreFile.open(QIODevice::WriteOnly));
    QCOMPARE(coreFile.write(core), qint64(core.size()));
    coreFile.close();

    QProcess gdb;
    gdb.setProcessChannelMode(QProcess::MergedChannels);
    gdb.start(QStringLiteral("gdb"),
              { QStringLiteral("-nx"), QStringLiteral("-batch"), QStringLiteral("-ex"),
                QStringLiteral("bt 12"), QStringLiteral("-ex"), QStringLiteral("print (char *) crashNote"),
                QStringLiteral(ZONARY_CRASHER_BIN), corePath });
    QVERIFY2(gdb.waitForStarted(), "gdb is not installed");
    QVERIFY(gdb.waitForFinished(DeadlineMs));
    const QString report = QString::fromLocal8Bit(gdb.readAll());

    QVERIFY2(report.contains(QStringLiteral("Program terminated with signal %1").arg(signalName(signo))),
             qPrintable(report));
    // With debug information gdb writes "crashWithSegv () at file:line", without
    // it "crashWithSegv() ()" (Release builds).
    const QRegularExpression frame(
        QStringLiteral("^#\\d+\\s+(0x[0-9a-f]+ in )?%1 ?\\(").arg(QRegularExpression::escape(function)),
        QRegularExpression::MultilineOption);
    QVERIFY2(frame.match(report).hasMatch(), qPrintable(report));
    const QByteArray note = lineValue(run.output, "note");
    QVERIFY(!note.isEmpty());
    QVERIFY2(report.contains(QStringLiteral("\"%1\"").arg(QString::fromLatin1(note))), qPrintable(report));
}

void TestCrashHandler::readOnlyDirectory_data()
{
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("signo");

    QTest::newRow("invalid write") << "segv" << SIGSEGV;
    QTest::newRow("abort") << "abort" << SIGABRT;
}

void TestCrashHandler::readOnlyDirectory()
{
    QFETCH(QString, mode);
    QFETCH(int, signo);

    QTemporaryDir workDir;
    QVERIFY(workDir.isValid());
    QFile::setPermissions(workDir.path(), QFile::ReadOwner | QFile::ExeOwner);

    const Run run = runCrasher(mode, workDir.path(), true);
    QFile::setPermissions(workDir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QVERIFY2(run.finished, run.output.constData());
    QCOMPARE(lineValue(run.output, "cwd-writable"), QByteArray("0"));
    QVERIFY2(WIFSIGNALED(run.status), qPrintable(QStringLiteral("status %1").arg(run.status)));
    QCOMPARE(WTERMSIG(run.status), signo);
    QCOMPARE(
        QDir(workDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
        QStringList());
}

QTEST_GUILESS_MAIN(TestCrashHandler)
#include "tst_crashhandler.moc"
