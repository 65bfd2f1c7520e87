// The client with large accounts, driven through its real windows (on the X
// server that scripts/bench starts, or offscreen) against the sandbox on
// 127.0.0.1, each figure printed next to a baseline taken in the same run:
//
//   start-up           process start to login window shown   | an idle Qt program showing a window
//   sign-in N domains  login click to first rows drawn       | the same requests replayed raw
//   sign-in over 30 ms the same, through a relay adding delay | calls x round trip + raw replay
//   record page        click on a 999-record domain to rows  | the record-list request replayed raw
//   select all         "全选" of 10,000 rows, answered "是"    | -
//   CPU idle           main window shown, nothing happening  | an idle Qt program showing a window
//   CPU waiting        a call waiting on a 5 s service        | -
//
//   bench_client [--runs N] [--only NAME]      (NAME: startup, signin, records, selectall, batchadd, cpu)
//
// Every client figure comes from a fresh child process of this program
// ("bench_client child MODE ..."), so no run warms up the next. The requests the
// raw replays send are the ones the client sent: one extra run of the client goes
// through a recording relay first.
//
// On a machine with two or more cores the sandbox runs on one core and everything
// else (the client's children and the raw replays) on another. On loopback the
// kernel otherwise wakes the service's thread on the client's core right after
// each request and lets it wait there until the client sleeps, so the client's
// work between requests could never overlap the service's, as it does with any
// service at the other end of a network.
#include "BatchPage.h"
#include "BatchRowGrid.h"
#include "ChangeJournal.h"
#include "DeviceIdentity.h"
#include "DomainListPage.h"
#include "Globals.h"
#include "LatencyRelay.h"
#include "MainWindow.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "ModalBoxHelper.h"
#include "SandboxProcess.h"
#include "Startup.h"
#include "TestSettings.h"
#include "TlsPolicy.h"
#include "User.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QHostAddress>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>
#include <QtTest>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// ---- measuring inside a process

