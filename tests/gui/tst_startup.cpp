/*
 * Checks what the program sets up before its main window: Chinese texts, the application font, the
 * bundled pictures and style sheet, and the scaling for the screen. The translations are installed
 * once for the whole run, and the menu and dialog tests rely on them. The font tests change the
 * font of the application and put the old one back before they compare. The DPI and rounding tests
 * pass plain values to functions and need no particular desktop.
 */
#include "Startup.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QMovie>
#include <QPushButton>
#include <QTextEdit>
#include <QTranslator>
#include <QtTest>

namespace {

// Taken during static initialisation: the bundle is registered before any
// static object of default priority, such as the program's User, is built.
const bool bundleAtStaticInit = QFile::exists(QStringLiteral(":/image/image/100.ico"));

// The text of a menu action can carry its shortcut after a tab: "复制\tCtrl+C" gives "复制". A text
// without a tab comes back whole.
QString menuText(const QAction *action)
{
    return action->text().section(QLatin1Char('\t'), 0, 0);
}

// Separators have no text and are left out, so the list can be compared with the visible entries
// alone.
QStringList menuTexts(QMenu *menu)
{
    QStringList texts;
    const auto actions = menu->actions();
    for (const QAction *action : actions) {
        if (!action->isSeparator())
            texts.append(menuText(action));
    }
    return texts;
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lineEditMenuIsChinese();
    void textEditMenuIsChinese();
    void ownCatalogueEntries_data();
    void ownCatalogueEntries();
    void qtCatalogueCoversQtDialogs();
    void fontWalk_data();
    void fontWalk();
    void fontIsFourteenPixels();
    void picturesLoad_data();
    void picturesLoad();
    void busyAnimationAnimates();
    void webStyleSheet();
    void bundleRegisteredBeforeMain();
    void desktopDpiSetting_data();
    void desktopDpiSetting();
    void scaleRounding_data();
    void scaleRounding();

private:
    // The application does not take ownership of an installed translator. As members, both live as
    // long as the test object and so through all tests.
    QTranslator qtCatalogue;
    QTranslator ownCatalogue;
};

void TestStartup::initTestCase()
{
    // An empty catalogue means that its file was not loaded. Testing this first tells a missing
    // file from a missing entry in the tests below.
    Startup::installTranslations(*qApp, qtCatalogue, ownCatalogue);
    QVERIFY(!qtCatalogue.isEmpty());
    QVERIFY(!ownCatalogue.isEmpty());
}

void TestStartup::lineEditMenuIsChinese()
{
    QLineEdit edit(QStringLiteral("text"));
    // The caller owns the menu that createStandardContextMenu() returns, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    const QStringList texts = menuTexts(menu.get());
    // The whole list is compared, so an additional, missing or moved entry fails as well as an
    // untranslated one.
    QCOMPARE(texts, QStringList({ "撤销", "重做", "剪切", "复制", "粘贴", "删除", "全选" }));
}

void TestStartup::textEditMenuIsChinese()
{
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("text"));
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    const QStringList texts = menuTexts(menu.get());
    // Looks for each entry separately, as the menu of a text edit may offer more than these seven.
    for (const char *expected : { "撤销", "重做", "剪切", "复制", "粘贴", "删除", "全选" })
        QVERIFY2(texts.contains(QString::fromUtf8(expected)), qPrintable(texts.join(QLatin1Char('|'))));
}

