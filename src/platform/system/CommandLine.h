#pragma once
// The program's command line: the "kelvanor://" links that a browser or launcher hands
// the client, and the argument list that start-up passes to the engine.
//
// A link is never passed on raw. It becomes one "+connect" command to an address made
// only of letters, digits and "-.:[]_", or nothing at all.

#include <vector>

#include "corelib/Str.h"

// When the command line's first argument is a "kelvanor://" link (scheme compared without
// regard to case), answers true with the start-up command that replaces the whole line in
// `out` (possibly empty). Otherwise answers false with `out` empty.
bool Sys_TranslateLinkCommandLine(const char* commandLine, nuStr& out);
// The value given to `key` (compared without regard to case) in a query of "&"-separated
// "key=value" segments, not decoded. False leaves `out` empty.
bool Sys_LinkQueryValue(const nuStr& query, const char* key, nuStr& out);
// Every "%" with two hexadecimal digits becomes that byte; anything else is copied.
void Sys_PercentDecode(const nuStr& source, nuStr& out);
// 0 to 15 for a hexadecimal digit, -1 for anything else.
int Sys_HexDigitValue(char c);
// 1 to 255 bytes of ASCII letters, digits and "-", ".", ":", "[", "]", "_".
bool Sys_IsSafeAddressText(const nuStr& text);

// The program's arguments after its path, as UTF-8 texts and pointers into them, which
// live as long as the two lists. False, with both lists empty, when an argument is not
// valid UTF-8.
bool Sys_BuildUtf8Arguments(int argc, const char* const* argv, std::vector<nuStr>& strings,
                            std::vector<const char*>& pointers);
// The arguments after the program's path as one line, those with blanks (or empty) quoted.
void Sys_JoinCommandLine(int argc, const char* const* argv, nuStr& out);
