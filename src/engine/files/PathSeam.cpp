// The path rules behind the file system's seam (see PathSeam.h). A path is scanned once,
// left to right, so the reason given is the first fault in path order.

#include "engine/files/PathSeam.h"

#include <cstring>

#include "corelib/List.h"
#include "platform/system/Paths.h"

namespace fsPathSeam {

namespace {

bool IsAsciiEqualNoCase(const char* a, const char* b, int length) {
    return nuStr::Icmpn(a, b, length) == 0;
}

// Device names that the other platform this data travels to opens as devices, whatever
// the extension: con, prn, aux, nul, com1-9 and lpt1-9 (with the superscript digits of the
// 8-bit and UTF-8 forms).
bool IsWindowsDeviceName(const char* segment, int length) {
    int stem = 0;
    while (stem < length && segment[stem] != '.') {
        stem++;
    }
    const unsigned char* s = reinterpret_cast<const unsigned char*>(segment);
    if (stem == 3) {
        return IsAsciiEqualNoCase(segment, "con", 3) || IsAsciiEqualNoCase(segment, "prn", 3) ||
               IsAsciiEqualNoCase(segment, "aux", 3) || IsAsciiEqualNoCase(segment, "nul", 3);
    }
    const bool port =
        stem >= 4 && (IsAsciiEqualNoCase(segment, "com", 3) || IsAsciiEqualNoCase(segment, "lpt", 3));
    if (port && stem == 4) {
        return (s[3] >= '1' && s[3] <= '9') || s[3] == 0xB9 || s[3] == 0xB2 || s[3] == 0xB3;
    }
    if (port && stem == 5) {
        return s[3] == 0xC2 && (s[4] == 0xB9 || s[4] == 0xB2 || s[4] == 0xB3);
    }
    return false;
}

bool IsNonPortableChar(unsigned char c) {
    return (c >= 1 && c <= 31) || c == '"' || c == '*' || c == '<' || c == '>' || c == '?' || c == '|';
}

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
    if (IsWindowsDeviceName(segment, length)) {
        return "path contains a Windows device name";
    }
    return nullptr;
}

} // namespace

bool ValidatePortablePath(const char* relativePath, const char** reason) {
    const char* failure = nullptr;
    if (relativePath == nullptr || relativePath[0] == '\0') {
        failure = "path is empty";
    } else if (relativePath[0] == '/' || relativePath[0] == '\\') {
        failure = "path is rooted";
    } else {
        int segmentStart = 0;
        for (int i = 0;; i++) {
            const unsigned char c = static_cast<unsigned char>(relativePath[i]);
            if (c == ':' || c == '\\') {
                failure = "path contains an OS path separator or volume marker";
                break;
            }
            if (IsNonPortableChar(c)) {
                failure = "path contains a non-portable filename character";
                break;
            }
            if (c == '/' || c == '\0') {
                failure = CheckSegment(relativePath + segmentStart, i - segmentStart);
                if (failure != nullptr || c == '\0') {
                    break;
                }
                segmentStart = i + 1;
            }
        }
    }
    if (reason != nullptr) {
        *reason = failure;
    }
    return failure == nullptr;
}

bool IsPortableDirectorySegment(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    const int length = static_cast<int>(std::strlen(name));
    if (length > 255) {
        return false;
    }
    for (int i = 0; i < length; i++) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (IsNonPortableChar(c) || c == '/' || c == ':' || c == '\\') {
            return false;
        }
    }
    return CheckSegment(name, length) == nullptr;
}

