#pragma once
// nuDict: the engine's ordered dictionary of text keys and values. Spawn arguments, map
// entities, declaration parameters, GUI state, server information and the settings that
// travel between client, server and game module are all dictionaries. Keys compare
// without regard to ASCII case, values with it; entries keep their insertion order, which
// is the order of every iteration, print and file form.
//
// Every key and value text lives once per module in one of two shared string pools with
// a user count, so an entry is two pointers and copying a dictionary copies pointers and
// bumps counts. The pools belong to the module that holds this code: a dictionary filled
// in another module is copied here by re-pooling its texts (operator=, Merge), never moved.
//
// Much of what lands in a dictionary comes from maps, mods and the network: every reader
// here checks its input and reports malformed data through the engine's error.

#include <cstddef>
#include <cstdint>

#include "corelib/HashIndex.h"
#include "corelib/List.h"
#include "corelib/Str.h"

class nuCmdArgs;
class nuFile;
class nuMat3;
class nuParser;
class nuRandomGenerator;
class nuStringPool;
class nuVec2;
class nuVec3;
class nuVec4;

// A text held by a string pool, with the count of the entries that use it.
class nuPooledString : public nuStr {
public:
    nuPooledString() = default;
    nuPooledString(const nuPooledString&) = delete;
    nuPooledString& operator=(const nuPooledString&) = delete;

    const nuStringPool* GetPool() const { return pool; }
    int GetNumUsers() const { return numUsers; }
    // The record and its text buffer when that is on the heap.
    size_t Size() const;

private:
    friend class nuStringPool;

    nuStringPool* pool = nullptr;
    int32_t numUsers = 0;
    // The pool's hash of the text, kept so that releasing and rehashing need not read the
    // text again (it fills what would be padding).
    int32_t hash = 0;
};

// A set of distinct texts with user counts. A case-sensitive pool compares and hashes
// bytes; the other folds letters, so it keeps one spelling of each key.
class nuStringPool {
public:
    explicit nuStringPool(bool caseSensitive = true);
    ~nuStringPool();

    nuStringPool(const nuStringPool&) = delete;
    nuStringPool& operator=(const nuStringPool&) = delete;

    void SetCaseSensitive(bool caseSensitive);
    bool IsCaseSensitive() const { return caseSensitive; }

    int Num() const { return pool.Num(); }
    const nuPooledString* operator[](int index) const { return pool[index]; }

    // The pooled string equal to text (null counts as ""), with one more user.
    const nuPooledString* AcquireString(const char* text);
    // One more user of a string of this pool; a string of another pool is re-pooled here.
    const nuPooledString* ShareString(const nuPooledString* string);
    // One user less; the last user deletes the string.
    void ReleaseString(const nuPooledString* string);
    // Deletes every string whatever its users.
    void Clear();

    // Bytes held by the tables, the list and the strings; Size adds the pool's own record.
    size_t Allocated() const;
    size_t Size() const { return sizeof(*this) + Allocated(); }

    // The hash this pool files a text under.
    int Hash(const char* text) const;

private:
    int FindIndex(const nuPooledString* string, int hash) const;
    // Doubles the hash table once the strings outnumber its buckets.
    void GrowHash();

    bool caseSensitive;
    nuList<nuPooledString*> pool;
    nuHashIndex poolHash;
};

// One entry: a key of the key pool and a value of the value pool.
class nuKeyValue {
public:
    const nuStr& GetKey() const { return *key; }
    const nuStr& GetValue() const { return *value; }

    bool operator==(const nuKeyValue& other) const { return key == other.key && value == other.value; }
    bool operator!=(const nuKeyValue& other) const { return !(*this == other); }

private:
    friend class nuDict;

    const nuPooledString* key;
    const nuPooledString* value;
};

class nuDict {
public:
    // The file form holds at most this many pairs, and texts of at most this many bytes
    // with their terminator.
    static constexpr int MAX_FILE_PAIRS = 16384;
    static constexpr int MAX_FILE_STRING = 1024;
    // RandomValueWithPrefix chooses among at most this many matches.
    static constexpr int MAX_RANDOM_CANDIDATES = 2048;

