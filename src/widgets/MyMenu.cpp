/*
 * Adds one reaction to QMenu: a left press on an entry with a submenu triggers that entry as well.
 */
#include "MyMenu.h"

#include <QMouseEvent>

MyMenu::MyMenu(QWidget *parent)
    : QMenu(parent)
{ }

MyMenu::MyMenu(const QString &title, QWidget *parent)
    : QMenu(title, parent)
{ }

MyMenu::~MyMenu() = default;

bool MyMenu::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::MouseButtonPress) {
        auto *press = static_cast<QMouseEvent *>(event);
        if (press->button() == Qt::LeftButton) {
            QAction *entry = actionAt(press->pos());
            // QMenu triggers plain entries itself, so doing it here too would fire them twice.
            if (entry && entry->menu())
                entry->trigger();
        }
    }
    // The press still reaches the menu's own handling.
    return QMenu::eventFilter(watched, event);
}
