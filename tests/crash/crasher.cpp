// A program that installs the crash handler and then crashes on purpose, in the
// way named by its one argument. tst_crashhandler runs it and reads the dump.
//
// Before crashing it prints two lines to stdout:
//   cwd-writable: 0|1   whether it may create files in its working directory
//   note: <text>        a heap string the dump must contain (crashNote)

#include "CrashHandler.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

// Read back from the dump by the test, through gdb.
char *crashNote = nullptr;

volatile int crashSink = 0;
volatile bool keepRecursing = true;

// A page that exists but cannot be touched: an ordinary invalid access that the
// sanitizers do not intercept before the hardware does.
volatile int *inaccessiblePage()
{
    return static_cast<volatile int *>(mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
}

__attribute__((noinline)) void crashWithSegv()
{
    *inaccessiblePage() = 42;
}

__attribute__((noinline)) void crashWithAbort()
{
    std::abort();
}

__attribute__((noinline)) void crashWithBus()
{
    // Reading a mapped page beyond the end of an empty file.
    const int fd = memfd_create("empty", 0);
    void *page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 0);
    crashSink = *static_cast<volatile int *>(page);
}

__attribute__((noinline)) void crashWithIll()
{
    __builtin_trap();
}

__attribute__((noinline, no_sanitize("undefined"))) void crashWithFpe()
{
    // Both operands are read at run time: GCC turns 1 / x into a comparison.
    volatile int dividend = 7;
    volatile int zero = 0;
    crashSink = dividend / zero;
}

__attribute__((noinline)) int overflowStack(int depth)
{
    volatile char frame[2048];
    frame[0] = char(depth);
    if (keepRecursing)
        return overflowStack(depth + 1) + frame[0];
    return frame[0];
}

__attribute__((noinline)) void segvOnWorkerThread()
{
    *inaccessiblePage() = 43;
}

__attribute__((noinline)) void crashOnWorkerThread()
{
    std::thread worker(segvOnWorkerThread);
    worker.join();
}

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s segv|abort|bus|ill|fpe|stack|thread\n", argv[0]);
        return 2;
    }
    const std::string note = "pid " + std::to_string(getpid()) + " crashes with " + argv[1];
    crashNote = strdup(note.c_str());
    std::printf("cwd-writable: %d\nnote: %s\n", access(".", W_OK) == 0 ? 1 : 0, crashNote);
    std::fflush(stdout);

    installCrashHandler();

    const std::string mode = argv[1];
    if (mode == "segv")
        crashWithSegv();
    else if (mode == "abort")
        crashWithAbort();
    else if (mode == "bus")
        crashWithBus();
    else if (mode == "ill")
        crashWithIll();
    else if (mode == "fpe")
        crashWithFpe();
    else if (mode == "stack")
        crashSink = overflowStack(0);
    else if (mode == "thread")
        crashOnWorkerThread();
    std::fprintf(stderr, "no crash for mode %s\n", argv[1]);
    return 3;
}
