// Opening files: the search of the search path, operating-system opens that find the
// letter case on case-sensitive disks, and the opens for writing and appending under a
// root. Game paths never lead outside the folder searched or the root written to, not even
// through a link.

#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "corelib/List.h"
#include "engine/Common.h"
#include "engine/files/FileSystemLocal.h"
#include "engine/files/PathSeam.h"
#include "engine/files/PortablePath.h"
#include "platform/system/Paths.h"

namespace {

int32_t StreamLength(FILE* stream) {
    const int64_t length = Sys_OpenFileLength(stream);
    return length < 0 ? 0 : length > INT_MAX ? INT_MAX : static_cast<int32_t>(length);
}

void DWarning(const char* fmt, const char* a, const char* b = "") {
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->DWarning(fmt, a, b);
    }
}

// Splits "folder/name" at its last separator.
void SplitPath(const nuStr& path, nuStr& folder, nuStr& name) {
    const int slash = path.FindLast('/');
    if (slash < 0) {
        folder.Empty();
        name = path;
        return;
    }
    folder = path.MidCopy(0, slash);
    name = path.MidCopy(slash + 1, path.Length() - slash - 1);
}

} // namespace

//
// Path safety
//

bool nuFileSystemLocal::IsSafeRelativePath(const char* relativePath, const char** reason) const {
    if (!FS_ValidatePortablePath(relativePath, reason)) {
        return false;
    }
    const int length = static_cast<int>(std::strlen(relativePath));
    if (length > MAX_RELATIVE_PATH) {
        *reason = "path is too long";
        return false;
    }
    int segment = 0;
    for (int i = 0; i <= length; i++) {
        if (relativePath[i] == '/' || relativePath[i] == '\0') {
            if (segment > MAX_SEGMENT) {
                *reason = "path segment is too long";
                return false;
            }
            segment = 0;
        } else {
            segment++;
        }
    }
    return true;
}

bool nuFileSystemLocal::StaysInside(const char* root, const char* osPath) {
    struct stat info;
    if (stat(root, &info) != 0 && errno == ENOENT) {
        // A root that does not exist yet holds no links to follow; the write creates it.
        return true;
    }
    return FS_OSPathIsUnderRoot(root, osPath);
}

//
// Operating-system opens
//

FILE* nuFileSystemLocal::FopenResolvingCase(const char* osPath, const char* mode, nuStr* correctedName) {
    nuStr folder;
    nuStr name;
    FILE* stream = std::fopen(osPath, mode);
    if (stream != nullptr || !fs_caseSensitiveOS.GetBool()) {
        if (correctedName != nullptr) {
            SplitPath(osPath, folder, name);
            *correctedName = name;
        }
        return stream;
    }

    nuStr resolved;
    if (fsPathSeam::ResolveCaseInsensitiveOSPath(osPath, resolved, true, fs_debug.GetBool())) {
        stream = std::fopen(resolved.c_str(), mode);
        if (stream != nullptr) {
            if (correctedName != nullptr) {
                SplitPath(resolved, folder, name);
                *correctedName = name;
            }
            if (fs_debug.GetBool()) {
                nuLib::Printf("nuFileSystemLocal::OpenFileRead: changed %s to %s\n", osPath,
                              resolved.c_str());
            }
            return stream;
        }
        DWarning(
            "nuFileSystemLocal::OpenFileRead: fs_caseSensitiveOS 1 resolved %s to %s but could not open it",
            osPath, resolved.c_str());
    }

    // The folder as found on disk, then its files compared ignoring case.
    SplitPath(osPath, folder, name);
    nuStr resolvedFolder;
    if (!folder.IsEmpty() &&
        fsPathSeam::ResolveCaseInsensitiveOSPath(folder.c_str(), resolvedFolder, false, false)) {
        folder = resolvedFolder;
    }
    nuStrList files;
    if (Sys_ListFiles(folder.IsEmpty() ? "." : folder.c_str(), "", files) == -1) {
        return nullptr;
    }
    for (int i = 0; i < files.Num(); i++) {
        if (files[i].Icmp(name.c_str()) != 0) {
            continue;
        }
        nuStr candidate = folder;
        candidate.AppendPath(files[i].c_str());
        stream = std::fopen(candidate.c_str(), mode);
        if (stream != nullptr) {
            if (correctedName != nullptr) {
                *correctedName = files[i];
            }
            if (fs_debug.GetBool()) {
                nuLib::Printf("nuFileSystemLocal::OpenFileRead: changed %s to %s\n", osPath,
                              candidate.c_str());
            }
            return stream;
        }
        DWarning("nuFileSystemLocal::OpenFileRead: fs_caseSensitiveOS 1 could not open %s",
                 candidate.c_str());
    }
    return nullptr;
}

