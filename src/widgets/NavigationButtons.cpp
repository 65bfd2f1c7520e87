/*
 * Gives marked buttons an accessible interface whose press is a real click, and a shortcut in
 * their window. setUp puts a property on each button; the factory, installed once for the program,
 * looks for that property when Qt asks for an interface. The shortcut's text is kept on the button
 * as a second property, from which the interface reads it back.
 */
#include "NavigationButtons.h"

#include <QAbstractButton>
#include <QAccessibleWidget>
#include <QKeySequence>
#include <QShortcut>

namespace {

const char *const NavigationProperty = "zonaryNavigation";
// The shortcut that presses a navigation button, as the user reads it.
const char *const ShortcutProperty = "zonaryShortcut";

class NavigationButtonInterface : public QAccessibleWidget
{
public:
    explicit NavigationButtonInterface(QAbstractButton *button)
        : QAccessibleWidget(button, QAccessible::PageTab)
    { }

    // The button's caption stands in only when no accessible name is found, so a name set on
    // purpose wins.
    QString text(QAccessible::Text t) const override
    {
        const QString own = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && own.isEmpty())
            return button()->text().trimmed();
        if (t == QAccessible::Accelerator)
            return button()->property(ShortcutProperty).toString();
        return own;
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = button()->isChecked();
        s.selectable = true;
        s.selected = button()->isChecked();
        return s;
    }

    QStringList actionNames() const override
    {
        if (!button()->isEnabled())
            return {};
        return { pressAction() };
    }

    void doAction(const QString &name) override
    {
        if (name == pressAction() && button()->isEnabled())
            button()->click();
    }

    QStringList keyBindingsForAction(const QString &name) const override
    {
        const QString keys = button()->property(ShortcutProperty).toString();
        if (name == pressAction() && !keys.isEmpty())
            return { keys };
        return {};
    }

private:
    QAbstractButton *button() const { return static_cast<QAbstractButton *>(object()); }
};

// Null leaves the object to the other factories, so unmarked buttons keep their usual interface.
QAccessibleInterface *navigationFactory(const QString &, QObject *object)
{
    auto *button = qobject_cast<QAbstractButton *>(object);
    if (button && button->property(NavigationProperty).toBool())
        return new NavigationButtonInterface(button);
    return nullptr;
}

} // namespace

void NavigationButtons::setUp(const QList<QAbstractButton *> &buttons)
{
    static const bool installed = [] {
        QAccessible::installFactory(navigationFactory);
        return true;
    }();
    Q_UNUSED(installed)
    for (int i = 0; i < buttons.size(); ++i) {
        QAbstractButton *button = buttons.at(i);
        button->setProperty(NavigationProperty, true);
        // An interface made for the button before (while its form was set up) is
        // the plain button's: it goes, and the next query makes the navigation one.
        QAccessibleInterface *made = QAccessible::queryAccessibleInterface(button);
        if (made && !dynamic_cast<NavigationButtonInterface *>(made))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        // The digits 1 to 9 serve the indexes 0 to 8: the third button gets Alt+3. A tenth button
        // is still marked above, but gets no shortcut and no tool tip here.
        if (i >= 9)
            continue;
        const QKeySequence keys(Qt::ALT | (Qt::Key_1 + i));
        const QString shown = keys.toString(QKeySequence::NativeText);
        button->setProperty(ShortcutProperty, shown);
        button->setToolTip(QStringLiteral("%1 (%2)").arg(button->text().trimmed(), shown));
        // The window is looked up now, so the button must already sit in its final window. The
        // button is the connection's context: once it is destroyed, the shortcut no longer calls
        // the lambda that holds its pointer.
        auto *shortcut = new QShortcut(keys, button->window());
        shortcut->setContext(Qt::WindowShortcut);
        QObject::connect(shortcut, &QShortcut::activated, button, [button] {
            if (button->isVisible() && button->isEnabled())
                button->click();
        });
    }
}
