/*
 * Writes the memory and registers of the running process to a file descriptor as an ELF core on
 * 64-bit x86 Linux; elsewhere the public functions are stubs returning false. prepareElfCore has
 * to run before a crash, since it reserves the scratch memory and captures the name, arguments and
 * auxiliary vector. writeElfCore then parses /proc/self/smaps into a table, computes the file
 * layout from it and writes headers, notes and memory in that order. The headers state sizes
 * before the data is written, so both passes must decide alike. Scratch memory and globals are
 * shared without locking: one dump at a time.
 */
#include "ElfCore.h"

#if defined(__linux__) && defined(__x86_64__)

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/procfs.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <ucontext.h>
#include <unistd.h>

// Everything below runs inside a signal handler once the process has crashed. It
// calls no C library function that takes locks or allocates, and it reaches the
// kernel through syscall() rather than the usual wrappers: in sanitizer builds the
// wrappers (write, read, ...) are intercepted and would check the buffers we hand
// them, and we deliberately hand them every readable byte of the process,
// sanitizer red zones included.

namespace {

constexpr std::size_t PageSize = 4096;
// Scratch layout: the mapping table, the /proc read buffer, the output buffer and
// the pool of mapped-file names. Reserved with MAP_NORESERVE, so pages cost memory
// only once a crash touches them.
constexpr std::size_t MaxMappings = 65534; // e_phnum must stay below PN_XNUM with the note
constexpr std::size_t ReadBufferSize = 64 * 1024;
constexpr std::size_t OutBufferSize = 64 * 1024;
constexpr std::size_t PathPoolSize = 16 * 1024 * 1024;

enum MappingFlag : unsigned {
    MapRead = 1u << 0,
    MapWrite = 1u << 1,
    MapExec = 1u << 2,
    MapShared = 1u << 3,
    MapDontDump = 1u << 4, // VmFlags "dd": madvise(MADV_DONTDUMP), e.g. sanitizer shadow
    MapIo = 1u << 5, // VmFlags "io": device memory, reading may have side effects
    MapPrivatePages = 1u << 6, // "Anonymous:" > 0: copied-on-write pages in a file mapping
    MapInMemory = 1u << 7, // "Rss:" or "Swap:" > 0
    MapFile = 1u << 8, // backed by a file (NT_FILE lists it)
    MapNoRead = 1u << 9, // [vvar] and the like: readable in name only
};

// One entry per recorded smaps header. The range runs from start up to but not including end. The
// name lies in Scratch::paths; pathLength does not count the terminating zero and stays 0 when
// there is no file name or the pool is full.
struct Mapping
{
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t offset;
    std::uint32_t pathOffset;
    std::uint32_t pathLength;
    unsigned flags;
};

struct Scratch
{
    Mapping mappings[MaxMappings];
    char readBuffer[ReadBufferSize];
    char outBuffer[OutBufferSize];
    char paths[PathPoolSize];
};

// Null until prepareElfCore has mapped it; writeElfCore refuses to run without it. Nothing here
// unmaps it again.
Scratch *g_scratch = nullptr;
char g_auxv[8192];
std::size_t g_auxvSize = 0;
char g_fname[16];
char g_psargs[ELF_PRARGSZ];

// ---- raw system calls

long sysRead(int fd, void *buf, std::size_t n)
{
    return syscall(SYS_read, fd, buf, n);
}

long sysPwrite(int fd, const void *buf, std::size_t n, std::uint64_t offset)
{
    // Takes an explicit file offset and leaves the descriptor's own position alone, so Writer
    // keeps track of the position itself and can jump over holes.
    return syscall(SYS_pwrite64, fd, buf, n, offset);
}

int sysOpenRead(const char *path)
{
    return int(syscall(SYS_openat, AT_FDCWD, path, O_RDONLY | O_CLOEXEC));
}

void sysClose(int fd)
{
    syscall(SYS_close, fd);
}

// ---- small helpers that the C library would normally provide

std::size_t cstrLength(const char *s)
{
    std::size_t n = 0;
    while (s[n])
        ++n;
    return n;
}

// Copies from the lowest address upwards, which readMappings relies on when it moves the rest of a
// line to the front of the same buffer.
void copyBytes(void *to, const void *from, std::size_t n)
{
    auto *d = static_cast<unsigned char *>(to);
    const auto *s = static_cast<const unsigned char *>(from);
    for (std::size_t i = 0; i < n; ++i)
        d[i] = s[i];
}

void zeroBytes(void *to, std::size_t n)
{
    auto *d = static_cast<unsigned char *>(to);
    for (std::size_t i = 0; i < n; ++i)
        d[i] = 0;
}

bool startsWith(const char *s, std::size_t n, const char *prefix)
{
    const std::size_t m = cstrLength(prefix);
    if (n < m)
        return false;
    for (std::size_t i = 0; i < m; ++i)
        if (s[i] != prefix[i])
            return false;
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Parses a hexadecimal number at s[*i], advancing *i.
std::uint64_t parseHex(const char *s, std::size_t n, std::size_t *i)
{
    // Stops at the first character that is not a hex digit: from "7f10-8000" it returns 0x7f10 and
    // leaves *i at the dash. Without digits the result is 0 and *i stays put.
    std::uint64_t v = 0;
    while (*i < n && hexDigit(s[*i]) >= 0)
        v = v * 16 + std::uint64_t(hexDigit(s[(*i)++]));
    return v;
}

// Reads the number in a line such as "Rss:      132 kB", here 132. The unit is ignored, as the
// callers just compare with zero. A line without a colon or digits gives 0.
std::uint64_t parseDecimalAfterColon(const char *s, std::size_t n)
{
    std::size_t i = 0;
    while (i < n && s[i] != ':')
        ++i;
    ++i;
    while (i < n && s[i] == ' ')
        ++i;
    std::uint64_t v = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9')
        v = v * 10 + std::uint64_t(s[i++] - '0');
    return v;
}

std::uint64_t alignUp(std::uint64_t v, std::uint64_t a)
{
    return (v + a - 1) / a * a;
}

// Reads a whole small /proc file into buf; returns the byte count (0 on failure).
std::size_t readSmallFile(const char *path, char *buf, std::size_t size)
{
    const int fd = sysOpenRead(path);
    if (fd < 0)
        return 0;
    std::size_t total = 0;
    while (total < size) {
        const long n = sysRead(fd, buf + total, size - total);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        total += std::size_t(n);
    }
    sysClose(fd);
    return total;
}

// ---- /proc/self/smaps

struct MapTable
{
    std::size_t count = 0;
    std::size_t pathBytes = 0;
    bool current = false; // the last header line was recorded
};

void parseHeader(MapTable &t, const char *s, std::size_t n)
{
    // Cleared first so that, when this header is rejected or the table is full, the field lines
    // after it are ignored instead of changing the previous mapping.
    t.current = false;
    if (t.count >= MaxMappings)
        return;
    Mapping &m = g_scratch->mappings[t.count];
    zeroBytes(&m, sizeof m);
    std::size_t i = 0;
    m.start = parseHex(s, n, &i);
    if (i >= n || s[i] != '-')
        return;
    ++i;
    m.end = parseHex(s, n, &i);
    if (i + 5 > n || s[i] != ' ' || m.end <= m.start)
        return;
    ++i;
    if (s[i] == 'r')
        m.flags |= MapRead;
    if (s[i + 1] == 'w')
        m.flags |= MapWrite;
    if (s[i + 2] == 'x')
        m.flags |= MapExec;
    if (s[i + 3] == 's')
        m.flags |= MapShared;
    i += 4;
    while (i < n && s[i] == ' ')
        ++i;
    m.offset = parseHex(s, n, &i);
    // device and inode
    for (int field = 0; field < 2; ++field) {
        while (i < n && s[i] == ' ')
            ++i;
        while (i < n && s[i] != ' ')
            ++i;
    }
    while (i < n && s[i] == ' ')
        ++i;
    // The rest of the line is the name, spaces included. A leading slash means a file; a name such
    // as [heap] is treated as anonymous memory.
    const char *path = s + i;
    const std::size_t pathLength = n - i;
    if (pathLength > 0 && path[0] == '/') {
        m.flags |= MapFile;
        // With the pool full the mapping keeps MapFile but has no name, so it still gets a program
        // header and is left out of NT_FILE.
        if (t.pathBytes + pathLength + 1 <= PathPoolSize) {
            m.pathOffset = std::uint32_t(t.pathBytes);
            m.pathLength = std::uint32_t(pathLength);
            copyBytes(g_scratch->paths + t.pathBytes, path, pathLength);
            g_scratch->paths[t.pathBytes + pathLength] = '\0';
            t.pathBytes += pathLength + 1;
        }
    } else if (startsWith(path, pathLength, "[vvar") || startsWith(path, pathLength, "[vsyscall]")) {
        m.flags |= MapNoRead;
    }
    ++t.count;
    t.current = true;
}

void parseField(MapTable &t, const char *s, std::size_t n)
{
    if (!t.current)
        return;
    Mapping &m = g_scratch->mappings[t.count - 1];
    if (startsWith(s, n, "Rss:") || startsWith(s, n, "Swap:")) {
        if (parseDecimalAfterColon(s, n) > 0)
            m.flags |= MapInMemory;
    } else if (startsWith(s, n, "Anonymous:")) {
        if (parseDecimalAfterColon(s, n) > 0)
            m.flags |= MapPrivatePages;
    } else if (startsWith(s, n, "VmFlags:")) {
        // Index 8 is the first character after "VmFlags:". A match must follow a space, so that it
        // starts a word and does not straddle or end another flag.
        for (std::size_t i = 8; i + 1 < n; ++i) {
            if (s[i] == ' ' || s[i - 1] != ' ')
                continue;
            if (s[i] == 'd' && s[i + 1] == 'd')
                m.flags |= MapDontDump;
            if (s[i] == 'i' && s[i + 1] == 'o')
                m.flags |= MapIo;
        }
    }
}

// 'A' to 'F' count as keys although they are hex digits, so that "Anonymous:" goes to parseField;
// the kernel prints the addresses in lower case.
void parseLine(MapTable &t, const char *s, std::size_t n)
{
    if (n == 0)
        return;
    // Header lines start with the mapping's address; field lines with a capitalised key.
    if (hexDigit(s[0]) >= 0 && !(s[0] >= 'A' && s[0] <= 'F'))
        parseHeader(t, s, n);
    else
        parseField(t, s, n);
}

bool readMappings(MapTable &t)
{
    const int fd = sysOpenRead("/proc/self/smaps");
    if (fd < 0)
        return false;
    char *buf = g_scratch->readBuffer;
    std::size_t have = 0;
    for (;;) {
        const long n = sysRead(fd, buf + have, ReadBufferSize - have);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            parseLine(t, buf, have);
            break;
        }
        // The buffer now holds an unfinished line from the previous read, if there was one,
        // followed by the new data. Complete lines are parsed and the tail is moved to the front
        // for the next read to continue.
        have += std::size_t(n);
        std::size_t lineStart = 0;
        for (std::size_t i = 0; i < have; ++i) {
            if (buf[i] == '\n') {
                parseLine(t, buf + lineStart, i - lineStart);
                lineStart = i + 1;
            }
        }
        if (lineStart == 0 && have == ReadBufferSize) {
            have = 0; // a line longer than the buffer: drop it
            continue;
        }
        copyBytes(buf, buf + lineStart, have - lineStart);
        have -= lineStart;
    }
    sysClose(fd);
    return t.count > 0;
}

// Whether the mapping's contents go into the core.
bool dumpContents(const Mapping &m)
{
    if (!(m.flags & MapRead) || (m.flags & (MapDontDump | MapIo | MapNoRead)))
        return false;
    if (m.start == reinterpret_cast<std::uintptr_t>(g_scratch))
        return false;
    if (!(m.flags & MapFile))
        return true;
    const char *path = g_scratch->paths + m.pathOffset;
    if (m.flags & MapShared) {
        // Shared memory objects hold data of their own; other shared files are on disk.
        return startsWith(path, m.pathLength, "/memfd:") || startsWith(path, m.pathLength, "/dev/shm/")
            || startsWith(path, m.pathLength, "/SYSV") || startsWith(path, m.pathLength, "/dev/zero");
    }
    // Private file pages that were not modified can be read back from the file itself, so the
    // mapping goes in only when some were copied on write; then its whole range is stored.
    return m.flags & MapPrivatePages;
}

// Anonymous memory with nothing resident or swapped is all zeros: it is left as a
// hole in the file (reads as zeros) instead of being copied.
bool leaveAsHole(const Mapping &m)
{
    return !(m.flags & MapFile) && !(m.flags & MapInMemory);
}

// ---- output

struct Writer
{
    int fd;
    std::uint64_t position = 0; // file offset of the next byte
    std::size_t buffered = 0;
    bool ok = true;

