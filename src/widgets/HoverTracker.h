#pragma once

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <functional>

class QWidget;

// Follows the mouse cursor over one widget and everything inside it (cell
// widgets of a table's viewport included) from the mouse events the window
// system sends, and calls back with the cursor's global position whenever it
// may point at something else: the cursor moved, entered or left, or the
// caller says the content moved under a resting cursor (refresh()).
//
// Nothing is polled: a resting cursor costs nothing, which matters on X, where
// asking for the pointer's position is a round trip to the server. Events for
// children without mouse tracking are seen through an application event filter,
// since Qt hands those to application filters only.
class HoverTracker : public QObject
{
    Q_OBJECT

public:
    // `moved` gets the cursor's global position while it is over `area`;
    // `left` is called once when it leaves.
    HoverTracker(QWidget *area, std::function<void(const QPoint &globalPos)> moved,
                 std::function<void()> left, QObject *parent = nullptr);
    ~HoverTracker() override;

    // Calls `moved` again with the last known position when the cursor is over
    // the area, e.g. after the content under it scrolled or was rebuilt.
    void refresh();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool isInArea(QObject *object) const;
    void moveTo(const QPoint &globalPos);
    void leave();

    QPointer<QWidget> area;
    std::function<void(const QPoint &)> moved;
    std::function<void()> left;
    QPoint lastGlobalPos;
    bool inside = false;
};
