#pragma once
// Names for code addresses, for crash reports and the stall watchdog. The modules are
// built with hidden symbols and the client without -rdynamic, so dladdr sees almost
// nothing: the module comes from /proc/self/maps and the function from the module file's
// own symbol table (.symtab, else .dynsym). Everything here uses only system calls and
// well under a KB of stack, so a crash handler on a small signal stack may call it.

#include <cstddef>
#include <cstdint>

// The module file that holds the address, and the address it is loaded at.
bool Sys_FindModule(uintptr_t address, char* path, size_t pathSize, uintptr_t* base);
// The function symbol of a loaded module that holds the address: its (mangled) name and
// its start address. False when the module has no symbol there.
bool Sys_LookupModuleSymbol(const char* path, uintptr_t base, uintptr_t address, char* name, size_t nameSize,
                            uintptr_t* symbolStart);
