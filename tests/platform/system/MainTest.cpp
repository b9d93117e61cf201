// The program's entry, Sys_Init, the single-instance guard, the echo print and the exits.
// The entry runs for real: it starts the Async thread and runs frames until a test's
// frame hook stops it.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "PlatformTestUtil.h"
#include "TestHost.h"
#include "platform/console/ConsoleWindow.h"
#include "platform/input/Input.h"
#include "platform/system/ErrorBox.h"
#include "platform/system/Main.h"
#include "platform/system/Output.h"
#include "platform/system/PacketServer.h"
#include "platform/system/Processor.h"
#include "platform/system/SysCVars.h"
#include "platform/system/SystemInfo.h"
#include "platform/system/SystemText.h"
#include "platform/system/Threads.h"

namespace {

struct StopLoop {};

std::vector<std::string> steps;

sysEntryServices_t RecordingServices() {
    sysEntryServices_t services;
    services.beginBusyCursor = [] { steps.push_back("busyCursor"); };
    // The console window's visibility is settled by the time the cursor comes back.
    services.endBusyCursor = [] {
        steps.push_back("restoreCursor visLevel " + std::to_string(Sys_GetConsoleWindowState().visLevel));
    };
    services.setWorkingSetLimits = [](uint64_t minimum, uint64_t maximum) {
        steps.push_back("workingSet " + std::to_string(minimum >> 20) + " " + std::to_string(maximum >> 20));
    };
    services.takeLaunchMemoryStatus = [] { steps.push_back("launchMemory"); };
    services.installCrashHandlers = [] { steps.push_back("crashHandlers"); };
    services.focusGameWindow = [] { steps.push_back("focus"); };
    return services;
}

class EntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        steps.clear();
        win_viewlog.SetInteger(0);
        win_viewlog.ClearModified();
        host.common.onInit = [] { steps.push_back("Init"); };
    }
    void TearDown() override {
        Sys_ShutdownAsyncThread();
        Sys_DestroyConsoleWindow();
        win_viewlog.SetInteger(0);
        win_viewlog.ClearModified();
    }

    // Runs the entry until it returns or the first frame stops it; answers its result, or
    // -1 when a frame ran.
    int RunEntry(std::vector<const char*> argv) {
        argv.insert(argv.begin(), "/usr/bin/kelvanor-client_x64");
        if (!host.common.onFrame) {
            host.common.onFrame = [] { throw StopLoop(); };
        }
        int result = -1;
        try {
            result = Sys_Main(static_cast<int>(argv.size()), argv.data(), RecordingServices());
        } catch (const StopLoop&) {
        }
        Sys_ShutdownAsyncThread();
        return result;
    }

    TestHost host;
};

} // namespace

TEST_F(EntryTest, DebuggerReturnsRightAfterStartUpWithTheAsyncThreadRunning) {
    host.common.onInit = [] {
        steps.push_back("Init");
        // The engine's Init runs with the console window created and before the Async thread.
        EXPECT_TRUE(Sys_GetConsoleWindowState().exists);
        Sys_EnterCriticalSection(0);
        EXPECT_EQ(sys_numThreads, 0);
        Sys_LeaveCriticalSection(0);
    };
    const char* argv[] = {"kelvanor", "+set", "com_allowConsole", "1", "+debugger"};
    ASSERT_EQ(Sys_Main(5, argv, RecordingServices()), 0);

    EXPECT_EQ(steps, (std::vector<std::string>{"busyCursor", "workingSet 192 1024", "launchMemory",
                                               "crashHandlers", "Init", "restoreCursor visLevel 0"}));
    EXPECT_EQ(host.common.frames, 0);
    Sys_EnterCriticalSection(0);
    ASSERT_EQ(sys_numThreads, 1);
    EXPECT_STREQ(sys_threads[0]->name, "Async");
    Sys_LeaveCriticalSection(0);
    EXPECT_EQ(Sys_GetConsoleWindowState().visLevel, 0);
}

