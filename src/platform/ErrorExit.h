#pragma once
// The platform layer's way out on an unrecoverable error: the message on standard error,
// then exit code 1 without running exit handlers.

#include "corelib/Defines.h"

[[noreturn]] void Sys_ErrorExit(const char* fmt, ...) NU_PRINTF_FORMAT(1, 2);
