// Crash reports from real crashes: each test forks a child that installs the handlers,
// points the crashes folder at a temporary folder and dies; the parent reads what the
// child left behind (RunCrashingChild, PlatformTestUtil.h).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "PlatformTestUtil.h"
#include "platform/system/Crash.h"
#include "platform/system/Threads.h"

namespace {

// "kelvanor_crash_" then 8 digits, "_", 6 digits, "_", digits, "_", digits.
bool IsCrashBaseName(const std::string& name) {
    const std::string prefix = "kelvanor_crash_";
    if (name.rfind(prefix, 0) != 0) {
        return false;
    }
    const std::string rest = name.substr(prefix.size());
    const size_t lengths[] = {8, 6, 0, 0};
    size_t position = 0;
    for (size_t i = 0; i < 4; i++) {
        size_t end = rest.find('_', position);
        if (end == std::string::npos) {
            end = rest.size();
        }
        const std::string part = rest.substr(position, end - position);
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos ||
            (lengths[i] != 0 && part.size() != lengths[i]) || (i < 3) != (end < rest.size())) {
            return false;
        }
        position = end + 1;
    }
    return true;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

__attribute__((noinline)) void CrashByWritingNearNull() {
    // The address comes through a volatile, so the compiler cannot see the bad write coming.
    volatile uintptr_t where = 0x10;
    *reinterpret_cast<volatile int*>(where) = 1;
}

void OverflowTheStack() {
    // Recursion that no optimizer can turn into a loop.
    std::function<int(int)> deeper = [&](int depth) {
        volatile char frame[1024];
        frame[0] = static_cast<char>(depth);
        return deeper(depth + 1) + frame[0];
    };
    deeper(0);
}

__attribute__((noinline)) void ThrowCorruptData() {
    throw std::runtime_error("level data is corrupt");
}

__attribute__((noinline)) void ThrowThroughNoexcept() noexcept {
    ThrowCorruptData();
}

} // namespace

// Outside the anonymous namespace, so the optimizer cannot know every class derived from
// the base and turn the pure call into a call of the one override.
struct CrashTestPureBase {
    CrashTestPureBase() { CallHook(); }
    virtual ~CrashTestPureBase() = default;
    virtual void Hook() = 0;
    // Called from the constructor, the call reaches the pure function itself.
    __attribute__((noinline)) void CallHook() { Hook(); }
};

struct CrashTestPureDerived : CrashTestPureBase {
    void Hook() override {}
};

TEST(Crash, AccessViolationReportsWriteAndTheFaultingFunction) {
    TempFolder folder;
    const crashRun_t run = RunCrashingChild(folder, [] { CrashByWritingNearNull(); });

    ASSERT_EQ(run.logs.size(), 1u);
    ASSERT_EQ(run.dumps.size(), 1u);
    // Log and dump share their base name: kelvanor_crash_<date>_<time>_<pid>_<tid>.
    const std::string base = run.logs[0].substr(0, run.logs[0].size() - 4);
    EXPECT_EQ(run.dumps[0], base + ".dmp");
    EXPECT_TRUE(IsCrashBaseName(base)) << base;

    EXPECT_EQ(run.log.rfind("Kelvanor crash report\r\nTimestamp: ", 0), 0u) << run.log;
    EXPECT_TRUE(Contains(run.log, "ExceptionCode: 0xC0000005 (EXCEPTION_ACCESS_VIOLATION)\r\n")) << run.log;
    EXPECT_TRUE(
        Contains(run.log, "AccessViolationType: write\r\nAccessViolationAddress: 0x0000000000000010\r\n"))
        << run.log;
    EXPECT_TRUE(Contains(run.log, "DumpCreated: yes\r\n")) << run.log;
    EXPECT_TRUE(
        Contains(run.log, "ExceptionModule: " + std::filesystem::canonical("/proc/self/exe").string()))
        << run.log;
    EXPECT_TRUE(Contains(run.log, "\r\nRIP=0x")) << run.log;
    EXPECT_TRUE(Contains(run.log, "Signal: SIGSEGV (11)")) << run.log;
    // The first frame of the backtrace is the function that faulted, by name.
    const size_t frames = run.log.find("\r\nBacktrace:\r\n#00 0x");
    ASSERT_NE(frames, std::string::npos) << run.log;
    const std::string firstFrame = run.log.substr(frames + 15, run.log.find('\r', frames + 15) - frames - 15);
    EXPECT_TRUE(Contains(firstFrame, " platform_tests!")) << firstFrame;
    EXPECT_TRUE(Contains(firstFrame, "CrashByWritingNearNull")) << firstFrame;

    EXPECT_EQ(run.dump.rfind("Kelvanor crash dump\r\n\r\n[Modules]\r\n", 0), 0u);
    EXPECT_TRUE(Contains(run.dump, "[Threads]\r\n")) << run.dump.substr(0, 2000);
    EXPECT_TRUE(Contains(run.dump, " (crashed)\r\n"));
    EXPECT_TRUE(Contains(run.dump, "\r\n[Stack]\r\nRSP=0x"));

    // The process still dies of its signal (or of the sanitizer's report of it).
    EXPECT_TRUE((WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGSEGV) ||
                (WIFEXITED(run.status) && WEXITSTATUS(run.status) != 0));
}