TEST_F(EntryTest, InitGetsTheArgumentsTheTranslatedLinkOrTheRawLine) {
    const struct {
        std::vector<const char*> argv;
        bool argvGiven;
        std::vector<std::string> args;
        bool commandLineGiven;
        const char* commandLine;
    } cases[] = {
        {{"+set", "ui_name", "J\xc3\xb6rg"}, true, {"+set", "ui_name", "J\xc3\xb6rg"}, false, ""},
        {{}, false, {}, false, ""},
        {{"kelvanor://join/10.0.0.2:27666", "+quit"}, false, {}, true, "+connect \"10.0.0.2:27666\""},
        {{"kelvanor://join/bad%20value"}, false, {}, true, ""},
        {{"+set", "ui_name", "caf\xe9 au lait"}, false, {}, true, "+set ui_name \"caf\xe9 au lait\""},
    };
    for (const auto& c : cases) {
        host.common.initCalls.clear();
        EXPECT_EQ(RunEntry(c.argv), -1);
        ASSERT_EQ(host.common.initCalls.size(), 1u);
        const auto& init = host.common.initCalls[0];
        EXPECT_EQ(init.argvGiven, c.argvGiven) << c.commandLine;
        EXPECT_EQ(init.args, c.args) << c.commandLine;
        EXPECT_EQ(init.commandLineGiven, c.commandLineGiven) << c.commandLine;
        EXPECT_EQ(init.commandLine, c.commandLine);
    }
}

TEST_F(EntryTest, TheConsoleWindowIsShownOnlyWhenItIsTheOnlyWindow) {
    const struct {
        int viewlog;
        const char* skipRenderer;
        const char* dedicated;
        const char* hiddenWindow;
        int level;
        bool quitOnClose;
    } cases[] = {
        {1, "0", "0", "0", 1, true}, {0, "0", "0", "0", 0, false}, {0, "0", "1", "1", 0, true},
        {0, "0", "1", "0", 1, true}, {0, "1", "0", "0", 1, true},  {0, "0", "2", "1", 1, true},
        {0, "1", "1", "1", 0, true},
    };
    for (const auto& c : cases) {
        win_viewlog.SetInteger(c.viewlog);
        host.cvars.values["com_skipRenderer"] = c.skipRenderer;
        host.cvars.values["net_serverDedicated"] = c.dedicated;
        host.cvars.values["r_hiddenWindow"] = c.hiddenWindow;
        EXPECT_EQ(RunEntry({"+debugger"}), 0);
        const sysConsoleWindowState_t console = Sys_GetConsoleWindowState();
        EXPECT_EQ(console.visLevel, c.level) << c.viewlog << c.skipRenderer << c.dedicated << c.hiddenWindow;
        EXPECT_EQ(console.quitOnClose, c.quitOnClose)
            << c.viewlog << c.skipRenderer << c.dedicated << c.hiddenWindow;
        EXPECT_EQ(steps.back(), "restoreCursor visLevel " + std::to_string(c.level));
    }
}

TEST_F(EntryTest, TheMainLoopRunsFramesAndFollowsWinViewlog) {
    host.common.onFrame = [this] {
        const sysConsoleWindowState_t console = Sys_GetConsoleWindowState();
        switch (host.common.frames) {
        case 1:
            EXPECT_EQ(console.visLevel, 0);
            win_viewlog.SetInteger(2);
            break;
        case 2:
            EXPECT_EQ(console.visLevel, 2);
            EXPECT_FALSE(console.quitOnClose);
            EXPECT_FALSE(win_viewlog.IsModified());
            host.cvars.values["net_serverDedicated"] = "1";
            win_viewlog.SetInteger(1);
            break;
        case 3:
            EXPECT_EQ(console.visLevel, 2) << "a text-console server keeps its console as it is";
            EXPECT_FALSE(win_viewlog.IsModified());
            break;
        default:
            throw StopLoop();
        }
    };
    EXPECT_EQ(RunEntry({}), -1);
    EXPECT_EQ(host.common.frames, 4);
    EXPECT_EQ(steps.back(), "focus");
}