FILE* nuFileSystemLocal::FopenCorrectingName(nuStr& osPath, const char* mode) {
    nuStr corrected;
    FILE* stream = FopenResolvingCase(osPath.c_str(), mode, &corrected);
    if (stream == nullptr) {
        return nullptr;
    }
    // The folder part may differ in case as well: take the path the stream really has.
    nuStr resolved;
    nuStr folder;
    nuStr name;
    SplitPath(osPath, folder, name);
    if (fs_caseSensitiveOS.GetBool() && !folder.IsEmpty() &&
        fsPathSeam::ResolveCaseInsensitiveOSPath(folder.c_str(), resolved, false, false)) {
        folder = resolved;
    }
    osPath = folder;
    osPath.AppendPath(corrected.c_str());
    return stream;
}

//
// The search
//

void nuFileSystemLocal::RecordAssetName(const char* relativePath) {
    if (assetLogging == 0 || relativePath[0] == '\0') {
        return;
    }
    for (const std::string& name : assetList) {
        if (name == relativePath) {
            return;
        }
    }
    assetList.emplace_back(relativePath);
}

nuFile* nuFileSystemLocal::OpenFileRead(const char* relativePath, int searchFlags, fsSearchPack** foundInPack,
                                        bool allowCopyFiles, const char* gameFolderFilter,
                                        memberQuery_t* query) {
    (void)allowCopyFiles;
    CheckInitialized();
    if (relativePath == nullptr) {
        nuLib::FatalError("nuFileSystemLocal::OpenFileRead: NULL 'relativePath' parameter passed\n");
        return nullptr;
    }
    if (foundInPack != nullptr) {
        *foundInPack = nullptr;
    }
    if (query != nullptr) {
        *query = memberQuery_t{};
    }
    if (relativePath[0] == '/' || relativePath[0] == '\\') {
        relativePath++;
    }
    // Nothing reads above its folder, and nothing names a drive.
    if (relativePath[0] == '\0' || std::strstr(relativePath, "..") != nullptr ||
        std::strstr(relativePath, "::") != nullptr || std::strlen(relativePath) > MAX_RELATIVE_PATH) {
        return nullptr;
    }

    // The Sorvath's content never supplies the menus the engine itself relies on.
    bool skipSorvath = false;
    if (fs_sorvathActive.GetBool()) {
        const char* const ownFiles[] = {"default.cfg", "guis/mainmenu.gui", "guis/arena_menu.gui",
                                        "guis/campaign_menu.gui"};
        for (const char* own : ownFiles) {
            skipSorvath = skipSorvath || nuStr::Icmp(relativePath, own) == 0;
        }
        skipSorvath = skipSorvath || nuStr::Icmpn(relativePath, "guis/menu/", 10) == 0;
    }
    const bool filtered = gameFolderFilter != nullptr && gameFolderFilter[0] != '\0';
    auto packInFolder = [](const fsSearchPack& pack, const char* folder) {
        nuStr path = pack.GetOSPath();
        path.BackSlashesToSlashes();
        path.ToLower();
        nuStr wanted = folder;
        wanted.ToLower();
        return path.Find(("/" + wanted + "/").c_str()) >= 0 || path.IcmpPrefix((wanted + "/").c_str()) == 0;
    };

    for (searchEntry_t& entry : searchPath) {
        if (entry.dir != nullptr) {
            if ((searchFlags & FSFLAG_SEARCH_DIRS) == 0) {
                continue;
            }
            const looseFolder_t& dir = *entry.dir;
            if (filtered && dir.folder != gameFolderFilter) {
                continue;
            }
            if (skipSorvath && dir.folder.Icmp("k9xbase") == 0) {
                continue;
            }
            nuStr osPath = fsPathSeam::BuildOSPath(dir.root.c_str(), dir.folder.c_str(), relativePath,
                                                   fs_caseSensitiveOS.GetBool());
            FILE* stream = FopenCorrectingName(osPath, "rb");
            if (stream == nullptr) {
                continue;
            }
            const nuStr folderPath = fsPathSeam::BuildOSPath(dir.root.c_str(), dir.folder.c_str(), "", false);
            if (!StaysInside(folderPath.c_str(), osPath.c_str())) {
                // A link inside the folder that points out of it is not content of it.
                std::fclose(stream);
                DWarning("nuFileSystemLocal::OpenFileRead: refusing %s: it leads outside %s", osPath.c_str(),
                         folderPath.c_str());
                continue;
            }
            nuFile_Permanent* file = new nuFile_Permanent();
            file->Attach(relativePath, osPath.c_str(), FS_READ, stream, StreamLength(stream), false);
            if (fs_debug.GetBool()) {
                nuLib::Printf("nuFileSystem::OpenFileRead: %s (found in '%s/%s')\n", relativePath,
                              dir.root.c_str(), dir.folder.c_str());
            }
            RecordAssetName(relativePath);
            return file;
        }

        if ((searchFlags & FSFLAG_SEARCH_PAKS) == 0) {
            continue;
        }
        fsSearchPack& pack = *entry.pack;
        if (filtered && !packInFolder(pack, gameFolderFilter)) {
            continue;
        }
        if (skipSorvath && packInFolder(pack, "k9xbase")) {
            continue;
        }
        int32_t size = 0;
        int32_t crc = 0;
        if (!pack.FindMember(relativePath, size, crc)) {
            continue;
        }
        nuFile* file = nullptr;
        if (query == nullptr) {
            file = pack.OpenMember(relativePath);
            if (file == nullptr) {
                continue;
            }
        }
        if (foundInPack != nullptr) {
            *foundInPack = &pack;
        }
        if (!pack.wasReferenced && (searchFlags & FSFLAG_PURE_NOREF) == 0) {
            pack.wasReferenced = true;
            if (fs_debug.GetBool()) {
                nuLib::Printf("nuFileSystem::OpenFileRead: %s -> adding %s to referenced paks\n",
                              relativePath, pack.GetOSPath());
            }
        }
        if (fs_debug.GetBool()) {
            nuLib::Printf("nuFileSystem::OpenFileRead: %s (found in '%s')\n", relativePath, pack.GetOSPath());
        }
        RecordAssetName(relativePath);
        if (query != nullptr) {
            *query = memberQuery_t{true, size, crc};
            return nullptr;
        }
        return file;
    }

    if ((searchFlags & FSFLAG_SEARCH_ADDONS) != 0) {
        for (searchEntry_t& entry : addonPacks) {
            int32_t size = 0;
            int32_t crc = 0;
            if (entry.pack == nullptr || !entry.pack->FindMember(relativePath, size, crc)) {
                continue;
            }
            if (query != nullptr) {
                *query = memberQuery_t{true, size, crc};
                return nullptr;
            }
            if (nuFile* file = entry.pack->OpenMember(relativePath)) {
                if (foundInPack != nullptr) {
                    *foundInPack = entry.pack.get();
                }
                if (fs_debug.GetBool()) {
                    nuLib::Printf("nuFileSystem::OpenFileRead: %s (found in addon pk4 '%s')\n", relativePath,
                                  entry.pack->GetOSPath());
                }
                RecordAssetName(relativePath);
                return file;
            }
        }
    }

    if (fs_debug.GetBool()) {
        nuLib::Printf("Can't find %s\n", relativePath);
    }
    return nullptr;
}

