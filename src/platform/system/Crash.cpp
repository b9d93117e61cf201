#include "platform/system/Crash.h"

#include <dirent.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <typeinfo>

#include "platform/system/Output.h"
#include "platform/system/Symbols.h"
#include "platform/system/Threads.h"

namespace {

constexpr size_t PATH_TEXT = 4096;
constexpr int CRASH_SIGNALS[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};

std::atomic<int> inReport{0};
std::atomic<uint32_t> reportingThread{0};
bool installed = false;
struct sigaction previousActions[NSIG];
char crashFolderOverride[PATH_TEXT] = "";
long localOffsetSeconds = 0;
char terminateReason[512] = "";

// The memory a report works in. Only the thread that set the in-report flag writes a
// report, so one reserve serves every crash and the handler takes only a few KB of the
// crashing thread's alternate stack, which on a thread we did not start (one a sanitizer
// or a library set up) may be small.
struct reportMemory_t {
    char logPath[PATH_TEXT];
    char dumpPath[PATH_TEXT];
    char message[1024];
    char commandLine[2048];
    char text[8192];
    char module[PATH_TEXT];
    char frameModule[PATH_TEXT];
    char symbol[512];
    char line[1024];
    void* frames[64];
    alignas(8) char io[4096];
};
reportMemory_t report;

// The report itself takes a few KB; the rest is room for the handler that runs after ours
// (a sanitizer's report of the same signal).
constexpr size_t CRASH_STACK_SIZE = 256 * 1024;
// The alternate stack this thread got from us, and the one it had before.
thread_local void* threadCrashStack = nullptr;
thread_local stack_t threadPreviousStack{};

// The local time zone's offset, read outside any handler: localtime is not safe there.
void CaptureLocalOffset() {
    const time_t now = time(nullptr);
    tm local;
    if (localtime_r(&now, &local) != nullptr) {
        localOffsetSeconds = local.tm_gmtoff;
    }
}

struct civilTime_t {
    unsigned year, month, day, hour, minute, second, millisecond;
};

// The local date and time from the real-time clock, without the C library's time zone
// code (days to civil date after H. Hinnant's algorithm).
civilTime_t LocalNow() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long seconds = static_cast<long long>(now.tv_sec) + localOffsetSeconds;
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        days--;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned mp = (5 * dayOfYear + 2) / 153;
    civilTime_t t;
    t.day = dayOfYear - (153 * mp + 2) / 5 + 1;
    t.month = mp < 10 ? mp + 3 : mp - 9;
    t.year = static_cast<unsigned>(yearOfEra + era * 400 + (t.month <= 2 ? 1 : 0));
    t.hour = static_cast<unsigned>(rest / 3600);
    t.minute = static_cast<unsigned>((rest / 60) % 60);
    t.second = static_cast<unsigned>(rest % 60);
    t.millisecond = static_cast<unsigned>(now.tv_nsec / 1000000);
    return t;
}

void WriteText(int fd, const char* text) {
    Sys_WriteAll(fd, text, std::strlen(text));
}

// Copies a whole file into another descriptor through the report's buffer.
void CopyFile(const char* path, int out) {
    const int in = open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0) {
        return;
    }
    ssize_t got;
    while ((got = read(in, report.io, sizeof(report.io))) > 0) {
        Sys_WriteAll(out, report.io, static_cast<size_t>(got));
    }
    close(in);
}

// Reads TracerPid from /proc/self/status with system calls only. Every crashing thread
// asks this before the in-report flag, so it reads through a small stack buffer, matching
// the key at the start of each line as the text goes by.
bool DebuggerAttached() {
    const int fd = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    static constexpr char KEY[] = "TracerPid:";
    constexpr size_t KEY_LENGTH = sizeof(KEY) - 1;
    constexpr size_t NO_MATCH = KEY_LENGTH + 1;
    size_t matched = 0; // characters of the key at the start of this line
    char chunk[256];
    ssize_t got;
    while ((got = read(fd, chunk, sizeof(chunk))) > 0) {
        for (ssize_t i = 0; i < got; i++) {
            const char c = chunk[i];
            if (matched == KEY_LENGTH) {
                if (c == ' ' || c == '\t') {
                    continue;
                }
                close(fd);
                return c != '0' && c != '\n';
            }
            if (c == '\n') {
                matched = 0;
            } else if (matched != NO_MATCH) {
                matched = c == KEY[matched] ? matched + 1 : NO_MATCH;
            }
        }
    }
    close(fd);
    return false;
}

