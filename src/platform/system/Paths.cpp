#include "platform/system/Paths.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t MAX_PATH_TEXT = 4096;

bool IsDirectory(const char* path) {
    struct stat info;
    return stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

// Case-insensitive "ends with".
bool HasSuffix(const char* name, const char* suffix) {
    const size_t nameLength = std::strlen(name);
    const size_t suffixLength = std::strlen(suffix);
    return suffixLength <= nameLength && nuStr::Icmp(name + nameLength - suffixLength, suffix) == 0;
}

} // namespace

const char* Sys_EXEPath() {
    static char exePath[MAX_PATH_TEXT];
    const ssize_t length = readlink("/proc/self/exe", exePath, sizeof(exePath) - 1);
    exePath[length > 0 ? length : 0] = '\0';
    return exePath;
}

const char* Sys_ProgramFolder() {
    static nuStr programFolder;
    programFolder = Sys_EXEPath();
    programFolder.StripFilename();
    if (programFolder.IsEmpty()) {
        programFolder = Sys_CurrentDirectory();
    }
    return programFolder.c_str();
}

const char* Sys_CurrentDirectory() {
    static char currentDirectory[MAX_PATH_TEXT];
    if (getcwd(currentDirectory, sizeof(currentDirectory)) == nullptr) {
        currentDirectory[0] = '\0';
    }
    return currentDirectory;
}

bool Sys_IsAbsolutePath(const nuStr& path) {
    return path.Length() >= 1 && path[0] == '/';
}

bool Sys_XdgDataHome(nuStr& output) {
    output = "";
    // The XDG rules ignore a relative $XDG_DATA_HOME.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg != nullptr && xdg[0] == '/') {
        output = xdg;
        return true;
    }
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* entry = getpwuid(getuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') {
        return false;
    }
    output = home;
    output.AppendPath(".local/share");
    return true;
}

void Sys_MigrateLegacyDirectory(const nuStr& base, nuStr& target) {
    // A base without trailing "/" (the root as ""), as the product folder was made from.
    nuStr legacy = base;
    legacy.StripTrailingChar('/');
    legacy.Append("/Kelvyrne");
    struct stat info;
    if (stat(target.c_str(), &info) == 0 || !IsDirectory(legacy.c_str())) {
        return;
    }
    if (rename(legacy.c_str(), target.c_str()) != 0) {
        target = legacy;
    }
}

bool Sys_ProductDataDirectory(const char* base, nuStr& output) {
    output = "";
    if (base == nullptr || base[0] == '\0') {
        return false;
    }
    nuStr folder = base;
    if (!Sys_IsAbsolutePath(folder)) {
        return false;
    }
    folder.StripTrailingChar('/');
    output = folder;
    output.Append("/Kelvanor");
    Sys_MigrateLegacyDirectory(folder, output);
    return true;
}

const char* Sys_DefaultHomePath() {
    static nuStr homePath;
    nuStr base;
    if (Sys_XdgDataHome(base) && Sys_ProductDataDirectory(base.c_str(), homePath)) {
        return homePath.c_str();
    }
    homePath = Sys_CurrentDirectory();
    if (!Sys_IsAbsolutePath(homePath)) {
        homePath = ".";
    }
    return homePath.c_str();
}

int Sys_ListFiles(const char* directory, const char* extension, nuStrList& list) {
    list.Clear();
    if (extension == nullptr) {
        extension = "";
    }
    const bool directories = std::strcmp(extension, "/") == 0;
    if (directories) {
        extension = "";
    }
    DIR* dir = opendir(directory != nullptr ? directory : "");
    if (dir == nullptr) {
        return -1;
    }
    bool anyMatch = false;
    while (dirent* entry = readdir(dir)) {
        if (!HasSuffix(entry->d_name, extension)) {
            continue;
        }
        anyMatch = true;
        bool isDirectory = entry->d_type == DT_DIR;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
            // Joined as they are: a "\\" in a Linux name is part of the name.
            nuStr full = directory;
            full += "/";
            full += entry->d_name;
            isDirectory = IsDirectory(full.c_str());
        }
        if (isDirectory == directories) {
            list.Append(entry->d_name);
        }
    }
    closedir(dir);
    return anyMatch ? list.Num() : -1;
}

int Sys_MakeDirectory(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return -1;
    }
    if (mkdir(path, 0777) == 0) {
        return 0;
    }
    return (errno == EEXIST && IsDirectory(path)) ? 0 : -1;
}

int64_t Sys_OpenFileLength(FILE* file) {
    if (file == nullptr) {
        return -1;
    }
    struct stat info;
    if (fstat(fileno(file), &info) != 0) {
        return -1;
    }
    return static_cast<int64_t>(info.st_size);
}

void Sys_NormalizePathText(char* text) {
    if (text == nullptr) {
        return;
    }
    for (char* p = text; *p != '\0'; p++) {
        if (*p == '\\') {
            *p = '/';
        }
    }
    const size_t length = std::strlen(text);
    if (length >= 2 && text[0] == '"' && text[length - 1] == '"') {
        std::memmove(text, text + 1, length - 2);
        text[length - 2] = '\0';
    }
}

bool Sys_WideToUtf8(const wchar_t* wide, nuStr& output) {
    output = "";
    if (wide == nullptr) {
        return false;
    }
    for (const wchar_t* p = wide; *p != L'\0'; p++) {
        const uint32_t c = static_cast<uint32_t>(*p);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            output = "";
            return false;
        }
        if (c < 0x80) {
            output.Append(static_cast<char>(c));
        } else if (c < 0x800) {
            output.Append(static_cast<char>(0xC0 | (c >> 6)));
            output.Append(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            output.Append(static_cast<char>(0xE0 | (c >> 12)));
            output.Append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            output.Append(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            output.Append(static_cast<char>(0xF0 | (c >> 18)));
            output.Append(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            output.Append(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            output.Append(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return true;
}

bool Sys_WideToPath(const wchar_t* wide, nuStr& output) {
    output = "";
    if (wide == nullptr || wide[0] == L'\0') {
        return false;
    }
    return Sys_WideToUtf8(wide, output) && !output.IsEmpty();
}