nuFile* nuFileSystemLocal::OpenFileReadSearch3(const char* relativePath, int allowCopy, const char* gameDir) {
    return OpenFileRead(relativePath, FSFLAG_SEARCH_DIRS | FSFLAG_SEARCH_PAKS, nullptr, allowCopy != 0,
                        gameDir);
}

nuFile* nuFileSystemLocal::OpenFileReadSearch2(const char* relativePath, int allowCopy, const char* gameDir) {
    return OpenFileRead(relativePath, FSFLAG_SEARCH_PAKS, nullptr, allowCopy != 0, gameDir);
}

bool nuFileSystemLocal::FileIsInPAK(const char* relativePath) {
    CheckInitialized();
    if (relativePath == nullptr) {
        nuLib::FatalError("nuFileSystemLocal::FileIsInPAK: NULL 'relativePath' parameter passed\n");
        return false;
    }
    if (relativePath[0] == '/' || relativePath[0] == '\\') {
        relativePath++;
    }
    if (std::strstr(relativePath, "..") != nullptr || std::strstr(relativePath, "::") != nullptr) {
        return false;
    }
    for (searchEntry_t& entry : searchPath) {
        int32_t size = 0;
        int32_t crc = 0;
        if (entry.pack != nullptr && entry.pack->FindMember(relativePath, size, crc)) {
            return true;
        }
    }
    return false;
}

