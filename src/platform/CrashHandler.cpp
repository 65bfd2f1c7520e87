#include "CrashHandler.h"

#include "CrashReport.h"

#include <QtGlobal>

#if defined(Q_OS_WIN)

// Windows: a top-level unhandled-exception filter that apologises, hides the two
// windows and writes a full-memory minidump, compressed in place with qCompress.
// (Windows builds link the Debug Help library.)

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <QWidget>
#include <dbghelp.h>
#include <windows.h>

#if defined(_MSC_VER)
#pragma comment(lib, "dbghelp.lib")
#endif

namespace {

void hideMainWindows()
{
    // The login window and the main window; this layer does not see their headers.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows) {
        if (window->inherits("MainWindow") || window->inherits("MainWindow2"))
            window->hide();
    }
}

LONG WINAPI crashFilter(EXCEPTION_POINTERS *exception)
{
    const QDateTime crashTime = QDateTime::currentDateTime();
    const QString code = QString::number(quint32(exception->ExceptionRecord->ExceptionCode), 16);

    // Widgets belong to the GUI thread. A crash on another thread gets the system's
    // own message box and leaves the windows alone.
    if (qApp && QThread::currentThread() == qApp->thread()) {
        showCrashApology(code);
        hideMainWindows();
    } else {
        QString text = crashApologyText(code);
        text.replace(QStringLiteral("<br/>"), QStringLiteral("\n"))
            .replace(QStringLiteral("</div>"), QStringLiteral("\n"))
            .remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        MessageBoxW(nullptr, reinterpret_cast<LPCWSTR>(text.trimmed().utf16()),
                    reinterpret_cast<LPCWSTR>(crashApologyTitle().utf16()),
                    MB_OK | MB_ICONERROR | MB_TASKMODAL);
    }

    const QString fileName = crashDumpFileName(crashTime);
    HANDLE file = CreateFileW(reinterpret_cast<LPCWSTR>(fileName.utf16()), GENERIC_READ | GENERIC_WRITE, 0,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return EXCEPTION_EXECUTE_HANDLER;

    MINIDUMP_EXCEPTION_INFORMATION info;
    info.ThreadId = GetCurrentThreadId();
    info.ExceptionPointers = exception;
    info.ClientPointers = TRUE;
    const BOOL dumped = MiniDumpWriteDump(GetCurrentProcess(), GetCurrentProcessId(), file,
                                          MiniDumpWithFullMemory, &info, nullptr, nullptr);
    CloseHandle(file);

    if (dumped) {
        QFile dump(fileName);
        if (dump.open(QIODevice::ReadWrite)) {
            const QByteArray packed = qCompress(dump.readAll());
            dump.resize(0);
            dump.seek(0);
            dump.write(packed);
            dump.close();
        }
    }
    return EXCEPTION_EXECUTE_HANDLER;
}

} // namespace

void installCrashHandler()
{
    SetUnhandledExceptionFilter(crashFilter);
}

#elif defined(Q_OS_LINUX)

// Linux.
//
// At start-up (installCrashHandler): the ELF core writer reserves its memory and
// reads what does not change, an anonymous memory file (memfd) is opened to hold
// the core, an alternate signal stack is set for the installing (GUI) thread, and
// SIGSEGV, SIGBUS, SIGILL, SIGFPE and SIGABRT get onFatalSignal.
//
// On a crash, inside the signal handler, only async-signal-safe work is done:
//  1. The first crashing thread claims the report; any other thread that crashes
//     meanwhile parks until the process ends. All five handlers go back to the
//     default action and stay blocked while the handler runs, so a fault inside the
//     handler ends the process at once instead of re-entering it.
//  2. The time of the crash is read (CLOCK_REALTIME).
//  3. The ELF core is written to the memfd.
//  4. A helper process is started with a raw clone (the C library's fork() runs
//     at-fork handlers that take the allocator's locks, which a crash inside malloc
//     may hold) and immediately exec()s this same executable (/proc/self/exe, which
//     works even if the file was replaced since) with the memfd, the time and the
//     signal in ZONARY_CRASH_REPORT. The executable notices the variable before
//     main() and any static initialiser of the program runs (crashReportEntry) and
//     does the rest as an ordinary, freshly started process: it formats the local
//     time of day into the file name, compresses the core with qCompress into the
//     working directory and, where a display exists, starts a detached process
//     that shows the apology box. A separate process means nothing of the crashed
//     process's heap, locks or Qt state is trusted after the crash, and no second
//     program has to be shipped and found.
//  5. The crashed process waits for the helper (bounded), so that the file is
//     complete when the process's exit is reported, then raises the signal again
//     with the default action: the exit status reports the original signal.
//
// The alternate stack belongs to the GUI thread, so a stack overflow there is
// reported like any other crash; a stack overflow on another thread leaves the
// handler no stack to run on, and the kernel ends the process without a dump.
//
// The apology box never holds up the crashed process, which ends while the box is
// still shown (its windows go with it). Without a display (no DISPLAY or
// WAYLAND_DISPLAY, or the offscreen, minimal or vnc platform) there is no box.
//
// Sanitizer builds: the sanitizers install handlers for some of these signals
// too. installCrashHandler replaces them (the runtime allows user handlers by
// default); a run that must keep the sanitizer's own report of a fault can set
// ASAN_OPTIONS=allow_user_segv_handler=0. The runtime marks its shadow memory
// "do not dump", which the core writer honours.

