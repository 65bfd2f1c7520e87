#pragma once

class QWidget;

// Enter and Return press the focused push button of a window that is not a
// dialog (a dialog's buttons do so by themselves); Space presses any button, as
// Qt's buttons do everywhere.
namespace ButtonKeys {

void install(QWidget *window);

} // namespace ButtonKeys
