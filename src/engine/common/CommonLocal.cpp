// The common object: start-up from the command line, the common commands, shutdown and quit,
// and its small services.
//
// Start-up splits the command line into commands at each "+": "+set" commands apply before
// the engine comes up, so settings on the command line take effect for it; every command
// (the set commands too) is then queued to run in the first frames.

#include "engine/common/CommonLocal.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "corelib/Dict.h"
#include "corelib/Heap.h"
#include "corelib/Lib.h"
#include "corelib/simd/SIMD.h"
#include "corelib/simd/SIMDTest.h"
#include "engine/CVar.h"
#include "engine/CVarSystem.h"
#include "engine/CmdSystem.h"
#include "engine/Console.h"
#include "engine/KeyInput.h"
#include "engine/Session.h"
#include "engine/common/CommonCVars.h"
#include "engine/common/DeferredPrint.h"
#include "platform/input/Mouse.h"
#include "platform/input/Rumble.h"
#include "platform/system/Main.h"
#include "platform/system/Threads.h"

void Common_ResetPrintState();

namespace {

// The thread that called Init; a default id until then.
std::atomic<std::thread::id> mainThread{std::thread::id()};

nuCmdArgs startupCommands[nuCommonLocal::MAX_STARTUP_COMMANDS];
int numStartupCommands = 0;
bool startupCommandsOverflow = false;

std::atomic<int32_t> toolFlags{0};
std::atomic<bool> cursorActive{false};
// The static variables were handed to the cvar system.
bool staticVarsHandedOver = false;

commonEngineHooks_t engineHooks;

// Bits of the tool flags that keep the declaration manager from asking the game module to
// precache definitions.
constexpr int32_t TOOL_NO_MEDIA_CACHE = 0x1a2002;

bool CVarByName(const char* name) {
    return nuLib::hostCVarSystem != nullptr && nuLib::hostCVarSystem->GetCVarBool(name);
}

// Hands every static variable record that linked itself at program load to the cvar
// system, once.
void RegisterStaticCVars() {
    if (staticVarsHandedOver || nuLib::hostCVarSystem == nullptr) {
        return;
    }
    if (!nuCVar::PendingHandedOver()) {
        cvarSystem = nuLib::hostCVarSystem;
        nuCVar::RegisterPending();
    } else if (cvarSystem != nuLib::hostCVarSystem) {
        // Handed to another system earlier in this process: register them here too.
        cvarSystem = nuLib::hostCVarSystem;
        nuCVar::ForEachHandedOver([](nuCVar* record) { cvarSystem->Register(record); });
    }
    staticVarsHandedOver = true;
}

void Quit_f(const nuCmdArgs&) {
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->Quit();
    }
    Sys_Quit();
}

void WriteConfig_f(const nuCmdArgs& args) {
    if (args.Argc() != 2) {
        nuLib::Printf("Usage: writeconfig <filename>\n");
        return;
    }
    nuStr name = args.Argv(1);
    name.SetDefaultExtension(".cfg");
    nuLib::Printf("Writing %s.\n", name.c_str());
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->WriteConfiguration(name.c_str());
    }
}

void DoNothing_f(const nuCmdArgs&) {}

// Splits a command text into words as a program's arguments are split: at blanks, with a
// double-quoted part kept in one word without its quotes. The console's tokenizer would cut
// the "+" off every word and lose the start-up commands.
std::vector<std::string> SplitCommandText(const char* text) {
    std::vector<std::string> words;
    const char* p = text;
    while (*p != '\0') {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') {
            p++;
        }
        if (*p == '\0') {
            break;
        }
        std::string word;
        bool quoted = false;
        for (; *p != '\0' && (quoted || (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')); p++) {
            if (*p == '"') {
                quoted = !quoted;
            } else {
                word += *p;
            }
        }
        words.push_back(std::move(word));
    }
    return words;
}

} // namespace

//
// Process-wide state
//

void Common_SetEngineHooks(const commonEngineHooks_t& hooks) {
    engineHooks = hooks;
}

const commonEngineHooks_t& Common_GetEngineHooks() {
    return engineHooks;
}

bool Common_IsMainThread() {
    const std::thread::id recorded = mainThread.load();
    return recorded == std::thread::id() || recorded == std::this_thread::get_id();
}

int Common_GetStartupCommandCount() {
    return numStartupCommands;
}

const nuCmdArgs* Common_GetStartupCommand(int index) {
    return index >= 0 && index < numStartupCommands ? &startupCommands[index] : nullptr;
}

int32_t Common_GetToolFlags() {
    return toolFlags.load();
}

void Common_SetToolFlags(int32_t flags) {
    toolFlags = flags;
}

