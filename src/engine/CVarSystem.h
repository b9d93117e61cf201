#pragma once
// The console-variable system as library code sees it: lookups by name.

#include <cstdint>

class nuCVar;

class nuCVarSystem {
public:
    virtual ~nuCVarSystem() = default;

    virtual bool IsInitialized() const = 0;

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
    // ORs flags into the system's modified-flags word; the archive flag makes the next
    // frame write the configuration.
    virtual void SetModifiedFlags(int32_t flags) = 0;
    // True when the text holds the current value of a private variable, whole or as one of
    // its arguments.
    virtual bool TextHoldsPrivateValue(const char* text) const = 0;
};
