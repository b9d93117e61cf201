// Stand-ins for game modules that answer the binding wrongly, built once per fault from
// this one source (GAME_TEST_FAULT): a module that speaks another API version, one that
// answers with no export record, one without a game-edit interface, and one without the
// entry point at all. Each prints through the client's common object it was handed, so a
// test sees how far the binding got.

#include "corelib/Defines.h"
#include "engine/Common.h"
#include "engine/Game.h"

#define FAULT_WRONG_VERSION 1
#define FAULT_NO_EXPORTS 2
#define FAULT_NO_GAME_EDIT 3
#define FAULT_NO_ENTRY 4

#if GAME_TEST_FAULT != FAULT_NO_ENTRY

namespace {

nuCommon* hostCommon = nullptr;

class TestGame final : public nuGame {
public:
    void Init() override { hostCommon->Printf("test game: Init\n"); }
    void Shutdown() override { hostCommon->Printf("test game: Shutdown\n"); }
    void CacheDictionaryMedia(const nuDict*) override {}
};

TestGame testGame;
nuGameEdit testGameEdit;

#if GAME_TEST_FAULT == FAULT_WRONG_VERSION
gameExport_t exports = {6, &testGame, &testGameEdit};
#elif GAME_TEST_FAULT == FAULT_NO_GAME_EDIT
gameExport_t exports = {GAME_API_VERSION, &testGame, nullptr};
#endif

} // namespace

extern "C" NU_EXPORT gameExport_t* GetGameAPI(gameImport_t* import) {
    hostCommon = import->common;
    hostCommon->Printf("test game: GetGameAPI\n");
#if GAME_TEST_FAULT == FAULT_NO_EXPORTS
    return nullptr;
#else
    return &exports;
#endif
}

#endif
