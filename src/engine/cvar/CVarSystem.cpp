// The console-variable system: registration and merging of declarations, the checked road
// by which a value changes, lookups, the configuration and dictionary forms and the
// private-variable tests.

#include "engine/cvar/CVarSystemLocal.h"

#include <cstring>

#include "corelib/CmdArgs.h"
#include "corelib/Heap.h"
#include "corelib/Lib.h"
#include "corelib/hash/SHA256.h"
#include "engine/FileSystem.h"
#include "engine/NativeRoute.h"
#include "engine/Session.h"

nuCVarSystemLocal cvarSystemLocal;

namespace {

constexpr int32_t REMOTE_AUTHORITIES = CVAR_USERINFO | CVAR_SERVERINFO | CVAR_NETWORKSYNC;

bool IsAsyncInput(const char* name) {
    return nuStr::Icmp(name, "com_asyncInput") == 0;
}

void WipeString(nuStr& text) {
    if (text.Allocated() > 0) {
        Crypto_SecureZero(&text[0], static_cast<size_t>(text.Allocated()));
    }
}

bool IsWordChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.';
}

} // namespace

// ---------------------------------------------------------------------------------------
// nuInternalCVar

nuInternalCVar::nuInternalCVar(nuCVarSystemLocal* owner, const char* newName, const char* newValue,
                               int32_t newFlags)
    : owner(owner) {
    const bool isPrivate = (newFlags & CVAR_PRIVATE) != 0;
    nameString = newName;
    AssignText(valueString, newValue, isPrivate);
    AssignText(resetString, newValue, isPrivate);
    flags = (newFlags & ~CVAR_STATIC) | CVAR_MODIFIED;
    internalVar = this;
    RefreshPointers();
    UpdateValue();
    UpdateCheat();
}

nuInternalCVar::nuInternalCVar(nuCVarSystemLocal* owner, const nuCVar* record) : owner(owner) {
    const bool isPrivate = (record->flags & CVAR_PRIVATE) != 0;
    nameString = record->name;
    // A record written before registration hands its value over; the default stays.
    AssignText(valueString, record->value, isPrivate);
    AssignText(resetString, record->resetValue, isPrivate);
    descriptionString = record->description;
    flags = record->flags | CVAR_MODIFIED;
    valueMin = record->valueMin;
    valueMax = record->valueMax;
    valueCompletion = record->valueCompletion;
    valueStrings = CopyValueStrings(record->valueStrings);
    internalVar = this;
    RefreshPointers();
    UpdateValue();
    UpdateCheat();
}

nuInternalCVar::~nuInternalCVar() {
    if (IsPrivate()) {
        WipeString(valueString);
        WipeString(resetString);
    }
    FreeValueStrings();
}

void nuInternalCVar::InternalSetInteger(int32_t i) {
    char text[32];
    std::snprintf(text, sizeof(text), "%d", i);
    Set(text, true, false);
}

void nuInternalCVar::InternalSetFloat(float f) {
    char text[64];
    CVar_FloatText(f, text);
    Set(text, true, false);
}

void nuInternalCVar::AssignText(nuStr& target, const char* text, bool wipe) {
    // The text may live in the target itself; copy it before anything is wiped.
    nuStr copy(text != nullptr ? text : "");
    if (wipe) {
        WipeString(target);
    }
    target = copy;
    if (wipe) {
        WipeString(copy);
    }
}

void nuInternalCVar::RefreshPointers() {
    name = nameString.c_str();
    value = valueString.c_str();
    resetValue = resetString.c_str();
    description = descriptionString.c_str();
}

void nuInternalCVar::FreeValueStrings() {
    if (valueStrings != nullptr) {
        Mem_Free(const_cast<char**>(valueStrings));
        valueStrings = nullptr;
    }
}

