// Printing, the log file, warnings and the two error paths of the common object.
//
// Every line goes to the console, the system output and the log, or only into a caller's
// redirect buffer. Lines from other threads wait in the deferred queue for the main thread.
// A recoverable error unwinds the current operation with nuException; a fatal one, or an
// error while another is handled, shuts the engine down and leaves through the platform's
// error exit.

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "engine/CVarSystem.h"
#include "engine/CmdSystem.h"
#include "engine/Console.h"
#include "engine/FileSystem.h"
#include "engine/Session.h"
#include "engine/common/CommonCVars.h"
#include "engine/common/CommonLocal.h"
#include "engine/common/DeferredPrint.h"
#include "platform/system/Clock.h"
#include "platform/system/ErrorExit.h"
#include "platform/system/Output.h"
#include "platform/video/Clipboard.h"
#include "render/RenderSystem.h"

namespace {

// Once set, no log is opened or written again in this process.
std::atomic<bool> logFailed{false};
// Set while the log is opened, so the prints of the opening do not open it again.
std::atomic<bool> logOpening{false};
// Set across an engine reload while logging is on: the next log continues the file.
std::atomic<bool> logReopenForAppend{false};
// Set while this thread writes the log; a print made by the write itself skips the log.
thread_local bool writingLog = false;

// Errors in quick succession turn fatal.
int lastErrorTime = 0;
int errorCount = 0;
constexpr int QUICK_ERROR_MSEC = 100;
constexpr int MAX_QUICK_ERRORS = 3;

const char AUTO_LOG_NAME[] = "logs/kelvanor_%Y%m%d_%H%M%S.log";
const char DEFAULT_LOG_NAME[] = "vconsole.log";

bool CVarSystemReady() {
    return nuLib::hostCVarSystem != nullptr && nuLib::hostCVarSystem->IsInitialized();
}

bool CVarByName(const char* name) {
    return nuLib::hostCVarSystem != nullptr && nuLib::hostCVarSystem->GetCVarBool(name);
}

bool RenderDeviceRunning() {
    return renderSystem != nullptr && renderSystem->IsDeviceRunning();
}

// Switches a full-screen window to windowed mode before a fatal exit, so the message can
// be seen.
void LeaveFullscreenForExit() {
    if (RenderDeviceRunning() && CVarByName("r_fullscreen") && cmdSystem != nullptr) {
        cmdSystem->BufferCommandText(CMD_EXEC_NOW, "vid_restart partial windowed\n");
    }
}

} // namespace

void Common_ResetPrintState() {
    logFailed = false;
    logOpening = false;
    logReopenForAppend = false;
    lastErrorTime = 0;
    errorCount = 0;
}

//
// Redirect
//

void nuCommonLocal::BeginRedirect(char* buffer, int bufferSize, void (*flush)(const char* text)) {
    if (buffer == nullptr || bufferSize == 0 || flush == nullptr) {
        return;
    }
    redirectBuffer = buffer;
    redirectBufferSize = bufferSize;
    redirectFlush = flush;
    redirectBuffer[0] = '\0';
}

void nuCommonLocal::EndRedirect() {
    if (redirectFlush != nullptr && redirectBuffer != nullptr && redirectBuffer[0] != '\0') {
        redirectFlush(redirectBuffer);
    }
    redirectBuffer = nullptr;
    redirectBufferSize = 0;
    redirectFlush = nullptr;
}

//
// The print core
//

void nuCommonLocal::Printf(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    VPrintf(fmt, args);
    va_end(args);
}

