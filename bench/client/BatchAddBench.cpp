// The batch add, plain and with the change journal on, beside raw requests and a
// shell loop of curl calls.
#include "BatchPage.h"
#include "BatchRowGrid.h"
#include "ChangeJournal.h"
#include "ClientBench.h"
#include "Globals.h"
#include "MainWindow.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "User.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <cstdio>

namespace ClientBench {

namespace {

// The create requests of a batch add like the client's (hosts PREFIX0..PREFIX9 on
// the first N domains), signed for the demo account, as whole HTTP requests.
QList<QByteArray> createRequests(const Sandbox &sandbox, const QString &prefix, int domains)
{
    // The replayed requests are signed by this process's own g_user, not by a child, so it is
    // pointed at the sandbox first. The sign-in is skipped when g_user is already signed in. An
    // empty list tells benchBatchAdd that nothing could be built.
    g_user.apiBaseUrl = sandbox.process.baseUrl();
    g_user.siteBaseUrl = sandbox.process.baseUrl();
    if (!g_user.loggedIn && !g_user.login(sandbox.process.demoEmail(), sandbox.process.demoPassword()))
        return {};
    if (g_user.domainList.isEmpty())
        g_user.getDomain();
    QList<QByteArray> requests;
    // Stops at the shorter of the two bounds, so an account with fewer domains than asked for
    // gives a shorter list instead of an index out of range.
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
            // Content-Length is taken from this finished body; nothing may be added to it
            // afterwards. No Connection header is written either, which leaves the choice to
            // replay().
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
        // Five padded digits (request 7 becomes 00007.body) make the shell's sorted glob follow
        // the order of the requests.
        QFile file(dir.filePath(QStringLiteral("%1.body").arg(i, 5, 10, QLatin1Char('0'))));
        if (!file.open(QIODevice::WriteOnly))
            return -1;
        const QByteArray &request = requests.at(i);
        // Only the body is stored, as curl writes headers of its own; the 4 skips the blank line.
        // The file is closed at the end of each round, so all bodies are on disk before the shell
        // starts.
        file.write(request.mid(request.indexOf("\r\n\r\n") + 4));
    }
    const QString script = QStringLiteral(
        "for f in \"$1\"/*.body; do curl -s -H 'Content-Type: application/x-www-form-urlencoded' "
        "--data-binary @\"$f\" \"$2/api/record/create/\"; echo; done");
    QProcess shell;
    QElapsedTimer clock;
    clock.start();
    // The argument after the script becomes $0, which is why a second "bash" stands there: the
    // directory then arrives as $1 and the base URL as $2.
    shell.start(
        QStringLiteral("bash"),
        { QStringLiteral("-c"), script, QStringLiteral("bash"), dir.path(), sandbox.process.baseUrl() });
    if (!shell.waitForFinished(600000))
        return -1;
    // Read before the replies are counted, so the time covers bash and its curl processes but not
    // the check below.
    const double seconds = clock.nsecsElapsed() / 1e9;
    // Success is judged by the reply text, one match per created record. With 1,000 requests and
    // 999 matches the whole run gives -1, not a rate.
    const int created = shell.readAllStandardOutput().count("\"code\":0,");
    return created == requests.size() ? seconds : -1;
}

} // namespace

