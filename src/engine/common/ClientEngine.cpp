// The client program's wiring of the engine core. The common object (nuCommonLocal) starts
// and stops the program; what it hands to the engine through its hooks lands here: the
// bring-up table with the start-up "set" commands, the frame loop with the platform's event
// loop and a frame throttle, the reload commands and the run summary printed at quit.

#include "engine/common/ClientEngine.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "corelib/CmdArgs.h"
#include "corelib/Lib.h"
#include "engine/CVarSystem.h"
#include "engine/CmdSystem.h"
#include "engine/Common.h"
#include "engine/common/BringUp.h"
#include "engine/common/FrameLoop.h"
#include "engine/common/FrameWorkProfile.h"
#include "engine/common/GameModule.h"
#include "engine/common/GameModuleReload.h"
#include "engine/common/StaticGlobals.h"
#include "engine/cvar/CVarSystemLocal.h"
#include "platform/console/ConsoleWindow.h"
#include "platform/system/Clock.h"
#include "platform/system/EventQueue.h"
#include "platform/system/Output.h"
#include "platform/system/Paths.h"
#include "platform/system/SysLocal.h"

namespace {

int startMsec = 0;
int framesRun = 0;
// The start-up "set" commands, kept past Init (which forgets its own) for every reload's
// bring-up.
std::vector<nuCmdArgs> startupSets;

// The game folder beside the program: the project's own content, made by the build.
std::string GameFolder() {
    return std::string(Sys_ProgramFolder()) + "/basevy";
}

// Until a file system runs, "exec" reads scripts from the game folder, and only from it: a
// script name never reaches outside.
void ExecGameFolder_f(const nuCmdArgs& args) {
    if (args.Argc() != 2) {
        nuLib::Printf("exec <filename> : execute a script file\n");
        return;
    }
    const std::string name = args.Argv(1);
    if (name.empty() || name[0] == '/' || name.find("..") != std::string::npos ||
        name.find('\\') != std::string::npos) {
        nuLib::Printf("exec: refused path '%s'\n", name.c_str());
        return;
    }
    const std::string path = GameFolder() + "/" + name;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        nuLib::Printf("couldn't exec %s\n", name.c_str());
        return;
    }
    std::string text;
    char chunk[4096];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof(chunk), file)) > 0) {
        text.append(chunk, got);
    }
    std::fclose(file);
    nuLib::Printf("execing %s\n", name.c_str());
    cmdSystemLocal.BufferCommandText(CMD_EXEC_INSERT, text.c_str());
}

// A reload asked for while one runs (the bring-up runs the command buffer) waits until the
// running one ends, which then runs it; one waits at a time, the latest wins.
bool reloadRunning = false;
cmdFunction_t queuedReload = nullptr;
std::string queuedReloadArgs;

void RunReload(cmdFunction_t reload, const nuCmdArgs& args) {
    if (reloadRunning) {
        queuedReload = reload;
        queuedReloadArgs = args.Args(0);
        return;
    }
    reloadRunning = true;
    reload(args);
    reloadRunning = false;
}

bool TakeQueuedReload() {
    if (queuedReload == nullptr) {
        return false;
    }
    const cmdFunction_t reload = queuedReload;
    const nuCmdArgs args(queuedReloadArgs.c_str(), false);
    queuedReload = nullptr;
    reload(args);
    return true;
}

void ReloadGameModule_f(const nuCmdArgs& args) {
    RunReload(Com_ReloadGameModule_f, args);
}

void ReloadEngine_f(const nuCmdArgs& args) {
    RunReload(Com_ReloadEngine_f, args);
}

void ApplyStartupSets() {
    for (const nuCmdArgs& command : startupSets) {
        cmdSystemLocal.ExecuteTokenizedString(command);
    }
}

void WireFrameLoop() {
    frameLoop.hooks.generateEvents = Sys_GenerateEvents;
    // The common object's frame runs the command buffer; the event loop only queues what
    // the console typed, so a "wait" counts each frame once.
    frameLoop.hooks.runEventLoop = [](bool) {
        for (;;) {
            sysEvent_t event = Sys_TakeEvent();
            if (event.evType == SE_NONE) {
                break;
            }
            if (event.evType == SE_CONSOLE && event.evPtr != nullptr) {
                cmdSystemLocal.BufferCommandText(CMD_EXEC_APPEND, static_cast<const char*>(event.evPtr));
                cmdSystemLocal.BufferCommandText(CMD_EXEC_APPEND, "\n");
            }
            Sys_FreeEventPayload(event);
        }
    };
    // Without a renderer nothing paces the frames: sleep to the frame cap.
    frameLoop.hooks.throttle = [](int maxFps) {
        static int last = 0;
        if (maxFps <= 0) {
            return;
        }
        const int frameMsec = 1000 / maxFps;
        const int now = Sys_Milliseconds();
        if (last != 0 && now - last < frameMsec) {
            usleep(static_cast<useconds_t>(frameMsec - (now - last)) * 1000);
        }
        last = Sys_Milliseconds();
    };
}