TEST(Crash, FatalConditionsUseTheirOwnCodes) {
    const struct {
        const char* name;
        std::function<void()> crash;
        const char* codeLine;
        const char* detail;
    } cases[] = {
        {"pure call", [] { CrashTestPureDerived object; }, "ExceptionCode: 0xE0000002 (BRANNOC_PURECALL)\r\n",
         "__cxa_pure_virtual"},
        {"abort", [] { std::abort(); }, "ExceptionCode: 0xE0000003 (BRANNOC_ABORT)\r\n",
         "Signal: SIGABRT (6)"},
        {"terminate", [] { ThrowThroughNoexcept(); }, "ExceptionCode: 0xE0000004 (BRANNOC_TERMINATE)\r\n",
         "level data is corrupt"},
        {"divide",
         [] {
             // In assembly: the sanitizer would catch a division by zero written in C++.
             asm volatile("xorl %%ecx, %%ecx\n\tmovl $1, %%eax\n\tcltd\n\tidivl %%ecx" ::
                              : "eax", "ecx", "edx");
         },
         "ExceptionCode: 0xC0000094 (EXCEPTION_INT_DIVIDE_BY_ZERO)\r\n", "Signal: SIGFPE (8)"},
        {"trap", [] { __builtin_trap(); }, "ExceptionCode: 0xC000001D (EXCEPTION_ILLEGAL_INSTRUCTION)\r\n",
         "Signal: SIGILL (4)"},
    };
    for (const auto& c : cases) {
        TempFolder folder;
        const crashRun_t run = RunCrashingChild(folder, c.crash);
        ASSERT_EQ(run.logs.size(), 1u) << c.name << " status " << run.status;
        EXPECT_TRUE(Contains(run.log, c.codeLine)) << c.name << "\n" << run.log;
        EXPECT_TRUE(Contains(run.log, c.detail)) << c.name << "\n" << run.log;
        EXPECT_FALSE(Contains(run.log, "AccessViolationType")) << c.name;
        EXPECT_FALSE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << c.name;
    }
}

TEST(Crash, StackOverflowIsReportedFromTheAlternateStack) {
    TempFolder folder;
    const crashRun_t run = RunCrashingChild(folder, [] { OverflowTheStack(); });
    ASSERT_EQ(run.logs.size(), 1u);
    EXPECT_TRUE(Contains(run.log, "(EXCEPTION_STACK_OVERFLOW)")) << run.log.substr(0, 1500);
}

TEST(Crash, StackOverflowOnAThreadThePlatformStartedIsReported) {
    TempFolder folder;
    const crashRun_t run = RunCrashingChild(folder, [] {
        static sysThreadRecord_t record;
        const sysThreadFunc_t overflow = [](void*) -> unsigned int {
            OverflowTheStack();
            return 0;
        };
        if (Sys_StartThread(overflow, nullptr, THREAD_NORMAL, record, "overflow", sys_threads,
                            &sys_numThreads)) {
            Sys_StopThread(record);
        }
    });
    ASSERT_EQ(run.logs.size(), 1u) << "status " << run.status;
    EXPECT_TRUE(Contains(run.log, "(EXCEPTION_STACK_OVERFLOW)")) << run.log.substr(0, 1500);
    EXPECT_TRUE(Contains(run.dump, " (crashed)\r\n"));
}