    nuDict();
    nuDict(const nuDict& other);
    ~nuDict();

    nuDict& operator=(const nuDict& other);

    // Adds or replaces; a null or empty key is ignored.
    void Set(const char* key, const char* value);

    // Case-insensitive lookups; an empty key is a developer warning and "not found".
    const nuKeyValue* FindKey(const char* key) const;
    int FindKeyIndex(const char* key) const;

    // The value, or defaultString when the key is missing.
    const char* GetString(const char* key, const char* defaultString = "") const;
    // The typed getters convert the value, or defaultString when the key is missing, and
    // return whether the key was found. Fields that the text does not give keep their
    // initial value (0, or the identity for the matrix); a null default reads as zeros.
    bool GetFloat(const char* key, const char* defaultString, float& out) const;
    bool GetInt(const char* key, const char* defaultString, int& out) const;
    bool GetBool(const char* key, const char* defaultString, bool& out) const;
    bool GetVector(const char* key, const char* defaultString, nuVec3& out) const;
    bool GetVector2(const char* key, const char* defaultString, nuVec2& out) const;
    bool GetVector4(const char* key, const char* defaultString, nuVec4& out) const;
    bool GetMatrix3(const char* key, const char* defaultString, nuMat3& out) const;
    // The same conversions, for callers that only want the value.
    float GetFloat(const char* key, const char* defaultString = "0") const;
    int GetInt(const char* key, const char* defaultString = "0") const;
    bool GetBool(const char* key, const char* defaultString = "0") const;

    int NumEntries() const { return args.Num(); }
    // The entry at a position, or null out of range.
    const nuKeyValue* EntryAt(int index) const;
    // Takes effect only while the dictionary is empty.
    void SetHashSize(int hashSize);

    void Delete(const char* key);
    void Clear();

    // Copies of the other's entries: its values win, or only its missing keys are added.
    void Merge(const nuDict& other);
    void AddMissing(const nuDict& other);
    // Moves every entry of other here and leaves it empty; both must belong to this module.
    void TransferKeyValues(nuDict& other);

    // The next entry after lastMatch (from the start when null) whose key begins with prefix.
    const nuKeyValue* MatchPrefix(const char* prefix, const nuKeyValue* lastMatch = nullptr) const;
    const char* RandomValueWithPrefix(const char* prefix, nuRandomGenerator& random,
                                      const char* defaultString = "") const;

    // CRC-32 of the pairs in key order, so insertion order does not matter.
    uint32_t Checksum() const;
    size_t Allocated() const;
    size_t Size() const { return sizeof(*this) + Allocated(); }
    void Print() const;

    // Reads a braced block of quoted key/value pairs; false when a key came twice or the
    // block was malformed.
    bool Parse(nuParser& parser);

    // The file form: a little-endian pair count, then each key and value with its NUL.
    void WriteToFileHandle(nuFile* file) const;
    void ReadFromFileHandle(nuFile* file);
    // The memory form: a host-order pair count, then each key and value with its NUL.
    // Writing with a null buffer gives the size needed.
    int WriteToBuffer(byte* buffer, int size) const;
    void ReadFromBuffer(const byte* buffer, int size);

    // The module's pools: set up by the library's start-up, freed by its shut-down.
    static void Init();
    static void Shutdown();
    static const nuStringPool& KeyPool();
    static const nuStringPool& ValuePool();

    // Console commands "showDictMemory", "listDictKeys" and "listDictValues".
    static void ShowMemoryUsage_f(const nuCmdArgs& args);
    static void ListKeys_f(const nuCmdArgs& args);
    static void ListValues_f(const nuCmdArgs& args);

private:
    // Appends a pair that holds one user of each string, and files it under its key.
    void AppendEntry(const nuPooledString* key, const nuPooledString* value);
    int FindIndexNoWarning(const char* key) const;
    // Set, with the key's index already looked up (-1 when missing).
    void SetAt(int index, const char* key, const char* value);

    nuList<nuKeyValue> args;
    nuHashIndex keyHash;
};
