// The record page of a 999-record domain, beside its record-list request replayed
// raw, and select all of 10,000 domain rows.
#include "ClientBench.h"
#include "DomainListPage.h"
#include "Globals.h"
#include "MainWindow.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "ModalBoxHelper.h"
#include "User.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <cstdio>

namespace ClientBench {

// Signs in with the three account arguments, clicks the first domain and times the click to the
// first paint that has 999 rows in the record table. Both failure paths exit with 1 before a
// result line is printed.
int childRecords(const QStringList &args)
{
    MainWindow login;
    if (!openMainWindow(args.value(0), args.value(1), args.value(2)))
        return 1;
    QTest::qWait(300);
    QTableWidget *records = g_mainWindow->ui->tableR;
    // The first push button inside row 0's cell widget; its click opens the record page, so row 0
    // must already have its widgets here.
    auto *name = g_mainWindow->ui->tableWidget->cellWidget(0, 0)->findChildren<QPushButton *>().value(0);
    // Read before the click, so the two memory figures bracket just the opening of the page. The
    // kernel reports kB, hence the division by 1024 further down.
    const long rssBefore = statusKb("VmRSS:");
    QElapsedTimer clock;
    // The row count is the condition because the table can be repainted while it is still empty or
    // partly filled; those paints must not stop the clock.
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

// Times the header check box from the click to the repaint, then checks the outcome twice: in the
// page's own list of checked domains and in the last row's widget.
int childSelectAll(const QStringList &args)
{
    MainWindow login;
    if (!openMainWindow(args.value(0), args.value(1), args.value(2)))
        return 1;
    QTest::qWait(300);
    const int expected = args.value(3).toInt();
    QTableWidget *table = g_mainWindow->ui->tableWidget;
    // The answer is queued before the click because a modal question would run its own loop inside
    // mouseClick and hold this function there.
    ModalBoxHelper boxes;
    boxes.answerNext(ModalBoxHelper::Ok);
    QElapsedTimer clock;
    bool clicked = false;
    // The flag stays false until mouseClick has returned, so paints made while the question is
    // open or the handler is running do not count. The clock starts before the click, so their
    // time is still part of the result.
    PaintWatch watch(table->viewport(), [&clicked] { return clicked; });
    watch.clock = &clock;
    clock.start();
    // A check box reacts on its indicator and label, not over the whole width it is stretched to,
    // so the click goes 5 pixels from the left edge at half height.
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
    // Lets the events queued by the scroll run before the last row's cell widget is looked up.
    QCoreApplication::processEvents();
    QWidget *last = table->cellWidget(table->rowCount() - 1, 0);
    // The cell widget carries its check box as a QObject pointer in the property "chk1". A missing
    // widget or property gives null, which is reported as last_row_checked=0 instead of crashing.
    auto *lastCheck = last ? qobject_cast<QCheckBox *>(last->property("chk1").value<QObject *>()) : nullptr;
    const bool lastShownChecked = lastCheck && lastCheck->isChecked();
    // VmHWM is the peak of the whole process, so it takes in sign-in and the scroll as well as the
    // selection. The question's text is given just when exactly one box appeared, otherwise "-".
    result(QStringLiteral("seconds=%1 rows=%2 checked=%3 expected=%4 last_row_checked=%5 question=%6 "
                          "peak_rss_mb=%7")
               .arg(seconds)
               .arg(table->rowCount())
               .arg(checked)
               .arg(expected)
               .arg(lastShownChecked ? 1 : 0)
               .arg(boxes.count() == 1 ? boxes.seen().value(0).text : QStringLiteral("-"))
               .arg(statusKb("VmHWM:") / 1024));
    // The result is printed first, so a run that fails here has still written its counts.
    return checked == expected && lastShownChecked ? 0 : 1;
}

void benchRecords(int runs)
{
    Sandbox sandbox(QStringLiteral("records:999"));
    if (!sandbox.start()) {
        std::printf("record page: the sandbox did not start\n");
        return;
    }
    // The recorded run holds sign-in and other calls too; keeping the record-list requests alone
    // makes the raw figure comparable with the time from click to rows.
    QList<QByteArray> listRequests;
    for (const QByteArray &request : recordRequests(sandbox, QStringLiteral("records"))) {
        if (request.contains("/api/record/list/"))
            listRequests << request;
    }
    QList<Values> client;
    QList<double> raw;
    // Client and replay take turns, so a slow spell of the machine weighs on both medians. The
    // replay's false keeps one connection for all requests.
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
    // This bounds the whole child, sign-in included, so it runs out before the child's own 60 s
    // wait for the paint can.
    constexpr int SelectAllLimitMs = 60000;
    Sandbox sandbox(QStringLiteral("large:%1").arg(Domains));
    if (!sandbox.start()) {
        std::printf("select all: the sandbox did not start\n");
        return;
    }
    QList<Values> client;
    // The domain count follows the three account arguments and becomes the child's args.value(3),
    // the number it expects to find checked.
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
    // The timeout is tested first because such a run also has the "failed" key and would otherwise
    // be reported with row counts. Keys a run did not deliver read as 0.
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

} // namespace ClientBench