const char** nuInternalCVar::CopyValueStrings(const char* const* table) {
    if (table == nullptr) {
        return nullptr;
    }
    uint64_t textBytes = 0;
    uint64_t entries = 0;
    for (; table[entries] != nullptr; entries++) {
        textBytes += std::strlen(table[entries]) + 1;
        if (textBytes > INT32_MAX) {
            break;
        }
    }
    const uint64_t total = textBytes + 8 * entries + 8;
    if (textBytes > INT32_MAX || total > INT32_MAX) {
        nuLib::FatalError("nuInternalCVar::CopyValueStrings: value string table too large");
        return nullptr;
    }
    char** pointers = static_cast<char**>(Mem_Alloc(static_cast<size_t>(total)));
    char* text = reinterpret_cast<char*>(pointers + entries + 1);
    for (uint64_t i = 0; i < entries; i++) {
        const size_t length = std::strlen(table[i]) + 1;
        std::memcpy(text, table[i], length);
        pointers[i] = text;
        text += length;
    }
    pointers[entries] = nullptr;
    return const_cast<const char**>(pointers);
}

void nuInternalCVar::Set(const char* text, bool force, bool fromServer) {
    if (session != nullptr && !fromServer && session->IsMultiplayer()) {
        if ((flags & CVAR_NETWORKSYNC) != 0 && cvarAsyncClientActiveHook != nullptr &&
            cvarAsyncClientActiveHook()) {
            nuLib::Printf("%s is a synced over the network and cannot be changed on a multiplayer client.\n",
                          nameString.c_str());
            return;
        }
        if ((flags & CVAR_CHEAT) != 0 && !owner->GetCVarBool("net_allowCheats") &&
            !owner->GetCVarBool("sv_cheats")) {
            nuLib::Printf("%s cannot be changed in multiplayer.\n", nameString.c_str());
            return;
        }
    }
    if (text == nullptr) {
        text = resetString.c_str();
    }
    if (!force) {
        if ((flags & CVAR_ROM) != 0) {
            nuLib::Printf("%s is read only.\n", nameString.c_str());
            return;
        }
        if ((flags & CVAR_INIT) != 0) {
            nuLib::Printf("%s is write protected.\n", nameString.c_str());
            return;
        }
    }
    const int nameLength = nameString.Length();
    for (cvarChangeRecorder_t* recorder = cvarChangeRecorders; recorder != nullptr;
         recorder = recorder->next) {
        for (size_t i = 0; i < recorder->count; i++) {
            const char* watched = recorder->names[i];
            if (watched != nullptr && static_cast<int>(std::strlen(watched)) == nameLength &&
                nuStr::Icmp(watched, nameString.c_str()) == 0) {
                recorder->touched[i] = true;
            }
        }
    }
    const bool caseSensitive = (flags & CVAR_CASE_SENSITIVE) != 0;
    if ((caseSensitive ? std::strcmp(valueString.c_str(), text) : nuStr::Icmp(valueString.c_str(), text)) ==
        0) {
        return;
    }
    if (IsAsyncInput(nameString.c_str())) {
        NativeRoute_Invalidate();
    }
    if ((flags & CVAR_RENDERER) != 0 && cvarSyncRenderThreadHook != nullptr) {
        cvarSyncRenderThreadHook();
    }
    AssignText(valueString, text, IsPrivate());
    RefreshPointers();
    UpdateValue();
    flags |= CVAR_MODIFIED;
    if (owner != nullptr) {
        owner->SetModifiedFlags(flags);
    }
}

void nuInternalCVar::Reset() {
    const bool differs = std::strcmp(valueString.c_str(), resetString.c_str()) != 0;
    if (differs && (flags & CVAR_RENDERER) != 0 && cvarSyncRenderThreadHook != nullptr) {
        cvarSyncRenderThreadHook();
    }
    if (differs && IsAsyncInput(nameString.c_str())) {
        NativeRoute_Invalidate();
    }
    AssignText(valueString, resetString.c_str(), IsPrivate());
    RefreshPointers();
    UpdateValue();
}

