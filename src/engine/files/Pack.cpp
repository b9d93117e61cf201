// Opening and indexing pk4 packs, finding and opening their members, and the order and
// folder tests of pack names. Every failure of a pack file is a developer warning and a
// pack that is not mounted; nothing in a damaged or hostile archive may do more.

#include "engine/files/Pack.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <unzip.h>

#include "corelib/Lib.h"
#include "corelib/hash/Checksum.h"
#include "engine/Common.h"
#include "engine/files/PackMemberReader.h"
#include "engine/files/PackStream.h"
#include "engine/files/PortablePath.h"

namespace {

// The smallest central-directory entry: a record with no name, extra field or comment.
constexpr int64_t MIN_CENTRAL_ENTRY = 46;
constexpr int DIRECTORY_WINDOW = 65536;

void PackWarning(const char* fmt, ...) NU_PRINTF_FORMAT(1, 2);
void PackWarning(const char* fmt, ...) {
    char text[2048];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->DWarning("%s", text);
    }
}

const char* FileNamePart(const char* path) {
    const char* name = path;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') {
            name = p + 1;
        }
    }
    return name;
}

// The game-path comparison: a-z fold to upper case, '\' and ':' count as '/'.
bool PackPathsDiffer(const char* a, const char* b) {
    const auto fold = [](unsigned char c) -> unsigned char {
        if (c >= 'a' && c <= 'z') {
            return static_cast<unsigned char>(c - 'a' + 'A');
        }
        return c == '\\' || c == ':' ? '/' : c;
    };
    for (;; ++a, ++b) {
        const unsigned char ca = fold(static_cast<unsigned char>(*a));
        const unsigned char cb = fold(static_cast<unsigned char>(*b));
        if (ca != cb) {
            return true;
        }
        if (ca == '\0') {
            return false;
        }
    }
}

void FreePack(pk4Pack_t* pack) {
    if (pack->archive != nullptr) {
        unzClose(pack->archive);
    }
    delete pack;
}

// The pack's file, open, with its length accepted; null after the warning.
std::shared_ptr<packFile_t> OpenPackFile(const char* osPath) {
    std::shared_ptr<packFile_t> file = PackFile_Open(osPath);
    if (file == nullptr) {
        PackWarning("Could not open pk4 '%s': %s", osPath, std::strerror(errno));
        return nullptr;
    }
    const int64_t length = PackFile_Length(*file);
    if (length < 0) {
        PackWarning("Could not seek pk4 '%s': %s", osPath, std::strerror(errno));
        return nullptr;
    }
    // Anything past 2 GB is refused whole: cutting the length to 32 bits could leave a
    // small positive number that looks like a pack.
    if (length > INT32_MAX) {
        PackWarning("PK4 '%s' is too large for the legacy file interface", osPath);
        return nullptr;
    }
    PackFile_CacheTail(*file);
    return file;
}

// Reads entry `index`, the current one, into the table. False after the warning when the
// pack has to be refused.
bool ReadMember(pk4Pack_t* pack, int index, std::vector<byte>& checksumInput) {
    const char* osPath = pack->osPath.c_str();
    unz_file_info64 info;
    char name[PACK_MAX_MEMBER_NAME + 1];
    if (unzGetCurrentFileInfo64(pack->archive, &info, name, PACK_MAX_MEMBER_NAME, nullptr, 0, nullptr, 0) !=
        UNZ_OK) {
        PackWarning("Could not read file %d from pk4 central directory '%s'", index, osPath);
        return false;
    }
    // minizip leaves a name that fills the buffer unterminated.
    const int nameLength = static_cast<int>(std::min<uLong>(info.size_filename, PACK_MAX_MEMBER_NAME));
    name[nameLength] = '\0';
    if (info.uncompressed_size > static_cast<ZPOS64_T>(INT32_MAX)) {
        PackWarning("File %d in pk4 '%s' is too large for the legacy file interface", index, osPath);
        return false;
    }
    if (info.uncompressed_size > 0) {
        const uint32_t crc = static_cast<uint32_t>(info.crc);
        for (int shift = 0; shift < 32; shift += 8) {
            checksumInput.push_back(static_cast<byte>(crc >> shift));
        }
    }
    const ZPOS64_T position = unzGetOffset64(pack->archive);
    if (position == 0 || position > static_cast<ZPOS64_T>(INT32_MAX)) {
        PackWarning("Invalid file %d position in pk4 central directory '%s'", index, osPath);
        return false;
    }

    // Lowered and with '/' separators in place; the name may hold zero bytes until the
    // portable-path rule has refused them.
    for (int i = 0; i < nameLength; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const byte lower = nuStr::LowerCaseTable[c];
        name[i] = c == '\\' ? '/' : lower != 0 ? static_cast<char>(lower) : static_cast<char>(c);
    }
    // A folder entry ends in '/'; its name without that is what must be portable. A name
    // the buffer cut is refused too: it would alias a shorter one.
    int checkedLength = nameLength;
    if (checkedLength > 1 && name[checkedLength - 1] == '/') {
        --checkedLength;
    }
    const char* reason = nullptr;
    if (info.size_filename > PACK_MAX_MEMBER_NAME) {
        reason = "path is too long";
    } else {
        FS_ValidatePortablePath(name, checkedLength, &reason);
    }
    if (reason != nullptr) {
        PackWarning("Ignoring file %d '%s' in pk4 '%s': %s", index, name, osPath, reason);
        ++pack->skippedMembers;
        return true;
    }
    packMember_t member;
    member.name = name;
    member.centralPos = static_cast<int32_t>(position);
    member.size = static_cast<int32_t>(info.uncompressed_size);
    member.crc = static_cast<int32_t>(static_cast<uint32_t>(info.crc));
    pack->members.push_back(member);
    return true;
}

} // namespace

