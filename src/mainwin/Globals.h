#pragma once

class MainWindow;
class MainWindow2;

// The two top-level windows. The login window publishes both while it is being
// constructed (main publishes the login window again after creating it); they
// stay valid for as long as the event loop runs.
extern MainWindow *g_loginWindow;
extern MainWindow2 *g_mainWindow;