void nuCommonLocal::VPrintf(const char* fmt, va_list args) {
    if (!CVarSystemReady()) {
        return;
    }

    char msg[MAX_PRINT_MSG];
    int stampLength = 0;
    if (com_timestampPrints.GetInteger() != 0) {
        const int now = Sys_Milliseconds();
        const int stamp = com_timestampPrints.GetInteger() == 1 ? now / 1000 : now;
        stampLength = std::max(nuStr::snPrintf(msg, sizeof(msg), "[%i]", stamp), 0);
    }
    // Stamp and message hold at most 4094 characters, so that a cut line keeps room for
    // its newline.
    if (nuStr::vsnPrintf(msg + stampLength, MAX_PRINT_MSG - 1 - stampLength, fmt != nullptr ? fmt : "",
                         args) < 0) {
        const size_t length = std::strlen(msg);
        msg[length] = '\n';
        msg[length + 1] = '\0';
        Sys_EchoPrint("nuCommon::VPrintf: truncated to %zu characters\n", std::strlen(msg) - 1);
    }

    if (Common_DeferPrint(DEFERRED_PRINT, msg)) {
        return;
    }
    Common_DrainDeferredPrints();

    if (redirectBuffer != nullptr) {
        const char* rest = msg;
        while (*rest != '\0') {
            int room = redirectBufferSize - 1 - static_cast<int>(std::strlen(redirectBuffer));
            if (room <= 0) {
                redirectFlush(redirectBuffer);
                redirectBuffer[0] = '\0';
                room = redirectBufferSize - 1;
                if (room <= 0) {
                    break;
                }
            }
            const int piece = std::min(room, static_cast<int>(std::strlen(rest)));
            const size_t used = std::strlen(redirectBuffer);
            std::memcpy(redirectBuffer + used, rest, static_cast<size_t>(piece));
            redirectBuffer[used + static_cast<size_t>(piece)] = '\0';
            rest += piece;
            if (*rest != '\0') {
                redirectFlush(redirectBuffer);
                redirectBuffer[0] = '\0';
            }
        }
        return;
    }

    if (::console != nullptr) {
        ::console->Print(msg);
    }
    Sys_EchoPrint("%s", msg);

    if (com_logFile.GetInteger() != 0 && !logFailed && !writingLog && nuLib::hostFileSystem != nullptr &&
        nuLib::hostFileSystem->IsInitialized()) {
        if (logFileHandle == nullptr && !logOpening) {
            OpenLogFile();
        }
        if (logFileHandle != nullptr) {
            WriteToLog(msg);
        }
    }

    if (errorState != ERP_FATAL && ::session != nullptr) {
        if (refreshOnPrint) {
            ::session->UpdateScreen(true);
        }
        ::session->UpdateLoadingScreen();
    }
}

void nuCommonLocal::WriteToLog(const char* text) {
    writingLog = true;
    const int length = nuLib::SizeToInt(std::strlen(text), "nuCommonLocal::VPrintf log message");
    if (logFileHandle->Write(text, length) == length) {
        logFileHandle->Flush();
        writingLog = false;
        return;
    }
    writingLog = false;
    nuFile* file = logFileHandle;
    logFileHandle = nullptr;
    logFailed = true;
    nuLib::hostFileSystem->CloseFile(file);
    Printf("Log file write failed; logging stopped for this session\n");
}

void nuCommonLocal::OpenLogFile() {
    char name[256];
    const char* setting = com_logFileName.GetString();
    if (setting[0] == '\0') {
        setting = DEFAULT_LOG_NAME;
    }
    if (nuStr::Icmp(setting, "auto") == 0) {
        setting = AUTO_LOG_NAME;
    }
    nuStr::Copynz(name, setting, sizeof(name));

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    const bool haveTime = localtime_r(&now, &local) != nullptr;
    if (haveTime && std::strchr(name, '%') != nullptr) {
        char expanded[256];
        if (std::strftime(expanded, sizeof(expanded), name, &local) > 0) {
            nuStr::Copynz(name, expanded, sizeof(name));
        }
    }

    logOpening = true;
    nuFileSystem* fileSystem = nuLib::hostFileSystem;
    nuFile* file = logReopenForAppend ? fileSystem->OpenFileAppend(name, false, "fs_savepath")
                                      : fileSystem->OpenFileWrite(name, "fs_savepath");
    if (file == nullptr) {
        logFailed = true;
        logOpening = false;
        FatalError("failed to open log file '%s'\n", name);
    }
    logOpening = false;
    logFileHandle = file;
    if (com_logFile.GetInteger() > 1) {
        file->ForceFlush();
    }

    char banner[258];
    nuStr::snPrintf(banner, sizeof(banner), "%s\n", Common_ShortVersion());
    file->Write(banner, nuLib::SizeToInt(std::strlen(banner), "Common_WriteLogIdentityBanner"));

    char when[64] = "unknown time\n";
    if (haveTime) {
        asctime_r(&local, when);
    }
    Printf("log file '%s' opened on %s\n", name, when);
}

