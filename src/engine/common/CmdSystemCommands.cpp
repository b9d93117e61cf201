// The command system's own commands.

#include "engine/common/CmdSystemCommands.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "corelib/CmdArgs.h"
#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "engine/CVar.h"
#include "engine/CVarSystem.h"
#include "engine/FileSystem.h"
#include "engine/UsercmdGen.h"
#include "engine/common/CmdSystemLocal.h"

namespace {

// The system whose Init registered the handlers.
nuCmdSystemLocal* owner = nullptr;

constexpr int IMPULSE_FLASHLIGHT = 50;

void ListCmds_f(const nuCmdArgs& args) {
    owner->ListByFlags(args, CMD_FL_ALL);
}
void ListSystemCmds_f(const nuCmdArgs& args) {
    owner->ListByFlags(args, CMD_FL_SYSTEM);
}
void ListRendererCmds_f(const nuCmdArgs& args) {
    owner->ListByFlags(args, CMD_FL_RENDERER);
}
void ListSoundCmds_f(const nuCmdArgs& args) {
    owner->ListByFlags(args, CMD_FL_SOUND);
}
void ListGameCmds_f(const nuCmdArgs& args) {
    owner->ListByFlags(args, CMD_FL_GAME);
}
void ListToolCmds_f(const nuCmdArgs& args) {
    owner->ListByFlags(args, CMD_FL_TOOL);
}

void Exec_f(const nuCmdArgs& args) {
    if (args.Argc() != 2) {
        nuLib::Printf("exec <filename> : execute a script file\n");
        return;
    }
    nuStr name = args.Argv(1);
    name.SetDefaultExtension(".cfg");
    nuFileSystem* fileSystem = nuLib::hostFileSystem;
    void* buffer = nullptr;
    if (fileSystem == nullptr || fileSystem->ReadFile(name.c_str(), &buffer, nullptr) < 0 ||
        buffer == nullptr) {
        nuLib::Printf("couldn't exec %s\n", args.Argv(1));
        return;
    }
    nuLib::Printf("execing %s\n", args.Argv(1));
    owner->BufferCommandText(CMD_EXEC_INSERT, static_cast<const char*>(buffer));
    fileSystem->FreeFile(buffer);
}

void ExecSavePath_f(const nuCmdArgs& args) {
    if (args.Argc() != 2) {
        nuLib::Printf("exec_savepath <filename> : execute a config file from fs_savepath\n");
        return;
    }
    nuStr name = args.Argv(1);
    name.SetDefaultExtension(".cfg");
    nuFileSystem* fileSystem = nuLib::hostFileSystem;
    nuFile* file = nullptr;
    if (fileSystem != nullptr) {
        const nuStr osPath = fileSystem->RelativePathToOSPath(name.c_str(), "fs_savepath");
        file = fileSystem->OpenExplicitFileRead(osPath.c_str());
    }
    if (file == nullptr) {
        nuLib::Printf("couldn't exec %s from fs_savepath\n", args.Argv(1));
        return;
    }
    const int32_t length = std::max<int32_t>(file->Length(), 0);
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    const int32_t read = file->Read(text.data(), length);
    fileSystem->CloseFile(file);
    text[static_cast<size_t>(std::clamp<int32_t>(read, 0, length))] = '\0';
    nuLib::Printf("execing %s from fs_savepath\n", args.Argv(1));
    owner->BufferCommandText(CMD_EXEC_INSERT, text.data());
}

void Vstr_f(const nuCmdArgs& args) {
    if (args.Argc() != 2) {
        nuLib::Printf("vstr <variablename> : execute a variable command\n");
        return;
    }
    nuCVarSystem* cvars = nuLib::hostCVarSystem;
    if (cvars == nullptr) {
        owner->AppendCommandText("\n");
        return;
    }
    if (const nuCVar* var = cvars->Find(args.Argv(1))) {
        if ((var->GetFlags() & CVAR_PRIVATE) != 0) {
            nuLib::Printf("vstr is unavailable for private CVar %s\n", var->GetName());
            return;
        }
    }
    nuStr line = cvars->GetCVarString(args.Argv(1));
    line += "\n";
    owner->AppendCommandText(line.c_str());
}

// The completion of vstr in progress; completions do not nest.
struct {
    const char* command = nullptr;
    void (*callback)(const char* text) = nullptr;
} vstrCompletion;

void VstrCompleteName(const char* name) {
    nuStr line;
    nuStr::Format(line, "%s %s", vstrCompletion.command, name);
    vstrCompletion.callback(line.c_str());
}

void Vstr_Completion(const nuCmdArgs& args, void (*callback)(const char* text)) {
    if (args.Argc() != 1 && args.Argc() != 2) {
        return;
    }
    nuCVarSystem* cvars = nuLib::hostCVarSystem;
    if (cvars == nullptr || callback == nullptr) {
        return;
    }
    vstrCompletion.command = args.Argv(0);
    vstrCompletion.callback = callback;
    cvars->CommandCompletion(VstrCompleteName);
    vstrCompletion.command = nullptr;
    vstrCompletion.callback = nullptr;
}

void Exec_Completion(const nuCmdArgs& args, void (*callback)(const char* text)) {
    owner->ArgCompletion_Path(args, callback, "/", true, ".cfg", static_cast<const char*>(nullptr));
}

void Echo_f(const nuCmdArgs& args) {
    for (int i = 1; i < args.Argc(); i++) {
        nuLib::Printf("%s ", args.Argv(i));
    }
    nuLib::Printf("\n");
}

void Parse_f(const nuCmdArgs& args) {
    for (int i = 0; i < args.Argc(); i++) {
        nuLib::Printf("%i: %s\n", i, args.Argv(i));
    }
}

void Wait_f(const nuCmdArgs& args) {
    // A negative count would stop the buffer for a practically unbounded time: it
    // delays nothing, like 0.
    owner->SetWait(args.Argc() == 2 ? std::max(std::atoi(args.Argv(1)), 0) : 1);
}

void WaitMsec_f(const nuCmdArgs& args) {
    owner->SetWaitMsec(args.Argc() == 2 ? std::max(std::atoi(args.Argv(1)), 0) : 1);
}

void Flashlight_f(const nuCmdArgs& args) {
    if (args.Argc() > 1) {
        nuLib::Printf("usage: flashlight\n");
        return;
    }
    if (usercmdGen != nullptr) {
        usercmdGen->QueueImpulse(IMPULSE_FLASHLIGHT);
    }
}

} // namespace

