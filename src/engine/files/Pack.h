#pragma once
// Pk4 packs: zip archives of game content, read with minizip. A pack is opened and its
// central directory read once, into a member table hashed by name; a member is then found
// by hash and opened straight at its stored directory position, without walking the
// directory again. The search path that holds packs, and the file class that wraps an
// opened member, belong to the file-system service.
//
// Member names come from outside: a name that is not a portable path (one that would
// reach out of the game folder, or that the directory stores cut or with a zero byte
// inside) is left out of the member table with a developer warning, so no listing or
// look-up ever hands it out. The pack's checksum still covers every entry, as peers
// compute it.

#include <cstdint>
#include <memory>
#include <vector>

#include "corelib/Str.h"

struct addonInfo_t;
struct packFile_t;
class nuPackMemberReader;

// Hash buckets of a pack's member table.
constexpr int PACK_HASH_SIZE = 1024;
// The longest member name read from a central directory.
constexpr int PACK_MAX_MEMBER_NAME = 2048;

struct packMember_t {
    // The central-directory name lowered with the engine's case table, '\' turned into '/'.
    nuStr name;
    // Where the member's entry sits in the central directory (minizip's offset of it).
    int32_t centralPos = 0;
    // Uncompressed size.
    int32_t size = 0;
    // The CRC-32 that the central directory records.
    int32_t crc = 0;
    // The next member of the same hash bucket.
    packMember_t* next = nullptr;
};

struct pk4Pack_t {
    nuStr osPath;
    // minizip's handle of the parsed archive, open while the pack is.
    void* archive = nullptr;
    uint32_t checksum = 0;
    // Entries of the central directory, the ones left out of the table included.
    int32_t memberCount = 0;
    int32_t fileLength = 0;
    bool wasReferenced = false;
    // 0 not yet known, 1 holds "binary.conf", 2 does not.
    int32_t binaryState = 0;
    bool isAddon = false;
    bool addonSearchable = false;
    addonInfo_t* addonInfo = nullptr;
    // 0 not yet computed, 1 neutral, 2 always pure, 3 never pure.
    int32_t pureStatus = 0;
    bool appended = false;
    packMember_t* buckets[PACK_HASH_SIZE] = {};
    // The members in central-directory order; the buckets point into it.
    std::vector<packMember_t> members;
    // Entries left out of the table because their names are not portable.
    int32_t skippedMembers = 0;
    // The pack's file, open while the pack or one of its opened members is.
    std::shared_ptr<packFile_t> file;
};

// The member hash of a game-relative path: lower-cased with the engine's table, '\' as '/',
// the extension not hashed; in [0, PACK_HASH_SIZE).
int HashPackPath(const char* path);

// Opens and indexes the pack at an OS path; null, with a developer warning saying why,
// when the file cannot be opened or is not a readable pack.
pk4Pack_t* OpenPack(const char* osPath);
// Closes the archive and frees the record; null is ignored.
void ClosePack(pk4Pack_t* pack);

// The member of that game-relative path (letter case of a-z, '\' against '/' and ':'
// against '/' do not matter), or null. Of two members with one name, the later in the
// central directory.
const packMember_t* FindPackMember(const pk4Pack_t* pack, const char* relativePath);
// Opens a member for reading under the given relative path. The member reads the file the
// pack was indexed from, even when that file's name has since been replaced or removed. A
// pack that minizip no longer accepts is a fatal error; a member that cannot be reached or
// opened gives a developer warning and null.
std::unique_ptr<nuPackMemberReader> OpenPackMember(const pk4Pack_t* pack, const packMember_t* member,
                                                   const char* relativePath);

// The sort order of pack file names (negative: a first): numbered packs by width, widest
// first, then by number; other names case-insensitively, a numbered pack counting as
// "pak".
int ComparePackNames(const char* a, const char* b);
// True when the pack's OS path lies in a folder of that name, ignoring case.
bool PackIsInGameFolder(const pk4Pack_t* pack, const char* folder);
// True when the pack holds both files of the engine's own content pack.
bool IsOwnContentPack(const pk4Pack_t* pack);

// The rules that keep a pack of a game folder off the search path, for mounting a folder:
// before the pack is opened, by its name (game-code packs in "base"; one-digit numbered
// packs in "basevy" other than the three runtime packs), and once it is open, by its
// content (a copy of the engine's own content pack outside "basevy"). Each prints why the
// pack is skipped. osPath is the pack's path, name its file name.
bool PackIsSkippedByName(const char* gameFolder, const char* name, const char* osPath);
bool PackIsSkippedByContent(const pk4Pack_t* pack, const char* gameFolder);
