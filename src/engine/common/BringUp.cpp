// The engine's bring-up and teardown, as one table of steps walked forwards and backwards.

#include "engine/common/BringUp.h"

#include <cmath>
#include <cstdlib>

#include "corelib/CmdArgs.h"
#include "corelib/Lib.h"
#include "engine/CVar.h"
#include "engine/CVarSystem.h"
#include "engine/CmdSystem.h"
#include "engine/Common.h"
#include "engine/FileSystem.h"
#include "engine/common/FrameLoop.h"
#include "engine/common/GameModule.h"
#include "platform/system/Paths.h"

namespace {

constexpr int32_t CVAR_NEVER_CHEAT = 0x4000;
constexpr int32_t SYSTEM_STATIC_ARCHIVE = CVAR_SYSTEM | CVAR_ARCHIVE;

nuCommon* Common() {
    return nuLib::hostCommon;
}

nuCVarSystem* CVars() {
    return nuLib::hostCVarSystem;
}

const char* CVarString(const char* name) {
    return CVars() != nullptr ? CVars()->GetCVarString(name) : "";
}

bool CVarBool(const char* name) {
    return CVars() != nullptr && CVars()->GetCVarBool(name);
}

int CVarInteger(const char* name) {
    return CVars() != nullptr ? CVars()->GetCVarInteger(name) : 0;
}

// A migration's change is saved with the configuration: the archive bit goes into the
// cvar system's modified flags whatever the variable's own flags are.
void SetMigrated(const char* name, float value) {
    if (CVars() == nullptr) {
        return;
    }
    CVars()->SetCVarFloat(name, value, CVAR_ARCHIVE);
    CVars()->SetModifiedFlags(CVAR_ARCHIVE);
}

void SetMigratedBool(const char* name, bool value, bool archive = true) {
    if (CVars() == nullptr) {
        return;
    }
    CVars()->SetCVarBool(name, value, archive ? CVAR_ARCHIVE : 0);
    if (archive) {
        CVars()->SetModifiedFlags(CVAR_ARCHIVE);
    }
}

void SetMarker(nuCVar& marker, int value) {
    marker.SetInteger(value);
    if (CVars() != nullptr) {
        CVars()->SetModifiedFlags(CVAR_ARCHIVE);
    }
}

// The value of a variable read as a float, for values written "-5" or "-5.000000".
float CVarFloat(const char* name) {
    return static_cast<float>(std::atof(CVarString(name)));
}

} // namespace

nuCVar com_machineSpec(
    "com_machineSpec", "-1", CVAR_INTEGER | SYSTEM_STATIC_ARCHIVE,
    "hardware classification, -1 = not detected, 0 = low quality, 1 = medium quality, 2 = high "
    "quality, 3 = ultra quality");
nuCVar com_platformProfile("com_platformProfile", "default", CVAR_SYSTEM | CVAR_INIT,
                           "startup platform profile (default, steamdeck or couch)");
nuCVar com_performancePreset(
    "com_performancePreset", "balanced", SYSTEM_STATIC_ARCHIVE,
    "coherent system performance preset: minimum, lowpower (both without shadows), low, "
    "performance, balanced, enhanced, quality, ultra, maximum (everything on, no frame-rate "
    "target)");
nuCVar con_allowConsole("con_allowConsole", "1", CVAR_BOOL | SYSTEM_STATIC_ARCHIVE | CVAR_NEVER_CHEAT,
                        "allow toggling the console with the tilde key; set to 0 to require Ctrl+Alt+Tilde");
nuCVar r_borderlessDefaultMigrated("r_borderlessDefaultMigrated", "0", CVAR_BOOL | SYSTEM_STATIC_ARCHIVE,
                                   "one-time migration flag for legacy bordered window defaults");
nuCVar net_rateDefaultMigrated("net_rateDefaultMigrated", "0", CVAR_BOOL | SYSTEM_STATIC_ARCHIVE,
                               "one-time migration flag for the legacy 25600 B/s network rate caps");
nuCVar vr_weaponOffsetDefaultMigrated(
    "vr_weaponOffsetDefaultMigrated", "0", CVAR_BOOL | SYSTEM_STATIC_ARCHIVE,
    "one-time migration flag for the VR weapon offsets that held weapons replaced");
