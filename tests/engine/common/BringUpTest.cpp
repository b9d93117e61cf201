// The engine's bring-up and teardown: the order of the services, the first-launch marker,
// the configuration files, the tool switches and the one-time migrations. Services are
// recorders; the game module is the real one, laid into a folder of the test's own.

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestHost.h"
#include "engine/CVar.h"
#include "engine/common/BringUp.h"
#include "engine/common/FrameLoop.h"
#include "engine/common/GameModule.h"

namespace fs = std::filesystem;

namespace {

nuCVar sys_langForTest("sys_lang", "english", 0, "");
nuCVar ui_autoSwitchForTest("ui_autoSwitch", "1", CVAR_INTEGER, "");
nuCVar com_allowConsoleForTest("com_allowConsole", "1", 0, "");

bool IsLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle == nullptr) {
        return false;
    }
    dlclose(handle);
    return true;
}

class BringUpTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/kelvanor-bringup-XXXXXX";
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
        bringUp.ClearServices();
        ResetMarkers(0);
        sys_langForTest.SetString("english");
        ui_autoSwitchForTest.SetString("1");
    }

    void TearDown() override {
        if (gameModule.IsBound()) {
            gameModule.ShutdownGame();
            gameModule.Unbind();
        }
        ResetMarkers(0);
        fs::remove_all(folder);
    }

    static void ResetMarkers(int value) {
        for (nuCVar* marker :
             {&r_borderlessDefaultMigrated, &net_rateDefaultMigrated, &vr_weaponOffsetDefaultMigrated,
              &ui_autoSwitchDefaultMigrated, &ui_retainedDefaultMigrated}) {
            marker->SetInteger(value);
        }
        s_audioDefaultsMigrated.SetInteger(value * 2);
        r_vyrneDefaultsMigrated.SetInteger(value);
    }

    // Every step records its start and stop into `ups` and `downs`.
    void RecordEveryStep() {
        for (const std::string& name : nuEngineBringUp::StepNames()) {
            ASSERT_TRUE(bringUp.SetService(name.c_str(), engineService_t{
                                                             [this, name] { ups.push_back(name); },
                                                             [this, name](bool) { downs.push_back(name); },
                                                         }));
        }
    }

    std::vector<std::string> Buffered() const {
        std::vector<std::string> texts;
        for (const auto& entry : host.cmds.buffered) {
            texts.push_back(entry.second);
        }
        return texts;
    }

    TestHost host;
    nuEngineBringUp bringUp;
    std::string folder;
    std::string modulePath;
    std::vector<std::string> ups;
    std::vector<std::string> downs;
};

TEST_F(BringUpTest, EachServiceComesUpOnceAndGoesDownInReverse) {
    RecordEveryStep();
    // Where the game module stands when its neighbours start and stop.
    std::map<std::string, bool> gameAtUp;
    std::map<std::string, bool> loadedAtDown;
    for (const char* name : {"effects manager", "session"}) {
        bringUp.SetService(name, engineService_t{[this, name, &gameAtUp] {
                                                     ups.push_back(name);
                                                     gameAtUp[name] = game != nullptr;
                                                 },
                                                 [this, name](bool) { downs.push_back(name); }});
    }
    for (const char* name : {"declarations", "triangle surfaces", "effects attachment", "file system"}) {
        bringUp.SetService(name, engineService_t{[this, name] { ups.push_back(name); },
                                                 [this, name, &loadedAtDown](bool) {
                                                     downs.push_back(name);
                                                     loadedAtDown[name] = IsLoaded(modulePath);
                                                 }});
    }
    EXPECT_FALSE(bringUp.SetService("no such step", engineService_t{}));

    bringUp.BringUpEngine();
    const std::vector<std::string> names = nuEngineBringUp::StepNames();
    EXPECT_EQ(ups, names);
    EXPECT_EQ(bringUp.bringUps, 1);
    EXPECT_FALSE(gameAtUp["effects manager"]);
    EXPECT_TRUE(gameAtUp["session"]);
    EXPECT_TRUE(IsLoaded(modulePath));
    EXPECT_NE(host.common.printed.find("--------- Initializing Game ----------\n"), std::string::npos);

    bringUp.TearDownEngine(false);
    std::vector<std::string> reversed(names.rbegin(), names.rend());
    EXPECT_EQ(downs, reversed);
    EXPECT_NE(host.common.printed.find("------------ Game Shutdown -----------\n"), std::string::npos);
    // The module's code stays until the declarations and triangle surfaces are gone.
    EXPECT_TRUE(loadedAtDown["declarations"]);
    EXPECT_TRUE(loadedAtDown["triangle surfaces"]);
    EXPECT_FALSE(loadedAtDown["effects attachment"]);
    EXPECT_FALSE(loadedAtDown["file system"]);
    EXPECT_EQ(game, nullptr);
    EXPECT_FALSE(frameLoop.SinglePlayerModule());
}

