// The command registry, the command buffer and the execution of its lines.

#include "engine/common/CmdSystemLocal.h"

#include <cstdarg>
#include <cstring>

#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "engine/CVarSystem.h"
#include "engine/Common.h"
#include "engine/DeclManager.h"
#include "engine/FileSystem.h"
#include "engine/Session.h"
#include "engine/UsercmdGen.h"
#include "engine/common/CmdSystemCommands.h"
#include "platform/system/Clock.h"

namespace {

const char EXEC_TOKENIZED_MARKER[] = "_execTokenized";

// A command that buffers itself again (a configuration that execs itself, a variable whose
// value runs "vstr" of itself) would keep one pass over the buffer going for ever and hang
// the client. No real start-up or configuration comes near this many lines in one pass.
constexpr int MAX_LINES_PER_PASS = 100000;

char* CopyText(const char* text) {
    const size_t length = std::strlen(text != nullptr ? text : "");
    char* copy = new char[length + 1];
    std::memcpy(copy, text != nullptr ? text : "", length + 1);
    return copy;
}

// The command name with one leading slash or backslash skipped when more follows.
const char* CommandName(const char* text) {
    if ((text[0] == '/' || text[0] == '\\') && text[1] != '\0') {
        return text + 1;
    }
    return text;
}

} // namespace

nuCmdSystemLocal::~nuCmdSystemLocal() {
    while (commands != nullptr) {
        commandRecord_t* next = commands->next;
        FreeRecord(commands);
        commands = next;
    }
}

void nuCmdSystemLocal::FreeRecord(commandRecord_t* record) {
    delete[] record->name;
    delete[] record->description;
    delete record;
}

void nuCmdSystemLocal::Init() {
    CmdSystem_RegisterBuiltins(*this);
    completionKey = "*";
    wait = 0;
    waitMsec = 0;
    waitMsecSet = false;
    // Text left from an earlier run may hold private values: emptied means zeroed.
    std::memset(textBuf, 0, static_cast<size_t>(textLength));
    textLength = 0;
}

void nuCmdSystemLocal::Shutdown() {
    while (commands != nullptr) {
        commandRecord_t* next = commands->next;
        FreeRecord(commands);
        commands = next;
    }
    completionKey.clear();
    completionList.clear();
    for (nuCmdArgs& args : tokenizedCmds) {
        args.Clear();
    }
    tokenizedCmds.clear();
    queuedReload.Clear();
    std::memset(textBuf, 0, static_cast<size_t>(textLength));
    textLength = 0;
}

void nuCmdSystemLocal::AddCommand(const char* name, cmdFunction_t function, int flags,
                                  const char* description, argCompleter_t completer) {
    if (name == nullptr || name[0] == '\0') {
        nuLib::Printf("nuCmdSystemLocal::AddCommand: command without a name\n");
        return;
    }
    for (commandRecord_t* record = commands; record != nullptr; record = record->next) {
        if (nuStr::Cmp(record->name, name) == 0) {
            if (record->function != function) {
                nuLib::Printf("nuCmdSystemLocal::AddCommand: %s already defined\n", name);
            }
            return;
        }
    }
    commandRecord_t* record = new commandRecord_t;
    record->name = CopyText(name);
    record->description = CopyText(description);
    record->function = function;
    record->completer = completer;
    record->flags = flags;
    record->next = commands;
    commands = record;
}

void nuCmdSystemLocal::RemoveCommand(const char* name) {
    if (name == nullptr) {
        return;
    }
    for (commandRecord_t** link = &commands; *link != nullptr; link = &(*link)->next) {
        if (nuStr::Cmp((*link)->name, name) == 0) {
            commandRecord_t* record = *link;
            *link = record->next;
            FreeRecord(record);
            return;
        }
    }
}

void nuCmdSystemLocal::RemoveFlaggedCommands(int flags) {
    for (commandRecord_t** link = &commands; *link != nullptr;) {
        commandRecord_t* record = *link;
        if ((record->flags & flags) != 0) {
            *link = record->next;
            FreeRecord(record);
        } else {
            link = &record->next;
        }
    }
}

