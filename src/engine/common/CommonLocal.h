#pragma once
// nuCommonLocal: the engine's common object. It starts the engine from the command line,
// prints to the console, the system output and the log, collects warnings and reports the
// two kinds of error. The engine's bring-up and teardown, its frames and the game module
// are steps that it calls through commonEngineHooks_t, so they can grow beside it.

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <vector>

#include "corelib/CmdArgs.h"
#include "corelib/Str.h"
#include "engine/Common.h"

class nuFile;

// Bits of the tool flags: the tool that the client runs as.
enum toolFlags_t : int32_t {
    TOOL_EDITOR = 0x2,
    TOOL_GUIEDITOR = 0x4,
    TOOL_DEBUGGER = 0x8,
    TOOL_MATERIALEDITOR = 0x10000,
    // What the declaration manager sets when the program runs as a tool.
    TOOL_DECL_ENGINE = 0x100080,
};

// The engine steps that start-up, shutdown and the frames hand over to; a null step is
// skipped. The engine's bring-up installs its own.
struct commonEngineHooks_t {
    // Brings every engine service up in order (after the common commands exist).
    void (*bringUpEngine)() = nullptr;
    // Tears them down again; `reloading` keeps what a reload needs.
    void (*tearDownEngine)(bool reloading) = nullptr;
    // One frame after the command buffer ran.
    void (*frame)() = nullptr;
    // The asynchronous tick.
    void (*async)() = nullptr;
    // The job system: started with the options of the jobs_ variables (false ends the
    // program), and stopped at shutdown.
    bool (*startJobs)(bool synchronous, int workers, int queueCapacity) = nullptr;
    void (*stopJobs)() = nullptr;
};
void Common_SetEngineHooks(const commonEngineHooks_t& hooks);
const commonEngineHooks_t& Common_GetEngineHooks();

class nuCommonLocal : public nuCommon {
public:
    static constexpr int MAX_STARTUP_COMMANDS = 64;
    static constexpr int MAX_WARNING_LIST = 256;
    static constexpr int MAX_PRINT_MSG = 4096;

    enum errorState_t { ERP_NONE = 0, ERP_FATAL = 1, ERP_DROP = 2 };

    nuCommonLocal();
    ~nuCommonLocal() override;
    nuCommonLocal(const nuCommonLocal&) = delete;
    nuCommonLocal& operator=(const nuCommonLocal&) = delete;

    void Init(int argc, const char* const* argv, const char* commandLine) override;
    void Shutdown() override;
    void Quit() override;
    bool IsInitialized() const override { return initialized; }
    void Frame() override;
    void PumpFrame(bool runCommandBuffer, bool runNetwork) override;
    void Async() override;
    void ApplyStartupCVars(const char* name, bool remove) override;

    bool GetStateValue() const override { return sessionFlag; }
    void SetStateValue(bool value) override { sessionFlag = value; }
    const char* GetStatePointer() const override { return errorMessage; }
    void LeaveFullscreen() override;
    bool IsCursorActive() const override;
    void SetCursorActive(bool active) override;
    void WriteConfiguration(const char* fileName) override;
    bool HasEngineFlags() const override;

    void BeginRedirect(char* buffer, int bufferSize, void (*flush)(const char* text)) override;
    void EndRedirect() override;
    void SetStateValue2(bool value) override { refreshOnPrint = value; }

    void Printf(const char* fmt, ...) override NU_PRINTF_FORMAT(2, 3);
    void VPrintf(const char* fmt, va_list args) override;
    void PrintToSessionLog(const char* text) override;
    void DPrintf(const char* fmt, ...) override NU_PRINTF_FORMAT(2, 3);
    void Warning(const char* fmt, ...) override NU_PRINTF_FORMAT(2, 3);
    void DWarning(const char* fmt, ...) override NU_PRINTF_FORMAT(2, 3);
    void PrintWarnings() override;
    void ClearWarnings(const char* reason) override;
    [[noreturn]] void Error(const char* fmt, ...) override NU_PRINTF_FORMAT(2, 3);
    [[noreturn]] void FatalError(const char* fmt, ...) override NU_PRINTF_FORMAT(2, 3);

    void Vibrate(int strength) override;
    void MainThreadHook() override;

    // The state that printing and the error paths keep, for the engine's other steps.
    int GetErrorState() const { return errorState; }
    bool IsShuttingDown() const { return shuttingDown; }
    int NumWarnings() const { return static_cast<int>(warningList.size()); }
    const char* GetWarning(int index) const { return warningList[static_cast<size_t>(index)].c_str(); }
    // Closes the log; for a reload it comes back on the next print, appending.
    void CloseLogFile(bool reloading);

private:
    void OpenLogFile();
    void WriteToLog(const char* text);
    void SplitStartupCommands(int argc, const char* const* argv);
    void RegisterCommonCommands();
    void PrintStartupCommandLine();

    bool initialized = false;
    bool sessionFlag = true;
    bool refreshOnPrint = false;
    std::atomic<int> errorState{ERP_NONE};
    std::atomic<bool> shuttingDown{false};
    nuFile* logFileHandle = nullptr;
    char errorMessage[MAX_PRINT_MSG] = {};
    char* redirectBuffer = nullptr;
    int redirectBufferSize = 0;
    void (*redirectFlush)(const char* text) = nullptr;
    nuStr warningReason;
    std::vector<nuStr> warningList;
};

// The start-up commands while Init runs (empty afterwards).
int Common_GetStartupCommandCount();
const nuCmdArgs* Common_GetStartupCommand(int index);

// The tool flags, and the test the declaration manager makes before it asks the game
// module to precache what a definition references.
int32_t Common_GetToolFlags();
void Common_SetToolFlags(int32_t flags);
bool Common_ToolAllowsMediaCache(bool callerFlag);

// Whether the caller is the thread that started the engine; true before one is recorded.
bool Common_IsMainThread();

// The version texts: "Kelvanor 0.15.0", and it with the platform and the build's date and
// time in parentheses.
const char* Common_ShortVersion();
const char* Common_LongVersion();

// Puts the process-wide state of printing and start-up back as the program starts, for a
// second engine in one process (tests).
void Common_ResetProcessState();
