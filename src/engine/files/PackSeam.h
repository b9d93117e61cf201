#pragma once
// The packs as the search path sees them. The pack code (archive reading, member index,
// checksums, the order of packs within a folder) lives in its own files; the search path
// only asks a mounted pack for a member and opens it. A pack mounter lists and opens the
// packs of one game folder; the file system puts them behind that folder's loose entry in
// the order the mounter gives (the first one is searched first).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class nuFile;

class fsSearchPack {
public:
    virtual ~fsSearchPack() = default;

    virtual const char* GetOSPath() const = 0;
    virtual uint32_t GetChecksum() const = 0;
    // The member with this game path (letter case, '\' against '/' and ':' against '/'
    // ignored): its uncompressed size and CRC-32; false when the pack has none.
    virtual bool FindMember(const char* relativePath, int32_t& size, int32_t& crc) = 0;
    // Opens the member for reading (a nuFile_InZip); null when it cannot be opened. Opens
    // on one pack never run at the same time.
    virtual nuFile* OpenMember(const char* relativePath) = 0;
    // One of the packs the game ships with, unchanged.
    virtual bool IsStockPack() const { return false; }

    // A file was read from it without the "no reference" search flag.
    bool wasReferenced = false;
};

// The packs of the game folder `folder` under `root` (whose folder is `folderOSPath`), in
// search order.
using fsPackMounter_t = std::function<std::vector<std::unique_ptr<fsSearchPack>>(
    const char* root, const char* folder, const char* folderOSPath)>;
