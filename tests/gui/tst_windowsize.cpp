// The main window's size: the form's size is the default and the smallest; at it
// every widget is where the form puts it and nothing is clipped, in Chinese and in
// English, at 1x and at the desktop scales 1.25x, 1.5x and 2x, where the pictures
// take their denser copies; larger, the widgets keep to their edges and the
// tables take the extra room; a double click on the title strip maximises it; and
// its size and place are kept between runs.
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "RecordTable.h"
#include "Startup.h"
#include "TestSettings.h"
#include "tst_quietwindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QSizeGrip>
#include <QStackedWidget>
#include <QTabBar>
#include <QTranslator>
#include <QtTest>

namespace {

struct Placement
{
    QPointer<QWidget> widget;
    QRect geometry;
    int rightMargin;
    int bottomMargin;
};

// Makes every page stack above the widget show the page that holds it.
void showPagesOf(QWidget *widget)
{
    for (QWidget *w = widget; w && w->parentWidget(); w = w->parentWidget()) {
        if (auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget()))
            stack->setCurrentWidget(w);
    }
    QCoreApplication::processEvents();
}

// The geometry of every widget of the window, with its distance to its parent's
// right and bottom edges. Widgets in layouts are left out: their layouts place them.
QList<Placement> placements(QWidget *window)
{
    QList<Placement> found;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        QWidget *parent = widget->parentWidget();
        if (!parent || widget->isWindow() || (parent->layout() && parent->layout()->indexOf(widget) >= 0)
            || widget->objectName().startsWith(QLatin1String("qt_")) || qobject_cast<QTabBar *>(parent))
            continue;
        showPagesOf(widget);
        const QRect g = widget->geometry();
        found.append({ widget, g, parent->width() - g.right() - 1, parent->height() - g.bottom() - 1 });
    }
    return found;
}

// The widget's name; for one without, its class after the nearest named widget
// around it.
QString describe(const QWidget *widget)
{
    if (!widget->objectName().isEmpty())
        return widget->objectName();
    const QWidget *around = widget->parentWidget();
    while (around && around->objectName().isEmpty())
        around = around->parentWidget();
    return (around ? around->objectName() + QLatin1Char('/') : QString())
        + QString::fromLatin1(widget->metaObject()->className());
}

// Inside a scroll area's viewport (table cells, list rows): scrolled, not placed.
bool scrolled(const QWidget *widget)
{
    for (const QWidget *w = widget; w && w->parentWidget(); w = w->parentWidget()) {
        if (auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget());
            area && area->viewport() == w)
            return true;
    }
    return false;
}

// What the user reads or uses: buttons, check boxes, fields, labels, lists and
// tables (not the frames and pages that hold them).
bool content(const QWidget *widget)
{
    return qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
        || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QLabel *>(widget)
        || qobject_cast<const QAbstractScrollArea *>(widget);
}

// What the user cannot see whole in the window at its present size: controls,
// labels and lists that reach out of a widget around them (by more than the one
// pixel by which the form's tables reach over the window's edge), and texts of
// buttons, check boxes and single-line labels wider or taller than their widgets.
// Every page is looked at.
QStringList clipped(QWidget *window)
{
    QStringList found;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (!content(widget) || widget->objectName().startsWith(QLatin1String("qt_")) || scrolled(widget)
            || qobject_cast<QTabBar *>(widget->parentWidget()))
            continue;
        showPagesOf(widget);
        if (!widget->isVisibleTo(window))
            continue;
        const QRect area(widget->mapTo(window, QPoint(0, 0)), widget->size());
        for (QWidget *around = widget->parentWidget(); around && around != window;
             around = around->parentWidget()) {
            const QRect room
                = QRect(around->mapTo(window, QPoint(0, 0)), around->size()).adjusted(-1, -1, 1, 1);
            if (!room.contains(area)) {
                found << describe(widget) + QStringLiteral(" out of ") + describe(around);
                break;
            }
        }
        QSize needed;
        if (auto *box = qobject_cast<QCheckBox *>(widget); box && !box->text().isEmpty()) {
            needed = box->sizeHint();
        } else if (auto *button = qobject_cast<QAbstractButton *>(widget);
                   button && !button->text().isEmpty()) {
            // The text and the icon beside it, as drawn inside the button's border.
            const QRect inside = button->contentsRect();
            const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
            needed = QSize(button->fontMetrics().horizontalAdvance(button->text()) + icon,
                           button->fontMetrics().height())
                + (button->size() - inside.size());
        } else if (auto *label = qobject_cast<QLabel *>(widget); label && !label->text().isEmpty()
                   && !label->wordWrap() && label->textFormat() != Qt::RichText)
            needed = label->sizeHint();
        if (needed.isValid() && (needed.width() > widget->width() || needed.height() > widget->height()))
            found << QStringLiteral("text of %1 (%2x%3 in %4x%5)")
                         .arg(describe(widget))
                         .arg(needed.width())
                         .arg(needed.height())
                         .arg(widget->width())
                         .arg(widget->height());
    }
    return found;
}

