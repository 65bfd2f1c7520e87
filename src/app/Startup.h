#pragma once

#include <QByteArray>
#include <QStringList>
#include <Qt>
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
    // device pixel ratio, and pictures and icons take their @2x copies where a
    // screen has more than one device pixel per pixel. A factor that comes from a
    // density the user chose (the desktop's Xft.dpi on X, QT_FONT_DPI, Windows'
    // scale) is taken as it is, 1.25 and 1.5 included; on X without a desktop
    // dpi setting Qt takes the screen's physical density instead, and that factor
    // is rounded to a whole one (down from .5), so that an X server reporting 100
    // dpi (Xvfb does) does not blur every picture by 1.04. QT_SCALE_FACTOR and
    // QT_SCREEN_SCALE_FACTORS always apply as given.
    static void enableHighDpi();

    // The rounding of the scale factor Qt derives from the screen's density on
    // `platform` (QT_QPA_PLATFORM's form, "xcb" or "xcb:..."): none when
    // `densityChosen`, or on a platform whose density is the user's setting;
    // whole steps on X and offscreen, whose densities are otherwise the
    // screen's physical one (offscreen claims 100 dpi).
    static Qt::HighDpiScaleFactorRoundingPolicy scaleRounding(const QString &platform, bool densityChosen);

    // The dots per inch of "Xft.dpi" in an X resource string (what the desktop
    // loads into the root window's RESOURCE_MANAGER), 0 when it sets none or an
    // unusable value.
    static int dpiFromResources(const QByteArray &resources);
    // The same asked of the X server of DISPLAY; 0 without one.
    static int desktopDpiOnX();
    static constexpr int MaxDpi = 2000;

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
