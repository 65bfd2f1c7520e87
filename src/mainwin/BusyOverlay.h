#pragma once

#include <QFrame>
#include <QLabel>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QRect>

class QMovie;

// A stoppable busy overlay: a frame laid over a page, with a box in its middle that
// holds an animation, a progress text and a stop button. Long loops drive it:
//
//     overlay->begin();
//     for (...) {
//         if (overlay->stopRequested())
//             break;
//         overlay->setProgress(QStringLiteral("%1/%2").arg(i + 1).arg(n));
//         ...
//     }
//     overlay->end();
//
// The stop request is the dynamic property "mustStop" (int) of the stop button, so
// code that only has the button can still read it.
class BusyOverlay : public QObject
{
    Q_OBJECT

public:
    BusyOverlay(QFrame *frame, QWidget *box, QLabel *animationLabel, QLabel *progressLabel,
                QPushButton *stopButton, QObject *parent = nullptr);
    ~BusyOverlay() override;

    static const char *const StopProperty;

    // Shows the frame and the stop button, clears the stop request and, on first
    // use, starts the animation and wires the stop button.
    void begin();
    // True once the user pressed the stop button during this run.
    bool stopRequested() const;
    void setProgress(const QString &text);
    void end();

    // Lays the frame over the given area of its parent and centres the box in it,
    // leaving reservedBottom pixels free below the box's area.
    void placeOver(const QRect &area, int reservedBottom = 0);
    // Starts the animation alone, for overlays that are shown without the stop button.
    void startAnimation();

    QFrame *frame() const { return frameWidget; }
    QPushButton *stopButton() const { return stop; }
    QLabel *progressLabel() const { return progress; }
    bool animationStarted() const { return movie != nullptr; }

private:
    void requestStop();

    QPointer<QFrame> frameWidget;
    QPointer<QWidget> box;
    QPointer<QLabel> animation;
    QPointer<QLabel> progress;
    QPointer<QPushButton> stop;
    QMovie *movie = nullptr;
    bool stopWired = false;
};
