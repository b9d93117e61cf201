#pragma once
// Loading the engine's modules: shared objects without the "lib" prefix, bound with
// dlopen(RTLD_NOW | RTLD_LOCAL) so that each keeps its own copy of the core library.

#include <cstddef>

// The module, or null when it cannot be loaded (nothing is printed; dlerror tells why).
void* Sys_DLL_Load(const char* path);
// The export, or null when the module has none by that name.
void* Sys_DLL_GetProcAddress(void* handle, const char* name);
// Unloads the module; a null handle is ignored. A module that cannot be unloaded ends the
// program with "Sys_DLL_Unload: dlclose failed - <reason>".
void Sys_DLL_Unload(void* handle);
// The module file name of a base name: game and renderer modules ("game_", "game-",
// "draw") keep their base name ("game_x64.so"), others get "x64" ("editorx64.so").
// Bounded and terminated like snprintf; answers the length written, -1 for no buffer.
int Sys_DLL_GetFileName(const char* baseName, char* buffer, int bufferSize);

// Further folders a module may be searched in: none here. Both empty the buffer.
bool Sys_FirstExtraModuleFolder(char* buffer, int size);
bool Sys_SecondExtraModuleFolder(char* buffer, int size);