TEST(Crash, AThreadGivesItsCrashStackBackAsItFoundIt) {
    std::thread([] {
        stack_t before{};
        stack_t during{};
        stack_t after{};
        sigaltstack(nullptr, &before);
        Sys_InstallCrashStackForThread();
        Sys_InstallCrashStackForThread(); // the second call keeps the first stack
        sigaltstack(nullptr, &during);
        Sys_RemoveCrashStackForThread();
        sigaltstack(nullptr, &after);
        EXPECT_EQ(during.ss_flags & SS_DISABLE, 0);
        EXPECT_NE(during.ss_sp, before.ss_sp);
        // A sanitizer's own stack, or none, is back.
        EXPECT_EQ(after.ss_flags, before.ss_flags);
        EXPECT_EQ(after.ss_sp, before.ss_sp);
        EXPECT_EQ(after.ss_size, before.ss_size);
    }).join();
}

TEST(Crash, TwoThreadsCrashingAtOnceLeaveOneReport) {
    TempFolder folder;
    const crashRun_t run = RunCrashingChild(folder, [] {
        std::atomic<int> ready{0};
        auto crashWhenBothReady = [&] {
            ready++;
            while (ready.load() < 2) {
            }
            CrashByWritingNearNull();
        };
        std::thread a(crashWhenBothReady);
        std::thread b(crashWhenBothReady);
        a.join();
        b.join();
    });
    EXPECT_EQ(run.logs.size(), 1u);
    EXPECT_EQ(run.dumps.size(), 1u);
    // The report is whole: its backtrace was written to the end.
    EXPECT_TRUE(Contains(run.log, "CrashByWritingNearNull")) << run.log;
}

