/*
 * Lets Return or Enter click the focused push or tool button of a window. install() makes the
 * window both the filter's parent and the object it watches, so the filter lives as long as the
 * window and recognises it by comparing with parent().
 */
#include "ButtonKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QToolButton>

namespace {

// A key a button leaves unhandled travels up to its window, where this filter
// sees it.
class EnterPresses : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || watched != parent())
            return QObject::eventFilter(watched, event);
        const auto *key = static_cast<QKeyEvent *>(event);
        // The Enter key of the keypad carries KeypadModifier, which must not count as a modifier
        // here.
        const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || modifiers != Qt::NoModifier
            || key->isAutoRepeat())
            return QObject::eventFilter(watched, event);
        QWidget *focused = QApplication::focusWidget();
        auto *button = qobject_cast<QAbstractButton *>(focused);
        if (!button || (!qobject_cast<QPushButton *>(button) && !qobject_cast<QToolButton *>(button))
            || button->window() != watched || !button->isVisible() || !button->isEnabled())
            return QObject::eventFilter(watched, event);
        // Handlers of the click may delete the window and this filter with it, so no member is
        // used afterwards.
        button->click();
        return true;
    }
};

} // namespace

void ButtonKeys::install(QWidget *window)
{
    window->installEventFilter(new EnterPresses(window));
}
