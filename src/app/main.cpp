#include "ChangeJournal.h"
#include "Globals.h"
#include "MainWindow.h"
#include "PrivateFiles.h"
#include "Startup.h"
#include "User.h"

#include <QApplication>
#include <QDateTime>
#include <QIcon>
#include <QSettings>
#include <QTranslator>

int main(int argc, char *argv[])
{
    // Lets a "lib" folder next to the working directory supply Qt's plug-ins.
    QCoreApplication::addLibraryPath(QStringLiteral("./lib"));
    Startup::enableHighDpi();
    Startup::drawWithoutOpenGl();
    QApplication app(argc, argv);

    // The inner keys of the password protection are drawn from this generator.
    qsrand(static_cast<uint>(QDateTime::currentMSecsSinceEpoch()));

    QApplication::setWindowIcon(QIcon(QStringLiteral(":/image/image/100.ico")));

    QTranslator qtCatalogue;
    QTranslator ownCatalogue;
    Startup::installTranslations(app, qtCatalogue, ownCatalogue, Startup::languageFromEnvironment());
    Startup::chooseApplicationFont();

    // Every change is journaled before it is sent (history, undo, restore);
    // entries older than the kept days ("journalDays", 0 for ever) are dropped.
    ChangeJournal journal;
    if (journal.open(ChangeJournal::defaultPath())) {
        journal.dropOlderThan(openUserSettings()->value(QStringLiteral("journalDays"), 0).toInt());
        User::setChangeSink(&journal);
    }

    MainWindow w;
    g_loginWindow = &w;
    w.show();
    const int result = app.exec();
    User::setChangeSink(nullptr);
    return result;
}
