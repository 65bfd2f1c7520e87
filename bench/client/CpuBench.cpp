// CPU share: idle on the main window, while a call waits, and on the WeChat page
// while a status poll is held.
#include "ClientBench.h"
#include "Globals.h"
#include "MainWindow.h"
#include "MainWindow2.h"
#include "TlsPolicy.h"
#include "User.h"

#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <unistd.h>

namespace ClientBench {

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

} // namespace ClientBench
