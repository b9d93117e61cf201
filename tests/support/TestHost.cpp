#include "TestHost.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "corelib/CmdArgs.h"
#include "corelib/FileFormat.h"
#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "engine/CVar.h"
#include "engine/Menus.h"
#include "sound/SoundMemory.h"

std::string FormatString(const char* fmt, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, fmt, copy);
    va_end(copy);
    if (length <= 0) {
        return std::string();
    }
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), fmt, args);
    text.resize(static_cast<size_t>(length));
    return text;
}

#define FORMAT_ARGS(fmt, out)                                                                                \
    va_list args_;                                                                                           \
    va_start(args_, fmt);                                                                                    \
    std::string out = FormatString(fmt, args_);                                                              \
    va_end(args_)

void RecordingCommon::Init(int argc, const char* const* argv, const char* commandLine) {
    initCall_t call;
    call.argvGiven = argv != nullptr;
    for (int i = 0; argv != nullptr && i < argc; i++) {
        call.args.push_back(argv[i] != nullptr ? argv[i] : "");
    }
    call.commandLineGiven = commandLine != nullptr;
    call.commandLine = commandLine != nullptr ? commandLine : "";
    initCalls.push_back(call);
    if (onInit) {
        onInit();
    }
}

void RecordingCommon::Frame() {
    frames++;
    if (onFrame) {
        onFrame();
    }
}

void RecordingCommon::Async() {
    asyncCalls++;
    if (onAsync) {
        onAsync();
    }
}

void RecordingCommon::Printf(const char* fmt, ...) {
    FORMAT_ARGS(fmt, text);
    printed += text;
}

void RecordingCommon::VPrintf(const char* fmt, va_list args) {
    printed += FormatString(fmt, args);
}

void RecordingCommon::DPrintf(const char* fmt, ...) {
    if (!developer) {
        return;
    }
    FORMAT_ARGS(fmt, text);
    printed += "^1" + text;
}

void RecordingCommon::Warning(const char* fmt, ...) {
    FORMAT_ARGS(fmt, text);
    warnings.push_back(text);
    printed += "^3WARNING: ^1" + text + "\n";
}

void RecordingCommon::DWarning(const char* fmt, ...) {
    FORMAT_ARGS(fmt, text);
    developerWarnings.push_back(text);
    if (developer) {
        printed += "^3WARNING: " + text + "\n";
    }
}

void RecordingCommon::ApplyStartupCVars(const char* name, bool consume) {
    appliedStartupCVars.push_back(std::string(name != nullptr ? name : "") + (consume ? "!" : ""));
    for (auto it = startupCVars.begin(); it != startupCVars.end();) {
        if (name != nullptr && it->first != name) {
            ++it;
            continue;
        }
        if (nuLib::hostCVarSystem != nullptr) {
            if (nuCVar* variable = nuLib::hostCVarSystem->Find(it->first.c_str())) {
                variable->SetString(it->second.c_str());
            }
        }
        it = consume ? startupCVars.erase(it) : std::next(it);
    }
}

void RecordingCommon::Error(const char* fmt, ...) {
    FORMAT_ARGS(fmt, text);
    errors.push_back(text);
    if (!errorReturns) {
        throw nuException(text.c_str());
    }
}

void RecordingCommon::FatalError(const char* fmt, ...) {
    FORMAT_ARGS(fmt, text);
    fatalErrors.push_back(text);
    if (!fatalErrorReturns) {
        throw TestFatalError(text);
    }
}

void RecordingCommon::Clear() {
    printed.clear();
    warnings.clear();
    developerWarnings.clear();
    errors.clear();
    fatalErrors.clear();
}

void RecordingSys::DebugPrintf(const char* fmt, ...) {
    FORMAT_ARGS(fmt, text);
    debugOutput += text;
}

void RecordingSys::DebugVPrintf(const char* fmt, va_list args) {
    debugOutput += FormatString(fmt, args);
}

int RecordingSys::DLL_GetFileName(const char*, char* buffer, int bufferSize) {
    if (buffer == nullptr || bufferSize < 1) {
        return -1;
    }
    buffer[0] = '\0';
    return 0;
}