double cpuSeconds()
{
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec
        + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Kilobytes of a "VmHWM:"-style line of /proc/self/status.
long statusKb(const char *key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qstrlen(key)).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// Seconds since this process was started by the kernel.
double secondsSinceProcessStart()
{
    QFile file(QStringLiteral("/proc/self/stat"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = file.readAll();
    // Fields after the command name (which may hold spaces); start time is field 22.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    const double startTicks = fields.value(19).toDouble();
    timespec now {};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return now.tv_sec + now.tv_nsec / 1e9 - startTicks / sysconf(_SC_CLK_TCK);
}

void result(const QString &text)
{
    std::printf("RESULT %s\n", qPrintable(text));
    std::fflush(stdout);
}

// Ends a wait when a widget receives its first paint event after `ready` holds.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget *widget, std::function<bool()> ready)
        : ready(std::move(ready))
    {
        widget->installEventFilter(this);
    }
    bool painted = false;
    qint64 paintedAtNs = 0;
    QElapsedTimer *clock = nullptr;

    // Runs the event loop until the paint, or for at most timeoutMs; true once painted.
    // A real loop, as in the program: QTest's waits sleep up to 10 ms between
    // rounds of events, which would hold back the client's timers and paints.
    bool wait(int timeoutMs)
    {
        if (painted)
            return true;
        QEventLoop loop;
        quitOnPaint = &loop;
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
        quitOnPaint = nullptr;
        return painted;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!painted && event->type() == QEvent::Paint && ready()) {
            painted = true;
            if (clock)
                paintedAtNs = clock->nsecsElapsed();
            if (quitOnPaint)
                quitOnPaint->quit();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<bool()> ready;
    QEventLoop *quitOnPaint = nullptr;
};

// Runs the event loop for ms milliseconds, as the program's own loop would run
// (without the wake-ups of QTest's sleeping waits).
void runEventLoopFor(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Signs g_user in and shows the main window as the login window does, then waits
// for the first rows of the domain table.
bool openMainWindow(const QString &url, const QString &email, const QString &password)
{
    g_user.apiBaseUrl = url;
    g_user.siteBaseUrl = url;
    if (!g_user.login(email, password))
        return false;
    g_mainWindow->firstShowPending = true;
    g_mainWindow->show();
    QTableWidget *table = g_mainWindow->ui->tableWidget;
    return QTest::qWaitFor(
        [table] { return table->rowCount() > 0 && table->cellWidget(0, 0) && !g_user.tableBuilding; },
        120000);
}

// ---- the child modes

int childStartup(QApplication &app, bool baseline)
{
    QElapsedTimer steps;
    steps.start();
    if (baseline) {
        QWidget plain;
        plain.resize(400, 300);
        PaintWatch watch(&plain, [] { return true; });
        plain.show();
        if (!watch.wait(10000))
            return 1;
        result(QStringLiteral("seconds=%1").arg(secondsSinceProcessStart()));
        return 0;
    }
    // The same steps as the program's main().
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/image/image/100.ico")));
    QTranslator qtCatalogue;
    QTranslator ownCatalogue;
    Startup::installTranslations(app, qtCatalogue, ownCatalogue);
    const double translations = steps.nsecsElapsed() / 1e9;
    Startup::chooseApplicationFont();
    const double font = steps.nsecsElapsed() / 1e9 - translations;
    MainWindow w;
    g_loginWindow = &w;
    const double windows = steps.nsecsElapsed() / 1e9 - translations - font;
    PaintWatch watch(&w, [] { return true; });
    w.show();
    if (!watch.wait(10000))
        return 1;
    const double total = secondsSinceProcessStart();
    result(QStringLiteral("seconds=%1 before_main=%2 translations=%3 font=%4 windows=%5")
               .arg(total)
               .arg(total - steps.nsecsElapsed() / 1e9)
               .arg(translations)
               .arg(font)
               .arg(windows));
    return 0;
}

int childSignIn(const QStringList &args)
{
    if (!args.value(3).isEmpty())
        TlsPolicy::useExtraRoots(args.value(3));
    // The service's address is known before the login window opens, as it is
    // from the deployment settings in the program.
    g_user.apiBaseUrl = args.value(0);
    g_user.siteBaseUrl = args.value(0);
    MainWindow login;
    login.show();
    QTest::qWait(200);
    QTableWidget *table = g_mainWindow->ui->tableWidget;
    QElapsedTimer clock;
    PaintWatch watch(table->viewport(), [table] { return table->cellWidget(0, 0) != nullptr; });
    watch.clock = &clock;
    login.findChild<QLineEdit *>(QStringLiteral("lineEdit"))->setText(args.value(1));
    login.findChild<QLineEdit *>(QStringLiteral("lineEdit_2"))->setText(args.value(2));
    clock.start();
    login.findChild<QPushButton *>(QStringLiteral("pushButton"))->click();
    if (!watch.wait(120000))
        return 1;
    result(QStringLiteral("seconds=%1").arg(watch.paintedAtNs / 1e9));
    return 0;
}

int childRecords(const QStringList &args)
{
    MainWindow login;
    if (!openMainWindow(args.value(0), args.value(1), args.value(2)))
        return 1;
    QTest::qWait(300);
    QTableWidget *records = g_mainWindow->ui->tableR;
    auto *name = g_mainWindow->ui->tableWidget->cellWidget(0, 0)->findChildren<QPushButton *>().value(0);
    const long rssBefore = statusKb("VmRSS:");
    QElapsedTimer clock;
    PaintWatch watch(records->viewport(), [records] { return records->rowCount() >= 999; });
    watch.clock = &clock;
    clock.start();
    name->click();
    if (!watch.wait(300000))
        return 1;
    result(QStringLiteral("seconds=%1 rows=%2 rss_before_mb=%3 rss_after_mb=%4")
               .arg(watch.paintedAtNs / 1e9)
               .arg(records->rowCount())
               .arg(rssBefore / 1024)
               .arg(statusKb("VmRSS:") / 1024));
    return 0;
}

int childSelectAll(const QStringList &args)
{
    MainWindow login;
    if (!openMainWindow(args.value(0), args.value(1), args.value(2)))
        return 1;
    QTest::qWait(300);
    const int expected = args.value(3).toInt();
    QTableWidget *table = g_mainWindow->ui->tableWidget;
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);
    QElapsedTimer clock;
    bool clicked = false;
    PaintWatch watch(table->viewport(), [&clicked] { return clicked; });
    watch.clock = &clock;
    clock.start();
    QTest::mouseClick(g_mainWindow->ui->checkBox, Qt::LeftButton, {},
                      QPoint(5, g_mainWindow->ui->checkBox->height() / 2));
    clicked = true;
    // Until the table is painted with the checked rows.
    if (!watch.wait(60000))
        return 1;
    const double seconds = watch.paintedAtNs / 1e9;
    // What a bulk action would act on: every row, whether its widgets are made or not.
    const int checked = g_mainWindow->domainListPage()->checkedDomains().size();
    // The last row, scrolled to, shows its check.
    table->scrollToBottom();
    QCoreApplication::processEvents();
    QWidget *last = table->cellWidget(table->rowCount() - 1, 0);
    auto *lastCheck = last ? qobject_cast<QCheckBox *>(last->property("chk1").value<QObject *>()) : nullptr;
    const bool lastShownChecked = lastCheck && lastCheck->isChecked();
    result(QStringLiteral("seconds=%1 rows=%2 checked=%3 expected=%4 last_row_checked=%5 question=%6 "
                          "peak_rss_mb=%7")
               .arg(seconds)
               .arg(table->rowCount())
               .arg(checked)
               .arg(expected)
               .arg(lastShownChecked ? 1 : 0)
               .arg(boxes.count() == 1 ? boxes.seen().value(0).text : QStringLiteral("-"))
               .arg(statusKb("VmHWM:") / 1024));
    return checked == expected && lastShownChecked ? 0 : 1;
}

// CPU share on the login window's WeChat page while a status poll is held open by
// the service: args are the service's address and its CA.
int childCpuQr(const QStringList &args)
{
    constexpr int QuietMs = 5000;
    g_user.apiBaseUrl = args.value(0);
    g_user.siteBaseUrl = args.value(0);
    g_user.wechatBaseUrl = args.value(0);
    TlsPolicy::useExtraRoots(args.value(1));
    MainWindow login;
    login.show();
    login.setCurrentTab(1);
    // The held poll waits in a loop of its own, so the measurement runs on timers
    // and ends the process from inside that loop.
    double cpu = 0;
    QTimer::singleShot(1000, [&cpu] { cpu = cpuSeconds(); });
    QTimer::singleShot(1000 + QuietMs, [&cpu] {
        result(QStringLiteral("qr_percent=%1").arg((cpuSeconds() - cpu) * 100000 / QuietMs));
        std::fflush(stdout);
        ::_exit(0);
    });
    runEventLoopFor(QuietMs + 30000);
    return 1;
}

// The batch add: ten A records (hosts PREFIX0..PREFIX9) on each of the first N
// domains of the large seed, from a click on the start button to the results.
int childBatchAdd(const QStringList &args)
{
    // With a journal path, every change is journaled as the program does.
    ChangeJournal journal;
    if (!args.value(5).isEmpty() && journal.open(args.value(5)))
        User::setChangeSink(&journal);
    MainWindow login;
    if (!openMainWindow(args.value(0), args.value(1), args.value(2)))
        return 1;
    const QString prefix = args.value(3);
    const int domains = args.value(4).toInt();
    MainWindow2Form *ui = g_mainWindow->ui;
    ui->commandLinkButton_2->click();
    ui->tabWidget_bat->setCurrentWidget(ui->tab_batadd);
    BatchRowGrid *grid = g_mainWindow->batchPage()->rows(BatchKind::Add);
    while (grid->count() < BatchRowGrid::limitFor(BatchKind::Add))
        ui->pushButton_bataddnew->click();
    for (int i = 0; i < grid->count(); ++i) {
        const BatchRow &row = grid->row(i);
        row.host->setText(prefix + QString::number(i));
        row.type->setCurrentIndex(row.type->findData(QStringLiteral("A")));
        row.value->setText(QStringLiteral("10.20.%1.1").arg(i));
    }
    QStringList names;
    for (int i = 0; i < domains; ++i)
        names << QStringLiteral("bench-%1.com").arg(i, 7, 10, QLatin1Char('0'));
    ui->plainTextEdit_2->setPlainText(names.join(QLatin1Char('\n')));
    QElapsedTimer clock;
    clock.start();
    ui->pushButton_dobatadd->click();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const auto count = [](const QTextEdit *list) {
        const QString text = list->toPlainText();
        return text.isEmpty() ? 0 : int(text.count(QLatin1Char('\n'))) + 1;
    };
    const int ok = count(ui->textEdit_7);
    result(QStringLiteral("seconds=%1 ok=%2 refused=%3").arg(seconds).arg(ok).arg(count(ui->textEdit_6)));
    return ok == grid->count() * domains ? 0 : 1;
}

// CPU share of one core over a few quiet seconds; with a slow-service URL, while a
// call waits on it.
int childCpu(const QStringList &args, bool baseline)
{
    constexpr int QuietMs = 5000;
    if (baseline) {
        QWidget plain;
        plain.show();
        runEventLoopFor(1000);
        const double cpu = cpuSeconds();
        runEventLoopFor(QuietMs);
        result(QStringLiteral("cpu_percent=%1").arg((cpuSeconds() - cpu) * 100000 / QuietMs));
        return 0;
    }
    MainWindow login;
    if (!openMainWindow(args.value(0), args.value(1), args.value(2)))
        return 1;
    runEventLoopFor(1000);
    double cpu = cpuSeconds();
    runEventLoopFor(QuietMs);
    const double idle = (cpuSeconds() - cpu) * 100000 / QuietMs;
    // A call to a service that answers after five seconds.
    g_user.apiBaseUrl = args.value(3);
    QElapsedTimer clock;
    clock.start();
    cpu = cpuSeconds();
    g_user.getGroup();
    const double waiting = (cpuSeconds() - cpu) * 100 / (clock.nsecsElapsed() / 1e9);
    result(QStringLiteral("idle_percent=%1 waiting_percent=%2 waited_s=%3")
               .arg(idle)
               .arg(waiting)
               .arg(clock.nsecsElapsed() / 1e9));
    return 0;
}

int runChild(int argc, char *argv[])
{
    // The platform scripts/bench chose (xcb on its X server), else offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = app.arguments().value(2);
    const QStringList args = app.arguments().mid(3);
    if (mode == QLatin1String("startup") || mode == QLatin1String("startup-baseline"))
        return childStartup(app, mode == QLatin1String("startup-baseline"));
    if (mode == QLatin1String("cpu-baseline"))
        return childCpu(args, true);
    TestSettings settings;
    if (mode == QLatin1String("signin"))
        return childSignIn(args);
    if (mode == QLatin1String("records"))
        return childRecords(args);
    if (mode == QLatin1String("selectall"))
        return childSelectAll(args);
    if (mode == QLatin1String("cpu"))
        return childCpu(args, false);
    if (mode == QLatin1String("cpu-qr"))
        return childCpuQr(args);
    if (mode == QLatin1String("batchadd"))
        return childBatchAdd(args);
    return 2;
}

// ---- the parent: children, a recording relay and raw replays

using Values = QMap<QString, QString>;

// Runs a child of this program and returns the values of its RESULT line.
// A child still busy after the time limit is stopped and reported as timed out.
Values runChildProcess(const QStringList &args, int limitMs = 120000)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QCoreApplication::applicationFilePath(), QStringList { QStringLiteral("child") } + args);
    // The event loop keeps running, so that a relay of this process can serve the child.
    QEventLoop loop;
    QObject::connect(&child, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
                     &QEventLoop::quit);
    QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
    if (child.state() != QProcess::NotRunning)
        loop.exec();
    Values values;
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
            const QString rest = text.mid(question + 10);
            values.insert(QStringLiteral("question"),
                          rest.left(rest.lastIndexOf(QStringLiteral(" peak_rss_mb="))));
            values.insert(QStringLiteral("peak_rss_mb"), rest.section(QLatin1Char('='), -1));
        }
    }
    if (child.exitCode() != 0)
        values.insert(QStringLiteral("failed"), QString::number(child.exitCode()));
    return values;
}

