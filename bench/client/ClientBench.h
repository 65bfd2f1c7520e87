#pragma once

// What the figures of bench_client share: measuring inside a child, running the
// children, the recording relay and raw replays, medians and the printed lines,
// the placement of the sandbox and the client on cores, and the sandbox itself.
// Each figure group (start-up, sign-in, record page and select all, batch add,
// CPU) has a file of its own with its child modes and its figures.
#include "DeviceIdentity.h"
#include "SandboxProcess.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>
#include <sched.h>

class QApplication;

namespace ClientBench {

// ---- measuring inside a process

double cpuSeconds();
// Kilobytes of a "VmHWM:"-style line of /proc/self/status.
long statusKb(const char *key);
// Seconds since this process was started by the kernel.
double secondsSinceProcessStart();
void result(const QString &text);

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
void runEventLoopFor(int ms);
// Signs g_user in and shows the main window as the login window does, then waits
// for the first rows of the domain table.
bool openMainWindow(const QString &url, const QString &email, const QString &password);

// ---- the child modes (in the files of their figures)

int childStartup(QApplication &app, bool baseline);
int childSignIn(const QStringList &args);
int childRecords(const QStringList &args);
int childSelectAll(const QStringList &args);
int childCpuQr(const QStringList &args);
int childBatchAdd(const QStringList &args);
int childCpu(const QStringList &args, bool baseline);

// ---- the parent: children, a recording relay and raw replays

using Values = QMap<QString, QString>;

// Runs a child of this program and returns the values of its RESULT line.
// A child still busy after the time limit is stopped and reported as timed out.
Values runChildProcess(const QStringList &args, int limitMs = 120000);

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
              const QString &caFile = QString());

double median(QList<double> values);
QList<double> numbers(const QList<Values> &runs, const QString &key);
QString spread(const QList<double> &values, const char *format);
void line(const char *what, const QString &client, const QString &baseline, const char *target);

// The cores of the placement described at the top of bench_client.cpp; none on a
// single-core machine.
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
QList<QByteArray> recordRequests(Sandbox &sandbox, const QString &mode);

// ---- the figures (in the files of their groups)

void benchStartup(int runs);
void benchSignIn(int runs, int domains, bool tls);
void benchSignInOverLatency(int runs);
void benchRecords(int runs);
void benchSelectAll(int runs);
void benchBatchAdd(int runs);
void benchCpu(int runs);

} // namespace ClientBench
