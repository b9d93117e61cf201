#pragma once
// The shared test host: recording implementations of the engine interfaces that library
// code prints, warns and fails through. Tests assert on the exact texts.
//
//   TestHost host;            // installs itself as the library's host, restores on exit
//   EXPECT_THROW(..., nuException);
//   EXPECT_EQ(host.common.errors.back(), "nuStr::Fill: negative length");

#include <atomic>
#include <functional>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/CVarSystem.h"
#include "engine/CmdSystem.h"
#include "engine/Common.h"
#include "engine/DeclManager.h"
#include "engine/Console.h"
#include "engine/FileSystem.h"
#include "engine/KeyInput.h"
#include "engine/Session.h"
#include "gui/UserInterface.h"
#include "platform/system/Sys.h"
#include "retained-ui/RetainedInput.h"

// Thrown by the recording FatalError in place of ending the process.
class TestFatalError : public std::exception {
public:
    explicit TestFatalError(std::string text) : message(std::move(text)) {}
    const char* what() const noexcept override { return message.c_str(); }
    std::string message;
};

class RecordingCommon : public nuCommon {
public:
    void Init(int argc, const char* const* argv, const char* commandLine) override;
    void Frame() override;
    void Async() override;
    void Printf(const char* fmt, ...) override NU_PRINTF_FORMAT(2, 3);
    void VPrintf(const char* fmt, va_list args) override;
    void DPrintf(const char* fmt, ...) override NU_PRINTF_FORMAT(2, 3);
    void Warning(const char* fmt, ...) override NU_PRINTF_FORMAT(2, 3);
    void DWarning(const char* fmt, ...) override NU_PRINTF_FORMAT(2, 3);
    void Error(const char* fmt, ...) override NU_PRINTF_FORMAT(2, 3);
    void FatalError(const char* fmt, ...) override NU_PRINTF_FORMAT(2, 3);
    bool IsInitialized() const override { return initialized; }
    bool IsCursorActive() const override { return cursorActive; }
    void SetCursorActive(bool active) override {
        cursorActive = active;
        cursorActiveCalls.push_back(active);
    }
    void WriteConfiguration(const char* fileName) override {
        writtenConfigurations.emplace_back(fileName != nullptr ? fileName : "");
    }
    void MainThreadHook() override { mainThreadHooks++; }
    // Records the call; a name found in startupCVars is set through the host's console
    // variables (and removed with `consume`).
    void ApplyStartupCVars(const char* name, bool consume) override;

    void Clear();

    // Everything printed, in order, as one text (Printf, VPrintf, DPrintf when shown).
    std::string printed;
    // One entry per call, the formatted text without decoration.
    std::vector<std::string> warnings;
    std::vector<std::string> developerWarnings;
    std::vector<std::string> errors;
    std::vector<std::string> fatalErrors;

    // DPrintf and DWarning print only in developer mode.
    bool developer = false;
    // When set, FatalError records and returns instead of throwing TestFatalError, so
    // tests can reach the code that runs should a host's FatalError come back.
    bool fatalErrorReturns = false;
    // The same for Error and nuException.
    bool errorReturns = false;

    // The arguments of each Init call.
    struct initCall_t {
        std::vector<std::string> args;
        bool argvGiven = false;
        bool commandLineGiven = false;
        std::string commandLine;
    };
    std::vector<initCall_t> initCalls;
    int frames = 0;
    // Async runs on the "Async" thread: the count is atomic, and onAsync must be safe there.
    std::atomic<int> asyncCalls{0};
    // Run inside Init, Frame and Async when set (after recording), e.g. to stop a main loop
    // by throwing.
    std::function<void()> onInit;
    std::function<void()> onFrame;
    std::function<void()> onAsync;

    bool initialized = true;
    // The UI-cursor flag and every value stored into it.
    bool cursorActive = false;
    std::vector<bool> cursorActiveCalls;
    // The file names of the WriteConfiguration calls, in order.
    std::vector<std::string> writtenConfigurations;
    // The calls of MainThreadHook.
    int mainThreadHooks = 0;
    // The "+set" entries of the start-up command line: name and value.
    std::map<std::string, std::string> startupCVars;
    // The names ApplyStartupCVars was called with ("" for null), with "!" when consumed.
    std::vector<std::string> appliedStartupCVars;
};

