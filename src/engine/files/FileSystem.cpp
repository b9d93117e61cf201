// The file system's service object: its settings, start-up and the search path it builds,
// restart and shutdown, the read counters and the small operations.

#include <climits>
#include <cstring>

#include "engine/CVarSystem.h"
#include "engine/Common.h"
#include "engine/files/FileSystemLocal.h"
#include "engine/files/PathSeam.h"
#include "engine/files/PortablePath.h"
#include "platform/system/Paths.h"

nuCVar fs_basepath("fs_basepath", "", CVAR_SYSTEM | CVAR_INIT, "");
nuCVar fs_homepath("fs_homepath", "", CVAR_SYSTEM | CVAR_INIT, "");
nuCVar fs_savepath("fs_savepath", "", CVAR_SYSTEM | CVAR_INIT, "");
nuCVar fs_cachepath("fs_cachepath", "", CVAR_SYSTEM | CVAR_INIT,
                    "regenerable cache directory for the generated/ tree; empty uses fs_savepath");
nuCVar fs_cdpath("fs_cdpath", "", CVAR_SYSTEM | CVAR_INIT, "");
nuCVar fs_devpath("fs_devpath", "", CVAR_SYSTEM | CVAR_INIT,
                  "optional highest-priority loose development-content root");
nuCVar fs_game("fs_game", "basevy", CVAR_SYSTEM | CVAR_INIT | CVAR_SERVERINFO, "mod path");
nuCVar fs_game_base("fs_game_base", "", CVAR_SYSTEM | CVAR_INIT | CVAR_SERVERINFO,
                    "alternate mod path, searched after the main fs_game path, before the basedir");
nuCVar fs_sorvathpath(
    "fs_sorvathpath", "", CVAR_SYSTEM | CVAR_ARCHIVE,
    "optional Sorvath content root (containing k9xbase), mounted only for its single-player campaign");
nuCVar fs_sorvathActive(
    "fs_sorvathActive", "0", CVAR_SYSTEM | CVAR_BOOL | CVAR_ROM,
    "1 while The Sorvath's content is mounted, as the game (fs_game k9xbase) or as the base under "
    "a mod (fs_game_base k9xbase)");
nuCVar fs_copyfiles("fs_copyfiles", "0", CVAR_SYSTEM | CVAR_INTEGER | CVAR_INIT, "", 0, 4);
nuCVar fs_restrict("fs_restrict", "", CVAR_SYSTEM | CVAR_BOOL | CVAR_INIT, "");
nuCVar fs_debug("fs_debug", "0", CVAR_SYSTEM | CVAR_INTEGER, "", 0, 2);
// This platform's disks are case-sensitive while content names its files in any case, so
// letter case is resolved by default here.
nuCVar fs_caseSensitiveOS("fs_caseSensitiveOS", "1", CVAR_SYSTEM | CVAR_BOOL, "");
nuCVar fs_searchAddons("fs_searchAddons", "0", CVAR_SYSTEM | CVAR_BOOL,
                       "search all addon pk4s ( disables addon functionality )");
nuCVar fs_validateOfficialPaks("fs_validateOfficialPaks", "1", CVAR_SYSTEM | CVAR_BOOL | CVAR_INIT,
                               "verify required official Vyrne media pk4 files on startup");
nuCVar fs_cacheVerifiedPaks("fs_cacheVerifiedPaks", "1", CVAR_SYSTEM | CVAR_BOOL | CVAR_INIT, "");
nuCVar fs_cacheLooseDirectories("fs_cacheLooseDirectories", "1", CVAR_SYSTEM | CVAR_BOOL, "");

namespace {

const char* CVarString(const char* name) {
    return nuLib::hostCVarSystem != nullptr ? nuLib::hostCVarSystem->GetCVarString(name) : "";
}

bool IsNamed(const nuCVar& variable, const char* name) {
    return nuStr::Icmp(variable.GetString(), name) == 0;
}

// A segment match: the name at the start of the path or after a separator, followed by
// the end or a separator.
int FindSegment(const char* path, const char* name) {
    const int nameLength = static_cast<int>(std::strlen(name));
    if (nameLength == 0) {
        return -1;
    }
    for (const char* p = std::strstr(path, name); p != nullptr; p = std::strstr(p + 1, name)) {
        const bool startsSegment = p == path || p[-1] == '/' || p[-1] == '\\';
        const char after = p[nameLength];
        if (startsSegment && (after == '\0' || after == '/' || after == '\\')) {
            return static_cast<int>(p - path);
        }
    }
    return -1;
}

} // namespace

