// The change history with a journal of a million entries: opening the page and
// filtering it, beside the journal's own query for the same entries (the
// baseline, same run). The journal is filled by SQL in one statement, a
// generator for this benchmark only.
//
//   bench_journal [--runs N] [--entries N]
#include "BenchStats.h"
#include "ChangeJournal.h"
#include "HistoryPage.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "Startup.h"
#include "TestSettings.h"
#include "User.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <cstdio>

using BenchStats::median;

namespace {

// Written into each generated row and later set as g_user.email, which the filters use, so the two
// must match or the queries find nothing. It goes into the SQL text unescaped and so must hold no
// quote.
const char *const account = "bench@zonary.test";

// Entries of 1,000 domains and 10,000 runs, a tenth of them refused, each
// naming its host and value.
bool fill(const QString &path, int entries)
{
    {
        // Nothing here creates the entries table, so the journal opens the file first. The block
        // ends its life before the SQL connection below writes to the file.
        ChangeJournal journal;
        if (!journal.open(path))
            return false;
    }
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("fill"));
    db.setDatabaseName(path);
    if (!db.open())
        return false;
    QSqlQuery query(db);
    const QString sql
        = QStringLiteral(
              "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
              "INSERT INTO entries (at, account, run, kind, domain_id, domain, record_id, search, before, "
              "after, "
              "outcome, new_id) SELECT 1700000000000 + i * 1000, '%2', 'run-' || (i / 100), 'record.create', "
              "1 + i % 1000, 'bench-' || (i % 1000) || '.com', 0, 'host' || i || ' 10.0.' || (i % 250) || "
              "'.1', '', "
              "'{\"host\":\"host' || i || '\",\"type\":\"A\",\"value\":\"10.0.' || (i % 250) || "
              "'.1\",\"viewID\":0,"
              "\"line\":\"默认\",\"ttl\":600,\"mx\":10,\"state\":0}', CASE WHEN i % 10 = 0 THEN 2 ELSE 1 "
              "END, i FROM n")
              .arg(entries)
              .arg(QLatin1String(account));
    const bool ok = query.exec(sql);
    if (!ok)
        std::fprintf(stderr, "fill: %s\n", qPrintable(query.lastError().text()));
    // query lives until the function returns, so its statement is released by hand before the
    // connection closes under it.
    query.finish();
    db.close();
    return ok;
}

// The single times in run order, such as [0.412 0.398 0.405], so that one slow run shows beside
// the median.
QString spread(const QList<double> &values)
{
    QStringList parts;
    for (double v : values)
        parts << QString::number(v, 'f', 3);
    return QStringLiteral("[%1]").arg(parts.join(QLatin1Char(' ')));
}

// Flushed after each row, because stdout is otherwise held back in a buffer when it goes to a file
// or a pipe.
void line(const char *what, const QString &client, const QString &baseline, const char *target)
{
    std::printf("%-34s %-34s %-40s %s\n", what, qPrintable(client), qPrintable(baseline), target);
    std::fflush(stdout);
}