// Passes HTTP between the client and the sandbox and keeps every request as sent.
class RecordingRelay : public QTcpServer
{
public:
    explicit RecordingRelay(quint16 upstream)
        : upstream(upstream)
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, &RecordingRelay::accept);
    }

    QString url() const { return QStringLiteral("http://127.0.0.1:%1").arg(serverPort()); }
    QList<QByteArray> requests;

private:
    void accept()
    {
        while (QTcpSocket *client = nextPendingConnection()) {
            auto *server = new QTcpSocket(client);
            server->connectToHost(QHostAddress::LocalHost, upstream);
            server->waitForConnected(5000);
            auto pending = std::make_shared<QByteArray>();
            connect(client, &QTcpSocket::readyRead, this, [this, client, server, pending]() {
                *pending += client->readAll();
                takeRequests(pending.get(), server);
            });
            connect(server, &QTcpSocket::readyRead, client,
                    [client, server]() { client->write(server->readAll()); });
            connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
            connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        }
    }

    // Moves complete requests out of the buffer: to the list and to the sandbox.
    void takeRequests(QByteArray *pending, QTcpSocket *server)
    {
        for (;;) {
            const int headEnd = pending->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            const QByteArray head = pending->left(headEnd).toLower();
            const int at = head.indexOf("content-length:");
            const int length
                = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
            if (pending->size() < headEnd + 4 + length)
                return;
            const QByteArray request = pending->left(headEnd + 4 + length);
            pending->remove(0, request.size());
            requests.append(request);
            server->write(request);
        }
    }

    quint16 upstream;
};