bool RecordingSys::QueryFalse29(int* value) {
    if (value != nullptr) {
        *value = 0;
    }
    return false;
}

nuCVar* FakeCVarSystem::Find(const char* name) {
    auto it = variables.find(name != nullptr ? name : "");
    return it == variables.end() ? nullptr : it->second;
}

const char* FakeCVarSystem::GetCVarString(const char* name) const {
    auto it = values.find(name);
    if (it != values.end()) {
        return it->second.c_str();
    }
    auto var = variables.find(name);
    return var == variables.end() ? "" : var->second->GetString();
}

bool FakeCVarSystem::GetCVarBool(const char* name) const {
    return GetCVarInteger(name) != 0;
}

int32_t FakeCVarSystem::GetCVarInteger(const char* name) const {
    return static_cast<int32_t>(std::strtol(GetCVarString(name), nullptr, 10));
}

bool FakeCVarSystem::TextHoldsPrivateValue(const char* text) const {
    const std::string haystack = text != nullptr ? text : "";
    for (const std::string& value : privateValues) {
        if (!value.empty() && haystack.find(value) != std::string::npos) {
            return true;
        }
    }
    return false;
}

bool FakeCVarSystem::MentionsPrivateCVar(const char* text) const {
    const std::string haystack = text != nullptr ? text : "";
    for (const std::string& name : privateNames) {
        if (!name.empty() && haystack.find(name) != std::string::npos) {
            return true;
        }
    }
    return false;
}

void FakeCVarSystem::SetCVarBool(const char* name, bool value, int32_t) {
    auto var = variables.find(name != nullptr ? name : "");
    if (var != variables.end()) {
        var->second->SetBool(value);
        return;
    }
    values[name != nullptr ? name : ""] = value ? "1" : "0";
}