void nuInternalCVar::Update(const nuCVar* record) {
    if (IsAsyncInput(nameString.c_str())) {
        NativeRoute_Invalidate();
    }
    const int32_t recordFlags = record->flags;
    const bool eitherPrivate = IsPrivate() || (recordFlags & CVAR_PRIVATE) != 0;
    if ((recordFlags & CVAR_STATIC) != 0) {
        if ((flags & CVAR_STATIC) != 0) {
            if (nuStr::Icmp(resetString.c_str(), record->resetValue) != 0) {
                nuLib::Warning("CVar '%s' declared multiple times with different initial value", name);
            }
            if ((flags & CVAR_TYPE_MASK) != (recordFlags & CVAR_TYPE_MASK)) {
                nuLib::Warning("CVar '%s' declared multiple times with different type", name);
            }
            if (!(valueMin == record->valueMin) || !(valueMax == record->valueMax)) {
                nuLib::Warning("CVar '%s' declared multiple times with different minimum/maximum", name);
            }
        }
        AssignText(resetString, record->resetValue, eitherPrivate);
        descriptionString = record->description;
        valueMin = record->valueMin;
        valueMax = record->valueMax;
        FreeValueStrings();
        valueStrings = CopyValueStrings(record->valueStrings);
        valueCompletion = record->valueCompletion;
        RefreshPointers();
        UpdateValue();
        if (owner != nullptr) {
            owner->SetModifiedFlags(recordFlags);
        }
    }
    flags |= recordFlags;
    UpdateCheat();
    if (resetString.IsEmpty()) {
        AssignText(resetString, record->resetValue, eitherPrivate);
        RefreshPointers();
        return;
    }
    if (record->resetValue[0] != '\0' && std::strcmp(record->resetValue, resetString.c_str()) != 0) {
        if (eitherPrivate) {
            nuLib::Warning("private cvar \"%s\" was declared with conflicting initial values\n", name);
        } else {
            nuLib::Warning("cvar \"%s\" given initial values: \"%s\" and \"%s\"\n", name, resetString.c_str(),
                           record->resetValue);
        }
    }
}

void nuInternalCVar::UpdateValue() {
    cvarNormalised_t normalised;
    CVar_Normalise(valueString.c_str(), flags, valueMin, valueMax, valueStrings, normalised);
    if (normalised.replacement != nullptr) {
        AssignText(valueString, normalised.replacement, IsPrivate());
        RefreshPointers();
    }
    integerValue = normalised.integer;
    floatValue = normalised.number;
}

void nuInternalCVar::UpdateCheat() {
    if ((flags & CVAR_NOT_CHEAT_MASK) != 0) {
        flags &= ~CVAR_CHEAT;
    } else {
        flags |= CVAR_CHEAT;
    }
}

// ---------------------------------------------------------------------------------------
// nuCVarSystemLocal

nuCVarSystemLocal::nuCVarSystemLocal() : cvars(16), cvarHash(1024, 1024) {}

nuCVarSystemLocal::~nuCVarSystemLocal() {
    // Also at exit: the variables are ours, whatever records still point at them.
    for (int i = 0; i < cvars.Num(); i++) {
        delete cvars[i];
    }
    cvars.Clear();
}

void nuCVarSystemLocal::Init() {
    modifiedFlags = 0;
    CVar_RegisterCommands(this);
    initialized = true;
}

void nuCVarSystemLocal::Shutdown() {
    for (int i = 0; i < cvars.Num(); i++) {
        delete cvars[i];
    }
    cvars.Clear();
    cvarHash.Free();
    movedToDict.Clear();
    initialized = false;
}

int nuCVarSystemLocal::NameHash(const char* name) {
    int hash = 0;
    for (int i = 0; name[i] != '\0'; i++) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<unsigned char>(c + ('a' - 'A'));
        }
        hash += static_cast<int>(c) * (119 + i);
    }
    return hash;
}

nuInternalCVar* nuCVarSystemLocal::FindInternal(const char* name) const {
    if (name == nullptr || name[0] == '\0') {
        return nullptr;
    }
    for (int i = cvarHash.First(NameHash(name)); i != -1; i = cvarHash.Next(i)) {
        if (nuStr::Icmp(cvars[i]->nameString.c_str(), name) == 0) {
            return cvars[i];
        }
    }
    return nullptr;
}

void nuCVarSystemLocal::Append(nuInternalCVar* cvar) {
    const int index = cvars.Append(cvar);
    cvarHash.Add(NameHash(cvar->nameString.c_str()), index);
}

