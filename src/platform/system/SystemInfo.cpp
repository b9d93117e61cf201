#include "platform/system/SystemInfo.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "corelib/Lib.h"
#include "platform/system/Output.h"

namespace {

sysMemoryStatus_t launchMemoryStatus;
std::atomic<int> desktopWidth{0};
std::atomic<int> desktopHeight{0};

// A "Name:   1234 kB" line of a /proc status file, in bytes; false when absent.
bool ReadProcKilobytes(const char* path, const char* name, uint64_t& bytes) {
    FILE* f = std::fopen(path, "r");
    if (f == nullptr) {
        return false;
    }
    const size_t nameLength = std::strlen(name);
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof(line), f) != nullptr) {
        if (std::strncmp(line, name, nameLength) == 0 && line[nameLength] == ':') {
            bytes = std::strtoull(line + nameLength + 1, nullptr, 10) * 1024ull;
            found = true;
            break;
        }
    }
    std::fclose(f);
    return found;
}

int ToMiB(uint64_t bytes) {
    const uint64_t mib = bytes >> 20;
    return mib > 0x7fffffffull ? 0x7fffffff : static_cast<int>(mib);
}

} // namespace

//
// Operating system
//

bool Sys_QueryOSVersion(osVersion_t& version) {
    std::memset(&version, 0, sizeof(version));
    utsname names;
    if (uname(&names) != 0) {
        return false;
    }
    nuStr::Copynz(version.release, names.release, sizeof(version.release));
    unsigned int major = 0;
    unsigned int minor = 0;
    unsigned int patch = 0;
    std::sscanf(names.release, "%u.%u.%u", &major, &minor, &patch);
    version.majorVersion = major;
    version.minorVersion = minor;
    version.buildNumber = patch;
    return true;
}

nuStr Sys_OSVersionName(const osVersion_t& version) {
    char text[128];
    if (version.release[0] != '\0') {
        nuStr::snPrintf(text, sizeof(text), "Linux %s", version.release);
    } else {
        nuStr::snPrintf(text, sizeof(text), "Linux %u.%u.%u", version.majorVersion, version.minorVersion,
                        version.buildNumber);
    }
    return nuStr(text);
}

bool Sys_OSVersionAtLeast(const osVersion_t& version, uint32_t major, uint32_t minor) {
    if (version.majorVersion == major) {
        return version.minorVersion >= minor;
    }
    return major < version.majorVersion;
}

//
// Memory
//

void Sys_GetMemoryStatus(sysMemoryStatus_t& status) {
    std::memset(&status, 0, sizeof(status));
    struct sysinfo info;
    if (sysinfo(&info) != 0) {
        return;
    }
    const uint64_t unit = info.mem_unit != 0 ? info.mem_unit : 1;
    const uint64_t totalRam = static_cast<uint64_t>(info.totalram) * unit;
    uint64_t availRam = static_cast<uint64_t>(info.freeram) * unit;
    // MemAvailable counts the caches the kernel gives back on demand, as Windows does.
    ReadProcKilobytes("/proc/meminfo", "MemAvailable", availRam);
    const uint64_t totalSwap = static_cast<uint64_t>(info.totalswap) * unit;
    const uint64_t freeSwap = static_cast<uint64_t>(info.freeswap) * unit;

    status.memoryLoad = totalRam > 0 ? static_cast<int>(100 - (availRam * 100) / totalRam) : 0;
    status.totalPhysical = ToMiB(totalRam);
    status.availPhysical = ToMiB(availRam);
    status.totalPageFile = ToMiB(totalRam + totalSwap);
    status.availPageFile = ToMiB(availRam + freeSwap);

    // The user address space of x86-64 (47 bits) unless a limit is set on it.
    uint64_t addressSpace = 1ull << 47;
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
        limit.rlim_cur < addressSpace) {
        addressSpace = limit.rlim_cur;
    }
    uint64_t used = 0;
    ReadProcKilobytes("/proc/self/status", "VmSize", used);
    status.totalVirtual = ToMiB(addressSpace);
    status.availVirtual = ToMiB(used < addressSpace ? addressSpace - used : 0);
    status.availExtendedVirtual = 0;
}

void Sys_TakeLaunchMemoryStatus() {
    Sys_GetMemoryStatus(launchMemoryStatus);
}

void Sys_GetLaunchMemoryStatus(sysMemoryStatus_t& status) {
    status = launchMemoryStatus;
}

int Sys_TotalSystemMemoryMB() {
    sysMemoryStatus_t status;
    Sys_GetMemoryStatus(status);
    return (status.totalPhysical + 8) & ~15;
}

int Sys_VideoMemoryFromDrm(const char* drmClassFolder) {
    uint64_t largest = 0;
    if (DIR* dir = opendir(drmClassFolder)) {
        while (dirent* entry = readdir(dir)) {
            // "card0", not the connector entries such as "card0-HDMI-A-1".
            if (std::strncmp(entry->d_name, "card", 4) != 0 || std::strchr(entry->d_name, '-') != nullptr) {
                continue;
            }
            const std::string path =
                std::string(drmClassFolder) + "/" + entry->d_name + "/device/mem_info_vram_total";
            if (FILE* f = std::fopen(path.c_str(), "r")) {
                unsigned long long bytes = 0;
                if (std::fscanf(f, "%llu", &bytes) == 1 && bytes > largest) {
                    largest = bytes;
                }
                std::fclose(f);
            }
        }
        closedir(dir);
    }
    if (largest > 0) {
        const uint64_t mib = (largest + (1ull << 20) - 1) >> 20;
        if (mib <= 0x40000) {
            return static_cast<int>(mib);
        }
    }
    return 2048;
}