void TestStartup::ownCatalogueEntries_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("translation");

    // The source texts keep their "&", because a catalogue is searched by the exact source text:
    // "Copy" would not find the entry for "&Copy".
    const QList<QPair<const char *, const char *>> editTexts = {
        { "&Copy", "复制" }, { "&Paste", "粘贴" }, { "&Redo", "重做" },      { "&Undo", "撤销" },
        { "Cu&t", "剪切" },  { "Delete", "删除" }, { "Select All", "全选" },
    };
    // Seven texts in two contexts make 14 rows. QWidgetTextControl is the Qt class that makes the
    // menu of QTextEdit, so its entries are needed beside those of QLineEdit.
    for (const char *context : { "QLineEdit", "QWidgetTextControl" }) {
        for (const auto &text : editTexts)
            QTest::addRow("%s %s", context, text.first)
                << QString::fromLatin1(context) << QString::fromLatin1(text.first)
                << QString::fromUtf8(text.second);
    }
    QTest::newRow("link location") << "QWidgetTextControl"
                                   << "Copy &Link Location"
                                   << "复制链接";
    QTest::newRow("progress dialog") << "QProgressDialog"
                                     << "Cancel"
                                     << "取消";
    // The null string stands for "no entry". The own catalogue must leave these texts alone, so
    // that it does not hide what the Qt catalogue has for them.
    QTest::newRow("not ours: dialog buttons") << "QPlatformTheme"
                                              << "Cancel" << QString();
    QTest::newRow("not ours: other line edit text") << "QLineEdit"
                                                    << "&Copy Link" << QString();
}

void TestStartup::ownCatalogueEntries()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, translation);

    // Asks the own catalogue itself. A lookup through the application could be answered by the Qt
    // catalogue and hide a missing entry.
    QCOMPARE(ownCatalogue.translate(context.toLatin1().constData(), source.toLatin1().constData()),
             translation);
}

void TestStartup::qtCatalogueCoversQtDialogs()
{
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // The translated button may carry its access key after the word. With "取消(&C)", removing the
    // "&" and taking two characters leaves "取消".
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(QLatin1Char('&')).left(2),
             QStringLiteral("取消"));
    QVERIFY(!qtCatalogue.translate("QFileDialog", "Open").isEmpty());
}

// Each row names the one family that is reported as present, the families that must be asked for
// in order, and the one that must be chosen.
void TestStartup::fontWalk_data()
{
    QTest::addColumn<QString>("exactFamily");
    QTest::addColumn<QStringList>("tried");
    QTest::addColumn<QString>("chosen");

    const QString start = QStringLiteral("DejaVu Serif");
    QTest::newRow("first family present") << "微软雅黑" << QStringList { "微软雅黑" } << "微软雅黑";
    // The walk goes on after the first refusal and stops at the first family that is present.
    QTest::newRow("second family present") << "黑体" << QStringList { "微软雅黑", "黑体" } << "黑体";
    // With a null name every family is refused, the default one included, and the default one is
    // kept all the same.
    QTest::newRow("neither: default family")
        << QString() << QStringList { "微软雅黑", "黑体", start } << start;
}

void TestStartup::fontWalk()
{
    QFETCH(QString, exactFamily);
    QFETCH(QStringList, tried);
    QFETCH(QString, chosen);

    // The application font is shared by all tests. It is put back before the comparisons, since a
    // failing QCOMPARE returns from the function at once.
    const QFont saved = QApplication::font();
    // Bold and 11 points are set to see what survives: the family and size may change, to 14
    // pixels, but the weight must be kept.
    QFont start(QStringLiteral("DejaVu Serif"));
    start.setPointSize(11);
    start.setBold(true);
    QApplication::setFont(start);

    QStringList seen;
    // The callback takes the place of the real font lookup, so the result does not depend on the
    // fonts installed. It also records the order of the questions.
    Startup::chooseApplicationFont([&](const QFont &font) {
        seen.append(font.family());
        return font.family() == exactFamily;
    });
    const QFont result = QApplication::font();
    QApplication::setFont(saved);

    QCOMPARE(seen, tried);
    QCOMPARE(result.family(), chosen);
    QCOMPARE(result.pixelSize(), 14);
    QVERIFY(result.bold());
}

