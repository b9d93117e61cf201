// Binding the game module. The module is a shared object with its own core library; it is
// opened with dlopen(RTLD_NOW | RTLD_LOCAL) through the platform layer and exports only
// GetGameAPI and its heap statistics.

#include "engine/common/GameModule.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdarg>

#include "corelib/Heap.h"
#include "corelib/Lib.h"
#include "engine/CVar.h"
#include "engine/CVarSystem.h"
#include "engine/CmdSystem.h"
#include "engine/Common.h"
#include "platform/system/Modules.h"

namespace {

constexpr int32_t CVAR_NEVER_CHEAT = 0x4000;

constexpr const char* KNOWN_GAME_MODULES[] = {
    "game",       "game_sp",         "game_mp", "game_x64", "game_x86",
    "game_arm64", "game_universal2", "gamex64", "gamex86",
};

constexpr const char* PHASE_NAMES[] = {
    "idle",
    "locating game module binary",
    "loading game module binary (static initializers)",
    "resolving GetGameAPI",
    "calling GetGameAPI",
    "verifying game API version",
    "game->Init()",
    "game module ready",
    "game->Shutdown()",
    "game->ShutdownAfterDecls()",
    "unloading game module binary",
};

nuCommon* Common() {
    return nuLib::hostCommon;
}

// The binary names tried for the logical module, in order, each once.
void GameModuleCandidates(nuStrList& candidates) {
    char arch[32];
    nuStr::snPrintf(arch, sizeof(arch), "game_%s", "x64");
    const char* names[] = {arch, "gamex64", "game"};
    for (const char* name : names) {
        bool present = false;
        for (int i = 0; i < candidates.Num(); i++) {
            present = present || candidates[i].Icmp(name) == 0;
        }
        if (!present) {
            candidates.Append(nuStr(name));
        }
    }
}

void DefaultImports(gameImport_t& imports) {
    imports.sys = nuLib::hostSys;
    imports.common = nuLib::hostCommon;
    imports.cmdSystem = cmdSystem;
    imports.cvarSystem = nuLib::hostCVarSystem;
    imports.fileSystem = nuLib::hostFileSystem;
    imports.declManager = nuLib::hostDeclManager;
}

} // namespace

nuCVar com_activeGameModule("com_activeGameModule", "", CVAR_SYSTEM | CVAR_NEVER_CHEAT,
                            "active unified game module (game)");
nuCVar com_nextGameModule("com_nextGameModule", "", CVAR_SYSTEM | CVAR_NEVER_CHEAT,
                          "internal one-shot game module override for reloadEngine");

nuGameModuleBinding gameModule;

const char* Common_GameModulePhaseName(int phase) {
    if (phase < 0 || phase > GAME_MODULE_UNLOADING) {
        return "unknown game module phase";
    }
    return PHASE_NAMES[phase];
}

bool Common_IsKnownGameModuleName(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    for (const char* known : KNOWN_GAME_MODULES) {
        if (nuStr::Icmp(name, known) == 0) {
            return true;
        }
    }
    return false;
}

nuStr Common_ResolveRequestedGameModule() {
    const char* requested = com_nextGameModule.GetString();
    if (requested[0] != '\0' && !Common_IsKnownGameModuleName(requested) && Common() != nullptr) {
        Common()->DWarning(
            "Ignoring unknown game-module request '%s'; Kelvanor uses the unified 'game' module", requested);
    }
    return nuStr("game");
}

bool nuGameModuleBinding::FindModule(const char* baseName, nuStr& found) {
    found.Empty();
    if (services.findModule != nullptr) {
        return services.findModule(baseName, found) && found.Length() > 0;
    }
    char fileName[256];
    if (Sys_DLL_GetFileName(baseName, fileName, sizeof(fileName)) <= 0) {
        return false;
    }
    for (int i = 0; i < search.folders.Num(); i++) {
        nuStr candidate = search.folders[i];
        candidate.AppendPath(fileName);
        if (access(candidate.c_str(), R_OK) == 0) {
            found = candidate;
            return true;
        }
    }
    return false;
}

