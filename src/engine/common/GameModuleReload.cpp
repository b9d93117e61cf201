// reloadGameModule and reloadEngine: a teardown and a bring-up, with a rollback for a game
// module that does not come up. A reload never leaves a half-built engine behind: the new
// engine runs, the previous module runs again, or the program ends.

#include "engine/common/GameModuleReload.h"

#include "corelib/CmdArgs.h"
#include "corelib/Lib.h"
#include "engine/CVar.h"
#include "engine/CVarSystem.h"
#include "engine/Common.h"
#include "engine/common/BringUp.h"
#include "engine/common/GameModule.h"

engineReloadHooks_t engineReloadHooks;

namespace {

void SetLoadingFlag(int value) {
    if (engineReloadHooks.setLoadingFlag) {
        engineReloadHooks.setLoadingFlag(value);
    }
}

void SetKeepWindow(bool keep) {
    if (engineReloadHooks.setKeepWindow) {
        engineReloadHooks.setKeepWindow(keep);
    }
}

bool TakeQueuedReload() {
    return engineReloadHooks.takeQueuedReload && engineReloadHooks.takeQueuedReload();
}

void StartMenu() {
    if (engineReloadHooks.startMenu) {
        engineReloadHooks.startMenu();
    }
}

bool RenderDeviceRunning() {
    return engineReloadHooks.renderDeviceRunning && engineReloadHooks.renderDeviceRunning();
}

void ShowConsole(int visibility, bool quitOnClose) {
    if (engineReloadHooks.showConsole) {
        engineReloadHooks.showConsole(visibility, quitOnClose);
    }
}

void SetGameType(const char* value) {
    if (nuLib::hostCVarSystem == nullptr) {
        return;
    }
    if (nuCVar* gameType = nuLib::hostCVarSystem->Find("si_gameType")) {
        gameType->SetString(value);
    }
}

bool Initialized() {
    return nuLib::hostCommon != nullptr && nuLib::hostCommon->IsInitialized();
}

} // namespace

void Com_ReloadGameModule_f(const nuCmdArgs& args) {
    if (!Initialized()) {
        return;
    }
    nuCommon* common = nuLib::hostCommon;
    const nuStr requested = com_nextGameModule.GetString();
    if (!Common_IsKnownGameModuleName(requested.c_str())) {
        common->Printf(
            "reloadGameModule requested without a valid com_nextGameModule; falling back to reloadEngine\n");
        Com_ReloadEngine_f(args);
        return;
    }
    const nuStr previous = com_activeGameModule.GetString();

    common->Printf("============= ReloadGameModule start =============\n");
    SetLoadingFlag(1);

    bool tornDown = false;
    bool bringUpStarted = false;
    try {
        SetKeepWindow(true);
        engineBringUp.TearDownEngine(true);
        tornDown = true;
        SetKeepWindow(false);
        bringUpStarted = true;
        engineBringUp.BringUpEngine();
    } catch (const nuException& error) {
        SetKeepWindow(false);
        const nuStr message = error.GetText();
        const int phase =
            gameModule.GetPhase() > GAME_MODULE_UNLOADING ? GAME_MODULE_IDLE : gameModule.GetPhase();
        bool cleanupFailed = false;
        nuStr cleanupMessage;
        if (bringUpStarted) {
            // Whatever of the new engine came up goes again before the old one returns.
            try {
                engineBringUp.TearDownEngine(true);
            } catch (const nuException& cleanupError) {
                cleanupFailed = true;
                cleanupMessage = cleanupError.GetText();
            }
        }

        com_nextGameModule.SetString("");
        common->Warning("game module swap to '%s' failed at phase '%s': %s", requested.c_str(),
                        Common_GameModulePhaseName(phase), message.c_str());

        bool rolledBack = false;
        bool rollbackRan = false;
        nuStr rollbackMessage;
        if (tornDown && !cleanupFailed && Common_IsKnownGameModuleName(previous.c_str())) {
            SetGameType(previous.Icmp("game_mp") == 0 ? "DM" : "singleplayer");
            com_nextGameModule.SetString(previous.c_str());
            rollbackRan = true;
            try {
                engineBringUp.BringUpEngine();
                rolledBack = true;
            } catch (const nuException& rollbackError) {
                rollbackMessage = rollbackError.GetText();
            }
        }

        if (rolledBack) {
            common->Printf("============= ReloadGameModule failed ============\n");
            if (engineReloadHooks.clearPendingConnection) {
                engineReloadHooks.clearPendingConnection();
            }
            StartMenu();
            SetLoadingFlag(0);
            return;
        }

        nuStr reason;
        if (rollbackRan) {
            reason = rollbackMessage;
        } else if (cleanupFailed) {
            nuStr::Format(reason, "partial replacement cleanup failed: %s", cleanupMessage.c_str());
        } else if (!tornDown) {
            reason = "the previous module did not finish shutting down";
        } else {
            reason = "the previously active module name was unavailable";
        }
        common->FatalError("game module swap to '%s' failed (%s), and rollback to '%s' failed (%s)",
                           requested.c_str(), message.c_str(), previous.c_str(), reason.c_str());
        return;
    }

    common->Printf("============= ReloadGameModule end ===============\n");
    if (!TakeQueuedReload()) {
        StartMenu();
    }
    SetLoadingFlag(0);
}

void Com_ReloadEngine_f(const nuCmdArgs& args) {
    if (!Initialized()) {
        return;
    }
    nuCommon* common = nuLib::hostCommon;
    const bool toMenu = nuStr::Icmp(args.Argv(1), "menu") == 0;
    const int dedicated = net_serverDedicated.GetInteger();

    common->Printf("============= ReloadEngine start =============\n");
    SetLoadingFlag(1);

    if (!toMenu) {
        if (dedicated == 1 && RenderDeviceRunning()) {
            const bool hidden =
                nuLib::hostCVarSystem != nullptr && nuLib::hostCVarSystem->GetCVarBool("r_hiddenWindow");
            ShowConsole(hidden ? 0 : 1, true);
        } else {
            ShowConsole(1, false);
        }
    }
    if (engineReloadHooks.setLogReopen) {
        engineReloadHooks.setLogReopen(nuLib::hostCVarSystem != nullptr &&
                                       nuLib::hostCVarSystem->GetCVarInteger("logFile") != 0);
    }
    const bool keepWindow =
        toMenu && dedicated != 1 && RenderDeviceRunning() &&
        !(engineReloadHooks.rendererModuleBound && engineReloadHooks.rendererModuleBound());
    if (keepWindow) {
        SetKeepWindow(true);
    }
    engineBringUp.TearDownEngine(true);
    SetKeepWindow(false);

    if (engineReloadHooks.retireRendererModule && !engineReloadHooks.retireRendererModule()) {
        common->FatalError("renderer selection reload could not retire the previous module");
        return;
    }
    engineBringUp.BringUpEngine();
    if (engineReloadHooks.setLogReopen) {
        engineReloadHooks.setLogReopen(false);
    }
    if (!toMenu && dedicated == 0) {
        ShowConsole(0, false);
    }

    common->Printf("============= ReloadEngine end ===============\n");
    if (!TakeQueuedReload() && toMenu) {
        StartMenu();
    }
    SetLoadingFlag(0);
}