bool Common_ToolAllowsMediaCache(bool callerFlag) {
    return !callerFlag && (toolFlags.load() & TOOL_NO_MEDIA_CACHE) == 0;
}

void Common_ResetProcessState() {
    mainThread = std::thread::id();
    for (nuCmdArgs& command : startupCommands) {
        command.Clear();
    }
    numStartupCommands = 0;
    startupCommandsOverflow = false;
    toolFlags = 0;
    cursorActive = false;
    staticVarsHandedOver = false;
    engineHooks = commonEngineHooks_t();
    Common_ClearDeferredPrints();
    Common_ResetPrintState();
}

//
// The object
//

nuCommonLocal::nuCommonLocal() = default;

nuCommonLocal::~nuCommonLocal() = default;

void nuCommonLocal::SplitStartupCommands(int argc, const char* const* argv) {
    numStartupCommands = 0;
    startupCommandsOverflow = false;
    bool skipping = false;
    for (int i = 0; i < argc; i++) {
        const char* arg = argv[i] != nullptr ? argv[i] : "";
        if (arg[0] == '+') {
            if (numStartupCommands == MAX_STARTUP_COMMANDS) {
                startupCommandsOverflow = true;
                skipping = true;
                continue;
            }
            skipping = false;
            startupCommands[numStartupCommands].Clear();
            startupCommands[numStartupCommands].AppendArg(arg + 1);
            numStartupCommands++;
            continue;
        }
        if (skipping) {
            continue;
        }
        if (numStartupCommands == 0) {
            startupCommands[0].Clear();
            numStartupCommands = 1;
        }
        startupCommands[numStartupCommands - 1].AppendArg(arg);
    }
}

void nuCommonLocal::ApplyStartupCVars(const char* name, bool remove) {
    for (int i = 0; i < numStartupCommands;) {
        const nuCmdArgs& command = startupCommands[i];
        const bool applies = command.Argc() >= 2 && nuStr::Cmp(command.Argv(0), "set") == 0 &&
                             command.Argv(1)[0] != '\0' &&
                             (name == nullptr || nuStr::Icmp(command.Argv(1), name) == 0);
        if (!applies) {
            i++;
            continue;
        }
        if (nuLib::hostCVarSystem != nullptr) {
            nuLib::hostCVarSystem->SetCVarString(command.Argv(1),
                                                 command.Argc() > 2 ? command.Args(2, -1) : "", 0);
        }
        if (!remove) {
            i++;
            continue;
        }
        for (int j = i; j < numStartupCommands - 1; j++) {
            startupCommands[j] = startupCommands[j + 1];
        }
        numStartupCommands--;
        startupCommands[numStartupCommands].Clear();
    }
}

