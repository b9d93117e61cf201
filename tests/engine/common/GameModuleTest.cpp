// The game-module binding against real shared objects: the game module itself, and
// stand-ins that answer GetGameAPI wrongly. Each test lays the module files it needs into
// a folder of its own under the names the binding looks for.

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestHost.h"
#include "engine/CVar.h"
#include "engine/common/GameModule.h"

namespace fs = std::filesystem;

namespace {

// The completion snapshot's calls, in order.
std::vector<std::string> completionCalls;

std::string TestModule(const char* fault) {
    return std::string(KELVANOR_GAME_TEST_MODULE_DIR) + "/gametest_" + fault + ".so";
}

// True while the module file at `path` is mapped into the process.
bool IsLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    dlclose(handle);
    return true;
}

class GameModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelvanor-gamemodule-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        gameModule.services = gameModuleServices_t{};
        gameModule.search.folders.Clear();
        gameModule.search.folders.Append(nuStr(folder.c_str()));
        com_nextGameModule.SetString("");
        com_activeGameModule.SetString("");
        completionCalls.clear();
        gameModule.services.captureCompletions = [] { completionCalls.emplace_back("capture"); };
        gameModule.services.restoreCompletions = [] { completionCalls.emplace_back("restore"); };
    }

    void TearDown() override {
        if (gameModule.IsBound()) {
            gameModule.ShutdownGame();
            gameModule.Unbind();
        }
        fs::remove_all(folder);
    }

    // Copies a built module into the folder under `fileName`; answers the new path.
    std::string Place(const std::string& module, const std::string& fileName) {
        const std::string target = folder + "/" + fileName;
        fs::copy_file(module, target, fs::copy_options::overwrite_existing);
        return target;
    }

    TestHost host;
    std::string folder;
};