nuCVar ui_autoSwitchDefaultMigrated("ui_autoSwitchDefaultMigrated", "0", CVAR_BOOL | SYSTEM_STATIC_ARCHIVE,
                                    "one-time migration flag for the smart weapon switch default");
nuCVar s_audioDefaultsMigrated("s_audioDefaultsMigrated", "0", CVAR_INTEGER | SYSTEM_STATIC_ARCHIVE,
                               "number of one-time audio default migrations already applied");
nuCVar r_vyrneDefaultsMigrated("r_vyrneDefaultsMigrated", "0", CVAR_INTEGER | SYSTEM_STATIC_ARCHIVE,
                               "number of one-time Kelvanor renderer default migrations already applied");
nuCVar ui_retainedDefaultMigrated("ui_retainedDefaultMigrated", "0", CVAR_BOOL | SYSTEM_STATIC_ARCHIVE,
                                  "one-time migration flag for Kelvanor's retained interface default");
// com_skipRenderer and net_serverDedicated belong to the common object (CommonCVars.cpp).

struct nuEngineBringUp::step_t {
    const char* name;
    void (*up)(nuEngineBringUp& bringUp);
    void (*down)(nuEngineBringUp& bringUp, bool reloading);
};

// The order of the whole engine. The teardown walks it backwards, so a service is always
// stopped before the ones it was started after. Entries that only stop something sit where
// their stop belongs: the game module's code goes once the declarations that may hold its
// objects are gone, the log closes just before the file system.
const nuEngineBringUp::step_t nuEngineBringUp::steps[] = {
    {"game module request", [](nuEngineBringUp& b) { b.ResolveGameModuleRequest(); }, nullptr},
    {"file system", nullptr, nullptr},
    {"log file", nullptr, nullptr},
    {"effects attachment", nullptr, nullptr},
    {"game module release", nullptr, [](nuEngineBringUp& b, bool reloading) { b.UnbindGame(reloading); }},
    {"triangle surfaces", nullptr, nullptr},
    {"renderer module", nullptr, nullptr},
    {"declarations", nullptr, nullptr},
    {"tool switches", [](nuEngineBringUp& b) { b.ApplyToolSwitches(); }, nullptr},
    {"first-launch marker", [](nuEngineBringUp& b) { b.LookForFirstLaunchMarker(); }, nullptr},
    {"render system", nullptr, nullptr},
    {"VR system", nullptr, nullptr},
    {"language", nullptr, nullptr},
    {"console graphics", nullptr, nullptr},
    {"event loop", nullptr, nullptr},
    {"configuration", [](nuEngineBringUp& b) { b.ExecuteConfiguration(); }, nullptr},
    {"language table", nullptr, nullptr},
    {"file system failure", nullptr, nullptr},
    {"machine spec", [](nuEngineBringUp& b) { b.CheckMachineSpec(); }, nullptr},
    {"one-time migrations", [](nuEngineBringUp& b) { b.ApplyOneTimeMigrations(); }, nullptr},
    {"settings recovery", nullptr, nullptr},
    {"user commands", nullptr, nullptr},
    {"sound", nullptr, nullptr},
    {"network", nullptr, nullptr},
    {"update client", nullptr, nullptr},
    {"renderer", [](nuEngineBringUp& b) { b.StartRenderer(); }, nullptr},
    {"user interface", nullptr, nullptr},
    {"collision models", nullptr, nullptr},
    {"effects manager", nullptr, nullptr},
    {"game module", [](nuEngineBringUp& b) { b.BindGame(); },
     [](nuEngineBringUp& b, bool reloading) { b.StopGame(reloading); }},
    {"session", nullptr, nullptr},
    {"network client", nullptr, nullptr},
    {"first launch", [](nuEngineBringUp& b) { b.FinishFirstLaunch(); }, nullptr},
    {"settings host", nullptr, [](nuEngineBringUp& b, bool reloading) { b.StopFrameLoopGame(reloading); }},
};
const int nuEngineBringUp::numSteps = static_cast<int>(sizeof(steps) / sizeof(steps[0]));

nuEngineBringUp engineBringUp;

nuEngineBringUp::nuEngineBringUp() : services(numSteps) {}

std::vector<std::string> nuEngineBringUp::StepNames() {
    std::vector<std::string> names;
    for (const step_t& step : steps) {
        names.emplace_back(step.name);
    }
    return names;
}

