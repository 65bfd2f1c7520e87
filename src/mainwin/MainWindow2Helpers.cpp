// Helpers that every page uses: the transient notice, the flashing of an invalid
// field, the hover handling of table and line-menu buttons, and the 500 ms poll.
#include "Clock.h"
#include "DomainListPage.h"
#include "MainWindow2.h"
#include "MainWindow2Form.h"
#include "PlainText.h"

#include <QCursor>
#include <QEvent>
#include <QPointer>
#include <QTime>
#include <QToolTip>

namespace {

constexpr int ToastMsPerCharacter = 250;
constexpr int ToastShortestMs = 1000;
constexpr int ToastLongestMs = 15000;
// The poll hides a notice that somehow outlived its own timer.
constexpr int ToastForgottenMs = 16000;
const char *const ToastTimeProperty = "vtime";

constexpr int FlashSteps = 12;
constexpr int FlashStepMs = 150;
const QString FlashStyle = QStringLiteral("border:2px solid #f00");

const QString HoverColourMarker = QStringLiteral("/*oqsscolor*/");
const QString HoverColourOn = QStringLiteral("\nQPushButton{color:#1eb6f6;}/*oqsscolor*/\n");
const QString HoverColourOff = QStringLiteral("\nQPushButton{color:#323232;}/*oqsscolor*/\n");

QString withoutHoverColour(const QString &styleSheet)
{
    QStringList kept;
    for (const QString &part : styleSheet.split(QLatin1Char('\n'))) {
        if (!part.isEmpty() && !part.contains(HoverColourMarker))
            kept << part;
    }
    return kept.join(QLatin1Char('\n'));
}

} // namespace

int MainWindow2::toastAge(const QTime &shown, const QTime &now)
{
    constexpr int MsPerDay = 24 * 60 * 60 * 1000;
    const int elapsed = shown.msecsTo(now);
    return elapsed < 0 ? elapsed + MsPerDay : elapsed;
}

int MainWindow2::toastDuration(const QString &text)
{
    const int duration = ToastMsPerCharacter * text.size();
    if (duration <= 0)
        return ToastShortestMs;
    return qMin(duration, ToastLongestMs);
}

void MainWindow2::showToast(const QString &text)
{
    const int duration = toastDuration(text);
    ui->frame_msgtt->show();
    ui->frame_msgtt->setProperty(ToastTimeProperty, Clock::timeOfDay());
    PlainText::setMessage(ui->label_msgtt, text);
    ui->label_msgtt->adjustSize();

    const QRect pages = ui->stackedWidget->geometry();
    const QSize label = ui->label_msgtt->size();
    const int x = pages.left() + (pages.width() - label.width()) / 2 + ui->widget_3->width() / 2;
    const int y = pages.top() + (pages.height() - label.height()) / 2;
    ui->frame_msgtt->setGeometry(x, y, label.width(), label.height());
    ui->frame_msgtt->raise();

    Clock::singleShot(duration, this, [this, duration]() {
        const QTime shown = ui->frame_msgtt->property(ToastTimeProperty).toTime();
        // A newer notice took the frame over; its own timer hides it.
        if (toastAge(shown, Clock::timeOfDay()) < 0.8 * duration)
            return;
        ui->frame_msgtt->hide();
    });
}

void MainWindow2::hideExpiredToast()
{
    if (!ui->frame_msgtt->isVisible())
        return;
    const QTime shown = ui->frame_msgtt->property(ToastTimeProperty).toTime();
    if (toastAge(shown, Clock::timeOfDay()) > ToastForgottenMs)
        ui->frame_msgtt->hide();
}

void MainWindow2::flashInvalid(QWidget *w)
{
    if (!w)
        return;
    const QString original = w->styleSheet();
    const QPointer<QWidget> field(w);
    const QPointer<QObject> parent(w->parent());
    for (int step = 0; step < FlashSteps; ++step) {
        Clock::singleShot(step * FlashStepMs, this, [field, parent, original, step]() {
            // The field may have been deleted or moved elsewhere since.
            if (!field || !parent || !parent->children().contains(field.data()))
                return;
            field->setStyleSheet(step % 2 == 0 ? FlashStyle : original);
        });
    }
}

bool MainWindow2::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    const bool entering = type == QEvent::HoverEnter || type == QEvent::HoverMove;
    const bool leaving = type == QEvent::HoverLeave || type == QEvent::Leave;
    if (!entering && !leaving)
        return QObject::eventFilter(watched, event);

    for (QPushButton *button : qAsConst(nameButtons)) {
        // A button with a tool tip of its own (a name and its ASCII form) shows that.
        if (button == watched && entering)
            QToolTip::showText(
                QCursor::pos() + QPoint(10, 10),
                button->toolTip().isEmpty() ? PlainText::toolTip(button->text()) : button->toolTip(), button);
    }
    for (QWidget *widget : qAsConst(lineSubButtons)) {
        if (widget != watched)
            continue;
        // Every move re-applies the colour; dropping the previous one first keeps
        // the style sheet from growing while the mouse rests on the button.
        const QString base = withoutHoverColour(widget->styleSheet());
        widget->setStyleSheet(base + (entering ? HoverColourOn : HoverColourOff));
    }
    return QObject::eventFilter(watched, event);
}

void MainWindow2::slot_scro()
{
    domainList->pollDomainTable();
    hideExpiredToast();
}