// A process of this test started at another scale: the desktop's density
// (QT_FONT_DPI stands for Xft.dpi) is set before the application object, which
// scales as the program's main has it scale.
const char *const ScaleVariable = "ZONARY_TEST_SCALE";

double scaleOfThisRun()
{
    return qEnvironmentVariableIsSet(ScaleVariable) ? qEnvironmentVariable(ScaleVariable).toDouble() : 1.0;
}

// The mean difference per channel between two pictures of the same size.
double difference(const QImage &shown, const QImage &reference)
{
    const QImage a = shown.convertToFormat(QImage::Format_ARGB32);
    const QImage b = reference.convertToFormat(QImage::Format_ARGB32);
    double sum = 0;
    int counted = 0;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) {
            const QRgb r = b.pixel(x, y);
            const QRgb s = a.pixel(x, y);
            sum += qAbs(qRed(s) - qRed(r)) + qAbs(qGreen(s) - qGreen(r)) + qAbs(qBlue(s) - qBlue(r));
            ++counted;
        }
    }
    return sum / (3.0 * counted);
}

} // namespace

class TestWindowSize : public QObject
{
    Q_OBJECT

public:
    static void initMain()
    {
        if (qEnvironmentVariableIsSet(ScaleVariable))
            Startup::enableHighDpi();
    }

private slots:
    void defaultSizeIsTheFormsAndTheSmallest();
    void nothingIsClippedAtTheDefaultSize_data();
    void nothingIsClippedAtTheDefaultSize();
    void picturesTakeTheirDenserCopies();
    void otherScales_data();
    void otherScales();
    void growsFromTheDefaultToFullHd();
    void doubleClickOnTheTitleMaximises();
    void sizeAndPlaceAreKept();
};

void TestWindowSize::defaultSizeIsTheFormsAndTheSmallest()
{
    TestSettings settings;
    QuietWindow shown;
    QVERIFY(shown.exposed);
    MainWindow2 &window = shown.window;
    QCOMPARE(window.size(), QSize(900, 620));
    QCOMPARE(window.minimumSize(), QSize(900, 620));
    QVERIFY(window.maximumWidth() > 1920 && window.maximumHeight() > 1080);
    window.resize(600, 400);
    QCOMPARE(window.size(), QSize(900, 620));

    // Where the form puts them, as the pages' own code and tests expect them.
    MainWindow2Form *ui = shown.ui();
    QCOMPARE(ui->stackedWidget->geometry(), QRect(140, 60, 761, 561));
    QCOMPARE(ui->tableWidget->geometry(), QRect(0, 40, 621, 461));
    QCOMPARE(ui->widget_4->geometry(), QRect(13, 500, 591, 50));
    QCOMPARE(ui->lineEdit_search->geometry(), QRect(430, 0, 175, 30));
    QCOMPARE(ui->pushButton_2->geometry(), QRect(870, 20, 20, 20));
    QCOMPARE(ui->tableR->geometry(), QRect(0, 40, 621, 460));
    QCOMPARE(ui->tableWidget->columnWidth(0), 480);
    auto *grip = window.findChild<QSizeGrip *>();
    QVERIFY(grip);
    QCOMPARE(grip->geometry().bottomRight(), QPoint(899, 619));
}

void TestWindowSize::nothingIsClippedAtTheDefaultSize_data()
{
    QTest::addColumn<bool>("english");
    QTest::newRow("Chinese") << false;
    QTest::newRow("English") << true;
}

void TestWindowSize::nothingIsClippedAtTheDefaultSize()
{
    QFETCH(bool, english);
    TestSettings settings;
    QTranslator qtCatalogue;
    QTranslator ownCatalogue;
    if (english)
        Startup::installTranslations(*qApp, qtCatalogue, ownCatalogue, Startup::Language::English);
    QuietWindow shown;
    QVERIFY(shown.exposed);
    QCOMPARE(shown.window.devicePixelRatioF(), scaleOfThisRun());
    if (english)
        QCOMPARE(shown.ui()->pushButton_zoneImport->text(), QStringLiteral("Import"));
    const QStringList found = clipped(&shown.window);
    QCoreApplication::removeTranslator(&ownCatalogue);
    QCoreApplication::removeTranslator(&qtCatalogue);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral(", "))));
}