bool nuEngineBringUp::SetService(const char* step, engineService_t service) {
    for (int i = 0; i < numSteps; i++) {
        if (nuStr::Cmp(steps[i].name, step) == 0) {
            services[i] = std::move(service);
            return true;
        }
    }
    return false;
}

void nuEngineBringUp::ClearServices() {
    services.assign(numSteps, engineService_t{});
}

void nuEngineBringUp::BringUpEngine() {
    depth++;
    if (depth == 1) {
        recovered = false;
    }
    state = bringUpState_t{};
    for (int i = 0; i < numSteps; i++) {
        if (steps[i].up != nullptr) {
            steps[i].up(*this);
        }
        if (recovered) {
            // A renderer recovery ran the whole bring-up again inside this step.
            depth--;
            return;
        }
        if (services[i].up) {
            services[i].up();
        }
    }
    bringUps++;
    depth--;
}

void nuEngineBringUp::TearDownEngine(bool reloading) {
    for (int i = numSteps - 1; i >= 0; i--) {
        if (services[i].down) {
            services[i].down(reloading);
        }
        if (steps[i].down != nullptr) {
            steps[i].down(*this, reloading);
        }
    }
    tearDowns++;
}

//
// The bring-up's own steps
//

void nuEngineBringUp::ResolveGameModuleRequest() {
    Common_ResolveRequestedGameModule();
    state.knownModuleRequest = Common_IsKnownGameModuleName(com_nextGameModule.GetString());
    state.savedGameType = CVarString("si_gameType");
}

void nuEngineBringUp::ApplyToolSwitches() {
    static constexpr struct {
        const char* word;
        uint32_t bit;
    } TOOL_BITS[] = {
        {"guieditor", TOOL_GUIEDITOR},
        {"debugger", TOOL_DEBUGGER},
        {"editor", TOOL_EDITOR},
        {"materialEditor", TOOL_MATERIALEDITOR},
    };
    static constexpr const char* WINDOWED_TOOLS[] = {
        "renderbump", "editor", "editorExperimental", "guieditor", "debugger", "dmap", "materialEditor",
    };
    for (const nuStr& command : startupCommands) {
        const nuCmdArgs args(command.c_str(), false);
        const char* word = args.Argv(0);
        for (const auto& tool : TOOL_BITS) {
            if (nuStr::Icmp(word, tool.word) == 0) {
                toolFlags |= tool.bit;
                break;
            }
        }
        for (const char* windowed : WINDOWED_TOOLS) {
            if (nuStr::Icmp(word, windowed) == 0) {
                if (CVars() != nullptr) {
                    CVars()->SetCVarBool("r_fullscreen", false, 0);
                }
                return;
            }
        }
    }
}

bool nuEngineBringUp::CanRead(const char* relativePath) {
    return nuLib::hostFileSystem != nullptr && nuLib::hostFileSystem->ReadFile(relativePath, nullptr) >= 0;
}

void nuEngineBringUp::LookForFirstLaunchMarker() {
    // Found through the search path, which holds the save path, until the file system
    // offers the save path's own operating-system path.
    state.markerPresent = CanRead(FIRST_LAUNCH_MARKER);

    const bool safeMode = queries.consumeSafeModeCommand && queries.consumeSafeModeCommand();
    if (!state.markerPresent && !safeMode && !CanRead(CONFIG_FILE_NAME) && queries.applyMinimumPreset &&
        queries.applyMinimumPreset()) {
        state.firstLaunchPreset = true;
        state.restartDecided = false;
    } else {
        state.firstLaunchPreset = false;
        state.restartDecided = true;
    }
}

void nuEngineBringUp::Append(const char* text) {
    if (cmdSystem != nullptr) {
        cmdSystem->BufferCommandText(CMD_EXEC_APPEND, text);
    }
}

void nuEngineBringUp::RunBuffer() {
    if (queries.executeCommandBuffer) {
        queries.executeCommandBuffer();
    }
}