nuFileSystemLocal::nuFileSystemLocal() : ownerThread(std::this_thread::get_id()) {}

nuFileSystemLocal::~nuFileSystemLocal() = default;

void nuFileSystemLocal::CheckInitialized() const {
    if (searchPath.empty()) {
        nuLib::FatalError("Filesystem call made without initialization\n");
    }
}

//
// Start-up
//

void nuFileSystemLocal::Init() {
    ownerThread = std::this_thread::get_id();

    if (nuLib::hostCommon != nullptr) {
        const char* const startupVariables[] = {
            "fs_basepath",  "fs_homepath",    "fs_savepath",  "fs_devpath",  "fs_game",
            "fs_game_base", "fs_sorvathpath", "fs_copyfiles", "fs_restrict", "fs_searchAddons"};
        for (const char* name : startupVariables) {
            const bool consume = std::strcmp(name, "fs_game") == 0 || std::strcmp(name, "fs_game_base") == 0;
            nuLib::hostCommon->ApplyStartupCVars(name, consume);
        }
    }

    // The retired expansion folder is never a game.
    if (IsNamed(fs_game, "murx")) {
        fs_game.SetString("");
    }
    if (IsNamed(fs_game_base, "murx")) {
        fs_game_base.SetString("");
    }

    if (fs_basepath.GetString()[0] == '\0') {
        fs_basepath.SetString(Sys_ProgramFolder());
    }
    if (fs_homepath.GetString()[0] == '\0') {
        fs_homepath.SetString(fs_savepath.GetString()[0] != '\0' ? fs_savepath.GetString()
                                                                 : Sys_DefaultHomePath());
    }
    if (fs_savepath.GetString()[0] == '\0') {
        fs_savepath.SetString(fs_homepath.GetString());
    }
    if (fs_cachepath.GetString()[0] == '\0') {
        fs_cachepath.SetString(fs_savepath.GetString());
    }
    fs_cdpath.SetString(Sys_ProgramFolder());

    nuLib::Printf("Filesystem paths: fs_basepath='%s' fs_homepath='%s' fs_savepath='%s' fs_cachepath='%s' "
                  "fs_cdpath='%s' fs_devpath='%s' fs_game='%s' fs_game_base='%s'\n",
                  fs_basepath.GetString(), fs_homepath.GetString(), fs_savepath.GetString(),
                  fs_cachepath.GetString(), fs_cdpath.GetString(), fs_devpath.GetString(),
                  fs_game.GetString(), fs_game_base.GetString());

    MountSearchPaths();

    if (ReadFile("default.cfg", nullptr, nullptr) <= 0) {
        nuLib::FatalError(
            "Kelvanor startup config 'default.cfg' could not be loaded.\n\nRebuild or reinstall "
            "Kelvanor so '%s/pak0.pk4' contains the runtime config files, and keep retail Vyrne "
            "media PK4s in '%s'.",
            "basevy", "base");
    }
}

bool nuFileSystemLocal::CheckGameDir(const char* folder, nuStr& reason) const {
    // A folder name from the command line or a server must stay one folder under its root.
    if (!FS_IsPortableDirectorySegment(folder)) {
        reason = "the folder name is not one portable folder name";
        return false;
    }
    return true;
}

bool nuFileSystemLocal::NeedsRuntimeBaseUnderMod() const {
    return fs_game.GetString()[0] != '\0' && !IsNamed(fs_game, "base") && !IsNamed(fs_game, "basevy") &&
           !IsNamed(fs_game_base, "basevy");
}

