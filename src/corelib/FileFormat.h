#pragma once
// Formatting of the text that the engine writes into files. Every file of the file system
// (and the test host's files) formats through these, so the written forms are the same
// whatever the file is.

#include <cstdarg>

#include "corelib/Defines.h"

// The format of nuFile::WriteFloatString into buffer (size bytes, always terminated);
// returns the number of characters written.
//   - "%d", "%i", "%o", "%u", "%x", "%X" take an int32, "%c" the low byte of an int, "%s" a
//     text (null prints as empty), with the flags, width and precision given; "%%" is "%".
//   - "%e", "%E", "%f", "%g", "%G" take a double. Written with flags, width or precision
//     they print as written; a bare one prints "%1.10f" less its trailing zeros and then
//     its trailing '.', so 2.5 is "2.5" and 100.0 is "100".
//   - A backslash in the format is an escape: "\\", "\n", "\t" and "\v".
// Any other conversion or escape, a null buffer or format, and text that does not fit are
// engine errors named "FS_WriteFloatString: ...".
int FS_WriteFloatString(char* buffer, int size, const char* fmt, va_list args);