TEST(Crash, AThreadWithASmallAlternateStackWritesAWholeReport) {
    // A thread the platform did not start has whatever alternate stack its creator gave it
    // (a sanitizer's is a few tens of KB). This one has 16 KB, shared with the parent and
    // painted, with a guard page below it: an overflow faults instead of corrupting memory,
    // and the paint tells how much of it the report took.
    constexpr size_t PAGE = 4096;
    constexpr size_t STACK = 16 * 1024;
    auto* memory = static_cast<unsigned char*>(
        mmap(nullptr, PAGE + STACK, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(memory, MAP_FAILED);
    ASSERT_EQ(mprotect(memory, PAGE, PROT_NONE), 0);
    unsigned char* stack = memory + PAGE;
    std::memset(stack, 0xA5, STACK);

    TempFolder folder;
    const auto crashOnTheSmallStack = [stack] {
        // Nothing but our handler on the stack: the crash then ends the child at once,
        // without a sanitizer's report running after ours.
        signal(SIGSEGV, SIG_DFL);
        Sys_InstallCrashHandlers();
        std::thread([stack] {
            stack_t alternate{};
            alternate.ss_sp = stack;
            alternate.ss_size = STACK;
            if (sigaltstack(&alternate, nullptr) == 0) {
                CrashByWritingNearNull();
            }
        }).join();
    };
    const crashRun_t run = RunCrashingChild(folder, crashOnTheSmallStack, false);
    size_t untouched = 0;
    while (untouched < STACK && stack[untouched] == 0xA5) {
        untouched++;
    }
    munmap(memory, PAGE + STACK);

    ASSERT_EQ(run.logs.size(), 1u) << "status " << run.status;
    EXPECT_EQ(run.dumps.size(), 1u);
    EXPECT_TRUE(Contains(run.log, "CrashByWritingNearNull"))
        << (STACK - untouched) << " bytes of stack used\n"
        << run.log;
    EXPECT_TRUE(Contains(run.dump, "\r\n[Stack]\r\nRSP=0x"));
    EXPECT_GT(untouched, 0u) << "the report reached the end of a " << STACK << "-byte stack";
}

TEST(Crash, ExceptionCodeNames) {
    const struct {
        uint32_t code;
        const char* name;
    } cases[] = {{0xC0000005, "EXCEPTION_ACCESS_VIOLATION"},
                 {0x80000003, "EXCEPTION_BREAKPOINT"},
                 {0xC00000FD, "EXCEPTION_STACK_OVERFLOW"},
                 {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
                 {0xC0000026, "EXCEPTION_INVALID_DISPOSITION"},
                 {0xE0000001, "BRANNOC_INVALID_PARAMETER"},
                 {0xE0000004, "BRANNOC_TERMINATE"},
                 {0, "EXCEPTION_UNKNOWN"},
                 {0x12345678, "EXCEPTION_UNKNOWN"}};
    for (const auto& c : cases) {
        EXPECT_STREQ(Sys_ExceptionCodeName(c.code), c.name);
    }
}

TEST(Crash, BoundedFormatting) {
    char buffer[8];
    EXPECT_TRUE(Sys_FormatBounded(buffer, sizeof(buffer), "%s", "abc"));
    EXPECT_TRUE(Sys_AppendBounded(buffer, sizeof(buffer), "%d", 1234));
    EXPECT_STREQ(buffer, "abc1234");
    // What does not fit is cut, terminated, and reported.
    EXPECT_FALSE(Sys_AppendBounded(buffer, sizeof(buffer), "x"));
    EXPECT_STREQ(buffer, "abc1234");
    EXPECT_FALSE(Sys_FormatBounded(buffer, sizeof(buffer), "%s", "too long text"));
    EXPECT_STREQ(buffer, "too lon");
    EXPECT_FALSE(Sys_FormatBounded(nullptr, 8, "x"));
    EXPECT_FALSE(Sys_FormatBounded(buffer, 0, "x"));
    EXPECT_FALSE(Sys_FormatBounded(buffer, sizeof(buffer), nullptr));
}

TEST(Crash, FoldersNamesAndModules) {
    char folder[4096];
    ASSERT_TRUE(Sys_ExecutableDirectory(folder, sizeof(folder)));
    EXPECT_EQ(std::string(folder), std::filesystem::canonical("/proc/self/exe").parent_path().string());
    EXPECT_FALSE(Sys_ExecutableDirectory(folder, 3));

    TempFolder temp;
    Sys_SetCrashFolder((temp / "reports").c_str());
    char log[4096];
    char dump[4096];
    ASSERT_TRUE(Sys_CrashFilePaths(log, sizeof(log), dump, sizeof(dump)));
    Sys_SetCrashFolder(nullptr);
    EXPECT_TRUE(std::filesystem::is_directory(temp / "reports"));
    const std::string logText = log;
    EXPECT_EQ(logText.rfind(temp / "reports/kelvanor_crash_", 0), 0u) << logText;
    EXPECT_EQ(logText.substr(logText.size() - 4), ".log");
    EXPECT_EQ(std::string(dump), logText.substr(0, logText.size() - 4) + ".dmp");
    // A name that does not fit is refused.
    char small[16];
    EXPECT_FALSE(Sys_CrashBaseName(small, sizeof(small)));
    EXPECT_FALSE(Sys_CrashFilePaths(log, 20, dump, sizeof(dump)));

    char module[4096];
    uintptr_t base = 0;
    uint64_t offset = 0;
    ASSERT_TRUE(Sys_ModuleOfAddress(reinterpret_cast<const void*>(&CrashByWritingNearNull), module,
                                    sizeof(module), &base, &offset));
    EXPECT_EQ(std::string(module), std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(base + offset, reinterpret_cast<uintptr_t>(&CrashByWritingNearNull));
    int onTheStack = 0;
    EXPECT_FALSE(Sys_ModuleOfAddress(&onTheStack, module, sizeof(module), &base, &offset));
    EXPECT_FALSE(Sys_ModuleOfAddress(nullptr, module, sizeof(module), &base, &offset));
}

TEST(Crash, ReportWithoutADump) {
    TempFolder folder;
    int error = -1;
    EXPECT_FALSE(Sys_WriteMiniDump((folder / "missing/x.dmp").c_str(), nullptr, &error));
    EXPECT_EQ(error, ENOENT);

    // A log of a condition without a signal: no module, access or register lines.
    crashInfo_t crash{BRANNOC_INVALID_PARAMETER, nullptr, 0, nullptr, nullptr};
    Sys_WriteCrashLog((folder / "x.log").c_str(), (folder / "missing/x.dmp").c_str(), false, error, &crash);
    const std::string log = ReadTextFile(folder / "x.log");
    EXPECT_TRUE(
        Contains(log, "ExceptionCode: 0xE0000001 (BRANNOC_INVALID_PARAMETER)\r\nExceptionAddress: 0x"));
    EXPECT_TRUE(Contains(log, "DumpCreated: no\r\nDumpPath: " + (folder / "missing/x.dmp") +
                                  "\r\nDumpError: 0x00000002\r\n"))
        << log;
    EXPECT_FALSE(Contains(log, "ExceptionModule:"));
    EXPECT_FALSE(Contains(log, "RAX="));
    EXPECT_TRUE(Contains(log, "CommandLine: "));
    EXPECT_TRUE(Contains(log, "\r\nBacktrace:\r\n#00 "));

    // Without a log file nothing is written and nothing fails.
    Sys_WriteCrashLog((folder / "missing/x.log").c_str(), "", false, 0, nullptr);
    EXPECT_FALSE(std::filesystem::exists(folder / "missing"));
}
