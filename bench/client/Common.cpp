// What the figures of bench_client share (ClientBench.h).
#include "ClientBench.h"
#include "Globals.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "User.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTableWidget>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>
#include <unistd.h>

namespace ClientBench {

// User plus system time of all threads of this process, without its children. The total runs from
// the process's start, so a stretch of work is measured as the difference of two calls.
double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The key is matched as a prefix and should include the colon. "VmHWM:    51200 kB" gives 51200;
// an unreadable file or an absent key gives -1.
long statusKb(const char *key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // Read in one go because files in /proc report a size of 0, which would make a loop on atEnd()
    // stop at once.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

double secondsSinceProcessStart()
{
    QFile file(QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // Fields after the command name (which may hold spaces); start time is field 22.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // The list starts at field 3, so field 22 has index 19.
    const double startTicks = fields.value(19).toDouble();
    timespec now {};
    // The kernel counts start times from boot with suspended time included, and this clock does
    // the same.
    clock_gettime(CLOCK_BOOTTIME, &now);
    // With 100 ticks a second, a start at tick 250000 is 2500 s after boot; at 2500.8 s the result
    // is 0.8.
    return now.tv_sec + now.tv_nsec / 1e9 - startTicks / sysconf(_SC_CLK_TCK);
}

void result(const QString &text)
{
    // runChildProcess looks for this prefix and splits the rest at spaces into key=value pairs, so
    // values must not hold spaces, apart from the question field it treats separately.
    std::printf("RESULT %s\n", qPrintable(text));
    // Output to a pipe is held in a buffer; flushing hands the line to the parent at once.
    std::fflush(stdout);
}

void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool openMainWindow(const QString &url, const QString &email, const QString &password)
{
    g_user.apiBaseUrl = url;
    g_user.siteBaseUrl = url;
    // Both URLs must be set before this, as the sign-in already talks to the server.
    if (!g_user.login(email, password))
        return false;
    g_mainWindow->firstShowPending = true;
    g_mainWindow->show();
    QTableWidget *table = g_mainWindow->ui->tableWidget;
    // Rows alone are not enough: the first cell's widget must exist and the table building must be
    // over. The wait handles events meanwhile and gives false after two minutes.
    return QTest::qWaitFor(
        [table] { return table->rowCount() > 0 && table->cellWidget(0, 0) && !g_user.tableBuilding; },
        120000);
}

Values runChildProcess(const QStringList &args, int limitMs)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList { QStringLiteral("child") } + args);
    // The event loop keeps running, so that a relay of this process can serve the child.
    QEventLoop loop;
    QObject::connect(&child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    // A child that has already stopped may send no further finished signal, and the loop would
    // then sit until the time limit.
    if (child.state() != QProcess::NotRunning)
        loop.exec();
    Values values;
    // Still running here means the timer ended the loop. Whatever the child printed is dropped,
    // and only the timeout entries are returned.
    if (child.state() != QProcess::NotRunning) {
        child.kill();
        child.waitForFinished(5000);
        values.insert(QStringLiteral("failed"), QStringLiteral("timeout"));
        values.insert(QStringLiteral("timeout_s"), QString::number(limitMs / 1000));
        return values;
    }
    for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
        if (!line.startsWith("RESULT "))
            continue;
        // Values may hold spaces only in the last field ("question=...").
        const QString text = QString::fromUtf8(line.mid(7));
        const int question = text.indexOf(QStringLiteral(" question="));
        QString head = question < 0 ? text : text.left(question);
        for (const QString &pair : head.split(QLatin1Char(' '), Qt::SkipEmptyParts))
            values.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
        if (question >= 0) {
            // The 10 is the length of " question=". The last " peak_rss_mb=" ends the text, so a
            // question may contain spaces and equals signs.
            const QString rest = text.mid(question + 10);
            values.insert(QStringLiteral("question"),
                          rest.left(rest.lastIndexOf(QStringLiteral(" peak_rss_mb="))));
            values.insert(QStringLiteral("peak_rss_mb"), rest.section(QLatin1Char('='), -1));
        }
    }
    // Added beside the parsed values, not instead of them: numbers() skips such a run, while
    // benchBatchAdd can still print its counts.
    if (child.exitCode() != 0)
        values.insert(QStringLiteral("failed"), QString::number(child.exitCode()));
    return values;
}

double replay(quint16 port, const QList<QByteArray> &requests, bool newConnectionEach, const QString &caFile)
{
    // Over TLS when a CA is given, verifying the server against it.
    std::unique_ptr<QTcpSocket> tcp(caFile.isEmpty() ? new QTcpSocket : new QSslSocket);
    QTcpSocket &socket = *tcp;
    if (!caFile.isEmpty()) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates(QSslCertificate::fromPath(caFile));
        static_cast<QSslSocket &>(socket).setSslConfiguration(config);
    }
    // Started before the first connection, so connecting, and the TLS handshake if there is one,
    // count in the result.
    QElapsedTimer clock;
    clock.start();
    for (const QByteArray &original : requests) {
        // The client's own Connection header is replaced by the replay's choice.
        QByteArray request = original;
        const int connectionAt = request.toLower().indexOf("\r\nconnection:");
        // The match must lie before the blank line, so the same words in a body stay untouched. It
        // begins at the line break ahead of the header, and removing up to the next break takes
        // out exactly one header line.
        if (connectionAt >= 0 && connectionAt < request.indexOf("\r\n\r\n"))
            request.remove(connectionAt, request.indexOf("\r\n", connectionAt + 2) - connectionAt);
        if (newConnectionEach) {
            // Dropping the old connection makes the state check below open a new one for this
            // request.
            socket.abort();
            request.insert(request.indexOf("\r\n\r\n"), "\r\nConnection: close");
        }
        // On keep-alive this holds for the first request, and again if the server has closed the
        // connection in between.
        if (socket.state() != QAbstractSocket::ConnectedState) {
            if (caFile.isEmpty()) {
                socket.connectToHost(QHostAddress::LocalHost, port);
            } else {
                auto &ssl = static_cast<QSslSocket &>(socket);
                ssl.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
                if (!ssl.waitForEncrypted(5000))
                    return -1;
            }
            socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
            if (!socket.waitForConnected(5000))
                return -1;
        }
        socket.write(request);
        QByteArray reply;
        int bodyAt = -1;
        int length = 0;
        // Runs until the head has arrived and then until the body is complete. A head of 120 bytes
        // puts the body at 124; with a Content-Length of 30 the reply ends at 154 bytes.
        while (bodyAt < 0 || reply.size() < bodyAt + length) {
            if (!socket.bytesAvailable() && !socket.waitForReadyRead(10000))
                return -1;
            reply += socket.readAll();
            const int headEnd = reply.indexOf("\r\n\r\n");
            if (bodyAt < 0 && headEnd >= 0) {
                bodyAt = headEnd + 4;
                const QByteArray head = reply.left(headEnd).toLower();
                const int at = head.indexOf("content-length:");
                // The 15 is the length of "content-length:". When it is the last header no '\r'
                // follows, the count turns negative and mid() takes the rest of the head.
                length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
            }
        }
        // One reply other than 200 ends the replay without a time, so a time always stands for the
        // full list.
        if (!reply.startsWith("HTTP/1.1 200"))
            return -1;
    }
    return clock.nsecsElapsed() / 1e9;
}

