#pragma once
// The console-variable system: every console variable of the engine, the static records
// each module declares (engine/CVar.h) and the variables that commands and configuration
// files create by name. It checks and normalises values, refuses what a variable's flags
// forbid, keeps the modified-flags word from which the frame decides to write the
// configuration, and never shows, writes or hands out the value of a private variable.
// Everything runs on the main thread.

#include <cstddef>
#include <cstdint>

class nuCVar;
class nuCmdArgs;
class nuDict;
class nuFile;

class nuCVarSystem {
public:
    virtual ~nuCVarSystem() = default;

    // Clears the modified flags, registers the console-variable commands, marks the system
    // initialized. It leaves the pending records alone (nuCVar::RegisterPending).
    virtual void Init() = 0;
    // Deletes every variable.
    virtual void Shutdown() = 0;
    virtual bool IsInitialized() const = 0;

    // Registers a static record: a new name gets a variable built from it; a known name
    // takes the declaration over and keeps its value. The record then reads through it.
    virtual void Register(nuCVar* cvar) = 0;
    // The console variable with this name (any letter case), or null.
    virtual nuCVar* Find(const char* name) = 0;

    // Set a variable by name, also a read-only or init one; a name no variable has creates
    // a variable with these flags (less static).
    virtual void SetCVarString(const char* name, const char* value, int32_t flags = 0) = 0;
    virtual void SetCVarBool(const char* name, bool value, int32_t flags = 0) = 0;
    virtual void SetCVarInteger(const char* name, int32_t value, int32_t flags = 0) = 0;
    virtual void SetCVarFloat(const char* name, float value, int32_t flags = 0) = 0;
    // The value as text, bool, integer, float; "", false, 0 or 0 when there is no such
    // variable.
    virtual const char* GetCVarString(const char* name) const = 0;
    virtual bool GetCVarBool(const char* name) const = 0;
    virtual int32_t GetCVarInteger(const char* name) const = 0;
    virtual float GetCVarFloat(const char* name) const = 0;

    // A console line whose first word is no command: shows or sets the variable it names.
    // False when no variable has that name.
    virtual bool Command(const nuCmdArgs& args) = 0;
    // Every variable's name, in registration order.
    virtual void CommandCompletion(void (*callback)(const char* text)) = 0;
    // The value completion of a line that begins with a variable's name.
    virtual void ArgCompletion(const char* commandText, void (*callback)(const char* text)) = 0;

    // The word of the flags of every variable changed since its owner last cleared bits;
    // the archive flag there makes the frame write the configuration.
    virtual void SetModifiedFlags(int32_t flags) = 0;
    virtual int32_t GetModifiedFlags() const = 0;
    // -1 clears every bit.
    virtual void ClearModifiedFlags(int32_t flags) = 0;

    // Restores the default of every variable that has any of the flags.
    virtual void ResetFlaggedVariables(int32_t flags) = 0;
    // Drops the value completion of every variable that has any of the flags.
    virtual void RemoveFlaggedAutoCompletion(int32_t flags) = 0;
    // One line "<setCmd> <name> "<value>"" per variable with any of the flags, in
    // registration order; private variables are never written.
    virtual void WriteFlaggedVariables(int32_t flags, const char* setCmd, nuFile* file) const = 0;
    // Names and values of the variables with any of the flags, private ones left out. The
    // dictionary is the system's own and changes with the next call.
    virtual const nuDict* MoveCVarsToDict(int32_t flags) = 0;
    // Remote values: only variables with user info, server info or network sync take them,
    // never a private one.
    virtual void SetCVarsFromDict(const nuDict& dict) = 0;
    // The same for the variables of one authority (exactly one of those three flags); false
    // with a warning for any other authority.
    virtual bool SetCVarsFromDictByFlags(const nuDict& dict, int32_t authority) = 0;

    // True when the text names a private variable as a word, whole or in one of its
    // arguments: such a line is never echoed, logged, completed or kept.
    virtual bool MentionsPrivateCVar(const char* text) const = 0;
    // The same question as the command system asks it.
    virtual bool IsPrivateCommandText(const char* text) const { return MentionsPrivateCVar(text); }
    // True when the text holds the current value of a private variable, whole or as one of
    // its arguments.
    virtual bool TextHoldsPrivateValue(const char* text) const = 0;
};

// The engine's console-variable system; each module keeps its own pointer, and its records
// register through it.
inline nuCVarSystem* cvarSystem = nullptr;

// Services of other subsystems that a change of value must reach. Each is installed by its
// owner and may stay null.
// True while the multiplayer client is connected or connecting.
inline bool (*cvarAsyncClientActiveHook)() = nullptr;
// Waits until a running render thread no longer reads renderer variables.
inline void (*cvarSyncRenderThreadHook)() = nullptr;

// A watch on a set of variable names, pushed by the configuration loader around executing a
// preset or configuration to learn which of them were set. Per thread: only sets made on
// the thread that pushed it are reported.
struct cvarChangeRecorder_t {
    cvarChangeRecorder_t* next = nullptr;
    const char* const* names = nullptr;
    bool* touched = nullptr;
    size_t count = 0;
};

inline thread_local cvarChangeRecorder_t* cvarChangeRecorders = nullptr;

inline void CVar_PushChangeRecorder(cvarChangeRecorder_t* recorder) {
    recorder->next = cvarChangeRecorders;
    cvarChangeRecorders = recorder;
}

// Pops the recorder when it is the innermost one of this thread.
inline void CVar_PopChangeRecorder(cvarChangeRecorder_t* recorder) {
    if (cvarChangeRecorders == recorder) {
        cvarChangeRecorders = recorder->next;
        recorder->next = nullptr;
    }
}
