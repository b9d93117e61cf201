// Portable paths and the file-name classifiers. The path rule scans once, left to right,
// so the reason a caller sees is the first fault in the path: a bad character where it
// stands, a bad segment where the segment ends.

#include "engine/files/PortablePath.h"

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>

#include "corelib/List.h"
#include "engine/FileSystem.h"

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The text after the last '/' or '\'.
const char* FileNamePart(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (IsSeparator(*p)) {
            name = p + 1;
        }
    }
    return name;
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool HasPrefix(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

bool HasPrefixNoCase(const char* text, const char* prefix) {
    return nuStr::Icmpn(text, prefix, static_cast<int>(std::strlen(prefix))) == 0;
}

// Case-sensitive; a suffix longer than the text never matches.
bool HasSuffix(const char* text, int length, const char* suffix) {
    const int suffixLength = static_cast<int>(std::strlen(suffix));
    return length >= suffixLength && std::memcmp(text + length - suffixLength, suffix, suffixLength) == 0;
}

bool HasSuffixNoCase(const char* text, int length, const char* suffix) {
    const int suffixLength = static_cast<int>(std::strlen(suffix));
    return length >= suffixLength && nuStr::Icmp(text + length - suffixLength, suffix) == 0;
}

bool IsNonPortableCharacter(unsigned char c) {
    return c < 32 || c == '"' || c == '*' || c == '<' || c == '>' || c == '?' || c == '|';
}

const char* const languageNames[] = {"english",   "spanish", "french",    "italian",  "german",
                                     "russian",   "polish",  "korean",    "japanese", "chinese",
                                     "brazilian", "czech",   "hungarian", "turkish",  "ukrainian"};

// The reason for one finished segment, or null when it passes.
const char* CheckSegment(const char* segment, int length) {
    if (length == 0) {
        return "path contains an empty segment";
    }
    if ((length == 1 && segment[0] == '.') || (length == 2 && segment[0] == '.' && segment[1] == '.')) {
        return "path contains a dot directory segment";
    }
    if (segment[0] == ' ' || segment[length - 1] == '.' || segment[length - 1] == ' ') {
        return "path segment starts or ends in a character normalized by Windows";
    }
    if (FS_IsWindowsDeviceName(segment, length)) {
        return "path contains a Windows device name";
    }
    if (length > FS_MAX_PORTABLE_SEGMENT) {
        return "path segment is too long";
    }
    return nullptr;
}

} // namespace

bool FS_ValidatePortablePath(const char* relativePath, int length, const char** reason) {
    if (reason != nullptr) {
        *reason = nullptr;
    }
    const char* failure = nullptr;
    if (relativePath == nullptr || length <= 0) {
        failure = "path is empty";
    } else if (IsSeparator(relativePath[0])) {
        failure = "path is rooted";
    } else if (length > FS_MAX_PORTABLE_PATH) {
        failure = "path is too long";
    } else {
        int segmentStart = 0;
        for (int i = 0; i <= length && failure == nullptr; ++i) {
            if (i == length || relativePath[i] == '/') {
                failure = CheckSegment(relativePath + segmentStart, i - segmentStart);
                segmentStart = i + 1;
                continue;
            }
            const unsigned char c = static_cast<unsigned char>(relativePath[i]);
            if (c == ':' || c == '\\') {
                failure = "path contains an OS path separator or volume marker";
            } else if (IsNonPortableCharacter(c)) {
                failure = "path contains a non-portable filename character";
            }
        }
    }
    if (failure != nullptr && reason != nullptr) {
        *reason = failure;
    }
    return failure == nullptr;
}

bool FS_ValidatePortablePath(const char* relativePath, const char** reason) {
    // The length is only a bound for the scan: stop counting once the path is too long.
    const size_t length = relativePath != nullptr ? strnlen(relativePath, FS_MAX_PORTABLE_PATH + 1) : 0;
    return FS_ValidatePortablePath(relativePath, static_cast<int>(length), reason);
}

bool FS_IsWindowsDeviceName(const char* segment, int length) {
    if (segment == nullptr || length <= 0) {
        return false;
    }
    int stem = 0;
    while (stem < length && segment[stem] != '.') {
        ++stem;
    }
    const auto at = [segment](int i) { return static_cast<unsigned char>(segment[i]); };
    if (stem == 3) {
        return nuStr::Icmpn(segment, "con", 3) == 0 || nuStr::Icmpn(segment, "prn", 3) == 0 ||
               nuStr::Icmpn(segment, "aux", 3) == 0 || nuStr::Icmpn(segment, "nul", 3) == 0;
    }
    const bool portName = (stem == 4 || stem == 5) &&
                          (nuStr::Icmpn(segment, "com", 3) == 0 || nuStr::Icmpn(segment, "lpt", 3) == 0);
    if (!portName) {
        return false;
    }
    // The superscript digits count too: Windows reserves COM¹ to COM³ as it does COM1.
    const auto isSuperscript = [](unsigned char c) { return c == 0xB9 || c == 0xB2 || c == 0xB3; };
    if (stem == 4) {
        return (at(3) >= '1' && at(3) <= '9') || isSuperscript(at(3));
    }
    return at(3) == 0xC2 && isSuperscript(at(4));
}

