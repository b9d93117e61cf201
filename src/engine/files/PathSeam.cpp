// The OS-path side of the file system's paths (see PathSeam.h).

#include "engine/files/PathSeam.h"
#include "engine/files/PortablePath.h"

#include <cstring>

#include "corelib/List.h"
#include "platform/system/Paths.h"

namespace fsPathSeam {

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
    if (osPath == nullptr || FS_HasDotDotSegment(osPath) || std::strstr(osPath, "::") != nullptr) {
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
