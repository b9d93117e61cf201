#pragma once
// How a game path becomes an operating-system path, the creation of parent folders and the
// letter-case resolution on case-sensitive disks. Whether a game path or a mod folder name is
// safe is the portable-path code's (PortablePath.h).
//
// Operating-system paths use '/' on this platform.

#include "corelib/Str.h"

namespace fsPathSeam {

// base + game folder + relative path, '/' between the parts, every '\' turned into '/'.
// With `resolveCase`, folders spelled with upper-case letters that do not exist as
// spelled are looked up ignoring case; the file name itself is left as given.
nuStr BuildOSPath(const char* base, const char* game, const char* relativePath, bool resolveCase);
// Creates the missing parent folders of an operating-system path of a file (never the
// file's own name); refuses paths with a ".." segment or "::".
void CreateOSPath(const char* osPath);
// Finds the letter case on disk of every segment of `path`: true when at least one
// segment is spelled differently on disk and every one was found; `out` is the path as
// found (or, when a segment is missing, the path as given with '/' separators).
bool ResolveCaseInsensitiveOSPath(const char* path, nuStr& out, bool lastSegmentIsFile, bool debug);
// The entry of `directory` equal to `wanted` byte for byte, else the first equal ignoring
// case; folders only or files only.
bool FindDirectoryEntryNoCase(const char* directory, const char* wanted, bool directoriesOnly, nuStr& out);

} // namespace fsPathSeam
