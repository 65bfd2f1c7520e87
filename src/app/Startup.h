#pragma once

#include <QStringList>
#include <functional>

class QCoreApplication;
class QFont;
class QTranslator;

// Process set-up steps of main that the tests run as well.
class Startup
{
public:
    static constexpr int fontPixelSize = 14;

    // Loads Qt's own Chinese catalogue into the first translator and ours into
    // the second and installs both, in that order (the one installed last is
    // consulted first). A catalogue that fails to load is installed all the
    // same; nothing is reported.
    static void installTranslations(QCoreApplication &app, QTranslator &qtCatalogue,
                                    QTranslator &ownCatalogue);

    // The families tried for the application font, in order; the empty entry
    // stands for the default font the application started with.
    static QStringList fontFamilies();

    // Applies each family at 14 px in turn and stops at the first one that the
    // application font reports as an exact match; otherwise the last one, the
    // default family at 14 px, stays. `isExactMatch` replaces
    // QFont::exactMatch() in tests.
    static void chooseApplicationFont(const std::function<bool(const QFont &)> &isExactMatch = {});
};