int HashPackPath(const char* path) {
    uint32_t hash = 0;
    for (int i = 0; path != nullptr && path[i] != '\0' && path[i] != '.'; ++i) {
        unsigned char c = static_cast<unsigned char>(path[i]);
        if (c == '\\') {
            c = '/';
        }
        const byte lower = nuStr::LowerCaseTable[c];
        if (lower != 0) {
            c = lower;
        }
        hash += static_cast<uint32_t>(c) * static_cast<uint32_t>(i + 119);
    }
    return static_cast<int>(hash & (PACK_HASH_SIZE - 1));
}

pk4Pack_t* OpenPack(const char* osPath) {
    if (osPath == nullptr || osPath[0] == '\0') {
        PackWarning("Could not open pk4 '%s': %s", "", std::strerror(ENOENT));
        return nullptr;
    }
    std::shared_ptr<packFile_t> file = OpenPackFile(osPath);
    if (file == nullptr) {
        return nullptr;
    }
    const int64_t fileLength = PackFile_Length(*file);
    // The directory walk reads through a large window: minizip seeks before every entry.
    unzFile archive = PackFile_OpenArchive(file, DIRECTORY_WINDOW);
    if (archive == nullptr) {
        PackWarning("Could not open pk4 zip '%s'", osPath);
        return nullptr;
    }
    unz_global_info64 global;
    if (unzGetGlobalInfo64(archive, &global) != UNZ_OK) {
        PackWarning("Could not read pk4 central directory '%s'", osPath);
        unzClose(archive);
        return nullptr;
    }
    if (global.number_entry > static_cast<ZPOS64_T>(INT32_MAX)) {
        PackWarning("PK4 '%s' has too many files", osPath);
        unzClose(archive);
        return nullptr;
    }

    pk4Pack_t* pack = new pk4Pack_t;
    pack->osPath = osPath;
    pack->archive = archive;
    pack->file = file;
    pack->memberCount = static_cast<int32_t>(global.number_entry);
    pack->fileLength = static_cast<int32_t>(fileLength);
    // The count comes from the file: reserve no more than the file can hold entries, so a
    // few damaged bytes cannot ask for gigabytes.
    pack->members.reserve(
        static_cast<size_t>(std::min<int64_t>(pack->memberCount, fileLength / MIN_CENTRAL_ENTRY)));

    std::vector<byte> checksumInput;
    if (pack->memberCount > 0 && unzGoToFirstFile(archive) != UNZ_OK) {
        PackWarning("Could not read file %d from pk4 central directory '%s'", 0, osPath);
        FreePack(pack);
        return nullptr;
    }
    for (int i = 0; i < pack->memberCount; ++i) {
        if (!ReadMember(pack, i, checksumInput)) {
            FreePack(pack);
            return nullptr;
        }
        if (i + 1 < pack->memberCount && unzGoToNextFile(archive) != UNZ_OK) {
            PackWarning("Could not advance pk4 central directory '%s'", osPath);
            FreePack(pack);
            return nullptr;
        }
    }
    // Chained once the table stops growing; each member goes to the front of its bucket,
    // so the later of two equal names is found first.
    for (packMember_t& member : pack->members) {
        const int hash = HashPackPath(member.name.c_str());
        member.next = pack->buckets[hash];
        pack->buckets[hash] = &member;
    }
    // The add-on description is read by the add-on code once the pack is mounted.
    pack->isAddon = FindPackMember(pack, "addon.conf") != nullptr;
    pack->checksum = MD4_Checksum(checksumInput.data(), static_cast<int>(checksumInput.size()));
    return pack;
}