TEST_F(BringUpTest, AFailedRendererStartComesUpAgainOnTheFallback) {
    RecordEveryStep();
    int prepared = 0;
    bool switched = false;
    bringUp.queries.prepareRendererDevice = [&prepared] { return ++prepared > 1; };
    bringUp.queries.switchRendererToFallback = [&switched] { return switched = true; };

    bringUp.BringUpEngine();
    EXPECT_TRUE(switched);
    EXPECT_EQ(prepared, 2);
    const std::vector<std::string> names = nuEngineBringUp::StepNames();
    const auto renderer = std::find(names.begin(), names.end(), "renderer");
    // Up to the renderer, the whole engine down, then the whole engine up once.
    std::vector<std::string> expected(names.begin(), renderer);
    expected.insert(expected.end(), names.begin(), names.end());
    EXPECT_EQ(ups, expected);
    EXPECT_EQ(downs, std::vector<std::string>(names.rbegin(), names.rend()));
    EXPECT_TRUE(gameModule.IsBound());

    // Without a fallback the program ends.
    bringUp.TearDownEngine(false);
    prepared = 0;
    bringUp.queries.switchRendererToFallback = [] { return false; };
    EXPECT_THROW(bringUp.BringUpEngine(), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "renderer startup recovery could not retire the failed module");
}