namespace {

const char* TestUserName() {
    return "";
}
const char* TestOsName() {
    return "Linux 6.1.0";
}
const char* TestProcessor() {
    return "3.6 GHz AMD CPU with MMX & SSE & SSE2 & SSE3";
}
std::string overridden;
void TestOverride(const char* kind) {
    overridden = kind;
}
int TestSystemMemory() {
    return 16384;
}
int TestVideoMemory() {
    return 4096;
}
const char* TestFormatMemory(nuStr& out, int64_t megabytes) {
    out = (std::to_string(megabytes / 1024) + " GB").c_str();
    return out.c_str();
}

class SysInitTest : public ::testing::Test {
protected:
    void SetUp() override {
        sysEntryServices_t services;
        services.userName = TestUserName;
        services.osVersionName = TestOsName;
        services.describeProcessor = TestProcessor;
        services.overrideProcessor = TestOverride;
        services.totalSystemMemoryMB = TestSystemMemory;
        services.videoMemoryMB = TestVideoMemory;
        services.formatMemorySize = TestFormatMemory;
        Sys_SetEntryServices(services);
        overridden.clear();
    }
    void TearDown() override {
        Sys_SetEntryServices(sysEntryServices_t());
        sys_cpustring.SetString("detect");
        Sys_SetProcessorFlags(0);
    }
    TestHost host;
};

} // namespace

TEST_F(SysInitTest, ReportsTheMachineAndFillsTheSystemVariables) {
    sys_cpustring.SetString("Detect");
    Sys_Init();
    EXPECT_EQ(host.common.printed, "Timer resolution: 1 ms kept while the window is occluded\n"
                                   "CPU: 3.6 GHz AMD CPU with MMX & SSE & SSE2 & SSE3\n"
                                   "System memory: 16 GB\n"
                                   "Video memory: 4 GB\n");
    EXPECT_STREQ(sys_cpustring.GetString(), "3.6 GHz AMD CPU with MMX & SSE & SSE2 & SSE3");
    EXPECT_STREQ(win_username.GetString(), "player") << "the system did not tell the name";
    EXPECT_STREQ(sys_arch.GetString(), "Linux 6.1.0");
    EXPECT_TRUE(win_keepTimerResolution.GetBool());
    EXPECT_TRUE(overridden.empty());
}

TEST_F(SysInitTest, RegistersTheInputRestart) {
    Sys_Init();
    ASSERT_EQ(host.cmds.commands.count("in_restart"), 1u);
    const RecordingCmdSystem::command_t& command = host.cmds.commands.at("in_restart");
    EXPECT_EQ(command.function, &Sys_InRestart_f);
    EXPECT_EQ(command.flags, CMD_FL_SYSTEM);
    EXPECT_EQ(command.description, "restarts the input system");
}

TEST_F(SysInitTest, AProcessorOverrideIsAppliedAndPrinted) {
    sys_cpustring.SetString("generic");
    Sys_Init();
    EXPECT_EQ(overridden, "generic");
    EXPECT_NE(host.common.printed.find("CPU type override: generic\n"), std::string::npos);
    EXPECT_EQ(host.common.printed.find("CPU: "), std::string::npos);
}