TEST_F(GameModuleTest, TheGameModuleIsFoundBoundStartedAndUnloaded) {
    // The platform's file names of the three candidates, and what the binding reports.
    struct Case {
        const char* fileName;
        const char* binary;
    };
    const Case cases[] = {
        {"game_x64.so", "game_x64"},
        {"gamex64x64.so", "gamex64"},
        {"gamex64.so", "game"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        host.common.Clear();
        const std::string path = Place(KELVANOR_GAME_MODULE, c.fileName);

        ASSERT_TRUE(gameModule.Bind());
        EXPECT_NE(host.common.printed.find("Selected game module: logical='game' binary='" +
                                           std::string(c.binary) + "' path='" + path + "'\n"),
                  std::string::npos);
        EXPECT_NE(host.common.printed.find("--------- Initializing Game ----------\n"), std::string::npos);
        EXPECT_TRUE(host.common.fatalErrors.empty());
        EXPECT_NE(game, nullptr);
        EXPECT_NE(gameEdit, nullptr);
        EXPECT_STREQ(com_activeGameModule.GetString(), "game");
        EXPECT_EQ(gameModule.GetPhase(), GAME_MODULE_READY);
        EXPECT_TRUE(IsLoaded(path));
        EXPECT_EQ(completionCalls, std::vector<std::string>{"capture"});

        // The game stops once however often the teardown asks.
        gameModule.ShutdownGame();
        gameModule.ShutdownGame();
        const std::string shutdownLine = "------------ Game Shutdown -----------\n";
        const size_t first = host.common.printed.find(shutdownLine);
        EXPECT_NE(first, std::string::npos);
        EXPECT_EQ(host.common.printed.find(shutdownLine, first + 1), std::string::npos);
        gameModule.ReleaseAfterDecls();
        EXPECT_EQ(gameModule.GetPhase(), GAME_MODULE_SHUTDOWN_AFTER_DECLS);

        gameModule.Unbind();
        EXPECT_FALSE(IsLoaded(path));
        EXPECT_EQ(game, nullptr);
        EXPECT_EQ(gameEdit, nullptr);
        EXPECT_STREQ(com_activeGameModule.GetString(), "");
        EXPECT_EQ(gameModule.GetPhase(), GAME_MODULE_IDLE);
        // The module's completion callbacks go with its code.
        EXPECT_EQ(completionCalls, (std::vector<std::string>{"capture", "restore"}));
        completionCalls.clear();
        fs::remove(path);
    }
}

TEST_F(GameModuleTest, TheFirstCandidateFoundWins) {
    Place(TestModule("no_entry"), "gamex64.so");
    const std::string preferred = Place(KELVANOR_GAME_MODULE, "game_x64.so");
    ASSERT_TRUE(gameModule.Bind());
    EXPECT_EQ(std::string(gameModule.GetPath().c_str()), preferred);
}

TEST_F(GameModuleTest, AMissingModuleNamesEveryCandidateTried) {
    EXPECT_THROW(gameModule.Bind(), TestFatalError);
    ASSERT_EQ(host.common.fatalErrors.size(), 1u);
    EXPECT_EQ(host.common.fatalErrors[0],
              "couldn't find unified game dynamic library (tried: game_x64, gamex64, game)");
    EXPECT_FALSE(gameModule.IsBound());
    EXPECT_EQ(game, nullptr);
}

TEST_F(GameModuleTest, AModuleThatAnswersWronglyIsUnloadedAndRefused) {
    struct Case {
        const char* fault;
        const char* message; // %s is the module's path
        int phase;
    };
    const Case cases[] = {
        {"wrong_version", "wrong game DLL API version for '%s' (expected 7, got 6)", GAME_MODULE_VERIFYING},
        {"no_exports", "game module '%s' returned no export table from GetGameAPI", GAME_MODULE_CALLING},
        {"no_game_edit", "game module '%s' returned an incomplete export table", GAME_MODULE_VERIFYING},
        {"no_entry", "couldn't find game DLL API", GAME_MODULE_RESOLVING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        host.common.Clear();
        completionCalls.clear();
        const std::string path = Place(TestModule(c.fault), "game_x64.so");

        EXPECT_THROW(gameModule.Bind(), TestFatalError);
        ASSERT_EQ(host.common.fatalErrors.size(), 1u);
        std::string expected = c.message;
        const size_t at = expected.find("%s");
        if (at != std::string::npos) {
            expected.replace(at, 2, path);
        }
        EXPECT_EQ(host.common.fatalErrors[0], expected);
        EXPECT_EQ(gameModule.GetPhase(), c.phase);
        // Released before the error was raised: nothing of the module stays behind.
        EXPECT_FALSE(gameModule.IsBound());
        EXPECT_FALSE(IsLoaded(path));
        EXPECT_EQ(game, nullptr);
        EXPECT_EQ(gameEdit, nullptr);
        EXPECT_STREQ(com_activeGameModule.GetString(), "");
        EXPECT_EQ(completionCalls, (std::vector<std::string>{"capture", "restore"}));
        fs::remove(path);
    }
}

TEST_F(GameModuleTest, AFileThatIsNoModuleFailsToLoadWithThePlatformsReason) {
    const std::string path = folder + "/game_x64.so";
    FILE* file = std::fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fputs("not a shared object\n", file);
    std::fclose(file);

    EXPECT_THROW(gameModule.Bind(), TestFatalError);
    EXPECT_NE(host.common.printed.find("Game module load failed: logical='game' binary='game_x64' path='" +
                                       path + "'; inspect the preceding platform loader error.\n"),
              std::string::npos);
    ASSERT_EQ(host.common.fatalErrors.size(), 1u);
    EXPECT_EQ(host.common.fatalErrors[0], "couldn't load game dynamic library '" + path + "'");
    EXPECT_EQ(gameModule.GetPhase(), GAME_MODULE_LOADING);
    EXPECT_FALSE(gameModule.IsBound());
}

TEST_F(GameModuleTest, AFatalErrorThatComesBackLeavesNothingBound) {
    host.common.fatalErrorReturns = true;
    const std::string path = Place(TestModule("wrong_version"), "game_x64.so");
    EXPECT_FALSE(gameModule.Bind());
    EXPECT_FALSE(gameModule.IsBound());
    EXPECT_FALSE(IsLoaded(path));
    EXPECT_EQ(game, nullptr);
}

TEST_F(GameModuleTest, TheGameModuleRefusesAnImportRecordOfAnotherVersion) {
    void* handle = dlopen(KELVANOR_GAME_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr);
    auto getGameAPI = reinterpret_cast<GetGameAPI_t>(dlsym(handle, "GetGameAPI"));
    ASSERT_NE(getGameAPI, nullptr);

    gameImport_t imports = {};
    imports.version = 6;
    imports.common = &host.common;
    EXPECT_EQ(getGameAPI(&imports), nullptr);
    EXPECT_EQ(getGameAPI(nullptr), nullptr);
    imports.version = GAME_API_VERSION;
    const gameExport_t* exports = getGameAPI(&imports);
    ASSERT_NE(exports, nullptr);
    EXPECT_EQ(exports->version, GAME_API_VERSION);
    EXPECT_NE(exports->game, nullptr);
    EXPECT_NE(exports->gameEdit, nullptr);
    dlclose(handle);
}

TEST_F(GameModuleTest, RequestsResolveToTheUnifiedModule) {
    struct Case {
        const char* request;
        bool known;
        bool warned;
    };
    const Case cases[] = {
        {"", false, false},       {"game", true, false},        {"GAME_SP", true, false},
        {"game_mp", true, false}, {"gamex86", true, false},     {"game_universal2", true, false},
        {"mymod", false, true},   {"game_x64.so", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        host.common.developerWarnings.clear();
        com_nextGameModule.SetString(c.request);
        EXPECT_EQ(Common_IsKnownGameModuleName(c.request), c.known);
        EXPECT_STREQ(Common_ResolveRequestedGameModule().c_str(), "game");
        if (c.warned) {
            ASSERT_EQ(host.common.developerWarnings.size(), 1u);
            EXPECT_EQ(host.common.developerWarnings[0], "Ignoring unknown game-module request '" +
                                                            std::string(c.request) +
                                                            "'; Kelvanor uses the unified 'game' module");
        } else {
            EXPECT_TRUE(host.common.developerWarnings.empty());
        }
    }
    EXPECT_FALSE(Common_IsKnownGameModuleName(nullptr));
}

TEST_F(GameModuleTest, PhasesHaveTheirNames) {
    EXPECT_STREQ(Common_GameModulePhaseName(0), "idle");
    EXPECT_STREQ(Common_GameModulePhaseName(2), "loading game module binary (static initializers)");
    EXPECT_STREQ(Common_GameModulePhaseName(9), "game->ShutdownAfterDecls()");
    EXPECT_STREQ(Common_GameModulePhaseName(10), "unloading game module binary");
    EXPECT_STREQ(Common_GameModulePhaseName(11), "unknown game module phase");
    EXPECT_STREQ(Common_GameModulePhaseName(-1), "unknown game module phase");
}

} // namespace
