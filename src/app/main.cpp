#include "Globals.h"
#include "MainWindow.h"
#include "Startup.h"

#include <QApplication>
#include <QDateTime>
#include <QIcon>
#include <QTranslator>

int main(int argc, char *argv[])
{
    // Lets a "lib" folder next to the working directory supply Qt's plug-ins.
    QCoreApplication::addLibraryPath(QStringLiteral("./lib"));
    Startup::enableHighDpi();
    QApplication app(argc, argv);

    // The inner keys of the password protection are drawn from this generator.
    qsrand(static_cast<uint>(QDateTime::currentMSecsSinceEpoch()));

    QApplication::setWindowIcon(QIcon(QStringLiteral(":/image/image/100.ico")));

    QTranslator qtCatalogue;
    QTranslator ownCatalogue;
    Startup::installTranslations(app, qtCatalogue, ownCatalogue, Startup::languageFromEnvironment());
    Startup::chooseApplicationFont();

    MainWindow w;
    g_loginWindow = &w;
    w.show();
    return app.exec();
}
