/*
 * Chooses a window for a dialog to open over and works out the dialog's position there.
 * ownerWindow() passes its candidates through canOwn(), and its result can go straight to
 * centreOver(), which ignores null.
 */
#include "DialogPlacement.h"

#include <QApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

namespace {

bool canOwn(const QWidget *window, const QWidget *except)
{
    if (!window || window == except || !window->isVisible() || window->isMinimized())
        return false;
    // Popups, tool windows and tool tips are top-level widgets too, but are not accepted as
    // owners.
    const Qt::WindowType type = window->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

} // namespace

QWidget *DialogPlacement::ownerWindow(const QWidget *except)
{
    if (QWidget *modal = QApplication::activeModalWidget(); canOwn(modal, except))
        return modal;
    if (QWidget *active = QApplication::activeWindow(); active && canOwn(active->window(), except))
        return active->window();
    QWidget *only = nullptr;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (!canOwn(window, except))
            continue;
        if (only)
            return nullptr;
        only = window;
    }
    return only;
}

void DialogPlacement::centreOver(QWidget *dialog, const QWidget *window)
{
    if (!dialog || !window)
        return;
    QRect target(QPoint(0, 0), dialog->size());
    target.moveCenter(window->frameGeometry().center());

    QScreen *screen = window->screen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        // Left and top are corrected last so that they win when the dialog is larger than the
        // area: 2000 pixels wide on an area from 0 to 1919, it first gets left -80, then 0.
        if (target.right() > area.right())
            target.moveRight(area.right());
        if (target.bottom() > area.bottom())
            target.moveBottom(area.bottom());
        if (target.left() < area.left())
            target.moveLeft(area.left());
        if (target.top() < area.top())
            target.moveTop(area.top());
        // The handle is null until the dialog has a native window.
        if (QWindow *handle = dialog->windowHandle())
            handle->setScreen(screen);
    }
    dialog->move(target.topLeft());
}
