#pragma once

#include <QString>

class QPushButton;
class QWidget;

// The ring a control shows while it has the keyboard focus. The windows' style
// sheets draw it for the controls they style alone; a control with a style sheet
// of its own does not take those rules (its own sheet wins whatever the
// selectors), so the rule goes into its own sheet the first time it takes the
// focus. The rule matches only the focused state: the control looks as before
// whenever it does not have the focus.
namespace FocusRing {

// The ring's colour, as the style sheets write it.
constexpr const char *Colour = "#0b5fa5";

// Watches the application's focus changes (once per process; later calls do
// nothing).
void install();

// The rule that `widget` needs for the ring, empty for a control without a ring
// (not a button, check box, combo box, field or text area, or one that takes no
// focus by Tab). Tables show their focus by the frame of their current row.
QString ruleFor(const QWidget *widget);

// Gives `widget` its ring now, when it has a style sheet of its own without it.
void add(QWidget *widget);

// For a button that a layout sizes to its text under a window's rule without a
// border: padding as wide as the ring, which the ring takes while the button
// has the focus, so that the text keeps its room then.
void keepTextRoom(QPushButton *button);

} // namespace FocusRing