int nuFileSystemLocal::ClassifyFileSource(const char* relativePath) {
    if (!IsInitialized() || relativePath == nullptr || relativePath[0] == '\0') {
        return 0;
    }
    fsSearchPack* pack = nullptr;
    memberQuery_t query;
    nuFile* file = OpenFileRead(relativePath, FSFLAG_SEARCH_DIRS | FSFLAG_SEARCH_PAKS | FSFLAG_PURE_NOREF,
                                &pack, false, nullptr, &query);
    if (file != nullptr) {
        CloseFile(file);
        return 2;
    }
    if (!query.found) {
        return 0;
    }
    return pack != nullptr && pack->IsStockPack() ? 1 : 2;
}

//
// Writing under a root
//

FILE* nuFileSystemLocal::OpenWritable(const char* caller, const char* relativePath,
                                      const char* rootVariableName, const char* mode, nuStr& osPath) {
    const char* reason = nullptr;
    if (!IsSafeRelativePath(relativePath, &reason)) {
        if (nuLib::hostCommon != nullptr) {
            nuLib::hostCommon->DWarning("nuFileSystemLocal::%s: refusing unsafe relative path (%s)", caller,
                                        reason);
        }
        return nullptr;
    }
    const nuStr root = RootValue(rootVariableName);
    osPath = fsPathSeam::BuildOSPath(root.c_str(), activeGameFolder.c_str(), relativePath,
                                     fs_caseSensitiveOS.GetBool());
    if (!StaysInside(root.c_str(), osPath.c_str())) {
        if (nuLib::hostCommon != nullptr) {
            nuLib::hostCommon->DWarning("nuFileSystemLocal::%s: refusing unsafe relative path (%s)", caller,
                                        "path leads outside its root through a link");
        }
        return nullptr;
    }
    fsPathSeam::CreateOSPath(osPath.c_str());
    return FopenResolvingCase(osPath.c_str(), mode, nullptr);
}

nuFile* nuFileSystemLocal::OpenFileWrite(const char* relativePath, const char* basePath) {
    CheckInitialized();
    if (fs_debug.GetBool()) {
        nuLib::Printf("nuFileSystem::OpenFileWrite: %s\n", relativePath != nullptr ? relativePath : "");
    }
    nuStr osPath;
    FILE* stream = OpenWritable("OpenFileWrite", relativePath, basePath, "wb", osPath);
    if (stream == nullptr) {
        return nullptr;
    }
    ClearDirCache();
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->DPrintf("writing to: %s\n", osPath.c_str());
    }
    nuFile_Permanent* file = new nuFile_Permanent();
    file->Attach(relativePath, osPath.c_str(), FS_WRITE, stream, 0, false);
    return file;
}