int Sys_VideoMemoryMB() {
    // Probed once: a machine without a driver that reports it keeps the 2048 fallback.
    static const int videoMemory = Sys_VideoMemoryFromDrm("/sys/class/drm");
    return videoMemory;
}

bool Sys_GetProcessMemory(uint64_t& privateBytes, uint64_t& workingSetBytes) {
    privateBytes = 0;
    workingSetBytes = 0;
    uint64_t resident = 0;
    uint64_t anonymous = 0;
    uint64_t swapped = 0;
    if (!ReadProcKilobytes("/proc/self/status", "VmRSS", resident) ||
        !ReadProcKilobytes("/proc/self/status", "RssAnon", anonymous)) {
        return false;
    }
    ReadProcKilobytes("/proc/self/status", "VmSwap", swapped);
    privateBytes = anonymous + swapped;
    workingSetBytes = resident;
    return true;
}

bool Sys_LockMemory(void* address, size_t size) {
    return mlock(address, size) == 0;
}

bool Sys_UnlockMemory(void* address, size_t size) {
    return munlock(address, size) == 0;
}

void Sys_SetWorkingSetLimits(uint64_t, uint64_t) {
    static std::atomic<bool> said{false};
    Sys_DeveloperNoteOnce(said,
                          "Sys_SetWorkingSetLimits: working-set limits do not apply on Linux; ignored\n");
}

//
// User, desktop and disk
//

const char* Sys_GetUserName() {
    static char userName[1024];
    userName[0] = '\0';
    passwd entry;
    passwd* result = nullptr;
    std::vector<char> buffer(16384);
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr &&
        result->pw_name != nullptr) {
        nuStr::Copynz(userName, result->pw_name, sizeof(userName));
    }
    if (userName[0] == '\0') {
        const char* env = std::getenv("USER");
        nuStr::Copynz(userName, env != nullptr ? env : "", sizeof(userName));
    }
    if (userName[0] == '\0') {
        nuStr::Copynz(userName, "player", sizeof(userName));
    }
    return userName;
}

bool Sys_GetDesktopSize(int& width, int& height) {
    const int w = desktopWidth.load();
    const int h = desktopHeight.load();
    if (w > 0 && h > 0) {
        width = w;
        height = h;
        return true;
    }
    return false;
}

void Sys_SetDesktopSize(int width, int height) {
    desktopWidth.store(width);
    desktopHeight.store(height);
}

bool Sys_FreeDiskBytes(const char* directory, uint64_t& bytes) {
    bytes = 0;
    if (directory == nullptr || directory[0] == '\0') {
        return false;
    }
    struct statvfs info;
    if (statvfs(directory, &info) != 0) {
        return false;
    }
    bytes = static_cast<uint64_t>(info.f_bavail) * static_cast<uint64_t>(info.f_frsize);
    return true;
}

int Sys_FreeDiskMB(const char* directory) {
    uint64_t bytes = 0;
    bool known = Sys_FreeDiskBytes(directory, bytes);
    if (!known) {
        char mountPoint[4096];
        known = Sys_ResolveDriveProbePath(directory, mountPoint, sizeof(mountPoint)) &&
                Sys_FreeDiskBytes(mountPoint, bytes);
    }
    if (!known) {
        return 26;
    }
    const uint64_t mib = bytes / 1048576ull;
    return mib > 0x7fffffffull ? 0x7fffffff : static_cast<int>(mib);
}

bool Sys_ResolveDriveProbePath(const char* path, char* output, size_t outputSize) {
    if (output != nullptr && outputSize > 0) {
        output[0] = '\0';
    }
    if (path == nullptr || path[0] == '\0') {
        return false;
    }
    const int size = nuLib::SizeToInt(outputSize, "Sys_ResolveDriveProbePath");

    std::string text(path);
    for (char& c : text) {
        if (c == '\\') {
            c = '/';
        }
    }
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        text = text.substr(1, text.size() - 2);
    }
    if (text.empty()) {
        return false;
    }
    if (text[0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof(cwd)) == nullptr) {
            return false;
        }
        text = std::string(cwd) + "/" + text;
    }
    // Lexical normalization: "." and ".." and doubled separators.
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('/', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string part = text.substr(start, end - start);
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    // The nearest existing folder, then up while the parent is on the same device.
    struct stat info;
    auto join = [&](size_t count) {
        std::string joined;
        for (size_t i = 0; i < count; i++) {
            joined += "/" + parts[i];
        }
        return joined.empty() ? std::string("/") : joined;
    };
    size_t depth = parts.size();
    while (depth > 0 && stat(join(depth).c_str(), &info) != 0) {
        depth--;
    }
    if (stat(join(depth).c_str(), &info) != 0) {
        return false;
    }
    while (depth > 0) {
        struct stat parent;
        if (stat(join(depth - 1).c_str(), &parent) != 0 || parent.st_dev != info.st_dev) {
            break;
        }
        depth--;
    }
    if (output != nullptr && size > 0) {
        nuStr::Copynz(output, join(depth).c_str(), size);
    }
    return true;
}

//
// Random
//

bool Sys_GenerateSecureRandom(void* buffer, int size) {
    if (size < 0 || (size > 0 && buffer == nullptr)) {
        return false;
    }
    unsigned char* out = static_cast<unsigned char*>(buffer);
    size_t remaining = static_cast<size_t>(size);
    while (remaining > 0) {
        const ssize_t got = getrandom(out, remaining, 0);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        out += got;
        remaining -= static_cast<size_t>(got);
    }
    return true;
}