bool FS_IsPortableDirectorySegment(const char* name) {
    if (name == nullptr) {
        return false;
    }
    const size_t length = strnlen(name, FS_MAX_PORTABLE_SEGMENT + 1);
    if (length == 0 || length > FS_MAX_PORTABLE_SEGMENT) {
        return false;
    }
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 32 || std::strchr("\"*/:<>?\\|", c) != nullptr) {
            return false;
        }
    }
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) {
        return false;
    }
    if (name[0] == ' ' || name[length - 1] == '.' || name[length - 1] == ' ') {
        return false;
    }
    return !FS_IsWindowsDeviceName(name, static_cast<int>(length));
}

bool FS_IsLooseFileAllowed(const char* relativePath) {
    if (relativePath == nullptr || relativePath[0] == '\0') {
        return false;
    }
    const char* path = relativePath;
    const int length = static_cast<int>(std::strlen(path));
    const auto endsWithAny = [path, length](std::initializer_list<const char*> suffixes) {
        for (const char* suffix : suffixes) {
            if (HasSuffix(path, length, suffix)) {
                return true;
            }
        }
        return false;
    };
    if (endsWithAny({".cfg", ".dat", ".dll", ".so", ".dylib", ".scriptcfg"})) {
        return true;
    }
    if (HasPrefix(path, "savegames") && endsWithAny({".tga", ".txt", ".save"})) {
        return true;
    }
    if (HasPrefix(path, "screenshots") && endsWithAny({".tga", ".png"})) {
        return true;
    }
    if (HasPrefix(path, "maps/game") && endsWithAny({".tga"})) {
        return true;
    }
    return HasPrefix(path, "guis/assets/splash/addon") && endsWithAny({".tga"});
}

bool FS_IsGeneratedImagePath(const char* relativePath) {
    if (relativePath == nullptr) {
        return false;
    }
    const int length = static_cast<int>(std::strlen(relativePath));
    return length > 24 && HasPrefixNoCase(relativePath, "generated/images/") &&
           HasSuffixNoCase(relativePath, length, ".bimage");
}

bool FS_IsGeneratedLoadscreenPath(const char* relativePath) {
    static const char prefix[] = "guis/assets/generated/loadscreens/";
    constexpr int prefixLength = sizeof(prefix) - 1;
    if (relativePath == nullptr) {
        return false;
    }
    const int length = static_cast<int>(std::strlen(relativePath));
    if (length < 39 || !HasPrefixNoCase(relativePath, prefix) ||
        !HasSuffixNoCase(relativePath, length, ".tga")) {
        return false;
    }
    // name "_" digits ("x" | "X") digits, read from its end.
    const char* begin = relativePath + prefixLength;
    const char* p = relativePath + length - 4;
    for (const char* c = begin; c < p; ++c) {
        if (IsSeparator(*c)) {
            return false;
        }
    }
    const auto skipDigits = [begin](const char*& cursor) {
        const char* start = cursor;
        while (cursor > begin && IsDigit(cursor[-1])) {
            --cursor;
        }
        return cursor != start;
    };
    if (!skipDigits(p) || p == begin || (p[-1] != 'x' && p[-1] != 'X')) {
        return false;
    }
    --p;
    if (!skipDigits(p) || p == begin || p[-1] != '_') {
        return false;
    }
    --p;
    return p > begin;
}

bool FS_IsGameCodePak(const char* packPath) {
    if (packPath == nullptr || packPath[0] == '\0') {
        return false;
    }
    const char* name = FileNamePart(packPath);
    for (const char* codePack : {"game000.pk4", "game100.pk4", "game200.pk4", "game300.pk4"}) {
        if (nuStr::Icmp(name, codePack) == 0) {
            return true;
        }
    }
    return nuStr::MatchWildcard("gamex*.pk4", name, false);
}

bool FS_ParseLanguagePakName(const char* packPath, nuStr& language, bool allowSuffix) {
    if (packPath == nullptr) {
        return false;
    }
    nuStr name = FileNamePart(packPath);
    for (int i = 0; i < name.Length(); ++i) {
        const byte lower = nuStr::LowerCaseTable[static_cast<byte>(name[i])];
        if (lower != 0) {
            name[i] = static_cast<char>(lower);
        }
    }
    if (!HasSuffix(name.c_str(), name.Length(), ".pk4") || !HasPrefix(name.c_str(), "zpak_")) {
        return false;
    }
    language = name.MidCopy(5, name.Length() - 5 - 4);
    const int underscore = language.Find('_');
    if (underscore == 0) {
        return false;
    }
    if (underscore > 0) {
        if (!allowSuffix) {
            return false;
        }
        language = language.MidCopy(0, underscore);
    }
    return FS_IsKnownLanguage(language.c_str());
}