TEST_F(BringUpTest, TheFirstLaunchMarkerIsWrittenOnceTheLaunchSettled) {
    struct Case {
        const char* name;
        bool markerPresent;
        bool configPresent;
        bool presetApplies;
        bool presetReplaced;
        bool interfaceFirstRun;
        bool restarted;
        bool markerWritten;
    };
    const Case cases[] = {
        {"first launch, preset replaced", false, false, true, true, false, true, true},
        {"first launch, preset kept", false, false, true, false, false, false, false},
        {"first launch without a settings service", false, false, false, false, false, false, true},
        {"saved configuration without a marker", false, true, true, true, false, false, true},
        {"the interface handles the first run", false, true, true, true, true, false, false},
        {"a later launch", true, false, true, true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.fileSystem.files.clear();
        host.cmds.buffered.clear();
        if (c.markerPresent) {
            host.fileSystem.AddFile("config.spec", "");
        }
        if (c.configPresent) {
            host.fileSystem.AddFile("KelvanorConfig.cfg", "seta com_maxfps 120\n");
        }
        int presetsApplied = 0;
        bringUp.queries.applyMinimumPreset = [&presetsApplied, &c] {
            presetsApplied++;
            return c.presetApplies;
        };
        bringUp.queries.presetReplaced = [&c] { return c.presetReplaced; };
        bringUp.queries.interfaceFirstRun = [&c] { return c.interfaceFirstRun; };
        bringUp.state = bringUpState_t{};

        bringUp.LookForFirstLaunchMarker();
        bringUp.ExecuteConfiguration();
        bringUp.FinishFirstLaunch();

        EXPECT_EQ(bringUp.state.markerPresent, c.markerPresent);
        // On a first launch the preset applies before and after the default files.
        EXPECT_EQ(presetsApplied, (!c.markerPresent && !c.configPresent) ? (c.presetApplies ? 2 : 1) : 0);
        const std::vector<std::string> buffered = Buffered();
        const bool restarted = std::find(buffered.begin(), buffered.end(), "vid_restart") != buffered.end() &&
                               std::find(buffered.begin(), buffered.end(), "s_restart") != buffered.end();
        EXPECT_EQ(restarted, c.restarted);
        EXPECT_EQ(host.fileSystem.HasFile("config.spec"), c.markerPresent || c.markerWritten);
        EXPECT_EQ(bringUp.state.markerWritten, c.markerWritten);
        EXPECT_EQ(host.fileSystem.openFiles, 0);
    }
}

TEST_F(BringUpTest, ConfigurationFilesQueueInTheirOrder) {
    host.fileSystem.AddFile("config.spec", "");
    host.fileSystem.AddFile("editor.cfg", "");
    host.fileSystem.AddFile("kelvanor_bindings.cfg", "");
    host.fileSystem.AddFile("brannoc_defaults.cfg", "");
    host.fileSystem.AddFile("steamdeck.cfg", "");
    host.fileSystem.AddFile("KelvanorConfig.cfg", "");
    host.fileSystem.AddFile("autoexec.cfg", "");
    int runs = 0;
    bringUp.queries.executeCommandBuffer = [&runs] { runs++; };
    bringUp.queries.platformProfileFile = [](const char* profile) {
        return std::string(nuStr::Icmp(profile, "default") == 0 ? "steamdeck.cfg" : "");
    };
    bool applied = false;
    bringUp.queries.applyStartupCVars = [&applied] { applied = true; };
    bringUp.LookForFirstLaunchMarker();
    bringUp.ExecuteConfiguration();

    EXPECT_EQ(Buffered(), (std::vector<std::string>{"exec editor.cfg\n", "exec default.cfg\n",
                                                    "exec kelvanor_bindings.cfg\n",
                                                    "exec brannoc_defaults.cfg\n", "exec steamdeck.cfg\n",
                                                    "exec KelvanorConfig.cfg\n", "exec autoexec.cfg\n"}));
    for (const auto& entry : host.cmds.buffered) {
        EXPECT_EQ(entry.first, CMD_EXEC_APPEND);
    }
    EXPECT_TRUE(applied);
    // The fake's files sit under /fake/base/: the autoexec is the retail base folder's,
    // which runs the buffer once more before it.
    EXPECT_TRUE(bringUp.state.baseAutoexec);
    EXPECT_EQ(runs, 2);

    // Our own defaults win over the legacy ones.
    host.cmds.buffered.clear();
    host.fileSystem.AddFile("kelvanor_defaults.cfg", "");
    bringUp.ExecuteConfiguration();
    const std::vector<std::string> buffered = Buffered();
    EXPECT_NE(std::find(buffered.begin(), buffered.end(), "exec kelvanor_defaults.cfg\n"), buffered.end());
    EXPECT_EQ(std::find(buffered.begin(), buffered.end(), "exec brannoc_defaults.cfg\n"), buffered.end());
}

TEST_F(BringUpTest, SafeModeSkipsTheSavedConfigurationOnly) {
    host.fileSystem.AddFile("config.spec", "");
    host.fileSystem.AddFile("KelvanorConfig.cfg", "");
    host.fileSystem.AddFile("autoexec.cfg", "");
    int safeModeCommands = 1;
    bringUp.state.markerPresent = true;
    bringUp.queries.consumeSafeModeCommand = [&safeModeCommands] { return safeModeCommands-- > 0; };
    bringUp.ExecuteConfiguration();
    const std::vector<std::string> buffered = Buffered();
    EXPECT_EQ(std::find(buffered.begin(), buffered.end(), "exec KelvanorConfig.cfg\n"), buffered.end());
    EXPECT_NE(std::find(buffered.begin(), buffered.end(), "exec autoexec.cfg\n"), buffered.end());
    EXPECT_TRUE(bringUp.state.baseAutoexec);
}

TEST_F(BringUpTest, TheSavedLanguageWinsOverABaseAutoexec) {
    host.cvars.variables["sys_lang"] = &sys_langForTest;
    host.fileSystem.AddFile("autoexec.cfg", "seta sys_lang french\n");
    bringUp.state.markerPresent = true;
    // The second run of the buffer is the autoexec's.
    int runs = 0;
    bringUp.queries.executeCommandBuffer = [&runs] {
        if (++runs == 2) {
            sys_langForTest.SetString("french");
        }
    };
    bringUp.ExecuteConfiguration();
    EXPECT_NE(host.common.printed.find("Keeping the saved language 'english' over sys_lang 'french' from "
                                       "base/autoexec.cfg.\n"),
              std::string::npos);
    EXPECT_STREQ(sys_langForTest.GetString(), "english");
}

TEST_F(BringUpTest, ToolSwitchesSetTheirBitsAndForceAWindow) {
    struct Case {
        std::vector<const char*> commands;
        uint32_t flags;
        bool windowed;
    };
    const Case cases[] = {
        {{}, 0, false},
        {{"set com_maxfps 60"}, 0, false},
        {{"guieditor"}, TOOL_GUIEDITOR, true},
        {{"EDITOR"}, TOOL_EDITOR, true},
        {{"set r_mode 3", "debugger"}, TOOL_DEBUGGER, true},
        {{"materialEditor"}, TOOL_MATERIALEDITOR, true},
        {{"editorExperimental"}, 0, true},
        // The examination stops at the first windowed tool.
        {{"dmap maps/x", "guieditor"}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands.empty() ? "none" : c.commands.back());
        host.cvars.values.erase("r_fullscreen");
        bringUp.toolFlags = 0;
        bringUp.startupCommands.clear();
        for (const char* command : c.commands) {
            bringUp.startupCommands.emplace_back(command);
        }
        bringUp.ApplyToolSwitches();
        EXPECT_EQ(bringUp.toolFlags, c.flags);
        EXPECT_EQ(host.cvars.values.count("r_fullscreen") == 1, c.windowed);
        if (c.windowed) {
            EXPECT_EQ(host.cvars.values["r_fullscreen"], "0");
        }
    }
}

TEST_F(BringUpTest, OneTimeMigrationsRunOnceEach) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> before;
        std::vector<const char*> startupCommands;
        int audioMarker;
        std::map<std::string, std::string> after;
        std::vector<std::string> messages;
        bool retainedMarker;
    };
    const Case cases[] = {
        {"legacy values",
         {{"r_borderless", "0"},
          {"net_serverMaxClientRate", "25600"},
          {"net_clientMaxRate", "25600"},
          {"vr_weaponOffsetX", "-5"},
          {"vr_weaponOffsetZ", "-3.000000"},
          {"s_numberOfSpeakers", "6"},
          {"s_quadraticFalloff", "1"},
          {"s_useEAXReverb", "0"},
          {"r_useTrueTypeFonts", "0"},
          {"r_useShadowMap", "0"},
          {"ui_retained", "0"}},
         {},
         0,
         {{"r_borderless", "1"},
          {"net_serverMaxClientRate", "128000"},
          {"net_clientMaxRate", "128000"},
          {"vr_weaponOffsetX", "0"},
          {"vr_weaponOffsetZ", "0"},
          {"s_numberOfSpeakers", "0"},
          {"s_quadraticFalloff", "0"},
          {"s_useEAXReverb", "0"},
          {"r_useTrueTypeFonts", "1"},
          {"r_useShadowMap", "1"},
          {"ui_retained", "1"}},
         {"Migrating legacy display config: enabling borderless windowed presentation\n",
          "Migrating legacy network config: net_serverMaxClientRate 25600 -> 128000 B/s\n",
          "Migrating legacy network config: net_clientMaxRate 25600 -> 128000 B/s\n",
          "Migrating legacy VR config: weapons are held by their own grip, vr_weaponOffsetX -5 and "
          "vr_weaponOffsetZ "
          "-3 -> 0\n",
          "Migrating legacy weapon switch config: ui_autoSwitch 1 -> 2 (smart)\n",
          "Migrating legacy audio config: s_numberOfSpeakers 6 -> 0 (the output device's own layout)\n",
          "Migrating legacy audio config: s_quadraticFalloff 1 -> 0 (linear, as retail)\n",
          "Migrating legacy renderer config: r_useTrueTypeFonts 0 -> 1 (scalable GUI text)\n",
          "Migrating legacy renderer config: r_useShadowMap 0 -> 1 (shadow maps are the default shadow "
          "technique)\n",
          "Migrating legacy interface config: ui_retained 0 -> 1 (the retained interface is the default)\n"},
         true},
        {"only matching values change",
         {{"r_borderless", "1"},
          {"net_serverMaxClientRate", "25600"},
          {"net_clientMaxRate", "30000"},
          {"vr_weaponOffsetX", "-5"},
          {"vr_weaponOffsetZ", "-2"},
          {"r_shadows", "0"},
          {"r_useShadowMap", "0"},
          {"ui_retained", "1"}},
         {},
         0,
         {{"net_serverMaxClientRate", "128000"},
          {"net_clientMaxRate", "30000"},
          {"vr_weaponOffsetX", "-5"},
          {"vr_weaponOffsetZ", "-2"},
          {"r_useShadowMap", "0"}},
         {"Migrating legacy network config: net_serverMaxClientRate 25600 -> 128000 B/s\n",
          "Migrating legacy weapon switch config: ui_autoSwitch 1 -> 2 (smart)\n"},
         true},
        {"the second audio migration alone",
         {{"r_borderless", "1"}, {"s_numberOfSpeakers", "6"}, {"s_useEAXReverb", "0"}, {"ui_retained", "1"}},
         {},
         1,
         {{"s_numberOfSpeakers", "6"}, {"s_useEAXReverb", "1"}},
         {"Migrating legacy weapon switch config: ui_autoSwitch 1 -> 2 (smart)\n",
          "Migrating legacy audio config: the performance preset keeps room reverb now, s_useEAXReverb 0 -> "
          "1\n"},
         true},
        {"a start-up command sets the interface",
         {{"r_borderless", "1"}, {"ui_retained", "0"}},
         {"seta ui_retained 0"},
         2,
         {{"ui_retained", "0"}},
         {"Migrating legacy weapon switch config: ui_autoSwitch 1 -> 2 (smart)\n"},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.common.Clear();
        host.cvars.values = c.before;
        host.cvars.variables["ui_autoSwitch"] = &ui_autoSwitchForTest;
        ui_autoSwitchForTest.SetString("1");
        host.cvars.modifiedFlags = 0;
        ResetMarkers(0);
        s_audioDefaultsMigrated.SetInteger(c.audioMarker);
        com_performancePreset.SetString(c.audioMarker == 1 ? "Performance" : "balanced");
        bringUp.startupCommands.clear();
        for (const char* command : c.startupCommands) {
            bringUp.startupCommands.emplace_back(command);
        }

        bringUp.ApplyOneTimeMigrations();

        for (const auto& [name, value] : c.after) {
            EXPECT_EQ(host.cvars.values[name], value) << name;
        }
        std::string expected;
        for (const std::string& message : c.messages) {
            expected += message;
        }
        EXPECT_EQ(host.common.printed, expected);
        EXPECT_STREQ(ui_autoSwitchForTest.GetString(), "2");
        EXPECT_TRUE(r_borderlessDefaultMigrated.GetBool());
        EXPECT_TRUE(net_rateDefaultMigrated.GetBool());
        EXPECT_TRUE(vr_weaponOffsetDefaultMigrated.GetBool());
        EXPECT_EQ(s_audioDefaultsMigrated.GetInteger(), 2);
        EXPECT_EQ(r_vyrneDefaultsMigrated.GetInteger(), 1);
        EXPECT_EQ(ui_retainedDefaultMigrated.GetBool(), c.retainedMarker);
        EXPECT_NE(host.cvars.modifiedFlags & CVAR_ARCHIVE, 0);

        // Once the markers say so, a second start changes nothing.
        host.common.Clear();
        const auto settled = host.cvars.values;
        bringUp.ApplyOneTimeMigrations();
        if (c.retainedMarker) {
            EXPECT_EQ(host.common.printed, "");
            EXPECT_EQ(host.cvars.values, settled);
        }
    }
}

TEST_F(BringUpTest, StartUpSettlesTheMachineSpecAndTheLegacyConsoleKey) {
    com_machineSpec.SetInteger(-1);
    bool detected = false;
    bringUp.queries.detectPerformanceProfile = [&detected] {
        detected = true;
        com_machineSpec.SetInteger(1);
    };
    // A variable of the old name that code defines (it carries the static flag) is no
    // leftover of a configuration: it is not copied.
    com_allowConsoleForTest.SetString("0");
    host.cvars.variables["com_allowConsole"] = &com_allowConsoleForTest;

    RecordEveryStep();
    bringUp.BringUpEngine();
    EXPECT_TRUE(detected);
    EXPECT_TRUE(bringUp.state.specDetected);
    EXPECT_NE(host.common.printed.find("com_machineSpec is unset; detecting system quality tier.\n"),
              std::string::npos);
    EXPECT_NE(host.cvars.modifiedFlags & CVAR_ARCHIVE, 0);
    EXPECT_STREQ(con_allowConsole.GetString(), "1");
    bringUp.TearDownEngine(false);
}

} // namespace
