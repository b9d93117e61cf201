// STAND-IN, to be replaced by the engine core's own common object, cvar system and command
// system when they arrive. It does the least the client program needs:
//  - a common object that prints to standard output, splits the command line into "+"
//    start-up commands, brings the engine up through Com_BringUp, runs frames through the
//    frame loop and ticks it from the "Async" thread;
//  - a console-variable system over the static variables and the ones set by name;
//  - a command buffer with set, seta, wait, waitMsec, echo, exec (files of the game folder
//    beside the program), quit, reloadEngine and reloadGameModule.

#include "engine/common/InterimEngine.h"

#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "corelib/CmdArgs.h"
#include "corelib/Lib.h"
#include "engine/CVar.h"
#include "engine/CVarSystem.h"
#include "engine/CmdSystem.h"
#include "engine/Common.h"
#include "engine/common/BringUp.h"
#include "engine/cvar/CVarSystemLocal.h"
#include "engine/common/FrameLoop.h"
#include "engine/common/GameModule.h"
#include "engine/common/GameModuleReload.h"
#include "platform/console/ConsoleWindow.h"
#include "platform/system/Clock.h"
#include "platform/system/ErrorExit.h"
#include "platform/system/EventQueue.h"
#include "platform/system/Main.h"
#include "platform/system/Paths.h"
#include "platform/system/SysLocal.h"