// Sends the recorded requests one after another, on one keep-alive connection or
// a new connection each, and returns the seconds they took (-1 on failure).
double replay(quint16 port, const QList<QByteArray> &requests, bool newConnectionEach,
              const QString &caFile = QString())
{
    // Over TLS when a CA is given, verifying the server against it.
    std::unique_ptr<QTcpSocket> tcp(caFile.isEmpty() ? new QTcpSocket : new QSslSocket);
    QTcpSocket &socket = *tcp;
    if (!caFile.isEmpty()) {
        QSslConfiguration config = QSslConfiguration::defaultConfiguration();
        config.setCaCertificates(QSslCertificate::fromPath(caFile));
        static_cast<QSslSocket &>(socket).setSslConfiguration(config);
    }
    QElapsedTimer clock;
    clock.start();
    for (const QByteArray &original : requests) {
        // The client's own Connection header is replaced by the replay's choice.
        QByteArray request = original;
        const int connectionAt = request.toLower().indexOf("\r\nconnection:");
        if (connectionAt >= 0 && connectionAt < request.indexOf("\r\n\r\n"))
            request.remove(connectionAt, request.indexOf("\r\n", connectionAt + 2) - connectionAt);
        if (newConnectionEach) {
            socket.abort();
            request.insert(request.indexOf("\r\n\r\n"), "\r\nConnection: close");
        }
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
        while (bodyAt < 0 || reply.size() < bodyAt + length) {
            if (!socket.bytesAvailable() && !socket.waitForReadyRead(10000))
                return -1;
            reply += socket.readAll();
            const int headEnd = reply.indexOf("\r\n\r\n");
            if (bodyAt < 0 && headEnd >= 0) {
                bodyAt = headEnd + 4;
                const QByteArray head = reply.left(headEnd).toLower();
                const int at = head.indexOf("content-length:");
                length = at < 0 ? 0 : head.mid(at + 15, head.indexOf('\r', at) - at - 15).trimmed().toInt();
            }
        }
        if (!reply.startsWith("HTTP/1.1 200"))
            return -1;
    }
    return clock.nsecsElapsed() / 1e9;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values.size() % 2 ? values.at(values.size() / 2)
                             : (values.at(values.size() / 2 - 1) + values.at(values.size() / 2)) / 2;
}

QList<double> numbers(const QList<Values> &runs, const QString &key)
{
    QList<double> list;
    for (const Values &run : runs) {
        if (run.contains(key) && !run.contains(QStringLiteral("failed")))
            list << run.value(key).toDouble();
    }
    return list;
}

QString spread(const QList<double> &values, const char *format)
{
    QStringList parts;
    for (double v : values)
        parts << QString::asprintf(format, v);
    return QStringLiteral("[%1]").arg(parts.join(QLatin1Char(' ')));
}

void line(const char *what, const QString &client, const QString &baseline, const char *target)
{
    std::printf("%-34s %-34s %-40s %s\n", what, qPrintable(client), qPrintable(baseline), target);
    std::fflush(stdout);
}

