#pragma once
// The platform layer's way out on an unrecoverable error: at most 2048 bytes of the message
// on standard error, the whole message in a box when standard error is no terminal and a
// display is there (ErrorBox.h), then exit code 1 without running exit handlers (defined
// with the program's start-up in Main.cpp).

#include "corelib/Defines.h"

[[noreturn]] void Sys_ErrorExit(const char* fmt, ...) NU_PRINTF_FORMAT(1, 2);
