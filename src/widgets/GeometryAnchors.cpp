/*
 * Moves and stretches registered widgets by their share of the space a window has gained over its
 * default size. The constructor and addColumn() install this object as an event filter; a window
 * resize then runs apply(), and a table resize widens its registered columns. Places are computed
 * from the registered geometry, not the current one, so rounding does not add up over many
 * resizes.
 */
#include "GeometryAnchors.h"

#include <QEvent>
#include <QTableWidget>
#include <QWidget>
#include <cmath>

GeometryAnchors::GeometryAnchors(QWidget *window, QSize defaultSize)
    : QObject(window)
    , window(window)
    , defaultSize(defaultSize)
{
    window->installEventFilter(this);
}

void GeometryAnchors::add(QWidget *widget, Share share)
{
    // The geometry is read at this moment, so the window must still have its default layout.
    if (widget)
        anchors.append({ widget, widget->geometry(), share });
}

void GeometryAnchors::add(const QList<QWidget *> &widgets, Share share)
{
    for (QWidget *widget : widgets)
        add(widget, share);
}

void GeometryAnchors::addColumn(QTableWidget *table, int column, int baseWidth)
{
    if (!table)
        return;
    columns.append({ table, table->width(), column, baseWidth });
    table->installEventFilter(this);
}

void GeometryAnchors::apply()
{
    // A window is never laid out smaller than its default size.
    const int dx = qMax(0, window->width() - defaultSize.width());
    const int dy = qMax(0, window->height() - defaultSize.height());
    // Rounds to whole pixels: a share of 0.5 of 5 extra pixels gives 3.
    const auto part = [](double share, int extra) { return int(std::lround(share * extra)); };
    for (const Anchor &anchor : qAsConst(anchors)) {
        if (!anchor.widget)
            continue;
        const Share &s = anchor.share;
        const QRect place(anchor.base.x() + part(s.moveX, dx), anchor.base.y() + part(s.moveY, dy),
                          anchor.base.width() + part(s.growX, dx), anchor.base.height() + part(s.growY, dy));
        if (anchor.widget->geometry() != place)
            anchor.widget->setGeometry(place);
    }
}

bool GeometryAnchors::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize) {
        if (watched == window) {
            apply();
        } else {
            for (const Column &c : qAsConst(columns)) {
                // With a base width of 120 and a table grown from 400 to 460, the column becomes
                // 180 wide.
                if (c.table == watched)
                    c.table->setColumnWidth(c.column, c.baseWidth + qMax(0, c.table->width() - c.tableWidth));
            }
        }
    }
    return QObject::eventFilter(watched, event);
}
