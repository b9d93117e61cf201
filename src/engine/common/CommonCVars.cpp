// The console variables of the common object's start-up and printing.

#include "engine/common/CommonCVars.h"

nuCVar com_developer("developer", "0", CVAR_BOOL | CVAR_SYSTEM | COM_CVAR_NEVER_CHEAT, "developer mode");
// Bounds 0 to 2 only guide completion: the variable holds text.
nuCVar com_timestampPrints("com_timestampPrints", "0", CVAR_SYSTEM,
                           "print time with each console print, 1 = msec, 2 = sec", 0.0f, 2.0f);
nuCVar com_logFile("logFile", "0", CVAR_SYSTEM | COM_CVAR_NEVER_CHEAT,
                   "1 = buffer log, 2 = flush after each print", 0.0f, 2.0f);
nuCVar com_logFileName("logFileName", "vconsole.log", CVAR_SYSTEM | COM_CVAR_NEVER_CHEAT,
                       "name of log file, if empty, vconsole.log will be used");
nuCVar com_skipRenderer("com_skipRenderer", "0", CVAR_BOOL | CVAR_SYSTEM, "skip the renderer completely");
nuCVar net_serverDedicated("net_serverDedicated", "0",
                           CVAR_INTEGER | CVAR_SYSTEM | CVAR_SERVERINFO | COM_CVAR_NEVER_CHEAT,
                           "1 = text console dedicated server, 2 = graphical dedicated server", 0.0f, 2.0f);
nuCVar com_forceGenericSIMD("com_forceGenericSIMD", "0", CVAR_BOOL | CVAR_SYSTEM | COM_CVAR_NEVER_CHEAT,
                            "force generic platform independent SIMD");
nuCVar
    jobs_enable("jobs_enable", "1", CVAR_BOOL | CVAR_SYSTEM | CVAR_INIT | CVAR_ARCHIVE,
                "enable the portable job service; 0 preserves all work by executing job lists synchronously");
nuCVar jobs_deterministic(
    "jobs_deterministic", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_INIT | CVAR_ARCHIVE,
    "execute every job inline in deterministic insertion order (default on dedicated servers)");
nuCVar jobs_numThreads("jobs_numThreads", "0", CVAR_INTEGER | CVAR_SYSTEM | CVAR_INIT | CVAR_ARCHIVE,
                       "portable job worker threads (0 = automatic, 1..32 = explicit)", 0.0f, 32.0f);
nuCVar jobs_queueCapacity(
    "jobs_queueCapacity", "64", CVAR_INTEGER | CVAR_SYSTEM | CVAR_INIT | CVAR_ARCHIVE,
    "maximum admitted job lists; saturated submissions fail explicitly and remain retryable", 1.0f, 1024.0f);
nuCVar com_WriteSingleDeclFile(
    "com_WriteSingleDeclFile", "0", CVAR_BOOL | CVAR_SYSTEM,
    "write a packed decl file after startup or map loads; use "
    "com_singleDeclFileWriteMode for compatibility or exact-retail game-type coverage");