void nuCommonLocal::Init(int argc, const char* const* argv, const char* commandLine) {
    mainThread = std::this_thread::get_id();

    nuLib::Init();
    ClearWarnings("Kelvanor initialization");

    // A command text (a launch link's) replaces the arguments; quoted words stay whole.
    std::vector<std::string> lineWords;
    std::vector<const char*> lineArgs;
    if (commandLine != nullptr) {
        lineWords = SplitCommandText(commandLine);
        for (const std::string& word : lineWords) {
            lineArgs.push_back(word.c_str());
        }
        argc = static_cast<int>(lineArgs.size());
        argv = lineArgs.data();
    }
    SplitStartupCommands(argv != nullptr ? argc : 0, argv);
    if (startupCommandsOverflow) {
        Printf(
            "^3WARNING: command line contains more than %d startup commands; extra commands were ignored\n",
            MAX_STARTUP_COMMANDS);
    }

    if (cmdSystem != nullptr) {
        cmdSystem->Init();
    }
    if (nuLib::hostCVarSystem != nullptr) {
        nuLib::hostCVarSystem->Init();
    }
    ApplyStartupCVars("win_outputDebugString", false);
    RegisterStaticCVars();

    Printf("%s\n", Common_LongVersion());

    if (::console != nullptr) {
        ::console->Init();
    }
    Sys_Init();

    ApplyStartupCVars(nullptr, false);

    if (!CVarByName("r_hiddenWindow") && !com_skipRenderer.GetBool() &&
        net_serverDedicated.GetInteger() == 0) {
        // The splash belongs to the Windows console window; on Linux only the single-instance
        // guard remains of this step.
        if (Sys_AlreadyRunning()) {
            Sys_Quit();
        }
    }

    nuSIMD::InitProcessor("murkan", com_forceGenericSIMD.GetBool());
    com_forceGenericSIMD.ClearModified();

    if (engineHooks.startJobs != nullptr) {
        const bool synchronous = !jobs_enable.GetBool() || jobs_deterministic.GetBool();
        int workers = 0;
        if (!synchronous) {
            workers = jobs_numThreads.GetInteger() >= 1
                          ? std::min(jobs_numThreads.GetInteger(), 32)
                          : std::clamp(static_cast<int>(std::thread::hardware_concurrency()) - 1, 1, 32);
        }
        if (!engineHooks.startJobs(synchronous, workers, jobs_queueCapacity.GetInteger())) {
            FatalError("Failed to initialize the portable job system");
        }
        Printf(
            "Job system initialized: mode=%s workers=%u queueCapacity=%d (jobs_enable=%d deterministic=%d)\n",
            synchronous ? "synchronous" : "threaded", static_cast<unsigned int>(workers),
            jobs_queueCapacity.GetInteger(), jobs_enable.GetBool() ? 1 : 0,
            jobs_deterministic.GetBool() ? 1 : 0);
    }

    RegisterCommonCommands();

    if (engineHooks.bringUpEngine != nullptr) {
        engineHooks.bringUpEngine();
    }

    if (com_developer.GetBool() && com_logFile.GetInteger() != 0) {
        PrintStartupCommandLine();
    }
    if (startupCommandsOverflow) {
        Warning("command line contains more than %d startup commands; extra commands were ignored",
                MAX_STARTUP_COMMANDS);
    }

    bool realCommand = false;
    for (int i = 0; i < numStartupCommands; i++) {
        if (startupCommands[i].Argc() == 0) {
            continue;
        }
        if (cmdSystem != nullptr) {
            cmdSystem->BufferCommandArgs(CMD_EXEC_APPEND, startupCommands[i]);
        }
        if (nuStr::Icmpn(startupCommands[i].Argv(0), "set", 3) != 0) {
            realCommand = true;
        }
    }
    if (!realCommand && ::session != nullptr && !::session->ShowPresetCheck()) {
        ::session->StartMenu(true);
    }

    Printf("--- Common Initialization Complete ---\n");
    PrintWarnings();
    if (::console != nullptr) {
        ::console->ClearNotifyLines();
    }

    for (int i = 0; i < numStartupCommands; i++) {
        startupCommands[i].Clear();
    }
    // The words may hold private values.
    for (std::string& word : lineWords) {
        std::fill(word.begin(), word.end(), '\0');
    }
    nuCmdArgs::WipeArgs();
    numStartupCommands = 0;

    initialized = true;
}

void nuCommonLocal::PrintStartupCommandLine() {
    Printf("Command line (parsed):\n");
    for (int i = 0; i < numStartupCommands; i++) {
        const nuCmdArgs& command = startupCommands[i];
        if (command.Argc() == 0) {
            continue;
        }
        const char* joined = command.Args(0, -1);
        if (nuLib::hostCVarSystem != nullptr && nuLib::hostCVarSystem->IsPrivateCommandText(joined)) {
            Printf("  %d: <private command redacted>\n", i);
            nuCmdArgs::WipeArgs();
            continue;
        }
        Printf("  %d:", i);
        for (int j = 0; j < command.Argc(); j++) {
            Printf(" %s", command.Argv(j));
        }
        Printf("\n");
    }
    const nuCVarSystem* cvars = nuLib::hostCVarSystem;
    Printf("CVar snapshot: g_autoScreenshot=%s com_autoScreenshot=%s\n",
           cvars != nullptr ? cvars->GetCVarString("g_autoScreenshot") : "",
           cvars != nullptr ? cvars->GetCVarString("com_autoScreenshot") : "");
}

void nuCommonLocal::RegisterCommonCommands() {
    if (cmdSystem == nullptr) {
        return;
    }
    // The handlers of the other common commands arrive with the services they drive.
    cmdSystem->AddCommand("quit", Quit_f, CMD_FL_SYSTEM, "quits the game");
    cmdSystem->AddCommand("exit", Quit_f, CMD_FL_SYSTEM, "exits the game");
    cmdSystem->AddCommand("writeConfig", WriteConfig_f, CMD_FL_SYSTEM, "writes a config file");
    cmdSystem->AddCommand("printMemInfo", DoNothing_f, CMD_FL_SYSTEM, "prints memory debugging data");
    cmdSystem->AddCommand("showStringMemory", nuStr::ShowMemoryUsage_f, CMD_FL_SYSTEM,
                          "shows memory used by strings");
    cmdSystem->AddCommand("showDictMemory", nuDict::ShowMemoryUsage_f, CMD_FL_SYSTEM,
                          "shows memory used by dictionaries");
    cmdSystem->AddCommand("listDictKeys", nuDict::ListKeys_f, CMD_FL_SYSTEM | CMD_FL_CHEAT,
                          "lists all keys used by dictionaries");
    cmdSystem->AddCommand("listDictValues", nuDict::ListValues_f, CMD_FL_SYSTEM | CMD_FL_CHEAT,
                          "lists all values used by dictionaries");
    cmdSystem->AddCommand("memoryDump", Mem_DumpCommand, CMD_FL_SYSTEM | CMD_FL_CHEAT,
                          "creates a memory dump");
    cmdSystem->AddCommand("memoryDumpCompressed", Mem_DumpCompressedCommand, CMD_FL_SYSTEM | CMD_FL_CHEAT,
                          "creates a compressed memory dump");
    cmdSystem->AddCommand("testSIMD", nuSIMD::Test_f, CMD_FL_SYSTEM | CMD_FL_CHEAT, "test SIMD code");
    // The self-test times code: it runs at raised priority and shows each line as it prints.
    simdTestHooks_t hooks;
    hooks.setTimeCritical = Sys_SetCurrentThreadTimeCritical;
    hooks.setRedrawOnPrint = [](bool on) {
        if (nuLib::hostCommon != nullptr) {
            nuLib::hostCommon->SetStateValue2(on);
        }
    };
    nuSIMD::SetTestHooks(hooks);
    cmdSystem->AddCommand("startBuild", DoNothing_f, CMD_FL_SYSTEM | CMD_FL_CHEAT,
                          "prepares to make a build");
}