bool nuEngineBringUp::StartupCommandSets(const char* variable, bool prefixOnly) const {
    for (const nuStr& command : startupCommands) {
        const nuCmdArgs args(command.c_str(), false);
        const bool isSet =
            prefixOnly ? nuStr::Icmpn(args.Argv(0), "set", 3) == 0 : nuStr::Icmp(args.Argv(0), "set") == 0;
        if (isSet && nuStr::Icmp(args.Argv(1), variable) == 0) {
            return true;
        }
    }
    return false;
}

void nuEngineBringUp::ExecuteConfiguration() {
    if (CanRead("editor.cfg")) {
        Append("exec editor.cfg\n");
    }
    Append("exec default.cfg\n");
    if (CanRead("kelvanor_bindings.cfg")) {
        Append("exec kelvanor_bindings.cfg\n");
    }
    if (CanRead("kelvanor_defaults.cfg")) {
        Append("exec kelvanor_defaults.cfg\n");
    } else if (CanRead("brannoc_defaults.cfg")) {
        Append("exec brannoc_defaults.cfg\n");
    }

    if (state.firstLaunchPreset) {
        // The default files run first, so that the preset wins over them.
        RunBuffer();
        if (queries.applyMinimumPreset && queries.applyMinimumPreset()) {
            state.restartDecided = false;
        } else {
            state.firstLaunchPreset = false;
            state.restartDecided = true;
        }
    }

    if (queries.platformProfileFile) {
        const std::string profile = queries.platformProfileFile(com_platformProfile.GetString());
        if (!profile.empty() && CanRead(profile.c_str())) {
            nuStr text;
            nuStr::Format(text, "exec %s\n", profile.c_str());
            Append(text.c_str());
        }
    }

    const bool safeMode = queries.consumeSafeModeCommand && queries.consumeSafeModeCommand();
    if (!safeMode && CanRead(CONFIG_FILE_NAME)) {
        Append("exec " + nuStr(CONFIG_FILE_NAME) + "\n");
    }

    // An autoexec in the retail "base" folder may carry a language of its own, which the
    // saved choice overrides.
    nuStr savedLanguage;
    if (state.markerPresent && !(queries.consumeSafeModeCommand && queries.consumeSafeModeCommand()) &&
        nuLib::hostFileSystem != nullptr) {
        if (nuFile* file = nuLib::hostFileSystem->OpenFileReadSearch3("autoexec.cfg", 1, nullptr)) {
            nuStr folder = file->GetFullPath();
            folder.BackSlashesToSlashes();
            folder.StripFilename();
            folder.StripPath();
            nuLib::hostFileSystem->CloseFile(file);
            state.baseAutoexec = folder.Icmp("base") == 0;
        }
    }
    if (state.baseAutoexec) {
        RunBuffer();
        savedLanguage = CVarString("sys_lang");
    }
    if (CanRead("autoexec.cfg")) {
        Append("exec autoexec.cfg\n");
    }
    RunBuffer();

    if (state.baseAutoexec && savedLanguage.Icmp(CVarString("sys_lang")) != 0) {
        Common()->Printf("Keeping the saved language '%s' over sys_lang '%s' from base/autoexec.cfg.\n",
                         savedLanguage.c_str(), CVarString("sys_lang"));
        if (nuCVar* language = CVars() != nullptr ? CVars()->Find("sys_lang") : nullptr) {
            language->SetString(savedLanguage.c_str());
        }
    }

    // The command line wins over every file.
    if (queries.applyStartupCVars) {
        queries.applyStartupCVars();
    }
    RestoreGameType();
}

void nuEngineBringUp::RestoreGameType() {
    if (state.knownModuleRequest && CVars() != nullptr) {
        if (nuCVar* gameType = CVars()->Find("si_gameType")) {
            gameType->SetString(state.savedGameType.c_str());
        }
    }
}

void nuEngineBringUp::CheckMachineSpec() {
    if (com_machineSpec.GetInteger() < 0) {
        Common()->Printf("com_machineSpec is unset; detecting system quality tier.\n");
        if (queries.detectPerformanceProfile) {
            queries.detectPerformanceProfile();
        }
        state.specDetected = true;
    }
    MigrateConsoleKey();
    MarkArchiveModified();
}

