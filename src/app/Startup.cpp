/*
 * Prepares a Qt process in two stages: scaling and the OpenGL choice before the application object
 * exists, translators and font once it does. enableHighDpi gathers the platform name and whether a
 * density was chosen, asking the X server only when QT_FONT_DPI does not settle it, and
 * scaleRounding turns both into a policy. The class holds no state: results go into the
 * environment, Qt's global settings or the caller's translators.
 */
#include "Startup.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QTranslator>
#include <cstdlib>
#include <xcb/xcb.h>

Startup::Language Startup::languageFromEnvironment()
{
    for (const char *name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const QByteArray value = qgetenv(name);
        // An empty variable counts as unset, but the first non-empty one decides alone:
        // LC_ALL=de_DE with LANG=en_US gives Chinese.
        if (value.isEmpty())
            continue;
        const bool english
            = value == "en" || value.startsWith("en_") || value.startsWith("en.") || value.startsWith("en@");
        return english ? Language::English : Language::Chinese;
    }
    return Language::Chinese;
}

void Startup::installTranslations(QCoreApplication &app, QTranslator &qtCatalogue, QTranslator &ownCatalogue,
                                  Language language)
{
    if (language == Language::English) {
        app.installTranslator(&qtCatalogue);
        ownCatalogue.load(QStringLiteral(":/image/image/zonary_en.qm"));
        app.installTranslator(&ownCatalogue);
        return;
    }
    qtCatalogue.load(QStringLiteral(":/image/image/qt_zh_CN2.qm"));
    app.installTranslator(&qtCatalogue);
    ownCatalogue.load(QStringLiteral(":/image/image/mywidgets.qm"));
    app.installTranslator(&ownCatalogue);
}

void Startup::installTranslations(QCoreApplication &app, QTranslator &qtCatalogue, QTranslator &ownCatalogue)
{
    installTranslations(app, qtCatalogue, ownCatalogue, Language::Chinese);
}

QStringList Startup::fontFamilies()
{
    return { QStringLiteral("微软雅黑"), QStringLiteral("黑体"), QString() };
}

void Startup::chooseApplicationFont(const std::function<bool(const QFont &)> &isExactMatch)
{
    // Taken before the loop because setFont below changes what QApplication::font() returns; the
    // empty entry needs the original family back.
    const QFont startFont = QApplication::font();
    for (const QString &family : fontFamilies()) {
        QFont font = startFont;
        if (!family.isEmpty()) {
            font = QApplication::font();
            font.setFamily(family);
        }
        font.setPixelSize(fontPixelSize);
        QApplication::setFont(font);
        // The test is made on the font read back from the application, since that is the one the
        // widgets will get.
        const QFont applied = QApplication::font();
        if (isExactMatch ? isExactMatch(applied) : applied.exactMatch())
            return;
    }
}

int Startup::dpiFromResources(const QByteArray &resources)
{
    // One "name:<blanks>value" per line; the last setting of a name counts.
    int dpi = 0;
    for (const QByteArray &line : resources.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != "Xft.dpi")
            continue;
        bool ok = false;
        const double value = line.mid(colon + 1).trimmed().toDouble(&ok);
        // An unusable later line also cancels an earlier good one: "Xft.dpi: 120" followed by
        // "Xft.dpi: abc" gives 0. The range test comes before rounding, so 119.5 becomes 120 but
        // 2000.4 gives 0.
        dpi = ok && value >= 1 && value <= MaxDpi ? qRound(value) : 0;
    }
    return dpi;
}

int Startup::desktopDpiOnX()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    int dpi = 0;
    // xcb_connect returns an object even when it fails, so the error is asked for here and the
    // disconnect below runs in both cases.
    if (!xcb_connection_has_error(connection)) {
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        if (screen) {
            // The resources as the desktop loaded them (xrdb), at most 256 KiB.
            const xcb_get_property_cookie_t cookie = xcb_get_property(
                connection, 0, screen->root, XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 64 * 1024);
            if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
                // The property value has no terminating zero, so its length is passed; the bytes
                // are parsed before the reply that owns them is freed.
                dpi = dpiFromResources(QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                                                  xcb_get_property_value_length(reply)));
                free(reply);
            }
        }
    }
    xcb_disconnect(connection);
    return dpi;
}

Qt::HighDpiScaleFactorRoundingPolicy Startup::scaleRounding(const QString &platform, bool densityChosen)
{
    if (densityChosen)
        return Qt::HighDpiScaleFactorRoundingPolicy::PassThrough;
    // Cuts off plug-in options, so "xcb:name=value" is compared as "xcb".
    const QString name = platform.section(QLatin1Char(':'), 0, 0);
    if (name == QLatin1String("xcb") || name == QLatin1String("offscreen"))
        return Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor;
    return Qt::HighDpiScaleFactorRoundingPolicy::PassThrough;
}

void Startup::drawWithoutOpenGl()
{
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");
}

void Startup::enableHighDpi()
{
    QCoreApplication::setAttribute(Qt::AA_EnableHighDpiScaling);
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
#ifdef Q_OS_LINUX
    if (platform.isEmpty())
        platform = QStringLiteral("xcb");
#endif
    bool chosen = qEnvironmentVariableIntValue("QT_FONT_DPI") > 0;
    // With Xft.dpi at 144 the factor 144 / 96 = 1.5 is kept; without a setting, a screen density
    // giving 1.5 is rounded down to 1.
    if (!chosen && platform.section(QLatin1Char(':'), 0, 0) == QLatin1String("xcb"))
        chosen = desktopDpiOnX() > 0;
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(scaleRounding(platform, chosen));
}
