// Sign-in to the first rows drawn (HTTP, TLS, and over a delaying relay), beside
// the same requests replayed raw.
#include "ClientBench.h"
#include "Globals.h"
#include "LatencyRelay.h"
#include "MainWindow.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "TlsPolicy.h"
#include "User.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <cstdio>

namespace ClientBench {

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

// The requests of a sign-in between the click and the first rows. The login
// window's early GET goes out when it opens, before the click; the message
// center's lists are asked for after the domain list is shown (the rows are
// painted while their answers are awaited).
static QList<QByteArray> signInRequests(Sandbox &sandbox)
{
    QList<QByteArray> requests;
    for (const QByteArray &request : recordRequests(sandbox, QStringLiteral("signin"))) {
        if (!request.startsWith("GET ") && !request.startsWith("POST /api/user/message/ "))
            requests << request;
    }
    return requests;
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
    const QList<QByteArray> requests = signInRequests(sandbox);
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
    const QList<QByteArray> requests = signInRequests(sandbox);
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

} // namespace ClientBench
