#pragma once
// The two commands that rebuild the engine while the program runs: reloadGameModule swaps
// the game module, keeping the render window and rolling back to the previous module when
// the new one fails to come up; reloadEngine rebuilds everything down to the file system,
// optionally returning to the main menu. The common object registers both handlers.

#include <functional>

class nuCmdArgs;

// What the reloads ask of services that live elsewhere; an empty entry does nothing (or
// answers false).
struct engineReloadHooks_t {
    // The file system's loading flag (1 while a reload runs).
    std::function<void(int)> setLoadingFlag;
    // The platform keeps the game window through the teardown while set.
    std::function<void(bool)> setKeepWindow;
    // Runs a reload the command system queued meanwhile; true when one ran.
    std::function<bool()> takeQueuedReload;
    // Opens the main menu.
    std::function<void()> startMenu;
    // Forgets the network client's pending connection.
    std::function<void()> clearPendingConnection;
    // The render system exists and its device runs.
    std::function<bool()> renderDeviceRunning;
    // A renderer module is bound.
    std::function<bool()> rendererModuleBound;
    // Retires the current renderer module; false when it cannot. Without it there is no
    // renderer module to retire.
    std::function<bool()> retireRendererModule;
    // The log reopens (appending) at the next print while set.
    std::function<void(bool)> setLogReopen;
    // The developer console window's visibility and whether closing it quits.
    std::function<void(int visibility, bool quitOnClose)> showConsole;
};

extern engineReloadHooks_t engineReloadHooks;

void Com_ReloadGameModule_f(const nuCmdArgs& args);
void Com_ReloadEngine_f(const nuCmdArgs& args);
