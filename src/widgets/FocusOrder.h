#pragma once

#include <QList>

class QWidget;

// The order in which Tab moves through a window's controls.
namespace FocusOrder {

// Tab goes from each widget of the list to the next (null entries are left
// out); whatever came after the first widget before comes after the last one.
void chain(const QList<QWidget *> &widgets);

} // namespace FocusOrder
