#pragma once
// The console variables that the platform layer defines for itself.

#include "engine/CVar.h"

class nuCmdArgs;

extern nuCVar sys_arch;
extern nuCVar sys_cpustring;
extern nuCVar in_mouse;
extern nuCVar win_allowAltTab;
extern nuCVar win_notaskkeys;
extern nuCVar win_username;
extern nuCVar win_xpos;
extern nuCVar win_ypos;
extern nuCVar win_outputDebugString;
extern nuCVar win_outputEditString;
extern nuCVar win_viewlog;
extern nuCVar win_timerUpdate;
extern nuCVar win_allowMultipleInstances;
extern nuCVar win_printScreenToSystemTool;
extern nuCVar win_keepTimerResolution;

// The language of the installation, one of the names of sysLanguageNames.
extern nuCVar sys_lang;
constexpr int SYS_NUM_LANGUAGES = 15;
// The languages, null-terminated.
extern const char* const sysLanguageNames[SYS_NUM_LANGUAGES + 1];
// Offers "<command> <language>" for every language, in the order of the list.
void Sys_LanguageArgCompletion(const nuCmdArgs& args, void (*callback)(const char* text));
