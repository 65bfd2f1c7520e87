/*
 * Drives an overlay made of widgets it is handed and holds through guarded pointers, so a step is
 * skipped once its widget is gone. A click on the stop button interrupts nothing: it only sets a
 * flag on the button and changes its text. The working loop has to poll stopRequested and leave by
 * itself, and clicks reach the button only if events are processed between its steps.
 */
#include "BusyOverlay.h"

#include "MovieWhileShown.h"

#include <QFrame>
#include <QLabel>
#include <QMovie>
#include <QPushButton>

const char *const BusyOverlay::StopProperty = "mustStop";

namespace {

const QString AnimationPath = QStringLiteral(":/image/image/712.GIF");
constexpr int AnimationSide = 40;

} // namespace

BusyOverlay::BusyOverlay(QFrame *frame, QWidget *box, QLabel *animationLabel, QLabel *progressLabel,
                         QPushButton *stopButton, QObject *parent)
    : QObject(parent)
    , frameWidget(frame)
    , box(box)
    , animation(animationLabel)
    , progress(progressLabel)
    , stop(stopButton)
{ }

BusyOverlay::~BusyOverlay() = default;

void BusyOverlay::begin()
{
    if (frameWidget)
        frameWidget->show();
    if (stop) {
        stop->show();
        // Cleared at each start, or a press left from an earlier run would end the new loop at its
        // first check.
        stop->setProperty(StopProperty, 0);
        stop->setText(tr("停止"));
    }
    startAnimation();
    // Connected once although begin runs for every job; a second connection would call requestStop
    // twice per click.
    if (!stopWired && stop) {
        stopWired = true;
        connect(stop, &QPushButton::clicked, this, &BusyOverlay::requestStop);
    }
}

bool BusyOverlay::stopRequested() const
{
    return stop && stop->property(StopProperty).toInt() == 1;
}

void BusyOverlay::setProgress(const QString &text)
{
    if (progress)
        progress->setText(text);
}

void BusyOverlay::end()
{
    if (frameWidget)
        frameWidget->hide();
}

void BusyOverlay::placeOver(const QRect &area, int reservedBottom)
{
    if (!frameWidget)
        return;
    frameWidget->setGeometry(area);
    if (box) {
        // With an area 600 high, 100 reserved and a box 200 high, usableHeight is 500 and the
        // box's top lands at 250 - 100 = 150.
        const int usableHeight = area.height() - reservedBottom;
        box->move(area.width() / 2 - box->width() / 2, usableHeight / 2 - box->height() / 2);
    }
    frameWidget->raise();
}

void BusyOverlay::startAnimation()
{
    if (movie || !animation)
        return;
    // The animation belongs to its label and runs while the label is shown.
    movie = new QMovie(AnimationPath, QByteArray(), animation);
    movie->setScaledSize(QSize(AnimationSide, AnimationSide));
    animation->setMovie(movie);
    animation->show();
    MovieWhileShown::attach(movie, animation);
}

void BusyOverlay::requestStop()
{
    if (!stop)
        return;
    stop->setProperty(StopProperty, 1);
    stop->setText(tr("请稍候..."));
}
