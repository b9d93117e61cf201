// The game object and the module's one entry point. The module links its own core
// library, so GetGameAPI points that library's host interfaces at the client's objects:
// what the game prints, warns and fails with goes through the client's common object.

#include "GameLocal.h"

#include "corelib/Lib.h"

gameImport_t gameImports = {};
nuGameLocal gameLocal;

namespace {

nuGameEditLocal gameEditLocal;
gameExport_t gameExports = {GAME_API_VERSION, &gameLocal, &gameEditLocal};

} // namespace

void nuGameLocal::Init() {
    nuLib::Printf("--------- Initializing Game ----------\n");
    nuLib::Init();
    initialized = true;
    nuLib::Printf("game initialized with no map loaded\n");
    nuLib::Printf("--------------------------------------\n");
}

void nuGameLocal::Shutdown() {
    if (!initialized) {
        return;
    }
    nuLib::Printf("------------ Game Shutdown -----------\n");
    initialized = false;
    nuLib::Shutdown();
}

void nuGameLocal::CacheDictionaryMedia(const nuDict*) {
    // No map, no media: there is nothing a spawn dictionary could reference yet.
}

extern "C" NU_EXPORT gameExport_t* GetGameAPI(gameImport_t* import) {
    // A record of another layout cannot be read safely, so nothing in it is touched: the
    // engine then reports that the module answered with no export table.
    if (import == nullptr || import->version != GAME_API_VERSION) {
        return nullptr;
    }
    gameImports = *import;
    nuLib::hostSys = import->sys;
    nuLib::hostCommon = import->common;
    nuLib::hostCVarSystem = import->cvarSystem;
    nuLib::hostFileSystem = import->fileSystem;
    nuLib::hostDeclManager = import->declManager;
    return &gameExports;
}