void nuFileSystemLocal::MountSearchPaths() {
    nuLib::Printf("------ Initializing File System ------\n");

    // The expansion content is mounted for single player only.
    const bool singlePlayer = nuStr::Icmp(CVarString("si_gameType"), "singleplayer") == 0 &&
                              nuStr::Icmp(CVarString("com_nextGameModule"), "game_mp") != 0;
    if (!singlePlayer) {
        if (IsNamed(fs_game_base, "k9xbase")) {
            fs_game_base.SetString("");
        }
        if (IsNamed(fs_game, "k9xbase")) {
            fs_game.SetString("basevy");
        }
    }

    nuStr reason;
    if (fs_game.GetString()[0] != '\0' && !IsNamed(fs_game, "base") &&
        !CheckGameDir(fs_game.GetString(), reason)) {
        if (IsNamed(fs_game, "basevy")) {
            nuLib::FatalError(
                "Kelvanor runtime directory '%s' is missing a compatible mod.json.\n\n%s\nRebuild or "
                "reinstall Kelvanor so '<Kelvanor package root>/%s/mod.json' is present and matches "
                "this engine version. Do not replace '%s' with retail Vyrne assets.",
                fs_game.GetString(), reason.c_str(), "basevy", "basevy");
            return;
        }
        if (nuLib::hostCommon != nullptr) {
            nuLib::hostCommon->DWarning("Ignoring fs_game '%s': %s", fs_game.GetString(), reason.c_str());
        }
        fs_game.SetString("basevy");
    }
    if (fs_game_base.GetString()[0] != '\0' && !IsNamed(fs_game_base, "base") &&
        !CheckGameDir(fs_game_base.GetString(), reason)) {
        if (nuLib::hostCommon != nullptr) {
            nuLib::hostCommon->DWarning("Ignoring fs_game_base '%s': %s", fs_game_base.GetString(),
                                        reason.c_str());
        }
        fs_game_base.SetString("");
    }

    const bool gameSet = fs_game.GetString()[0] != '\0' && !IsNamed(fs_game, "base");
    const bool gameBaseSet = fs_game_base.GetString()[0] != '\0' && !IsNamed(fs_game_base, "base");
    activeGameFolder = gameSet ? fs_game.GetString() : gameBaseSet ? fs_game_base.GetString() : "base";

    MountGameFolder("base");
    if (NeedsRuntimeBaseUnderMod()) {
        MountGameFolder("basevy");
    }
    if (gameBaseSet) {
        MountGameFolder(fs_game_base.GetString());
    }
    if (gameSet && nuStr::Cmp(fs_game.GetString(), fs_game_base.GetString()) != 0) {
        MountGameFolder(fs_game.GetString());
    }

    fs_sorvathActive.SetBool(IsNamed(fs_game, "k9xbase") || IsNamed(fs_game_base, "k9xbase"));
    if (fs_sorvathActive.GetBool()) {
        nuLib::Printf("The Sorvath mounted: fs_game '%s', fs_game_base '%s'\n", fs_game.GetString(),
                      fs_game_base.GetString());
    }

    nuLib::Printf("file system initialized.\n");
    nuLib::Printf("--------------------------------------\n");
}

void nuFileSystemLocal::MountGameFolder(const char* folder) {
    const nuCVar* roots[] = {&fs_savepath, &fs_cachepath, &fs_basepath, &fs_cdpath, &fs_devpath};
    for (const nuCVar* root : roots) {
        if (root->GetString()[0] != '\0') {
            MountDirectory(root->GetString(), folder);
        }
    }
}

void nuFileSystemLocal::MountDirectory(const char* root, const char* folder) {
    for (const searchEntry_t& entry : searchPath) {
        if (entry.dir != nullptr && entry.dir->root == root && entry.dir->folder == folder) {
            return;
        }
    }
    searchEntry_t entry;
    entry.dir = std::make_unique<looseFolder_t>();
    entry.dir->root = root;
    entry.dir->folder = folder;
    std::vector<searchEntry_t> mounted;
    mounted.push_back(std::move(entry));
    if (packMounter) {
        const nuStr folderPath = fsPathSeam::BuildOSPath(root, folder, "", false);
        std::vector<std::unique_ptr<fsSearchPack>> packs = packMounter(root, folder, folderPath.c_str());
        // The mounter hands the packs over in search order; they were opened, and are
        // announced, in name order, each against the ones before it.
        std::vector<std::unique_ptr<fsSearchPack>> accepted;
        for (auto it = packs.rbegin(); it != packs.rend(); ++it) {
            if (*it == nullptr) {
                continue;
            }
            DropDuplicatePacks(**it, folder, accepted);
            nuLib::Printf("Loaded pk4 %s with checksum 0x%x\n", (*it)->GetOSPath(), (*it)->GetChecksum());
            accepted.push_back(std::move(*it));
        }
        for (auto it = accepted.rbegin(); it != accepted.rend(); ++it) {
            if (*it == nullptr) {
                continue;
            }
            searchEntry_t packEntry;
            packEntry.pack = std::move(*it);
            mounted.push_back(std::move(packEntry));
        }
    }
    // The folder goes to the head with its packs right behind it.
    searchPath.insert(searchPath.begin(), std::make_move_iterator(mounted.begin()),
                      std::make_move_iterator(mounted.end()));
}

