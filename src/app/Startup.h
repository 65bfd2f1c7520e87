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

    // Before the application object: the windows are scaled by the screen's
    // device pixel ratio, rounded to a whole factor (1.25 and 1.5 give 1, 1.75
    // gives 2), and pictures and icons take their @2x copies where a screen has
    // more than one device pixel per pixel.
    static void enableHighDpi();

    // Before the application object: the windows are drawn by the processor
    // alone, as none of them uses OpenGL, so that the X platform plug-in does not
    // load the system's OpenGL driver at start (on a Mesa system about 50 MB of
    // memory and 45 ms). QT_XCB_GL_INTEGRATION set by the user still holds.
    static void drawWithoutOpenGl();

    // The language of the windows. Chinese is the language of the source texts.
    enum class Language { Chinese, English };

    // The language the user's locale asks for: the first of LC_ALL, LC_MESSAGES
    // and LANG that is set and not empty (the order in which the C library reads
    // them for messages) gives English when it is "en" or starts with "en_",
    // "en." or "en@"; anything else, "C" and "POSIX" included, or no variable at
    // all, gives Chinese.
    static Language languageFromEnvironment();

    // Installs the catalogues of `language`. Chinese: Qt's own Chinese catalogue
    // into the first translator and ours (the edit menus' texts) into the second,
    // in that order (the one installed last is consulted first). English: our
    // English catalogue into the second; the first stays empty, as Qt's own texts
    // are English. A catalogue that fails to load is installed all the same;
    // nothing is reported.
    static void installTranslations(QCoreApplication &app, QTranslator &qtCatalogue,
                                    QTranslator &ownCatalogue, Language language);
    // The Chinese catalogues.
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
