#pragma once

class QWidget;

// Where a dialog without a parent opens: over the window the user is working
// in, on that window's screen, rather than in the middle of the screen.
namespace DialogPlacement {

// The window a new dialog belongs to: the modal dialog in front, else the
// active window, else the one visible top-level window of the program (none
// when several are visible and none of them is active). `except` (the dialog
// itself) is never the answer.
QWidget *ownerWindow(const QWidget *except = nullptr);

// Moves `dialog` (a top-level widget, not shown yet) so that its centre is the
// centre of `window`'s frame, then back inside the available area of
// `window`'s screen where it would stick out. Does nothing without a window.
void centreOver(QWidget *dialog, const QWidget *window);

} // namespace DialogPlacement