void FakeCVarSystem::SetCVarFloat(const char* name, float value, int32_t) {
    auto var = variables.find(name != nullptr ? name : "");
    if (var != variables.end()) {
        var->second->SetFloat(value);
        return;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%g", static_cast<double>(value));
    values[name != nullptr ? name : ""] = text;
}

void FakeCVarSystem::Register(nuCVar* cvar) {
    registered.push_back(cvar);
    const std::string name = cvar->GetName();
    variables[name] = cvar;
    auto set = values.find(name);
    if (set != values.end()) {
        cvar->SetString(set->second.c_str());
        values.erase(set);
    }
}

void FakeCVarSystem::SetCVarString(const char* name, const char* value, int32_t) {
    auto var = variables.find(name != nullptr ? name : "");
    if (var != variables.end()) {
        var->second->SetString(value);
        return;
    }
    values[name != nullptr ? name : ""] = value != nullptr ? value : "";
}

bool FakeCVarSystem::IsPrivateCommandText(const char* text) const {
    nuCmdArgs args(text, false);
    for (int i = 0; i < args.Argc(); i++) {
        for (const std::string& name : privateNames) {
            if (nuStr::Icmp(args.Argv(i), name.c_str()) == 0) {
                return true;
            }
        }
    }
    return false;
}

bool FakeCVarSystem::Command(const nuCmdArgs& args) {
    std::string name = args.Argv(0);
    if (!name.empty() && (name[0] == '/' || name[0] == '\\')) {
        name.erase(0, 1);
    }
    std::string found;
    for (const auto& [known, var] : variables) {
        if (nuStr::Icmp(known.c_str(), name.c_str()) == 0) {
            found = known;
        }
    }
    for (const auto& [known, value] : values) {
        if (nuStr::Icmp(known.c_str(), name.c_str()) == 0) {
            found = known;
        }
    }
    if (found.empty()) {
        return false;
    }
    if (args.Argc() == 1) {
        nuLib::Printf("\"%s\" is:\"%s\"\n", found.c_str(), GetCVarString(found.c_str()));
    } else {
        SetCVarString(found.c_str(), args.Args(1, -1), 0);
    }
    return true;
}

void FakeCVarSystem::CommandCompletion(void (*callback)(const char* name)) {
    for (const auto& [name, var] : variables) {
        callback(name.c_str());
    }
    for (const auto& [name, value] : values) {
        callback(name.c_str());
    }
}

void RecordingCmdSystem::AddCommand(const char* name, cmdFunction_t function, int flags, const char* description,
                                    argCompletion_t argCompletion) {
    const std::string key = name != nullptr ? name : "";
    if (commands.count(key) != 0) {
        nuLib::Printf("%s already defined\n", key.c_str());
        return;
    }
    commands[key] = command_t{function, flags, description != nullptr ? description : "", argCompletion};
    order.push_back(key);
}

TestHost::TestHost()
    : savedSys(nuLib::hostSys), savedCommon(nuLib::hostCommon), savedCVars(nuLib::hostCVarSystem),
      savedFileSystem(nuLib::hostFileSystem), savedCmdSystem(cmdSystem),
      savedDeclManager(nuLib::hostDeclManager), savedConsole(::console),
      savedKeyInput(keyInput), savedSession(::session), savedRetainedHost(retainedInputHost),
      savedMenuHook(menuActiveGuiHook), savedLoadingGateHook(comLoadingGateWaitingHook),
      savedSoundTrimHook(soundTrimAudioMemoryHook), savedCurrent(current) {
    nuLib::hostSys = &sys;
    nuLib::hostCommon = &common;
    nuLib::hostCVarSystem = &cvars;
    // The records' own pointer to the system stays clear: start-up sets it, and no record
    // may keep pointing at a host that is gone.
    savedGlobalCVars = cvarSystem;
    cvarSystem = nullptr;
    nuLib::hostFileSystem = &fileSystem;
    cmdSystem = &cmds;
    nuLib::hostDeclManager = &declManager;
    ::console = &console;
    keyInput = &keys;
    ::session = &session;
    retainedInputHost = &retained;
    current = this;
    menuActiveGuiHook = [] { return current != nullptr ? current->activeGui : nullptr; };
    comLoadingGateWaitingHook = [] { return current != nullptr && current->loadingGateWaiting; };
    soundTrimAudioMemoryHook = [](const char* reason) {
        if (current != nullptr) {
            current->audioTrims.emplace_back(reason != nullptr ? reason : "");
        }
    };
}

TestHost::~TestHost() {
    cvarSystem = savedGlobalCVars;
    nuLib::hostSys = savedSys;
    nuLib::hostCommon = savedCommon;
    nuLib::hostCVarSystem = savedCVars;
    nuLib::hostFileSystem = savedFileSystem;
    cmdSystem = savedCmdSystem;
    nuLib::hostDeclManager = savedDeclManager;
    ::console = savedConsole;
    keyInput = savedKeyInput;
    ::session = savedSession;
    retainedInputHost = savedRetainedHost;
    menuActiveGuiHook = savedMenuHook;
    comLoadingGateWaitingHook = savedLoadingGateHook;
    soundTrimAudioMemoryHook = savedSoundTrimHook;
    current = savedCurrent;
}

const nuMaterial* FakeDeclManager::FindMaterial(const char* name, bool makeDefault) {
    const std::string text = name != nullptr ? name : "";
    materialLookups.push_back(lookup_t{text, makeDefault});
    if (materials.count(text) != 0) {
        return MaterialFor(text);
    }
    return makeDefault ? DefaultMaterial() : nullptr;
}

const nuMaterial* FakeDeclManager::MaterialFor(const std::string& name) const {
    auto it = materials.find(name);
    return it == materials.end() ? nullptr : reinterpret_cast<const nuMaterial*>(&*it);
}

//
// In-memory file system
//

namespace {

class FakeFile : public nuFile {
public:
    FakeFile(FakeFileSystem::Entry& entry, std::string fullPath, bool writable, size_t position = 0)
        : entry(entry), fullPath(std::move(fullPath)), writable(writable), position(position) {}

    int32_t Read(void* buffer, int32_t length) override {
        if (writable || length <= 0) {
            return 0;
        }
        const size_t available = position < entry.data.size() ? entry.data.size() - position : 0;
        const size_t count = std::min(available, static_cast<size_t>(length));
        std::memcpy(buffer, entry.data.data() + position, count);
        position += count;
        return static_cast<int32_t>(count);
    }

    int32_t Write(const void* buffer, int32_t length) override {
        if (!writable || length <= 0) {
            return 0;
        }
        size_t count = static_cast<size_t>(length);
        if (entry.writeLimit) {
            const size_t limit = static_cast<size_t>(std::max<int32_t>(*entry.writeLimit, 0));
            count = position < limit ? std::min(count, limit - position) : 0;
        }
        if (entry.data.size() < position + count) {
            entry.data.resize(position + count);
        }
        std::memcpy(entry.data.data() + position, buffer, count);
        position += count;
        return static_cast<int32_t>(count);
    }

    int32_t Printf(const char* fmt, ...) override {
        char text[4096];
        va_list args;
        va_start(args, fmt);
        // The bound leaves 4094 characters; a longer text is kept cut.
        nuStr::vsnPrintf(text, 4095, fmt, args);
        va_end(args);
        std::string lines;
        for (const char* p = text; *p != '\0'; p++) {
            if (*p == '\n') {
                lines += '\r';
            }
            lines += *p;
        }
        return Write(lines.data(), static_cast<int32_t>(lines.size()));
    }

    int32_t WriteFloatString(const char* fmt, ...) override {
        char text[4096];
        va_list args;
        va_start(args, fmt);
        const int length = FS_WriteFloatString(text, sizeof(text), fmt, args);
        va_end(args);
        return Write(text, length);
    }

    int32_t Length() override {
        return entry.reportedLength ? *entry.reportedLength : static_cast<int32_t>(entry.data.size());
    }

    int32_t Tell() override { return static_cast<int32_t>(position); }

    int32_t Seek(long offset, fsOrigin_t origin) override {
        long base = 0;
        switch (origin) {
        case FS_SEEK_CUR:
            base = static_cast<long>(position);
            break;
        case FS_SEEK_END:
            base = static_cast<long>(entry.data.size());
            break;
        case FS_SEEK_SET:
            base = 0;
            break;
        default:
            return -1;
        }
        const long target = base + offset;
        if (target < 0 || target > static_cast<long>(entry.data.size())) {
            return -1;
        }
        position = static_cast<size_t>(target);
        return 0;
    }

    int64_t Timestamp() override { return entry.timestamp; }
    const char* GetFullPath() override { return fullPath.c_str(); }
    bool FlushDurable() override { return !writable || !entry.flushFails; }

private:
    FakeFileSystem::Entry& entry;
    std::string fullPath;
    bool writable;
    size_t position;
};

// What a real file system refuses to create under a base path: nothing absolute and
// nothing that climbs out of it.
bool IsUnsafeRelativePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '\\' || path.find(':') != std::string::npos) {
        return true;
    }
    return path.find("..") != std::string::npos;
}

} // namespace