namespace {

std::string Lower(const char* text) {
    std::string lower = text != nullptr ? text : "";
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

// The console variables are the real system's; the stand-in only starts it.
nuCVarSystemLocal& interimCVars = cvarSystemLocal;

class InterimCmdSystem final : public nuCmdSystem {
public:
    void AddCommand(const char* name, cmdFunction_t function, int flags, const char* description,
                    argCompletion_t = nullptr) override {
        const std::string key = Lower(name);
        if (commands.count(key) != 0) {
            nuLib::Printf("%s already defined\n", name);
            return;
        }
        commands[key] = command_t{function, flags, description != nullptr ? description : ""};
    }

    void BufferCommandText(cmdExecution_t exec, const char* text) override {
        if (text == nullptr) {
            return;
        }
        switch (exec) {
        case CMD_EXEC_NOW:
            ExecuteLine(text);
            break;
        case CMD_EXEC_INSERT:
            buffer.insert(0, std::string(text) + "\n");
            break;
        case CMD_EXEC_APPEND:
            buffer += text;
            break;
        }
    }

    // Runs buffered lines until the buffer is empty or a wait holds the rest.
    void Execute() {
        while (!buffer.empty()) {
            if (waitDeadline > 0) {
                if (Sys_Milliseconds() < waitDeadline) {
                    return;
                }
                waitDeadline = 0;
            }
            if (waitFrames > 0) {
                waitFrames--;
                return;
            }
            // One line: up to a line end or a ";" outside quotes.
            size_t end = 0;
            bool quoted = false;
            for (; end < buffer.size(); end++) {
                const char c = buffer[end];
                if (c == '"') {
                    quoted = !quoted;
                } else if ((c == ';' && !quoted) || c == '\n' || c == '\r') {
                    break;
                }
            }
            const std::string line = buffer.substr(0, end);
            buffer.erase(0, end < buffer.size() ? end + 1 : end);
            ExecuteLine(line.c_str());
        }
    }

    void ExecuteLine(const char* line) {
        const nuCmdArgs args(line, false);
        if (args.Argc() == 0) {
            return;
        }
        auto command = commands.find(Lower(args.Argv(0)));
        if (command != commands.end()) {
            command->second.function(args);
            return;
        }
        if (interimCVars.Command(args)) {
            return;
        }
        nuLib::Printf("Unknown command '%s'\n", args.Argv(0));
    }

    int waitFrames = 0;
    int waitDeadline = 0;

private:
    struct command_t {
        cmdFunction_t function;
        int flags;
        std::string description;
    };
    std::map<std::string, command_t> commands;
    std::string buffer;
};

InterimCmdSystem interimCmds;

// The game folder beside the program: the project's own content, made by the build.
std::string GameFolder() {
    return std::string(Sys_ProgramFolder()) + "/basevy";
}

class InterimCommon final : public nuCommon {
public:
    void Init(int argc, const char* const* argv, const char* commandLine) override;
    void Frame() override {
        Com_RunFrame();
        frames++;
    }
    void Async() override { Com_RunAsync(); }

    void Printf(const char* fmt, ...) override {
        va_list args;
        va_start(args, fmt);
        VPrintf(fmt, args);
        va_end(args);
    }
    void VPrintf(const char* fmt, va_list args) override {
        char text[4096];
        std::vsnprintf(text, sizeof(text), fmt, args);
        std::fputs(text, stdout);
        std::fflush(stdout);
        Sys_ConsoleAppendText(text);
    }
    void DPrintf(const char* fmt, ...) override {
        if (!developer) {
            return;
        }
        va_list args;
        va_start(args, fmt);
        VPrintf(fmt, args);
        va_end(args);
    }
    void Warning(const char* fmt, ...) override {
        char text[4096];
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(text, sizeof(text), fmt, args);
        va_end(args);
        Printf("WARNING: %s\n", text);
    }
    void DWarning(const char* fmt, ...) override {
        if (!developer) {
            return;
        }
        char text[4096];
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(text, sizeof(text), fmt, args);
        va_end(args);
        Printf("WARNING: %s\n", text);
    }
    void Error(const char* fmt, ...) override {
        // One short of the exception's buffer, so its copy never cuts the text again.
        char text[nuException::MAX_ERROR_LEN - 1];
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(text, sizeof(text), fmt, args);
        va_end(args);
        Printf("ERROR: %s\n", text);
        throw nuException(text);
    }
    void FatalError(const char* fmt, ...) override {
        char text[4096];
        va_list args;
        va_start(args, fmt);
        std::vsnprintf(text, sizeof(text), fmt, args);
        va_end(args);
        Sys_ErrorExit("%s\n", text);
    }
    bool IsInitialized() const override { return initialized; }
    bool IsCursorActive() const override { return cursorActive; }
    void SetCursorActive(bool active) override { cursorActive = active; }
    void WriteConfiguration(const char*) override {}
    void MainThreadHook() override {}
    // The "+set" family of the start-up commands for one variable (all with null).
    void ApplyStartupCVars(const char* name, bool consume) override {
        for (nuStr& command : startupCommands) {
            const nuCmdArgs args(command.c_str(), false);
            if (args.Argc() < 2 || nuStr::Icmpn(args.Argv(0), "set", 3) != 0 ||
                (name != nullptr && nuStr::Icmp(args.Argv(1), name) != 0)) {
                continue;
            }
            ExecuteStartupLine(command.c_str());
            if (consume) {
                command = "";
            }
        }
    }
    static void ExecuteStartupLine(const char* line);

    std::vector<nuStr> startupCommands;

    void Quit();

    bool initialized = false;
    bool developer = false;
    bool cursorActive = false;
    int frames = 0;
    int startMsec = 0;
};

InterimCommon interimCommon;

void InterimCommon::ExecuteStartupLine(const char* line) {
    interimCmds.ExecuteLine(line);
}

void Wait_f(const nuCmdArgs& args) {
    interimCmds.waitFrames = args.Argc() == 2 ? std::max(std::atoi(args.Argv(1)), 0) : 1;
}

void WaitMsec_f(const nuCmdArgs& args) {
    const int msec = args.Argc() == 2 ? std::max(std::atoi(args.Argv(1)), 0) : 1;
    interimCmds.waitDeadline = Sys_Milliseconds() + msec;
}

void Echo_f(const nuCmdArgs& args) {
    nuLib::Printf("%s\n", args.Args(1));
}

void Exec_f(const nuCmdArgs& args) {
    if (args.Argc() != 2) {
        nuLib::Printf("exec <filename> : execute a script file\n");
        return;
    }
    // Only files of the game folder: a script name never reaches outside it.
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
    interimCmds.BufferCommandText(CMD_EXEC_INSERT, text.c_str());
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

void Quit_f(const nuCmdArgs&) {
    interimCommon.Quit();
}

void InterimCommon::Quit() {
    const int elapsed = Sys_Milliseconds() - startMsec;
    Printf("Ran %d frames and %d game tics in %d ms; game time %d ms\n", frames, frameLoop.GetTicNumber(),
           elapsed, frameLoop.GetGameTimeMsec());
    asyncTickStats_t stats;
    frameLoop.GetAsyncTickStats(stats, nuFrameLoop::TICK_RECORDS);
    if (stats.valid) {
        Printf("Async tick: %d ticks summarized, %.2f per second, mean delta %.2f ms (min %d, max %d)\n",
               stats.count, stats.tickRate, stats.meanDelta, stats.minDelta, stats.maxDelta);
    }
    // The "Async" thread stops ticking before the services it may call go.
    frameLoop.SetShuttingDown(true);
    Com_TearDown(false);
    Printf("Engine torn down; quitting\n");
    Sys_Quit();
}

void InterimCommon::Init(int argc, const char* const* argv, const char* commandLine) {
    startMsec = Sys_Milliseconds();
    nuLib::Init();

    // "+" starts each start-up command.
    std::vector<nuStr> startup;
    std::string words;
    if (argv != nullptr) {
        for (int i = 0; i < argc; i++) {
            words += std::string(i > 0 ? " " : "") + (std::strchr(argv[i], ' ') != nullptr
                                                          ? "\"" + std::string(argv[i]) + "\""
                                                          : std::string(argv[i]));
        }
    } else if (commandLine != nullptr) {
        words = commandLine;
    }
    for (size_t at = words.find('+'); at != std::string::npos;) {
        const size_t next = words.find(" +", at + 1);
        std::string command =
            words.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        while (!command.empty() && command.back() == ' ') {
            command.pop_back();
        }
        if (!command.empty()) {
            startup.emplace_back(command.c_str());
        }
        at = next == std::string::npos ? next : next + 1;
    }

    startupCommands = startup;
    interimCVars.Init();
    nuCVar::RegisterPending();
    // Kept by the bring-up for every later reload: the lambda holds its own copy.
    auto applySets = [startup] {
        for (const nuStr& command : startup) {
            const nuCmdArgs args(command.c_str(), false);
            if (nuStr::Icmpn(args.Argv(0), "set", 3) == 0) {
                interimCmds.ExecuteLine(command.c_str());
            }
        }
    };
    interimCmds.AddCommand("wait", Wait_f, CMD_FL_SYSTEM,
                           "delays remaining buffered commands one or more frames");
    interimCmds.AddCommand("waitMsec", WaitMsec_f, CMD_FL_SYSTEM,
                           "delays remaining buffered commands by real milliseconds");
    interimCmds.AddCommand("echo", Echo_f, CMD_FL_SYSTEM, "prints text");
    interimCmds.AddCommand("exec", Exec_f, CMD_FL_SYSTEM, "executes a config file");
    interimCmds.AddCommand("quit", Quit_f, CMD_FL_SYSTEM, "quits the game");
    interimCmds.AddCommand("profileFrameWork", Com_ProfileFrameWork_f, CMD_FL_SYSTEM,
                           "captures the duration of each frame phase into a CSV file");
    interimCmds.AddCommand("reloadGameModule", ReloadGameModule_f, CMD_FL_SYSTEM,
                           "reloads the active game module while preserving the render window");
    interimCmds.AddCommand("reloadEngine", ReloadEngine_f, CMD_FL_SYSTEM,
                           "reloads the engine down to including the file system");
    applySets();
    developer = interimCVars.GetCVarBool("developer");

    Printf("Kelvanor %s (interim engine core: common object, cvars and commands are stand-ins)\n", "0.15.0");
    Sys_Init();

    frameLoop.hooks.generateEvents = Sys_GenerateEvents;
    frameLoop.hooks.runEventLoop = [](bool runCommands) {
        for (;;) {
            if (runCommands) {
                interimCmds.Execute();
            }
            sysEvent_t event = Sys_TakeEvent();
            if (event.evType == SE_NONE) {
                break;
            }
            if (event.evType == SE_CONSOLE && event.evPtr != nullptr) {
                interimCmds.BufferCommandText(CMD_EXEC_APPEND, static_cast<const char*>(event.evPtr));
                interimCmds.BufferCommandText(CMD_EXEC_APPEND, "\n");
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

    engineBringUp.startupCommands = startup;
    engineBringUp.queries.executeCommandBuffer = [] { interimCmds.Execute(); };
    engineBringUp.queries.applyStartupCVars = applySets;
    engineBringUp.queries.detectPerformanceProfile = [] { com_machineSpec.SetInteger(1); };
    gameModule.search.folders.Clear();
    gameModule.search.folders.Append(nuStr(GameFolder().c_str()));
    engineReloadHooks.showConsole = Sys_ShowConsole;
    engineReloadHooks.takeQueuedReload = TakeQueuedReload;

    Com_BringUp();

    for (const nuStr& command : startup) {
        const nuCmdArgs args(command.c_str(), false);
        if (nuStr::Icmpn(args.Argv(0), "set", 3) != 0) {
            interimCmds.BufferCommandText(CMD_EXEC_APPEND, (command + "\n").c_str());
        }
    }
    initialized = true;
    Printf("--- Common Initialization Complete ---\n");
}

} // namespace

void Com_InstallInterimEngine() {
    nuLib::hostSys = &sysLocal;
    nuLib::hostCommon = &interimCommon;
    nuLib::hostCVarSystem = &interimCVars;
    cvarSystem = &interimCVars;
    cmdSystem = &interimCmds;
}
