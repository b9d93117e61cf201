#pragma once
// The boundary between the client and the game module: the record of engine interfaces
// the client hands to GetGameAPI, the record the module hands back, and the two game
// interfaces the engine calls through. Both sides include this header; the module keeps
// the interface pointers it receives, never the records themselves.

#include <cstdint>

#include "corelib/Defines.h"

class nuSys;
class nuCommon;
class nuCmdSystem;
class nuCVarSystem;
class nuFileSystem;
class nuNetworkSystem;
class nuRenderSystem;
class nuSoundSystem;
class nuRenderModelManager;
class nuUserInterfaceManager;
class nuDeclManager;
class nuAASFileManager;
class nuCollisionModelManager;
class nuDict;

// Both records carry it; a module built against another layout refuses to bind.
constexpr int32_t GAME_API_VERSION = 7;

// The game as the engine drives it.
class nuGame {
public:
    virtual ~nuGame() = default;

    // Starts the game ("--------- Initializing Game ----------").
    virtual void Init() = 0;
    // Stops the game ("------------ Game Shutdown -----------"); the engine calls it at most
    // once per bound module.
    virtual void Shutdown() = 0;
    // Precaches what a spawn dictionary references.
    virtual void CacheDictionaryMedia(const nuDict* dict) = 0;
};

// The game's services for the level editor; a game without a map offers none yet.
class nuGameEdit {
public:
    virtual ~nuGameEdit() = default;
};

// Filled by the client on its stack, field for field in this order; services that do not
// exist in this client are null.
struct gameImport_t {
    int32_t version;
    nuSys* sys;
    nuCommon* common;
    nuCmdSystem* cmdSystem;
    nuCVarSystem* cvarSystem;
    nuFileSystem* fileSystem;
    nuNetworkSystem* networkSystem;
    nuRenderSystem* renderSystem;
    nuSoundSystem* soundSystem;
    nuRenderModelManager* renderModelManager;
    nuUserInterfaceManager* uiManager;
    nuDeclManager* declManager;
    nuAASFileManager* AASFileManager;
    nuCollisionModelManager* collisionModelManager;
};

// Owned by the module and valid while it stays loaded.
struct gameExport_t {
    int32_t version;
    nuGame* game;
    nuGameEdit* gameEdit;
};

// The module's entry point, looked up by this name.
typedef gameExport_t* (*GetGameAPI_t)(gameImport_t* import);
constexpr const char* GAME_API_ENTRY = "GetGameAPI";

// The client's bound game; null while no module is bound (during a reload among others),
// so every caller checks.
inline nuGame* game = nullptr;
inline nuGameEdit* gameEdit = nullptr;
