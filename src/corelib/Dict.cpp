// The dictionary and its string pools: lookups, copies and merges over pooled texts, the
// typed getters, the text, file and memory forms, the checksum and the console reports.

#include "corelib/Dict.h"

#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "corelib/hash/Checksum.h"
#include "corelib/Lib.h"
#include "corelib/math/Matrix.h"
#include "corelib/math/Random.h"
#include "corelib/math/Vector.h"
#include "corelib/text/Parser.h"
#include "engine/Common.h"
#include "engine/FileSystem.h"

namespace {

// FNV-1a over the bytes, letters folded to their lower case with `fold`, then mixed so
// that the low bits (the ones a bucket mask keeps) depend on every byte. The hash only picks
// buckets: order, results and every stored form are the entries' own. A sum of the bytes
// weighted by position would be cheaper, but keys that differ in a few digits ("key1" to
// "key999999") give it a few thousand values in all, so large dictionaries would walk
// chains as long as a fraction of their size on every lookup.
int TextHash(const char* text, bool fold) {
    if (text == nullptr || text[0] == '\0') {
        return 0;
    }
    uint32_t hash = 2166136261u;
    for (const char* p = text; *p != '\0'; p++) {
        uint32_t b = static_cast<byte>(*p);
        if (fold && nuStr::LowerCaseTable[b] != 0) {
            b = nuStr::LowerCaseTable[b];
        }
        hash = (hash ^ b) * 16777619u;
    }
    hash ^= hash >> 16;
    hash *= 0x85ebca6bu;
    hash ^= hash >> 13;
    hash *= 0xc2b2ae35u;
    hash ^= hash >> 16;
    return static_cast<int>(hash);
}

// The bucket count a hash over `entries` entries should have: kept while there are at
// least two buckets per entry, doubled past that, so chains stay short however many
// entries arrive (the tables are rebuilt in time linear in their entries, at doublings).
// 0 when the current size will do.
int GrownHashSize(int entries, int hashSize) {
    const int64_t wanted = static_cast<int64_t>(entries) * 2;
    if (wanted <= hashSize || hashSize >= nuHashIndex::MAX_HASH_SIZE) {
        return 0;
    }
    int64_t grown = hashSize;
    while (grown < wanted && grown < nuHashIndex::MAX_HASH_SIZE) {
        grown *= 2;
    }
    return static_cast<int>(grown);
}

int KeyHash(const char* key) {
    return TextHash(key, true);
}

// The module's pools. Created on first use, so a dictionary with static lifetime can fill
// itself before the library starts; destroyed at exit (or when a module is unloaded) after
// every dictionary that used them first, and marked shut down on the way, so dictionaries
// destroyed later leave them alone.
bool poolsShutDown = false;

struct modulePools_t {
    nuStringPool keyPool{false};
    nuStringPool valuePool{true};

    ~modulePools_t() {
        keyPool.Clear();
        valuePool.Clear();
        poolsShutDown = true;
    }
};

modulePools_t& Pools() {
    static modulePools_t pools;
    return pools;
}

nuStringPool& KeyPoolRef() {
    return Pools().keyPool;
}

nuStringPool& ValuePoolRef() {
    return Pools().valuePool;
}

void DeveloperWarning(const char* text) {
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->DWarning("%s", text);
    }
}

