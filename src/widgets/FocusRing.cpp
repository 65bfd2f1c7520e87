#include "FocusRing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>

namespace {

// Marks the rule in a style sheet, so that it is added once and found again after
// code replaced the sheet.
const QLatin1String Marker("/*focus-ring*/");

class FocusWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType())
            FocusRing::add(static_cast<QWidget *>(watched));
        return QObject::eventFilter(watched, event);
    }
};

QPointer<FocusWatch> watch;

} // namespace

void FocusRing::install()
{
    if (watch || !qApp)
        return;
    watch = new FocusWatch(qApp);
    qApp->installEventFilter(watch);
}

QString FocusRing::ruleFor(const QWidget *widget)
{
    if (!widget || !(widget->focusPolicy() & Qt::TabFocus))
        return QString();
    // A check box's outline is drawn around its text, over its margins, so nothing
    // in it moves; a button's border takes the place of the border it has; a
    // field's border keeps its width and takes the colour.
    QString look;
    if (qobject_cast<const QCheckBox *>(widget) || qobject_cast<const QRadioButton *>(widget))
        look = QStringLiteral("outline:2px solid %1;");
    else if (qobject_cast<const QAbstractButton *>(widget) || qobject_cast<const QComboBox *>(widget))
        look = QStringLiteral("border:2px solid %1;");
    else if (qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QTextEdit *>(widget)
             || qobject_cast<const QPlainTextEdit *>(widget))
        look = QStringLiteral("border-color:%1;");
    else
        return QString();
    // The object name makes the selector outweigh the sheet's own rules, which
    // may name the object as well.
    QString selector = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        selector += QLatin1Char('#') + widget->objectName();
    return QStringLiteral("%1%2:focus{%3}").arg(Marker, selector, look.arg(QLatin1String(Colour)));
}

void FocusRing::add(QWidget *widget)
{
    QString sheet = widget->styleSheet();
    if (sheet.trimmed().isEmpty() || sheet.contains(Marker))
        return;
    const QString rule = ruleFor(widget);
    if (rule.isEmpty())
        return;
    // A sheet of bare declarations is the control's own rule; it keeps that
    // meaning inside a rule for the control.
    if (!sheet.contains(QLatin1Char('{'))) {
        QString selector = QString::fromLatin1(widget->metaObject()->className());
        if (!widget->objectName().isEmpty())
            selector += QLatin1Char('#') + widget->objectName();
        sheet = QStringLiteral("%1{%2}").arg(selector, sheet);
    }
    widget->setStyleSheet(sheet + QLatin1Char('\n') + rule);
}

void FocusRing::keepTextRoom(QPushButton *button)
{
    button->setStyleSheet(QStringLiteral("QPushButton{padding:0 2px;}QPushButton:focus{padding:0;}"));
}
