// The console commands over the console-variable system: toggle, the set family, reset,
// listCvars and cvar_restart. They are thin: every value they store goes through the
// system's checks and normalisation.

#include <cstdlib>
#include <cstring>

#include "corelib/CmdArgs.h"
#include "corelib/Lib.h"
#include "engine/CmdSystem.h"
#include "engine/cvar/CVarSystemLocal.h"

namespace {

nuCVarSystemLocal* commandTarget = nullptr;

// The variable-name completer's slots, held only while it runs.
const char* completionCommand = nullptr;
void (*completionCallback)(const char* text) = nullptr;

void CompleteVariableName(const char* name) {
    completionCallback(Str_TempFormat("%s %s", completionCommand, name));
}

void VariableNameCompletion(const nuCmdArgs& args, void (*callback)(const char* text)) {
    if (callback == nullptr || commandTarget == nullptr || (args.Argc() != 1 && args.Argc() != 2)) {
        return;
    }
    completionCommand = args.Argv(0);
    completionCallback = callback;
    commandTarget->CommandCompletion(CompleteVariableName);
    completionCommand = nullptr;
    completionCallback = nullptr;
}

void Toggle_f(const nuCmdArgs& args) {
    if (commandTarget == nullptr) {
        return;
    }
    const int argc = args.Argc();
    if (argc < 2) {
        nuLib::Printf(
            "usage:\n"
            "   toggle <variable>  - toggles between 0 and 1\n"
            "   toggle <variable> <value> - toggles between 0 and <value>\n"
            "   toggle <variable> [string 1] [string 2]...[string n] - cycles through all strings\n");
        return;
    }
    nuInternalCVar* cvar = commandTarget->FindInternal(args.Argv(1));
    if (cvar == nullptr) {
        nuLib::Warning("Toggle_f: cvar \"%s\" not found", args.Argv(1));
        return;
    }
    if (cvar->IsPrivate()) {
        nuLib::Printf("toggle is unavailable for private CVar %s\n", cvar->GetName());
        return;
    }
    if (argc <= 3) {
        float target = argc == 3 ? static_cast<float>(std::atof(args.Argv(2))) : 1.0f;
        // A NaN counts as on.
        if (cvar->GetFloat() != 0.0f) {
            target = 0.0f;
        }
        nuLib::Printf("set %s = %f\n", args.Argv(1), static_cast<double>(target));
        char text[64];
        CVar_FloatText(target, text);
        cvar->Set(text, false, false);
        return;
    }
    int i = 2;
    while (i < argc && nuStr::Icmp(cvar->GetString(), args.Argv(i)) != 0) {
        i++;
    }
    const char* nextValue = i + 1 < argc ? args.Argv(i + 1) : args.Argv(2);
    // The value may be the variable's own text, which the set replaces.
    const nuStr next = nextValue;
    nuLib::Printf("set %s = %s\n", args.Argv(1), next.c_str());
    cvar->Set(next.c_str(), false, false);
}

// set and its variants: the value is every argument after the name.
void SetWithFlags(const nuCmdArgs& args, int32_t flags) {
    // A line without a name sets nothing.
    if (commandTarget == nullptr || args.Argc() < 2 || args.Argv(1)[0] == '\0') {
        return;
    }
    commandTarget->SetInternal(args.Argv(1), args.Argc() > 2 ? args.Args(2, -1) : "", 0);
    nuInternalCVar* cvar = commandTarget->FindInternal(args.Argv(1));
    if (cvar == nullptr) {
        return;
    }
    cvar->AddFlags(flags);
    if (cvar->IsPrivate()) {
        nuCmdArgs::WipeArgs();
    }
}

void Set_f(const nuCmdArgs& args) {
    SetWithFlags(args, 0);
}

void SetS_f(const nuCmdArgs& args) {
    SetWithFlags(args, CVAR_SERVERINFO | CVAR_ARCHIVE);
}

void SetU_f(const nuCmdArgs& args) {
    SetWithFlags(args, CVAR_USERINFO | CVAR_ARCHIVE);
}

void SetT_f(const nuCmdArgs& args) {
    SetWithFlags(args, CVAR_TOOL);
}

void SetA_f(const nuCmdArgs& args) {
    SetWithFlags(args, 0);
}

void Reset_f(const nuCmdArgs& args) {
    if (commandTarget == nullptr) {
        return;
    }
    if (args.Argc() != 2) {
        nuLib::Printf("usage: reset <variable>\n");
        return;
    }
    nuInternalCVar* cvar = commandTarget->FindInternal(args.Argv(1));
    if (cvar != nullptr) {
        cvar->Reset();
    }
}

void ListCvars_f(const nuCmdArgs& args) {
    if (commandTarget != nullptr) {
        commandTarget->ListByFlags(args, CVAR_ALL);
    }
}

void Restart_f(const nuCmdArgs&) {
    if (commandTarget != nullptr) {
        commandTarget->Restart();
    }
}

enum listMode_t { LIST_VALUES, LIST_DESCRIPTIONS, LIST_TYPES, LIST_FLAGS };

constexpr int DESCRIPTION_COLUMN = 44;

bool IsBreakChar(char c) {
    return static_cast<unsigned char>(c) <= ' ' || c == '/' || c == ',' || c == '\\';
}

// Wraps a description to the column, each new line indented under the first.
nuStr WrapDescription(const char* text) {
    nuStr indent = "\n";
    for (int i = 0; i < 33; i++) {
        indent.Append(' ');
    }
    nuStr out;
    const int length = static_cast<int>(std::strlen(text));
    int start = 0;
    int pos = 0;
    while (pos < length) {
        if (pos - start >= DESCRIPTION_COLUMN || text[pos] == '\n') {
            int brk = pos;
            while (brk > start && !IsBreakChar(text[brk])) {
                brk--;
            }
            if (!IsBreakChar(text[brk])) {
                // One run longer than the column: break it hard at the column.
                out.Append(text + start, pos - start);
                out.Append(indent);
                start = pos;
            } else {
                out.Append(text + start, brk - start);
                out.Append(indent);
                start = brk + 1;
            }
            pos = start;
            continue;
        }
        pos++;
    }
    out.Append(text + start);
    return out;
}

int CompareNames(nuInternalCVar* const* a, nuInternalCVar* const* b) {
    return nuStr::Icmp((*a)->GetName(), (*b)->GetName());
}

void PrintType(const nuInternalCVar* cvar) {
    const int32_t flags = cvar->Flags();
    const char* name = cvar->GetName();
    const bool bounded = cvar->GetMaxValue() > cvar->GetMinValue();
    if ((flags & CVAR_BOOL) != 0) {
        nuLib::Printf("%-32s ^5bool\n", name);
    } else if ((flags & CVAR_INTEGER) != 0) {
        if (bounded) {
            nuLib::Printf("%-32s ^2int ^7[%d, %d]\n", name, CVar_Truncate(cvar->GetMinValue()),
                          CVar_Truncate(cvar->GetMaxValue()));
        } else {
            nuLib::Printf("%-32s ^2int\n", name);
        }
    } else if ((flags & CVAR_FLOAT) != 0) {
        if (bounded) {
            char low[64];
            char high[64];
            CVar_FloatText(cvar->GetMinValue(), low);
            CVar_FloatText(cvar->GetMaxValue(), high);
            nuLib::Printf("%-32s ^1float ^7[%s, %s]\n", name, low, high);
        } else {
            nuLib::Printf("%-32s ^1float\n", name);
        }
    } else if (cvar->GetValueStrings() != nullptr) {
        nuStr line;
        nuStr::Format(line, "%-32s ^7string ^7[", name);
        for (int i = 0; cvar->GetValueStrings()[i] != nullptr; i++) {
            line.Append(i == 0 ? "^7" : "^7, ");
            line.Append(cvar->GetValueStrings()[i]);
        }
        line.Append("^7]\n");
        nuLib::Printf("%s", line.c_str());
    } else {
        nuLib::Printf("%-32s ^7string\n", name);
    }
}

void PrintFlags(const nuInternalCVar* cvar) {
    const int32_t flags = cvar->Flags();
    nuStr line;
    nuStr::Format(line, "%-32s ", cvar->GetName());
    if ((flags & CVAR_BOOL) != 0) {
        line.Append("^5B ");
    } else if ((flags & CVAR_INTEGER) != 0) {
        line.Append("^2I ");
    } else if ((flags & CVAR_FLOAT) != 0) {
        line.Append("^1F ");
    } else {
        line.Append("^7S ");
    }
    static const struct {
        int32_t flag;
        const char* tag;
    } categories[] = {
        {CVAR_SYSTEM, "^7SYS  "}, {CVAR_RENDERER, "^7RNDR "}, {CVAR_SOUND, "^7SND  "},
        {CVAR_GUI, "^7GUI  "},    {CVAR_GAME, "^7GAME "},     {CVAR_TOOL, "^7TOOL "},
    };
    const char* category = "^7     ";
    for (const auto& c : categories) {
        if ((flags & c.flag) != 0) {
            category = c.tag;
            break;
        }
    }
    line.Append(category);
    static const struct {
        int32_t flag;
        const char* tag;
    } marks[] = {
        {CVAR_USERINFO, "UI "}, {CVAR_SERVERINFO, "SI "}, {CVAR_STATIC, "ST "},  {CVAR_CHEAT, "CH "},
        {CVAR_INIT, "IN "},     {CVAR_ROM, "RO "},        {CVAR_ARCHIVE, "AR "}, {CVAR_MODIFIED, "MO "},
    };
    for (const auto& m : marks) {
        line.Append((flags & m.flag) != 0 ? m.tag : "   ");
    }
    line.Append("\n");
    nuLib::Printf("%s", line.c_str());
}

} // namespace

