// reloadGameModule and reloadEngine over the real game module: the module really goes
// (its file is no longer mapped while the engine is down) and comes back, and a swap whose
// new engine fails to come up rolls back or ends the program with the reason.

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestHost.h"
#include "corelib/CmdArgs.h"
#include "engine/CVar.h"
#include "engine/common/BringUp.h"
#include "engine/common/GameModule.h"
#include "engine/common/GameModuleReload.h"

namespace fs = std::filesystem;

namespace {

nuCVar si_gameTypeForTest("si_gameType", "singleplayer", 0, "");

bool IsLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    dlclose(handle);
    return true;
}

int Count(const std::string& text, const std::string& part) {
    int count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        count++;
    }
    return count;
}

class GameModuleReloadTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelvanor-reload-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        modulePath = folder + "/game_x64.so";
        fs::copy_file(KELVANOR_GAME_MODULE, modulePath);
        gameModule.services = gameModuleServices_t{};
        gameModule.search.folders.Clear();
        gameModule.search.folders.Append(nuStr(folder.c_str()));
        com_nextGameModule.SetString("");
        com_activeGameModule.SetString("");
        com_machineSpec.SetInteger(2);
        si_gameTypeForTest.SetString("singleplayer");
        host.cvars.variables["si_gameType"] = &si_gameTypeForTest;

        engineBringUp.ClearServices();
        engineBringUp.queries = bringUpQueries_t{};
        // The last step down is the file system's: the module must be gone by then.
        engineBringUp.SetService("file system",
                                 engineService_t{[this] { log.push_back("up"); },
                                                 [this](bool reloading) {
                                                     log.push_back(reloading ? "down reloading" : "down");
                                                     loadedWhileDown.push_back(IsLoaded(modulePath));
                                                 }});
        engineReloadHooks = engineReloadHooks_t{};
        engineReloadHooks.setLoadingFlag = [this](int flag) {
            log.push_back("loading " + std::to_string(flag));
        };
        engineReloadHooks.startMenu = [this] { log.push_back("menu"); };
        engineReloadHooks.showConsole = [this](int visibility, bool quit) {
            log.push_back("console " + std::to_string(visibility) + (quit ? " quit" : ""));
        };
        engineReloadHooks.retireRendererModule = [this] {
            log.push_back("retire renderer");
            return true;
        };

        engineBringUp.BringUpEngine();
        ASSERT_TRUE(gameModule.IsBound());
        log.clear();
        host.common.Clear();
    }

    void TearDown() override {
        engineBringUp.TearDownEngine(false);
        engineBringUp.ClearServices();
        engineBringUp.queries = bringUpQueries_t{};
        engineReloadHooks = engineReloadHooks_t{};
        fs::remove_all(folder);
    }

    void Run(void (*command)(const nuCmdArgs&), const char* text) {
        const nuCmdArgs args(text, false);
        command(args);
    }

    TestHost host;
    std::string folder;
    std::string modulePath;
    std::vector<std::string> log;
    std::vector<bool> loadedWhileDown;
};

TEST_F(GameModuleReloadTest, ReloadEngineUnloadsAndReloadsTheModule) {
    Run(Com_ReloadEngine_f, "reloadEngine");
    EXPECT_EQ(log, (std::vector<std::string>{"loading 1", "console 1", "down reloading", "retire renderer",
                                             "up", "console 0", "loading 0"}));
    EXPECT_EQ(loadedWhileDown, std::vector<bool>{false});
    EXPECT_TRUE(IsLoaded(modulePath));
    EXPECT_NE(game, nullptr);
    const std::string& printed = host.common.printed;
    EXPECT_EQ(printed.find("============= ReloadEngine start =============\n"), 0u);
    EXPECT_EQ(Count(printed, "------------ Game Shutdown -----------\n"), 1);
    EXPECT_EQ(Count(printed, "--------- Initializing Game ----------\n"), 1);
    EXPECT_NE(printed.find("============= ReloadEngine end ===============\n"), std::string::npos);

    // To the menu: no console window, and the menu opens at the end.
    log.clear();
    Run(Com_ReloadEngine_f, "reloadEngine MENU");
    EXPECT_EQ(log, (std::vector<std::string>{"loading 1", "down reloading", "retire renderer", "up", "menu",
                                             "loading 0"}));
}

TEST_F(GameModuleReloadTest, ARendererThatCannotRetireEndsTheProgram) {
    engineReloadHooks.retireRendererModule = [] { return false; };
    EXPECT_THROW(Run(Com_ReloadEngine_f, "reloadEngine"), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(),
              "renderer selection reload could not retire the previous module");
}

TEST_F(GameModuleReloadTest, WithoutAKnownRequestTheGameModuleReloadIsAnEngineReload) {
    for (const char* request : {"", "mymod"}) {
        SCOPED_TRACE(request);
        log.clear();
        host.common.Clear();
        com_nextGameModule.SetString(request);
        Run(Com_ReloadGameModule_f, "reloadGameModule menu");
        EXPECT_EQ(
            host.common.printed.find("reloadGameModule requested without a valid com_nextGameModule; falling "
                                     "back to reloadEngine\n============= ReloadEngine start"),
            0u);
        EXPECT_EQ(log, (std::vector<std::string>{"loading 1", "down reloading", "retire renderer", "up",
                                                 "menu", "loading 0"}));
    }
}

