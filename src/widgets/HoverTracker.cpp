/*
 * Turns application-wide mouse events into moved and left callbacks for one area. eventFilter()
 * picks out the events that concern the area, while moveTo() and leave() keep the inside flag and
 * the last position, which refresh() replays.
 */
#include "HoverTracker.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QWidget>

HoverTracker::HoverTracker(QWidget *area, std::function<void(const QPoint &)> moved,
                           std::function<void()> left, QObject *parent)
    : QObject(parent)
    , area(area)
    , moved(std::move(moved))
    , left(std::move(left))
{
    qApp->installEventFilter(this);
    // A cursor already resting over the area may send no Enter, so the state is taken here; moved
    // is first called by a later event or refresh().
    if (area && area->underMouse()) {
        inside = true;
        lastGlobalPos = QCursor::pos();
    }
}

HoverTracker::~HoverTracker()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

void HoverTracker::refresh()
{
    if (inside && area && area->isVisible())
        moved(lastGlobalPos);
}

bool HoverTracker::isInArea(QObject *object) const
{
    if (!area || !object->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(object);
    return widget == area || area->isAncestorOf(widget);
}

bool HoverTracker::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
        if (isInArea(watched))
            moveTo(static_cast<QMouseEvent *>(event)->globalPos());
        break;
    case QEvent::Enter:
        if (watched == area)
            moveTo(static_cast<QEnterEvent *>(event)->globalPos());
        break;
    case QEvent::Leave:
        // Only the area's own Leave counts, since passing from one child to another does not leave
        // the area.
        if (watched == area)
            leave();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void HoverTracker::moveTo(const QPoint &globalPos)
{
    inside = true;
    lastGlobalPos = globalPos;
    moved(globalPos);
}

void HoverTracker::leave()
{
    if (!inside)
        return;
    // Cleared before the callback, so a refresh() made from inside it does nothing.
    inside = false;
    left();
}