void nuCommonLocal::CloseLogFile(bool reloading) {
    if (logFileHandle == nullptr) {
        return;
    }
    const int previous = com_logFile.GetInteger();
    com_logFile.SetBool(false);
    nuFile* file = logFileHandle;
    logFileHandle = nullptr;
    if (nuLib::hostFileSystem != nullptr) {
        nuLib::hostFileSystem->CloseFile(file);
    }
    if (reloading) {
        com_logFile.SetInteger(previous);
        logReopenForAppend = previous != 0;
    }
}

//
// Developer prints and warnings
//

void nuCommonLocal::DPrintf(const char* fmt, ...) {
    if (!CVarSystemReady() || !com_developer.GetBool()) {
        return;
    }
    char msg[MAX_PRINT_MSG];
    va_list args;
    va_start(args, fmt);
    nuStr::vsnPrintf(msg, sizeof(msg), fmt, args);
    va_end(args);

    if (!Common_IsMainThread()) {
        char colored[MAX_PRINT_MSG];
        nuStr::snPrintf(colored, sizeof(colored), "^1%s", msg);
        Common_DeferPrint(DEFERRED_PRINT, colored);
        return;
    }
    const bool refresh = refreshOnPrint;
    refreshOnPrint = false;
    Printf("^1%s", msg);
    refreshOnPrint = refresh;
}

void nuCommonLocal::Warning(const char* fmt, ...) {
    char msg[MAX_PRINT_MSG];
    va_list args;
    va_start(args, fmt);
    nuStr::vsnPrintf(msg, sizeof(msg), fmt, args);
    va_end(args);

    if (Common_DeferPrint(DEFERRED_WARNING, msg)) {
        return;
    }
    Printf("^3WARNING: ^1%s\n", msg);
    if (warningList.size() < static_cast<size_t>(MAX_WARNING_LIST) &&
        std::none_of(warningList.begin(), warningList.end(),
                     [&](const nuStr& recorded) { return nuStr::Cmp(recorded.c_str(), msg) == 0; })) {
        warningList.emplace_back(msg);
    }
}

void nuCommonLocal::DWarning(const char* fmt, ...) {
    if (!com_developer.GetBool()) {
        return;
    }
    char msg[MAX_PRINT_MSG];
    va_list args;
    va_start(args, fmt);
    nuStr::vsnPrintf(msg, sizeof(msg), fmt, args);
    va_end(args);
    Printf("^3WARNING: %s\n", msg);
}

void nuCommonLocal::ClearWarnings(const char* reason) {
    warningReason = reason;
    warningList.clear();
    warningList.shrink_to_fit();
}

void nuCommonLocal::PrintWarnings() {
    if (warningList.empty()) {
        return;
    }
    std::stable_sort(warningList.begin(), warningList.end(),
                     [](const nuStr& a, const nuStr& b) { return nuStr::Icmp(a.c_str(), b.c_str()) < 0; });
    Printf("------------- Warnings ---------------\n");
    Printf("during %s...\n", warningReason.c_str());
    for (const nuStr& warning : warningList) {
        Printf("^3WARNING: ^1%s\n", warning.c_str());
    }
    if (warningList.size() >= static_cast<size_t>(MAX_WARNING_LIST)) {
        Printf("more than %d warnings\n", MAX_WARNING_LIST);
    } else {
        Printf("%d warnings\n", static_cast<int>(warningList.size()));
    }
}

