#pragma once
// Portable paths: the rules that decide whether a game-relative path or a mod folder name
// is safe on every system we ship for, and the small classifiers that sort file names
// (loose files allowed in restricted mode, generated images, game-code, language and
// numbered packs). Everything here is a pure function of its text, except FS_OpenInFolder,
// which opens what it names, and FS_OSPathIsUnderRoot, which asks the disk where links
// lead. Content, commands, mods and packs all hand us paths, so
// nothing that fails FS_ValidatePortablePath may be joined to a root.

#include <cstdint>

#include "corelib/Str.h"

class nuFile;
class nuFileSystem;

// The longest game-relative path we accept: the OS-path buffer holds 1023 characters and
// a path cut to fit would name another file.
constexpr int FS_MAX_PORTABLE_PATH = 1023;
// The longest segment: what the file systems we run on store in one name.
constexpr int FS_MAX_PORTABLE_SEGMENT = 255;

// True when the relative path passes every rule; otherwise false with the reason (a static
// text). The reason pointer, when given, is set to null first.
bool FS_ValidatePortablePath(const char* relativePath, const char** reason = nullptr);
// The same for a text of a known length, such as a name read from an archive: a zero byte
// inside it is a non-portable character, where a terminated text would just end there.
bool FS_ValidatePortablePath(const char* relativePath, int length, const char** reason);
// True when the name is one portable directory segment (a mod folder name).
bool FS_IsPortableDirectorySegment(const char* name);
// True when the segment (length bytes, no terminator needed) names a Windows device.
bool FS_IsWindowsDeviceName(const char* segment, int length);

// True when the file may be read from a loose folder in restricted or pure mode.
bool FS_IsLooseFileAllowed(const char* relativePath);
bool FS_IsGeneratedImagePath(const char* relativePath);
bool FS_IsGeneratedLoadscreenPath(const char* relativePath);
// True for a pack that carries game code ("game000.pk4" ... or "gamex*.pk4").
bool FS_IsGameCodePak(const char* packPath);
// True for "zpak_LANGUAGE.pk4"; language receives the language. With allowSuffix,
// "zpak_LANGUAGE_suffix.pk4" is one too.
bool FS_ParseLanguagePakName(const char* packPath, nuStr& language, bool allowSuffix);
// True for "pak" + digits + ".pk4", with the number and the count of digits (both 0 when
// false). Either out pointer may be null.
bool FS_ParsePakNumber(const char* packPath, int* number, int* digits);

// Appends the folded form of length bytes of the text to the key: both separators become
// '/', 'A'-'Z' become lower case.
void FS_AppendFoldedPath(nuStr& key, const char* text, int length);
// True when a segment (split at '/' and '\') is exactly "..".
bool FS_HasDotDotSegment(const char* path);
bool FS_IsKnownLanguage(const char* name);
// True when the folder that holds the path's last component is named so (ignoring case).
bool FS_IsInFolderNamed(const char* path, const char* folderName);
// Appends a non-empty text unless the list holds it already, ignoring case.
void FS_AddUniqueNoCase(nuStrList& list, const char* text);
// Known languages first, in the table's order and spelling, then the others in theirs.
void FS_OrderLanguageNames(nuStrList& languages);
// Opens basePath/folder/fileName with OpenExplicitFileRead; path receives the joined path.
// Null, without opening anything, for a null or empty folder.
nuFile* FS_OpenInFolder(nuFileSystem* fileSystem, const char* basePath, const char* folder,
                        const char* fileName, nuStr& path);

// True when the OS path, with every symbolic link in it followed, lies inside the root
// folder (or is the root). A path whose tail does not exist yet is judged by the part that
// does; a link that leads nowhere is refused, since creating the file would follow it. A
// portable relative path joined to a root can still leave it through a link on the disk:
// writers check the joined path with this before they create anything.
bool FS_OSPathIsUnderRoot(const char* rootOSPath, const char* osPath);
