#include "platform/system/Symbols.h"

#include <elf.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace {

// One line of /proc/self/maps: "start-end perms offset dev inode   path".
struct mapping_t {
    uintptr_t start = 0;
    uintptr_t end = 0;
    uint64_t offset = 0;
    uint64_t device = 0;
    uint64_t inode = 0;
    bool file = false; // the path names a file (begins with "/")
};

// Reads /proc/self/maps a character at a time through a small buffer. A crash report
// looks modules up on whatever stack the crashing thread has, so nothing here holds a
// whole line: the fields are parsed as they come and only a wanted path is kept.
class MapsReader {
public:
    MapsReader() : fd(open("/proc/self/maps", O_RDONLY | O_CLOEXEC)) {}
    ~MapsReader() {
        if (fd >= 0) {
            close(fd);
        }
    }
    MapsReader(const MapsReader&) = delete;
    MapsReader& operator=(const MapsReader&) = delete;

    // The next mapping; its path goes to `path` (cut to fit) only when the mapping holds
    // `address`. False at the end.
    bool Next(uintptr_t address, mapping_t& m, char* path, size_t pathSize) {
        int c = Get();
        if (c < 0) {
            return false;
        }
        m = mapping_t{};
        m.start = Hex(c);
        m.end = Hex(c = Get());
        c = SkipField(c); // perms
        m.offset = Hex(c);
        c = SkipSpaces(c);
        const uint64_t major = Hex(c);
        const uint64_t minor = c == ':' ? Hex(c = Get()) : 0;
        m.device = (major << 32) | minor;
        c = SkipSpaces(c);
        while (c >= '0' && c <= '9') {
            m.inode = m.inode * 10 + static_cast<uint64_t>(c - '0');
            c = Get();
        }
        c = SkipSpaces(c);
        m.file = c == '/';
        const bool keep = path != nullptr && pathSize > 0 && address >= m.start && address < m.end;
        size_t length = 0;
        while (c >= 0 && c != '\n') {
            if (keep && length + 1 < pathSize) {
                path[length++] = static_cast<char>(c);
            }
            c = Get();
        }
        if (keep) {
            path[length] = '\0';
        }
        return true;
    }

private:
    int Get() {
        if (position == filled) {
            const ssize_t got = fd >= 0 ? read(fd, buffer, sizeof(buffer)) : -1;
            if (got <= 0) {
                return -1;
            }
            filled = static_cast<size_t>(got);
            position = 0;
        }
        return static_cast<unsigned char>(buffer[position++]);
    }
    // Hex digits from `c` on; `c` is left at the first character after them.
    uint64_t Hex(int& c) {
        uint64_t value = 0;
        while (true) {
            int digit;
            if (c >= '0' && c <= '9') {
                digit = c - '0';
            } else if (c >= 'a' && c <= 'f') {
                digit = c - 'a' + 10;
            } else {
                return value;
            }
            value = value * 16 + static_cast<uint64_t>(digit);
            c = Get();
        }
    }
    int SkipSpaces(int c) {
        while (c == ' ') {
            c = Get();
        }
        return c;
    }
    int SkipField(int c) {
        c = SkipSpaces(c);
        while (c >= 0 && c != ' ' && c != '\n') {
            c = Get();
        }
        return SkipSpaces(c);
    }

    int fd;
    char buffer[512];
    size_t position = 0;
    size_t filled = 0;
};

bool ReadAt(int fd, void* out, size_t size, uint64_t offset) {
    return pread(fd, out, size, static_cast<off_t>(offset)) == static_cast<ssize_t>(size);
}

} // namespace

bool Sys_FindModule(uintptr_t address, char* path, size_t pathSize, uintptr_t* base) {
    MapsReader maps;
    mapping_t m;
    // A file's first mapping (offset 0) is where it is loaded; the file is known by its
    // device and inode, so no copy of its path is kept.
    bool haveFirst = false;
    mapping_t first;
    while (maps.Next(address, m, path, pathSize)) {
        if (m.offset == 0 && m.file) {
            first = m;
            haveFirst = true;
        }
        if (address < m.start || address >= m.end) {
            continue;
        }
        if (!m.file) {
            return false; // anonymous memory, the stack, the vdso
        }
        if (base != nullptr) {
            const bool sameFile = haveFirst && first.device == m.device && first.inode == m.inode;
            *base = sameFile ? first.start : m.start - m.offset;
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
            // A few symbols at a time: this may run on a small signal stack.
            constexpr uint64_t CHUNK = 16;
            Elf64_Sym chunk[CHUNK];
            const uint64_t count = symbols.sh_size / sizeof(Elf64_Sym);
            for (uint64_t first = 0; first < count; first += CHUNK) {
                const uint64_t inChunk = count - first < CHUNK ? count - first : CHUNK;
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
