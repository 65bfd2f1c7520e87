#include "CrashHandler.h"

void installCrashHandler()
{
    // No crash handler is installed yet: a crash ends the process with the
    // platform's default behaviour. Writing a compressed dump on a crash belongs
    // here.
}