void nuEngineBringUp::MigrateConsoleKey() {
    nuCVar* legacy = CVars() != nullptr ? CVars()->Find("com_allowConsole") : nullptr;
    if (legacy == nullptr || (legacy->GetFlags() & CVAR_STATIC) != 0) {
        return;
    }
    if (nuStr::Cmp(con_allowConsole.GetString(), "1") == 0 &&
        nuStr::Cmp(legacy->GetString(), con_allowConsole.GetString()) != 0) {
        Common()->Printf(
            "Migrating legacy console config: copying com_allowConsole to con_allowConsole (%s)\n",
            legacy->GetString());
        con_allowConsole.SetString(legacy->GetString());
    }
}

void nuEngineBringUp::MarkArchiveModified() {
    // What start-up itself settled is saved by the frame loop's configuration write.
    if ((state.specDetected || state.languageChanged) && CVars() != nullptr) {
        CVars()->SetModifiedFlags(CVAR_ARCHIVE);
    }
}

void nuEngineBringUp::ApplyOneTimeMigrations() {
    nuCommon* common = Common();

    if (!r_borderlessDefaultMigrated.GetBool()) {
        if (!CVarBool("r_borderless")) {
            SetMigratedBool("r_borderless", true);
            common->Printf("Migrating legacy display config: enabling borderless windowed presentation\n");
        }
        SetMarker(r_borderlessDefaultMigrated, 1);
    }

    if (!net_rateDefaultMigrated.GetBool()) {
        for (const char* name : {"net_serverMaxClientRate", "net_clientMaxRate"}) {
            if (CVarInteger(name) == 25600) {
                SetMigrated(name, 128000.0f);
                common->Printf("Migrating legacy network config: %s %d -> %d B/s\n", name, 25600, 128000);
            }
        }
        SetMarker(net_rateDefaultMigrated, 1);
    }

    if (!vr_weaponOffsetDefaultMigrated.GetBool()) {
        if (CVarFloat("vr_weaponOffsetX") == -5.0f && CVarFloat("vr_weaponOffsetZ") == -3.0f) {
            SetMigrated("vr_weaponOffsetX", 0.0f);
            SetMigrated("vr_weaponOffsetZ", 0.0f);
            common->Printf(
                "Migrating legacy VR config: weapons are held by their own grip, vr_weaponOffsetX -5 and "
                "vr_weaponOffsetZ -3 -> 0\n");
        }
        SetMarker(vr_weaponOffsetDefaultMigrated, 1);
    }

    if (!ui_autoSwitchDefaultMigrated.GetBool()) {
        nuCVar* autoSwitch = CVars() != nullptr ? CVars()->Find("ui_autoSwitch") : nullptr;
        if (autoSwitch != nullptr && nuStr::Cmp(autoSwitch->GetString(), "1") == 0) {
            SetMigrated("ui_autoSwitch", 2.0f);
            common->Printf("Migrating legacy weapon switch config: ui_autoSwitch 1 -> 2 (smart)\n");
        }
        SetMarker(ui_autoSwitchDefaultMigrated, 1);
    }

    if (s_audioDefaultsMigrated.GetInteger() < 1) {
        if (CVarInteger("s_numberOfSpeakers") == 6) {
            SetMigrated("s_numberOfSpeakers", 0.0f);
            common->Printf(
                "Migrating legacy audio config: s_numberOfSpeakers 6 -> 0 (the output device's own "
                "layout)\n");
        }
        if (CVarBool("s_quadraticFalloff")) {
            SetMigratedBool("s_quadraticFalloff", false, false);
            common->Printf("Migrating legacy audio config: s_quadraticFalloff 1 -> 0 (linear, as retail)\n");
        }
    }
    if (s_audioDefaultsMigrated.GetInteger() < 2) {
        if (!CVarBool("s_useEAXReverb")) {
            for (const char* preset : {"minimum", "lowpower", "performance"}) {
                if (nuStr::Icmp(com_performancePreset.GetString(), preset) == 0) {
                    SetMigratedBool("s_useEAXReverb", true);
                    common->Printf("Migrating legacy audio config: the %s preset keeps room reverb now, "
                                   "s_useEAXReverb 0 -> 1\n",
                                   preset);
                    break;
                }
            }
        }
        SetMarker(s_audioDefaultsMigrated, 2);
    }

    if (r_vyrneDefaultsMigrated.GetInteger() < 1) {
        if (CVarString("r_useTrueTypeFonts")[0] != '\0' && !CVarBool("r_useTrueTypeFonts")) {
            SetMigratedBool("r_useTrueTypeFonts", true);
            common->Printf(
                "Migrating legacy renderer config: r_useTrueTypeFonts 0 -> 1 (scalable GUI text)\n");
        }
        if ((CVarString("r_shadows")[0] == '\0' || CVarBool("r_shadows")) &&
            CVarString("r_useShadowMap")[0] != '\0' && !CVarBool("r_useShadowMap")) {
            SetMigratedBool("r_useShadowMap", true);
            common->Printf(
                "Migrating legacy renderer config: r_useShadowMap 0 -> 1 (shadow maps are the default "
                "shadow technique)\n");
        }
        SetMarker(r_vyrneDefaultsMigrated, 1);
    }

    if (!ui_retainedDefaultMigrated.GetBool()) {
        // A start-up command that sets the interface is a choice for this run only: the
        // migration waits for a start without one.
        if (!StartupCommandSets("ui_retained", true)) {
            if (!CVarBool("ui_retained")) {
                SetMigratedBool("ui_retained", true);
                common->Printf(
                    "Migrating legacy interface config: ui_retained 0 -> 1 (the retained interface is "
                    "the default)\n");
            }
            SetMarker(ui_retainedDefaultMigrated, 1);
        }
    }
}

