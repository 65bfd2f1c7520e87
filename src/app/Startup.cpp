#include "Startup.h"

#include <QApplication>
#include <QFont>
#include <QGuiApplication>
#include <QTranslator>

Startup::Language Startup::languageFromEnvironment()
{
    for (const char *name : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const QByteArray value = qgetenv(name);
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
    const QFont startFont = QApplication::font();
    for (const QString &family : fontFamilies()) {
        QFont font = startFont;
        if (!family.isEmpty()) {
            font = QApplication::font();
            font.setFamily(family);
        }
        font.setPixelSize(fontPixelSize);
        QApplication::setFont(font);
        const QFont applied = QApplication::font();
        if (isExactMatch ? isExactMatch(applied) : applied.exactMatch())
            return;
    }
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
    // Whole factors only: an X server without a desktop's dpi setting reports its
    // screen's physical density, and 96 against 100 dpi must not blur every
    // picture by 4 %. QT_SCALE_FACTOR still sets any factor, 1.5 included.
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(
        Qt::HighDpiScaleFactorRoundingPolicy::RoundPreferFloor);
}