TEST_F(SysInitTest, ThePlatformReportsThisMachine) {
    Sys_SetEntryServices(Sys_PlatformEntryServices());
    sys_cpustring.SetString("detect");
    Sys_Init();

    // The clock in the description may move between two probes: compare with what was stored.
    const std::string cpu = sys_cpustring.GetString();
    EXPECT_NE(cpu.find("x64"), std::string::npos) << "every description names the architecture: " << cpu;
    nuStr systemMemory;
    nuStr videoMemory;
    EXPECT_EQ(host.common.printed,
              "Timer resolution: 1 ms kept while the window is occluded\n"
              "CPU: " +
                  cpu + "\nSystem memory: " + Sys_FormatMemorySize(systemMemory, Sys_TotalSystemMemoryMB()) +
                  "\nVideo memory: " + Sys_FormatMemorySize(videoMemory, Sys_VideoMemoryMB()) + "\n");
    EXPECT_EQ(Sys_GetProcessorFlags(), Sys_DetectProcessorFlags());
    EXPECT_STREQ(win_username.GetString(), Sys_GetUserName());
    osVersion_t version;
    ASSERT_TRUE(Sys_QueryOSVersion(version));
    EXPECT_STREQ(sys_arch.GetString(), Sys_OSVersionName(version).c_str());
}

TEST_F(SysInitTest, ThePlatformAppliesAProcessorOverride) {
    Sys_SetEntryServices(Sys_PlatformEntryServices());
    const struct {
        const char* value;
        int flags;
        const char* printed;
    } cases[] = {
        {"sse2 intel", CPUID_SSE2 | CPUID_INTEL, "CPU type override: sse2 intel\n"},
        {"fast", CPUID_GENERIC, "WARNING: unknown sys_cpustring 'fast'\nCPU type override: fast\n"},
    };
    for (const auto& c : cases) {
        host.common.printed.clear();
        sys_cpustring.SetString(c.value);
        Sys_Init();
        EXPECT_EQ(Sys_GetProcessorFlags(), c.flags) << c.value;
        EXPECT_NE(host.common.printed.find(c.printed), std::string::npos) << host.common.printed;
        EXPECT_STREQ(sys_cpustring.GetString(), c.value) << "the override stays as it was given";
    }
}

TEST(EntryPlatformTest, TheEntryTakesTheLaunchMemoryAndInstallsTheCrashHandlers) {
    TempFolder folder;
    const crashRun_t run = RunCrashingChild(
        folder,
        [] {
            TestHost host;
            const char* argv[] = {"kelvanor", "+debugger"};
            if (Sys_Main(2, argv, Sys_PlatformEntryServices()) != 0) {
                return;
            }
            sysMemoryStatus_t status;
            Sys_GetLaunchMemoryStatus(status);
            if (status.totalPhysical > 0) {
                std::abort();
            }
        },
        false);
    ASSERT_EQ(run.logs.size(), 1u) << "status " << run.status;
    EXPECT_NE(run.log.find("(BRANNOC_ABORT)"), std::string::npos) << run.log;
}

TEST_F(SysInitTest, InterfacesThatMeanNothingHereSaySoAtMostOnce) {
    host.common.developer = true;
    for (int i = 0; i < 2; i++) {
        Sys_Init();
        Sys_UninitializeCom();
        Sys_EnableDpiAwareness();
    }
    const std::string& printed = host.common.printed;
    for (const char* note : {"COM and the system timer period", "no process DPI awareness"}) {
        const size_t first = printed.find(note);
        EXPECT_EQ(printed.find(note, first == std::string::npos ? 0 : first + 1), std::string::npos) << note;
    }
}

