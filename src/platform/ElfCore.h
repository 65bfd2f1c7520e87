#pragma once

// Writes an ELF core file of the running process from inside a fatal-signal
// handler (Linux, x86-64). Everything the writer needs at crash time is prepared
// beforehand by prepareElfCore(); writeElfCore() itself only makes system calls
// and touches memory reserved in advance, so it is async-signal-safe.
//
// The core holds:
//  - NT_PRSTATUS with the crashing thread's registers (from the signal context),
//    NT_PRFPREG, NT_PRPSINFO, NT_SIGINFO;
//  - NT_AUXV, read at preparation time (it does not change for the process's life);
//  - NT_FILE, the files mapped into the process;
//  - one PT_LOAD per mapping of /proc/self/smaps. Contents are written for the
//    memory a debugger cannot find elsewhere: anonymous memory, private file
//    mappings that have private (copied-on-write) pages, and shared memory
//    objects. Unchanged file contents (program text, read-only data) are left out
//    and read by the debugger from the files themselves, as the kernel's own core
//    dumps do by default. Mappings marked "do not dump" (sanitizer shadow memory)
//    and I/O mappings are never read.
//
// Other threads keep running while the core is written and their registers are
// not part of it: the core shows the crashing thread only.

#include <csignal>

// Whether this build can write cores at all (x86-64 Linux).
bool elfCoreSupported();

// Reserves the writer's scratch memory and reads the parts of /proc/self that do
// not change. Call once, outside any signal handler. False when the core writer
// cannot work in this process.
bool prepareElfCore();

// Writes the core for the signal being handled to fd, from offset 0, and sets the
// file's size. The context is the handler's third argument. Async-signal-safe.
// Returns false when nothing usable could be written.
bool writeElfCore(int fd, int signo, const siginfo_t *info, const void *context);
