#pragma once
// nuCVar: a console variable as the code that declares it sees it. Every module declares
// its variables as static records; each record links itself into its module's pending
// list during static initialization, and the console-variable system registers the whole
// list once it has started (nuCVar::RegisterPending). From then on the record is a handle:
// reads and writes go to its target, the system's internal variable of the same name. A
// record constructed after the hand-over registers itself at once.
//
// Until it is registered a record is its own target: it reads its declared default (with
// the numbers that default stands for) and keeps what is written to it, normalised by the
// same rules as the system's variables, so that code running before start-up, and tests
// without a console-variable system, see sensible values. Registration carries a value
// written that early over into the internal variable; the default stays the reset value.

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "corelib/CmdArgs.h"
#include "corelib/Str.h"
#include "engine/CVarSystem.h"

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
    CVAR_NETWORKSYNC = 0x800,
    CVAR_STATIC = 0x1000,
    CVAR_CHEAT = 0x2000,
    CVAR_NOCHEAT = 0x4000,
    CVAR_INIT = 0x8000,
    CVAR_ROM = 0x10000,
    CVAR_ARCHIVE = 0x20000,
    CVAR_MODIFIED = 0x40000,
    CVAR_CASE_SENSITIVE = 0x200000,
    CVAR_PRIVATE = 0x2000000,
};

// The flags that keep a variable from being a cheat.
constexpr int32_t CVAR_NOT_CHEAT_MASK =
    CVAR_USERINFO | CVAR_SERVERINFO | CVAR_NETWORKSYNC | CVAR_NOCHEAT | CVAR_INIT | CVAR_ROM | CVAR_ARCHIVE;
constexpr int32_t CVAR_TYPE_MASK = CVAR_BOOL | CVAR_INTEGER | CVAR_FLOAT;

// Completes a command line: calls `callback` with each complete line it offers.
typedef void (*argCompletion_t)(const nuCmdArgs& args, void (*callback)(const char* text));

// What a value text stands for under a variable's type, bounds and value list.
struct cvarNormalised_t {
    int32_t integer = 0;
    float number = 0.0f;
    // The text the variable must hold instead of the one given, or null to keep it.
    const char* replacement = nullptr;
    char buffer[64] = {};
};

// A float as the variables print it: "%f" without trailing zeros and point.
inline void CVar_FloatText(float f, char (&text)[64]) {
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(f));
    size_t length = std::strlen(text);
    if (std::strchr(text, '.') != nullptr) {
        while (length > 0 && text[length - 1] == '0') {
            text[--length] = '\0';
        }
        if (length > 0 && text[length - 1] == '.') {
            text[--length] = '\0';
        }
    }
}

// A float cut to an integer; texts read from configuration files can hold anything, so
// values outside the integer range saturate and NaN reads as 0.
inline int32_t CVar_Truncate(double f) {
    if (std::isnan(f)) {
        return 0;
    }
    if (f <= static_cast<double>(INT32_MIN)) {
        return INT32_MIN;
    }
    if (f >= static_cast<double>(INT32_MAX)) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(f);
}

// atoi without its undefined overflow.
inline int32_t CVar_ParseInteger(const char* text) {
    const long long v = std::strtoll(text, nullptr, 10);
    return v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : static_cast<int32_t>(v));
}

// The one set of value rules, shared by unregistered records and the system's variables.
inline void CVar_Normalise(const char* value, int32_t flags, float valueMin, float valueMax,
                           const char* const* valueStrings, cvarNormalised_t& out) {
    const bool bounded = valueMax > valueMin;
    out.replacement = nullptr;
    if ((flags & CVAR_BOOL) != 0) {
        out.integer = CVar_ParseInteger(value) != 0 ? 1 : 0;
        out.number = static_cast<float>(out.integer);
        if (std::strcmp(value, "0") != 0 && std::strcmp(value, "1") != 0) {
            out.replacement = out.integer != 0 ? "1" : "0";
        }
    } else if ((flags & CVAR_INTEGER) != 0) {
        int32_t i = CVar_ParseInteger(value);
        bool clamped = false;
        if (bounded) {
            if (static_cast<float>(i) < valueMin) {
                i = CVar_Truncate(valueMin);
                clamped = true;
            } else if (static_cast<float>(i) > valueMax) {
                i = CVar_Truncate(valueMax);
                clamped = true;
            }
        }
        if (clamped || !nuStr::IsNumeric(value) || std::strchr(value, '.') != nullptr) {
            std::snprintf(out.buffer, sizeof(out.buffer), "%d", i);
            out.replacement = out.buffer;
        }
        out.integer = i;
        out.number = static_cast<float>(i);
    } else if ((flags & CVAR_FLOAT) != 0) {
        float f = static_cast<float>(std::atof(value));
        if (bounded) {
            // A NaN passes both comparisons; it must not slip past the bounds.
            if (std::isnan(f) || f < valueMin) {
                f = valueMin;
            } else if (f > valueMax) {
                f = valueMax;
            }
            CVar_FloatText(f, out.buffer);
            out.replacement = out.buffer;
        } else if (!nuStr::IsNumeric(value)) {
            CVar_FloatText(f, out.buffer);
            out.replacement = out.buffer;
        }
        out.number = f;
        out.integer = CVar_Truncate(f);
    } else if (valueStrings != nullptr && valueStrings[0] != nullptr) {
        int index = 0;
        for (int i = 0; valueStrings[i] != nullptr; i++) {
            if (nuStr::Icmp(valueStrings[i], value) == 0) {
                index = i;
                break;
            }
        }
        if (std::strcmp(valueStrings[index], value) != 0) {
            out.replacement = valueStrings[index];
        }
        out.integer = index;
        out.number = static_cast<float>(index);
    } else if (std::strlen(value) >= 32) {
        out.integer = 0;
        out.number = 0.0f;
    } else {
        out.number = static_cast<float>(std::atof(value));
        out.integer = CVar_Truncate(out.number);
    }
    if (out.replacement != nullptr && std::strcmp(out.replacement, value) == 0) {
        out.replacement = nullptr;
    }
}