// Records the debugger output; the clock reads values the test sets, and moves on by
// clockStep after every read; every other operation answers as a machine without the
// feature would.
class RecordingSys : public nuSys {
public:
    void DebugPrintf(const char* fmt, ...) override NU_PRINTF_FORMAT(2, 3);
    void DebugVPrintf(const char* fmt, va_list args) override;
    double GetClockTicks() override {
        const double ticks = clockTicks;
        clockTicks += clockStep;
        return ticks;
    }
    double ClockTicksPerSecond() override { return ticksPerSecond; }
    int GetProcessorId() override { return processorId; }
    const char* GetProcessorString() override { return processorString.c_str(); }
    const char* FPU_GetState() override { return ""; }
    bool FPU_StackIsEmpty() override { return false; }
    void FPU_SetFTZ(bool enable) override { ftzCalls.push_back(enable); }
    void FPU_SetDAZ(bool enable) override { dazCalls.push_back(enable); }
    void FPU_EnableExceptions(int) override {}
    bool LockMemory(void*, int) override { return false; }
    bool UnlockMemory(void*, int) override { return false; }
    void Stub13() override {}
    const char* GetStubString14() override { return ""; }
    const char* GetStubString15() override { return ""; }
    void Stub16() override {}
    void* DLL_Load(const char*) override { return nullptr; }
    void* DLL_GetProcAddress(void*, const char*) override { return nullptr; }
    void DLL_Unload(void*) override {}
    int DLL_GetFileName(const char*, char* buffer, int bufferSize) override;
    sysEvent_t GenerateMouseButtonEvent(int, bool) override { return sysEvent_t{}; }
    sysEvent_t GenerateMouseMoveEvent(int, int) override { return sysEvent_t{}; }
    void OpenURL(const char* url, bool) override { openedUrls.emplace_back(url != nullptr ? url : ""); }
    void Stub24() override {}
    bool QueryFalse25() override { return false; }
    void Stub26() override {}
    bool QueryFalse27() override { return false; }
    void Stub28() override {}
    bool QueryFalse29(int* value) override;
    void Stub30() override {}
    void Stub31() override {}
    void Stub32() override {}
    void Stub33() override {}
    void Stub34() override {}
    int Milliseconds() override { return milliseconds; }
    bool GenerateSecureRandom(void*, int bytes) override { return bytes == 0; }
    void RumblePulse(float, float, int) override {}

    std::string debugOutput;
    double clockTicks = 0.0;
    double clockStep = 0.0;
    double ticksPerSecond = 1000000.0;
    int processorId = 0;
    std::string processorString;
    // The arguments of each FPU_SetFTZ and FPU_SetDAZ call, in order.
    std::vector<bool> ftzCalls;
    std::vector<bool> dazCalls;
    int milliseconds = 0;
    std::vector<std::string> openedUrls;
};

// Console variables held as plain texts. Find answers from `variables`, which tests fill
// with nuCVar objects of static lifetime (each links itself into the pending list for
// good); a name found only there reads as that variable's value.
class FakeCVarSystem : public nuCVarSystem {
public:
    void Init() override {
        initialized = true;
        initCalls++;
    }
    void Shutdown() override {
        initialized = false;
        shutdownCalls++;
    }
    bool IsInitialized() const override { return initialized; }
    // Records the record in `registered` and answers for it by name from then on; a value
    // set by name before keeps its place, as the real system keeps it.
    void Register(nuCVar* cvar) override;
    nuCVar* Find(const char* name) override;
    const char* GetCVarString(const char* name) const override;
    bool GetCVarBool(const char* name) const override;
    int32_t GetCVarInteger(const char* name) const override;
    // Whether the text contains one of privateValues.
    bool TextHoldsPrivateValue(const char* text) const override;
    // Sets the variable of `variables` when there is one, else the plain text.
    void SetCVarBool(const char* name, bool value, int32_t flags) override;
    // The same; a plain text takes the value as nuCVar::SetFloat writes it.
    void SetCVarFloat(const char* name, float value, int32_t flags) override;
    void SetCVarString(const char* name, const char* value, int32_t flags) override;
    void SetCVarInteger(const char* name, int32_t value, int32_t) override {
        values[name != nullptr ? name : ""] = std::to_string(value);
    }
    float GetCVarFloat(const char* name) const override {
        return static_cast<float>(std::strtod(GetCVarString(name), nullptr));
    }
    void SetModifiedFlags(int32_t flags) override { modifiedFlags |= flags; }
    // Whether one of the text's words is a name of privateNames (letter case ignored).
    bool IsPrivateCommandText(const char* text) const override;
    // A variable of `variables` or `values`: one argument prints "name is:"value"",
    // more set it to the rest joined with blanks.
    bool Command(const nuCmdArgs& args) override;
    void CommandCompletion(void (*callback)(const char* name)) override;