void nuCVarSystemLocal::Register(nuCVar* cvar) {
    if (cvar == nullptr || !cvar->isRecord || cvar->name == nullptr || cvar->name[0] == '\0') {
        return;
    }
    cvar->internalVar = cvar;
    nuInternalCVar* internal = FindInternal(cvar->name);
    if (internal != nullptr) {
        internal->Update(cvar);
    } else {
        internal = new nuInternalCVar(this, cvar);
        Append(internal);
    }
    cvar->internalVar = internal;
}

void nuCVarSystemLocal::SetInternal(const char* name, const char* value, int32_t flags) {
    if (name == nullptr || name[0] == '\0') {
        return;
    }
    nuInternalCVar* internal = FindInternal(name);
    if (internal != nullptr) {
        internal->InternalSetString(value != nullptr ? value : "");
        internal->AddFlags(flags & ~CVAR_STATIC);
        internal->UpdateCheat();
    } else {
        Append(new nuInternalCVar(this, name, value != nullptr ? value : "", flags));
    }
}

void nuCVarSystemLocal::SetCVarString(const char* name, const char* value, int32_t flags) {
    SetInternal(name, value, flags);
}

void nuCVarSystemLocal::SetCVarBool(const char* name, bool value, int32_t flags) {
    SetInternal(name, value ? "1" : "0", flags);
}

void nuCVarSystemLocal::SetCVarInteger(const char* name, int32_t value, int32_t flags) {
    char text[32];
    std::snprintf(text, sizeof(text), "%d", value);
    SetInternal(name, text, flags);
}

void nuCVarSystemLocal::SetCVarFloat(const char* name, float value, int32_t flags) {
    char text[64];
    CVar_FloatText(value, text);
    SetInternal(name, text, flags);
}

const char* nuCVarSystemLocal::GetCVarString(const char* name) const {
    const nuInternalCVar* internal = FindInternal(name);
    return internal != nullptr ? internal->GetString() : "";
}

bool nuCVarSystemLocal::GetCVarBool(const char* name) const {
    const nuInternalCVar* internal = FindInternal(name);
    return internal != nullptr && internal->GetInteger() != 0;
}

int32_t nuCVarSystemLocal::GetCVarInteger(const char* name) const {
    const nuInternalCVar* internal = FindInternal(name);
    return internal != nullptr ? internal->GetInteger() : 0;
}

float nuCVarSystemLocal::GetCVarFloat(const char* name) const {
    const nuInternalCVar* internal = FindInternal(name);
    return internal != nullptr ? internal->GetFloat() : 0.0f;
}

namespace {

// Argument 0 less one leading slash or backslash.
const char* VariableName(const nuCmdArgs& args) {
    const char* name = args.Argv(0);
    if ((name[0] == '/' || name[0] == '\\') && name[1] != '\0') {
        name++;
    }
    return name;
}

} // namespace

bool nuCVarSystemLocal::Command(const nuCmdArgs& args) {
    nuInternalCVar* internal = FindInternal(VariableName(args));
    if (internal == nullptr) {
        return false;
    }
    if (args.Argc() > 1) {
        internal->Set(args.Args(1, -1), false, false);
        if (internal->IsPrivate()) {
            nuCmdArgs::WipeArgs();
        }
        return true;
    }
    const bool hidden = internal->IsPrivate();
    nuLib::Printf("\"%s\" is:\"%s\"^7 default:\"%s\"\n", internal->GetName(),
                  hidden ? "<redacted>" : internal->GetString(),
                  hidden ? "<redacted>" : internal->GetResetString());
    if (internal->GetDescription()[0] != '\0') {
        nuLib::Printf("^7%s\n", internal->GetDescription());
    }
    return true;
}

void nuCVarSystemLocal::CommandCompletion(void (*callback)(const char* text)) {
    if (callback == nullptr) {
        return;
    }
    for (int i = 0; i < cvars.Num(); i++) {
        callback(cvars[i]->GetName());
    }
}

void nuCVarSystemLocal::ArgCompletion(const char* commandText, void (*callback)(const char* text)) {
    if (commandText == nullptr || callback == nullptr) {
        return;
    }
    nuCmdArgs args;
    args.TokenizeString(commandText, false);
    const char* name = VariableName(args);
    for (int i = 0; i < cvars.Num(); i++) {
        nuInternalCVar* internal = cvars[i];
        if (internal->GetValueCompletion() != nullptr && nuStr::Icmp(internal->GetName(), name) == 0) {
            internal->GetValueCompletion()(args, callback);
            break;
        }
    }
    args.Clear();
}