#include "ElfCore.h"

#include <QApplication>
#include <QDateTime>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int FatalSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };
constexpr char ReportVariable[] = "ZONARY_CRASH_REPORT";
constexpr std::size_t AltStackSize = 256 * 1024;
// How long the crashed process waits for the helper before it ends anyway. The
// helper goes on by itself after that (it holds its own reference to the core).
constexpr long HelperWaitSeconds = 120;

int g_coreFd = -1;
std::atomic<long> g_reportingThread { 0 };
// "ZONARY_CRASH_REPORT=<fd>:<ms since the epoch>:<signal>", built at crash time.
char g_reportSetting[128];

// ---- in the signal handler

char *appendText(char *out, const char *text)
{
    while (*text)
        *out++ = *text++;
    return out;
}

char *appendNumber(char *out, long long value)
{
    if (value < 0) {
        *out++ = '-';
        value = -value;
    }
    char digits[24];
    int n = 0;
    do {
        digits[n++] = char('0' + value % 10);
        value /= 10;
    } while (value > 0);
    while (n > 0)
        *out++ = digits[--n];
    return out;
}

void restoreDefaultActions()
{
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    for (int s : FatalSignals)
        sigaction(s, &dfl, nullptr);
}

[[noreturn]] void raiseAgain(int signo)
{
    struct sigaction dfl;
    std::memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signo, &dfl, nullptr);
    syscall(SYS_tgkill, syscall(SYS_getpid), syscall(SYS_gettid), signo);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signo);
    sigprocmask(SIG_UNBLOCK, &set, nullptr); // the pending signal is delivered here
    _exit(128 + signo); // not reached: the default action of these signals ends the process
}

// In the freshly cloned child: exec the report helper. Async-signal-safe only.
[[noreturn]] void execReportHelper()
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (g_coreFd >= 0)
        fcntl(g_coreFd, F_SETFD, 0); // let the helper inherit the core

    std::size_t count = 0;
    while (environ && environ[count])
        ++count;
    void *memory = mmap(nullptr, (count + 2) * sizeof(char *), PROT_READ | PROT_WRITE,
                        MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        _exit(127);
    char **env = static_cast<char **>(memory);
    std::size_t n = 0;
    const std::size_t prefixLength = sizeof ReportVariable - 1;
    for (std::size_t i = 0; i < count; ++i) {
        if (std::strncmp(environ[i], ReportVariable, prefixLength) == 0 && environ[i][prefixLength] == '=')
            continue;
        env[n++] = environ[i];
    }
    env[n++] = g_reportSetting;
    env[n] = nullptr;

    char name[] = "zonary-crash-report";
    char *argv[] = { name, nullptr };
    execve("/proc/self/exe", argv, env);
    _exit(127);
}

void runReportHelper(const timespec &crashTime, int signo)
{
    char *p = appendText(g_reportSetting, ReportVariable);
    *p++ = '=';
    p = appendNumber(p, g_coreFd);
    *p++ = ':';
    p = appendNumber(p, (long long)crashTime.tv_sec * 1000 + crashTime.tv_nsec / 1000000);
    *p++ = ':';
    p = appendNumber(p, signo);
    *p = '\0';

    // A plain fork (no shared memory, no at-fork handlers): flags = SIGCHLD only.
    const long pid = syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
    if (pid == 0)
        execReportHelper();
    if (pid < 0)
        return;

    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid_t(pid), &status, WNOHANG);
        if (done == pid_t(pid) || (done < 0 && errno != EINTR))
            return; // finished, or reaped by someone else
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        if (now.tv_sec - start.tv_sec >= HelperWaitSeconds)
            return;
        const timespec tick { 0, 5 * 1000 * 1000 };
        nanosleep(&tick, nullptr);
    }
}