// The C library's decimal conversions, kept inside the ranges of the results: an integer
// beyond int32 saturates, and a value beyond the float range becomes an infinity, as the
// processor's narrowing would give.
int TextToInt(const char* text) {
    const long value = std::strtol(text, nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

float TextToFloat(const char* text) {
    const double value = std::strtod(text, nullptr);
    if (value > FLT_MAX) {
        return HUGE_VALF;
    }
    if (value < -FLT_MAX) {
        return -HUGE_VALF;
    }
    return static_cast<float>(value);
}

int CompareKeys(const nuKeyValue* a, const nuKeyValue* b) {
    return nuStr::Cmp(a->GetKey().c_str(), b->GetKey().c_str());
}

int CompareTextsNoCase(const char* const* a, const char* const* b) {
    return nuStr::Icmp(*a, *b);
}

// One text of the file form: its bytes and a NUL.
bool WriteFileString(nuFile* file, const char* text) {
    if (text == nullptr) {
        text = "";
    }
    const int length = nuLib::SizeToInt(std::strlen(text), "WriteString");
    if (length > nuDict::MAX_FILE_STRING - 2) {
        nuLib::Error("nuDict::WriteToFileHandle: bad string");
        return false;
    }
    const int offset = file->Tell();
    const int written = file->Write(text, length + 1);
    if (written != length + 1) {
        nuLib::Error("nuDict::WriteToFileHandle: failed to write %s at offset %d (wrote %d of %d)", "string",
                     offset, written, length + 1);
        return false;
    }
    return true;
}

// Reads a text of the file form byte by byte up to its NUL.
bool ReadFileString(nuFile* file, char (&buffer)[nuDict::MAX_FILE_STRING]) {
    for (int i = 0; i < nuDict::MAX_FILE_STRING; i++) {
        if (file->Read(&buffer[i], 1) != 1) {
            nuLib::Error("nuDict::ReadFromFileHandle: truncated string");
            return false;
        }
        if (buffer[i] == '\0') {
            return true;
        }
    }
    nuLib::Error("nuDict::ReadFromFileHandle: bad string");
    return false;
}

// The text at `position` when its NUL lies inside the buffer; the position moves past it.
const char* ReadBufferString(const byte* buffer, int size, int& position) {
    if (position >= size) {
        return nullptr;
    }
    const void* end = std::memchr(buffer + position, '\0', static_cast<size_t>(size - position));
    if (end == nullptr) {
        return nullptr;
    }
    const char* text = reinterpret_cast<const char*>(buffer + position);
    position = static_cast<int>(static_cast<const byte*>(end) - buffer) + 1;
    return text;
}

void ListPool(const nuStringPool& pool, const char* what) {
    nuList<const char*> texts;
    texts.Resize(pool.Num());
    for (int i = 0; i < pool.Num(); i++) {
        texts.Append(pool[i]->c_str());
    }
    texts.Sort(CompareTextsNoCase);
    for (const char* text : texts) {
        nuLib::Printf("%s\n", text);
    }
    nuLib::Printf("%5d %s\n", texts.Num(), what);
}

} // namespace

//
// Pooled strings
//

size_t nuPooledString::Size() const {
    // Short texts live inside the record; longer ones in a heap block of their own.
    const size_t buffer = Allocated() > STR_ALLOC_BASE ? static_cast<size_t>(Allocated()) : 0;
    return sizeof(*this) + buffer;
}

nuStringPool::nuStringPool(bool caseSensitive)
    : caseSensitive(caseSensitive), pool(16), poolHash(1024, 1024) {}

nuStringPool::~nuStringPool() {
    Clear();
}

void nuStringPool::SetCaseSensitive(bool newCaseSensitive) {
    if (newCaseSensitive == caseSensitive) {
        return;
    }
    caseSensitive = newCaseSensitive;
    // Strings already held must be found under the new rule.
    poolHash.Free();
    for (int i = 0; i < pool.Num(); i++) {
        pool[i]->hash = Hash(pool[i]->c_str());
        poolHash.Add(pool[i]->hash, i);
    }
}

int nuStringPool::Hash(const char* text) const {
    return TextHash(text, !caseSensitive);
}

int nuStringPool::FindIndex(const nuPooledString* string, int hash) const {
    for (int i = poolHash.First(hash); i >= 0 && i < pool.Num(); i = poolHash.Next(i)) {
        if (pool[i] == string) {
            return i;
        }
    }
    return -1;
}

const nuPooledString* nuStringPool::AcquireString(const char* text) {
    if (text == nullptr) {
        text = "";
    }
    const int hash = Hash(text);
    for (int i = poolHash.First(hash); i >= 0 && i < pool.Num(); i = poolHash.Next(i)) {
        const int order =
            caseSensitive ? nuStr::Cmp(pool[i]->c_str(), text) : nuStr::Icmp(pool[i]->c_str(), text);
        if (order == 0) {
            pool[i]->numUsers++;
            return pool[i];
        }
    }
    nuPooledString* string = new nuPooledString;
    string->nuStr::operator=(text);
    string->pool = this;
    string->numUsers = 1;
    string->hash = hash;
    const int index = pool.Append(string);
    poolHash.Add(hash, index);
    GrowHash();
    return string;
}

void nuStringPool::GrowHash() {
    const int grown = GrownHashSize(pool.Num(), poolHash.GetHashSize());
    if (grown == 0) {
        return;
    }
    poolHash.Clear(grown, pool.Num());
    for (int i = 0; i < pool.Num(); i++) {
        poolHash.Add(pool[i]->hash, i);
    }
}

const nuPooledString* nuStringPool::ShareString(const nuPooledString* string) {
    if (string == nullptr) {
        return AcquireString("");
    }
    if (string->pool != this) {
        return AcquireString(string->c_str());
    }
    const_cast<nuPooledString*>(string)->numUsers++;
    return string;
}

void nuStringPool::ReleaseString(const nuPooledString* string) {
    if (string == nullptr) {
        return;
    }
    // Every string a pool hands out is its own, to count and delete.
    nuPooledString* released = const_cast<nuPooledString*>(string);
    released->numUsers--;
    if (released->numUsers > 0) {
        return;
    }
    // Only this very record may go: a string of another pool with the same text is
    // somebody else's.
    // Only a string of this pool has its hash on record; another's is looked for by text.
    const int hash = released->pool == this ? released->hash : Hash(released->c_str());
    const int index = FindIndex(released, hash);
    if (index < 0) {
        released->numUsers = 0;
        return;
    }
    delete released;
    poolHash.Remove(hash, index);
    const int last = pool.Num() - 1;
    if (index != last) {
        nuPooledString* moved = pool[last];
        const int movedHash = moved->hash;
        poolHash.Remove(movedHash, last);
        poolHash.Add(movedHash, index);
        pool[index] = moved;
    }
    pool.SetNum(last, false);
}

void nuStringPool::Clear() {
    for (int i = 0; i < pool.Num(); i++) {
        pool[i]->numUsers = 0;
        delete pool[i];
    }
    pool.Clear();
    poolHash.Free();
}

size_t nuStringPool::Allocated() const {
    size_t bytes = poolHash.Allocated() + pool.Allocated();
    for (int i = 0; i < pool.Num(); i++) {
        bytes += pool[i]->Size();
    }
    return bytes;
}

//
// Dictionary: entries
//

nuDict::nuDict() : args(16), keyHash(128, 16) {
    keyHash.SetGranularity(16);
}

nuDict::nuDict(const nuDict& other) : args(16), keyHash(128, 16) {
    keyHash.SetGranularity(16);
    *this = other;
}

nuDict::~nuDict() {
    Clear();
}

nuDict& nuDict::operator=(const nuDict& other) {
    if (&other == this) {
        return *this;
    }
    Clear();
    args = other.args;
    keyHash = other.keyHash;
    // Strings of another module's pools are pooled again here; the key hash holds, as it
    // folds case and a re-pooled key differs from the original at most in case.
    for (nuKeyValue& entry : args) {
        entry.key = KeyPoolRef().ShareString(entry.key);
        entry.value = ValuePoolRef().ShareString(entry.value);
    }
    return *this;
}

void nuDict::AppendEntry(const nuPooledString* key, const nuPooledString* value) {
    nuKeyValue entry;
    entry.key = key;
    entry.value = value;
    const int index = args.Append(entry);
    keyHash.Add(KeyHash(key->c_str()), index);
    const int grown = GrownHashSize(args.Num(), keyHash.GetHashSize());
    if (grown != 0) {
        // Rebuilt in list order, so every bucket keeps its newest entry first.
        keyHash.Clear(grown, args.Num());
        for (int i = 0; i < args.Num(); i++) {
            keyHash.Add(KeyHash(args[i].key->c_str()), i);
        }
    }
}

void nuDict::Set(const char* key, const char* value) {
    if (key == nullptr || key[0] == '\0') {
        return;
    }
    SetAt(FindIndexNoWarning(key), key, value);
}

void nuDict::SetAt(int index, const char* key, const char* value) {
    if (index == -1) {
        const nuPooledString* k = KeyPoolRef().AcquireString(key);
        const nuPooledString* v = ValuePoolRef().AcquireString(value);
        AppendEntry(k, v);
        return;
    }
    // The new value first: setting the same text again must not drop its string between.
    const nuPooledString* v = ValuePoolRef().AcquireString(value);
    const nuPooledString* previous = args[index].value;
    args[index].value = v;
    ValuePoolRef().ReleaseString(previous);
}

int nuDict::FindIndexNoWarning(const char* key) const {
    const int hash = KeyHash(key);
    for (int i = keyHash.First(hash); i >= 0 && i < args.Num(); i = keyHash.Next(i)) {
        if (nuStr::Icmp(args[i].key->c_str(), key) == 0) {
            return i;
        }
    }
    return -1;
}

const nuKeyValue* nuDict::FindKey(const char* key) const {
    if (key == nullptr || key[0] == '\0') {
        DeveloperWarning("nuDict::FindKey: empty key");
        return nullptr;
    }
    const int index = FindIndexNoWarning(key);
    return index == -1 ? nullptr : &args[index];
}

int nuDict::FindKeyIndex(const char* key) const {
    if (key == nullptr || key[0] == '\0') {
        DeveloperWarning("nuDict::FindKeyIndex: empty key");
        return -1;
    }
    return FindIndexNoWarning(key);
}

const nuKeyValue* nuDict::EntryAt(int index) const {
    if (index < 0 || index >= args.Num()) {
        return nullptr;
    }
    return &args[index];
}

void nuDict::SetHashSize(int hashSize) {
    if (args.Num() != 0) {
        return;
    }
    keyHash.Clear(hashSize, 16);
}

void nuDict::Delete(const char* key) {
    if (key == nullptr || key[0] == '\0') {
        return;
    }
    const int index = FindIndexNoWarning(key);
    if (index == -1) {
        return;
    }
    const int hash = KeyHash(args[index].key->c_str());
    if (!poolsShutDown) {
        KeyPoolRef().ReleaseString(args[index].key);
        ValuePoolRef().ReleaseString(args[index].value);
    }
    args.RemoveIndex(index);
    keyHash.RemoveAndRenumber(hash, index);
}

void nuDict::Clear() {
    if (!poolsShutDown) {
        // Newest first: a dictionary's own texts are often the last its pools took in, and
        // a pool releases its last string without moving another into the freed slot.
        for (int i = args.Num() - 1; i >= 0; i--) {
            KeyPoolRef().ReleaseString(args[i].key);
            ValuePoolRef().ReleaseString(args[i].value);
        }
    }
    args.Clear();
    keyHash.Free();
}

void nuDict::Merge(const nuDict& other) {
    if (&other == this) {
        return;
    }
    const int count = other.args.Num();
    // Where each incoming key sits here, found before anything changes.
    nuList<int> found;
    if (args.Num() > 0 && count > 0) {
        found.SetNum(count);
        for (int i = 0; i < count; i++) {
            found[i] = FindIndexNoWarning(other.args[i].key->c_str());
        }
    }
    for (int i = 0; i < count; i++) {
        const nuKeyValue& incoming = other.args[i];
        const int index = found.Num() > 0 ? found[i] : -1;
        if (index != -1) {
            const nuPooledString* v = ValuePoolRef().ShareString(incoming.value);
            const nuPooledString* previous = args[index].value;
            args[index].value = v;
            ValuePoolRef().ReleaseString(previous);
        } else {
            AppendEntry(KeyPoolRef().ShareString(incoming.key), ValuePoolRef().ShareString(incoming.value));
        }
    }
}

void nuDict::AddMissing(const nuDict& other) {
    if (&other == this) {
        return;
    }
    for (const nuKeyValue& incoming : other.args) {
        if (FindIndexNoWarning(incoming.key->c_str()) == -1) {
            AppendEntry(KeyPoolRef().ShareString(incoming.key), ValuePoolRef().ShareString(incoming.value));
        }
    }
}

void nuDict::TransferKeyValues(nuDict& other) {
    if (&other == this) {
        return;
    }
    // An empty dictionary gives nothing. Its storage is left to it: it may come from
    // another module, whose unallocated hash index this module's code cannot tell apart
    // from an allocated one.
    if (other.args.Num() == 0) {
        Clear();
        return;
    }
    // The strings would stay counted in the other module's pools, which this module's
    // code cannot release.
    if (other.args[0].key->GetPool() != &KeyPoolRef()) {
        nuLib::FatalError("nuDict::TransferKeyValues: can't transfer values across a DLL boundary");
        return;
    }
    Clear();
    args = other.args;
    args.Resize(other.args.Num());
    keyHash = other.keyHash;
    // The references move: no count changes.
    other.args.Clear();
    other.keyHash.Free();
}

const nuKeyValue* nuDict::MatchPrefix(const char* prefix, const nuKeyValue* lastMatch) const {
    if (prefix == nullptr) {
        prefix = "";
    }
    const int length = nuLib::SizeToInt(std::strlen(prefix), "nuDict::MatchPrefix");
    int start = 0;
    if (lastMatch != nullptr) {
        // A match that is not here counts as the first entry.
        int position = 0;
        for (int i = 0; i < args.Num(); i++) {
            if (args[i] == *lastMatch) {
                position = i;
                break;
            }
        }
        start = position + 1;
    }
    for (int i = start; i < args.Num(); i++) {
        if (nuStr::Icmpn(args[i].key->c_str(), prefix, length) == 0) {
            return &args[i];
        }
    }
    return nullptr;
}

const char* nuDict::RandomValueWithPrefix(const char* prefix, nuRandomGenerator& random,
                                          const char* defaultString) const {
    if (prefix == nullptr) {
        prefix = "";
    }
    const int length = nuLib::SizeToInt(std::strlen(prefix), "nuDict::MatchPrefix");
    const char* candidates[MAX_RANDOM_CANDIDATES];
    int count = 0;
    for (int i = 0; i < args.Num() && count < MAX_RANDOM_CANDIDATES; i++) {
        if (nuStr::Icmpn(args[i].key->c_str(), prefix, length) == 0) {
            candidates[count++] = args[i].value->c_str();
        }
    }
    if (count == 0) {
        return defaultString;
    }
    return candidates[random.NextInt(count)];
}

//
// Typed getters
//

const char* nuDict::GetString(const char* key, const char* defaultString) const {
    const int index = FindKeyIndex(key);
    return index == -1 ? defaultString : args[index].value->c_str();
}

bool nuDict::GetFloat(const char* key, const char* defaultString, float& out) const {
    const int index = FindKeyIndex(key);
    const char* text = index == -1 ? defaultString : args[index].value->c_str();
    out = TextToFloat(text != nullptr ? text : "");
    return index != -1;
}

bool nuDict::GetInt(const char* key, const char* defaultString, int& out) const {
    const int index = FindKeyIndex(key);
    const char* text = index == -1 ? defaultString : args[index].value->c_str();
    out = TextToInt(text != nullptr ? text : "");
    return index != -1;
}

bool nuDict::GetBool(const char* key, const char* defaultString, bool& out) const {
    const int index = FindKeyIndex(key);
    const char* text = index == -1 ? defaultString : args[index].value->c_str();
    out = TextToInt(text != nullptr ? text : "") != 0;
    return index != -1;
}

bool nuDict::GetVector(const char* key, const char* defaultString, nuVec3& out) const {
    const int index = FindKeyIndex(key);
    const char* text =
        index == -1 ? (defaultString != nullptr ? defaultString : "0 0 0") : args[index].value->c_str();
    out.Zero();
    std::sscanf(text, "%f %f %f", &out.x, &out.y, &out.z);
    return index != -1;
}

bool nuDict::GetVector2(const char* key, const char* defaultString, nuVec2& out) const {
    const int index = FindKeyIndex(key);
    const char* text =
        index == -1 ? (defaultString != nullptr ? defaultString : "0 0") : args[index].value->c_str();
    out.Zero();
    std::sscanf(text, "%f %f", &out.x, &out.y);
    return index != -1;
}

bool nuDict::GetVector4(const char* key, const char* defaultString, nuVec4& out) const {
    const int index = FindKeyIndex(key);
    const char* text =
        index == -1 ? (defaultString != nullptr ? defaultString : "0 0 0 0") : args[index].value->c_str();
    out.Zero();
    std::sscanf(text, "%f %f %f %f", &out.x, &out.y, &out.z, &out.w);
    return index != -1;
}

bool nuDict::GetMatrix3(const char* key, const char* defaultString, nuMat3& out) const {
    const int index = FindKeyIndex(key);
    const char* text = index == -1 ? (defaultString != nullptr ? defaultString : "1 0 0 0 1 0 0 0 1")
                                   : args[index].value->c_str();
    out.Identity();
    float* m = out.ToFloatPtr();
    std::sscanf(text, "%f %f %f %f %f %f %f %f %f", &m[0], &m[1], &m[2], &m[3], &m[4], &m[5], &m[6], &m[7],
                &m[8]);
    return index != -1;
}

float nuDict::GetFloat(const char* key, const char* defaultString) const {
    float value;
    GetFloat(key, defaultString, value);
    return value;
}

int nuDict::GetInt(const char* key, const char* defaultString) const {
    int value;
    GetInt(key, defaultString, value);
    return value;
}

bool nuDict::GetBool(const char* key, const char* defaultString) const {
    bool value;
    GetBool(key, defaultString, value);
    return value;
}

//
// Checksum, size and print
//

uint32_t nuDict::Checksum() const {
    nuList<nuKeyValue> sorted(args);
    sorted.Sort(CompareKeys);
    uint32_t crc;
    CRC32_Init(crc);
    for (const nuKeyValue& entry : sorted) {
        CRC32_Update(crc, entry.key->c_str(), entry.key->Length());
        CRC32_Update(crc, entry.value->c_str(), entry.value->Length());
    }
    CRC32_Finish(crc);
    return crc;
}

size_t nuDict::Allocated() const {
    size_t bytes = keyHash.Allocated() + args.Allocated();
    for (const nuKeyValue& entry : args) {
        bytes += entry.key->Size() + entry.value->Size();
    }
    return bytes;
}

void nuDict::Print() const {
    for (const nuKeyValue& entry : args) {
        nuLib::Printf("%s = %s\n", entry.key->c_str(), entry.value->c_str());
    }
}

//
// Text form
//

namespace {

// Keeps adjacent quoted texts apart while a block is read: joined, a key would swallow
// its value and every pair after it. The caller's flags come back however the read ends.
class NoStringConcat {
public:
    explicit NoStringConcat(nuParser& parser) : parser(parser), flags(parser.GetFlags()) {
        if ((flags & LEXF_NO_STRING_CONCAT) == 0) {
            parser.SetFlags(flags | LEXF_NO_STRING_CONCAT);
        }
    }
    ~NoStringConcat() {
        if ((flags & LEXF_NO_STRING_CONCAT) == 0) {
            parser.SetFlags(flags);
        }
    }
    NoStringConcat(const NoStringConcat&) = delete;
    NoStringConcat& operator=(const NoStringConcat&) = delete;

private:
    nuParser& parser;
    int flags;
};

} // namespace

bool nuDict::Parse(nuParser& parser) {
    const NoStringConcat keepApart(parser);
    if (!parser.ExpectTokenString("{")) {
        return false;
    }
    bool defined = false;
    nuToken key;
    nuToken value;
    for (;;) {
        if (!parser.ReadToken(&key)) {
            parser.Error("Unexpected end of file");
            return false;
        }
        if (key.type == TOKEN_PUNCTUATION && key == "}") {
            break;
        }
        if (key.type != TOKEN_STRING) {
            parser.Error("Expected quoted string, but found '%s'", key.c_str());
            return false;
        }
        if (!parser.ReadToken(&value)) {
            parser.Error("Unexpected end of file");
            return false;
        }
        if (key.IsEmpty()) {
            continue;
        }
        // One lookup serves the warning and the store.
        const int index = FindIndexNoWarning(key.c_str());
        if (index != -1) {
            parser.Warning("'%s' already defined", key.c_str());
            defined = true;
        }
        SetAt(index, key.c_str(), value.c_str());
    }
    return !defined;
}

//
// File and memory forms
//

void nuDict::WriteToFileHandle(nuFile* file) const {
    if (file == nullptr) {
        nuLib::Error("nuDict::WriteToFileHandle: no file");
        return;
    }
    const int count = args.Num();
    if (static_cast<uint32_t>(count) > static_cast<uint32_t>(MAX_FILE_PAIRS)) {
        nuLib::Error("nuDict::WriteToFileHandle: invalid key/value count %d", count);
        return;
    }
    const int32_t stored = Swap_LittleInt(count);
    const int offset = file->Tell();
    const int written = file->Write(&stored, sizeof(stored));
    if (written != static_cast<int>(sizeof(stored))) {
        nuLib::Error("nuDict::WriteToFileHandle: failed to write %s at offset %d (wrote %d of %d)",
                     "key/value count", offset, written, static_cast<int>(sizeof(stored)));
        return;
    }
    for (const nuKeyValue& entry : args) {
        if (!WriteFileString(file, entry.key->c_str()) || !WriteFileString(file, entry.value->c_str())) {
            return;
        }
    }
}

void nuDict::ReadFromFileHandle(nuFile* file) {
    Clear();
    if (file == nullptr) {
        nuLib::Error("nuDict::ReadFromFileHandle: no file");
        return;
    }
    int32_t stored = 0;
    if (file->Read(&stored, sizeof(stored)) != static_cast<int>(sizeof(stored))) {
        nuLib::Error("nuDict::ReadFromFileHandle: truncated key/value count");
        return;
    }
    const int count = Swap_LittleInt(stored);
    if (static_cast<uint32_t>(count) > static_cast<uint32_t>(MAX_FILE_PAIRS)) {
        nuLib::Error("nuDict::ReadFromFileHandle: invalid key/value count %d", count);
        return;
    }
    char key[MAX_FILE_STRING];
    char value[MAX_FILE_STRING];
    for (int i = 0; i < count; i++) {
        if (!ReadFileString(file, key) || !ReadFileString(file, value)) {
            return;
        }
        Set(key, value);
    }
}

int nuDict::WriteToBuffer(byte* buffer, int size) const {
    const int count = args.Num();
    if (buffer == nullptr) {
        uint64_t needed = sizeof(int32_t);
        for (const nuKeyValue& entry : args) {
            needed += static_cast<uint64_t>(entry.key->Length()) + 1 +
                      static_cast<uint64_t>(entry.value->Length()) + 1;
        }
        return nuLib::SizeToInt(needed, "nuDict::WriteToBuffer");
    }
    if (size < static_cast<int>(sizeof(int32_t))) {
        return 0;
    }
    std::memcpy(buffer, &count, sizeof(int32_t));
    int used = sizeof(int32_t);
    for (const nuKeyValue& entry : args) {
        for (const nuPooledString* text : {entry.key, entry.value}) {
            const int length = text->Length() + 1;
            if (length > size - used) {
                return used;
            }
            std::memcpy(buffer + used, text->c_str(), static_cast<size_t>(length));
            used += length;
        }
    }
    return used;
}

void nuDict::ReadFromBuffer(const byte* buffer, int size) {
    Clear();
    if (buffer == nullptr || size < static_cast<int>(sizeof(int32_t))) {
        return;
    }
    int32_t count;
    std::memcpy(&count, buffer, sizeof(count));
    int position = sizeof(int32_t);
    for (int i = 0; i < count; i++) {
        const char* key = ReadBufferString(buffer, size, position);
        if (key == nullptr) {
            return;
        }
        const char* value = ReadBufferString(buffer, size, position);
        if (value == nullptr) {
            return;
        }
        Set(key, value);
    }
}

//
// The module's pools and the console reports
//

void nuDict::Init() {
    KeyPoolRef().SetCaseSensitive(false);
    ValuePoolRef().SetCaseSensitive(true);
    poolsShutDown = false;
}

void nuDict::Shutdown() {
    if (poolsShutDown) {
        return;
    }
    KeyPoolRef().Clear();
    ValuePoolRef().Clear();
    poolsShutDown = true;
}

const nuStringPool& nuDict::KeyPool() {
    return KeyPoolRef();
}

const nuStringPool& nuDict::ValuePool() {
    return ValuePoolRef();
}

void nuDict::ShowMemoryUsage_f(const nuCmdArgs&) {
    nuLib::Printf("%5zu KB in %d keys\n", KeyPoolRef().Size() >> 10, KeyPoolRef().Num());
    nuLib::Printf("%5zu KB in %d values\n", ValuePoolRef().Size() >> 10, ValuePoolRef().Num());
}

void nuDict::ListKeys_f(const nuCmdArgs&) {
    ListPool(KeyPoolRef(), "keys");
}

void nuDict::ListValues_f(const nuCmdArgs&) {
    ListPool(ValuePoolRef(), "values");
}