const void* InstructionOf(const ucontext_t* context) {
#if defined(__x86_64__)
    return context != nullptr ? reinterpret_cast<const void*>(context->uc_mcontext.gregs[REG_RIP]) : nullptr;
#else
    (void)context;
    return nullptr;
#endif
}

uint32_t CodeOfSignal(int sig, const siginfo_t* info, const ucontext_t* context) {
    const int code = info != nullptr ? info->si_code : 0;
    switch (sig) {
    case SIGSEGV: {
#if defined(__x86_64__)
        // A fault just below the stack pointer is the guard page of an exhausted stack.
        if (info != nullptr && context != nullptr) {
            const uintptr_t fault = reinterpret_cast<uintptr_t>(info->si_addr);
            const uintptr_t sp = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
            if (fault + 65536 >= sp && fault <= sp + 4096) {
                return 0xC00000FD;
            }
        }
#endif
        return EXCEPTION_ACCESS_VIOLATION_CODE;
    }
    case SIGBUS:
        return code == BUS_ADRALN ? 0x80000002 : 0xC0000006;
    case SIGILL:
        return (code == ILL_PRVOPC || code == ILL_PRVREG) ? 0xC0000096 : 0xC000001D;
    case SIGFPE:
        switch (code) {
        case FPE_INTDIV:
            return 0xC0000094;
        case FPE_INTOVF:
            return 0xC0000095;
        case FPE_FLTDIV:
            return 0xC000008E;
        case FPE_FLTOVF:
            return 0xC0000091;
        case FPE_FLTUND:
            return 0xC0000093;
        case FPE_FLTRES:
            return 0xC000008F;
        case FPE_FLTSUB:
            return 0xC000008C;
        default:
            return 0xC0000090;
        }
    case SIGTRAP:
        return code == TRAP_TRACE ? 0x80000004 : 0x80000003;
    case SIGABRT:
        return BRANNOC_ABORT;
    default:
        return 0;
    }
}

const char* SignalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    case SIGTRAP:
        return "SIGTRAP";
    default:
        return "signal";
    }
}

// A second thread that crashes while the first reports waits for the first to end the
// process, so the report is never cut short. It gives up after half a minute.
void WaitForReporter() {
    for (int i = 0; i < 300; i++) {
        timespec tenth{0, 100000000};
        nanosleep(&tenth, nullptr);
    }
}

// Hands the signal on to what was installed before us (the default action ends the
// process with this signal; a sanitizer's handler reports it too).
void PassOn(int sig) {
    struct sigaction& previous = previousActions[sig];
    if (previous.sa_handler == SIG_IGN) {
        previous.sa_handler = SIG_DFL;
    }
    sigaction(sig, &previous, nullptr);
    raise(sig);
}

void CrashSignalHandler(int sig, siginfo_t* info, void* rawContext) {
    const int savedErrno = errno;
    const ucontext_t* context = static_cast<const ucontext_t*>(rawContext);
    crashInfo_t crash{CodeOfSignal(sig, info, context), InstructionOf(context), sig, info, context};
    const int result = Sys_CrashFilter(&crash);
    if (result == 1 && reportingThread.load() != Sys_GetCurrentThreadId()) {
        WaitForReporter();
    }
    PassOn(sig);
    errno = savedErrno;
}

void TerminateHandler() {
    // Name what was being thrown, when anything was.
    if (std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            Sys_FormatBounded(terminateReason, sizeof(terminateReason), "uncaught exception of type %s: %s",
                              typeid(e).name(), e.what());
        } catch (...) {
            Sys_FormatBounded(terminateReason, sizeof(terminateReason),
                              "uncaught exception of an unknown type");
        }
    } else {
        Sys_FormatBounded(terminateReason, sizeof(terminateReason), "std::terminate called");
    }
    Sys_RaiseFatalCode(BRANNOC_TERMINATE);
}