    // The rest answers as a system that holds only these texts: the dictionaries and the
    // configuration do nothing.
    void ArgCompletion(const char*, void (*)(const char*)) override {}
    int32_t GetModifiedFlags() const override { return modifiedFlags; }
    void ClearModifiedFlags(int32_t flags) override { modifiedFlags &= ~flags; }
    void ResetFlaggedVariables(int32_t) override {}
    void RemoveFlaggedAutoCompletion(int32_t) override {}
    void WriteFlaggedVariables(int32_t, const char*, nuFile*) const override {}
    const nuDict* MoveCVarsToDict(int32_t) override { return nullptr; }
    void SetCVarsFromDict(const nuDict&) override {}
    bool SetCVarsFromDictByFlags(const nuDict&, int32_t) override { return false; }
    // Whether the text contains one of privateNames.
    bool MentionsPrivateCVar(const char* text) const override;

    bool initialized = true;
    int initCalls = 0;
    int shutdownCalls = 0;
    std::vector<nuCVar*> registered;
    int32_t modifiedFlags = 0;
    std::map<std::string, std::string> values;
    std::map<std::string, nuCVar*> variables;
    std::vector<std::string> privateValues;
    std::vector<std::string> privateNames;
};


// Files held in memory. Relative paths are the search path's files (and where writes
// under a base-path setting land); a file opened from a named game directory is the one
// kept under "gamedir/relative path"; explicit operating-system paths live in the same map
// under their own text. Timestamps come from a clock that each write moves on.
//
//   host.fileSystem.AddFile("maps/x.map", "{ }");
//   EXPECT_EQ(host.fileSystem.Contents("maps/x.mapc"), ...);
class FakeFileSystem : public nuFileSystem {
public:
    struct Entry {
        std::string data;
        uint32_t timestamp = 0;
        // When set, Length reports this instead of the size: stages a short read (longer)
        // or a broken length (negative).
        std::optional<int32_t> reportedLength;
        // When set, writes stop once the file holds this many bytes, as on a full disk.
        // Staged before the file is opened for writing, and kept when it is.
        std::optional<int32_t> writeLimit;
        // When set, FlushDurable fails, as a disk that fails when the data is committed.
        // Staged like writeLimit.
        bool flushFails = false;
    };

    // The search path is the map itself: there is nothing to start or stop.
    void Init() override {}
    void Restart() override {}
    void Shutdown(bool) override {}
    bool IsInitialized() const override { return initialized; }
    bool PerformingCopyFiles() const override { return false; }
    // searchRoot + the path.
    const char* RelativePathToOSPath(const char* relativePath, const char* rootVariableName) override;
    // base/game/relative path.
    const char* BuildOSPath(const char* base, const char* game, const char* relativePath) override;
    void CreateOSPath(const char*) override {}
    bool FileIsInPAK(const char*) override { return false; }
    int GetOSMask() override { return -1; }
    int32_t ReadFile(const char* relativePath, void** buffer, int64_t* timestamp) override;
    int32_t ReadFileContentStamp(const char* relativePath, void** buffer, int64_t* stamp) override {
        return ReadFile(relativePath, buffer, stamp);
    }
    void FreeFile(void* buffer) override;
    int32_t WriteFile(const char* relativePath, const void* buffer, int32_t size,
                      const char* rootVariableName) override;
    // The files directly in a folder (slashes around its name ignored) with the extension
    // ("/" the folders that hold files), with the folder in front of each name; sorted.
    nuFileList* ListFiles(const char* relativePath, const char* extension, bool sort, bool fullRelativePath,
                          const char* gameDir) override;
    // Moves the staged file's entry onto the final name (relative paths checked as
    // OpenFileWrite checks them); refused while promoteFails is set.
    bool PromoteFile(const char* stagedPath, const char* finalPath, const char* rootVariableName) override;
    bool PromoteExplicitFile(const char* stagedOSPath, const char* finalOSPath) override;
    bool RemoveFileChecked(const char* relativePath, const char* rootVariableName) override;
    void RemoveFile(const char* relativePath, const char* rootVariableName) override {
        RemoveFileChecked(relativePath, rootVariableName);
    }
    int RemoveOSFile(const char* osPath) override;
    void SetAssetLogging(int) override {}
    // The fake holds no memory or unopened files: tests make those themselves.
    nuFile* OpenMemoryFile() override { return nullptr; }
    nuFile* OpenPermanentFile() override { return nullptr; }
    nuFile* OpenFileReadSearch3(const char* relativePath, int allowCopy, const char* gameDir) override;
    nuFile* OpenFileReadSearch2(const char* relativePath, int allowCopy, const char* gameDir) override {
        return OpenFileReadSearch3(relativePath, allowCopy, gameDir);
    }
    nuFile* OpenFileWrite(const char* relativePath, const char* basePath) override;
    // Keeps the content and writes after it.
    nuFile* OpenFileAppend(const char* relativePath, bool sync, const char* basePath) override;
    nuFile* OpenFileByMode(const char* relativePath, int mode) override;
    nuFile* OpenExplicitFileRead(const char* osPath) override;
    nuFile* OpenExplicitFileWrite(const char* osPath) override;
    nuFile* OpenExplicitFileAppend(const char* osPath, bool sync) override;
    void CloseFile(nuFile* file) override;
    void ResetReadCount() override { readCount = 0; }
    int32_t GetReadCount() override { return readCount; }
    // Adds what the files report, as a real file system would (no saturation).
    void AddToReadCount(int32_t bytes) override {
        if (bytes > 0) {
            readCount += bytes;
        }
    }
    void ClearDirCache() override {}
    bool GetGameDirState() override { return false; }
    bool RunningExpansionDir() override { return false; }
    // Copies the entry.
    void CopyFile(const char* fromOSPath, const char* toOSPath) override;
    nuFile* MakeTemporaryFile() override { return nullptr; }
    bool FilenameCompare(const char* a, const char* b) const override;
    bool IsProductionMode() const override { return false; }
    const char* GetGameFolder() const override { return "basevy"; }
    bool TakeRestartRequest() override { return false; }
    // 2 for a file of the map, 0 otherwise.
    int ClassifyFileSource(const char* relativePath) override {
        return relativePath != nullptr && HasFile(relativePath) ? 2 : 0;
    }
    // Goes by the content folders "base" and "basevy" and by the values of fs_game and
    // fs_game_base in the host's console variables.
    const char* OSPathToRelativePath(const char* osPath) override;

