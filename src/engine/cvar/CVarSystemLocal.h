#pragma once
// The console-variable system's implementation: nuInternalCVar, the system's own record of
// one variable, and nuCVarSystemLocal, which owns them in registration order with a hash
// of their names. The console commands that front it live in CVarCommands.cpp.

#include "corelib/Dict.h"
#include "corelib/HashIndex.h"
#include "corelib/List.h"
#include "corelib/Str.h"
#include "engine/CVar.h"
#include "engine/CVarSystem.h"

class nuCVarSystemLocal;

class nuInternalCVar : public nuCVar {
public:
    // A variable created by name (command line, configuration, set command).
    nuInternalCVar(nuCVarSystemLocal* owner, const char* newName, const char* newValue, int32_t newFlags);
    // A variable built from a static record.
    nuInternalCVar(nuCVarSystemLocal* owner, const nuCVar* record);
    ~nuInternalCVar() override;

    void InternalSetString(const char* text) override { Set(text, true, false); }
    void InternalSetBool(bool b) override { Set(b ? "1" : "0", true, false); }
    void InternalSetInteger(int32_t i) override;
    void InternalSetFloat(float f) override;
    virtual void InternalServerSetString(const char* text) { Set(text, true, true); }

    // The one road by which a value changes. A null text means the default; without force
    // read-only and init variables refuse; fromServer skips the multiplayer refusals.
    void Set(const char* text, bool force, bool fromServer);
    // Back to the default without counting as a change.
    void Reset();
    // Merges a further declaration of this name.
    void Update(const nuCVar* record);
    void UpdateValue();
    void UpdateCheat();

    bool IsPrivate() const { return (flags & CVAR_PRIVATE) != 0; }
    int32_t Flags() const { return flags; }
    void AddFlags(int32_t more) { flags |= more; }
    void SetCompletion(argCompletion_t completion) { valueCompletion = completion; }

    // One engine-heap block: the pointers, a null, then the texts. Null for null.
    static const char** CopyValueStrings(const char* const* table);

    nuStr nameString;
    nuStr resetString;
    nuStr valueString;
    nuStr descriptionString;

private:
    // Assigns a value text; a private variable's old text is wiped first.
    void AssignText(nuStr& target, const char* text, bool wipe);
    void RefreshPointers();
    void FreeValueStrings();

    nuCVarSystemLocal* owner;
};

class nuCVarSystemLocal : public nuCVarSystem {
public:
    nuCVarSystemLocal();
    ~nuCVarSystemLocal() override;

    void Init() override;
    void Shutdown() override;
    bool IsInitialized() const override { return initialized; }

    void Register(nuCVar* cvar) override;
    nuCVar* Find(const char* name) override { return FindInternal(name); }

    void SetCVarString(const char* name, const char* value, int32_t flags = 0) override;
    void SetCVarBool(const char* name, bool value, int32_t flags = 0) override;
    void SetCVarInteger(const char* name, int32_t value, int32_t flags = 0) override;
    void SetCVarFloat(const char* name, float value, int32_t flags = 0) override;
    const char* GetCVarString(const char* name) const override;
    bool GetCVarBool(const char* name) const override;
    int32_t GetCVarInteger(const char* name) const override;
    float GetCVarFloat(const char* name) const override;

    bool Command(const nuCmdArgs& args) override;
    void CommandCompletion(void (*callback)(const char* text)) override;
    void ArgCompletion(const char* commandText, void (*callback)(const char* text)) override;

    void SetModifiedFlags(int32_t flags) override { modifiedFlags |= flags; }
    int32_t GetModifiedFlags() const override { return modifiedFlags; }
    void ClearModifiedFlags(int32_t flags) override { modifiedFlags &= ~flags; }

    void ResetFlaggedVariables(int32_t flags) override;
    void RemoveFlaggedAutoCompletion(int32_t flags) override;
    void WriteFlaggedVariables(int32_t flags, const char* setCmd, nuFile* file) const override;
    const nuDict* MoveCVarsToDict(int32_t flags) override;
    void SetCVarsFromDict(const nuDict& dict) override;
    bool SetCVarsFromDictByFlags(const nuDict& dict, int32_t authority) override;

    bool MentionsPrivateCVar(const char* text) const override;
    bool TextHoldsPrivateValue(const char* text) const override;

    nuInternalCVar* FindInternal(const char* name) const;
    void SetInternal(const char* name, const char* value, int32_t flags);
    // The listing behind listCvars.
    void ListByFlags(const nuCmdArgs& args, int32_t flags) const;
    // Resets the declared variables, drops those created by name; read-only and init ones
    // stay as they are.
    void Restart();

    int NumVariables() const { return cvars.Num(); }
    nuInternalCVar* Variable(int index) const { return cvars[index]; }

    // The case-insensitive name hash.
    static int NameHash(const char* name);

private:
    void Append(nuInternalCVar* cvar);

    bool initialized = false;
    nuList<nuInternalCVar*> cvars;
    nuHashIndex cvarHash;
    int32_t modifiedFlags = 0;
    nuDict movedToDict;
};

// The client's console-variable system.
extern nuCVarSystemLocal cvarSystemLocal;

// Registers the console-variable commands with the command system (cmdSystem); their
// handlers act on this system.
void CVar_RegisterCommands(nuCVarSystemLocal* system);
// The system the commands act on; null before CVar_RegisterCommands.
nuCVarSystemLocal* CVar_CommandTarget();

// The default of a registered variable; false for no name, an unknown or a private one.
bool CVar_GetDefaultValue(const char* name, nuStr& out);
// True when word occurs in text (any letter case) with no word character (letter, digit,
// '_' or '.') right before or after it.
bool CVar_ContainsWord(const char* text, const char* word);

// Saved value completions of every variable, so a module's completion functions can be
// dropped before the module goes away.
class nuCVarCompletionSnapshot {
public:
    explicit nuCVarCompletionSnapshot(nuCVarSystemLocal* system = &cvarSystemLocal) : system(system) {}

    void Capture();
    // Gives every variable its recorded completion (none without an entry); the number of
    // variables changed, 0 when nothing was captured.
    int Restore();
    void Clear();
    bool IsCaptured() const { return captured; }

private:
    struct entry_t {
        const nuCVar* cvar;
        argCompletion_t completion;
    };
    static int Key(const nuCVar* cvar) {
        return static_cast<int>((reinterpret_cast<uintptr_t>(cvar) >> 4) & 0x7fffffff);
    }

    nuCVarSystemLocal* system;
    nuList<entry_t> entries;
    nuHashIndex hash;
    bool captured = false;
};