void BringUpEngine() {
    engineBringUp.startupCommands.clear();
    startupSets.clear();
    for (int i = 0; i < Common_GetStartupCommandCount(); i++) {
        const nuCmdArgs& command = *Common_GetStartupCommand(i);
        if (command.Argc() == 0) {
            continue;
        }
        engineBringUp.startupCommands.emplace_back(command.Args(0, -1, true));
        if (nuStr::Icmpn(command.Argv(0), "set", 3) == 0) {
            startupSets.push_back(command);
        }
    }

    if (nuLib::hostFileSystem == nullptr) {
        cmdSystemLocal.RemoveCommand("exec");
        cmdSystemLocal.AddCommand("exec", ExecGameFolder_f, CMD_FL_SYSTEM,
                                  "executes a config file of the game folder");
    }
    cmdSystemLocal.AddCommand("profileFrameWork", Com_ProfileFrameWork_f, CMD_FL_SYSTEM,
                              "captures the duration of each frame phase into a CSV file");
    cmdSystemLocal.AddCommand("reloadGameModule", ReloadGameModule_f, CMD_FL_SYSTEM,
                              "reloads the active game module while preserving the render window");
    cmdSystemLocal.AddCommand("reloadEngine", ReloadEngine_f, CMD_FL_SYSTEM,
                              "reloads the engine down to including the file system");

    WireFrameLoop();
    engineBringUp.queries.executeCommandBuffer = [] { cmdSystemLocal.ExecuteCommandBuffer(); };
    engineBringUp.queries.applyStartupCVars = ApplyStartupSets;
    engineBringUp.queries.detectPerformanceProfile = [] { com_machineSpec.SetInteger(1); };
    gameModule.search.folders.Clear();
    gameModule.search.folders.Append(nuStr(GameFolder().c_str()));
    engineReloadHooks.showConsole = Sys_ShowConsole;
    engineReloadHooks.takeQueuedReload = TakeQueuedReload;

    Com_BringUp();
    // The tool switches of the command line are the common object's tool flags.
    Common_SetToolFlags(Common_GetToolFlags() | static_cast<int32_t>(engineBringUp.toolFlags));
}

void TearDownEngine(bool reloading) {
    if (!reloading) {
        const int elapsed = Sys_Milliseconds() - startMsec;
        nuLib::Printf("Ran %d frames and %d game tics in %d ms; game time %d ms\n", framesRun,
                      frameLoop.GetTicNumber(), elapsed, frameLoop.GetGameTimeMsec());
        asyncTickStats_t stats;
        frameLoop.GetAsyncTickStats(stats, nuFrameLoop::TICK_RECORDS);
        if (stats.valid) {
            nuLib::Printf(
                "Async tick: %d ticks summarized, %.2f per second, mean delta %.2f ms (min %d, max %d)\n",
                stats.count, stats.tickRate, stats.meanDelta, stats.minDelta, stats.maxDelta);
        }
        // The "Async" thread stops ticking before the services it may call go.
        frameLoop.SetShuttingDown(true);
    }
    Com_TearDown(reloading);
    if (!reloading) {
        nuLib::Printf("Engine torn down; quitting\n");
    }
}

void RunFrame() {
    Com_RunFrame();
    framesRun++;
}

void RunAsync() {
    Com_RunAsync();
}

// The program's printed text goes to its standard output, where `make run` and scripts that
// start the client read it; errors keep standard error.
void WriteToStandardOutput(const char* text) {
    Sys_WriteAll(STDOUT_FILENO, text, std::strlen(text));
}

} // namespace

void Com_InstallClientEngine() {
    startMsec = Sys_Milliseconds();
    nuLib::hostSys = &sysLocal;
    nuLib::hostCommon = &commonLocal;
    nuLib::hostCVarSystem = &cvarSystemLocal;
    cvarSystem = &cvarSystemLocal;
    cmdSystem = &cmdSystemLocal;
    Sys_SetDebugOutputSink(WriteToStandardOutput);

    commonEngineHooks_t hooks;
    hooks.bringUpEngine = BringUpEngine;
    hooks.tearDownEngine = TearDownEngine;
    hooks.frame = RunFrame;
    hooks.async = RunAsync;
    Common_SetEngineHooks(hooks);
}
