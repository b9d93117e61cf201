// Packs on the search path (see PackMount.h).

#include "engine/files/PackMount.h"

#include <algorithm>
#include <cstring>

#include "corelib/List.h"
#include "engine/files/File.h"
#include "engine/files/FileSystemLocal.h"
#include "engine/files/Pack.h"
#include "engine/files/PackMemberReader.h"
#include "platform/system/Paths.h"

namespace {

// The pack code's member reader as the pack-member file's source. The file keeps its own
// block and seek logic; the reader only inflates and restarts.
class packMemberSource_c final : public nuPackMemberSource {
public:
    explicit packMemberSource_c(std::unique_ptr<nuPackMemberReader> reader) : reader(std::move(reader)) {}

    int32_t ReadCurrent(void* buffer, int32_t length) override { return reader->Read(buffer, length); }
    int32_t TellCurrent() override { return reader->Tell(); }
    // A seek to the start closes the member and opens it again at its recorded entry.
    bool Reopen() override { return reader->Seek(0, FS_SEEK_SET) == 0; }

private:
    std::unique_ptr<nuPackMemberReader> reader;
};

// The runtime packs that ship in "basevy".
bool IsRuntimePackName(const char* osPath) {
    const char* slash = std::max(std::strrchr(osPath, '/'), std::strrchr(osPath, '\\'));
    const char* name = slash != nullptr ? slash + 1 : osPath;
    return nuStr::Icmp(name, "pak0.pk4") == 0 || nuStr::Icmp(name, "pak1.pk4") == 0 ||
           nuStr::Icmp(name, "pak2.pk4") == 0;
}

class pk4SearchPack_c final : public fsSearchPack {
public:
    explicit pk4SearchPack_c(pk4Pack_t* pack)
        : pack(pack), stock(PackIsInGameFolder(pack, "basevy") && IsRuntimePackName(pack->osPath.c_str())) {}
    ~pk4SearchPack_c() override { ClosePack(pack); }

    pk4SearchPack_c(const pk4SearchPack_c&) = delete;
    pk4SearchPack_c& operator=(const pk4SearchPack_c&) = delete;

    const char* GetOSPath() const override { return pack->osPath.c_str(); }
    uint32_t GetChecksum() const override { return pack->checksum; }
    bool FindMember(const char* relativePath, int32_t& size, int32_t& crc) override {
        const packMember_t* member = FindPackMember(pack, relativePath);
        if (member == nullptr) {
            return false;
        }
        size = member->size;
        crc = member->crc;
        return true;
    }
    nuFile* OpenMember(const char* relativePath) override {
        return OpenPackMemberFile(pack, FindPackMember(pack, relativePath), relativePath);
    }
    bool IsStockPack() const override { return stock; }

private:
    pk4Pack_t* pack;
    bool stock;
};

} // namespace

nuFile* OpenPackMemberFile(const pk4Pack_t* pack, const packMember_t* member, const char* relativePath) {
    std::unique_ptr<nuPackMemberReader> reader = OpenPackMember(pack, member, relativePath);
    if (reader == nullptr) {
        return nullptr;
    }
    const nuStr name = reader->GetName();
    const nuStr fullPath = reader->GetFullPath();
    const int32_t centralPos = reader->CentralPos();
    const int32_t size = reader->Length();
    const int32_t checksum = static_cast<int32_t>(reader->GetPackValue());
    const int32_t crc = static_cast<int32_t>(reader->Crc());
    return new nuFile_InZip(name.c_str(), fullPath.c_str(),
                            std::make_unique<packMemberSource_c>(std::move(reader)), centralPos, size,
                            checksum, crc);
}

std::unique_ptr<fsSearchPack> MakeSearchPack(pk4Pack_t* pack) {
    if (pack == nullptr) {
        return nullptr;
    }
    return std::make_unique<pk4SearchPack_c>(pack);
}

std::vector<std::unique_ptr<fsSearchPack>> MountFolderPacks(const char*, const char* folder,
                                                            const char* folderOSPath) {
    std::vector<std::unique_ptr<fsSearchPack>> packs;
    if (folder == nullptr || folderOSPath == nullptr || folderOSPath[0] == '\0') {
        return packs;
    }
    nuStr folderPath = folderOSPath;
    while (folderPath.Length() > 1 &&
           (folderPath[folderPath.Length() - 1] == '/' || folderPath[folderPath.Length() - 1] == '\\')) {
        folderPath = folderPath.MidCopy(0, folderPath.Length() - 1);
    }
    nuStrList names;
    if (Sys_ListFiles(folderPath.c_str(), ".pk4", names) <= 0) {
        return packs;
    }
    if (fs_debug.GetBool()) {
        nuLib::Printf("Found %d pk4 file(s) in %s\n", names.Num(), folderPath.c_str());
    }
    std::vector<nuStr> sorted;
    for (int i = 0; i < names.Num(); i++) {
        sorted.push_back(names[i]);
    }
    std::sort(sorted.begin(), sorted.end(),
              [](const nuStr& a, const nuStr& b) { return ComparePackNames(a.c_str(), b.c_str()) < 0; });
    for (const nuStr& name : sorted) {
        nuStr osPath = folderPath;
        osPath += "/";
        osPath += name;
        if (PackIsSkippedByName(folder, name.c_str(), osPath.c_str())) {
            continue;
        }
        pk4Pack_t* pack = OpenPack(osPath.c_str());
        if (pack == nullptr) {
            continue;
        }
        if (PackIsSkippedByContent(pack, folder)) {
            ClosePack(pack);
            continue;
        }
        packs.push_back(MakeSearchPack(pack));
    }
    // Each pack goes in right behind its folder, so the last in name order is searched first.
    std::reverse(packs.begin(), packs.end());
    return packs;
}