namespace {

class InstanceGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelvanor-guard-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        const char* saved = getenv("XDG_RUNTIME_DIR");
        hadRuntimeDir = saved != nullptr;
        savedRuntimeDir = saved != nullptr ? saved : "";
        setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
        win_allowMultipleInstances.SetBool(false);
    }
    void TearDown() override {
        Sys_ReleaseInstanceLock();
        if (hadRuntimeDir) {
            setenv("XDG_RUNTIME_DIR", savedRuntimeDir.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        win_allowMultipleInstances.SetBool(false);
        std::filesystem::remove_all(folder);
    }

    // Whether another process could take the guard now.
    bool GuardIsFree() {
        const int fd = open(Sys_InstanceLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        EXPECT_GE(fd, 0);
        const bool free = flock(fd, LOCK_EX | LOCK_NB) == 0;
        close(fd);
        return free;
    }

    TestHost host;
    std::string folder;
    int heldByOther = -1;
    bool hadRuntimeDir = false;
    std::string savedRuntimeDir;
};

} // namespace

TEST_F(InstanceGuardTest, TheFirstClientHoldsTheGuardUntilItLetsGo) {
    EXPECT_STREQ(Sys_InstanceLockPath().c_str(), (folder + "/Kelvanor.lock").c_str());
    EXPECT_FALSE(Sys_AlreadyRunning());
    EXPECT_FALSE(GuardIsFree());
    EXPECT_TRUE(Sys_AlreadyRunning()) << "a second guard in the same session is refused";
    Sys_ReleaseInstanceLock();
    EXPECT_TRUE(GuardIsFree());
    Sys_ReleaseInstanceLock(); // once only
}

TEST_F(InstanceGuardTest, ASecondClientSeesTheFirst) {
    const int other = open(Sys_InstanceLockPath().c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(other, 0);
    ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
    EXPECT_TRUE(Sys_AlreadyRunning());

    win_allowMultipleInstances.SetBool(true);
    EXPECT_FALSE(Sys_AlreadyRunning());
    close(other);
}

TEST_F(InstanceGuardTest, MultipleInstancesCreateNoGuard) {
    win_allowMultipleInstances.SetBool(true);
    EXPECT_FALSE(Sys_AlreadyRunning());
    EXPECT_FALSE(std::filesystem::exists(Sys_InstanceLockPath().c_str()));
}

TEST_F(InstanceGuardTest, ALinkInPlaceOfTheGuardIsNotFollowed) {
    const std::string target = folder + "/elsewhere";
    ASSERT_EQ(symlink(target.c_str(), Sys_InstanceLockPath().c_str()), 0);
    host.common.errorReturns = true;
    EXPECT_FALSE(Sys_AlreadyRunning()) << "a guard we cannot take says nothing of another client";
    ASSERT_EQ(host.common.errors.size(), 1u);
    EXPECT_EQ(host.common.errors[0],
              "Couldn't take the single-instance lock: " + folder + "/Kelvanor.lock is a symbolic link");
    EXPECT_FALSE(std::filesystem::exists(target)) << "nothing was created through the link";
}

TEST_F(InstanceGuardTest, AGuardThatCannotBeTakenIsToldFromAnotherClient) {
    const std::string lock = folder + "/Kelvanor.lock";
    const struct {
        const char* name;
        std::function<void()> arrange;
        sysInstanceGuard_t expected;
        const char* reason;
    } cases[] = {
        {"free", [] {}, INSTANCE_GUARD_TAKEN, ""},
        {"held by another client",
         [&] {
             const int other = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
             ASSERT_EQ(flock(other, LOCK_EX | LOCK_NB), 0);
             heldByOther = other;
         },
         INSTANCE_ALREADY_RUNNING, ""},
        {"a folder in its place", [&] { std::filesystem::create_directory(lock); }, INSTANCE_CANNOT_LOCK,
         "cannot open "},
        {"a link in its place", [&] { ASSERT_EQ(symlink("/dev/null", lock.c_str()), 0); },
         INSTANCE_CANNOT_LOCK, " is a symbolic link"},
        {"its folder is a file",
         [&] {
             std::filesystem::remove_all(folder);
             WriteTextFile(folder, "");
         },
         INSTANCE_CANNOT_LOCK, "cannot create "},
    };
    for (const auto& c : cases) {
        Sys_ReleaseInstanceLock();
        std::filesystem::remove_all(folder);
        std::filesystem::create_directory(folder);
        heldByOther = -1;
        c.arrange();
        nuStr reason;
        EXPECT_EQ(Sys_TakeInstanceGuard(reason), c.expected) << c.name;
        EXPECT_NE(std::string(reason.c_str()).find(c.reason), std::string::npos) << c.name << ": " << reason;
        EXPECT_EQ(reason.IsEmpty(), c.expected != INSTANCE_CANNOT_LOCK) << c.name;
        if (heldByOther >= 0) {
            close(heldByOther);
        }
    }
}

TEST_F(InstanceGuardTest, AGuardOfAnotherUserIsNotTaken) {
    // Only the superuser can make a file that belongs to someone else.
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs to run as root to give the lock file away";
    }
    const std::string lock = folder + "/Kelvanor.lock";
    const int planted = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    ASSERT_GE(planted, 0);
    ASSERT_EQ(fchown(planted, 54321, 54321), 0);
    close(planted);
    nuStr reason;
    EXPECT_EQ(Sys_TakeInstanceGuard(reason), INSTANCE_CANNOT_LOCK);
    EXPECT_EQ(std::string(reason.c_str()), lock + " is not a file of this user");
}

TEST(InstanceGuardPathTest, WithoutARuntimeFolderTheGuardIsInThePerUserDataFolder) {
    const char* savedRuntime = getenv("XDG_RUNTIME_DIR");
    const std::string savedRuntimeValue = savedRuntime != nullptr ? savedRuntime : "";
    const char* savedData = getenv("XDG_DATA_HOME");
    const std::string savedDataValue = savedData != nullptr ? savedData : "";
    TempFolder data;

    setenv("XDG_DATA_HOME", (data / "share").c_str(), 1);
    for (const char* runtime : {static_cast<const char*>(nullptr), "relative/dir"}) {
        if (runtime == nullptr) {
            unsetenv("XDG_RUNTIME_DIR");
        } else {
            setenv("XDG_RUNTIME_DIR", runtime, 1);
        }
        EXPECT_EQ(std::string(Sys_InstanceLockPath().c_str()), data / "share/Kelvanor/Kelvanor.lock");
    }
    // The data folder need not exist yet: the guard makes it, for this user alone.
    nuStr reason;
    EXPECT_EQ(Sys_TakeInstanceGuard(reason), INSTANCE_GUARD_TAKEN) << reason;
    EXPECT_TRUE(std::filesystem::is_regular_file(data / "share/Kelvanor/Kelvanor.lock"));
    EXPECT_EQ(std::filesystem::status(data / "share/Kelvanor").permissions(),
              std::filesystem::perms::owner_all);
    Sys_ReleaseInstanceLock();

    setenv("XDG_RUNTIME_DIR", "/run/user/1000/", 1);
    EXPECT_STREQ(Sys_InstanceLockPath().c_str(), "/run/user/1000/Kelvanor.lock") << "one separator";
    if (savedRuntime != nullptr) {
        setenv("XDG_RUNTIME_DIR", savedRuntimeValue.c_str(), 1);
    } else {
        unsetenv("XDG_RUNTIME_DIR");
    }
    if (savedData != nullptr) {
        setenv("XDG_DATA_HOME", savedDataValue.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

namespace {

std::string echoed;
void RecordEcho(const char* text) {
    echoed += text;
}

} // namespace

TEST(EchoPrintTest, GoesWhereTheTwoSwitchesSay) {
    TestHost host;
    Sys_CreateConsoleWindow();
    Sys_SetDebugOutputSink(RecordEcho);
    const struct { bool debug, edit; } cases[] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (const auto& c : cases) {
        echoed.clear();
        Sys_DestroyConsoleWindow();
        Sys_CreateConsoleWindow();
        win_outputDebugString.SetBool(c.debug);
        win_outputEditString.SetBool(c.edit);
        Sys_EchoPrint("%s %d\n", "line", 7);
        EXPECT_EQ(echoed, c.debug ? "line 7\n" : "");
        EXPECT_EQ(Sys_GetConsoleWindowState().text, c.edit ? "line 7\n" : "");
    }
    echoed.clear();
    win_outputDebugString.SetBool(true);
    Sys_EchoPrint("%s", std::string(5000, 'p').c_str());
    EXPECT_EQ(echoed.size(), 4095u);
    win_outputEditString.SetBool(true);
    Sys_SetDebugOutputSink(nullptr);
    Sys_DestroyConsoleWindow();
}

TEST(EchoPrintTest, WriteAllGoesOnAfterShortWrites) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    // Far more than a pipe holds: the writer is cut short until the reader drains it.
    const std::string text(1 << 20, 'w');
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t got;
        while ((got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0) {
            received.append(buffer, static_cast<size_t>(got));
        }
    });
    Sys_WriteAll(pipeEnds[1], text.data(), text.size());
    close(pipeEnds[1]);
    reader.join();
    close(pipeEnds[0]);
    EXPECT_EQ(received.size(), text.size());
    EXPECT_EQ(received, text);
}

TEST(ExitDeathTest, QuitEndsTheProcessWithZero) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(Sys_Quit(), ::testing::ExitedWithCode(0), "");
}

TEST(ExitDeathTest, ErrorExitWritesAtMost2048BytesAndEndsWithOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    setenv("KELVANOR_NO_ERROR_BOX", "1", 1); // standard error is a pipe here: no box
    const std::string message(5000, 'x');
    EXPECT_EXIT(Sys_ErrorExit("%s", message.c_str()), ::testing::ExitedWithCode(1), "^x{2048}$");
    EXPECT_EXIT(Sys_ErrorExit("bad %s: %d", "thing", 3), ::testing::ExitedWithCode(1), "^bad thing: 3$");
    const char* missing = nullptr;
    EXPECT_EXIT(Sys_ErrorExit(missing), ::testing::ExitedWithCode(1), "^Unknown error$");
}

namespace {

void SetOrUnset(const char* name, const char* value) {
    if (value != nullptr) {
        setenv(name, value, 1);
    } else {
        unsetenv(name);
    }
}

// Points standard error at a terminal of its own, as when the client is run from a shell.
void StandardErrorToATerminal() {
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
        return;
    }
    const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
    if (terminal >= 0) {
        dup2(terminal, STDERR_FILENO);
    }
}

} // namespace