// Pictures are drawn from the copy with the most pixels the screen can use: at 1x
// the picture itself, pixel for pixel; above, the @2x copy, which comes nearer to
// what the screen shows than the 1x picture enlarged. The title strip's logo is a
// style sheet's picture, the navigation and switch pictures are icons.
void TestWindowSize::picturesTakeTheirDenserCopies()
{
    TestSettings settings;
    QuietWindow shown;
    QVERIFY(shown.exposed);
    const qreal scale = shown.window.devicePixelRatioF();
    QCOMPARE(scale, scaleOfThisRun());
    MainWindow2Form *ui = shown.ui();
    const QString folder = QStringLiteral(":/image3/image3/a2/qietu/");
    QWindow *screenWindow = shown.window.windowHandle();
    const struct
    {
        const char *picture;
        QImage shown;
        int width; // in pixels of the window
    } cases[] = {
        { "logo_03", ui->widget_2->grab().toImage(), ui->widget_2->width() },
        { "yuming", ui->commandLinkButton->icon().pixmap(screenWindow, QSize(20, 20)).toImage(), 20 },
    };
    QCOMPARE(ui->widget_2->size(), QImage(folder + QStringLiteral("logo_03.png")).size());
    for (const auto &c : cases) {
        const QString name = QString::fromLatin1(c.picture);
        const QImage plain(folder + name + QStringLiteral(".png"));
        const QImage dense(folder + name + QStringLiteral("@2x.png"));
        QVERIFY2(!plain.isNull(), c.picture);
        QCOMPARE(dense.size(), plain.size() * 2);
        const QSize pixels = c.shown.size();
        QVERIFY2(qAbs(pixels.width() - c.width * scale) <= 1, c.picture);
        // The pictures as the screen would show them over what they are drawn on.
        const QColor ground = c.shown.pixelColor(0, 0);
        QCOMPARE(plain.pixelColor(0, 0).alpha(), 0);
        const auto over = [ground, pixels](const QImage &picture) {
            QImage out(pixels, QImage::Format_ARGB32);
            out.fill(ground);
            QPainter painter(&out);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(out.rect(), picture);
            return out;
        };
        const double fromPlain = difference(c.shown, over(plain));
        if (scale == 1.0) {
            // Up to the rounding of the blending.
            QVERIFY2(fromPlain < 0.5, qPrintable(QStringLiteral("%1: %2").arg(name).arg(fromPlain)));
        } else {
            const double fromDense = difference(c.shown, over(dense));
            QVERIFY2(fromDense < fromPlain,
                     qPrintable(QStringLiteral("%1: %2 from the @2x copy, %3 from the picture")
                                    .arg(name)
                                    .arg(fromDense)
                                    .arg(fromPlain)));
        }
    }
    // A switch's picture has more pixels than its place at 1x: drawn for the
    // screen's pixels all the same, not enlarged from a 1x drawing.
    const QSize switchSize = ui->pushButton_34->iconSize();
    const QPixmap switchPicture = ui->pushButton_34->icon().pixmap(screenWindow, switchSize);
    QCOMPARE(switchPicture.devicePixelRatio(), scale);
    QVERIFY(qAbs(switchPicture.width() - switchSize.width() * scale) <= 1);
}

// Each scale in a process of its own, with the scale set as a desktop sets it.
void TestWindowSize::otherScales_data()
{
    QTest::addColumn<double>("scale");
    if (qEnvironmentVariableIsSet(ScaleVariable))
        return;
    QTest::newRow("1.25x") << 1.25;
    QTest::newRow("1.5x") << 1.5;
    QTest::newRow("2x") << 2.0;
}

void TestWindowSize::otherScales()
{
    if (qEnvironmentVariableIsSet(ScaleVariable))
        QSKIP("started at another scale by the test's own process");
    QFETCH(double, scale);
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(ScaleVariable), QString::number(scale));
    environment.insert(QStringLiteral("QT_FONT_DPI"), QString::number(qRound(96 * scale)));
    run.setProcessEnvironment(environment);
    run.setProcessChannelMode(QProcess::MergedChannels);
    run.start(QCoreApplication::applicationFilePath(),
              { QStringLiteral("nothingIsClippedAtTheDefaultSize"),
                QStringLiteral("picturesTakeTheirDenserCopies") });
    // A limit for a hung process, not a timing.
    QVERIFY(run.waitForFinished(300000));
    const QByteArray output = run.readAll();
    QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0, output.constData());
    // Both checks ran there and passed, each of them in Chinese and English.
    for (const char *passed : { "PASS   : TestWindowSize::nothingIsClippedAtTheDefaultSize(Chinese)",
                                "PASS   : TestWindowSize::nothingIsClippedAtTheDefaultSize(English)",
                                "PASS   : TestWindowSize::picturesTakeTheirDenserCopies()" })
        QVERIFY2(output.contains(passed), output.constData());
    QVERIFY2(!output.contains("FAIL!") && !output.contains("SKIP "), output.constData());
}

