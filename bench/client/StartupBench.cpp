// Start-up to the login window shown, beside an idle Qt program showing a window.
#include "ClientBench.h"
#include "Globals.h"
#include "MainWindow.h"
#include "Startup.h"

#include <QApplication>
#include <QIcon>
#include <QTranslator>
#include <cstdio>

namespace ClientBench {

// Measures one start in a fresh process, up to the first paint of either a bare widget or the
// login window. The QApplication already exists on entry, so building it counts as time before
// main.
int childStartup(QApplication &app, bool baseline)
{
    QElapsedTimer steps;
    steps.start();
    if (baseline) {
        QWidget plain;
        plain.resize(400, 300);
        // Any paint will do, hence the constant true; the watch is set up before show() so that
        // the first one is not missed.
        PaintWatch watch(&plain, [] { return true; });
        plain.show();
        if (!watch.wait(10000))
            return 1;
        result(QStringLiteral("seconds=%1").arg(secondsSinceProcessStart()));
        return 0;
    }
    // The same steps as the program's main().
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/image/image/100.ico")));
    // Locals of this function, declared ahead of the window, so they outlive it: Qt does not take
    // ownership of installed translators.
    QTranslator qtCatalogue;
    QTranslator ownCatalogue;
    Startup::installTranslations(app, qtCatalogue, ownCatalogue);
    // The timer runs on, so each step subtracts the earlier ones: readings of 0.02, 0.05 and 0.13
    // s give translations 0.02, font 0.03 and windows 0.08.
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
    // before_main is what the process clock has beyond the step timer: 0.20 s in total with 0.15 s
    // on the timer leaves 0.05 s. Showing and painting the window is in the total but in none of
    // the steps.
    result(QStringLiteral("seconds=%1 before_main=%2 translations=%3 font=%4 windows=%5")
               .arg(total)
               .arg(total - steps.nsecsElapsed() / 1e9)
               .arg(translations)
               .arg(font)
               .arg(windows));
    return 0;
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
    // Each figure is a median of its own, so the four need not add up to the headline time, which
    // also includes the first paint.
    std::printf("    of which: before main %.3f, translations %.3f, font %.3f, login window %.3f s\n",
                median(numbers(client, QStringLiteral("before_main"))),
                median(numbers(client, QStringLiteral("translations"))),
                median(numbers(client, QStringLiteral("font"))),
                median(numbers(client, QStringLiteral("windows"))));
}

} // namespace ClientBench
