// Pk4 packs as installations, mods and downloads ship them: zip archives whose directory,
// names and data may be damaged or hostile.
//
// Input: one mode byte. Mode bit 0 clear: the rest is the archive's bytes as they stand.
// Bit 0 set: the rest describes an archive that minizip's writer makes (entries of a flag
// byte, a name and data, each name and data ended by a zero byte), then damages to its
// bytes (a cut, then byte replacements at positions taken modulo its size), so the
// mutations land in well-formed archives as often as in noise.
//
// The pack is opened from memory through its own file descriptor. A pack either is refused
// with a developer warning or holds together: every entry is either in the member table
// under a portable name or counted as left out, every member is found by its own name,
// and no member reads more bytes than its size. An archive the writer made and nothing
// damaged must open, and each member must read back exactly its size with its recorded
// CRC.

#include <sys/mman.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "PackFixture.h"
#include "engine/files/Pack.h"
#include "engine/files/PackMemberReader.h"
#include "engine/files/PortablePath.h"

namespace {

constexpr int MAX_ENTRIES = 12;
constexpr int MAX_DAMAGES = 8;
constexpr int MAX_MEMBERS_READ = 8;
// A damaged directory may claim any size up to 2 GB; read no more than this of a member.
constexpr int32_t MAX_READ = 1 << 20;

std::string DescribedArchive(FuzzInput& in, const std::string& path, bool& damaged) {
    std::vector<packEntry_t> entries;
    const int count = in.Pick(MAX_ENTRIES + 1);
    for (int i = 0; i < count; ++i) {
        packEntry_t entry;
        entry.stored = in.Bool();
        entry.name = in.Until('\0');
        entry.data = in.Until('\0');
        entries.push_back(entry);
    }
    const int damages = in.Pick(MAX_DAMAGES + 1);
    const uint16_t cut = in.U16();
    // minizip finds no end record at the very start of a file, so an archive of no
    // entries never opens; it counts as damaged.
    damaged = entries.empty();
    if (!WritePackFile(path, entries)) {
        damaged = true; // nothing usable was written
        return std::string();
    }
    std::string bytes = ReadWholeFile(path);
    if (cut != 0 && cut < bytes.size()) {
        bytes.resize(bytes.size() - cut);
        damaged = true;
    }
    for (int i = 0; i < damages && !bytes.empty(); ++i) {
        const uint32_t at = in.U32() % bytes.size();
        bytes[at] = static_cast<char>(in.Byte());
        damaged = true;
    }
    return bytes;
}

void CheckPack(const pk4Pack_t* pack, bool intact) {
    FUZZ_CHECK(static_cast<int64_t>(pack->members.size()) + pack->skippedMembers == pack->memberCount,
               "members " + std::to_string(pack->members.size()) + " skipped " +
                   std::to_string(pack->skippedMembers) + " of " + std::to_string(pack->memberCount));
    for (const packMember_t& member : pack->members) {
        int length = member.name.Length();
        if (length > 1 && member.name[length - 1] == '/') {
            --length;
        }
        const char* reason = nullptr;
        FUZZ_CHECK(FS_ValidatePortablePath(member.name.c_str(), length, &reason),
                   "member " + FuzzQuote(member.name.c_str()) + ": " + reason);
        const packMember_t* found = FindPackMember(pack, member.name.c_str());
        FUZZ_CHECK(found != nullptr, "member " + FuzzQuote(member.name.c_str()) + " not found by its name");
        FUZZ_CHECK(member.size >= 0, "negative size");
    }
    for (size_t i = 0; i < pack->members.size() && i < MAX_MEMBERS_READ; ++i) {
        const packMember_t& member = pack->members[i];
        auto reader = OpenPackMember(pack, &member, member.name.c_str());
        if (reader == nullptr) {
            FUZZ_CHECK(!intact, "intact member " + FuzzQuote(member.name.c_str()) + " did not open");
            continue;
        }
        std::string data(static_cast<size_t>(std::min(member.size, MAX_READ)) + 64, '\0');
        const int32_t read = reader->Read(data.data(), static_cast<int32_t>(data.size()));
        FUZZ_CHECK(read <= member.size,
                   "read " + std::to_string(read) + " of " + std::to_string(member.size));
        if (intact && member.size < MAX_READ) {
            FUZZ_CHECK(read == member.size || (member.size == 0 && read == 0),
                       "intact member read " + std::to_string(read) + " of " + std::to_string(member.size));
            const uint32_t crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(data.data()),
                                                             static_cast<uInt>(read > 0 ? read : 0)));
            FUZZ_CHECK(crc == static_cast<uint32_t>(member.crc), "intact member's CRC differs");
        }
        if (reader->Seek(member.size / 2, FS_SEEK_SET) == 0) {
            FUZZ_CHECK(reader->Tell() == member.size / 2, "Tell after Seek");
        }
        reader->Seek(1, FS_SEEK_END);
        reader->Read(data.data(), 16);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();

    TestHost host;
    const int fd = memfd_create("fuzz-pack", 0);
    if (fd < 0) {
        return 0;
    }
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    bool damaged = false;
    std::string bytes;
    if ((mode & 1) != 0) {
        bytes = DescribedArchive(in, path, damaged);
    } else {
        bytes.assign(in.Rest(), in.Left());
        damaged = true;
    }
    // Written through the descriptor itself: the writer's stream may have left the file
    // longer than what now goes in.
    if (ftruncate(fd, 0) == 0 &&
        pwrite(fd, bytes.data(), bytes.size(), 0) == static_cast<ssize_t>(bytes.size())) {
        FuzzGuard([&] {
            pk4Pack_t* pack = OpenPack(path.c_str());
            if (pack == nullptr) {
                FUZZ_CHECK(damaged,
                           "an intact archive was refused: " + (host.common.developerWarnings.empty()
                                                                    ? std::string("(no warning)")
                                                                    : host.common.developerWarnings.back()));
                FUZZ_CHECK(!host.common.developerWarnings.empty(), "a pack refused without a warning");
                return;
            }
            CheckPack(pack, !damaged);
            ClosePack(pack);
        });
    }
    close(fd);
    return 0;
}