bool AppendV(char* buffer, size_t size, size_t start, const char* fmt, va_list args) {
    if (buffer == nullptr || size == 0 || fmt == nullptr || start >= size) {
        return false;
    }
    const int length = std::vsnprintf(buffer + start, size - start, fmt, args);
    return length >= 0 && static_cast<size_t>(length) < size - start;
}

void FormatBacktrace(int fd, const crashInfo_t* crash) {
    void** frames = report.frames;
    const int count = backtrace(frames, 64);
    // From a signal, start at the interrupted instruction; the frames above it are ours.
    int first = 0;
    if (crash != nullptr && crash->context != nullptr) {
        for (int i = 0; i < count; i++) {
            if (frames[i] == crash->address) {
                first = i;
                break;
            }
        }
    }
    WriteText(fd, "\r\nBacktrace:\r\n");
    char* line = report.line;
    char* module = report.frameModule;
    char* symbol = report.symbol;
    for (int i = first; i < count; i++) {
        const uintptr_t address = reinterpret_cast<uintptr_t>(frames[i]);
        // A return address points after its call: look up the call itself.
        const uintptr_t lookup = (i > first) ? address - 1 : address;
        uintptr_t base = 0;
        uintptr_t start = 0;
        if (!Sys_FindModule(lookup, module, sizeof(report.frameModule), &base)) {
            Sys_FormatBounded(line, sizeof(report.line), "#%02d 0x%016llx ?\r\n", i - first,
                              static_cast<unsigned long long>(address));
        } else {
            const char* slash = std::strrchr(module, '/');
            const char* moduleName = slash != nullptr ? slash + 1 : module;
            if (Sys_LookupModuleSymbol(module, base, lookup, symbol, sizeof(report.symbol), &start)) {
                Sys_FormatBounded(line, sizeof(report.line), "#%02d 0x%016llx %s!%s+0x%llx\r\n", i - first,
                                  static_cast<unsigned long long>(address), moduleName, symbol,
                                  static_cast<unsigned long long>(address - start));
            } else {
                Sys_FormatBounded(line, sizeof(report.line), "#%02d 0x%016llx %s+0x%llx\r\n", i - first,
                                  static_cast<unsigned long long>(address), moduleName,
                                  static_cast<unsigned long long>(address - base));
            }
        }
        WriteText(fd, line);
    }
}

} // namespace

//
// Naming and formatting
//

bool Sys_FormatBounded(char* buffer, size_t size, const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    const bool fits = AppendV(buffer, size, 0, fmt, args);
    va_end(args);
    return fits;
}

bool Sys_AppendBounded(char* buffer, size_t size, const char* fmt, ...) {
    if (buffer == nullptr || size == 0) {
        return false;
    }
    const size_t used = strnlen(buffer, size);
    if (used >= size) {
        return false;
    }
    va_list args;
    va_start(args, fmt);
    const bool fits = AppendV(buffer, size, used, fmt, args);
    va_end(args);
    return fits;
}