void TestStartup::fontIsFourteenPixels()
{
    const QFont saved = QApplication::font();
    const QString defaultFamily = saved.family();
    // Without a callback the fonts of this machine decide. The test therefore accepts either an
    // exact match or the family that was the default before.
    Startup::chooseApplicationFont();
    const QFont result = QApplication::font();
    QApplication::setFont(saved);

    QCOMPARE(result.pixelSize(), 14);
    if (!result.exactMatch())
        QCOMPARE(result.family(), defaultFamily);
    // QFont holds what was asked for; QFontInfo tells what is really used for drawing.
    QCOMPARE(QFontInfo(result).pixelSize(), 14);
}

// A row with QSize() checks only that the picture can be read and is not of one colour. A valid
// size must match exactly, to the pixel.
void TestStartup::picturesLoad_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QSize>("size"); // invalid: any size

    const QString q = QStringLiteral(":/image3/image3/a2/qietu/");
    QTest::newRow("icon") << ":/image/image/100.ico" << QSize();
    QTest::newRow("login background") << q + "denglu.png" << QSize(900, 600);
    QTest::newRow("login logo") << q + "denglu logo.png" << QSize(146, 27);
    QTest::newRow("title logo") << q + "logo_03.png" << QSize(143, 27);
    QTest::newRow("about logo") << q + "logo2_03.png" << QSize();
    QTest::newRow("message box close") << q + "guanbib.png" << QSize(12, 12);
    for (const char *name : { "guanbi", "guanbi2", "zuixiaohua", "zuixiaohua2" })
        QTest::addRow("window button %s", name) << q + name + ".png" << QSize(20, 20);
    for (const char *name : { "dengl01", "denglu02" })
        QTest::addRow("field icon %s", name) << q + name + ".png" << QSize(14, 22);
    for (const char *name : { "900600_10", "900600_06" })
        QTest::addRow("check box %s", name) << q + name + ".png" << QSize(16, 16);
    for (const char *name : { "900600_18", "900600_212" })
        QTest::addRow("switch %s", name) << q + name + ".png" << QSize(60, 30);
    for (const char *name : { "suoding", "jiesuo", "zanting", "qiyong", "shanchu", "900600_03_06", "userr" })
        QTest::addRow("picture %s", name) << q + name + ".png" << QSize();
    for (const char *name : { "yuming", "yuming2_07", "piliang", "piliang2", "sousuo", "sousuo2", "xiaoxi1",
                              "xiaoxi", "shezhi", "guanyu" })
        QTest::addRow("navigation %s", name) << q + name + ".png" << QSize();
    QTest::newRow("code picture") << q + "erweima.png" << QSize(160, 160);
}

void TestStartup::picturesLoad()
{
    QFETCH(QString, path);
    QFETCH(QSize, size);

    QImageReader reader(path);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(path + QLatin1String(": ") + reader.errorString()));
    if (size.isValid())
        QCOMPARE(image.size(), size);
    // Not a blank canvas.
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    // Compares every pixel with the one at the top left and stops at the first that differs. A
    // picture of a single colour, or fully transparent throughout, leaves this false and fails.
    bool varies = false;
    for (int y = 0; y < argb.height() && !varies; ++y)
        for (int x = 0; x < argb.width() && !varies; ++x)
            varies = argb.pixel(x, y) != argb.pixel(0, 0);
    QVERIFY(varies);
}

void TestStartup::busyAnimationAnimates()
{
    QMovie movie(QStringLiteral(":/image/image/712.GIF"));
    QVERIFY(movie.isValid());
    QVERIFY(movie.frameCount() > 1);
    // -1 means that the animation repeats without end.
    QCOMPARE(movie.loopCount(), -1);

    QVERIFY(movie.jumpToFrame(0));
    const QImage first = movie.currentImage();
    // The first two frames must have the same size but different content; several equal frames
    // would look like a picture standing still.
    QVERIFY(movie.jumpToFrame(1));
    const QImage second = movie.currentImage();
    QVERIFY(!first.isNull());
    QCOMPARE(second.size(), first.size());
    QVERIFY(first != second);
    // A delay of 0 would give the frames no time of their own.
    QVERIFY(movie.nextFrameDelay() > 0);
}