// The cores of the placement described at the top; none on a single-core machine.
class CorePlacement
{
public:
    static CorePlacement &instance()
    {
        static CorePlacement placement;
        return placement;
    }
    bool separate() const { return serviceCore >= 0; }
    QString describe() const
    {
        return separate() ? QStringLiteral("sandbox on core %1, client and replays on core %2")
                                .arg(serviceCore)
                                .arg(clientCore)
                          : QStringLiteral("one core: sandbox, client and replays share it");
    }
    // Processes started from now on run on the service's core, or on the client's.
    void serviceSide() const { runOn(serviceCore); }
    void clientSide() const { runOn(clientCore); }

private:
    CorePlacement()
    {
        cpu_set_t cores;
        CPU_ZERO(&cores);
        if (sched_getaffinity(0, sizeof cores, &cores) != 0 || CPU_COUNT(&cores) < 2)
            return;
        for (int core = 0; core < CPU_SETSIZE && clientCore < 0; ++core) {
            if (!CPU_ISSET(core, &cores))
                continue;
            if (serviceCore < 0)
                serviceCore = core;
            else
                clientCore = core;
        }
    }
    // Children inherit the mask of the thread that starts them: this one.
    static void runOn(int core)
    {
        if (core < 0)
            return;
        cpu_set_t cores;
        CPU_ZERO(&cores);
        CPU_SET(core, &cores);
        sched_setaffinity(0, sizeof cores, &cores);
    }
    int serviceCore = -1;
    int clientCore = -1;
};

struct Sandbox
{
    explicit Sandbox(const QString &seed, const QStringList &extra = {})
        : process(seed, extra)
    { }
    bool start()
    {
        CorePlacement::instance().serviceSide();
        const bool started = process.start();
        CorePlacement::instance().clientSide();
        if (!started)
            return false;
        // A device the account approved, as for anyone who signs in regularly.
        return process.admin({ QStringLiteral("approve-device"), QStringLiteral("--email"),
                               process.demoEmail(), QStringLiteral("--cpuid"), DeviceIdentity::deviceId() })
            == 0;
    }
    QStringList account(const QString &url = QString()) const
    {
        return { url.isEmpty() ? process.baseUrl() : url, process.demoEmail(), process.demoPassword() };
    }
    SandboxProcess process;
};

// The requests a run of the client sends, recorded through a relay.
QList<QByteArray> recordRequests(Sandbox &sandbox, const QString &mode)
{
    RecordingRelay relay(sandbox.process.port());
    runChildProcess(QStringList { mode } + sandbox.account(relay.url()));
    return relay.requests;
}

void benchStartup(int runs)
{
    QList<Values> client, plain;
    for (int i = 0; i < runs; ++i) {
        plain << runChildProcess({ QStringLiteral("startup-baseline") });
        client << runChildProcess({ QStringLiteral("startup") });
    }
    const QList<double> seconds = numbers(client, QStringLiteral("seconds"));
    line("start-up to login window shown",
         QStringLiteral("%1 s %2").arg(median(seconds), 0, 'f', 3).arg(spread(seconds, "%.3f")),
         QStringLiteral("plain Qt window: %1 s")
             .arg(median(numbers(plain, QStringLiteral("seconds"))), 0, 'f', 3),
         "< 0.25 s");
    std::printf("    of which: before main %.3f, translations %.3f, font %.3f, login window %.3f s\n",
                median(numbers(client, QStringLiteral("before_main"))),
                median(numbers(client, QStringLiteral("translations"))),
                median(numbers(client, QStringLiteral("font"))),
                median(numbers(client, QStringLiteral("windows"))));
}

// Sign-in over HTTP, or over the sandbox's TLS port (client and replays verify its
// certificate against the sandbox's CA).
void benchSignIn(int runs, int domains, bool tls)
{
    Sandbox sandbox(QStringLiteral("large:%1").arg(domains),
                    tls ? QStringList { QStringLiteral("--tls-port"), QStringLiteral("0") } : QStringList());
    if (!sandbox.start()) {
        std::printf("sign-in %d: the sandbox did not start\n", domains);
        return;
    }
    // The login window's early GET goes out when it opens, before the click: the
    // replay is of the requests between the click and the first rows.
    QList<QByteArray> requests;
    for (const QByteArray &request : recordRequests(sandbox, QStringLiteral("signin"))) {
        if (!request.startsWith("GET "))
            requests << request;
    }
    const quint16 port = tls ? sandbox.process.tlsPort() : sandbox.process.port();
    const QString ca = tls ? sandbox.process.tlsCa() : QString();
    const QString url = tls ? QStringLiteral("https://127.0.0.1:%1").arg(port) : QString();
    QList<Values> client;
    QList<double> keepAlive, fresh;
    for (int i = 0; i < runs; ++i) {
        client << runChildProcess(QStringList { QStringLiteral("signin") } + sandbox.account(url) << ca);
        keepAlive << replay(port, requests, false, ca);
        fresh << replay(port, requests, true, ca);
    }
    const QList<double> seconds = numbers(client, QStringLiteral("seconds"));
    const QByteArray what = QStringLiteral("sign-in to first rows, %1 domains%2")
                                .arg(domains)
                                .arg(tls ? " (TLS)" : "")
                                .toUtf8();
    // The 90 ms are the hand-over and post-show delays the client waits on purpose.
    const double limit = 1.15 * (median(keepAlive) + 0.09);
    const QByteArray target = QStringLiteral("<= 1.15 x (raw + 0.09 s) = %1 s: %2")
                                  .arg(limit, 0, 'f', 3)
                                  .arg(median(seconds) <= limit ? "met" : "missed")
                                  .toUtf8();
    line(what.constData(),
         QStringLiteral("%1 s %2").arg(median(seconds), 0, 'f', 3).arg(spread(seconds, "%.3f")),
         QStringLiteral("%1 requests raw: %2 s (new conn. each %3 s)")
             .arg(requests.size())
             .arg(median(keepAlive), 0, 'f', 3)
             .arg(median(fresh), 0, 'f', 3),
         target.constData());
}