const char* Sys_ExceptionCodeName(uint32_t code) {
    switch (code) {
    case 0xC0000005:
        return "EXCEPTION_ACCESS_VIOLATION";
    case 0x80000002:
        return "EXCEPTION_DATATYPE_MISALIGNMENT";
    case 0x80000003:
        return "EXCEPTION_BREAKPOINT";
    case 0x80000004:
        return "EXCEPTION_SINGLE_STEP";
    case 0xC000008C:
        return "EXCEPTION_ARRAY_BOUNDS_EXCEEDED";
    case 0xC000008D:
        return "EXCEPTION_FLT_DENORMAL_OPERAND";
    case 0xC000008E:
        return "EXCEPTION_FLT_DIVIDE_BY_ZERO";
    case 0xC000008F:
        return "EXCEPTION_FLT_INEXACT_RESULT";
    case 0xC0000090:
        return "EXCEPTION_FLT_INVALID_OPERATION";
    case 0xC0000091:
        return "EXCEPTION_FLT_OVERFLOW";
    case 0xC0000092:
        return "EXCEPTION_FLT_STACK_CHECK";
    case 0xC0000093:
        return "EXCEPTION_FLT_UNDERFLOW";
    case 0xC0000094:
        return "EXCEPTION_INT_DIVIDE_BY_ZERO";
    case 0xC0000095:
        return "EXCEPTION_INT_OVERFLOW";
    case 0xC0000096:
        return "EXCEPTION_PRIV_INSTRUCTION";
    case 0xC0000006:
        return "EXCEPTION_IN_PAGE_ERROR";
    case 0xC000001D:
        return "EXCEPTION_ILLEGAL_INSTRUCTION";
    case 0xC0000025:
        return "EXCEPTION_NONCONTINUABLE_EXCEPTION";
    case 0xC00000FD:
        return "EXCEPTION_STACK_OVERFLOW";
    case 0xC0000026:
        return "EXCEPTION_INVALID_DISPOSITION";
    case BRANNOC_INVALID_PARAMETER:
        return "BRANNOC_INVALID_PARAMETER";
    case BRANNOC_PURECALL:
        return "BRANNOC_PURECALL";
    case BRANNOC_ABORT:
        return "BRANNOC_ABORT";
    case BRANNOC_TERMINATE:
        return "BRANNOC_TERMINATE";
    default:
        return "EXCEPTION_UNKNOWN";
    }
}

//
// Files
//

void Sys_SetCrashFolder(const char* folder) {
    if (folder == nullptr) {
        crashFolderOverride[0] = '\0';
        return;
    }
    Sys_FormatBounded(crashFolderOverride, sizeof(crashFolderOverride), "%s", folder);
}

bool Sys_ExecutableDirectory(char* buffer, size_t size) {
    if (buffer == nullptr || size <= 3) {
        return false;
    }
    const ssize_t length = readlink("/proc/self/exe", buffer, size - 1);
    if (length <= 0 || static_cast<size_t>(length) >= size - 1) {
        buffer[0] = '\0';
        return false;
    }
    buffer[length] = '\0';
    char* slash = std::strrchr(buffer, '/');
    if (slash == nullptr) {
        buffer[0] = '\0';
        return false;
    }
    *(slash == buffer ? slash + 1 : slash) = '\0';
    return true;
}

bool Sys_CrashBaseName(char* buffer, size_t size) {
    if (!installed) {
        CaptureLocalOffset();
    }
    const civilTime_t t = LocalNow();
    char name[128];
    if (!Sys_FormatBounded(name, sizeof(name), "kelvanor_crash_%04u%02u%02u_%02u%02u%02u_%lu_%lu", t.year,
                           t.month, t.day, t.hour, t.minute, t.second, static_cast<unsigned long>(getpid()),
                           static_cast<unsigned long>(Sys_GetCurrentThreadId()))) {
        return false;
    }
    return Sys_FormatBounded(buffer, size, "%s", name);
}

bool Sys_CrashFilePaths(char* log, size_t logSize, char* dump, size_t dumpSize) {
    // The folder is built in the log's own buffer: no path-sized buffer on the stack.
    if (crashFolderOverride[0] != '\0') {
        if (!Sys_FormatBounded(log, logSize, "%s", crashFolderOverride)) {
            return false;
        }
    } else if (!Sys_ExecutableDirectory(log, logSize) || !Sys_AppendBounded(log, logSize, "/crashes")) {
        return false;
    }
    char base[128];
    if (!Sys_CrashBaseName(base, sizeof(base))) {
        return false;
    }
    mkdir(log, 0755); // an existing folder is fine
    return Sys_FormatBounded(dump, dumpSize, "%s/%s.dmp", log, base) &&
           Sys_AppendBounded(log, logSize, "/%s.log", base);
}

bool Sys_ModuleOfAddress(const void* address, char* name, size_t size, uintptr_t* base, uint64_t* offset) {
    uintptr_t moduleBase = 0;
    if (address == nullptr ||
        !Sys_FindModule(reinterpret_cast<uintptr_t>(address), name, size, &moduleBase)) {
        return false;
    }
    const uintptr_t value = reinterpret_cast<uintptr_t>(address);
    if (base != nullptr) {
        *base = moduleBase;
    }
    if (offset != nullptr) {
        *offset = value >= moduleBase ? value - moduleBase : 0;
    }
    return true;
}