bool nuGameModuleBinding::Bind() {
    nuCommon* common = Common();
    if (services.setSinglePlayerModule != nullptr) {
        services.setSinglePlayerModule(false);
    }
    gameShutDown = false;
    gameReleasedAfterDecls = false;

    const nuStr logical = Common_ResolveRequestedGameModule();

    phase = GAME_MODULE_LOCATING;
    nuStrList candidates;
    GameModuleCandidates(candidates);
    nuStr tried;
    nuStr binary;
    nuStr found;
    for (int i = 0; i < candidates.Num(); i++) {
        if (tried.Length() > 0) {
            tried.Append(", ");
        }
        tried.Append(candidates[i]);
        if (FindModule(candidates[i].c_str(), found)) {
            binary = candidates[i];
            break;
        }
    }
    if (binary.Length() == 0) {
        common->FatalError("couldn't find unified game dynamic library (tried: %s)", tried.c_str());
        return false;
    }
    common->Printf("Selected game module: logical='%s' binary='%s' path='%s'\n", logical.c_str(),
                   binary.c_str(), found.c_str());
    common->DPrintf("Loading game DLL: '%s'\n", found.c_str());

    phase = GAME_MODULE_LOADING;
    handle = Sys_DLL_Load(found.c_str());
    if (handle == nullptr) {
        // The platform loader says nothing itself: its reason goes out first.
        const char* reason = dlerror();
        if (reason != nullptr) {
            common->Printf("%s\n", reason);
        }
        common->Printf("Game module load failed: logical='%s' binary='%s' path='%s'; inspect the preceding "
                       "platform loader error.\n",
                       logical.c_str(), binary.c_str(), found.c_str());
        common->FatalError("couldn't load game dynamic library '%s'", found.c_str());
        return false;
    }
    path = found;

    if (services.captureCompletions != nullptr) {
        services.captureCompletions();
        completionsCaptured = true;
    }

    phase = GAME_MODULE_RESOLVING;
    const auto getGameAPI = reinterpret_cast<GetGameAPI_t>(Sys_DLL_GetProcAddress(handle, GAME_API_ENTRY));
    if (getGameAPI == nullptr) {
        return Refuse("couldn't find game DLL API");
    }

    gameImport_t imports = {};
    imports.version = GAME_API_VERSION;
    if (services.fillImports != nullptr) {
        services.fillImports(imports);
    } else {
        DefaultImports(imports);
    }

    phase = GAME_MODULE_CALLING;
    const gameExport_t* exports = getGameAPI(&imports);
    if (exports == nullptr) {
        return Refuse("game module '%s' returned no export table from GetGameAPI", found.c_str());
    }

    phase = GAME_MODULE_VERIFYING;
    // Copied out at once: after a wrong version nothing else in the record can be trusted.
    const int32_t version = exports->version;
    if (version != GAME_API_VERSION) {
        return Refuse("wrong game DLL API version for '%s' (expected %d, got %d)", found.c_str(),
                      GAME_API_VERSION, version);
    }
    if (exports->game == nullptr || exports->gameEdit == nullptr) {
        return Refuse("game module '%s' returned an incomplete export table", found.c_str());
    }

    moduleStats =
        reinterpret_cast<memoryStatsFunc_t>(Sys_DLL_GetProcAddress(handle, "Brannoc_Mem_GetModuleStats"));
    if (moduleStats != nullptr) {
        Mem_RegisterModuleStats(moduleStats);
    }

    game = exports->game;
    gameEdit = exports->gameEdit;
    com_activeGameModule.SetString(logical.c_str());
    com_nextGameModule.SetString("");

    phase = GAME_MODULE_INIT;
    game->Init();
    const bool singlePlayer = game != nullptr && (logical.Icmp("game") == 0 || logical.Icmp("game_sp") == 0);
    if (services.setSinglePlayerModule != nullptr) {
        services.setSinglePlayerModule(singlePlayer);
    }
    phase = GAME_MODULE_READY;
    return true;
}

bool nuGameModuleBinding::Refuse(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    nuStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    Release();
    Common()->FatalError("%s", text);
    return false;
}

void nuGameModuleBinding::Release() {
    if (completionsCaptured && services.restoreCompletions != nullptr) {
        services.restoreCompletions();
    }
    completionsCaptured = false;
    if (moduleStats != nullptr) {
        Mem_UnregisterModuleStats(moduleStats);
        moduleStats = nullptr;
    }
    if (handle != nullptr) {
        Sys_DLL_Unload(handle);
        handle = nullptr;
    }
    path.Empty();
}

void nuGameModuleBinding::ShutdownGame() {
    phase = GAME_MODULE_SHUTDOWN;
    if (game != nullptr && !gameShutDown) {
        gameShutDown = true;
        game->Shutdown();
    }
}

void nuGameModuleBinding::ReleaseAfterDecls() {
    phase = GAME_MODULE_SHUTDOWN_AFTER_DECLS;
    if (game != nullptr && !gameReleasedAfterDecls) {
        gameReleasedAfterDecls = true;
    }
}

void nuGameModuleBinding::Unbind() {
    if (services.releaseModelPreviews != nullptr) {
        services.releaseModelPreviews();
    }
    phase = GAME_MODULE_UNLOADING;
    // The game objects live in the module: the pointers go before the code does.
    game = nullptr;
    gameEdit = nullptr;
    Release();
    if (services.setSinglePlayerModule != nullptr) {
        services.setSinglePlayerModule(false);
    }
    com_activeGameModule.SetString("");
    phase = GAME_MODULE_IDLE;
}