// The batch add: ten A records (hosts PREFIX0..PREFIX9) on each of the first N
// domains of the large seed, from a click on the start button to the results.
int childBatchAdd(const QStringList &args)
{
    // With a journal path, every change is journaled as the program does.
    ChangeJournal journal;
    // value(5) is an empty string when the argument is absent, so a plain run leaves the journal
    // closed and sets no sink.
    if (!args.value(5).isEmpty() && journal.open(args.value(5)))
        User::setChangeSink(&journal);
    MainWindow login;
    // The first three arguments come in the order Sandbox::account() lists them: URL, email,
    // password.
    if (!openMainWindow(args.value(0), args.value(1), args.value(2)))
        return 1;
    const QString prefix = args.value(3);
    const int domains = args.value(4).toInt();
    MainWindow2Form *ui = g_mainWindow->ui;
    ui->commandLinkButton_2->click();
    ui->tabWidget_bat->setCurrentWidget(ui->tab_batadd);
    BatchRowGrid *grid = g_mainWindow->batchPage()->rows(BatchKind::Add);
    // Relies on each click adding a row; the loop ends only when the grid is at its limit.
    while (grid->count() < BatchRowGrid::limitFor(BatchKind::Add))
        ui->pushButton_bataddnew->click();
    for (int i = 0; i < grid->count(); ++i) {
        const BatchRow &row = grid->row(i);
        row.host->setText(prefix + QString::number(i));
        row.type->setCurrentIndex(row.type->findData(QStringLiteral("A")));
        row.value->setText(QStringLiteral("10.20.%1.1").arg(i));
    }
    QStringList names;
    // Seven padded digits: 100 domains run from bench-0000000.com to bench-0000099.com.
    for (int i = 0; i < domains; ++i)
        names << QStringLiteral("bench-%1.com").arg(i, 7, 10, QLatin1Char('0'));
    ui->plainTextEdit_2->setPlainText(names.join(QLatin1Char('\n')));
    // Started after the form is filled, so typing rows and names is not part of the figure.
    QElapsedTimer clock;
    clock.start();
    // click() runs the connected slots before it returns. The batch has to be finished by then,
    // since the clock and both result lists are read straight afterwards.
    ui->pushButton_dobatadd->click();
    const double seconds = clock.nsecsElapsed() / 1e9;
    const auto count = [](const QTextEdit *list) {
        // Entries are newlines plus one: three lines hold two newlines. Empty text needs its own
        // case, or it would count as one entry.
        const QString text = list->toPlainText();
        return text.isEmpty() ? 0 : int(text.count(QLatin1Char('\n'))) + 1;
    };
    const int ok = count(ui->textEdit_7);
    // Printed before the exit code is decided, so the parent gets the counts of a run with
    // refusals too.
    result(QStringLiteral("seconds=%1 ok=%2 refused=%3").arg(seconds).arg(ok).arg(count(ui->textEdit_6)));
    // Ten rows on 100 domains must give 1,000 successes; anything else exits with 1, which
    // runChildProcess turns into a "failed" entry.
    return ok == grid->count() * domains ? 0 : 1;
}

// Each round measures five ways in turn against one sandbox: the client, the client with a
// journal, one kept connection, a connection per request, and the curl loop. Taking them in turn
// spreads a slow spell of the machine over all five.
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
        // The letter and round number make each host prefix unique (c0x, j0x, k0x, then c1x), so
        // no run asks for a record that an earlier one created on the same domain.
        client << runChildProcess(QStringList { QStringLiteral("batchadd") } + sandbox.account()
                                      << QStringLiteral("c%1x").arg(i) << QString::number(Domains),
                                  600000);
        // The extra last argument switches the journal on in childBatchAdd. Each round has a new
        // file, so no journal starts with the entries of an earlier round.
        journaled << runChildProcess(QStringList { QStringLiteral("batchadd") } + sandbox.account()
                                         << QStringLiteral("j%1x").arg(i) << QString::number(Domains)
                                         << journals.filePath(QStringLiteral("j%1.db").arg(i)),
                                     600000);
        // Built and signed before replay() starts its clock, so the raw rate holds sending and
        // waiting only: 1,000 requests in 2 seconds are 500 a second.
        const QList<QByteArray> keepAlive = createRequests(sandbox, QStringLiteral("k%1x").arg(i), Domains);
        raw << (keepAlive.isEmpty() ? -1
                                    : keepAlive.size() / replay(sandbox.process.port(), keepAlive, false));
        const QList<QByteArray> each = createRequests(sandbox, QStringLiteral("n%1x").arg(i), Domains);
        fresh << (each.isEmpty() ? -1 : each.size() / replay(sandbox.process.port(), each, true));
        const QList<QByteArray> shell = createRequests(sandbox, QStringLiteral("s%1x").arg(i), Domains);
        const double seconds = shell.isEmpty() ? -1 : curlLoop(sandbox, shell);
        curl << (seconds > 0 ? shell.size() / seconds : -1);
    }
    // A failed run is reported and left out of the rates. One that timed out carries no counts, so
    // it prints 0 created and 0 refused.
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
    // The journal's cost is worked out from the two medians: at 500 a second without and 400 with
    // it, 500 / 400 - 1 is 25 % slower, and 1/400 - 1/500 of a second is 0.5 ms a change.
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

} // namespace ClientBench