TEST(ExitDeathTest, AFatalErrorIsShownInABoxWhenNoTerminalReadsIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The box stands in with one that ends the process with 42: the exit code tells
    // whether it was shown.
    const struct {
        const char* name;
        const char* display;
        const char* waylandDisplay;
        const char* noBox;
        bool terminal;
        int exitCode;
    } cases[] = {
        {"X display", ":5", nullptr, nullptr, false, 42},
        {"Wayland display", nullptr, "wayland-0", nullptr, false, 42},
        {"no display", nullptr, nullptr, nullptr, false, 1},
        {"empty display", "", "", nullptr, false, 1},
        {"run from a terminal", ":5", nullptr, nullptr, true, 1},
        {"turned off for automated runs", ":5", "wayland-0", "1", false, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EXIT(
            {
                SetOrUnset("DISPLAY", c.display);
                SetOrUnset("WAYLAND_DISPLAY", c.waylandDisplay);
                SetOrUnset("KELVANOR_NO_ERROR_BOX", c.noBox);
                if (c.terminal) {
                    StandardErrorToATerminal();
                }
                Sys_SetErrorBoxFunc([](const char*, const char*) -> bool { _exit(42); });
                Sys_ErrorExit("bad %s", "thing");
            },
            ::testing::ExitedWithCode(c.exitCode), "")
            << c.name;
    }

    // The box shows the whole message under the product's title; standard error still
    // gets it first.
    EXPECT_EXIT(
        {
            setenv("DISPLAY", ":5", 1);
            unsetenv("KELVANOR_NO_ERROR_BOX");
            Sys_SetErrorBoxFunc([](const char* title, const char* text) {
                std::fprintf(stderr, "\n[%s] %s", title, text);
                return true;
            });
            Sys_ErrorExit("%s", std::string(3000, 'x').c_str());
        },
        ::testing::ExitedWithCode(1), "^x{2048}\n\\[Kelvanor Error\\] x{3000}$");
}