bool Sys_WriteMiniDump(const char* path, const crashInfo_t* crash, int* error) {
    const int fd = path != nullptr ? open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    if (fd < 0) {
        if (error != nullptr) {
            *error = path != nullptr ? errno : EINVAL;
        }
        return false;
    }
    char line[256];
    WriteText(fd, "Kelvanor crash dump\r\n\r\n[Modules]\r\n");
    CopyFile("/proc/self/maps", fd);

    // Thread identifiers, read with getdents64: opendir would allocate.
    WriteText(fd, "\r\n[Threads]\r\n");
    const int tasks = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks >= 0) {
        const int self = static_cast<int>(Sys_GetCurrentThreadId());
        long got;
        while ((got = syscall(SYS_getdents64, tasks, report.io, sizeof(report.io))) > 0) {
            for (long position = 0; position < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(report.io + position);
                if (entry->d_name[0] != '.') {
                    Sys_FormatBounded(line, sizeof(line), "%s%s\r\n", entry->d_name,
                                      std::atoi(entry->d_name) == self ? " (crashed)" : "");
                    WriteText(fd, line);
                }
                position += entry->d_reclen;
            }
        }
        close(tasks);
    }

    // The crashing thread's stack from its stack pointer up, copied through the kernel so
    // that an unreadable page ends the copy instead of faulting again.
    uintptr_t sp = reinterpret_cast<uintptr_t>(&line);
#if defined(__x86_64__)
    if (crash != nullptr && crash->context != nullptr) {
        sp = static_cast<uintptr_t>(crash->context->uc_mcontext.gregs[REG_RSP]);
    }
#endif
    Sys_FormatBounded(line, sizeof(line), "\r\n[Stack]\r\nRSP=0x%016llx\r\n",
                      static_cast<unsigned long long>(sp));
    WriteText(fd, line);
    unsigned char bytes[16];
    for (uintptr_t address = sp & ~uintptr_t(15); address < sp + 16384; address += 16) {
        iovec local{bytes, sizeof(bytes)};
        iovec remote{reinterpret_cast<void*>(address), sizeof(bytes)};
        if (process_vm_readv(getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(sizeof(bytes))) {
            break;
        }
        Sys_FormatBounded(line, sizeof(line), "%016llx:", static_cast<unsigned long long>(address));
        for (unsigned char b : bytes) {
            Sys_AppendBounded(line, sizeof(line), " %02x", b);
        }
        Sys_AppendBounded(line, sizeof(line), "\r\n");
        WriteText(fd, line);
    }
    close(fd);
    if (error != nullptr) {
        *error = 0;
    }
    return true;
}

