#pragma once
// The console-variable system as library code sees it: lookups by name.

#include <cstdint>

class nuCVar;
class nuCmdArgs;

class nuCVarSystem {
public:
    virtual ~nuCVarSystem() = default;

    // Registers the variable commands and marks the system initialized.
    virtual void Init() = 0;
    // Deletes every variable.
    virtual void Shutdown() = 0;
    virtual bool IsInitialized() const = 0;

    // Registers a static variable record, merging it into a variable of the same name.
    virtual void Register(nuCVar* cvar) = 0;

    // The console variable with this name, or null.
    virtual nuCVar* Find(const char* name) = 0;
    // The value as text; "" when there is no such variable.
    virtual const char* GetCVarString(const char* name) const = 0;
    // The value as a bool; false when there is no such variable.
    virtual bool GetCVarBool(const char* name) const = 0;
    // The value as an integer; 0 when there is no such variable.
    virtual int32_t GetCVarInteger(const char* name) const = 0;
    // Sets a variable by name, creating it with the flags when it does not exist.
    virtual void SetCVarBool(const char* name, bool value, int32_t flags = 0) = 0;
    virtual void SetCVarFloat(const char* name, float value, int32_t flags = 0) = 0;
    virtual void SetCVarString(const char* name, const char* value, int32_t flags = 0) = 0;
    // ORs flags into the system's modified-flags word; the archive flag makes the next
    // frame write the configuration.
    virtual void SetModifiedFlags(int32_t flags) = 0;
    // True when the text holds the current value of a private variable, whole or as one of
    // its arguments.
    virtual bool TextHoldsPrivateValue(const char* text) const = 0;
    // True when the text names a private variable, as a whole word or as one of its tokens.
    virtual bool IsPrivateCommandText(const char* text) const = 0;

    // Shows or sets the variable that the first argument names; false when there is none.
    virtual bool Command(const nuCmdArgs& args) = 0;
    // Calls the callback with every variable's name.
    virtual void CommandCompletion(void (*callback)(const char* name)) = 0;
};
