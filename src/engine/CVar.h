#pragma once
// nuCVar: a console variable as the code that defines it sees it. Static variables link
// themselves into a pending list at program load; the console-variable system registers
// them at start-up. Until it does, a variable holds its own value, so code can read and
// set its defaults directly.

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

enum cvarFlags_t : int32_t {
    CVAR_ALL = -1,
    CVAR_BOOL = 0x1,
    CVAR_INTEGER = 0x2,
    CVAR_FLOAT = 0x4,
    CVAR_SYSTEM = 0x8,
    CVAR_RENDERER = 0x10,
    CVAR_SOUND = 0x20,
    CVAR_GUI = 0x40,
    CVAR_GAME = 0x80,
    CVAR_TOOL = 0x100,
    CVAR_USERINFO = 0x200,
    CVAR_SERVERINFO = 0x400,
    CVAR_STATIC = 0x1000,
    CVAR_CHEAT = 0x2000,
    CVAR_INIT = 0x8000,
    CVAR_ROM = 0x10000,
    CVAR_ARCHIVE = 0x20000,
    CVAR_MODIFIED = 0x40000,
    CVAR_PRIVATE = 0x2000000,
};

class nuCmdArgs;

// Completes a command line: calls `callback` with each complete line it offers.
typedef void (*argCompletion_t)(const nuCmdArgs& args, void (*callback)(const char* text));

class nuCVar {
public:
    static constexpr int MAX_VALUE_LENGTH = 256;

    // Bounds apply to integer and float variables when valueMin <= valueMax.
    nuCVar(const char* name, const char* value, int32_t flags, const char* description, float valueMin = 1.0f,
           float valueMax = -1.0f)
        : name(name), resetValue(value), description(description != nullptr ? description : ""),
          valueMin(valueMin), valueMax(valueMax), flags(flags | CVAR_STATIC) {
        Store(value);
        next = staticVars;
        staticVars = this;
    }

    // A variable that takes one of a list of values (null-terminated), with the console's
    // completion of them.
    nuCVar(const char* name, const char* value, int32_t flags, const char* description,
           const char* const* valueStrings, argCompletion_t valueCompletion)
        : nuCVar(name, value, flags, description) {
        this->valueStrings = valueStrings;
        this->valueCompletion = valueCompletion;
    }

    nuCVar(const nuCVar&) = delete;
    nuCVar& operator=(const nuCVar&) = delete;

    const char* GetName() const { return name; }
    const char* GetDescription() const { return description; }
    const char* GetResetString() const { return resetValue; }
    // Null when the variable has no value list or no completion.
    const char* const* GetValueStrings() const { return valueStrings; }
    argCompletion_t GetValueCompletion() const { return valueCompletion; }
    int32_t GetFlags() const { return flags; }
    nuCVar* GetNextStatic() const { return next; }

    bool IsModified() const { return (flags & CVAR_MODIFIED) != 0; }
    void SetModified() { flags |= CVAR_MODIFIED; }
    void ClearModified() { flags &= ~CVAR_MODIFIED; }

    const char* GetString() const { return value; }
    bool GetBool() const { return integerValue != 0; }
    int32_t GetInteger() const { return integerValue; }
    float GetFloat() const { return floatValue; }

    // The setters mark the variable modified when its value changes. They also work on
    // read-only and init variables: refusing users is the console's business.
    void SetString(const char* text) { Assign(text != nullptr ? text : ""); }
    void SetBool(bool b) { Assign(b ? "1" : "0"); }
    void SetInteger(int32_t i) {
        char text[32];
        std::snprintf(text, sizeof(text), "%d", i);
        Assign(text);
    }
    void SetFloat(float f) {
        char text[64];
        std::snprintf(text, sizeof(text), "%g", static_cast<double>(f));
        Assign(text);
    }

    // Head of the list of static variables not yet registered.
    inline static nuCVar* staticVars = nullptr;

private:
    void Assign(const char* text) {
        char old[MAX_VALUE_LENGTH];
        std::memcpy(old, value, sizeof(old));
        Store(text);
        if (std::strcmp(old, value) != 0) {
            SetModified();
        }
    }

    void Store(const char* text) {
        std::strncpy(value, text != nullptr ? text : "", sizeof(value) - 1);
        value[sizeof(value) - 1] = '\0';
        float f = static_cast<float>(std::atof(value));
        if ((flags & (CVAR_INTEGER | CVAR_FLOAT)) != 0 && valueMin <= valueMax) {
            const float clamped = f < valueMin ? valueMin : (f > valueMax ? valueMax : f);
            if (clamped != f) {
                f = clamped;
                if ((flags & CVAR_INTEGER) != 0) {
                    std::snprintf(value, sizeof(value), "%d", static_cast<int>(f));
                } else {
                    std::snprintf(value, sizeof(value), "%g", static_cast<double>(f));
                }
            }
        }
        if ((flags & CVAR_BOOL) != 0) {
            integerValue = std::atoi(value) != 0 ? 1 : 0;
        } else {
            integerValue = (flags & CVAR_FLOAT) != 0 ? static_cast<int32_t>(f) : std::atoi(value);
        }
        floatValue = f;
    }

    const char* name;
    const char* resetValue;
    const char* description;
    float valueMin;
    float valueMax;
    // Read from any thread (print paths test their switches), so the words are atomic.
    std::atomic<int32_t> flags;
    std::atomic<int32_t> integerValue{0};
    std::atomic<float> floatValue{0.0f};
    char value[MAX_VALUE_LENGTH] = {};
    const char* const* valueStrings = nullptr;
    argCompletion_t valueCompletion = nullptr;
    nuCVar* next = nullptr;
};
