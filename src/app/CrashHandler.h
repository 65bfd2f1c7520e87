#pragma once

// Installs the process's crash handler. Called once by the login window while it
// is being constructed.
void installCrashHandler();