void TestStartup::webStyleSheet()
{
    QFile css(QStringLiteral(":/html/html/scrollBar.css"));
    QVERIFY(css.open(QIODevice::ReadOnly));
    const QByteArray text = css.readAll();
    QVERIFY(text.contains("::-webkit-scrollbar"));
    QVERIFY(text.contains("12px"));
}

void TestStartup::bundleRegisteredBeforeMain()
{
    // By now main() has long been running, so asking for the file here would prove nothing about
    // static initialisation. The constant holds the answer from that time.
    QVERIFY(bundleAtStaticInit);
}

// 0 means that no usable setting was found. The name must match in full, so "*dpi" and "Xft.dpiX"
// do not count, while blanks around name and value do no harm.
void TestStartup::desktopDpiSetting_data()
{
    QTest::addColumn<QByteArray>("resources");
    QTest::addColumn<int>("dpi");
    QTest::newRow("none") << QByteArray() << 0;
    QTest::newRow("150 %") << QByteArray("Xft.dpi:\t144\n") << 144;
    QTest::newRow("among others") << QByteArray(
        "Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t120\nXft.hinting:\t1")
                                  << 120;
    QTest::newRow("blanks, no tab") << QByteArray("  Xft.dpi :  192  \n") << 192;
    // A fraction is rounded, not cut off: 143.6 gives 144.
    QTest::newRow("fraction") << QByteArray("Xft.dpi:\t143.6") << 144;
    QTest::newRow("last one counts") << QByteArray("Xft.dpi:\t96\nXft.dpi:\t168\n") << 168;
    QTest::newRow("other resource") << QByteArray("Xcursor.size:\t24\n*dpi:\t144") << 0;
    QTest::newRow("prefix only") << QByteArray("Xft.dpiX:\t144") << 0;
    QTest::newRow("not a number") << QByteArray("Xft.dpi:\tlarge") << 0;
    QTest::newRow("zero") << QByteArray("Xft.dpi:\t0") << 0;
    // 1e9 is a valid number, yet far outside what a screen can have, and is treated like no
    // setting.
    QTest::newRow("absurd") << QByteArray("Xft.dpi:\t1e9") << 0;
    QTest::newRow("no colon") << QByteArray("Xft.dpi 144") << 0;
}

void TestStartup::desktopDpiSetting()
{
    QFETCH(QByteArray, resources);
    QFETCH(int, dpi);
    QCOMPARE(Startup::dpiFromResources(resources), dpi);
}

// With a DPI chosen by the desktop or the user, the factor is used as it is. Without one, xcb and
// offscreen round it, and RoundPreferFloor takes 1.5 down to 1. Wayland and Windows keep the exact
// factor in both rows given here.
void TestStartup::scaleRounding_data()
{
    using P = Qt::HighDpiScaleFactorRoundingPolicy;
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<P>("rounding");
    QTest::newRow("X with a desktop dpi") << QStringLiteral("xcb") << true << P::PassThrough;
    QTest::newRow("X, physical density") << QStringLiteral("xcb") << false << P::RoundPreferFloor;
    // The platform name can carry options after a colon; only the part before it may decide.
    QTest::newRow("X with options") << QStringLiteral("xcb:nomitshm") << false << P::RoundPreferFloor;
    QTest::newRow("offscreen") << QStringLiteral("offscreen") << false << P::RoundPreferFloor;
    QTest::newRow("offscreen, QT_FONT_DPI") << QStringLiteral("offscreen") << true << P::PassThrough;
    QTest::newRow("Wayland") << QStringLiteral("wayland") << false << P::PassThrough;
    QTest::newRow("Windows") << QStringLiteral("windows") << false << P::PassThrough;
}

void TestStartup::scaleRounding()
{
    QFETCH(QString, platform);
    QFETCH(bool, chosen);
    QFETCH(Qt::HighDpiScaleFactorRoundingPolicy, rounding);
    QCOMPARE(Startup::scaleRounding(platform, chosen), rounding);
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
