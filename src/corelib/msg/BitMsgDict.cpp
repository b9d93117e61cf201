// Dictionaries in bit messages: a dictionary travels as its difference to a base, a list
// of keys set to new values and a list of keys removed, each list ended by an empty
// string. Apart from the messages' own functions because they bring in nuDict.

#include <cstring>

#include "corelib/msg/BitMsg.h"
#include "corelib/Dict.h"
#include "corelib/Lib.h"

namespace {

// Keys and values are read into buffers of this size: longer texts keep 1023 bytes.
constexpr int MAX_DICT_STRING = 1024;

} // namespace

bool nuBitMsg::WriteDeltaDict(const nuDict& dict, const nuDict* base) {
    bool changed = false;
    if (base != nullptr) {
        for (int i = 0; i < dict.NumEntries(); i++) {
            const nuKeyValue* kv = dict.EntryAt(i);
            const nuKeyValue* baseKv = base->FindKey(kv->GetKey().c_str());
            if (baseKv == nullptr || std::strcmp(baseKv->GetValue().c_str(), kv->GetValue().c_str()) != 0) {
                WriteString(kv->GetKey().c_str());
                WriteString(kv->GetValue().c_str());
                changed = true;
            }
        }
        WriteString("");
        for (int i = 0; i < base->NumEntries(); i++) {
            const nuKeyValue* kv = base->EntryAt(i);
            if (dict.FindKey(kv->GetKey().c_str()) == nullptr) {
                WriteString(kv->GetKey().c_str());
                changed = true;
            }
        }
        WriteString("");
        return changed;
    }
    for (int i = 0; i < dict.NumEntries(); i++) {
        const nuKeyValue* kv = dict.EntryAt(i);
        WriteString(kv->GetKey().c_str());
        WriteString(kv->GetValue().c_str());
    }
    WriteString("");
    WriteString("");
    return dict.NumEntries() > 0;
}

bool nuBitMsg::ReadDeltaDict(nuDict& dict, const nuDict* base) const {
    // The delta is applied to a copy, so a message that ends early changes nothing.
    nuDict work;
    if (base != nullptr) {
        work = *base;
    }
    bool changed = false;
    char key[MAX_DICT_STRING];
    char value[MAX_DICT_STRING];
    for (;;) {
        ReadString(key, sizeof(key));
        if (IsUnderflowed()) {
            return false;
        }
        if (key[0] == '\0') {
            break;
        }
        ReadString(value, sizeof(value));
        if (IsUnderflowed()) {
            return false;
        }
        work.Set(key, value);
        changed = true;
    }
    // The removed keys are gathered first and dropped in one pass: deleting them one by one
    // closes the gap in the entry list each time, which for a long list of removals from a
    // large base costs the product of the two.
    nuDict removed;
    for (;;) {
        ReadString(key, sizeof(key));
        if (IsUnderflowed()) {
            return false;
        }
        if (key[0] == '\0') {
            break;
        }
        removed.Set(key, "");
        changed = true;
    }
    if (removed.NumEntries() > 0) {
        nuDict kept;
        for (int i = 0; i < work.NumEntries(); i++) {
            const nuKeyValue* entry = work.EntryAt(i);
            if (removed.FindKey(entry->GetKey().c_str()) == nullptr) {
                kept.Set(entry->GetKey().c_str(), entry->GetValue().c_str());
            }
        }
        dict = kept;
        return changed;
    }
    dict = work;
    return changed;
}

void nuBitMsgDelta::WriteDeltaDict(const nuDict& dict) {
    nuBitMsg* out = Out("nuBitMsgDelta::WriteDeltaDict");
    if (out == nullptr) {
        return;
    }
    if (newBaseMsg != nullptr) {
        newBaseMsg->WriteDeltaDict(dict, nullptr);
    }
    // No flag bit: the dictionary delta says itself what changed. The flag only gains:
    // an unchanged dictionary must not hide the fields that changed before it.
    if (baseMsg != nullptr) {
        nuDict baseDict;
        baseMsg->ReadDeltaDict(baseDict, nullptr);
        if (out->WriteDeltaDict(dict, &baseDict)) {
            changed = true;
        }
    } else {
        out->WriteDeltaDict(dict, nullptr);
        changed = true;
    }
}

void nuBitMsgDelta::ReadDeltaDict(nuDict& dict) {
    if (baseMsg != nullptr) {
        nuDict baseDict;
        baseMsg->ReadDeltaDict(baseDict, nullptr);
        if (deltaIn != nullptr) {
            if (deltaIn->ReadDeltaDict(dict, &baseDict)) {
                changed = true;
            }
        } else {
            dict = baseDict;
        }
    } else {
        if (In("nuBitMsgDelta::ReadDeltaDict") != nullptr) {
            deltaIn->ReadDeltaDict(dict, nullptr);
        }
        changed = true;
    }
    if (newBaseMsg != nullptr) {
        newBaseMsg->WriteDeltaDict(dict, nullptr);
    }
}
