// The focus ring: every button, check box, combo box, field and text area of the
// windows that Tab reaches shows a ring of the focus colour while it has the
// keyboard focus, those with style sheets of their own included, leaves a
// button's text its room, and looks exactly as before once the focus has gone.
// (The tables show their focus by the frame of their current row, which the
// keyboard test sees.)
#include "FocusRing.h"
#include "Globals.h"
#include "MainWindow.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "MsgBox.h"
#include "TestSettings.h"
#include "User.h"
#include "tst_quietwindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStyleOptionButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QtTest>

namespace {

// Makes every page stack and tab widget above the widget show the page that
// holds it. The tab widgets say nothing of it: the batch tabs would start afresh
// and replace their rows.
void showPagesOf(QWidget *widget)
{
    for (QWidget *w = widget; w && w->parentWidget(); w = w->parentWidget()) {
        auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget());
        if (!stack)
            continue;
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget())) {
            const QSignalBlocker quiet(tabs);
            tabs->setCurrentWidget(w);
        } else {
            stack->setCurrentWidget(w);
        }
    }
    QCoreApplication::processEvents();
}

// Buttons, check boxes, combo boxes, fields and text areas that Tab reaches.
bool takesTabFocus(const QWidget *widget)
{
    return (qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget)
            || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
            || qobject_cast<const QPlainTextEdit *>(widget))
        && (widget->focusPolicy() & Qt::TabFocus) && !widget->objectName().startsWith(QLatin1String("qt_"));
}

// Pixels of exactly the ring's colour.
int ringPixels(const QImage &image)
{
    const QRgb ring = QColor(QLatin1String(FocusRing::Colour)).rgb() & 0xffffff;
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            count += (image.pixel(x, y) & 0xffffff) == ring;
    }
    return count;
}

// The control's name, after the nearest named widget above it for controls
// without a name of their own.
QString describe(const QWidget *widget)
{
    if (!widget->objectName().isEmpty() && widget->objectName() != QLatin1String("xlbtn"))
        return widget->objectName();
    const QWidget *above = widget->parentWidget();
    while (above && (above->objectName().isEmpty() || above->objectName().startsWith(QLatin1String("qt_"))))
        above = above->parentWidget();
    return (above ? above->objectName() + QLatin1Char('/') : QString())
        + QString::fromLatin1(widget->metaObject()->className());
}

} // namespace

class TestFocusRing : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void focusedControlShowsTheRing_data();
    void focusedControlShowsTheRing();

private:
    QScopedPointer<TestSettings> settings;
    QScopedPointer<MainWindow> login;
    QScopedPointer<QuietWindow> main;
    QScopedPointer<MsgBox> box;
    QList<QPointer<QWidget>> controls;
};

void TestFocusRing::initTestCase()
{
    settings.reset(new TestSettings);
    login.reset(new MainWindow);
    // Without a service, pages that read it on being shown would stop the run with
    // their notices; those are logged instead.
    User::setBoxHandler({});
    login->show();
    QVERIFY(QTest::qWaitForWindowExposed(login.data()));
    main.reset(new QuietWindow);
    QVERIFY(main->exposed);
    // A new-record row on the record page: the row editor's fields and buttons.
    MainWindow2Form *ui = main->ui();
    ui->stacked_3->setCurrentWidget(ui->page_record);
    ui->tableR->setRowCount(0);
    ui->pushButton_15->click();
    QVERIFY(ui->tableR->rowCount() == 1 && ui->tableR->cellWidget(0, 0));
    box.reset(new MsgBox(nullptr, QStringLiteral("标题"), QStringLiteral("内容"), 2));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.data()));
}

void TestFocusRing::cleanupTestCase()
{
    box.reset();
    main.reset();
    login.reset();
    settings.reset();
}

void TestFocusRing::focusedControlShowsTheRing_data()
{
    QTest::addColumn<int>("control");
    controls.clear();
    for (QWidget *window : { static_cast<QWidget *>(login.data()), static_cast<QWidget *>(&main->window),
                             static_cast<QWidget *>(box.data()) }) {
        for (QWidget *widget : window->findChildren<QWidget *>()) {
            if (!takesTabFocus(widget) || !widget->isEnabled())
                continue;
            showPagesOf(widget);
            if (!widget->isVisibleTo(window))
                continue;
            QTest::addRow("%s: %s %d", window->metaObject()->className(), qPrintable(describe(widget)),
                          int(controls.size()))
                << int(controls.size());
            controls.append(widget);
        }
    }
    // Among them the controls whose own sheets kept the windows' rings away.
    QStringList names;
    for (const QPointer<QWidget> &control : qAsConst(controls))
        names << control->objectName();
    // So are the login window's site links, the message center's filter buttons
    // and its column of lists, whose column's sheet styles them.
    for (const char *styled :
         { "pushButton_31", "pushButton_21", "pushButton_34", "cbRcsPause", "pushButton_42", "xlbtn",
           "lineEdit", "pushButton_default", "pushButton_4", "pushButton_6", "pushButton_7", "pushButton_38",
           "pushButton_37", "pushButton_36", "pushButton_chtab1", "pushButton_chtab2" })
        QVERIFY2(names.contains(QLatin1String(styled)), styled);
}

void TestFocusRing::focusedControlShowsTheRing()
{
    QFETCH(int, control);
    QWidget *widget = controls.at(control);
    QVERIFY2(widget, "the control is gone");
    QWidget *window = widget->window();
    showPagesOf(widget);
    QApplication::setActiveWindow(window);
    QVERIFY(QTest::qWaitForWindowActive(window));
    window->setFocus();
    QVERIFY(!widget->hasFocus());
    const QImage before = widget->grab().toImage();
    QVERIFY(ringPixels(before) < widget->width() + widget->height());

    // As Tab gives it: the window then shows focus as keyboard users see it.
    widget->setFocus(Qt::TabFocusReason);
    window->setAttribute(Qt::WA_KeyboardFocusChange);
    QVERIFY(widget->hasFocus());
    const QImage focused = widget->grab().toImage();
    // A ring along the edges: at least half of a one-pixel line around it.
    QVERIFY2(ringPixels(focused) >= widget->width() + widget->height(),
             qPrintable(QStringLiteral("%1 ring pixels on %2x%3")
                            .arg(ringPixels(focused))
                            .arg(widget->width())
                            .arg(widget->height())));

    // The ring leaves a button's text the room it needs.
    if (auto *button = qobject_cast<QPushButton *>(widget); button && !button->text().isEmpty()) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        const QRect inside = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const int needed = button->fontMetrics().horizontalAdvance(button->text().remove(QLatin1Char('&')));
        QVERIFY2(needed <= inside.width(),
                 qPrintable(QStringLiteral("%1 px of text in %2 px: %3")
                                .arg(needed)
                                .arg(inside.width())
                                .arg(button->text())));
    }

    window->setFocus();
    QVERIFY(!widget->hasFocus());
    QCOMPARE(widget->grab().toImage(), before);
}

QTEST_MAIN(TestFocusRing)
#include "tst_focusring.moc"