    Entry& AddFile(const std::string& path, const std::string& data, uint32_t timestamp = 0);
    bool HasFile(const std::string& path) const { return files.count(path) != 0; }
    // The file's bytes; empty when there is no such file.
    std::string Contents(const std::string& path) const;

    // Files must not be erased while open.
    std::map<std::string, Entry> files;
    // Full path reported for files opened through the search path: root + relative path.
    std::string searchRoot = "/fake/base/";
    // Stamped on each file opened for writing, then moved on.
    uint32_t clock = 1000;
    // Files open now; a test can check that everything opened was closed.
    int openFiles = 0;
    // Every path opened, in order, prefixed "r:" or "w:"; ReadFile adds "read:".
    std::vector<std::string> opened;
    // Buffers from ReadFile not yet given back to FreeFile.
    int readBuffers = 0;
    // When set, every promotion fails, as on a file system that cannot rename.
    bool promoteFails = false;
    // What files reported through AddToReadCount since the last reset.
    int32_t readCount = 0;
    bool initialized = true;

private:
    nuFile* Open(const std::string& key, const std::string& fullPath, bool write, bool append = false);
    bool Move(const std::string& from, const std::string& to);

    std::string relativePath; // the last answer of OSPathToRelativePath
    std::string builtPath;    // the last answer of BuildOSPath and RelativePathToOSPath
};

// Declarations by name. Every lookup is recorded; a name in `materials` finds its own
// stand-in declaration, any other finds the one default stand-in when a default is asked
// for and null otherwise. The stand-ins are opaque addresses, never dereferenced.
class FakeDeclManager : public nuDeclManager {
public:
    const nuMaterial* FindMaterial(const char* name, bool makeDefault) override;

    struct lookup_t {
        std::string name;
        bool makeDefault = false;
    };
    std::vector<lookup_t> materialLookups;
    std::set<std::string> materials;

    // The stand-in of a name of `materials`, and the default one.
    const nuMaterial* MaterialFor(const std::string& name) const;
    const nuMaterial* DefaultMaterial() const {
        return reinterpret_cast<const nuMaterial*>(&defaultMaterial);
    }

private:
    char defaultMaterial = 0;
};

// Records the commands registered and the text buffered for execution, one entry per call,
// with its mode.
class RecordingCmdSystem : public nuCmdSystem {
public:
    struct command_t {
        cmdFunction_t function = nullptr;
        int flags = 0;
        std::string description;
        argCompletion_t completion = nullptr;
    };

    // A name already taken prints "%s already defined" through the host and is not replaced.
    void AddCommand(const char* name, cmdFunction_t function, int flags, const char* description,
                    argCompletion_t argCompletion = nullptr) override;
    // The names in the order they were added.
    std::vector<std::string> order;
    void BufferCommandText(cmdExecution_t exec, const char* text) override {
        buffered.emplace_back(exec, text != nullptr ? text : "");
    }