// Sign-in of 1,000 domains over TLS through a relay that gives loopback a network's
// delay: 15 ms each way, and one round trip more for each new connection. The
// client should need one round trip per call and little else.
void benchSignInOverLatency(int runs)
{
    constexpr int Domains = 1000;
    constexpr int OneWayMs = 15;
    Sandbox sandbox(QStringLiteral("large:%1").arg(Domains),
                    { QStringLiteral("--tls-port"), QStringLiteral("0") });
    if (!sandbox.start()) {
        std::printf("sign-in over latency: the sandbox did not start\n");
        return;
    }
    QList<QByteArray> requests;
    for (const QByteArray &request : recordRequests(sandbox, QStringLiteral("signin"))) {
        if (!request.startsWith("GET "))
            requests << request;
    }
    const quint16 port = sandbox.process.tlsPort();
    const QString ca = sandbox.process.tlsCa();
    LatencyRelay relay(port, OneWayMs);
    const QString direct = QStringLiteral("https://127.0.0.1:%1").arg(port);
    const QString delayed = QStringLiteral("https://127.0.0.1:%1").arg(relay.port());
    QList<Values> near, far;
    QList<double> raw;
    for (int i = 0; i < runs; ++i) {
        near << runChildProcess(QStringList { QStringLiteral("signin") } + sandbox.account(direct) << ca);
        far << runChildProcess(QStringList { QStringLiteral("signin") } + sandbox.account(delayed) << ca);
        raw << replay(port, requests, false, ca);
    }
    const double roundTrip = 2 * OneWayMs / 1000.0;
    const double nearSeconds = median(numbers(near, QStringLiteral("seconds")));
    const QList<double> farSeconds = numbers(far, QStringLiteral("seconds"));
    const double floor = requests.size() * roundTrip + median(raw) + 0.09;
    const double limit = 1.1 * floor;
    const QByteArray target = QStringLiteral("<= 1.1 x (calls x RTT + raw + 0.09 s) = %1 s: %2")
                                  .arg(limit, 0, 'f', 3)
                                  .arg(median(farSeconds) <= limit ? "met" : "missed")
                                  .toUtf8();
    line("sign-in, 1000 domains, TLS, 30 ms RTT",
         QStringLiteral("%1 s %2").arg(median(farSeconds), 0, 'f', 3).arg(spread(farSeconds, "%.3f")),
         QStringLiteral("%1 calls x 30 ms + raw %2 s + 0.09 s = %3 s")
             .arg(requests.size())
             .arg(median(raw), 0, 'f', 3)
             .arg(floor, 0, 'f', 3),
         target.constData());
    std::printf(
        "    round trips per call: %.2f (the floor is 1.0; without the delay the client took %.3f s)\n",
        (median(farSeconds) - nearSeconds) / (requests.size() * roundTrip), nearSeconds);
}

void benchRecords(int runs)
{
    Sandbox sandbox(QStringLiteral("records:999"));
    if (!sandbox.start()) {
        std::printf("record page: the sandbox did not start\n");
        return;
    }
    QList<QByteArray> listRequests;
    for (const QByteArray &request : recordRequests(sandbox, QStringLiteral("records"))) {
        if (request.contains("/api/record/list/"))
            listRequests << request;
    }
    QList<Values> client;
    QList<double> raw;
    for (int i = 0; i < runs; ++i) {
        client << runChildProcess(QStringList { QStringLiteral("records") } + sandbox.account());
        raw << replay(sandbox.process.port(), listRequests, false);
    }
    const QList<double> seconds = numbers(client, QStringLiteral("seconds"));
    line("record page, 999 records",
         QStringLiteral("%1 s %2").arg(median(seconds), 0, 'f', 3).arg(spread(seconds, "%.3f")),
         QStringLiteral("record-list request raw: %1 s").arg(median(raw), 0, 'f', 3), "< 1 s");
    std::printf("    memory %0.f -> %0.f MB\n", median(numbers(client, QStringLiteral("rss_before_mb"))),
                median(numbers(client, QStringLiteral("rss_after_mb"))));
}

void benchSelectAll(int runs)
{
    constexpr int Domains = 10000;
    constexpr int SelectAllLimitMs = 60000;
    Sandbox sandbox(QStringLiteral("large:%1").arg(Domains));
    if (!sandbox.start()) {
        std::printf("select all: the sandbox did not start\n");
        return;
    }
    QList<Values> client;
    for (int i = 0; i < runs; ++i)
        client << runChildProcess(QStringList { QStringLiteral("selectall") } + sandbox.account()
                                      << QString::number(Domains),
                                  SelectAllLimitMs);
    const QList<double> seconds = numbers(client, QStringLiteral("seconds"));
    line("select all, 10,000 rows",
         QStringLiteral("%1 s %2").arg(median(seconds), 0, 'f', 3).arg(spread(seconds, "%.3f")),
         QStringLiteral("peak RSS %1 MB")
             .arg(median(numbers(client, QStringLiteral("peak_rss_mb"))), 0, 'f', 0),
         "< 3 s, < 400 MB");
    for (const Values &run : client) {
        if (run.value(QStringLiteral("failed")) == QLatin1String("timeout"))
            std::printf("    a run was still going after %d s and was stopped\n", SelectAllLimitMs / 1000);
        else if (run.contains(QStringLiteral("failed"))
                 || run.value(QStringLiteral("checked")) != run.value(QStringLiteral("rows")))
            std::printf("    a run failed: %d of %d rows checked, last row shown checked: %s\n",
                        run.value(QStringLiteral("checked")).toInt(),
                        run.value(QStringLiteral("rows")).toInt(),
                        qPrintable(run.value(QStringLiteral("last_row_checked"))));
    }
    if (!client.isEmpty())
        std::printf("    question answered: %s\n",
                    qPrintable(client.first().value(QStringLiteral("question"))));
}

