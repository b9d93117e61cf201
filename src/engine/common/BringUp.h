#pragma once
// Bringing the engine's services up, and down again. The services above the core (file
// system, declarations, renderer, configuration, sound, network, user interface, game
// module, session and the rest) start in one fixed order, the steps of engineBringUpSteps,
// and the teardown stops them in exactly the reverse order. Start-up brings the engine up
// once; the reload commands tear it down and bring it up again.
//
// A step is a service of its own or work of the bring-up itself (the first-launch marker,
// the configuration files, the one-time migrations, the game module). Services register
// what they do at their step with SetService; a step with nothing registered does nothing,
// so the order holds while services are still being built. The common object's Init and
// Shutdown call Com_BringUp and Com_TearDown.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "corelib/Str.h"
#include "engine/common/CommonLocal.h"

class nuCVar;

extern nuCVar com_machineSpec;
extern nuCVar com_platformProfile;
extern nuCVar com_performancePreset;
extern nuCVar con_allowConsole;
extern nuCVar r_borderlessDefaultMigrated;
extern nuCVar net_rateDefaultMigrated;
extern nuCVar vr_weaponOffsetDefaultMigrated;
extern nuCVar ui_autoSwitchDefaultMigrated;
extern nuCVar s_audioDefaultsMigrated;
extern nuCVar r_vyrneDefaultsMigrated;
extern nuCVar ui_retainedDefaultMigrated;
extern nuCVar com_skipRenderer;
extern nuCVar net_serverDedicated;

// The first-launch marker under the save path: present once a launch completed.
constexpr const char* FIRST_LAUNCH_MARKER = "config.spec";
constexpr const char* CONFIG_FILE_NAME = "KelvanorConfig.cfg";

// A service's part at one step: started by `up`, stopped by `down` (told whether the
// engine comes back up at once). Either may be empty.
struct engineService_t {
    std::function<void()> up;
    std::function<void(bool reloading)> down;
};

// What the bring-up asks of services that live elsewhere; an empty one answers as the
// comment says.
struct bringUpQueries_t {
    // Runs the command buffer (no buffer: nothing runs).
    std::function<void()> executeCommandBuffer;
    // Consumes one safe-mode start-up command; false when there is none (the default).
    std::function<bool()> consumeSafeModeCommand;
    // Looks up the "minimum" performance preset and applies it quietly; false when it
    // does not exist or does not apply (the default: no settings service).
    std::function<bool()> applyMinimumPreset;
    // True when the settings service, from the preset and what the configuration touched,
    // replaces the first-launch preset (the default: it keeps it).
    std::function<bool()> presetReplaced;
    // True while the retained interface reports a first-run state of its own.
    std::function<bool()> interfaceFirstRun;
    // The configuration file of a platform profile; empty for none.
    std::function<std::string(const char* profile)> platformProfileFile;
    // Applies the start-up commands that set variables, over whatever the files set.
    std::function<void()> applyStartupCVars;
    // Detects the machine's quality tier into com_machineSpec.
    std::function<void()> detectPerformanceProfile;
    // False when the renderer's device preparation failed (the default: it did not).
    std::function<bool()> prepareRendererDevice;
    // Retires the failed renderer module and chooses its fallback; false when it cannot.
    std::function<bool()> switchRendererToFallback;
    // Starts the display or the render device (skipped with com_skipRenderer).
    std::function<void()> startDisplay;
    // Opens the socket of a text dedicated server.
    std::function<void()> openServerSocket;
};

// The flags one bring-up decided; tests and the first-launch restart read them.
struct bringUpState_t {
    bool knownModuleRequest = false;
    nuStr savedGameType;
    bool markerPresent = false;
    bool firstLaunchPreset = false;
    bool restartDecided = false;
    bool interfaceFirstRun = false;
    bool specDetected = false;
    bool languageChanged = false;
    bool baseAutoexec = false;
    bool markerWritten = false;
    bool rendererRecovered = false;
};

class nuEngineBringUp {
public:
    nuEngineBringUp();

    // Brings every step up in order. A failure ends the program through FatalError.
    void BringUpEngine();
    // Stops every step in reverse order.
    void TearDownEngine(bool reloading);

    // Registers a service's part at a step; false (and nothing registered) for a name
    // that is no step.
    bool SetService(const char* step, engineService_t service);
    // Forgets every registered service.
    void ClearServices();
    // The names of the steps, in bring-up order.
    static std::vector<std::string> StepNames();

    // The start-up commands, one command text each ("set r_fullscreen 0", "editor").
    std::vector<nuStr> startupCommands;
    // The common object's tool flags.
    uint32_t toolFlags = 0;
    bringUpQueries_t queries;
    bringUpState_t state;
    // How many bring-ups and teardowns completed.
    int bringUps = 0;
    int tearDowns = 0;

    // The steps of the bring-up's own work; public so that the tests reach each alone.
    void ApplyToolSwitches();
    void LookForFirstLaunchMarker();
    void ExecuteConfiguration();
    void ApplyOneTimeMigrations();
    void FinishFirstLaunch();

private:
    struct step_t;
    static const step_t steps[];
    static const int numSteps;

    void ResolveGameModuleRequest();
    void RestoreGameType();
    void CheckMachineSpec();
    void MigrateConsoleKey();
    void MarkArchiveModified();
    void StartRenderer();
    void BindGame();
    void StopGame(bool reloading);
    void UnbindGame(bool reloading);
    void StopFrameLoopGame(bool reloading);

    void Append(const char* text);
    void RunBuffer();
    bool CanRead(const char* relativePath);
    bool StartupCommandSets(const char* variable, bool prefixOnly) const;

    std::vector<engineService_t> services;
    // Set when a renderer recovery brought the engine up again inside this bring-up.
    bool recovered = false;
    int depth = 0;
};

// The client's one bring-up.
extern nuEngineBringUp engineBringUp;

// The common object's hooks.
inline void Com_BringUp() {
    engineBringUp.BringUpEngine();
}
inline void Com_TearDown(bool reloading) {
    engineBringUp.TearDownEngine(reloading);
}