    std::map<std::string, command_t> commands;
    std::vector<std::pair<cmdExecution_t, std::string>> buffered;
};

// The console: open or closed as the test says; records the anchors handed to it.
class FakeConsole : public nuConsole {
public:
    bool Active() override { return active; }
    void SetCompletionAnchor(float x, float y) override { anchors.emplace_back(x, y); }
    void Print(const char* text) override { printed += text != nullptr ? text : ""; }
    void ClearNotifyLines() override { notifyClears++; }

    bool active = false;
    // Everything printed to the console, as one text.
    std::string printed;
    int notifyClears = 0;
    std::vector<std::pair<float, float>> anchors;
};

// Counts the key releases and records the pointer sources.
class RecordingKeyInput : public nuKeyInput {
public:
    void ClearStates() override { clearStates++; }
    void SetPointerSource(bool touch) override { pointerSources.push_back(touch); }

    int clearStates = 0;
    std::vector<bool> pointerSources;
};

// A session whose GUI is up or not as the test says.
class FakeSession : public nuSession {
public:
    void UpdateScreen(bool outOfSequence) override { screenUpdates.push_back(outOfSequence); }
    bool IsGuiActive() override { return guiActive; }
    void SetPlayingSoundWorld() override { soundWorldChoices++; }
    void UpdateLoadingScreen() override { loadingScreenUpdates++; }
    void Stop() override { stops++; }
    bool IsMultiplayer() override { return multiplayer; }
    void StartMenu(bool playIntro) override { menuStarts.push_back(playIntro); }

    bool guiActive = false;
    bool multiplayer = false;
    int loadingScreenUpdates = 0;
    int stops = 0;
    std::vector<bool> menuStarts;
    std::vector<bool> screenUpdates;
    int soundWorldChoices = 0;
};

// A classic GUI with a cursor and, when `hasCaret`, an edit window with the caret.
class FakeUserInterface : public nuUserInterface {
public:
    bool GetEditCaret(float rect[4], float& position) override {
        if (!hasCaret) {
            return false;
        }
        for (int i = 0; i < 4; i++) {
            rect[i] = caret[i];
        }
        position = caretPosition;
        return true;
    }
    void SetCursor(float x, float y) override {
        cursorX = x;
        cursorY = y;
        cursorMoves.emplace_back(x, y);
    }
    float CursorX() override { return cursorX; }
    float CursorY() override { return cursorY; }

    float cursorX = 320.0f;
    float cursorY = 240.0f;
    bool hasCaret = false;
    float caret[4] = {};
    float caretPosition = 0.0f;
    std::vector<std::pair<float, float>> cursorMoves;
};

// The retained UI host: whether it has the input and its input generation.
class FakeRetainedHost : public nuRetainedInputHost {
public:
    bool PreviewActive() override { return previewActive; }
    uint32_t InputGeneration() override { return inputGeneration; }

    bool previewActive = false;
    uint32_t inputGeneration = 1;
};

// Installs the recording services as the library's host for its lifetime.
class TestHost {
public:
    TestHost();
    ~TestHost();

    TestHost(const TestHost&) = delete;
    TestHost& operator=(const TestHost&) = delete;

    RecordingCommon common;
    RecordingSys sys;
    FakeCVarSystem cvars;
    FakeFileSystem fileSystem;
    RecordingCmdSystem cmds;
    FakeDeclManager declManager;
    FakeConsole console;
    RecordingKeyInput keys;
    FakeSession session;
    FakeRetainedHost retained;
    // The GUI the menus answer as the active one; null for none.
    nuUserInterface* activeGui = nullptr;
    // What the loading gate answers.
    bool loadingGateWaiting = false;
    // The reasons of the sound system's memory trims, in order.
    std::vector<std::string> audioTrims;

private:
    nuSys* savedSys;
    nuCommon* savedCommon;
    nuCVarSystem* savedCVars;
    nuFileSystem* savedFileSystem;
    nuCmdSystem* savedCmdSystem;
    nuCVarSystem* savedGlobalCVars = nullptr;
    nuDeclManager* savedDeclManager;
    nuConsole* savedConsole;
    nuKeyInput* savedKeyInput;
    nuSession* savedSession;
    nuRetainedInputHost* savedRetainedHost;
    nuUserInterface* (*savedMenuHook)();
    bool (*savedLoadingGateHook)();
    void (*savedSoundTrimHook)(const char*);
    TestHost* savedCurrent;

    // The host whose hooks answer; the innermost one.
    inline static TestHost* current = nullptr;
};

// Formats like printf into a std::string (test helper).
std::string FormatString(const char* fmt, va_list args);