namespace {

const char* PackFileName(const char* osPath) {
    const char* name = osPath;
    for (const char* p = osPath; *p != '\0'; p++) {
        if (*p == '/' || *p == '\\') {
            name = p + 1;
        }
    }
    return name;
}

} // namespace

void nuFileSystemLocal::DropDuplicatePacks(const fsSearchPack& pack, const char* folder,
                                           std::vector<std::unique_ptr<fsSearchPack>>& mounting) {
    const char* name = PackFileName(pack.GetOSPath());
    // True when the older pack is to be dropped.
    auto judge = [&](const fsSearchPack& older) {
        if (nuStr::Icmp(PackFileName(older.GetOSPath()), name) != 0 ||
            !FS_IsInFolderNamed(older.GetOSPath(), folder)) {
            return false;
        }
        if (older.GetChecksum() == pack.GetChecksum()) {
            if (fs_debug.GetBool()) {
                nuLib::Printf("Dropping pk4 %s: identical to %s\n", older.GetOSPath(), pack.GetOSPath());
            }
            return true;
        }
        if (nuLib::hostCommon != nullptr) {
            nuLib::hostCommon->DWarning("%s and %s have the same name but different contents; using %s",
                                        older.GetOSPath(), pack.GetOSPath(), pack.GetOSPath());
        }
        return false;
    };
    // Packs of this folder opened before it lie nearer the head than the older search path.
    for (auto it = mounting.rbegin(); it != mounting.rend(); ++it) {
        if (*it != nullptr && judge(**it)) {
            it->reset();
        }
    }
    for (auto it = searchPath.begin(); it != searchPath.end();) {
        if (it->pack != nullptr && judge(*it->pack)) {
            it = searchPath.erase(it);
        } else {
            ++it;
        }
    }
}

void nuFileSystemLocal::Restart() {
    Shutdown(true);
    MountSearchPaths();
    if (ReadFile("default.cfg", nullptr, nullptr) <= 0) {
        nuLib::FatalError(
            "Kelvanor startup config 'default.cfg' could not be loaded after filesystem restart.\n\n"
            "Rebuild or reinstall Kelvanor so '%s/pak0.pk4' contains the runtime config files, and "
            "keep retail Vyrne media PK4s in '%s'.",
            "basevy", "base");
    }
}

void nuFileSystemLocal::Shutdown(bool reloading) {
    (void)reloading;
    activeGameFolder.Empty();
    looseGeneratedImageRead = false;
    pureRestartRequested = false;
    ClearDirCache();
    searchPath.clear();
    addonPacks.clear();
}

std::vector<std::string> nuFileSystemLocal::DescribeSearchPath() const {
    std::vector<std::string> lines;
    for (const searchEntry_t& entry : searchPath) {
        if (entry.dir != nullptr) {
            lines.push_back(std::string(entry.dir->root.c_str()) + "/" + entry.dir->folder.c_str());
        } else {
            lines.push_back(entry.pack->GetOSPath());
        }
    }
    return lines;
}

//
// Read counters
//

void nuFileSystemLocal::AddToReadCount(int32_t bytes) {
    if (bytes <= 0) {
        return;
    }
    bool updateDue = false;
    {
        std::lock_guard<std::mutex> lock(readCountLock);
        bytesRead = bytes > INT_MAX - bytesRead ? INT_MAX : bytesRead + bytes;
        bytesSinceUpdate = bytes > INT_MAX - bytesSinceUpdate ? INT_MAX : bytesSinceUpdate + bytes;
        if (bytesSinceUpdate >= 0x100000) {
            bytesSinceUpdate = 0;
            updateDue = true;
        }
    }
    // The loading screen belongs to the thread that owns the file system.
    if (updateDue && loadingScreenUpdate != nullptr && std::this_thread::get_id() == ownerThread) {
        loadingScreenUpdate();
    }
}

