// Start-up, Sys_Init, the single-instance guard and the exits.

#include "platform/system/Main.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "corelib/Lib.h"
#include "engine/CVarSystem.h"
#include "engine/CmdSystem.h"
#include "engine/Common.h"
#include "platform/console/ConsoleWindow.h"
#include "platform/input/Input.h"
#include "platform/system/Clock.h"
#include "platform/system/CommandLine.h"
#include "platform/system/Crash.h"
#include "platform/system/ErrorBox.h"
#include "platform/system/Output.h"
#include "platform/system/PacketServer.h"
#include "platform/system/Paths.h"
#include "platform/system/Processor.h"
#include "platform/system/SysCVars.h"
#include "platform/system/SystemInfo.h"
#include "platform/system/SystemText.h"
#include "platform/system/Threads.h"
#include "platform/video/MainWindow.h"

namespace {

constexpr uint64_t WORKING_SET_MINIMUM = 192ull << 20;
constexpr uint64_t WORKING_SET_MAXIMUM = 1ull << 30;
constexpr int ERROR_EXIT_STDERR_LIMIT = 2048;

sysEntryServices_t entryServices;
int instanceLock = -1;

std::atomic<bool> dpiNoted{false};
std::atomic<bool> comNoted{false};
std::atomic<bool> errorModeNoted{false};

constexpr const char* COM_NOTE =
    "Sys_Init: COM and the system timer period do not exist on Linux; both are ignored\n";

bool CVarBool(const char* name) {
    return nuLib::hostCVarSystem != nullptr && nuLib::hostCVarSystem->GetCVarBool(name);
}

int CVarInteger(const char* name) {
    return nuLib::hostCVarSystem != nullptr ? nuLib::hostCVarSystem->GetCVarInteger(name) : 0;
}

// The console window's first visibility: shown when asked for, hidden behind a game window,
// and hidden only on request for a text-console dedicated server, which has nothing else.
void ShowConsoleAtStart() {
    const bool skipRenderer = CVarBool("com_skipRenderer");
    const int dedicated = CVarInteger("net_serverDedicated");
    if (win_viewlog.GetInteger() != 0) {
        Sys_ShowConsole(1, true);
    } else if (!skipRenderer && dedicated == 0) {
        Sys_ShowConsole(0, false);
    } else if (dedicated == 1 && CVarBool("r_hiddenWindow")) {
        Sys_ShowConsole(0, true);
    } else {
        Sys_ShowConsole(1, true);
    }
}

// The system's name for sys_arch; null when the kernel does not tell its version.
const char* PlatformOSVersionName() {
    static nuStr name;
    osVersion_t version;
    if (!Sys_QueryOSVersion(version)) {
        return nullptr;
    }
    name = Sys_OSVersionName(version);
    return name.c_str();
}

// Detection also settles the flags word that the modules read through nuSys.
const char* PlatformDescribeProcessor() {
    static nuStr description;
    Sys_SetProcessorFlags(Sys_DescribeProcessor(description));
    return description.c_str();
}

void PlatformOverrideProcessor(const char* kind) {
    Sys_SetProcessorFlags(Sys_ProcessorFlagsFromOverride(kind));
}

// Creates the folder and its missing parents; the ones made here are the user's alone.
bool MakePrivateFolders(const nuStr& folder) {
    nuStr prefix;
    for (int i = 1; i <= folder.Length(); i++) {
        if (i == folder.Length() || folder[i] == '/') {
            folder.Left(i, prefix);
            if (mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) {
                return false;
            }
        }
    }
    struct stat info;
    if (stat(folder.c_str(), &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

} // namespace

sysEntryServices_t Sys_PlatformEntryServices() {
    sysEntryServices_t services;
    services.beginBusyCursor = Sys_BeginStartupBusyCursor;
    services.endBusyCursor = Sys_EndStartupBusyCursor;
    services.setWorkingSetLimits = Sys_SetWorkingSetLimits;
    services.takeLaunchMemoryStatus = Sys_TakeLaunchMemoryStatus;
    services.installCrashHandlers = Sys_InstallCrashHandlers;
    services.userName = Sys_GetUserName;
    services.osVersionName = PlatformOSVersionName;
    services.describeProcessor = PlatformDescribeProcessor;
    services.overrideProcessor = PlatformOverrideProcessor;
    services.totalSystemMemoryMB = Sys_TotalSystemMemoryMB;
    services.videoMemoryMB = Sys_VideoMemoryMB;
    services.formatMemorySize = Sys_FormatMemorySize;
    services.focusGameWindow = Sys_FocusGameWindow;
    return services;
}

void Sys_SetEntryServices(const sysEntryServices_t& services) {
    entryServices = services;
}

int Sys_Main(int argc, const char* const* argv, const sysEntryServices_t& services) {
    Sys_SetEntryServices(services);
    nuCommon* common = nuLib::hostCommon;
    if (common == nullptr) {
        Sys_ErrorExit("Sys_Main: there is no engine to start");
    }

    if (services.beginBusyCursor != nullptr) {
        services.beginBusyCursor();
    }
    if (services.setWorkingSetLimits != nullptr) {
        services.setWorkingSetLimits(WORKING_SET_MINIMUM, WORKING_SET_MAXIMUM);
    }
    if (services.takeLaunchMemoryStatus != nullptr) {
        services.takeLaunchMemoryStatus();
    }

    // The command line as received: the arguments after the program's path, as one line.
    nuStr received;
    Sys_JoinCommandLine(argc, argv, received);
    nuStr translated;
    const bool isLink = Sys_TranslateLinkCommandLine(received.c_str(), translated);

    Sys_EnableDpiAwareness();
    Sys_CreateConsoleWindow();
    Sys_DeveloperNoteOnce(errorModeNoted,
                          "Sys_Main: Linux shows no critical-error dialogs; the error mode is ignored\n");
    if (services.installCrashHandlers != nullptr) {
        services.installCrashHandlers();
    }
    Sys_InitCriticalSections();
    Sys_Milliseconds();

    // The engine keeps the argument pointers for the whole run: the lists live in this frame.
    std::vector<nuStr> argumentStrings;
    std::vector<const char*> argumentPointers;
    if (isLink) {
        common->Init(0, nullptr, translated.c_str());
    } else if (Sys_BuildUtf8Arguments(argc, argv, argumentStrings, argumentPointers)) {
        if (argumentPointers.empty()) {
            common->Init(0, nullptr, nullptr);
        } else {
            common->Init(static_cast<int>(argumentPointers.size()), argumentPointers.data(), nullptr);
        }
    } else {
        common->Init(0, nullptr, received.c_str());
    }

    Sys_StartAsyncThread();
    ShowConsoleAtStart();
    if (services.endBusyCursor != nullptr) {
        services.endBusyCursor();
    }

    if (std::strstr(received.c_str(), "+debugger") != nullptr) {
        return 0;
    }

    if (services.focusGameWindow != nullptr) {
        services.focusGameWindow();
    }
    for (;;) {
        if (win_viewlog.IsModified()) {
            if (!CVarBool("com_skipRenderer") && CVarInteger("net_serverDedicated") != 1) {
                Sys_ShowConsole(win_viewlog.GetInteger(), false);
            }
            win_viewlog.ClearModified();
        }
        common->Frame();
    }
}

void Sys_Init() {
    Sys_DeveloperNoteOnce(comNoted, COM_NOTE);
    Sys_KeepTimerResolution();
    if (cmdSystem != nullptr) {
        cmdSystem->AddCommand("in_restart", Sys_InRestart_f, CMD_FL_SYSTEM, "restarts the input system");
    }

    const sysEntryServices_t& probe = entryServices;
    if (probe.userName != nullptr) {
        const char* name = probe.userName();
        win_username.SetString(name != nullptr && name[0] != '\0' ? name : "player");
    }
    // Linux has no minimum version to insist on: the version only names the system.
    if (probe.osVersionName != nullptr) {
        if (const char* name = probe.osVersionName()) {
            sys_arch.SetString(name);
        }
    }

    if (nuStr::Icmp(sys_cpustring.GetString(), "detect") != 0) {
        if (probe.overrideProcessor != nullptr) {
            probe.overrideProcessor(sys_cpustring.GetString());
        }
        nuLib::Printf("CPU type override: %s\n", sys_cpustring.GetString());
    } else if (probe.describeProcessor != nullptr) {
        const char* description = probe.describeProcessor();
        sys_cpustring.SetString(description != nullptr ? description : "");
        nuLib::Printf("CPU: %s\n", sys_cpustring.GetString());
    }

    if (probe.formatMemorySize != nullptr) {
        nuStr size;
        if (probe.totalSystemMemoryMB != nullptr) {
            probe.formatMemorySize(size, probe.totalSystemMemoryMB());
            nuLib::Printf("System memory: %s\n", size.c_str());
        }
        if (probe.videoMemoryMB != nullptr) {
            probe.formatMemorySize(size, probe.videoMemoryMB());
            nuLib::Printf("Video memory: %s\n", size.c_str());
        }
    }
}

//
// The single-instance guard
//

nuStr Sys_InstanceLockPath() {
    // Never a shared folder such as /tmp: another user could make the file there first.
    nuStr path;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        path = runtime;
    } else {
        nuStr base;
        if (!Sys_XdgDataHome(base) || !Sys_ProductDataDirectory(base.c_str(), path)) {
            return nuStr();
        }
    }
    path.AppendPath("Kelvanor.lock");
    return path;
}

sysInstanceGuard_t Sys_TakeInstanceGuard(nuStr& reason) {
    reason = "";
    const nuStr path = Sys_InstanceLockPath();
    if (path.IsEmpty()) {
        reason = "neither XDG_RUNTIME_DIR nor the per-user data folder is known";
        return INSTANCE_CANNOT_LOCK;
    }
    nuStr folder = path;
    folder.StripFilename();
    if (!MakePrivateFolders(folder)) {
        nuStr::Format(reason, "cannot create %s: %s", folder.c_str(), std::strerror(errno));
        return INSTANCE_CANNOT_LOCK;
    }
    // Never through a link: it could point the lock at some other file.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        if (errno == ELOOP) {
            nuStr::Format(reason, "%s is a symbolic link", path.c_str());
        } else {
            nuStr::Format(reason, "cannot open %s: %s", path.c_str(), std::strerror(errno));
        }
        return INSTANCE_CANNOT_LOCK;
    }
    struct stat info;
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != getuid()) {
        nuStr::Format(reason, "%s is not a file of this user", path.c_str());
        close(fd);
        return INSTANCE_CANNOT_LOCK;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) {
            return INSTANCE_ALREADY_RUNNING;
        }
        nuStr::Format(reason, "cannot lock %s: %s", path.c_str(), std::strerror(error));
        return INSTANCE_CANNOT_LOCK;
    }
    if (instanceLock >= 0) {
        close(instanceLock);
    }
    instanceLock = fd;
    return INSTANCE_GUARD_TAKEN;
}