// Reads the clock without stopping it, so a later call on the same clock gives a larger figure.
double seconds(const QElapsedTimer &clock)
{
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char *argv[])
{
    // QApplication picks its platform while it is constructed, so the variable has to be set
    // before that. A platform the caller chose is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Drawn as the program draws its windows.
    Startup::drawWithoutOpenGl();
    QApplication app(argc, argv);
    int runs = 3;
    int entries = 1000000;
    const QStringList args = app.arguments();
    // Options are read as name and value pairs; a last name without a value is ignored. Text that
    // is no number reads as 0 and is raised to 1.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == QLatin1String("--runs"))
            runs = qBound(1, args.at(i + 1).toInt(), 50);
        else if (args.at(i) == QLatin1String("--entries"))
            entries = qMax(1, args.at(i + 1).toInt());
    }
    TestSettings settings;
    // Not signed in: the window's polls fail, quietly.
    User::setBoxHandler(
        [](const QString &, const QString &, int, const QString &, const QString &) { return 0; });
    // Removes its folder when destroyed. Declared before the journal and the window, it is
    // destroyed after both.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("journal.db"));
    QElapsedTimer clock;
    clock.start();
    if (!fill(path, entries)) {
        std::printf("history: the journal could not be filled\n");
        return 1;
    }
    std::printf("journal of %d entries filled in %.1f s\n", entries, seconds(clock));
    ChangeJournal journal;
    if (!journal.open(path))
        return 1;
    User::setChangeSink(&journal);
    g_user.email = QLatin1String(account);

    MainWindow2 window;
    window.show();
    // The first showing of the window is over before the timed runs start, so its cost does not
    // fall on run 1.
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;
    HistoryPage *page = window.historyPage();
    // These fields are found by object name alone, and findChild gives null for an unknown one, so
    // a renamed widget must be renamed here too.
    auto *domain = window.findChild<QLineEdit *>(QStringLiteral("lineEdit_historyDomain"));
    auto *search = window.findChild<QLineEdit *>(QStringLiteral("lineEdit_historySearch"));
    QList<double> open, openQuery, byDomain, byDomainQuery, bySearch, bySearchQuery;
    JournalFilter all;
    all.account = g_user.email;
    for (int i = 0; i < runs; ++i) {
        // Away from the page and back: the whole journal read and shown again.
        window.ui->commandLinkButton->click();
        // Lets the work of leaving the page finish before the clock starts.
        QCoreApplication::processEvents();
        clock.restart();
        // click() runs the directly connected slots before it returns; processEvents() then
        // handles what they queued, so the time covers both.
        window.findChild<QPushButton *>(QStringLiteral("commandLinkButton_history"))->click();
        QCoreApplication::processEvents();
        open << seconds(clock);
        // A differing count is reported, but the run's time still goes into the median.
        if (page->shownCount() != entries)
            std::printf("    the page shows %d entries\n", page->shownCount());
        clock.restart();
        journal.ids(all);
        openQuery << seconds(clock);

        // Each run takes another domain, bench-7.com, then bench-8.com, so no run repeats the
        // filter before it. At a million entries each domain has 1,000.
        domain->setText(QStringLiteral("bench-%1.com").arg(7 + i));
        clock.restart();
        // setText() does not emit returnPressed, so the signal is sent by hand in place of the
        // Enter key.
        Q_EMIT domain->returnPressed();
        QCoreApplication::processEvents();
        byDomain << seconds(clock);
        JournalFilter f = all;
        f.domain = domain->text();
        clock.restart();
        journal.ids(f);
        byDomainQuery << seconds(clock);
        // Emptied outside the timed part, so that the page's next search is not narrowed by
        // domain, just as f goes back to all for its baseline.
        domain->clear();

        // Run 0 looks for host123450, which in a journal of a million is the host of entry 123450
        // alone.
        search->setText(QStringLiteral("host12345%1").arg(i));
        clock.restart();
        Q_EMIT search->returnPressed();
        QCoreApplication::processEvents();
        bySearch << seconds(clock);
        f = all;
        f.text = search->text();
        clock.restart();
        journal.ids(f);
        bySearchQuery << seconds(clock);
        search->clear();
    }
    const QByteArray what = QByteArray::number(entries);
    // The joined name is a temporary that lives until the call ends, which is long enough because
    // line() prints it at once.
    line(("history page, " + what + " entries").constData(),
         QStringLiteral("%1 s %2").arg(median(open), 0, 'f', 3).arg(spread(open)),
         QStringLiteral("query alone %1 s").arg(median(openQuery), 0, 'f', 3), "< 0.5 s");
    line("history, filter by domain",
         QStringLiteral("%1 s %2").arg(median(byDomain), 0, 'f', 3).arg(spread(byDomain)),
         QStringLiteral("query alone %1 s").arg(median(byDomainQuery), 0, 'f', 3), "< 0.2 s");
    line("history, search host or value",
         QStringLiteral("%1 s %2").arg(median(bySearch), 0, 'f', 3).arg(spread(bySearch)),
         QStringLiteral("query alone %1 s").arg(median(bySearchQuery), 0, 'f', 3), "< 0.2 s");
    // The sink is a plain pointer to a local journal, so it is taken back before that journal is
    // destroyed on return.
    User::setChangeSink(nullptr);
    return 0;
}