void ClosePack(pk4Pack_t* pack) {
    if (pack != nullptr) {
        FreePack(pack);
    }
}

const packMember_t* FindPackMember(const pk4Pack_t* pack, const char* relativePath) {
    if (pack == nullptr || relativePath == nullptr) {
        return nullptr;
    }
    for (const packMember_t* member = pack->buckets[HashPackPath(relativePath)]; member != nullptr;
         member = member->next) {
        if (!PackPathsDiffer(member->name.c_str(), relativePath)) {
            return member;
        }
    }
    return nullptr;
}

int ComparePackNames(const char* a, const char* b) {
    int numberA = 0;
    int digitsA = 0;
    int numberB = 0;
    int digitsB = 0;
    const bool numberedA = FS_ParsePakNumber(FileNamePart(a), &numberA, &digitsA);
    const bool numberedB = FS_ParsePakNumber(FileNamePart(b), &numberB, &digitsB);
    if (numberedA && numberedB) {
        if (digitsA != digitsB) {
            return digitsA > digitsB ? -1 : 1;
        }
        if (numberA != numberB) {
            return numberA < numberB ? -1 : 1;
        }
        return nuStr::Icmp(a, b);
    }
    if (numberedA) {
        const int order = nuStr::Icmp("pak", b);
        return order != 0 ? order : -1;
    }
    if (numberedB) {
        const int order = nuStr::Icmp(a, "pak");
        return order != 0 ? order : 1;
    }
    return nuStr::Icmp(a, b);
}

bool PackIsInGameFolder(const pk4Pack_t* pack, const char* folder) {
    if (pack == nullptr || folder == nullptr || folder[0] == '\0') {
        return false;
    }
    nuStr path = pack->osPath;
    path.BackSlashesToSlashes();
    path.ToLower();
    nuStr inner = "/";
    inner += folder;
    inner += "/";
    inner.ToLower();
    if (path.Find(inner.c_str()) >= 0) {
        return true;
    }
    const int folderLength = static_cast<int>(std::strlen(folder));
    return nuStr::Icmpn(pack->osPath.c_str(), folder, folderLength) == 0 &&
           (pack->osPath[folderLength] == '/' || pack->osPath[folderLength] == '\\');
}

bool IsOwnContentPack(const pk4Pack_t* pack) {
    return FindPackMember(pack, "brannoc_defaults.cfg") != nullptr &&
           FindPackMember(pack, "strings/english_brannoc.lang") != nullptr;
}

bool PackIsSkippedByName(const char* gameFolder, const char* name, const char* osPath) {
    if (gameFolder == nullptr || name == nullptr) {
        return false;
    }
    if (std::strcmp(gameFolder, "base") == 0 && FS_IsGameCodePak(name)) {
        nuLib::Printf("Ignoring unneeded game binary pk4 %s\n", osPath);
        return true;
    }
    int number = 0;
    int digits = 0;
    if (std::strcmp(gameFolder, "basevy") == 0 && FS_ParsePakNumber(name, &number, &digits) && digits == 1 &&
        nuStr::Icmp(name, "pak0.pk4") != 0 && nuStr::Icmp(name, "pak1.pk4") != 0 &&
        nuStr::Icmp(name, "pak2.pk4") != 0) {
        PackWarning(
            "Ignoring %s: this version of Kelvanor does not use it. It was left by another release and can "
            "be deleted.",
            osPath);
        return true;
    }
    return false;
}

bool PackIsSkippedByContent(const pk4Pack_t* pack, const char* gameFolder) {
    if (pack == nullptr || gameFolder == nullptr || std::strcmp(gameFolder, "basevy") == 0) {
        return false;
    }
    int digits = 0;
    if (FS_ParsePakNumber(FileNamePart(pack->osPath.c_str()), nullptr, &digits) && digits == 1 &&
        IsOwnContentPack(pack)) {
        PackWarning(
            "Ignoring %s: it is a copy of Brannoc's own content pack, which belongs only in the %s folder. "
            "It can be deleted.",
            pack->osPath.c_str(), "basevy");
        return true;
    }
    return false;
}
