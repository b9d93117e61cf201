#pragma once
// Binding the game module: finding its file among the content folders, loading it, handing
// it the engine's interfaces through GetGameAPI, checking what it answers, starting the
// game, and releasing all of it again. The common object owns one binding; its teardown
// stops the game and unbinds, its bring-up binds.
//
// The logical module is always "game"; com_nextGameModule holds a one-shot request that
// only decides whether a swap names a module we know.

#include <cstdint>

#include "corelib/Heap.h"
#include "corelib/List.h"
#include "corelib/Str.h"
#include "engine/Game.h"

class nuCVar;

extern nuCVar com_activeGameModule;
extern nuCVar com_nextGameModule;

// What the binding reports while it works; the campaign switch reports it too.
enum gameModulePhase_t {
    GAME_MODULE_IDLE = 0,
    GAME_MODULE_LOCATING = 1,
    GAME_MODULE_LOADING = 2,
    GAME_MODULE_RESOLVING = 3,
    GAME_MODULE_CALLING = 4,
    GAME_MODULE_VERIFYING = 5,
    GAME_MODULE_INIT = 6,
    GAME_MODULE_READY = 7,
    GAME_MODULE_SHUTDOWN = 8,
    GAME_MODULE_SHUTDOWN_AFTER_DECLS = 9,
    GAME_MODULE_UNLOADING = 10,
};

// The phase's name; "unknown game module phase" for any other value.
const char* Common_GameModulePhaseName(int phase);
// True for a non-empty name equal to a known module name, letter case ignored.
bool Common_IsKnownGameModuleName(const char* name);
// The logical module name: always "game"; an unknown request in com_nextGameModule is
// ignored with a developer warning.
nuStr Common_ResolveRequestedGameModule();

// The content folders the module is looked for in, in order, until the file system offers
// its own search (it replaces findModule below).
struct gameModuleSearch_t {
    nuStrList folders;
};

// What the binding needs of services that live elsewhere; a null entry does nothing.
struct gameModuleServices_t {
    // Finds the module file of a base name; false and an empty path when there is none.
    // Without it the binding looks in `search.folders` for the platform's file name.
    bool (*findModule)(const char* baseName, nuStr& path) = nullptr;
    // Fills the import record's interfaces; without it the library's host interfaces are
    // handed over and every other one is null.
    void (*fillImports)(gameImport_t& imports) = nullptr;
    // The console variables' argument completions, saved before the module may replace
    // them with its own code and put back when it goes.
    void (*captureCompletions)() = nullptr;
    void (*restoreCompletions)() = nullptr;
    // The retained interface's previews may hold objects of the module.
    void (*releaseModelPreviews)() = nullptr;
    // Told after every binding and unbinding: true while a single-player game module runs.
    void (*setSinglePlayerModule)(bool active) = nullptr;
};

class nuGameModuleBinding {
public:
    // Finds, loads, binds and starts the module. Every failure is fatal (through the
    // common object's FatalError) after the module was released again; should the host's
    // FatalError come back, Bind returns false with nothing bound.
    bool Bind();
    // Unloads the module and clears the game pointers; nothing happens without one.
    void Unbind();
    // The teardown's two steps before Unbind: the game stops at most once per binding, and
    // the declarations' release is only recorded.
    void ShutdownGame();
    void ReleaseAfterDecls();

    bool IsBound() const { return handle != nullptr; }
    int GetPhase() const { return phase; }
    void SetPhase(int value) { phase = value; }
    const char* GetPhaseName() const { return Common_GameModulePhaseName(phase); }
    // The path of the bound module file, empty while none is bound.
    const nuStr& GetPath() const { return path; }

    gameModuleServices_t services;
    gameModuleSearch_t search;

private:
    // Releases a module that failed to bind, then reports the error.
    bool Refuse(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3);
    void Release();
    bool FindModule(const char* baseName, nuStr& found);

    void* handle = nullptr;
    memoryStatsFunc_t moduleStats = nullptr;
    bool completionsCaptured = false;
    int phase = GAME_MODULE_IDLE;
    bool gameShutDown = false;
    bool gameReleasedAfterDecls = false;
    nuStr path;
};

// The client's one binding.
extern nuGameModuleBinding gameModule;