// Takes its list by value, since sorting reorders it. An even count averages the middle two: 4, 1,
// 3, 2 gives 2.5. No values give -1.
double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.size() % 2 ? values.at(values.size() / 2)
                             : (values.at(values.size() / 2 - 1) + values.at(values.size() / 2)) / 2;
}

// Failed runs and runs without the key are left out, so the list can be shorter than the runs.
QList<double> numbers(const QList<Values> &runs, const QString &key)
{
    QList<double> list;
    for (const Values &run : runs) {
        if (run.contains(key) && !run.contains(QStringLiteral("failed")))
            list << run.value(key).toDouble();
    }
    return list;
}

// Keeps the order of the runs: 401.6 and 398.2 with "%.0f" give [402 398]. The format must take
// one double.
QString spread(const QList<double> &values, const char *format)
{
    QStringList parts;
    for (double v : values)
        parts << QString::asprintf(format, v);
    return QStringLiteral("[%1]").arg(parts.join(QLatin1Char(' ')));
}

// The widths are minimums: longer text pushes the later columns right and is not cut.
void line(const char *what, const QString &client, const QString &baseline, const char *target)
{
    std::printf("%-34s %-34s %-40s %s\n", what, qPrintable(client), qPrintable(baseline), target);
    std::fflush(stdout);
}

QList<QByteArray> recordRequests(Sandbox &sandbox, const QString &mode)
{
    RecordingRelay relay(sandbox.process.port());
    // The relay lives in this process and is served by the event loop inside runChildProcess; a
    // blocking wait there would leave the child without answers.
    runChildProcess(QStringList { mode } + sandbox.account(relay.url()));
    return relay.requests;
}

} // namespace ClientBench