void Sys_WriteCrashLog(const char* logPath, const char* dumpPath, bool dumpCreated, int dumpError,
                       const crashInfo_t* crash) {
    const int fd = logPath != nullptr ? open(logPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644) : -1;
    if (fd < 0) {
        return;
    }
    const civilTime_t t = LocalNow();
    const uint32_t code = crash != nullptr ? crash->code : 0;
    const void* address = crash != nullptr ? crash->address : nullptr;

    char* commandLine = report.commandLine;
    commandLine[0] = '\0';
    const int cmdline = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (cmdline >= 0) {
        const ssize_t got = read(cmdline, commandLine, sizeof(report.commandLine) - 1);
        close(cmdline);
        for (ssize_t i = 0; i < got; i++) {
            if (commandLine[i] == '\0') {
                commandLine[i] = ' ';
            }
        }
        commandLine[got > 0 ? got : 0] = '\0';
        for (ssize_t i = got - 1; i >= 0 && commandLine[i] == ' '; i--) {
            commandLine[i] = '\0';
        }
    }

    char* text = report.text;
    const size_t textSize = sizeof(report.text);
    text[0] = '\0';
    Sys_AppendBounded(
        text, textSize,
        "Kelvanor crash report\r\nTimestamp: %04u-%02u-%02u %02u:%02u:%02u.%03u\r\nProcessId: "
        "%lu\r\nThreadId: %lu\r\nCommandLine: %s\r\n\r\nExceptionCode: 0x%08lX (%s)\r\n"
        "ExceptionAddress: 0x%016llX\r\nDumpCreated: %s\r\nDumpPath: %s\r\nDumpError: 0x%08lX\r\n",
        t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond,
        static_cast<unsigned long>(getpid()), static_cast<unsigned long>(Sys_GetCurrentThreadId()),
        commandLine, static_cast<unsigned long>(code), Sys_ExceptionCodeName(code),
        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address)), dumpCreated ? "yes" : "no",
        dumpPath != nullptr ? dumpPath : "", static_cast<unsigned long>(dumpError));

    char* module = report.module;
    uintptr_t base = 0;
    uint64_t offset = 0;
    if (Sys_ModuleOfAddress(address, module, sizeof(report.module), &base, &offset)) {
        Sys_AppendBounded(
            text, textSize,
            "ExceptionModule: %s\r\nExceptionModuleBase: 0x%016llX\r\nExceptionModuleOffset: 0x%llX\r\n",
            module, static_cast<unsigned long long>(base), static_cast<unsigned long long>(offset));
    }
    if (code == EXCEPTION_ACCESS_VIOLATION_CODE && crash->info != nullptr) {
        const char* kind = "read";
#if defined(__x86_64__)
        // The page-fault error code: bit 1 a write, bit 4 an instruction fetch.
        if (crash->context != nullptr) {
            const long long error = crash->context->uc_mcontext.gregs[REG_ERR];
            kind = (error & 0x10) ? "execute" : (error & 0x2) ? "write" : "read";
        }
#endif
        Sys_AppendBounded(text, textSize, "AccessViolationType: %s\r\nAccessViolationAddress: 0x%016llX\r\n",
                          kind,
                          static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(crash->info->si_addr)));
    }
#if defined(__x86_64__)
    if (crash != nullptr && crash->context != nullptr) {
        const greg_t* r = crash->context->uc_mcontext.gregs;
        auto u = [](greg_t value) { return static_cast<unsigned long long>(value); };
        Sys_AppendBounded(
            text, textSize,
            "\r\nRAX=0x%016llX RBX=0x%016llX RCX=0x%016llX RDX=0x%016llX\r\nRSI=0x%016llX RDI=0x%016llX "
            "RBP=0x%016llX RSP=0x%016llX\r\nR8 =0x%016llX R9 =0x%016llX R10=0x%016llX "
            "R11=0x%016llX\r\nR12=0x%016llX "
            "R13=0x%016llX R14=0x%016llX R15=0x%016llX\r\nRIP=0x%016llX EFlags=0x%08lX\r\n",
            u(r[REG_RAX]), u(r[REG_RBX]), u(r[REG_RCX]), u(r[REG_RDX]), u(r[REG_RSI]), u(r[REG_RDI]),
            u(r[REG_RBP]), u(r[REG_RSP]), u(r[REG_R8]), u(r[REG_R9]), u(r[REG_R10]), u(r[REG_R11]),
            u(r[REG_R12]), u(r[REG_R13]), u(r[REG_R14]), u(r[REG_R15]), u(r[REG_RIP]),
            static_cast<unsigned long>(r[REG_EFL]));
    }
#endif
    if (crash != nullptr && crash->signal != 0) {
        Sys_AppendBounded(text, textSize, "\r\nSignal: %s (%d), code %d\r\n", SignalName(crash->signal),
                          crash->signal, crash->info != nullptr ? crash->info->si_code : 0);
    }
    if (code == BRANNOC_TERMINATE && terminateReason[0] != '\0') {
        Sys_AppendBounded(text, textSize, "\r\nReason: %s\r\n", terminateReason);
    }
    WriteText(fd, text);
    FormatBacktrace(fd, crash);
    close(fd);
}

//
// The filter and the handlers
//

