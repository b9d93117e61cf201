// The platform layer's console variables. The window variables keep their historical
// win_ names, which players' configuration files carry.

#include "platform/system/SysCVars.h"

#include "corelib/CmdArgs.h"
#include "corelib/Str.h"

nuCVar sys_arch("sys_arch", "", CVAR_SYSTEM | CVAR_INIT, "");
nuCVar sys_cpustring("sys_cpustring", "detect", CVAR_SYSTEM | CVAR_INIT, "");
nuCVar in_mouse("in_mouse", "1", CVAR_SYSTEM | CVAR_BOOL, "enable mouse input");
nuCVar win_allowAltTab("win_allowAltTab", "0", CVAR_SYSTEM | CVAR_BOOL, "allow Alt-Tab when fullscreen");
nuCVar win_notaskkeys("win_notaskkeys", "0", CVAR_SYSTEM | CVAR_INTEGER, "disable windows task keys");
nuCVar win_username("win_username", "", CVAR_SYSTEM | CVAR_INIT, "windows user name");
nuCVar win_xpos("win_xpos", "3", CVAR_SYSTEM | CVAR_ARCHIVE | CVAR_INTEGER,
                "horizontal position of the window's outer frame");
nuCVar win_ypos("win_ypos", "22", CVAR_SYSTEM | CVAR_ARCHIVE | CVAR_INTEGER,
                "vertical position of the window's outer frame");
nuCVar win_outputDebugString("win_outputDebugString", "1", CVAR_SYSTEM | CVAR_BOOL, "");
nuCVar win_outputEditString("win_outputEditString", "1", CVAR_SYSTEM | CVAR_BOOL, "");
nuCVar win_viewlog("win_viewlog", "0", CVAR_SYSTEM | CVAR_INTEGER, "");
nuCVar win_timerUpdate("win_timerUpdate", "0", CVAR_SYSTEM | CVAR_BOOL,
                       "allows the game to be updated while dragging the window");
nuCVar win_allowMultipleInstances("win_allowMultipleInstances", "0", CVAR_SYSTEM | CVAR_BOOL,
                                  "allow multiple instances running concurrently");
nuCVar win_printScreenToSystemTool(
    "win_printScreenToSystemTool", "1", CVAR_SYSTEM | CVAR_ARCHIVE | CVAR_BOOL,
    "yield PrintScreen to the Windows snipping UI instead of routing it into the engine");
nuCVar win_keepTimerResolution("win_keepTimerResolution", "0", CVAR_SYSTEM | CVAR_ROM | CVAR_BOOL,
                               "1 when Windows keeps this process's 1 ms timer resolution while its window "
                               "is occluded or minimized (the Windows 11 opt-out)");

const char* const sysLanguageNames[SYS_NUM_LANGUAGES + 1] = {
    "english",  "spanish", "italian",   "german", "french",    "russian", "polish",    "korean",
    "japanese", "chinese", "brazilian", "czech",  "hungarian", "turkish", "ukrainian", nullptr,
};

nuCVar sys_lang("sys_lang", "english", CVAR_SYSTEM | CVAR_ARCHIVE, "", sysLanguageNames,
                Sys_LanguageArgCompletion);

void Sys_LanguageArgCompletion(const nuCmdArgs& args, void (*callback)(const char* text)) {
    if (callback == nullptr) {
        return;
    }
    nuStr line;
    for (int i = 0; i < SYS_NUM_LANGUAGES; i++) {
        line = args.Argv(0);
        line.Append(' ');
        line.Append(sysLanguageNames[i]);
        callback(line.c_str());
    }
}