nuFile* FakeFileSystem::Open(const std::string& key, const std::string& fullPath, bool write, bool append) {
    opened.push_back((append ? "a:" : write ? "w:" : "r:") + key);
    Entry* entry;
    if (append) {
        entry = &files[key];
        entry->reportedLength.reset();
        entry->timestamp = clock++;
    } else if (write) {
        entry = &files[key];
        entry->data.clear();
        entry->reportedLength.reset();
        entry->timestamp = clock++;
    } else {
        auto it = files.find(key);
        if (it == files.end()) {
            return nullptr;
        }
        entry = &it->second;
    }
    openFiles++;
    FakeFile* file = new FakeFile(*entry, fullPath, write || append);
    if (append) {
        file->Seek(0, FS_SEEK_END);
    }
    return file;
}

namespace {

class FakeFileList : public nuFileList {
public:
    const char* GetBasePath() const override { return base.c_str(); }
    int GetNumFiles() const override { return static_cast<int>(names.size()); }
    const char* GetFile(int index) const override { return names[static_cast<size_t>(index)].c_str(); }

    std::string base;
    std::vector<std::string> names;
};

} // namespace

nuFileList* FakeFileSystem::ListFiles(const char* relativePath, const char* extension, bool, bool,
                                      const char*) {
    auto list = std::make_unique<FakeFileList>();
    list->base = relativePath != nullptr ? relativePath : "";
    // Leading and trailing slashes do not change the folder.
    std::string folder = list->base;
    while (!folder.empty() && folder.back() == '/') {
        folder.pop_back();
    }
    while (!folder.empty() && folder.front() == '/') {
        folder.erase(0, 1);
    }
    const std::string prefix = folder.empty() ? "" : folder + "/";
    const std::string wanted = extension != nullptr ? extension : "";
    std::set<std::string> found;
    for (const auto& [path, entry] : files) {
        if (path.compare(0, prefix.size(), prefix) != 0) {
            continue;
        }
        const std::string rest = path.substr(prefix.size());
        const size_t slash = rest.find('/');
        if (wanted == "/") {
            if (slash != std::string::npos) {
                found.insert(prefix + rest.substr(0, slash));
            }
        } else if (slash == std::string::npos && rest.size() >= wanted.size() &&
                   rest.compare(rest.size() - wanted.size(), wanted.size(), wanted) == 0) {
            found.insert(prefix + rest);
        }
    }
    list->names.assign(found.begin(), found.end());
    return list.release();
}

