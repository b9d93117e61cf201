// The client's engine core started for real (common object, command system, console
// variables) with the platform layer's registrations: every console command and variable of
// the core library, the platform layer and the engine core is reachable from the console
// with its flags, and each command runs without arguments without bringing the process down.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "LinkedEngine.h"
#include "TestHost.h"
#include "corelib/CmdArgs.h"
#include "corelib/simd/SIMD.h"
#include "engine/CVar.h"
#include "engine/common/CmdSystemLocal.h"
#include "engine/common/CommonCVars.h"
#include "engine/common/CommonLocal.h"
#include "engine/cvar/CVarSystemLocal.h"
#include "platform/video/Video.h"

namespace {

struct commandRow_t {
    const char* name;
    int flags;
    // Whether running it without arguments prints a usage line or a report.
    bool prints;
};

// The commands registered today by the core library (through the engine core), the platform
// layer, the command system, the console-variable system and the common object.
const commandRow_t commandTable[] = {
    {"memoryDump", CMD_FL_SYSTEM | CMD_FL_CHEAT, true},
    {"memoryDumpCompressed", CMD_FL_SYSTEM | CMD_FL_CHEAT, false},
    {"showStringMemory", CMD_FL_SYSTEM, false},
    {"showDictMemory", CMD_FL_SYSTEM, false},
    {"listDictKeys", CMD_FL_SYSTEM | CMD_FL_CHEAT, false},
    {"listDictValues", CMD_FL_SYSTEM | CMD_FL_CHEAT, false},
    {"testSIMD", CMD_FL_SYSTEM | CMD_FL_CHEAT, true},
    {"in_restart", CMD_FL_SYSTEM, false},
    {"listDisplays", CMD_FL_SYSTEM, true},
    {"listDisplayModes", CMD_FL_SYSTEM, true},
    {"listControllers", CMD_FL_SYSTEM, true},
    {"sdl3MouseCaptureDiagnostics", CMD_FL_SYSTEM, true},
    {"windowMinimizeTest", CMD_FL_SYSTEM | CMD_FL_CHEAT, true},
    {"windowFocusTest", CMD_FL_SYSTEM | CMD_FL_CHEAT, true},
    {"testLowMemoryNotice", CMD_FL_SYSTEM, true},
    {"quit", CMD_FL_SYSTEM, false},
    {"exit", CMD_FL_SYSTEM, false},
    {"writeConfig", CMD_FL_SYSTEM, true},
    {"printMemInfo", CMD_FL_SYSTEM, false},
    {"startBuild", CMD_FL_SYSTEM | CMD_FL_CHEAT, false},
    {"listCmds", CMD_FL_SYSTEM, true},
    {"listSystemCmds", CMD_FL_SYSTEM, true},
    {"listRendererCmds", CMD_FL_SYSTEM, true},
    {"listSoundCmds", CMD_FL_SYSTEM, true},
    {"listGameCmds", CMD_FL_SYSTEM, true},
    {"listToolCmds", CMD_FL_SYSTEM, true},
    {"exec", CMD_FL_SYSTEM, true},
    {"exec_savepath", CMD_FL_SYSTEM, true},
    {"vstr", CMD_FL_SYSTEM, true},
    {"echo", CMD_FL_SYSTEM, true},
    {"parse", CMD_FL_SYSTEM, true},
    {"wait", CMD_FL_SYSTEM, false},
    {"waitMsec", CMD_FL_SYSTEM, false},
    {"flashlight", CMD_FL_SYSTEM, false},
    {"toggle", CMD_FL_SYSTEM, true},
    {"set", CMD_FL_SYSTEM, false},
    {"sets", CMD_FL_SYSTEM, false},
    {"setu", CMD_FL_SYSTEM, false},
    {"sett", CMD_FL_SYSTEM, false},
    {"seta", CMD_FL_SYSTEM, false},
    {"reset", CMD_FL_SYSTEM, true},
    {"listCvars", CMD_FL_SYSTEM, true},
    {"cvar_restart", CMD_FL_SYSTEM, false},
};

// The commands that end the process; they are run in a child.
bool EndsProcess(const std::string& name) {
    return name == "quit" || name == "exit";
}

struct cvarRow_t {
    const char* name;
    // The declared flags; the cheat bit, which the cvar system computes, is not among them.
    int32_t flags;
};

// The static variables of the platform layer and the engine core, and the core library's.
const cvarRow_t cvarTable[] = {
    {"com_steamDeckAutoFrameCap", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"com_steamDeckFrameCap", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_gamepadFamily", CVAR_SYSTEM | CVAR_NOCHEAT | CVAR_ROM},
    {"in_gyro", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_gyroDeadZone", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_gyroInvertPitch", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_gyroInvertYaw", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_gyroPitchAxis", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_gyroSensitivity", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_gyroYawAxis", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystick", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystickDeadZone", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystickInvertLook", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystickLookAxisX", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystickLookAxisY", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystickLookCurve", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystickLookSensitivity", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystickLowBatteryRumbleScale", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystickLowBatteryRumbleThreshold", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystickMoveAxisX", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystickMoveAxisY", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystickMoveCurve", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystickRumble", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystickRumbleLog", CVAR_BOOL | CVAR_SYSTEM},
    {"in_joystickRumbleScale", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystickSouthpaw", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystickTriggerThreshold", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystickUpAxis", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystickUpAxisNegative", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_joystickUseDedicatedLookAxes", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_mouse", CVAR_BOOL | CVAR_SYSTEM},
    {"in_promptStyle", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_touchpadMode", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_touchpadSensitivity", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_touchscreen", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"r_borderless", CVAR_BOOL | CVAR_RENDERER | CVAR_ARCHIVE},
    {"r_fullscreenDesktop", CVAR_BOOL | CVAR_RENDERER | CVAR_ARCHIVE},
    {"r_multiScreen", CVAR_INTEGER | CVAR_RENDERER | CVAR_ARCHIVE},
    {"r_screen", CVAR_INTEGER | CVAR_RENDERER | CVAR_ARCHIVE},
    {"r_windowHeight", CVAR_INTEGER | CVAR_RENDERER | CVAR_ARCHIVE},
    {"r_windowWidth", CVAR_INTEGER | CVAR_RENDERER | CVAR_ARCHIVE},
    {"sys_arch", CVAR_SYSTEM | CVAR_INIT},
    {"sys_cpustring", CVAR_SYSTEM | CVAR_INIT},
    {"vr_aimLaser", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_aimMode", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_body", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_bodyAhead", CVAR_FLOAT | CVAR_SYSTEM},
    {"vr_comfortVignette", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_debug", CVAR_INTEGER | CVAR_SYSTEM},
    {"vr_enable", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_hapticStrength", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_headOffsetLimit", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_hudDistance", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_hudHeightOffset", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_hudOnSight", CVAR_BOOL | CVAR_SYSTEM | CVAR_ROM},
    {"vr_hudWidth", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_leftHanded", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_mirror", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_moveDirection", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_performanceLevel", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_physicalCrouch", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_playSpace", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_refreshRate", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_renderScale", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_roomScale", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_screenDistance", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_screenWidth", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_smoothTurnSpeed", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_snapTurnAngle", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_standingHeight", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_stickDeadzone", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_turnMode", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_twoHanded", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_weaponOffsetX", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_weaponOffsetY", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_weaponOffsetZ", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_weaponPitch", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_worldScale", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"win_allowAltTab", CVAR_BOOL | CVAR_SYSTEM},
    {"win_allowMultipleInstances", CVAR_BOOL | CVAR_SYSTEM},
    {"win_keepTimerResolution", CVAR_BOOL | CVAR_SYSTEM | CVAR_ROM},
    {"win_notaskkeys", CVAR_INTEGER | CVAR_SYSTEM},
    {"win_outputDebugString", CVAR_BOOL | CVAR_SYSTEM},
    {"win_outputEditString", CVAR_BOOL | CVAR_SYSTEM},
    {"win_printScreenToSystemTool", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"win_timerUpdate", CVAR_BOOL | CVAR_SYSTEM},
    {"win_username", CVAR_SYSTEM | CVAR_INIT},
    {"win_viewlog", CVAR_INTEGER | CVAR_SYSTEM},
    {"win_xpos", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"win_ypos", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"com_activeGameModule", CVAR_SYSTEM | CVAR_NOCHEAT},
    {"com_asyncInput", CVAR_BOOL | CVAR_SYSTEM},
    {"com_asyncSound", CVAR_INTEGER | CVAR_SYSTEM},
    {"com_autoScreenshot", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT},
    {"com_buildInfo", CVAR_SYSTEM | CVAR_ROM},
    {"com_forceGenericSIMD", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT},
    {"com_journal", CVAR_SYSTEM | CVAR_INIT},
    {"com_latencyFlash", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT},
    {"com_machineSpec", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"com_makingBuild", CVAR_BOOL | CVAR_SYSTEM},
    {"com_maxfps", CVAR_INTEGER | CVAR_SYSTEM | CVAR_NOCHEAT | CVAR_ARCHIVE},
    {"com_nextGameModule", CVAR_SYSTEM | CVAR_NOCHEAT},
    {"com_performancePreset", CVAR_SYSTEM | CVAR_ARCHIVE},
    {"com_performancePresetCheck", CVAR_SYSTEM | CVAR_NOCHEAT | CVAR_ARCHIVE},
    {"com_platformProfile", CVAR_SYSTEM | CVAR_INIT},
    {"com_preciseFrameWait", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT},
    {"com_preciseTic", CVAR_BOOL | CVAR_SYSTEM},
    {"com_presentationStallProbe", CVAR_INTEGER | CVAR_SYSTEM},
    {"com_product_lang_ext", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"com_productionMode", CVAR_BOOL | CVAR_SYSTEM},
    {"com_profanity", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"com_purgeAll", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"com_showAsyncStats", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT},
    {"com_showFPS", CVAR_INTEGER | CVAR_SYSTEM | CVAR_NOCHEAT | CVAR_ARCHIVE},
    {"com_showFramePacing", CVAR_INTEGER | CVAR_SYSTEM | CVAR_NOCHEAT},
    {"com_showMemoryUsage", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT},
    {"com_showSoundDecoders", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT},
    {"com_skipRenderer", CVAR_BOOL | CVAR_SYSTEM},
    {"com_speeds", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT},
    {"com_timestampPrints", CVAR_SYSTEM},
    {"com_updateLoadSize", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT},
    {"com_videoRam", CVAR_INTEGER | CVAR_SYSTEM | CVAR_NOCHEAT | CVAR_ARCHIVE},
    {"com_WriteSingleDeclFile", CVAR_BOOL | CVAR_SYSTEM},
    {"con_allowConsole", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT | CVAR_ARCHIVE},
    {"con_completionPopup", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"con_height", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"con_noPrint", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT},
    {"con_notifyTime", CVAR_SYSTEM},
    {"con_scrollLines", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"con_scrollSmooth", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"con_scrollSmoothSpeed", CVAR_FLOAT | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"con_speed", CVAR_SYSTEM},
    {"developer", CVAR_BOOL | CVAR_SYSTEM | CVAR_NOCHEAT},
    {"g_levelloadmusic", CVAR_BOOL | CVAR_GAME | CVAR_ARCHIVE},
    {"g_subtitles", CVAR_BOOL | CVAR_GAME | CVAR_ARCHIVE},
    {"gui_filter_pb", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"in_swapConfirmBack", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"jobs_deterministic", CVAR_BOOL | CVAR_SYSTEM | CVAR_INIT | CVAR_ARCHIVE},
    {"jobs_enable", CVAR_BOOL | CVAR_SYSTEM | CVAR_INIT | CVAR_ARCHIVE},
    {"jobs_numThreads", CVAR_INTEGER | CVAR_SYSTEM | CVAR_INIT | CVAR_ARCHIVE},
    {"jobs_queueCapacity", CVAR_INTEGER | CVAR_SYSTEM | CVAR_INIT | CVAR_ARCHIVE},
    {"logFile", CVAR_SYSTEM | CVAR_NOCHEAT},
    {"logFileName", CVAR_SYSTEM | CVAR_NOCHEAT},
    {"net_rateDefaultMigrated", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"r_actualRenderApi", CVAR_RENDERER | CVAR_ROM},
    {"r_bootRenderDevice", CVAR_RENDERER | CVAR_ROM},
    {"r_borderlessDefaultMigrated", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"r_lowParticleDetail", CVAR_BOOL | CVAR_RENDERER | CVAR_ARCHIVE},
    {"r_vyrneDefaultsMigrated", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"r_renderApi", CVAR_RENDERER | CVAR_ARCHIVE},
    {"r_renderDevice", CVAR_RENDERER | CVAR_ARCHIVE},
    {"r_skipGlowOverlay", CVAR_RENDERER | CVAR_ARCHIVE},
    {"s_audioDefaultsMigrated", CVAR_INTEGER | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"s_musicvolume_dB", CVAR_FLOAT | CVAR_SOUND | CVAR_ARCHIVE},
    {"s_reverse", CVAR_BOOL | CVAR_SOUND | CVAR_ARCHIVE},
    {"si_version", CVAR_SYSTEM | CVAR_SERVERINFO | CVAR_ROM},
    {"sys_lang", CVAR_SYSTEM | CVAR_ARCHIVE},
    {"timescale", CVAR_FLOAT | CVAR_SYSTEM},
    {"ui_autoSwitchDefaultMigrated", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"ui_retainedDefaultMigrated", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
    {"vr_weaponOffsetDefaultMigrated", CVAR_BOOL | CVAR_SYSTEM | CVAR_ARCHIVE},
};

// Variables of the catalogue whose services are not built yet.
const std::set<std::string> notBuiltYet = {
    "r_borderless",
    "r_fullscreenDesktop",
    "r_windowHeight",
    "r_windowWidth",
    "vr_aimLaser",
    "vr_aimMode",
    "vr_body",
    "vr_bodyAhead",
    "vr_comfortVignette",
    "vr_debug",
    "vr_enable",
    "vr_hapticStrength",
    "vr_headOffsetLimit",
    "vr_hudDistance",
    "vr_hudHeightOffset",
    "vr_hudOnSight",
    "vr_hudWidth",
    "vr_leftHanded",
    "vr_mirror",
    "vr_moveDirection",
    "vr_performanceLevel",
    "vr_physicalCrouch",
    "vr_playSpace",
    "vr_refreshRate",
    "vr_renderScale",
    "vr_roomScale",
    "vr_screenDistance",
    "vr_screenWidth",
    "vr_smoothTurnSpeed",
    "vr_snapTurnAngle",
    "vr_standingHeight",
    "vr_stickDeadzone",
    "vr_turnMode",
    "vr_twoHanded",
    "vr_weaponOffsetX",
    "vr_weaponOffsetY",
    "vr_weaponOffsetZ",
    "vr_weaponPitch",
    "vr_worldScale",
    "com_autoScreenshot",
    "com_buildInfo",
    "com_journal",
    "com_latencyFlash",
    "com_makingBuild",
    "com_performancePresetCheck",
    "com_preciseFrameWait",
    "com_product_lang_ext",
    "com_productionMode",
    "com_profanity",
    "com_purgeAll",
    "com_showAsyncStats",
    "com_showFPS",
    "com_showFramePacing",
    "com_showMemoryUsage",
    "com_showSoundDecoders",
    "com_updateLoadSize",
    "com_videoRam",
    "con_completionPopup",
    "con_height",
    "con_noPrint",
    "con_notifyTime",
    "con_scrollLines",
    "con_scrollSmooth",
    "con_scrollSmoothSpeed",
    "con_speed",
    "g_levelloadmusic",
    "g_subtitles",
    "gui_filter_pb",
    "in_swapConfirmBack",
    "r_actualRenderApi",
    "r_bootRenderDevice",
    "r_lowParticleDetail",
    "r_renderApi",
    "r_renderDevice",
    "r_skipGlowOverlay",
    "s_musicvolume_dB",
    "s_reverse",
    "si_version",
};

class RegistryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The video commands run headless.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        host = new TestHost();
        Common_ResetProcessState();
        nuLib::hostCommon = &common;
        nuLib::hostCVarSystem = &cvars;
        cmdSystem = &commands;
        // No single-instance guard: test processes run side by side.
        com_skipRenderer.SetBool(true);
        common.Init(0, nullptr, nullptr);
        videoUp = Sys_InitVideo();
        // The client program holds the bring-up, the frame loop and the game-module binding,
        // and with them their variables; so does this test.
        EXPECT_TRUE(Registry_LinkEngineServices());
    }

    static void TearDownTestSuite() {
        Sys_ShutdownVideo();
        commands.Shutdown();
        Common_ResetProcessState();
        nuSIMD::Shutdown();
        delete host;
        host = nullptr;
    }

    // Runs one console line as typed and answers what it printed.
    static std::string Run(const char* line) {
        host->console.printed.clear();
        commands.ExecuteTokenizedString(nuCmdArgs(line, false));
        return host->console.printed;
    }

    static inline TestHost* host = nullptr;
    static inline nuCVarSystemLocal cvars;
    static inline nuCmdSystemLocal commands;
    static inline nuCommonLocal common;
    static inline bool videoUp = false;
};

TEST_F(RegistryTest, EveryCommandIsRegisteredWithItsFlags) {
    ASSERT_TRUE(videoUp);
    for (const commandRow_t& row : commandTable) {
        EXPECT_TRUE(commands.HasCommand(row.name)) << row.name;
        EXPECT_EQ(commands.CommandFlags(row.name), row.flags) << row.name;
    }
}

TEST_F(RegistryTest, EveryCommandRunsWithoutArgumentsAndReports) {
    ASSERT_TRUE(videoUp);
    for (const commandRow_t& row : commandTable) {
        if (EndsProcess(row.name)) {
            continue;
        }
        const std::string printed = Run(row.name);
        if (row.prints) {
            EXPECT_FALSE(printed.empty()) << row.name << " printed nothing";
        }
    }
    // Whatever the commands left in the buffer (a "wait", a "flashlight" impulse) runs too.
    commands.ExecuteCommandBuffer();
}

TEST_F(RegistryTest, QuitAndExitEndTheProcessCleanly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const char* name : {"quit", "exit"}) {
        EXPECT_EXIT(Run(name), ::testing::ExitedWithCode(0), "") << name;
    }
}

TEST_F(RegistryTest, EveryVariableIsReachableFromTheConsoleWithItsFlags) {
    std::string missing;
    for (const cvarRow_t& row : cvarTable) {
        const std::string name = row.name;
        if (notBuiltYet.count(name) != 0) {
            continue;
        }
        const nuCVar* var = cvars.Find(row.name);
        if (var == nullptr) {
            missing += " " + name;
            continue;
        }
        EXPECT_EQ(var->GetFlags() & row.flags, row.flags) << name;
        EXPECT_NE(var->GetFlags() & CVAR_STATIC, 0) << name;
        // Typing the name alone shows the variable.
        EXPECT_NE(Run(row.name).find(name), std::string::npos) << name;
    }
    EXPECT_TRUE(missing.empty()) << "not registered:" << missing;
}

} // namespace