int Sys_CrashFilter(const crashInfo_t* crash) {
    if (DebuggerAttached()) {
        return 0;
    }
    int expected = 0;
    if (!inReport.compare_exchange_strong(expected, 1)) {
        return 1; // a crash during a crash report makes no second report
    }
    reportingThread.store(Sys_GetCurrentThreadId());

    char* logPath = report.logPath;
    char* dumpPath = report.dumpPath;
    if (!Sys_CrashFilePaths(logPath, sizeof(report.logPath), dumpPath, sizeof(report.dumpPath))) {
        return 1;
    }
    int dumpError = 0;
    const bool dumpCreated = Sys_WriteMiniDump(dumpPath, crash, &dumpError);
    Sys_WriteCrashLog(logPath, dumpPath, dumpCreated, dumpError, crash);

    char* message = report.message;
    const size_t messageSize = sizeof(report.message);
    if (dumpCreated) {
        Sys_FormatBounded(
            message, messageSize,
            "Kelvanor encountered an unhandled exception.\n\nCrash log:\n%s\n\nCrash dump:\n%s\n\nPlease "
            "attach both files when reporting this issue.",
            logPath, dumpPath);
    } else {
        Sys_FormatBounded(
            message, messageSize,
            "Kelvanor encountered an unhandled exception.\n\nCrash log:\n%s\n\nFailed to create crash "
            "dump (error 0x%08lX).",
            logPath, static_cast<unsigned long>(dumpError));
    }
    // No message box on Linux: the user who started the program sees its standard error.
    WriteText(STDERR_FILENO, "\n=== Kelvanor Crash ===\n");
    WriteText(STDERR_FILENO, message);
    WriteText(STDERR_FILENO, "\n");
    return 1;
}

void Sys_RaiseFatalCode(uint32_t code) {
    ucontext_t context;
    getcontext(&context);
    crashInfo_t crash{code, __builtin_return_address(0), 0, nullptr, &context};
    const int result = Sys_CrashFilter(&crash);
    if (result == 1 && reportingThread.load() != Sys_GetCurrentThreadId()) {
        WaitForReporter();
    }
    // Not continuable: end the way abort would, without running our handler again.
    signal(SIGABRT, SIG_DFL);
    sigset_t abortOnly;
    sigemptyset(&abortOnly);
    sigaddset(&abortOnly, SIGABRT);
    sigprocmask(SIG_UNBLOCK, &abortOnly, nullptr);
    raise(SIGABRT);
    _exit(128 + SIGABRT);
}

void Sys_InstallCrashStackForThread() {
    if (threadCrashStack != nullptr) {
        return;
    }
    void* memory =
        mmap(nullptr, CRASH_STACK_SIZE, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED) {
        return;
    }
    stack_t previous{};
    sigaltstack(nullptr, &previous);
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = CRASH_STACK_SIZE;
    if (sigaltstack(&stack, nullptr) != 0) {
        munmap(memory, CRASH_STACK_SIZE);
        return;
    }
    threadCrashStack = memory;
    threadPreviousStack = previous;
}

void Sys_RemoveCrashStackForThread() {
    if (threadCrashStack == nullptr) {
        return;
    }
    stack_t previous = threadPreviousStack;
    if ((previous.ss_flags & SS_DISABLE) != 0) {
        previous = stack_t{};
        previous.ss_flags = SS_DISABLE;
    } else {
        previous.ss_flags = 0;
    }
    // Refused while a handler runs on our stack: then it stays, rather than vanish under it.
    if (sigaltstack(&previous, nullptr) != 0) {
        return;
    }
    munmap(threadCrashStack, CRASH_STACK_SIZE);
    threadCrashStack = nullptr;
}

void Sys_InstallCrashHandlers() {
    if (installed) {
        return;
    }
    CaptureLocalOffset();
    // The first backtrace loads the unwinder, which allocates: do it now, not in a crash.
    void* warmUp[4];
    backtrace(warmUp, 4);

    Sys_InstallCrashStackForThread();
    struct sigaction action {};
    action.sa_sigaction = CrashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int sig : CRASH_SIGNALS) {
        sigaction(sig, &action, &previousActions[sig]);
    }
    std::set_terminate(TerminateHandler);
    installed = true;
}

// The C++ runtime calls this for a pure virtual call; with the handlers in place it is
// reported like any crash, otherwise it ends the program as the runtime's own would.
extern "C" void __cxa_pure_virtual() {
    if (installed) {
        Sys_RaiseFatalCode(BRANNOC_PURECALL);
    }
    WriteText(STDERR_FILENO, "pure virtual method called\n");
    std::terminate();
}