nuCVarSystemLocal* CVar_CommandTarget() {
    return commandTarget;
}

void CVar_RegisterCommands(nuCVarSystemLocal* system) {
    commandTarget = system;
    if (cmdSystem == nullptr) {
        return;
    }
    cmdSystem->AddCommand("toggle", Toggle_f, CMD_FL_SYSTEM, "toggles a cvar", VariableNameCompletion);
    cmdSystem->AddCommand("set", Set_f, CMD_FL_SYSTEM, "sets a cvar", VariableNameCompletion);
    cmdSystem->AddCommand("sets", SetS_f, CMD_FL_SYSTEM, "sets a cvar and flags it as server info",
                          VariableNameCompletion);
    cmdSystem->AddCommand("setu", SetU_f, CMD_FL_SYSTEM, "sets a cvar and flags it as user info",
                          VariableNameCompletion);
    cmdSystem->AddCommand("sett", SetT_f, CMD_FL_SYSTEM, "sets a cvar and flags it as tool",
                          VariableNameCompletion);
    cmdSystem->AddCommand("seta", SetA_f, CMD_FL_SYSTEM, "sets a cvar and flags it as archive",
                          VariableNameCompletion);
    cmdSystem->AddCommand("reset", Reset_f, CMD_FL_SYSTEM, "resets a cvar", VariableNameCompletion);
    cmdSystem->AddCommand("listCvars", ListCvars_f, CMD_FL_SYSTEM, "lists cvars");
    cmdSystem->AddCommand("cvar_restart", Restart_f, CMD_FL_SYSTEM, "restart the cvar system");
}

