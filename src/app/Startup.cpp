#include "Startup.h"

#include <QApplication>
#include <QFont>
#include <QTranslator>

void Startup::installTranslations(QCoreApplication &app, QTranslator &qtCatalogue, QTranslator &ownCatalogue)
{
    qtCatalogue.load(QStringLiteral(":/image/image/qt_zh_CN2.qm"));
    app.installTranslator(&qtCatalogue);
    ownCatalogue.load(QStringLiteral(":/image/image/mywidgets.qm"));
    app.installTranslator(&ownCatalogue);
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