void onFatalSignal(int signo, siginfo_t *info, void *context)
{
    const long self = syscall(SYS_gettid);
    long expected = 0;
    if (!g_reportingThread.compare_exchange_strong(expected, self)) {
        // Another thread is reporting its crash and will end the process.
        if (expected != self) {
            for (;;)
                pause();
        }
        raiseAgain(signo);
    }
    restoreDefaultActions();

    timespec crashTime;
    clock_gettime(CLOCK_REALTIME, &crashTime);
    if (g_coreFd >= 0 && !writeElfCore(g_coreFd, signo, info, context))
        syscall(SYS_ftruncate, g_coreFd, 0); // a broken core is no better than none
    runReportHelper(crashTime, signo);
    raiseAgain(signo);
}

// ---- in the report helper (an ordinary process)

QString signalCode(int signo)
{
    const char *abbreviation = sigabbrev_np(signo);
    const QString name
        = abbreviation ? QStringLiteral("SIG") + QString::fromLatin1(abbreviation) : QStringLiteral("signal");
    return QStringLiteral("%1 (%2)").arg(name).arg(signo);
}

bool displayAvailable()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal") || platform.startsWith("vnc"))
        return false;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Shows the apology box from a detached process, so that nobody waits for it.
void showApologyDetached(int signo)
{
    const pid_t pid = fork();
    if (pid != 0)
        return;
    setsid();
    const int null = open("/dev/null", O_RDWR);
    if (null >= 0) {
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
    }
    static int argc = 1;
    static char name[] = "zonary";
    static char *argv[] = { name, nullptr };
    QApplication app(argc, argv);
    showCrashApology(signalCode(signo));
    _exit(0);
}

// Exit status 0 when the dump file was written.
int runCrashReport(int fd, qint64 msecsSinceEpoch, int signo)
{
    int status = 1;
    struct stat info;
    if (fd >= 0 && fstat(fd, &info) == 0 && info.st_size > 0) {
        void *core = mmap(nullptr, std::size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
        if (core != MAP_FAILED) {
            const QString fileName = crashDumpFileName(QDateTime::fromMSecsSinceEpoch(msecsSinceEpoch));
            if (writeCompressedDump(fileName, static_cast<const char *>(core), info.st_size))
                status = 0;
            munmap(core, std::size_t(info.st_size));
        }
    }
    if (fd >= 0)
        close(fd);
    if (displayAvailable())
        showApologyDetached(signo);
    return status;
}

// Runs before main() and before the program's own static initialisers (the
// priority puts it first among this executable's constructors); does nothing unless
// this process was started as the report helper.
__attribute__((constructor(101))) void crashReportEntry()
{
    const char *setting = std::getenv(ReportVariable);
    if (!setting)
        return;
    char *end = nullptr;
    const long fd = std::strtol(setting, &end, 10);
    const long long msecs = (*end == ':') ? std::strtoll(end + 1, &end, 10) : 0;
    const long signo = (*end == ':') ? std::strtol(end + 1, &end, 10) : 0;
    if (*end != '\0' || signo <= 0)
        _exit(2);
    unsetenv(ReportVariable);
    _exit(runCrashReport(int(fd), msecs, int(signo)));
}

} // namespace

void installCrashHandler()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;

    if (elfCoreSupported() && prepareElfCore()) {
        g_coreFd = memfd_create("zonary-core", MFD_CLOEXEC);
        if (g_coreFd < 0)
            g_coreFd = open("/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    }

    void *stack = mmap(nullptr, AltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (stack != MAP_FAILED) {
        stack_t altStack;
        altStack.ss_sp = stack;
        altStack.ss_flags = 0;
        altStack.ss_size = AltStackSize;
        sigaltstack(&altStack, nullptr);
    }

    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_sigaction = onFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int s : FatalSignals)
        sigaddset(&action.sa_mask, s);
    for (int s : FatalSignals)
        sigaction(s, &action, nullptr);
}

#else

void installCrashHandler()
{
    // No crash handler on this platform: a crash ends the process the usual way.
}

#endif