void TestWindowSize::growsFromTheDefaultToFullHd()
{
    TestSettings settings;
    QuietWindow shown;
    QVERIFY(shown.exposed);
    MainWindow2 &window = shown.window;
    MainWindow2Form *ui = shown.ui();
    const QList<Placement> before = placements(&window);
    QVERIFY(before.size() > 100);

    const int dx = 1920 - 900;
    const int dy = 1080 - 620;
    window.resize(1920, 1080);
    QCOMPARE(window.size(), QSize(1920, 1080));
    QCoreApplication::processEvents();

    // Nothing that was inside its parent is cut off now. A page stack lays out
    // only its current page: each widget's pages are shown first.
    QStringList clipped;
    for (const Placement &p : before) {
        if (!p.widget)
            continue;
        showPagesOf(p.widget);
        QWidget *parent = p.widget->parentWidget();
        const QRect g = p.widget->geometry();
        const bool wasInside
            = p.rightMargin >= 0 && p.bottomMargin >= 0 && p.geometry.x() >= 0 && p.geometry.y() >= 0;
        if (wasInside && !parent->rect().contains(g))
            clipped << describe(p.widget) + QStringLiteral(" in ") + describe(parent);
    }
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QStringLiteral(", "))));

    // Title strip and page stack take the whole window; the tables all of the
    // extra room, their name and value columns the extra width.
    QCOMPARE(ui->widget->width(), 1920);
    QCOMPARE(ui->pushButton_2->geometry(), QRect(870 + dx, 20, 20, 20));
    QCOMPARE(ui->frame->height(), 561 + dy);
    QCOMPARE(ui->stackedWidget->geometry(), QRect(140, 60, 761 + dx, 561 + dy));
    QCOMPARE(ui->tableWidget->geometry(), QRect(0, 40, 621 + dx, 461 + dy));
    QCOMPARE(ui->tableWidget->columnWidth(0), 480 + dx);
    QCOMPARE(ui->tableR->geometry(), QRect(0, 40, 621 + dx, 460 + dy));
    QCOMPARE(ui->tableR->columnWidth(RecordTable::Value), RecordTable::ColumnWidths[RecordTable::Value] + dx);
    // Bars stay at the bottom, the search field at the right, the result lists
    // share the height.
    QCOMPARE(ui->widget_4->geometry(), QRect(13, 500 + dy, 591, 50));
    QCOMPARE(ui->btnDelR->y(), 510 + dy);
    QCOMPARE(ui->lineEdit_search->geometry(), QRect(430 + dx, 0, 175, 30));
    QCOMPARE(ui->textEdit_succ->height() + ui->textEdit_fail->height(), 191 + 191 + dy);
    QCOMPARE(ui->textEdit_fail->geometry().bottom(), 290 + 191 - 1 + dy);
    QCOMPARE(ui->groupBox_5->x(), 120 + dx / 2);

    // Back at the default size, every widget is where it was.
    window.resize(900, 620);
    QCoreApplication::processEvents();
    QStringList moved;
    for (const Placement &p : before) {
        if (p.widget)
            showPagesOf(p.widget);
        if (p.widget && p.widget->geometry() != p.geometry)
            moved << describe(p.widget);
    }
    QVERIFY2(moved.isEmpty(), qPrintable(moved.join(QStringLiteral(", "))));
}

void TestWindowSize::doubleClickOnTheTitleMaximises()
{
    TestSettings settings;
    QuietWindow shown;
    QVERIFY(shown.exposed);
    MainWindow2 &window = shown.window;
    QTest::mouseDClick(shown.ui()->frame_3, Qt::LeftButton, Qt::NoModifier, QPoint(400, 30));
    QTRY_VERIFY(window.isMaximized());
    QTest::mouseDClick(shown.ui()->frame_3, Qt::LeftButton, Qt::NoModifier, QPoint(400, 30));
    QTRY_VERIFY(!window.isMaximized());
    QTRY_COMPARE(window.size(), QSize(900, 620));
}

void TestWindowSize::sizeAndPlaceAreKept()
{
    TestSettings settings;
    QRect kept;
    {
        QuietWindow shown;
        QVERIFY(shown.exposed);
        shown.window.setGeometry(40, 30, 1000, 700);
        QTRY_COMPARE(shown.window.size(), QSize(1000, 700));
        kept = shown.window.geometry();
        shown.window.hide();
    }
    QuietWindow next;
    QVERIFY(next.exposed);
    QCOMPARE(next.window.geometry(), kept);
    QCOMPARE(next.ui()->tableWidget->width(), 621 + 100);
}

QTEST_MAIN(TestWindowSize)
#include "tst_windowsize.moc"
