// Bulk pause of every domain of a large account, as a user does it: the domain
// list shown after sign-in, "全选" with every row loaded, then "暂停" in the
// toolbar. The client's time stands beside the time of the same requests sent
// one after another without the page (the raw requests), with the time "全选"
// took and the memory the client holds at rest after signing in (the process's
// resident set, so a size measured after another in the same run starts from the
// memory the earlier one left; run one size alone for its own figure).
//
//   bench_bulk [--runs N] [--domains N[,N...]]     (defaults: 3 runs; 1000,10000)
//
// Each size runs against a sandbox of its own seeded with that many domains.
#include "BenchStats.h"
#include "DomainListPage.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "ModalBoxHelper.h"
#include "SandboxProcess.h"
#include "Startup.h"
#include "TestSettings.h"
#include "User.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFile>
#include <QScopedPointer>
#include <QtTest>
#include <algorithm>
#include <cstdio>

using BenchStats::median;
using BenchStats::residentMegabytes;

namespace {

struct Run
{
    double clientSeconds = 0;
    double rawSeconds = 0;
    double restMegabytes = 0;
    double signInMegabytes = 0;
    double selectAllSeconds = 0;
    int paused = 0;
};

bool signIn(const SandboxProcess &sandbox)
{
    g_user.resetSession();
    g_user.apiBaseUrl = sandbox.baseUrl();
    g_user.siteBaseUrl = sandbox.baseUrl();
    return g_user.login(sandbox.demoEmail(), sandbox.demoPassword());
}

// One run: sign in, show the list, check every row; pause every domain with plain
// calls (the raw requests) and start them again; then pause them all through the
// toolbar, and start them again for the next run.
bool runOnce(const SandboxProcess &sandbox, int domains, Run *run)
{
    TestSettings settings;
    const double before = residentMegabytes();
    if (!signIn(sandbox))
        return false;
    QScopedPointer<MainWindow2> window(new MainWindow2);
    MainWindow2Form *ui = window->ui;
    window->firstShowPending = true;
    window->show();
    if (!QTest::qWaitFor(
            [&] {
                return g_user.domainList.size() == domains && !g_user.tableBuilding
                    && !ui->frame_dm->isVisible() && ui->tableWidget->cellWidget(0, 0);
            },
            600000))
        return false;
    run->restMegabytes = residentMegabytes();
    run->signInMegabytes = run->restMegabytes - before;

    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok); // "当前页内容较多,是否全部加载?"
    QElapsedTimer selectAll;
    selectAll.start();
    ui->checkBox->click();
    run->selectAllSeconds = selectAll.nsecsElapsed() / 1e9;
    if (window->domainListPage()->checkedDomains().size() != domains)
        return false;

    QStringList names;
    for (const Domain &dm : qAsConst(g_user.domainList))
        names << dm.domains;
    // The raw requests: the same pauses, one after another, then started again.
    QElapsedTimer clock;
    clock.start();
    for (const QString &name : qAsConst(names))
        g_user.pauseDomain(name);
    run->rawSeconds = clock.nsecsElapsed() / 1e9;
    for (const QString &name : qAsConst(names))
        g_user.startDomain(name);

    clock.restart();
    emit ui->comboBox_8->activated(0);
    run->clientSeconds = clock.nsecsElapsed() / 1e9;
    for (const Domain &dm : qAsConst(g_user.domainList))
        run->paused += dm.state == 1 ? 1 : 0;
    // Started again for the next run.
    for (const QString &name : qAsConst(names))
        g_user.startDomain(name);
    window.reset();
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Drawn as the program draws its windows.
    Startup::drawWithoutOpenGl();
    QApplication app(argc, argv);
    int runs = 3;
    QList<int> sizes { 1000, 10000 };
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--runs")) {
            runs = qBound(1, args.at(i + 1).toInt(), 20);
        } else if (args.at(i) == QLatin1String("--domains")) {
            sizes.clear();
            for (const QString &size : args.at(i + 1).split(QLatin1Char(',')))
                sizes << size.toInt();
        }
    }

    std::printf("bulk pause of every domain, median of %d runs\n", runs);
    std::printf("%-10s %12s %12s %8s %14s %14s %14s\n", "domains", "client s", "raw s", "ratio", "at rest MB",
                "sign-in MB", "select all s");
    QList<double> clientBySize;
    for (int domains : qAsConst(sizes)) {
        SandboxProcess sandbox(QStringLiteral("large:%1").arg(domains));
        if (!sandbox.start()) {
            std::printf("%-10d the sandbox did not start\n", domains);
            continue;
        }
        QList<double> client;
        QList<double> raw;
        QList<double> rest;
        QList<double> signInCost;
        QList<double> selectAll;
        for (int i = 0; i < runs; ++i) {
            Run run;
            if (!runOnce(sandbox, domains, &run) || run.paused != domains) {
                std::printf("%-10d run %d failed (%d paused)\n", domains, i + 1, run.paused);
                continue;
            }
            client << run.clientSeconds;
            raw << run.rawSeconds;
            rest << run.restMegabytes;
            signInCost << run.signInMegabytes;
            selectAll << run.selectAllSeconds;
        }
        const double c = median(client);
        const double r = median(raw);
        clientBySize << c;
        std::printf("%-10d %12.3f %12.3f %8.2f %14.0f %14.0f %14.3f\n", domains, c, r, r > 0 ? c / r : 0.0,
                    median(rest), median(signInCost), median(selectAll));
    }
    if (clientBySize.size() == 2 && clientBySize.first() > 0)
        std::printf("client time %d vs %d domains: %.2fx (target <= 11x); client vs raw target <= 1.2x\n",
                    sizes.at(1), sizes.at(0), clientBySize.at(1) / clientBySize.first());
    return 0;
}