bool FS_ParsePakNumber(const char* packPath, int* number, int* digits) {
    int value = 0;
    int count = 0;
    bool parsed = false;
    if (packPath != nullptr) {
        const char* p = FileNamePart(packPath);
        if (nuStr::Icmpn(p, "pak", 3) == 0) {
            p += 3;
            while (IsDigit(*p)) {
                // Past six digits the value stops growing, so a long run cannot overflow.
                if (value <= 999999) {
                    value = value * 10 + (*p - '0');
                }
                ++count;
                ++p;
            }
            parsed = count > 0 && nuStr::Icmp(p, ".pk4") == 0;
        }
    }
    if (!parsed) {
        value = 0;
        count = 0;
    }
    if (number != nullptr) {
        *number = value;
    }
    if (digits != nullptr) {
        *digits = count;
    }
    return parsed;
}

void FS_AppendFoldedPath(nuStr& key, const char* text, int length) {
    if (text == nullptr) {
        return;
    }
    for (int i = 0; i < length; ++i) {
        char c = text[i];
        if (c == '\\') {
            c = '/';
        } else if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        key.Append(c);
    }
}

bool FS_HasDotDotSegment(const char* path) {
    if (path == nullptr) {
        return false;
    }
    const char* segment = path;
    for (const char* p = path;; ++p) {
        if (*p == '\0' || IsSeparator(*p)) {
            if (p - segment == 2 && segment[0] == '.' && segment[1] == '.') {
                return true;
            }
            if (*p == '\0') {
                return false;
            }
            segment = p + 1;
        }
    }
}

bool FS_IsKnownLanguage(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    for (const char* language : languageNames) {
        if (nuStr::Icmp(name, language) == 0) {
            return true;
        }
    }
    return false;
}

bool FS_IsInFolderNamed(const char* path, const char* folderName) {
    if (path == nullptr || folderName == nullptr) {
        return false;
    }
    const char* name = FileNamePart(path);
    if (name == path) {
        // No separator: nothing holds the path.
        return folderName[0] == '\0';
    }
    const char* folderEnd = name - 1;
    const char* folder = folderEnd;
    while (folder > path && !IsSeparator(folder[-1])) {
        --folder;
    }
    const int folderLength = static_cast<int>(folderEnd - folder);
    return folderLength == static_cast<int>(std::strlen(folderName)) &&
           nuStr::Icmpn(folder, folderName, folderLength) == 0;
}

void FS_AddUniqueNoCase(nuStrList& list, const char* text) {
    if (text == nullptr || text[0] == '\0') {
        return;
    }
    for (int i = 0; i < list.Num(); ++i) {
        if (nuStr::Icmp(list[i].c_str(), text) == 0) {
            return;
        }
    }
    list.Append(nuStr(text));
}

void FS_OrderLanguageNames(nuStrList& languages) {
    nuStrList ordered;
    for (const char* language : languageNames) {
        for (int i = 0; i < languages.Num(); ++i) {
            if (nuStr::Icmp(languages[i].c_str(), language) == 0) {
                ordered.Append(nuStr(language));
                break;
            }
        }
    }
    for (int i = 0; i < languages.Num(); ++i) {
        FS_AddUniqueNoCase(ordered, languages[i].c_str());
    }
    languages = ordered;
}

nuFile* FS_OpenInFolder(nuFileSystem* fileSystem, const char* basePath, const char* folder,
                        const char* fileName, nuStr& path) {
    if (folder == nullptr || folder[0] == '\0') {
        return nullptr;
    }
    path = basePath;
    path.AppendPath(folder);
    path.AppendPath(fileName);
    return fileSystem != nullptr ? fileSystem->OpenExplicitFileRead(path.c_str()) : nullptr;
}

bool FS_OSPathIsUnderRoot(const char* rootOSPath, const char* osPath) {
    if (rootOSPath == nullptr || osPath == nullptr || rootOSPath[0] == '\0' || osPath[0] == '\0') {
        return false;
    }
    char root[PATH_MAX];
    if (realpath(rootOSPath, root) == nullptr) {
        return false;
    }
    // Resolve the longest leading part that exists; what follows it holds no links yet.
    std::string existing = osPath;
    std::string rest;
    char resolved[PATH_MAX];
    while (realpath(existing.c_str(), resolved) == nullptr) {
        struct stat info;
        if ((errno != ENOENT && errno != ENOTDIR) || lstat(existing.c_str(), &info) == 0) {
            // Unreadable, or a link whose target is missing: creating it would follow it.
            return false;
        }
        const size_t slash = existing.find_last_of('/');
        if (slash == std::string::npos) {
            rest = "/" + existing + rest;
            existing = ".";
        } else {
            rest = existing.substr(slash) + rest;
            existing = slash == 0 ? "/" : existing.substr(0, slash);
        }
    }
    if (FS_HasDotDotSegment(rest.c_str())) {
        return false;
    }
    const std::string full = std::strcmp(resolved, "/") == 0 && !rest.empty() ? rest : resolved + rest;
    const size_t rootLength = std::strlen(root);
    if (full.compare(0, rootLength, root) != 0) {
        return false;
    }
    return full.size() == rootLength || full[rootLength] == '/' || (rootLength == 1 && root[0] == '/');
}
