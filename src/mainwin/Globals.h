#pragma once

class MainWindow;
class MainWindow2;

// The two top-level windows. The login window publishes both while it is being
// constructed; they stay valid while the event loop runs.
extern MainWindow *g_loginWindow;
extern MainWindow2 *g_mainWindow;