// The create requests of a batch add like the client's (hosts PREFIX0..PREFIX9 on
// the first N domains), signed for the demo account, as whole HTTP requests.
QList<QByteArray> createRequests(const Sandbox &sandbox, const QString &prefix, int domains)
{
    g_user.apiBaseUrl = sandbox.process.baseUrl();
    g_user.siteBaseUrl = sandbox.process.baseUrl();
    if (!g_user.loggedIn && !g_user.login(sandbox.process.demoEmail(), sandbox.process.demoPassword()))
        return {};
    if (g_user.domainList.isEmpty())
        g_user.getDomain();
    QList<QByteArray> requests;
    for (int d = 0; d < domains && d < g_user.domainList.size(); ++d) {
        for (int i = 0; i < BatchRowGrid::limitFor(BatchKind::Add); ++i) {
            PostMap post;
            post.insert("domainID", QString::number(g_user.domainList.at(d).domainsID));
            post.insert("type", QStringLiteral("A"));
            post.insert("viewID", QStringLiteral("0"));
            post.insert("host", prefix + QString::number(i));
            post.insert("value", QStringLiteral("10.20.%1.1").arg(i));
            post.insert("ttl", QStringLiteral("600"));
            post.insert("mx", QStringLiteral("-"));
            const QByteArray body = g_user.signedBody(post, true);
            requests << QByteArray("POST /api/record/create/ HTTP/1.1\r\nHost: 127.0.0.1:")
                    + QByteArray::number(sandbox.process.port())
                    + "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: "
                    + QByteArray::number(body.size()) + "\r\n\r\n" + body;
        }
    }
    return requests;
}

