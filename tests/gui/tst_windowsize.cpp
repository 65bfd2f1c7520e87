// The main window's size: the form's size is the default and the smallest; at it
// every widget is where the form puts it; larger, the widgets keep to their edges
// and the tables take the extra room; a double click on the title strip maximises
// it; and its size and place are kept between runs.
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "RecordTable.h"
#include "TestSettings.h"
#include "tst_quietwindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSizeGrip>
#include <QStackedWidget>
#include <QTabBar>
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

QString describe(const QWidget *widget)
{
    return widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                          : widget->objectName();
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
        if (auto *button = qobject_cast<QAbstractButton *>(widget); button && !button->text().isEmpty())
            needed = button->sizeHint();
        else if (auto *label = qobject_cast<QLabel *>(widget); label && !label->text().isEmpty()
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

} // namespace

class TestWindowSize : public QObject
{
    Q_OBJECT

private slots:
    void defaultSizeIsTheFormsAndTheSmallest();
    void nothingIsClippedAtTheDefaultSize();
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

void TestWindowSize::nothingIsClippedAtTheDefaultSize()
{
    TestSettings settings;
    QuietWindow shown;
    QVERIFY(shown.exposed);
    const QStringList found = clipped(&shown.window);
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral(", "))));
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
