#pragma once
// Queries about the machine beside the processor: the operating system's version, memory,
// the process's own memory use, the user name, the desktop size, free disk space and
// secure random bytes. Linux sources: uname, sysinfo and /proc, getpwuid, statvfs and
// getrandom. Every probe has a fallback and never stops the program.

#include <cstddef>
#include <cstdint>

#include "corelib/Str.h"

// The kernel version (uname): major, minor and patch level, and the release text.
struct osVersion_t {
    uint32_t majorVersion;
    uint32_t minorVersion;
    uint32_t buildNumber;
    char release[65];
};

bool Sys_QueryOSVersion(osVersion_t& version);
// "Linux <release>", or "Linux <major>.<minor>.<patch>" when the release text is empty.
nuStr Sys_OSVersionName(const osVersion_t& version);
bool Sys_OSVersionAtLeast(const osVersion_t& version, uint32_t major, uint32_t minor);

// Memory load in percent, then sizes in MiB.
struct sysMemoryStatus_t {
    int memoryLoad;
    int totalPhysical;
    int availPhysical;
    int totalPageFile; // physical memory and swap together: what the process may commit
    int availPageFile;
    int totalVirtual; // the process's address space
    int availVirtual;
    int availExtendedVirtual; // always 0
};

void Sys_GetMemoryStatus(sysMemoryStatus_t& status);
// Start-up takes the status once; later calls read that copy.
void Sys_TakeLaunchMemoryStatus();
void Sys_GetLaunchMemoryStatus(sysMemoryStatus_t& status);
// Physical memory rounded to the nearest multiple of 16 MiB.
int Sys_TotalSystemMemoryMB();
// The largest video memory a kernel driver reports, else 2048; probed once.
int Sys_VideoMemoryMB();
// The same probe over a DRM class folder ("/sys/class/drm"), uncached.
int Sys_VideoMemoryFromDrm(const char* drmClassFolder);
// Private memory in use (anonymous resident plus swapped) and the resident set, in bytes.
bool Sys_GetProcessMemory(uint64_t& privateBytes, uint64_t& workingSetBytes);
bool Sys_LockMemory(void* address, size_t size);
bool Sys_UnlockMemory(void* address, size_t size);
// Working-set limits mean nothing here: accepted, and said once in a developer print.
void Sys_SetWorkingSetLimits(uint64_t minimumBytes, uint64_t maximumBytes);

// The logged-on user's name, "player" when the system does not tell it.
const char* Sys_GetUserName();
// The desktop size that the video layer cached; false until it did.
bool Sys_GetDesktopSize(int& width, int& height);
// Called by the video layer at every bring-up and display change.
void Sys_SetDesktopSize(int width, int height);

// Free space available to this user, in MiB; 26 when it cannot be told, so that callers
// that want 25 MiB for a save go ahead rather than refuse on an unknown.
int Sys_FreeDiskMB(const char* directory);
bool Sys_FreeDiskBytes(const char* directory, uint64_t& bytes);
// The mount point of the file system that holds `path` (relative paths from the current
// directory; quotes and backslashes normalized; a path that does not exist yet counts on
// its nearest existing parent). Always terminated within `outputSize`.
bool Sys_ResolveDriveProbePath(const char* path, char* output, size_t outputSize);

// Fills the buffer from the kernel's random source. Size 0 succeeds; a negative size, or
// a null buffer with a positive size, fails.
bool Sys_GenerateSecureRandom(void* buffer, int size);