nuFile* nuFileSystemLocal::OpenFileAppend(const char* relativePath, bool sync, const char* basePath) {
    CheckInitialized();
    if (fs_debug.GetBool()) {
        nuLib::Printf("nuFileSystem::OpenFileAppend: %s\n", relativePath != nullptr ? relativePath : "");
    }
    nuStr osPath;
    FILE* stream = OpenWritable("OpenFileAppend", relativePath, basePath, "ab", osPath);
    if (stream == nullptr) {
        return nullptr;
    }
    nuFile_Permanent* file = new nuFile_Permanent();
    file->Attach(relativePath, osPath.c_str(), FS_WRITE | FS_APPEND, stream, StreamLength(stream), sync);
    return file;
}

nuFile* nuFileSystemLocal::OpenFileByMode(const char* relativePath, int mode) {
    switch (mode) {
    case 0:
        return OpenFileReadSearch3(relativePath, 1, nullptr);
    case 1:
        return OpenFileWrite(relativePath, "fs_savepath");
    case 2:
        return OpenFileAppend(relativePath, true, "fs_basepath");
    default:
        nuLib::FatalError("nuFileSystemLocal::OpenFileByMode: bad mode");
        return nullptr;
    }
}

//
// Operating-system paths: the engine's own, taken as given
//

nuFile* nuFileSystemLocal::OpenExplicitFileRead(const char* osPath) {
    CheckInitialized();
    if (osPath == nullptr) {
        return nullptr;
    }
    if (fs_debug.GetBool()) {
        nuLib::Printf("nuFileSystem::OpenExplicitFileRead: %s\n", osPath);
    }
    FILE* stream = FopenResolvingCase(osPath, "rb", nullptr);
    if (stream == nullptr) {
        return nullptr;
    }
    nuFile_Permanent* file = new nuFile_Permanent();
    file->Attach(osPath, osPath, FS_READ, stream, StreamLength(stream), false);
    return file;
}

nuFile* nuFileSystemLocal::OpenExplicitFileWrite(const char* osPath) {
    CheckInitialized();
    if (osPath == nullptr) {
        return nullptr;
    }
    if (fs_debug.GetBool()) {
        nuLib::Printf("nuFileSystem::OpenExplicitFileWrite: %s\n", osPath);
    }
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->DPrintf("writing to: %s\n", osPath);
    }
    fsPathSeam::CreateOSPath(osPath);
    FILE* stream = FopenResolvingCase(osPath, "wb", nullptr);
    if (stream == nullptr) {
        return nullptr;
    }
    nuFile_Permanent* file = new nuFile_Permanent();
    file->Attach(osPath, osPath, FS_WRITE, stream, 0, false);
    return file;
}

nuFile* nuFileSystemLocal::OpenExplicitFileAppend(const char* osPath, bool sync) {
    CheckInitialized();
    if (osPath == nullptr) {
        return nullptr;
    }
    if (fs_debug.GetBool()) {
        nuLib::Printf("nuFileSystem::OpenExplicitFileAppend: %s\n", osPath);
    }
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->DPrintf("appending to: %s\n", osPath);
    }
    fsPathSeam::CreateOSPath(osPath);
    FILE* stream = FopenResolvingCase(osPath, "ab", nullptr);
    if (stream == nullptr) {
        return nullptr;
    }
    nuFile_Permanent* file = new nuFile_Permanent();
    file->Attach(osPath, osPath, FS_WRITE | FS_APPEND, stream, StreamLength(stream), sync);
    return file;
}

nuFile* nuFileSystemLocal::MakeTemporaryFile() {
    FILE* stream = std::tmpfile();
    if (stream == nullptr) {
        if (nuLib::hostCommon != nullptr) {
            nuLib::hostCommon->DWarning("nuFileSystem::MakeTemporaryFile failed: %s", std::strerror(errno));
        }
        return nullptr;
    }
    nuFile_Permanent* file = new nuFile_Permanent();
    file->Attach("<tempfile>", "<tempfile>", FS_READ | FS_WRITE, stream, 0, false);
    return file;
}

void nuFileSystemLocal::CloseFile(nuFile* file) {
    CheckInitialized();
    delete file;
}
