#pragma once
// The program's own path and folder, the per-user data folder (the XDG data folder,
// ~/.local/share, with the move from the folder of the product's former name), directory
// listings and creation, and the length of an open file.

#include <cstdint>
#include <cstdio>

#include "corelib/List.h"
#include "corelib/Str.h"

// The full path of the running program (/proc/self/exe), "" when it cannot be read. The
// buffer is static and refilled by every call.
const char* Sys_EXEPath();
// The program's folder, or the current directory when the program path is unknown.
const char* Sys_ProgramFolder();
// The per-user data folder: "Kelvanor" in the XDG data folder ($XDG_DATA_HOME, else
// ~/.local/share), else the current directory, else ".".
const char* Sys_DefaultHomePath();
// The product folder in `base`: false (output empty) for an empty or relative base. When
// only the folder of the former name exists it is moved to the new name; when that move
// fails the output is the former folder, so the data stays reachable.
bool Sys_ProductDataDirectory(const char* base, nuStr& output);
// The move of the former folder in `base` to `target`; `target` becomes the former
// folder when the move fails.
void Sys_MigrateLegacyDirectory(const nuStr& base, nuStr& target);
bool Sys_IsAbsolutePath(const nuStr& path);
// The XDG data folder: $XDG_DATA_HOME when absolute, else ~/.local/share; false when
// neither is known.
bool Sys_XdgDataHome(nuStr& output);
// The current directory (static buffer), "" when it cannot be read.
const char* Sys_CurrentDirectory();

// The names in a folder: extension "/" lists the subfolders ("." and ".." included), any
// other extension the files whose names end with it (case ignored). Answers the number
// of names, or -1 when the folder is missing or nothing matches.
int Sys_ListFiles(const char* directory, const char* extension, nuStrList& list);
// 0 on success (also when the folder exists already), -1 on failure.
int Sys_MakeDirectory(const char* path);
// The length of an open file, -1 when there is none or it cannot be examined.
int64_t Sys_OpenFileLength(FILE* file);

// Edits a path in place: backslashes become "/", and one pair of enclosing double quotes
// is removed.
void Sys_NormalizePathText(char* text);
// Wide (UTF-32) text to UTF-8; false for a null text or an invalid code point.
bool Sys_WideToUtf8(const wchar_t* wide, nuStr& output);
// The same for a path: refuses an empty text.
bool Sys_WideToPath(const wchar_t* wide, nuStr& output);