void nuCommonLocal::Shutdown() {
    if (::session != nullptr) {
        ::session->FinishBackgroundWork();
    }
    shuttingDown = true;

    if (engineHooks.stopJobs != nullptr) {
        engineHooks.stopJobs();
    }
    if (engineHooks.tearDownEngine != nullptr) {
        engineHooks.tearDownEngine(false);
    }
    CloseLogFile(false);

    if (::console != nullptr) {
        ::console->Shutdown();
    }
    if (nuLib::hostCVarSystem != nullptr) {
        nuLib::hostCVarSystem->Shutdown();
    }
    if (cmdSystem != nullptr) {
        cmdSystem->Shutdown();
    }

    ClearWarnings("Kelvanor shutdown");
    warningReason = "";
    nuLib::Shutdown();
}

void nuCommonLocal::Quit() {
    // While an error is handled nothing is saved or shut down: the process just ends.
    if (errorState == ERP_NONE) {
        Shutdown();
    }
    Sys_Quit();
}

void nuCommonLocal::Frame() {
    try {
        Common_DrainDeferredPrints();
        if (cmdSystem != nullptr) {
            cmdSystem->ExecuteCommandBuffer();
        }
        if (engineHooks.frame != nullptr) {
            engineHooks.frame();
        }
    } catch (const nuException&) {
        // A recoverable error was reported where it happened; the engine runs on.
    }
}

void nuCommonLocal::PumpFrame(bool runCommandBuffer, bool runNetwork) {
    (void)runNetwork;
    Common_DrainDeferredPrints();
    if (runCommandBuffer && cmdSystem != nullptr) {
        cmdSystem->ExecuteCommandBuffer();
    }
}

void nuCommonLocal::Async() {
    if (shuttingDown) {
        return;
    }
    if (engineHooks.async != nullptr) {
        engineHooks.async();
    }
}

//
// Small services
//

void nuCommonLocal::LeaveFullscreen() {
    if (CVarByName("r_fullscreen")) {
        nuLib::hostCVarSystem->SetCVarBool("r_fullscreen", false, 0);
        if (cmdSystem != nullptr) {
            cmdSystem->BufferCommandText(CMD_EXEC_NOW, "vid_restart\n");
        }
    }
    if (keyInput != nullptr) {
        keyInput->ClearStates();
    }
}

bool nuCommonLocal::IsCursorActive() const {
    return cursorActive;
}

void nuCommonLocal::SetCursorActive(bool active) {
    cursorActive = active;
    Sys_GrabMouseCursor(!active);
}

void nuCommonLocal::WriteConfiguration(const char* fileName) {
    (void)fileName;
    Printf("Couldn't write configuration: %s.\n", "there is no configuration writer yet");
}

bool nuCommonLocal::HasEngineFlags() const {
    const int32_t flags = toolFlags.load();
    return (flags & 0x80) != 0 && (flags & 0x100000) != 0;
}

void nuCommonLocal::PrintToSessionLog(const char* text) {
    if (::session != nullptr) {
        ::session->PrintLog(text);
    }
}

void nuCommonLocal::Vibrate(int strength) {
    if (strength <= 0) {
        Sys_RumblePulse(0.0f, 0.0f, 0);
        return;
    }
    const float strong = std::clamp(static_cast<float>(strength) * 0.25f, 0.25f, 1.0f);
    Sys_RumblePulse(strong, strong * 0.75f, 250);
}

void nuCommonLocal::MainThreadHook() {
    if (Common_IsMainThread() && ::session != nullptr) {
        ::session->UpdateLoadingScreen();
    }
}
