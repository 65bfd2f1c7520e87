#pragma once

#include <QList>

class QAbstractButton;

// The buttons of a window's navigation column: checkable buttons, one per page,
// that show their page when clicked.
//
// Assistive technology presses them as a click does (a checkable button's own
// accessible action would only tick it, without showing its page), and Alt+1,
// Alt+2, ... press them from the keyboard, in their order; each tool tip names
// its shortcut.
namespace NavigationButtons {

void setUp(const QList<QAbstractButton *> &buttons);

} // namespace NavigationButtons