void nuCmdSystemLocal::ListByFlags(const nuCmdArgs& args, int flags) {
    nuStr filter = args.Args(1, -1);
    filter.Replace(" ", "");
    std::vector<const commandRecord_t*> listed;
    for (const commandRecord_t* record = commands; record != nullptr; record = record->next) {
        if ((record->flags & flags) == 0) {
            continue;
        }
        if (filter.Length() > 0 && !nuStr::MatchWildcard(filter.c_str(), record->name, false)) {
            continue;
        }
        listed.push_back(record);
    }
    std::sort(listed.begin(), listed.end(), [](const commandRecord_t* a, const commandRecord_t* b) {
        return nuStr::Icmp(a->name, b->name) < 0;
    });
    for (const commandRecord_t* record : listed) {
        nuLib::Printf("  %-21s %s\n", record->name, record->description);
    }
    nuLib::Printf("%i commands\n", static_cast<int>(listed.size()));
}

void CmdSystem_RegisterBuiltins(nuCmdSystemLocal& system) {
    owner = &system;
    system.AddCommand("listCmds", ListCmds_f, CMD_FL_SYSTEM, "lists commands");
    system.AddCommand("listSystemCmds", ListSystemCmds_f, CMD_FL_SYSTEM, "lists system commands");
    system.AddCommand("listRendererCmds", ListRendererCmds_f, CMD_FL_SYSTEM, "lists renderer commands");
    system.AddCommand("listSoundCmds", ListSoundCmds_f, CMD_FL_SYSTEM, "lists sound commands");
    system.AddCommand("listGameCmds", ListGameCmds_f, CMD_FL_SYSTEM, "lists game commands");
    system.AddCommand("listToolCmds", ListToolCmds_f, CMD_FL_SYSTEM, "lists tool commands");
    system.AddCommand("exec", Exec_f, CMD_FL_SYSTEM, "executes a config file", Exec_Completion);
    system.AddCommand("exec_savepath", ExecSavePath_f, CMD_FL_SYSTEM,
                      "executes a config file from fs_savepath", Exec_Completion);
    system.AddCommand("vstr", Vstr_f, CMD_FL_SYSTEM, "inserts the current value of a cvar as command text",
                      Vstr_Completion);
    system.AddCommand("echo", Echo_f, CMD_FL_SYSTEM, "prints text");
    system.AddCommand("parse", Parse_f, CMD_FL_SYSTEM, "prints tokenized string");
    system.AddCommand("wait", Wait_f, CMD_FL_SYSTEM, "delays remaining buffered commands one or more frames");
    system.AddCommand("waitMsec", WaitMsec_f, CMD_FL_SYSTEM,
                      "delays remaining buffered commands by real milliseconds");
    system.AddCommand("flashlight", Flashlight_f, CMD_FL_SYSTEM, "toggles the flashlight");
}
