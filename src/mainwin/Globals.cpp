/*
 * Defines both window pointers, which are null until they are assigned.
 */
#include "Globals.h"

MainWindow *g_loginWindow = nullptr;
MainWindow2 *g_mainWindow = nullptr;