const char* FakeFileSystem::RelativePathToOSPath(const char* relativePath, const char*) {
    builtPath = std::string("savepath/") + (relativePath != nullptr ? relativePath : "");
    return builtPath.c_str();
}

int32_t FakeFileSystem::ReadFile(const char* relativePath, void** buffer, int64_t* timestamp) {
    if (buffer != nullptr) {
        *buffer = nullptr;
    }
    if (relativePath == nullptr) {
        return -1;
    }
    opened.push_back(std::string("read:") + relativePath);
    auto it = files.find(relativePath);
    if (it == files.end()) {
        return -1;
    }
    const std::string& data = it->second.data;
    if (timestamp != nullptr) {
        *timestamp = it->second.timestamp;
    }
    if (buffer != nullptr) {
        char* copy = new char[data.size() + 1];
        std::memcpy(copy, data.data(), data.size());
        copy[data.size()] = '\0';
        *buffer = copy;
        readBuffers++;
    }
    return static_cast<int32_t>(data.size());
}

void FakeFileSystem::FreeFile(void* buffer) {
    if (buffer == nullptr) {
        return;
    }
    readBuffers--;
    delete[] static_cast<char*>(buffer);
}

nuFile* FakeFileSystem::OpenFileReadSearch3(const char* relativePath, int, const char* gameDir) {
    if (relativePath == nullptr) {
        return nullptr;
    }
    std::string key = relativePath;
    if (gameDir != nullptr && *gameDir != '\0') {
        key = std::string(gameDir) + "/" + key;
    }
    return Open(key, searchRoot + key, false);
}

nuFile* FakeFileSystem::OpenExplicitFileRead(const char* osPath) {
    if (osPath == nullptr) {
        return nullptr;
    }
    return Open(osPath, osPath, false);
}

nuFile* FakeFileSystem::OpenFileWrite(const char* relativePath, const char*) {
    if (relativePath == nullptr || IsUnsafeRelativePath(relativePath)) {
        return nullptr;
    }
    return Open(relativePath, searchRoot + relativePath, true);
}

nuFile* FakeFileSystem::OpenFileAppend(const char* relativePath, bool, const char*) {
    if (relativePath == nullptr || IsUnsafeRelativePath(relativePath)) {
        return nullptr;
    }
    return Open(relativePath, searchRoot + relativePath, true, true);
}

