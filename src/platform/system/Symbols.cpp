#include "platform/system/Symbols.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

// Reads /proc/self/maps one line at a time through a fixed buffer.
class MapsReader {
public:
    MapsReader() : fd(open("/proc/self/maps", O_RDONLY | O_CLOEXEC)) {}
    ~MapsReader() {
        if (fd >= 0) {
            close(fd);
        }
    }
    // The next line without its line feed; false at the end. Overlong lines are cut.
    bool NextLine(char* line, size_t size) {
        if (fd < 0) {
            return false;
        }
        size_t length = 0;
        while (true) {
            if (position == filled) {
                const ssize_t got = read(fd, buffer, sizeof(buffer));
                if (got <= 0) {
                    line[length] = '\0';
                    return length > 0;
                }
                filled = static_cast<size_t>(got);
                position = 0;
            }
            const char c = buffer[position++];
            if (c == '\n') {
                line[length] = '\0';
                return true;
            }
            if (length + 1 < size) {
                line[length++] = c;
            }
        }
    }

private:
    int fd;
    char buffer[4096];
    size_t position = 0;
    size_t filled = 0;
};

uintptr_t ParseHex(const char*& p) {
    uintptr_t value = 0;
    while (true) {
        const char c = *p;
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else {
            break;
        }
        value = value * 16 + static_cast<uintptr_t>(digit);
        p++;
    }
    return value;
}

void SkipField(const char*& p) {
    while (*p != '\0' && *p != ' ') {
        p++;
    }
    while (*p == ' ') {
        p++;
    }
}

bool ReadAt(int fd, void* out, size_t size, uint64_t offset) {
    return pread(fd, out, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

} // namespace

bool Sys_FindModule(uintptr_t address, char* path, size_t pathSize, uintptr_t* base) {
    MapsReader maps;
    char line[4096 + 128];
    char firstPath[4096] = "";
    uintptr_t firstStart = 0;
    while (maps.NextLine(line, sizeof(line))) {
        // "start-end perms offset dev inode   path"
        const char* p = line;
        const uintptr_t start = ParseHex(p);
        if (*p != '-') {
            continue;
        }
        p++;
        const uintptr_t end = ParseHex(p);
        SkipField(p); // to perms
        SkipField(p); // to offset
        const uintptr_t offset = ParseHex(p);
        SkipField(p); // to dev
        SkipField(p); // to inode
        SkipField(p); // to path
        const char* file = p;
        // A file's first mapping (offset 0) is where it is loaded.
        if (offset == 0 && file[0] == '/') {
            std::strncpy(firstPath, file, sizeof(firstPath) - 1);
            firstPath[sizeof(firstPath) - 1] = '\0';
            firstStart = start;
        }
        if (address < start || address >= end) {
            continue;
        }
        if (file[0] != '/') {
            return false; // anonymous memory, the stack, the vdso
        }
        if (path != nullptr && pathSize > 0) {
            std::strncpy(path, file, pathSize - 1);
            path[pathSize - 1] = '\0';
        }
        if (base != nullptr) {
            *base = std::strcmp(firstPath, file) == 0 ? firstStart : start - offset;
        }
        return true;
    }
    return false;
}

bool Sys_LookupModuleSymbol(const char* path, uintptr_t base, uintptr_t address, char* name, size_t nameSize,
                            uintptr_t* symbolStart) {
    if (name != nullptr && nameSize > 0) {
        name[0] = '\0';
    }
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    bool found = false;
    Elf64_Ehdr header;
    if (ReadAt(fd, &header, sizeof(header), 0) && std::memcmp(header.e_ident, ELFMAG, SELFMAG) == 0 &&
        header.e_ident[EI_CLASS] == ELFCLASS64 && header.e_shentsize == sizeof(Elf64_Shdr)) {
        // Symbol values are link-time addresses: a position-independent file is shifted by
        // its load address less its first segment's address.
        uintptr_t bias = 0;
        if (header.e_type == ET_DYN) {
            uint64_t firstVaddr = 0;
            for (int i = 0; i < header.e_phnum; i++) {
                Elf64_Phdr segment;
                if (ReadAt(fd, &segment, sizeof(segment),
                           header.e_phoff + uint64_t(i) * header.e_phentsize) &&
                    segment.p_type == PT_LOAD) {
                    firstVaddr = segment.p_vaddr & ~uint64_t(0xfff);
                    break;
                }
            }
            bias = base - firstVaddr;
        }
        const uint64_t wanted = address - bias;

        // .symtab when the file keeps it, else the dynamic symbols.
        Elf64_Shdr symbols{};
        Elf64_Shdr strings{};
        bool haveTable = false;
        for (uint32_t pass = 0; pass < 2 && !haveTable; pass++) {
            const uint32_t type = pass == 0 ? SHT_SYMTAB : SHT_DYNSYM;
            for (int i = 0; i < header.e_shnum; i++) {
                Elf64_Shdr section;
                if (ReadAt(fd, &section, sizeof(section),
                           header.e_shoff + uint64_t(i) * sizeof(Elf64_Shdr)) &&
                    section.sh_type == type && section.sh_entsize == sizeof(Elf64_Sym) &&
                    ReadAt(fd, &strings, sizeof(strings),
                           header.e_shoff + uint64_t(section.sh_link) * sizeof(Elf64_Shdr))) {
                    symbols = section;
                    haveTable = true;
                    break;
                }
            }
        }

        Elf64_Sym best{};
        if (haveTable) {
            Elf64_Sym chunk[64];
            const uint64_t count = symbols.sh_size / sizeof(Elf64_Sym);
            for (uint64_t first = 0; first < count; first += 64) {
                const uint64_t inChunk = count - first < 64 ? count - first : 64;
                if (!ReadAt(fd, chunk, inChunk * sizeof(Elf64_Sym),
                            symbols.sh_offset + first * sizeof(Elf64_Sym))) {
                    break;
                }
                for (uint64_t i = 0; i < inChunk; i++) {
                    const Elf64_Sym& s = chunk[i];
                    if (ELF64_ST_TYPE(s.st_info) != STT_FUNC || s.st_shndx == SHN_UNDEF ||
                        s.st_value > wanted) {
                        continue;
                    }
                    const bool inside = wanted < s.st_value + (s.st_size > 0 ? s.st_size : 1);
                    if (inside && (!found || s.st_value >= best.st_value)) {
                        best = s;
                        found = true;
                    }
                }
            }
        }
        if (found) {
            if (symbolStart != nullptr) {
                *symbolStart = static_cast<uintptr_t>(best.st_value + bias);
            }
            if (name != nullptr && nameSize > 0) {
                const ssize_t got =
                    pread(fd, name, nameSize - 1, static_cast<off_t>(strings.sh_offset + best.st_name));
                name[got > 0 ? got : 0] = '\0';
                name[nameSize - 1] = '\0';
            }
        }
    }
    close(fd);
    return found;
}