bool HasDotDotSegment(const char* path) {
    if (path == nullptr) {
        return false;
    }
    const char* segment = path;
    for (const char* p = path;; p++) {
        if (*p == '/' || *p == '\\' || *p == '\0') {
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

nuStr BuildOSPath(const char* base, const char* game, const char* relativePath, bool resolveCase) {
    nuStr path = base != nullptr ? base : "";
    while (path.Length() > 1 && (path[path.Length() - 1] == '/' || path[path.Length() - 1] == '\\')) {
        path = path.MidCopy(0, path.Length() - 1);
    }
    path.AppendPath(game);
    path.AppendPath(relativePath);
    path.BackSlashesToSlashes();
    if (!resolveCase) {
        return path;
    }
    // Only the folders are resolved: the name of a file being created is the caller's.
    nuStr joined = game != nullptr ? game : "";
    joined.AppendPath(relativePath);
    const int lastSeparator = joined.FindLast('/');
    if (lastSeparator <= 0 || !nuStr::HasUpper(joined.MidCopy(0, lastSeparator).c_str())) {
        return path;
    }
    const bool namesFile = relativePath != nullptr && relativePath[0] != '\0' &&
                           relativePath[std::strlen(relativePath) - 1] != '/' &&
                           relativePath[std::strlen(relativePath) - 1] != '\\';
    nuStr directory = path;
    nuStr fileName;
    if (namesFile) {
        const int split = path.FindLast('/');
        directory = path.MidCopy(0, split);
        fileName = path.MidCopy(split + 1, path.Length() - split - 1);
    }
    while (directory.Length() > 1 && directory[directory.Length() - 1] == '/') {
        directory = directory.MidCopy(0, directory.Length() - 1);
    }
    nuStr resolved;
    if (!directory.IsEmpty() && ResolveCaseInsensitiveOSPath(directory.c_str(), resolved, false, false)) {
        path = resolved;
        if (namesFile) {
            path += "/";
            path += fileName;
        }
    }
    return path;
}

void CreateOSPath(const char* osPath) {
    if (osPath == nullptr || HasDotDotSegment(osPath) || std::strstr(osPath, "::") != nullptr) {
        return;
    }
    nuStr path = osPath;
    for (int i = 1; i < path.Length(); i++) {
        if (path[i] == '/') {
            // Failures show at the open that follows.
            Sys_MakeDirectory(path.MidCopy(0, i).c_str());
        }
    }
}

bool FindDirectoryEntryNoCase(const char* directory, const char* wanted, bool directoriesOnly, nuStr& out) {
    if (wanted == nullptr || wanted[0] == '\0') {
        return false;
    }
    nuStrList entries;
    const char* folder = directory != nullptr && directory[0] != '\0' ? directory : ".";
    if (Sys_ListFiles(folder, directoriesOnly ? "/" : "", entries) == -1) {
        return false;
    }
    for (int i = 0; i < entries.Num(); i++) {
        if (entries[i] == wanted) {
            out = entries[i];
            return true;
        }
    }
    for (int i = 0; i < entries.Num(); i++) {
        if (entries[i].Icmp(wanted) == 0) {
            out = entries[i];
            return true;
        }
    }
    return false;
}

bool ResolveCaseInsensitiveOSPath(const char* path, nuStr& out, bool lastSegmentIsFile, bool debug) {
    out.Empty();
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    nuStr normalized = path;
    normalized.BackSlashesToSlashes();
    while (normalized.Length() > 1 && normalized[normalized.Length() - 1] == '/') {
        normalized = normalized.MidCopy(0, normalized.Length() - 1);
    }
    nuStr resolved = normalized[0] == '/' ? "/" : "";
    bool changed = false;
    int i = 0;
    while (i < normalized.Length()) {
        while (i < normalized.Length() && normalized[i] == '/') {
            i++;
        }
        int end = i;
        while (end < normalized.Length() && normalized[end] != '/') {
            end++;
        }
        if (end == i) {
            break;
        }
        const nuStr segment = normalized.MidCopy(i, end - i);
        const bool last = end >= normalized.Length();
        const bool wantFile = last && lastSegmentIsFile;
        nuStr found;
        const char* searched = resolved.IsEmpty() ? "." : resolved.c_str();
        if (!FindDirectoryEntryNoCase(searched, segment.c_str(), !wantFile, found)) {
            if (debug) {
                nuLib::Printf(
                    "nuFileSystemLocal::ResolveCaseInsensitiveOSPath: could not resolve %s segment '%s' "
                    "under '%s' while resolving '%s'\n",
                    wantFile ? "file" : "directory", segment.c_str(), searched, path);
            }
            out = normalized;
            return false;
        }
        resolved.AppendPath(found.c_str());
        changed = changed || found != segment;
        i = end;
    }
    out = resolved;
    return changed;
}

} // namespace fsPathSeam