// The completion every bool variable carries: "<name> 0" and "<name> 1".
inline void CVar_BoolCompletion(const nuCmdArgs& args, void (*callback)(const char* text)) {
    callback(Str_TempFormat("%s 0", args.Argv(0)));
    callback(Str_TempFormat("%s 1", args.Argv(0)));
}

// One line per integer of a fixed range: "<name> <i>".
template <int MIN, int MAX>
void CVar_IntegerRangeCompletion(const nuCmdArgs& args, void (*callback)(const char* text)) {
    for (int i = MIN; i <= MAX; i++) {
        callback(Str_TempFormat("%s %d", args.Argv(0), i));
    }
}

// One line per text of a value list: "<name> <text>". The list must be a static array.
template <const char* const* LIST>
void CVar_ListCompletion(const nuCmdArgs& args, void (*callback)(const char* text)) {
    for (int i = 0; LIST[i] != nullptr; i++) {
        callback(Str_TempFormat("%s %s", args.Argv(0), LIST[i]));
    }
}

class nuCVar {
public:
    static constexpr int MAX_VALUE_LENGTH = 256;

    // Bounds apply to integer and float variables when valueMax > valueMin. A bool
    // variable without a completion of its own gets the bool completion.
    nuCVar(const char* name, const char* value, int32_t flags, const char* description, float valueMin = 1.0f,
           float valueMax = -1.0f, argCompletion_t valueCompletion = nullptr)
        : name(name), value(value != nullptr ? value : ""),
          description(description != nullptr ? description : ""), flags(flags | CVAR_STATIC),
          valueMin(valueMin), valueMax(valueMax), valueCompletion(valueCompletion), resetValue(this->value),
          isRecord(true) {
        if (this->valueCompletion == nullptr && (flags & CVAR_BOOL) != 0) {
            this->valueCompletion = CVar_BoolCompletion;
        }
        Derive();
        Link();
    }

    // A variable that takes one of a list of values (null-terminated; the first is what an
    // unknown text becomes), with the console's completion of them.
    nuCVar(const char* name, const char* value, int32_t flags, const char* description,
           const char* const* valueStrings, argCompletion_t valueCompletion)
        : name(name), value(value != nullptr ? value : ""),
          description(description != nullptr ? description : ""), flags(flags | CVAR_STATIC),
          valueStrings(valueStrings), valueCompletion(valueCompletion), resetValue(this->value),
          isRecord(true) {
        Derive();
        Link();
    }

    // Takes a record out of the pending list while that still exists, so that a record
    // that dies early (a module unloaded before the hand-over) leaves no dangling link. It
    // never touches a registered variable: the system owns those.
    virtual ~nuCVar() {
        if (isRecord && pendingHead != HandedOver()) {
            for (nuCVar** link = &pendingHead; *link != nullptr; link = &(*link)->next) {
                if (*link == this) {
                    *link = next;
                    break;
                }
            }
        }
    }

    nuCVar(const nuCVar&) = delete;
    nuCVar& operator=(const nuCVar&) = delete;

    const char* GetName() const { return internalVar->name; }
    const char* GetDescription() const { return internalVar->description; }
    const char* GetResetString() const { return internalVar->resetValue; }
    // Null when the variable has no value list or no completion.
    const char* const* GetValueStrings() const { return internalVar->valueStrings; }
    argCompletion_t GetValueCompletion() const { return internalVar->valueCompletion; }
    float GetMinValue() const { return internalVar->valueMin; }
    float GetMaxValue() const { return internalVar->valueMax; }
    int32_t GetFlags() const { return internalVar->flags; }
    void SetFlags(int32_t newFlags) { internalVar->flags = newFlags; }
    // The record that holds the state: the record itself until it is registered.
    nuCVar* GetTarget() const { return internalVar; }
    bool IsRegistered() const { return internalVar != this || !isRecord; }

