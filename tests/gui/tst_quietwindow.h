#pragma once

#include "MainWindow2.h"
#include "MainWindow2Form.h"

#include <QtTest>

// A main window that is shown without the initialisation that follows a sign-in
// (that one talks to the service; the sign-in tests cover it).
struct QuietWindow
{
    QuietWindow()
    {
        window.firstShowPending = false;
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }
    MainWindow2 window;
    bool exposed = false;
    MainWindow2Form *ui() { return window.ui; }
};