void nuFileSystemLocal::ResetReadCount() {
    std::lock_guard<std::mutex> lock(readCountLock);
    bytesRead = 0;
    bytesSinceUpdate = 0;
}

int32_t nuFileSystemLocal::GetReadCount() {
    std::lock_guard<std::mutex> lock(readCountLock);
    return bytesRead;
}

//
// Small operations
//

bool nuFileSystemLocal::RunningExpansionDir() {
    return IsNamed(fs_game, "murx") || IsNamed(fs_game_base, "murx");
}

bool nuFileSystemLocal::IsProductionMode() const {
    return nuLib::hostCVarSystem != nullptr && nuLib::hostCVarSystem->GetCVarBool("com_productionMode");
}

bool nuFileSystemLocal::TakeRestartRequest() {
    if (!pureRestartRequested) {
        return false;
    }
    pureRestartRequested = false;
    looseGeneratedImageRead = false;
    return true;
}

bool nuFileSystemLocal::FilenameCompare(const char* a, const char* b) const {
    for (;; a++, b++) {
        char ca = *a;
        char cb = *b;
        if (ca >= 'a' && ca <= 'z') {
            ca = static_cast<char>(ca - ('a' - 'A'));
        } else if (ca == '\\' || ca == ':') {
            ca = '/';
        }
        if (cb >= 'a' && cb <= 'z') {
            cb = static_cast<char>(cb - ('a' - 'A'));
        } else if (cb == '\\' || cb == ':') {
            cb = '/';
        }
        if (ca != cb) {
            return true;
        }
        if (ca == '\0') {
            return false;
        }
    }
}

nuStr nuFileSystemLocal::OwnRootValue(const char* rootVariableName) {
    if (rootVariableName == nullptr || rootVariableName[0] == '\0') {
        return nuStr();
    }
    const nuCVar* roots[] = {&fs_savepath, &fs_cachepath, &fs_basepath,
                             &fs_cdpath,   &fs_devpath,   &fs_homepath};
    for (const nuCVar* root : roots) {
        if (nuStr::Icmp(root->GetName(), rootVariableName) == 0) {
            return nuStr(root->GetString());
        }
    }
    return nuStr(CVarString(rootVariableName));
}

nuStr nuFileSystemLocal::RootValue(const char* rootVariableName) {
    const nuStr value = OwnRootValue(rootVariableName);
    return value.IsEmpty() ? nuStr(fs_savepath.GetString()) : value;
}

const char* nuFileSystemLocal::RelativePathToOSPath(const char* relativePath, const char* rootVariableName) {
    const nuStr root = RootValue(rootVariableName);
    return BuildOSPath(root.c_str(), activeGameFolder.c_str(), relativePath);
}

const char* nuFileSystemLocal::BuildOSPath(const char* base, const char* game, const char* relativePath) {
    osPathBuffer = fsPathSeam::BuildOSPath(base, game, relativePath, fs_caseSensitiveOS.GetBool());
    return osPathBuffer.c_str();
}

void nuFileSystemLocal::CreateOSPath(const char* osPath) {
    fsPathSeam::CreateOSPath(osPath);
}

const char* nuFileSystemLocal::OSPathToRelativePath(const char* osPath) {
    const char* path = osPath != nullptr ? osPath : "";
    int match = FindSegment(path, "base");
    if (match < 0) {
        match = FindSegment(path, fs_game.GetString());
    }
    if (match < 0) {
        match = FindSegment(path, fs_game_base.GetString());
    }
    if (match < 0 && NeedsRuntimeBaseUnderMod()) {
        match = FindSegment(path, "basevy");
    }
    if (match < 0) {
        if (nuLib::hostCommon != nullptr) {
            nuLib::hostCommon->DWarning("nuFileSystem::OSPathToRelativePath failed on %s", path);
        }
        relativePathBuffer.Empty();
        return relativePathBuffer.c_str();
    }
    const char* rest = std::strchr(path + match, '/');
    if (rest == nullptr) {
        rest = std::strchr(path + match, '\\');
    }
    relativePathBuffer = rest != nullptr ? rest + 1 : "";
    if (fs_debug.GetInteger() > 1) {
        nuLib::Printf("nuFileSystem::OSPathToRelativePath: %s becomes %s\n", path,
                      relativePathBuffer.c_str());
    }
    return relativePathBuffer.c_str();
}