bool nuCmdSystemLocal::HasCommand(const char* name) const {
    for (const commandRecord_t* record = commands; record != nullptr; record = record->next) {
        if (nuStr::Cmp(record->name, name) == 0) {
            return true;
        }
    }
    return false;
}

int nuCmdSystemLocal::CommandFlags(const char* name) const {
    for (const commandRecord_t* record = commands; record != nullptr; record = record->next) {
        if (nuStr::Cmp(record->name, name) == 0) {
            return record->flags;
        }
    }
    return 0;
}

void nuCmdSystemLocal::CommandCompletion(void (*callback)(const char* name)) {
    if (callback == nullptr) {
        return;
    }
    for (commandRecord_t* record = commands; record != nullptr; record = record->next) {
        callback(record->name);
    }
}

void nuCmdSystemLocal::ArgCompletion(const char* text, void (*callback)(const char* text)) {
    if (callback == nullptr) {
        return;
    }
    nuCmdArgs args;
    args.TokenizeString(text, false);
    const char* name = CommandName(args.Argv(0));
    for (commandRecord_t* record = commands; record != nullptr; record = record->next) {
        if (record->completer != nullptr && nuStr::Icmp(name, record->name) == 0) {
            record->completer(args, callback);
            return;
        }
    }
}

//
// The buffer
//

void nuCmdSystemLocal::AppendCommandText(const char* text) {
    const size_t length = std::strlen(text != nullptr ? text : "");
    if (static_cast<size_t>(textLength) + length >= static_cast<size_t>(MAX_CMD_BUFFER)) {
        nuLib::Printf("nuCmdSystemLocal::AppendText: buffer overflow\n");
        return;
    }
    std::memcpy(textBuf + textLength, text, length);
    textLength += static_cast<int>(length);
}

void nuCmdSystemLocal::InsertCommandText(const char* text) {
    const size_t length = std::strlen(text != nullptr ? text : "") + 1;
    if (static_cast<size_t>(textLength) + length > static_cast<size_t>(MAX_CMD_BUFFER)) {
        nuLib::Printf("nuCmdSystemLocal::InsertText: buffer overflow\n");
        return;
    }
    std::memmove(textBuf + length, textBuf, static_cast<size_t>(textLength));
    std::memcpy(textBuf, text, length - 1);
    textBuf[length - 1] = '\n';
    textLength += static_cast<int>(length);
}

void nuCmdSystemLocal::BufferCommandText(cmdExecution_t exec, const char* text) {
    switch (exec) {
    case CMD_EXEC_NOW: {
        nuCmdArgs args;
        args.TokenizeString(text, false);
        ExecuteTokenizedString(args);
        break;
    }
    case CMD_EXEC_INSERT:
        InsertCommandText(text);
        break;
    case CMD_EXEC_APPEND:
        AppendCommandText(text);
        break;
    default:
        nuLib::FatalError("nuCmdSystemLocal::BufferCommandText: bad exec type");
    }
}

void nuCmdSystemLocal::BufferCommandArgs(cmdExecution_t exec, const nuCmdArgs& args) {
    switch (exec) {
    case CMD_EXEC_NOW:
        ExecuteTokenizedString(args);
        break;
    case CMD_EXEC_APPEND: {
        const int before = textLength;
        AppendCommandText("_execTokenized\n");
        // The marker was refused: the list must not wait for a marker that never comes.
        if (textLength != before) {
            tokenizedCmds.push_back(args);
        }
        break;
    }
    default:
        nuLib::FatalError("nuCmdSystemLocal::BufferCommandArgs: bad exec type");
    }
}

void nuCmdSystemLocal::SetWaitMsec(int msec) {
    // The clock wraps, so the deadline is kept on the wrapping clock and compared by
    // difference; a sum in signed arithmetic could overflow.
    waitMsec = static_cast<int32_t>(static_cast<uint32_t>(Sys_Milliseconds()) + static_cast<uint32_t>(msec));
    waitMsecSet = true;
}