//
// Errors
//

void nuCommonLocal::Error(const char* fmt, ...) {
    char msg[MAX_PRINT_MSG];
    va_list args;
    va_start(args, fmt);
    nuStr::vsnPrintf(msg, sizeof(msg), fmt, args);
    va_end(args);

    // Another thread never touches the error state: it reports and unwinds itself.
    if (!Common_IsMainThread()) {
        char report[MAX_PRINT_MSG];
        nuStr::snPrintf(report, sizeof(report), "error off the main thread: %s", msg);
        Common_DeferPrint(DEFERRED_WARNING, report);
        throw nuException(msg);
    }

    refreshOnPrint = false;
    int code = ERP_DROP;
    if (CVarByName("fs_copyfiles") || !RenderDeviceRunning()) {
        code = ERP_FATAL;
    }

    if (errorState == ERP_FATAL) {
        std::fflush(nullptr);
        Sys_EchoPrint("FATAL: %s\n", errorMessage);
        Sys_EchoPrint("FATAL: secondary error while shutting down: %s\n", msg);
        std::fflush(nullptr);
        Sys_ErrorExit("%s (secondary error while shutting down: %s)", errorMessage, msg);
    }
    if (errorState == ERP_DROP) {
        code = ERP_FATAL;
    }
    if (errorState == ERP_NONE && code == ERP_DROP && Session_RestoreRecord != nullptr) {
        // The restore reports the failure itself.
        throw nuException(msg);
    }

    const int now = Sys_Milliseconds();
    if (static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(lastErrorTime)) <
        QUICK_ERROR_MSEC) {
        if (++errorCount > MAX_QUICK_ERRORS) {
            code = ERP_FATAL;
        }
    } else {
        errorCount = 0;
    }
    lastErrorTime = now;
    errorState = code;

    nuStr::Copynz(errorMessage, msg, sizeof(errorMessage));
    Sys_WriteClipboardText(errorMessage);

    // The GUI editor and the debugger keep running after an error of theirs.
    const bool toolKeepsRunning = (Common_GetToolFlags() & (TOOL_GUIEDITOR | TOOL_DEBUGGER)) != 0;
    if (toolKeepsRunning) {
        errorState = ERP_NONE;
        throw nuException(errorMessage);
    }

    if (::session != nullptr) {
        ::session->Stop();
    }

    Printf("********************\nERROR: %s\n********************\n", errorMessage);

    if (code == ERP_DROP) {
        errorState = ERP_NONE;
        throw nuException(errorMessage);
    }

    LeaveFullscreenForExit();
    std::fflush(nullptr);
    Shutdown();
    Sys_ErrorExit("%s", errorMessage);
}

void nuCommonLocal::FatalError(const char* fmt, ...) {
    va_list args;
    if (errorState != ERP_NONE) {
        Sys_EchoPrint("FATAL: recursed fatal error:\n%s\n", errorMessage);
        va_start(args, fmt);
        nuStr::vsnPrintf(errorMessage, sizeof(errorMessage), fmt, args);
        va_end(args);
        Sys_EchoPrint("%s\n", errorMessage);
        std::fflush(nullptr);
        Sys_ErrorExit("%s", errorMessage);
    }

    errorState = ERP_FATAL;
    va_start(args, fmt);
    nuStr::vsnPrintf(errorMessage, sizeof(errorMessage), fmt, args);
    va_end(args);
    Printf("********************\nFATAL: %s\n********************\n", errorMessage);

    LeaveFullscreenForExit();
    std::fflush(nullptr);
    Shutdown();
    Sys_ErrorExit("%s", errorMessage);
}