    bool IsModified() const { return (internalVar->flags & CVAR_MODIFIED) != 0; }
    void SetModified() { internalVar->flags |= CVAR_MODIFIED; }
    void ClearModified() { internalVar->flags &= ~CVAR_MODIFIED; }

    const char* GetString() const { return internalVar->value; }
    bool GetBool() const { return internalVar->integerValue != 0; }
    int32_t GetInteger() const { return internalVar->integerValue; }
    float GetFloat() const { return internalVar->floatValue; }

    // The setters go through the target's own setters, which change read-only and init
    // variables too: refusing users is the console's business.
    void SetString(const char* text) { internalVar->InternalSetString(text); }
    void SetBool(bool b) { internalVar->InternalSetBool(b); }
    void SetInteger(int32_t i) { internalVar->InternalSetInteger(i); }
    void SetFloat(float f) { internalVar->InternalSetFloat(f); }

    // On an unregistered record: normalise and keep the text, flag a change.
    virtual void InternalSetString(const char* text) { Assign(text != nullptr ? text : resetValue); }
    virtual void InternalSetBool(bool b) { InternalSetString(b ? "1" : "0"); }
    virtual void InternalSetInteger(int32_t i) {
        char text[32];
        std::snprintf(text, sizeof(text), "%d", i);
        InternalSetString(text);
    }
    virtual void InternalSetFloat(float f) {
        char text[64];
        CVar_FloatText(f, text);
        InternalSetString(text);
    }

    // Hands the pending list to the console-variable system (cvarSystem), most recently
    // linked record first, and marks it handed over. Does nothing once handed over, and
    // nothing while there is no system to hand it to.
    static void RegisterPending() {
        if (pendingHead == HandedOver() || cvarSystem == nullptr) {
            return;
        }
        nuCVar* record = pendingHead;
        handedOverHead = record;
        pendingHead = HandedOver();
        while (record != nullptr) {
            nuCVar* older = record->next;
            cvarSystem->Register(record);
            record = older;
        }
    }
    static bool PendingHandedOver() { return pendingHead == HandedOver(); }
    // Calls fn with every record that was handed over, in the order of the hand-over. A
    // later start-up over another system in the same process (the engine core's tests start
    // it many times) registers them there again.
    template <typename F>
    static void ForEachHandedOver(F fn) {
        for (nuCVar* record = handedOverHead; record != nullptr; record = record->next) {
            fn(record);
        }
    }

    // The pending list: null, the most recently linked record, or HandedOver().
    inline static nuCVar* pendingHead = nullptr;
    // The head of the list as it was handed over; the records keep their links.
    inline static nuCVar* handedOverHead = nullptr;

protected:
    // For the system's own variables, which are never linked.
    nuCVar() = default;

    static nuCVar* HandedOver() { return reinterpret_cast<nuCVar*>(~uintptr_t{0}); }

    const char* name = "";
    // The current value: on an unregistered record the declared default or ownValue; on an
    // internal variable its value string.
    const char* value = "";
    const char* description = "";
    // Read from any thread (print paths test their switches), so the words are atomic.
    std::atomic<int32_t> flags{0};
    float valueMin = 1.0f;
    float valueMax = -1.0f;
    const char* const* valueStrings = nullptr;
    argCompletion_t valueCompletion = nullptr;
    std::atomic<int32_t> integerValue{0};
    std::atomic<float> floatValue{0.0f};
    nuCVar* internalVar = this;
    nuCVar* next = nullptr;
    // The declared default on a record, the reset string on an internal variable.
    const char* resetValue = "";
    // A declared record, not one of the system's own variables.
    bool isRecord = false;

    friend class nuCVarSystemLocal;
    friend class nuInternalCVar;

private:
    void Link() {
        if (pendingHead == HandedOver()) {
            if (cvarSystem != nullptr) {
                cvarSystem->Register(this);
            }
            return;
        }
        next = pendingHead;
        pendingHead = this;
    }

    void Derive() {
        cvarNormalised_t normalised;
        CVar_Normalise(value, flags, valueMin, valueMax, valueStrings, normalised);
        if (normalised.replacement != nullptr) {
            Store(normalised.replacement);
        }
        integerValue = normalised.integer;
        floatValue = normalised.number;
    }

    void Store(const char* text) {
        char copy[MAX_VALUE_LENGTH] = {};
        std::strncpy(copy, text, sizeof(copy) - 1);
        std::memcpy(ownValue, copy, sizeof(ownValue));
        std::memset(copy, 0, sizeof(copy));
        value = ownValue;
    }

    void Assign(const char* text) {
        const bool caseSensitive = (flags & CVAR_CASE_SENSITIVE) != 0;
        if ((caseSensitive ? std::strcmp(value, text) : nuStr::Icmp(value, text)) == 0) {
            return;
        }
        Store(text);
        Derive();
        flags |= CVAR_MODIFIED;
    }

    char ownValue[MAX_VALUE_LENGTH] = {};
};