// The same requests sent by a shell loop of curl calls, one process each; returns
// the seconds taken (-1 when a call did not create its record).
double curlLoop(const Sandbox &sandbox, const QList<QByteArray> &requests)
{
    QTemporaryDir dir;
    for (int i = 0; i < requests.size(); ++i) {
        QFile file(dir.filePath(QStringLiteral("%1.body").arg(i, 5, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly))
            return -1;
        const QByteArray &request = requests.at(i);
        file.write(request.mid(request.indexOf("\r\n\r\n") + 4));
    }
    const QString script = QStringLiteral(
        "for f in \"$1\"/*.body; do curl -s -H 'Content-Type: application/x-www-form-urlencoded' "
        "--data-binary @\"$f\" \"$2/api/record/create/\"; echo; done");
    QProcess shell;
    QElapsedTimer clock;
    clock.start();
    shell.start(
        QStringLiteral("bash"),
        { QStringLiteral("-c"), script, QStringLiteral("bash"), dir.path(), sandbox.process.baseUrl() });
    if (!shell.waitForFinished(600000))
        return -1;
    const double seconds = clock.nsecsElapsed() / 1e9;
    const int created = shell.readAllStandardOutput().count("\"code\":0,");
    return created == requests.size() ? seconds : -1;
}

void benchBatchAdd(int runs)
{
    constexpr int Domains = 100;
    Sandbox sandbox(QStringLiteral("large:%1").arg(Domains));
    if (!sandbox.start()) {
        std::printf("batch add: the sandbox did not start\n");
        return;
    }
    QList<Values> client, journaled;
    QList<double> raw, fresh, curl;
    QTemporaryDir journals;
    for (int i = 0; i < runs; ++i) {
        client << runChildProcess(QStringList { QStringLiteral("batchadd") } + sandbox.account()
                                      << QStringLiteral("c%1x").arg(i) << QString::number(Domains),
                                  600000);
        journaled << runChildProcess(QStringList { QStringLiteral("batchadd") } + sandbox.account()
                                         << QStringLiteral("j%1x").arg(i) << QString::number(Domains)
                                         << journals.filePath(QStringLiteral("j%1.db").arg(i)),
                                     600000);
        const QList<QByteArray> keepAlive = createRequests(sandbox, QStringLiteral("k%1x").arg(i), Domains);
        raw << (keepAlive.isEmpty() ? -1
                                    : keepAlive.size() / replay(sandbox.process.port(), keepAlive, false));
        const QList<QByteArray> each = createRequests(sandbox, QStringLiteral("n%1x").arg(i), Domains);
        fresh << (each.isEmpty() ? -1 : each.size() / replay(sandbox.process.port(), each, true));
        const QList<QByteArray> shell = createRequests(sandbox, QStringLiteral("s%1x").arg(i), Domains);
        const double seconds = shell.isEmpty() ? -1 : curlLoop(sandbox, shell);
        curl << (seconds > 0 ? shell.size() / seconds : -1);
    }
    const auto ratesOf = [](const QList<Values> &runs) {
        QList<double> rates;
        for (const Values &run : runs) {
            if (run.contains(QStringLiteral("failed")))
                std::printf("    a client run failed: %d created, %d refused\n",
                            run.value(QStringLiteral("ok")).toInt(),
                            run.value(QStringLiteral("refused")).toInt());
            else
                rates << run.value(QStringLiteral("ok")).toDouble()
                        / run.value(QStringLiteral("seconds")).toDouble();
        }
        return rates;
    };
    const QList<double> rates = ratesOf(client);
    const QList<double> journaledRates = ratesOf(journaled);
    line("batch add, 1,000 records on 100 domains",
         QStringLiteral("%1 req/s %2").arg(median(rates), 0, 'f', 0).arg(spread(rates, "%.0f")),
         QStringLiteral("raw sequential %1 req/s (new conn. each %2), curl loop %3 req/s")
             .arg(median(raw), 0, 'f', 0)
             .arg(median(fresh), 0, 'f', 0)
             .arg(median(curl), 0, 'f', 0),
         "-");
    // The cost of journaling each change: the time per change with the journal
    // less the time without, in the same run.
    line("batch add, journaled",
         QStringLiteral("%1 req/s %2")
             .arg(median(journaledRates), 0, 'f', 0)
             .arg(spread(journaledRates, "%.0f")),
         QStringLiteral("%1 req/s without; %2 % slower, %3 ms a change")
             .arg(median(rates), 0, 'f', 0)
             .arg(100 * (median(rates) / median(journaledRates) - 1), 0, 'f', 1)
             .arg(1000 * (1 / median(journaledRates) - 1 / median(rates)), 0, 'f', 3),
         "<= 10 %, <= 1 ms");
}

void benchCpu(int runs)
{
    Sandbox sandbox(QStringLiteral("large:1000"));
    Sandbox slow(QStringLiteral("empty"), { QStringLiteral("--latency"), QStringLiteral("5000") });
    // Holds every QR status poll for a minute.
    Sandbox qr(QStringLiteral("empty"),
               { QStringLiteral("--tls-port"), QStringLiteral("0"), QStringLiteral("--qr-hold"),
                 QStringLiteral("60000") });
    if (!sandbox.start() || !slow.process.start() || !qr.process.start()) {
        std::printf("CPU: a sandbox did not start\n");
        return;
    }
    QList<Values> client, plain, qrPage;
    for (int i = 0; i < runs; ++i) {
        plain << runChildProcess({ QStringLiteral("cpu-baseline") });
        client << runChildProcess(QStringList { QStringLiteral("cpu") } + sandbox.account()
                                  << slow.process.baseUrl());
        qrPage << runChildProcess({ QStringLiteral("cpu-qr"), qr.process.baseUrl(), qr.process.tlsCa() });
    }
    const QList<double> idle = numbers(client, QStringLiteral("idle_percent"));
    const QList<double> waiting = numbers(client, QStringLiteral("waiting_percent"));
    line("CPU idle on the main window",
         QStringLiteral("%1 % %2").arg(median(idle), 0, 'f', 2).arg(spread(idle, "%.2f")),
         QStringLiteral("idle Qt program: %1 %")
             .arg(median(numbers(plain, QStringLiteral("cpu_percent"))), 0, 'f', 2),
         "<= 0.5 %");
    line("CPU while a call waits (5 s)",
         QStringLiteral("%1 % %2").arg(median(waiting), 0, 'f', 2).arg(spread(waiting, "%.2f")),
         QStringLiteral("-"), "<= 1 %");
    const QList<double> held = numbers(qrPage, QStringLiteral("qr_percent"));
    line("CPU on the WeChat page, poll held",
         QStringLiteral("%1 % %2").arg(median(held), 0, 'f', 2).arg(spread(held, "%.2f")),
         QStringLiteral("-"), "<= 1 %");
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 2 && qstrcmp(argv[1], "child") == 0)
        return runChild(argc, argv);

    QCoreApplication app(argc, argv);
    CorePlacement::instance().clientSide();
    int runs = 3;
    QString only;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--runs"))
            runs = qBound(1, args.at(i + 1).toInt(), 50);
        else if (args.at(i) == QLatin1String("--only"))
            only = args.at(i + 1);
    }
    std::printf("median of %d runs, [each run]; load average at start: %s\n", runs,
                qPrintable(QString::fromLatin1([] {
                    QFile f(QStringLiteral("/proc/loadavg"));
                    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed() : QByteArray();
                }())));
    std::printf("%s\n", qPrintable(CorePlacement::instance().describe()));
    line("figure", QStringLiteral("client"), QStringLiteral("baseline (same run)"), "target");
    auto wanted = [&only](const char *name) { return only.isEmpty() || only == QLatin1String(name); };
    if (wanted("startup"))
        benchStartup(runs);
    if (wanted("signin")) {
        benchSignIn(runs, 1000, false);
        benchSignIn(runs, 10000, false);
        benchSignIn(runs, 1000, true);
        benchSignIn(runs, 10000, true);
        benchSignInOverLatency(runs);
    }
    if (wanted("records"))
        benchRecords(runs);
    if (wanted("selectall"))
        benchSelectAll(runs);
    if (wanted("batchadd"))
        benchBatchAdd(runs);
    if (wanted("cpu"))
        benchCpu(runs);
    return 0;
}