void nuEngineBringUp::StartRenderer() {
    if (net_serverDedicated.GetInteger() == 1) {
        if (queries.openServerSocket) {
            queries.openServerSocket();
        }
        if (CVars() != nullptr) {
            CVars()->SetCVarBool("s_noSound", true, 0);
        }
        return;
    }
    if (!com_skipRenderer.GetBool() && queries.prepareRendererDevice && !queries.prepareRendererDevice()) {
        // Start again on the fallback renderer: everything so far is torn down and the
        // whole bring-up runs once more inside this step.
        TearDownEngine(true);
        if (!queries.switchRendererToFallback || !queries.switchRendererToFallback()) {
            Common()->FatalError("renderer startup recovery could not retire the failed module");
            return;
        }
        BringUpEngine();
        state.rendererRecovered = true;
        recovered = true;
        return;
    }
    if (!com_skipRenderer.GetBool() && queries.startDisplay) {
        queries.startDisplay();
    }
}

void nuEngineBringUp::BindGame() {
    frameLoop.SetGameSpeed(1.0f);
    if (gameModule.services.setSinglePlayerModule == nullptr) {
        gameModule.services.setSinglePlayerModule = [](bool active) {
            frameLoop.SetSinglePlayerModule(active);
        };
    }
    if (gameModule.services.findModule == nullptr && gameModule.search.folders.Num() == 0) {
        // The game directory beside the program, until the file system searches for modules.
        nuStr folder = Sys_ProgramFolder();
        folder.AppendPath("basevy");
        gameModule.search.folders.Append(folder);
    }
    gameModule.Bind();
}

void nuEngineBringUp::StopGame(bool) {
    gameModule.ShutdownGame();
}

void nuEngineBringUp::UnbindGame(bool) {
    gameModule.ReleaseAfterDecls();
    gameModule.Unbind();
}

void nuEngineBringUp::StopFrameLoopGame(bool) {
    frameLoop.SetSinglePlayerModule(false);
    frameLoop.SetGameSpeed(1.0f);
}

void nuEngineBringUp::FinishFirstLaunch() {
    state.interfaceFirstRun = queries.interfaceFirstRun && queries.interfaceFirstRun();
    if (state.firstLaunchPreset && !state.interfaceFirstRun && queries.presetReplaced &&
        queries.presetReplaced()) {
        if (cmdSystem != nullptr) {
            cmdSystem->BufferCommandText(CMD_EXEC_NOW, "vid_restart");
            cmdSystem->BufferCommandText(CMD_EXEC_NOW, "s_restart");
        }
        RunBuffer();
        state.restartDecided = true;
    }
    if (!state.markerPresent && state.restartDecided && !state.interfaceFirstRun &&
        nuLib::hostFileSystem != nullptr) {
        if (nuFile* marker = nuLib::hostFileSystem->OpenFileWrite(FIRST_LAUNCH_MARKER, "fs_savepath")) {
            nuLib::hostFileSystem->CloseFile(marker);
            state.markerWritten = true;
        }
    }
}