void nuCVarSystemLocal::ListByFlags(const nuCmdArgs& args, int32_t flags) const {
    listMode_t mode = LIST_VALUES;
    int matchStart = 1;
    if (args.Argc() > 1 && (std::strcmp(args.Argv(1), "-") == 0 || std::strcmp(args.Argv(1), "/") == 0)) {
        const char* word = args.Argv(2);
        if (nuStr::Icmp(word, "help") == 0 || nuStr::Icmp(word, "?") == 0) {
            mode = LIST_DESCRIPTIONS;
            matchStart = 3;
        } else if (nuStr::Icmp(word, "type") == 0 || nuStr::Icmp(word, "range") == 0) {
            mode = LIST_TYPES;
            matchStart = 3;
        } else if (nuStr::Icmp(word, "flags") == 0) {
            mode = LIST_FLAGS;
            matchStart = 3;
        }
    }
    nuStr match = matchStart < args.Argc() ? args.Args(matchStart, -1) : "";
    match.Replace(" ", "");

    nuList<nuInternalCVar*> listed;
    for (int i = 0; i < cvars.Num(); i++) {
        nuInternalCVar* cvar = cvars[i];
        if ((cvar->Flags() & flags) == 0) {
            continue;
        }
        if (!match.IsEmpty() && !nuStr::MatchWildcard(match.c_str(), cvar->GetName(), false)) {
            continue;
        }
        listed.Append(cvar);
    }
    listed.Sort(CompareNames);

    for (int i = 0; i < listed.Num(); i++) {
        const nuInternalCVar* cvar = listed[i];
        switch (mode) {
        case LIST_VALUES:
            nuLib::Printf("%-32s ^7\"%s\"\n", cvar->GetName(),
                          cvar->IsPrivate() ? "<redacted>" : cvar->GetString());
            break;
        case LIST_DESCRIPTIONS:
            nuLib::Printf("%-32s ^7%s\n", cvar->GetName(), WrapDescription(cvar->GetDescription()).c_str());
            break;
        case LIST_TYPES:
            PrintType(cvar);
            break;
        case LIST_FLAGS:
            PrintFlags(cvar);
            break;
        }
    }
    nuLib::Printf("\n%i cvars listed\n\n", listed.Num());
    nuLib::Printf("listCvar [search string]          = list cvar values\n"
                  "listCvar -help [search string]    = list cvar descriptions\n"
                  "listCvar -type [search string]    = list cvar types\n"
                  "listCvar -flags [search string]   = list cvar flags\n");
}