void nuCVarSystemLocal::ResetFlaggedVariables(int32_t flags) {
    for (int i = 0; i < cvars.Num(); i++) {
        if ((cvars[i]->Flags() & flags) != 0) {
            cvars[i]->Set(nullptr, true, true);
        }
    }
}

void nuCVarSystemLocal::RemoveFlaggedAutoCompletion(int32_t flags) {
    for (int i = 0; i < cvars.Num(); i++) {
        if ((cvars[i]->Flags() & flags) != 0) {
            cvars[i]->SetCompletion(nullptr);
        }
    }
}

void nuCVarSystemLocal::WriteFlaggedVariables(int32_t flags, const char* setCmd, nuFile* file) const {
    if (file == nullptr) {
        return;
    }
    for (int i = 0; i < cvars.Num(); i++) {
        const nuInternalCVar* internal = cvars[i];
        if ((internal->Flags() & flags) == 0 || internal->IsPrivate()) {
            continue;
        }
        // The line is executed at the next start. A value can come from a server (server
        // and user info), so a quote or a line break in it must not end the quoted text and
        // turn the rest into commands of its own.
        nuStr text = internal->GetString();
        text.ReplaceChar('"', '\'');
        text.ReplaceChar('\n', ' ');
        text.ReplaceChar('\r', ' ');
        file->Printf("%s %s \"%s\"\n", setCmd != nullptr ? setCmd : "seta", internal->GetName(),
                     text.c_str());
    }
}

const nuDict* nuCVarSystemLocal::MoveCVarsToDict(int32_t flags) {
    movedToDict.Clear();
    for (int i = 0; i < cvars.Num(); i++) {
        const nuInternalCVar* internal = cvars[i];
        if ((internal->Flags() & flags) != 0 && !internal->IsPrivate()) {
            movedToDict.Set(internal->GetName(), internal->GetString());
        }
    }
    return &movedToDict;
}

void nuCVarSystemLocal::SetCVarsFromDict(const nuDict& dict) {
    for (int i = 0; i < dict.NumEntries(); i++) {
        const nuKeyValue* entry = dict.EntryAt(i);
        nuInternalCVar* internal = FindInternal(entry->GetKey().c_str());
        if (internal != nullptr && (internal->Flags() & REMOTE_AUTHORITIES) != 0 && !internal->IsPrivate()) {
            internal->InternalServerSetString(entry->GetValue().c_str());
        }
    }
}

bool nuCVarSystemLocal::SetCVarsFromDictByFlags(const nuDict& dict, int32_t authority) {
    if (authority != CVAR_USERINFO && authority != CVAR_SERVERINFO && authority != CVAR_NETWORKSYNC) {
        nuLib::Warning("SetCVarsFromDictByFlags: invalid remote CVar authority 0x%x",
                       static_cast<unsigned>(authority));
        return false;
    }
    for (int i = 0; i < dict.NumEntries(); i++) {
        const nuKeyValue* entry = dict.EntryAt(i);
        nuInternalCVar* internal = FindInternal(entry->GetKey().c_str());
        if (internal != nullptr && (internal->Flags() & authority) != 0 && !internal->IsPrivate()) {
            internal->InternalServerSetString(entry->GetValue().c_str());
        }
    }
    return true;
}