bool nuCmdSystemLocal::IsPrivate(const char* text) {
    const nuCVarSystem* cvars = nuLib::hostCVarSystem;
    return cvars != nullptr && cvars->IsInitialized() && cvars->IsPrivateCommandText(text);
}

void nuCmdSystemLocal::ExecuteCommandBuffer() {
    int lines = 0;
    while (textLength > 0) {
        if (waitMsecSet) {
            const uint32_t now = static_cast<uint32_t>(Sys_Milliseconds());
            if (static_cast<int32_t>(now - static_cast<uint32_t>(waitMsec)) < 0) {
                return;
            }
            waitMsecSet = false;
            waitMsec = 0;
        }
        if (wait != 0) {
            wait--;
            return;
        }
        if (++lines > MAX_LINES_PER_PASS) {
            nuLib::Printf(
                "nuCmdSystemLocal::ExecuteCommandBuffer: more than %d lines in one pass; the rest of "
                "the buffer is dropped\n",
                MAX_LINES_PER_PASS);
            std::memset(textBuf, 0, static_cast<size_t>(textLength));
            textLength = 0;
            return;
        }

        // The line ends at a ";" outside quotes, or at a line break whatever the quotes.
        int quotes = 0;
        int end = 0;
        for (; end < textLength; end++) {
            const char c = textBuf[end];
            if (c == '"') {
                quotes++;
            }
            if ((quotes & 1) == 0 && c == ';') {
                break;
            }
            if (c == '\n' || c == '\r') {
                break;
            }
        }
        // The buffer is full to the last byte only after an insert; its terminator then
        // lands on the byte behind it, which the array keeps for this.
        char line[MAX_CMD_BUFFER + 1];
        std::memcpy(line, textBuf, static_cast<size_t>(end));
        line[end] = '\0';

        bool isPrivate = IsPrivate(line);
        nuCmdArgs args;
        if (nuStr::Cmp(line, EXEC_TOKENIZED_MARKER) == 0) {
            if (tokenizedCmds.empty()) {
                nuLib::Warning("ignored unmatched internal tokenized-command marker");
            } else {
                args = tokenizedCmds.front();
                for (int i = 0; !isPrivate && i < args.Argc(); i++) {
                    isPrivate = IsPrivate(args.Argv(i));
                }
                if (isPrivate) {
                    tokenizedCmds.front().Clear();
                }
                tokenizedCmds.erase(tokenizedCmds.begin());
            }
        } else {
            args.TokenizeString(line, false);
        }

        // The line and its terminator leave the buffer; the freed end is zeroed so that no
        // command text stays behind it.
        const int consumed = end < textLength ? end + 1 : textLength;
        std::memmove(textBuf, textBuf + consumed, static_cast<size_t>(textLength - consumed));
        std::memset(textBuf + textLength - consumed, 0, static_cast<size_t>(consumed));
        textLength -= consumed;

        ExecuteTokenizedString(args);

        if (isPrivate) {
            args.Clear();
            nuCmdArgs::WipeArgs();
        }
        std::memset(line, 0, static_cast<size_t>(end));
    }
}

void nuCmdSystemLocal::ExecuteTokenizedString(const nuCmdArgs& args) {
    if (args.Argc() == 0 || args.Argv(0)[0] == '\0') {
        return;
    }
    const char* name = CommandName(args.Argv(0));

    for (commandRecord_t** link = &commands; *link != nullptr; link = &(*link)->next) {
        commandRecord_t* record = *link;
        if (nuStr::Icmp(name, record->name) != 0) {
            continue;
        }
        // Found commands move to the head of the list.
        *link = record->next;
        record->next = commands;
        commands = record;

        if ((record->flags & (CMD_FL_CHEAT | CMD_FL_TOOL)) != 0 && ::session != nullptr &&
            ::session->IsMultiplayer()) {
            const nuCVarSystem* cvars = nuLib::hostCVarSystem;
            const bool cheats = cvars != nullptr &&
                                (cvars->GetCVarBool("net_allowCheats") || cvars->GetCVarBool("sv_cheats"));
            if (!cheats) {
                nuLib::Printf("Command '%s' not valid in multiplayer mode.\n", record->name);
                return;
            }
        }
        if (record->function != nullptr) {
            record->function(args);
            return;
        }
        break;
    }

    if (nuLib::hostCVarSystem != nullptr && nuLib::hostCVarSystem->Command(args)) {
        return;
    }

    if (usercmdGen != nullptr) {
        const int impulse = usercmdGen->ImpulseForName(name);
        if (impulse >= 0) {
            if (args.Argc() == 1) {
                usercmdGen->QueueImpulse(impulse);
            } else {
                nuLib::Printf("Command '%s' does not take arguments.\n", name);
            }
            return;
        }
    }

    nuLib::Printf("Unknown command '%s'\n", name);
}

