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
//
// The shared parts are in client/ClientBench.h, each figure group in a file of
// its own in client/.
#include "ClientBench.h"
#include "Startup.h"
#include "TestSettings.h"

#include <QApplication>
#include <QFile>
#include <cstdio>

using namespace ClientBench;

namespace {

int runChild(int argc, char *argv[])
{
    // The platform scripts/bench chose (xcb on its X server), else offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The client's children draw as the program does; the plain Qt programs they
    // are compared with keep Qt's defaults.
    if (argc < 3 || !QByteArray(argv[2]).endsWith("-baseline"))
        Startup::drawWithoutOpenGl();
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