bool CVar_ContainsWord(const char* text, const char* word) {
    if (text == nullptr || word == nullptr || text[0] == '\0' || word[0] == '\0') {
        return false;
    }
    const size_t textLength = std::strlen(text);
    const size_t wordLength = std::strlen(word);
    if (wordLength > textLength) {
        return false;
    }
    for (size_t at = 0; at + wordLength <= textLength; at++) {
        if (nuStr::Icmpn(text + at, word, static_cast<int>(wordLength)) != 0) {
            continue;
        }
        const bool startsWord = at == 0 || !IsWordChar(text[at - 1]);
        const bool endsWord = at + wordLength == textLength || !IsWordChar(text[at + wordLength]);
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

bool nuCVarSystemLocal::MentionsPrivateCVar(const char* text) const {
    if (text == nullptr || text[0] == '\0') {
        return false;
    }
    bool anyPrivate = false;
    for (int i = 0; i < cvars.Num(); i++) {
        if (cvars[i]->IsPrivate()) {
            anyPrivate = true;
            if (CVar_ContainsWord(text, cvars[i]->GetName())) {
                return true;
            }
        }
    }
    if (!anyPrivate) {
        return false;
    }
    nuCmdArgs args;
    args.TokenizeString(text, false);
    bool found = false;
    for (int a = 0; a < args.Argc() && !found; a++) {
        for (int i = 0; i < cvars.Num() && !found; i++) {
            found = cvars[i]->IsPrivate() && CVar_ContainsWord(args.Argv(a), cvars[i]->GetName());
        }
    }
    args.Clear();
    return found;
}

bool nuCVarSystemLocal::TextHoldsPrivateValue(const char* text) const {
    if (text == nullptr || text[0] == '\0') {
        return false;
    }
    bool anyValue = false;
    for (int i = 0; i < cvars.Num(); i++) {
        // An empty private value is in every text; it says nothing.
        if (cvars[i]->IsPrivate() && cvars[i]->GetString()[0] != '\0') {
            anyValue = true;
            if (std::strstr(text, cvars[i]->GetString()) != nullptr) {
                return true;
            }
        }
    }
    if (!anyValue) {
        return false;
    }
    nuCmdArgs args;
    args.TokenizeString(text, false);
    bool found = false;
    for (int a = 0; a < args.Argc() && !found; a++) {
        for (int i = 0; i < cvars.Num() && !found; i++) {
            const nuInternalCVar* internal = cvars[i];
            found = internal->IsPrivate() && internal->GetString()[0] != '\0' &&
                    std::strstr(args.Argv(a), internal->GetString()) != nullptr;
        }
    }
    args.Clear();
    return found;
}

void nuCVarSystemLocal::Restart() {
    int i = 0;
    while (i < cvars.Num()) {
        nuInternalCVar* internal = cvars[i];
        if ((internal->Flags() & (CVAR_INIT | CVAR_ROM)) != 0) {
            i++;
            continue;
        }
        if ((internal->Flags() & CVAR_STATIC) != 0) {
            internal->Reset();
            i++;
            continue;
        }
        cvarHash.RemoveAndRenumber(NameHash(internal->nameString.c_str()), i);
        cvars.RemoveIndex(i);
        delete internal;
    }
}

bool CVar_GetDefaultValue(const char* name, nuStr& out) {
    if (name == nullptr || name[0] == '\0' || cvarSystem == nullptr) {
        return false;
    }
    const nuCVar* cvar = cvarSystem->Find(name);
    if (cvar == nullptr || (cvar->GetFlags() & CVAR_PRIVATE) != 0) {
        return false;
    }
    out = cvar->GetResetString();
    return true;
}

// ---------------------------------------------------------------------------------------
// nuCVarCompletionSnapshot

void nuCVarCompletionSnapshot::Capture() {
    Clear();
    captured = true;
    for (int i = 0; i < system->NumVariables(); i++) {
        const nuInternalCVar* internal = system->Variable(i);
        if (internal->GetValueCompletion() != nullptr) {
            const int index = entries.Append(entry_t{internal, internal->GetValueCompletion()});
            hash.Add(Key(internal), index);
        }
    }
}

int nuCVarCompletionSnapshot::Restore() {
    if (!captured) {
        return 0;
    }
    int replaced = 0;
    for (int i = 0; i < system->NumVariables(); i++) {
        nuInternalCVar* internal = system->Variable(i);
        argCompletion_t recorded = nullptr;
        for (int e = hash.First(Key(internal)); e != -1; e = hash.Next(e)) {
            if (entries[e].cvar == internal) {
                recorded = entries[e].completion;
                break;
            }
        }
        if (internal->GetValueCompletion() != recorded) {
            internal->SetCompletion(recorded);
            replaced++;
        }
    }
    return replaced;
}

void nuCVarCompletionSnapshot::Clear() {
    entries.Clear();
    hash.Free();
    captured = false;
}