bool Sys_AlreadyRunning() {
    if (win_allowMultipleInstances.GetBool()) {
        return false;
    }
    nuStr reason;
    switch (Sys_TakeInstanceGuard(reason)) {
    case INSTANCE_ALREADY_RUNNING:
        return true;
    case INSTANCE_CANNOT_LOCK:
        // Not "another client runs": quitting silently would hide why nothing started.
        nuLib::Error("Couldn't take the single-instance lock: %s", reason.c_str());
        return false;
    case INSTANCE_GUARD_TAKEN:
        break;
    }
    return false;
}

void Sys_ReleaseInstanceLock() {
    if (instanceLock >= 0) {
        close(instanceLock);
        instanceLock = -1;
    }
}

//
// Exits
//

void Sys_Quit() {
    // A rumble would outlive us on the device, and a grabbed mouse stay confined.
    Sys_ShutdownInput();
    Sys_DestroyConsoleWindow();
    std::fflush(nullptr);
    // Static destructors would run under the feet of the Async thread: leave at once.
    _exit(0);
}

void Sys_ErrorExit(const char* fmt, ...) {
    char text[4096];
    if (fmt == nullptr) {
        nuStr::Copynz(text, "Unknown error", sizeof(text));
    } else {
        va_list args;
        va_start(args, fmt);
        nuStr::vsnPrintf(text, sizeof(text), fmt, args);
        va_end(args);
    }
    // The console window has no native form that could show the error and wait for the
    // user (Sys_CanUseErrorConsole): the message goes to standard error, and to a box when
    // nobody reads standard error in a terminal. The input layer lets the mouse and the
    // controllers go first, so that the box can be answered.
    std::fflush(nullptr);
    Sys_WriteAll(STDERR_FILENO, text,
                 std::min(std::strlen(text), static_cast<size_t>(ERROR_EXIT_STDERR_LIMIT)));
    if (Sys_ErrorBoxWanted()) {
        Sys_ShutdownInput();
        Sys_ShowErrorBox("Kelvanor Error", text);
    }
    _exit(1);
}

void Sys_EnableDpiAwareness() {
    Sys_DeveloperNoteOnce(dpiNoted, "Sys_EnableDpiAwareness: Linux has no process DPI awareness; ignored\n");
}

void Sys_UninitializeCom() {
    Sys_DeveloperNoteOnce(comNoted, COM_NOTE);
}