//
// Completion
//

void nuCmdSystemLocal::ArgCompletion_Path(const nuCmdArgs& args, void (*callback)(const char* text),
                                          const char* folder, int stripFolder, ...) {
    if (callback == nullptr) {
        return;
    }
    folder = folder != nullptr ? folder : "";
    nuStr key;
    nuStr::Format(key, "%s %s", args.Argv(0), args.Argv(1));
    if (nuStr::Icmp(key.c_str(), completionKey.c_str()) != 0) {
        completionKey = key.c_str();
        completionList.clear();

        nuStr path;
        nuStr(args.Argv(1)).ExtractFilePath(path);
        if (stripFolder || path.Length() == 0) {
            nuStr joined = folder;
            joined += path;
            path = joined;
        }
        path.StripTrailing("/");

        nuFileSystem* fileSystem = nuLib::hostFileSystem;
        auto addNames = [&](const char* extension, bool folders) {
            if (fileSystem == nullptr) {
                return;
            }
            nuFileList* list = fileSystem->ListFiles(path.c_str(), extension, true, true);
            if (list == nullptr) {
                return;
            }
            for (int i = 0; i < list->GetNumFiles(); i++) {
                nuStr name = list->GetFile(i);
                if (stripFolder) {
                    name.StripLeading(folder);
                    name.StripTrailing(folder);
                } else {
                    name.StripLeading("/");
                    name.StripTrailing("/");
                }
                completionList.push_back(std::string(args.Argv(0)) + " " + name.c_str() +
                                         (folders ? "/" : ""));
            }
            fileSystem->FreeFileList(list);
        };
        addNames("/", true);
        va_list extensions;
        va_start(extensions, stripFolder);
        for (const char* extension = va_arg(extensions, const char*); extension != nullptr;
             extension = va_arg(extensions, const char*)) {
            addNames(extension, false);
        }
        va_end(extensions);
    }
    for (const std::string& text : completionList) {
        callback(text.c_str());
    }
}

void nuCmdSystemLocal::ArgCompletion_Decl(const nuCmdArgs& args, void (*callback)(const char* text),
                                          int type) {
    (void)args;
    (void)callback;
    (void)type;
    // Declarations cannot be listed by type until the declaration manager lists them.
}

//
// Reloads
//

void nuCmdSystemLocal::QueueReloadEngine(const nuCmdArgs& args) {
    BufferCommandText(CMD_EXEC_APPEND, "reloadEngine\n");
    queuedReload = args;
}

void nuCmdSystemLocal::QueueReloadGameModule(const nuCmdArgs& args) {
    BufferCommandText(CMD_EXEC_APPEND, "reloadGameModule\n");
    queuedReload = args;
}

void nuCmdSystemLocal::QueueReloadEngineToMenu(const nuCmdArgs& args) {
    BufferCommandText(CMD_EXEC_APPEND, "reloadEngine menu\n");
    queuedReload = args;
}

bool nuCmdSystemLocal::TakeQueuedReload() {
    if (queuedReload.Argc() == 0) {
        return false;
    }
    const nuCmdArgs command = queuedReload;
    queuedReload.Clear();
    ExecuteTokenizedString(command);
    return true;
}
