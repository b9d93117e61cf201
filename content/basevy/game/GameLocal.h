#pragma once
// The game module's side of the binding: the engine interfaces the module received and
// the game object the engine drives. The game framework grows here; today it is the game
// with no map loaded, which starts, stops and precaches nothing.

#include "engine/Game.h"

// The engine's interfaces as GetGameAPI received them; the module's own copies, valid from
// GetGameAPI until the module is unloaded.
extern gameImport_t gameImports;

class nuGameLocal final : public nuGame {
public:
    void Init() override;
    void Shutdown() override;
    void CacheDictionaryMedia(const nuDict* dict) override;

    bool IsInitialized() const { return initialized; }

private:
    bool initialized = false;
};

class nuGameEditLocal final : public nuGameEdit {};

extern nuGameLocal gameLocal;