    void flush()
    {
        std::size_t done = 0;
        // After a failure nothing more is written here, but position still advances and the buffer
        // is emptied, so put cannot get stuck on a full buffer.
        while (ok && done < buffered) {
            const long n = sysPwrite(fd, g_scratch->outBuffer + done, buffered - done, position + done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                ok = false;
            else
                done += std::size_t(n);
        }
        position += buffered;
        buffered = 0;
    }

    void put(const void *data, std::size_t n)
    {
        const auto *p = static_cast<const char *>(data);
        while (n > 0) {
            if (buffered == OutBufferSize)
                flush();
            std::size_t chunk = OutBufferSize - buffered;
            if (chunk > n)
                chunk = n;
            copyBytes(g_scratch->outBuffer + buffered, p, chunk);
            buffered += chunk;
            p += chunk;
            n -= chunk;
        }
    }

    void padTo(std::uint64_t offset)
    {
        static const char zeros[64] = {};
        while (position + buffered < offset) {
            std::uint64_t n = offset - (position + buffered);
            put(zeros, n < sizeof zeros ? std::size_t(n) : sizeof zeros);
        }
    }

    // Copies process memory straight to the file. Pages the kernel refuses to read
    // (unmapped meanwhile by another thread, or beyond the end of a mapped file) are
    // left as zeros.
    void copyMemory(std::uint64_t start, std::uint64_t size)
    {
        // Data still in the buffer belongs before this range, and position must be the true file
        // offset before writing around the buffer.
        flush();
        std::uint64_t done = 0;
        while (done < size) {
            std::uint64_t chunk = size - done;
            if (chunk > (1u << 30))
                chunk = 1u << 30;
            const long n = sysPwrite(fd, reinterpret_cast<const void *>(start + done), std::size_t(chunk),
                                     position + done);
            if (n > 0) {
                done += std::uint64_t(n);
            } else if (n < 0 && errno == EINTR) {
                continue;
            } else if (n < 0 && errno == EFAULT) {
                // Go on at the next page boundary: with start 0x10000 and done 0x1200, 0x11201
                // rounds up to 0x12000, so done becomes 0x2000. The + 1 ensures progress when the
                // address is already on a boundary.
                done = alignUp(start + done + 1, PageSize) - start;
            } else {
                ok = false;
                break;
            }
        }
        position += size;
    }

    void skip(std::uint64_t size)
    {
        // Nothing is written for the range itself; the gap reads as zeros once later data or the
        // final ftruncate extends the file past it.
        flush();
        position += size;
    }
};

// Has to agree byte for byte with what putNote writes, as the size of the note segment and the
// start of the memory data are computed from it. A 5-byte descriptor takes 12 + 8 + 8 = 28 bytes.
constexpr std::size_t noteSize(std::size_t descSize)
{
    // header, "CORE\0" padded to 8, descriptor padded to 4
    return sizeof(Elf64_Nhdr) + 8 + (descSize + 3) / 4 * 4;
}

void putNoteHeader(Writer &w, Elf64_Word type, std::size_t descSize)
{
    Elf64_Nhdr h;
    h.n_namesz = 5;
    h.n_descsz = Elf64_Word(descSize);
    h.n_type = type;
    w.put(&h, sizeof h);
    static const char name[8] = { 'C', 'O', 'R', 'E', 0, 0, 0, 0 };
    w.put(name, sizeof name);
}

void putNote(Writer &w, Elf64_Word type, const void *desc, std::size_t descSize)
{
    putNoteHeader(w, type, descSize);
    w.put(desc, descSize);
    static const char zeros[4] = {};
    // The outer remainder turns 4 into 0: a descriptor of 8 bytes gets no padding, one of 6 bytes
    // gets two.
    w.put(zeros, (4 - descSize % 4) % 4);
}

std::uint64_t sysArchPrctl(int code)
{
    unsigned long value = 0;
    syscall(SYS_arch_prctl, code, &value);
    return value;
}

// Rearranges the registers saved in the signal context, those at the moment of the signal, into
// the layout of the core file. Reading the live registers would describe the handler instead.
void fillRegisters(elf_gregset_t regs, const ucontext_t *uc)
{
    const greg_t *g = uc->uc_mcontext.gregs;
    user_regs_struct r;
    zeroBytes(&r, sizeof r);
    r.r15 = g[REG_R15];
    r.r14 = g[REG_R14];
    r.r13 = g[REG_R13];
    r.r12 = g[REG_R12];
    r.rbp = g[REG_RBP];
    r.rbx = g[REG_RBX];
    r.r11 = g[REG_R11];
    r.r10 = g[REG_R10];
    r.r9 = g[REG_R9];
    r.r8 = g[REG_R8];
    r.rax = g[REG_RAX];
    r.rcx = g[REG_RCX];
    r.rdx = g[REG_RDX];
    r.rsi = g[REG_RSI];
    r.rdi = g[REG_RDI];
    // Minus one says that no system call was in progress, so a debugger does not try to restart
    // one.
    r.orig_rax = ~0ull;
    r.rip = g[REG_RIP];
    r.eflags = g[REG_EFL];
    r.rsp = g[REG_RSP];
    // REG_CSGSFS packs cs, gs, fs and (when the kernel says so) ss, 16 bits each.
    const auto segments = std::uint64_t(g[REG_CSGSFS]);
    constexpr unsigned long SigcontextHasSs = 0x2;
    // For 0x002b000000000033 this gives cs 0x33, gs 0, fs 0 and, with the flag set, ss 0x2b.
    // Without the flag the top 16 bits are not used.
    r.cs = segments & 0xffff;
    r.gs = (segments >> 16) & 0xffff;
    r.fs = (segments >> 32) & 0xffff;
    r.ss = (uc->uc_flags & SigcontextHasSs) ? (segments >> 48) & 0xffff : 0x2b;
    constexpr int ArchGetFs = 0x1003;
    constexpr int ArchGetGs = 0x1004;
    // The segment bases are not among the saved registers, so the kernel is asked for those of the
    // calling thread; the dump must therefore be written by the thread that crashed. Debuggers
    // find thread-local variables through fs_base.
    r.fs_base = sysArchPrctl(ArchGetFs);
    r.gs_base = sysArchPrctl(ArchGetGs);
    static_assert(sizeof r == sizeof(elf_gregset_t), "register layouts differ");
    copyBytes(regs, &r, sizeof r);
}

} // namespace

bool elfCoreSupported()
{
    return true;
}

bool prepareElfCore()
{
    if (g_scratch)
        return true;
    void *p = mmap(nullptr, alignUp(sizeof(Scratch), PageSize), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED)
        return false;
    g_scratch = static_cast<Scratch *>(p);

    g_auxvSize = readSmallFile("/proc/self/auxv", g_auxv, sizeof g_auxv);
    const std::size_t n = readSmallFile("/proc/self/comm", g_fname, sizeof g_fname - 1);
    // Replaces the newline that ends comm: for "app\n" n is 4 and the zero goes to index 3. The
    // read asks for one byte less than the buffer holds, which leaves room when there is no
    // newline.
    g_fname[n > 0 && g_fname[n - 1] == '\n' ? n - 1 : n] = '\0';
    std::size_t args = readSmallFile("/proc/self/cmdline", g_psargs, sizeof g_psargs - 1);
    // The arguments in cmdline are each ended by a zero byte: those at the end are dropped and the
    // inner ones become spaces, so "app", "-x" reads "app -x".
    while (args > 0 && g_psargs[args - 1] == '\0')
        --args;
    for (std::size_t i = 0; i < args; ++i)
        if (g_psargs[i] == '\0')
            g_psargs[i] = ' ';
    g_psargs[args] = '\0';
    return g_auxvSize > 0;
}

bool writeElfCore(int fd, int signo, const siginfo_t *info, const void *context)
{
    if (!g_scratch || fd < 0 || !context)
        return false;
    const auto *uc = static_cast<const ucontext_t *>(context);

    MapTable table;
    if (!readMappings(table))
        return false;
    const Mapping *maps = g_scratch->mappings;

    // NT_FILE: count, page size, (start, end, page offset) per file mapping, names.
    std::size_t fileCount = 0;
    std::size_t fileNames = 0;
    for (std::size_t i = 0; i < table.count; ++i) {
        // The same test picks the files here and in the two loops that write NT_FILE; if they
        // differed, fileNoteDesc would no longer match the note.
        if ((maps[i].flags & MapFile) && maps[i].pathLength > 0) {
            ++fileCount;
            fileNames += maps[i].pathLength + 1;
        }
    }
    // Two 8-byte words, three more per file, then the names: two files with names of 10 and 12
    // characters need 16 + 48 + 11 + 13 = 88 bytes.
    const std::size_t fileNoteDesc = 2 * 8 + fileCount * 3 * 8 + fileNames;

    const bool haveFpRegs = uc->uc_mcontext.fpregs != nullptr;
    // Must add up exactly the notes written further down; a note added there needs its size here.
    std::size_t notesSize = noteSize(sizeof(elf_prstatus)) + noteSize(sizeof(elf_prpsinfo))
        + noteSize(sizeof(siginfo_t)) + noteSize(g_auxvSize) + noteSize(fileNoteDesc);
    if (haveFpRegs)
        notesSize += noteSize(sizeof(elf_fpregset_t));

    const std::size_t phnum = table.count + 1;
    // With three mappings there are four program headers, so the notes begin at 64 + 4 * 56 = 288.
    const std::uint64_t notesOffset = sizeof(Elf64_Ehdr) + phnum * sizeof(Elf64_Phdr);
    const std::uint64_t dataOffset = alignUp(notesOffset + notesSize, PageSize);

    Writer w { fd };

    Elf64_Ehdr eh;
    zeroBytes(&eh, sizeof eh);
    eh.e_ident[EI_MAG0] = ELFMAG0;
    eh.e_ident[EI_MAG1] = ELFMAG1;
    eh.e_ident[EI_MAG2] = ELFMAG2;
    eh.e_ident[EI_MAG3] = ELFMAG3;
    eh.e_ident[EI_CLASS] = ELFCLASS64;
    eh.e_ident[EI_DATA] = ELFDATA2LSB;
    eh.e_ident[EI_VERSION] = EV_CURRENT;
    eh.e_ident[EI_OSABI] = ELFOSABI_NONE;
    eh.e_type = ET_CORE;
    eh.e_machine = EM_X86_64;
    eh.e_version = EV_CURRENT;
    eh.e_phoff = sizeof(Elf64_Ehdr);
    eh.e_ehsize = sizeof(Elf64_Ehdr);
    eh.e_phentsize = sizeof(Elf64_Phdr);
    eh.e_phnum = Elf64_Half(phnum);
    w.put(&eh, sizeof eh);

    Elf64_Phdr ph;
    zeroBytes(&ph, sizeof ph);
    ph.p_type = PT_NOTE;
    ph.p_offset = notesOffset;
    ph.p_filesz = notesSize;
    ph.p_align = 4;
    w.put(&ph, sizeof ph);

    std::uint64_t offset = dataOffset;
    for (std::size_t i = 0; i < table.count; ++i) {
        const Mapping &m = maps[i];
        zeroBytes(&ph, sizeof ph);
        ph.p_type = PT_LOAD;
        ph.p_flags = ((m.flags & MapRead) ? PF_R : 0) | ((m.flags & MapWrite) ? PF_W : 0)
            | ((m.flags & MapExec) ? PF_X : 0);
        ph.p_offset = offset;
        ph.p_vaddr = m.start;
        ph.p_memsz = m.end - m.start;
        // A mapping that is not stored still gets a segment with its address and size, but no file
        // bytes. A hole does count in p_filesz, because it takes up its range in the file.
        ph.p_filesz = dumpContents(m) ? ph.p_memsz : 0;
        ph.p_align = PageSize;
        offset += ph.p_filesz;
        w.put(&ph, sizeof ph);
    }
    const std::uint64_t totalSize = offset;

    const long pid = syscall(SYS_getpid);
    const long tid = syscall(SYS_gettid);

    elf_prstatus status;
    zeroBytes(&status, sizeof status);
    status.pr_info.si_signo = signo;
    status.pr_info.si_code = info ? info->si_code : 0;
    status.pr_info.si_errno = info ? info->si_errno : 0;
    status.pr_cursig = short(signo);
    // The thread's id, not the process's: this note describes the one thread whose registers are
    // stored.
    status.pr_pid = pid_t(tid);
    status.pr_ppid = pid_t(syscall(SYS_getppid));
    status.pr_pgrp = pid_t(syscall(SYS_getpgid, 0));
    status.pr_sid = pid_t(syscall(SYS_getsid, 0));
    fillRegisters(status.pr_reg, uc);
    status.pr_fpvalid = haveFpRegs ? 1 : 0;
    putNote(w, NT_PRSTATUS, &status, sizeof status);

    elf_prpsinfo ps;
    zeroBytes(&ps, sizeof ps);
    ps.pr_state = 0;
    ps.pr_sname = 'R';
    ps.pr_pid = pid_t(pid);
    ps.pr_ppid = status.pr_ppid;
    ps.pr_pgrp = status.pr_pgrp;
    ps.pr_sid = status.pr_sid;
    ps.pr_uid = unsigned(syscall(SYS_getuid));
    ps.pr_gid = unsigned(syscall(SYS_getgid));
    copyBytes(ps.pr_fname, g_fname, sizeof ps.pr_fname);
    copyBytes(ps.pr_psargs, g_psargs, sizeof ps.pr_psargs);
    putNote(w, NT_PRPSINFO, &ps, sizeof ps);

    if (haveFpRegs)
        putNote(w, NT_PRFPREG, uc->uc_mcontext.fpregs, sizeof(elf_fpregset_t));

    siginfo_t si;
    zeroBytes(&si, sizeof si);
    if (info)
        copyBytes(&si, info, sizeof si);
    else
        si.si_signo = signo;
    putNote(w, NT_SIGINFO, &si, sizeof si);

    putNote(w, NT_AUXV, g_auxv, g_auxvSize);

    putNoteHeader(w, NT_FILE, fileNoteDesc);
    const std::uint64_t fileHead[2] = { fileCount, PageSize };
    w.put(fileHead, sizeof fileHead);
    for (std::size_t i = 0; i < table.count; ++i) {
        if ((maps[i].flags & MapFile) && maps[i].pathLength > 0) {
            const std::uint64_t range[3] = { maps[i].start, maps[i].end, maps[i].offset / PageSize };
            w.put(range, sizeof range);
        }
    }
    // The names follow in the same order as the ranges above, since a reader matches them by
    // position; the + 1 includes the terminating zero.
    for (std::size_t i = 0; i < table.count; ++i)
        if ((maps[i].flags & MapFile) && maps[i].pathLength > 0)
            w.put(g_scratch->paths + maps[i].pathOffset, maps[i].pathLength + 1);
    static const char zeros[4] = {};
    w.put(zeros, (4 - fileNoteDesc % 4) % 4);

    w.padTo(dataOffset);
    // Must visit the mappings in the order of the program headers and apply the same dumpContents
    // test, or later segments would begin at the wrong offsets.
    for (std::size_t i = 0; i < table.count && w.ok; ++i) {
        const Mapping &m = maps[i];
        if (!dumpContents(m))
            continue;
        if (leaveAsHole(m))
            w.skip(m.end - m.start);
        else
            w.copyMemory(m.start, m.end - m.start);
    }
    // copyMemory and skip flush on entry, but when no mapping was stored the end of the notes and
    // the padding may still be in the buffer.
    w.flush();
    // Holes at the end do not extend the file by themselves.
    while (syscall(SYS_ftruncate, fd, totalSize) < 0 && errno == EINTR) { }
    return w.ok;
}

#else

bool elfCoreSupported()
{
    return false;
}

bool prepareElfCore()
{
    return false;
}

// Reports failure without touching the descriptor.
bool writeElfCore(int, int, const siginfo_t *, const void *)
{
    return false;
}

#endif