TEST_F(GameModuleReloadTest, ASwapReplacesTheModuleAndClearsTheRequest) {
    com_nextGameModule.SetString("GAME_SP");
    std::vector<bool> keptWindow;
    engineReloadHooks.setKeepWindow = [&keptWindow](bool keep) { keptWindow.push_back(keep); };
    Run(Com_ReloadGameModule_f, "reloadGameModule");

    EXPECT_EQ(log, (std::vector<std::string>{"loading 1", "down reloading", "up", "menu", "loading 0"}));
    EXPECT_EQ(keptWindow, (std::vector<bool>{true, false}));
    EXPECT_EQ(loadedWhileDown, std::vector<bool>{false});
    EXPECT_TRUE(IsLoaded(modulePath));
    EXPECT_STREQ(com_nextGameModule.GetString(), "");
    EXPECT_STREQ(com_activeGameModule.GetString(), "game");
    EXPECT_NE(host.common.printed.find("============= ReloadGameModule end ===============\n"),
              std::string::npos);
    EXPECT_TRUE(host.common.warnings.empty());

    // A reload queued meanwhile runs in place of the menu.
    log.clear();
    com_nextGameModule.SetString("game");
    engineReloadHooks.takeQueuedReload = [this] {
        log.push_back("queued reload");
        return true;
    };
    Run(Com_ReloadGameModule_f, "reloadGameModule");
    EXPECT_EQ(log,
              (std::vector<std::string>{"loading 1", "down reloading", "up", "queued reload", "loading 0"}));
}

TEST_F(GameModuleReloadTest, ASwapThatFailsRollsBackOrEndsTheProgramWithTheReason) {
    struct Case {
        const char* name;
        const char* previous; // com_activeGameModule before the swap
        bool failCleanup;     // the cleanup teardown fails too
        bool failRollback;    // the rollback's bring-up fails too
        const char* fatal;    // empty: rolled back
        const char* gameType; // si_gameType after a rollback
    };
    const Case cases[] = {
        {"rolled back", "game", false, false, "", "singleplayer"},
        {"rolled back to the multiplayer module", "game_mp", false, false, "", "DM"},
        {"the cleanup fails", "game", true, false,
         "game module swap to 'game_sp' failed (session refused), and rollback to 'game' failed (partial "
         "replacement "
         "cleanup failed: session stuck)",
         nullptr},
        {"the rollback fails", "game", false, true,
         "game module swap to 'game_sp' failed (session refused), and rollback to 'game' failed (session "
         "refused)",
         nullptr},
        {"the previous name was emptied", "", false, false,
         "game module swap to 'game_sp' failed (session refused), and rollback to '' failed (the previously "
         "active "
         "module name was unavailable)",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        host.common.Clear();
        com_activeGameModule.SetString(c.previous);
        com_nextGameModule.SetString("game_sp");
        si_gameTypeForTest.SetString("coop");
        int sessionStarts = 0;
        bool sessionUp = false;
        engineBringUp.SetService("session", engineService_t{[&] {
                                                                sessionStarts++;
                                                                if (sessionStarts == 1 || c.failRollback) {
                                                                    throw nuException("session refused");
                                                                }
                                                                sessionUp = true;
                                                            },
                                                            [&](bool) {
                                                                if (c.failCleanup && sessionStarts == 1) {
                                                                    throw nuException("session stuck");
                                                                }
                                                            }});
        bool pendingCleared = false;
        engineReloadHooks.clearPendingConnection = [&pendingCleared] { pendingCleared = true; };

        if (c.fatal[0] == '\0') {
            Run(Com_ReloadGameModule_f, "reloadGameModule");
            ASSERT_EQ(host.common.warnings.size(), 1u);
            EXPECT_EQ(host.common.warnings[0],
                      "game module swap to 'game_sp' failed at phase 'game module ready': session refused");
            EXPECT_NE(host.common.printed.find("============= ReloadGameModule failed ============\n"),
                      std::string::npos);
            EXPECT_TRUE(sessionUp);
            EXPECT_TRUE(pendingCleared);
            EXPECT_TRUE(gameModule.IsBound());
            EXPECT_STREQ(si_gameTypeForTest.GetString(), c.gameType);
            EXPECT_STREQ(com_nextGameModule.GetString(), "");
            EXPECT_EQ(log.back(), "loading 0");
            EXPECT_EQ(log[log.size() - 2], "menu");
        } else {
            EXPECT_THROW(Run(Com_ReloadGameModule_f, "reloadGameModule"), TestFatalError);
            ASSERT_EQ(host.common.fatalErrors.size(), 1u);
            EXPECT_EQ(host.common.fatalErrors[0], c.fatal);
            EXPECT_EQ(host.common.warnings.size(), 1u);
            engineBringUp.SetService("session", engineService_t{});
            engineBringUp.TearDownEngine(false);
            engineBringUp.BringUpEngine();
        }
        engineBringUp.SetService("session", engineService_t{});
    }
}

TEST_F(GameModuleReloadTest, NothingReloadsBeforeStartUpFinished) {
    host.common.initialized = false;
    com_nextGameModule.SetString("game");
    Run(Com_ReloadGameModule_f, "reloadGameModule");
    Run(Com_ReloadEngine_f, "reloadEngine");
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(host.common.printed, "");
    EXPECT_TRUE(gameModule.IsBound());
}

} // namespace
