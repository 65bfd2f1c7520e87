/*
 * Links each widget to the last non-null one before it, so gaps don't break the chain.
 */
#include "FocusOrder.h"

#include <QWidget>

void FocusOrder::chain(const QList<QWidget *> &widgets)
{
    QWidget *previous = nullptr;
    for (QWidget *widget : widgets) {
        if (!widget)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}
