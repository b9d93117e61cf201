#include "platform/system/Modules.h"

#include <dlfcn.h>

#include "corelib/Str.h"
#include "platform/system/ErrorExit.h"

void* Sys_DLL_Load(const char* path) {
    if (path == nullptr) {
        return nullptr;
    }
    return dlopen(path, RTLD_NOW | RTLD_LOCAL);
}

void* Sys_DLL_GetProcAddress(void* handle, const char* name) {
    if (handle == nullptr || name == nullptr) {
        return nullptr;
    }
    return dlsym(handle, name);
}

void Sys_DLL_Unload(void* handle) {
    if (handle == nullptr) {
        return;
    }
    if (dlclose(handle) != 0) {
        const char* reason = dlerror();
        Sys_ErrorExit("Sys_DLL_Unload: dlclose failed - %s", reason != nullptr ? reason : "unknown error");
    }
}

int Sys_DLL_GetFileName(const char* baseName, char* buffer, int bufferSize) {
    if (baseName == nullptr) {
        baseName = "";
    }
    // "draw" is what the renderer base names drawvk and drawgl share before their API code.
    const bool keepsName = nuStr::Icmpn(baseName, "game_", 5) == 0 ||
                           nuStr::Icmpn(baseName, "game-", 5) == 0 || nuStr::Icmpn(baseName, "draw", 4) == 0;
    // Cut, terminated and warned about when it does not fit; -1 for no buffer at all.
    return nuStr::snPrintf(buffer, bufferSize, keepsName ? "%s.so" : "%sx64.so", baseName);
}

bool Sys_FirstExtraModuleFolder(char* buffer, int size) {
    if (buffer != nullptr && size > 0) {
        buffer[0] = '\0';
    }
    return false;
}

bool Sys_SecondExtraModuleFolder(char* buffer, int size) {
    if (buffer != nullptr && size > 0) {
        buffer[0] = '\0';
    }
    return false;
}
