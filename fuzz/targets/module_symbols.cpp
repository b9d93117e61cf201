// The module symbol reader of crash reports and the stall watchdog: it reads the ELF
// headers, section headers and symbol table of a module file, which may be damaged or
// made up (a module folder is the user's to fill).
//
// Input: the load address (8 bytes) and the looked-up address (8 bytes) of the module, one
// byte for the size of the name buffer, then the file's bytes, served from an in-memory
// file under its /proc/self/fd path.
//
// Beyond surviving: the name is always terminated inside its buffer and is empty when no
// symbol was found; the file's bytes are only read, never trusted for a size or an offset.

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/system/Symbols.h"

namespace {

uint64_t U64(FuzzInput& in) {
    const uint64_t low = in.U32();
    return low | (static_cast<uint64_t>(in.U32()) << 32);
}

// One in-memory file for the whole run, rewritten for each input.
int ModuleFile() {
    static const int fd = memfd_create("fuzz-module", MFD_CLOEXEC);
    return fd;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uintptr_t base = static_cast<uintptr_t>(U64(in));
    const uintptr_t address = static_cast<uintptr_t>(U64(in));
    const size_t nameSize = in.Byte();
    const int fd = ModuleFile();
    FUZZ_CHECK(fd >= 0, "no in-memory file");
    FUZZ_CHECK(ftruncate(fd, 0) == 0, "the in-memory file could not be emptied");
    if (in.Left() > 0) {
        FUZZ_CHECK(pwrite(fd, in.Rest(), in.Left(), 0) == static_cast<ssize_t>(in.Left()),
                   "the in-memory file could not be written");
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);

    // The buffer with guard bytes behind it, which must stay as they are.
    std::vector<char> name(nameSize + 8, '#');
    uintptr_t start = 0;
    const bool found = Sys_LookupModuleSymbol(path.c_str(), base, address,
                                              nameSize > 0 ? name.data() : nullptr, nameSize, &start);
    FUZZ_CHECK(std::string(name.data() + nameSize, 8) == std::string(8, '#'), "a write past the name buffer");
    if (nameSize > 0) {
        FUZZ_CHECK(std::memchr(name.data(), '\0', nameSize) != nullptr, "an unterminated name");
        FUZZ_CHECK(found || name[0] == '\0', "a name without a symbol");
    }
    return 0;
}