nuFile* FakeFileSystem::OpenFileByMode(const char* relativePath, int mode) {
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

nuFile* FakeFileSystem::OpenExplicitFileAppend(const char* osPath, bool) {
    if (osPath == nullptr || *osPath == '\0') {
        return nullptr;
    }
    return Open(osPath, osPath, true, true);
}

int32_t FakeFileSystem::WriteFile(const char* relativePath, const void* buffer, int32_t size,
                                  const char* root) {
    nuFile* file = OpenFileWrite(relativePath, root);
    if (file == nullptr) {
        return -1;
    }
    const int32_t written = file->Write(buffer, size);
    CloseFile(file);
    return written;
}

void FakeFileSystem::CopyFile(const char* fromOSPath, const char* toOSPath) {
    auto it = files.find(fromOSPath != nullptr ? fromOSPath : "");
    if (it != files.end() && toOSPath != nullptr) {
        files[toOSPath] = it->second;
    }
}

bool FakeFileSystem::FilenameCompare(const char* a, const char* b) const {
    auto fold = [](char c) {
        if (c >= 'a' && c <= 'z') {
            return static_cast<char>(c - 'a' + 'A');
        }
        return c == '\\' || c == ':' ? '/' : c;
    };
    for (;; a++, b++) {
        if (fold(*a) != fold(*b)) {
            return true;
        }
        if (*a == '\0') {
            return false;
        }
    }
}

const char* FakeFileSystem::BuildOSPath(const char* base, const char* game, const char* relative) {
    builtPath = std::string(base != nullptr ? base : "") + "/" + (game != nullptr ? game : "") + "/" +
                (relative != nullptr ? relative : "");
    return builtPath.c_str();
}

nuFile* FakeFileSystem::OpenExplicitFileWrite(const char* osPath) {
    if (osPath == nullptr || *osPath == '\0') {
        return nullptr;
    }
    return Open(osPath, osPath, true);
}

void FakeFileSystem::CloseFile(nuFile* file) {
    if (file == nullptr) {
        return;
    }
    openFiles--;
    delete file;
}

bool FakeFileSystem::Move(const std::string& from, const std::string& to) {
    auto it = files.find(from);
    if (promoteFails || it == files.end() || from == to) {
        return false;
    }
    files[to] = it->second;
    files.erase(from);
    return true;
}

bool FakeFileSystem::PromoteFile(const char* stagedPath, const char* finalPath, const char*) {
    if (stagedPath == nullptr || finalPath == nullptr || IsUnsafeRelativePath(stagedPath) ||
        IsUnsafeRelativePath(finalPath) || nuStr::Icmp(stagedPath, finalPath) == 0) {
        return false;
    }
    return Move(stagedPath, finalPath);
}

bool FakeFileSystem::PromoteExplicitFile(const char* stagedOSPath, const char* finalOSPath) {
    if (stagedOSPath == nullptr || finalOSPath == nullptr || *stagedOSPath == '\0' || *finalOSPath == '\0') {
        return false;
    }
    return Move(stagedOSPath, finalOSPath);
}

bool FakeFileSystem::RemoveFileChecked(const char* relativePath, const char*) {
    if (relativePath == nullptr || IsUnsafeRelativePath(relativePath)) {
        return false;
    }
    files.erase(relativePath);
    return true;
}

int FakeFileSystem::RemoveOSFile(const char* osPath) {
    return osPath != nullptr && files.erase(osPath) != 0 ? 0 : -1;
}

const char* FakeFileSystem::OSPathToRelativePath(const char* osPath) {
    const std::string path = osPath != nullptr ? osPath : "";
    std::vector<std::string> folders = {"base", "basevy"};
    if (nuLib::hostCVarSystem != nullptr) {
        folders.push_back(nuLib::hostCVarSystem->GetCVarString("fs_game"));
        folders.push_back(nuLib::hostCVarSystem->GetCVarString("fs_game_base"));
    }
    auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
    size_t start = 0;
    while (start < path.size()) {
        size_t end = start;
        while (end < path.size() && !isSeparator(path[end])) {
            end++;
        }
        const std::string component = path.substr(start, end - start);
        for (const std::string& folder : folders) {
            if (!folder.empty() && nuStr::Icmp(component.c_str(), folder.c_str()) == 0) {
                relativePath = end < path.size() ? path.substr(end + 1) : std::string();
                return relativePath.c_str();
            }
        }
        start = end + 1;
    }
    nuLib::Warning("nuFileSystem::OSPathToRelativePath failed on %s", path.c_str());
    relativePath.clear();
    return relativePath.c_str();
}

FakeFileSystem::Entry& FakeFileSystem::AddFile(const std::string& path, const std::string& data,
                                               uint32_t timestamp) {
    Entry& entry = files[path];
    entry.data = data;
    entry.timestamp = timestamp;
    entry.reportedLength.reset();
    return entry;
}

std::string FakeFileSystem::Contents(const std::string& path) const {
    auto it = files.find(path);
    return it == files.end() ? std::string() : it->second.data;
}
