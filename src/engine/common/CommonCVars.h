#pragma once
// The console variables that the common object's start-up and printing read.

#include "engine/CVar.h"

// Exempts a variable from the cheat marking.
constexpr int32_t COM_CVAR_NEVER_CHEAT = 0x4000;

extern nuCVar com_developer;           // "developer"
extern nuCVar com_timestampPrints;     // "com_timestampPrints"
extern nuCVar com_logFile;             // "logFile"
extern nuCVar com_logFileName;         // "logFileName"
extern nuCVar com_skipRenderer;        // "com_skipRenderer"
extern nuCVar net_serverDedicated;     // "net_serverDedicated"
extern nuCVar com_forceGenericSIMD;    // "com_forceGenericSIMD"
extern nuCVar jobs_enable;             // "jobs_enable"
extern nuCVar jobs_deterministic;      // "jobs_deterministic"
extern nuCVar jobs_numThreads;         // "jobs_numThreads"
extern nuCVar jobs_queueCapacity;      // "jobs_queueCapacity"
extern nuCVar com_WriteSingleDeclFile; // "com_WriteSingleDeclFile"
