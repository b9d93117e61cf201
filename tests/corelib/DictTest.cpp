// The dictionary and its string pools: lookups and case, pooled texts and their user
// counts, copies and merges (across module boundaries too), prefixes, the checksum, the
// typed getters, the text, file and memory forms with their malformed inputs, the console
// reports and the pools' shut-down.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "TestHost.h"
#include "corelib/hash/Checksum.h"
#include "corelib/CmdArgs.h"
#include "corelib/Dict.h"
#include "corelib/Lib.h"
#include "corelib/math/Matrix.h"
#include "corelib/math/Random.h"
#include "corelib/math/Vector.h"
#include "corelib/text/Parser.h"
#include "engine/FileSystem.h"

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs Entries(const nuDict& dict) {
    Pairs pairs;
    for (int i = 0; i < dict.NumEntries(); i++) {
        pairs.emplace_back(dict.EntryAt(i)->GetKey().c_str(), dict.EntryAt(i)->GetValue().c_str());
    }
    return pairs;
}

void Fill(nuDict& dict, const Pairs& pairs) {
    for (const auto& [key, value] : pairs) {
        dict.Set(key.c_str(), value.c_str());
    }
}

// The position FindKeyIndex gives each key agrees with the entry list.
void ExpectIndexed(const nuDict& dict) {
    for (int i = 0; i < dict.NumEntries(); i++) {
        const std::string key = dict.EntryAt(i)->GetKey().c_str();
        EXPECT_EQ(dict.FindKeyIndex(key.c_str()), i) << key;
    }
}

std::string LittleInt(int32_t value) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; i++) {
        bytes[i] = static_cast<char>((static_cast<uint32_t>(value) >> (8 * i)) & 0xff);
    }
    return bytes;
}

std::string Nul(const std::string& text) {
    return text + std::string(1, '\0');
}

class DictTest : public testing::Test {
protected:
    void SetUp() override {
        nuDict::Init();
        keysBefore = nuDict::KeyPool().Num();
        valuesBefore = nuDict::ValuePool().Num();
    }

    // Every test's dictionaries are gone by now: their strings must have left the pools.
    void TearDown() override {
        EXPECT_EQ(nuDict::KeyPool().Num(), keysBefore);
        EXPECT_EQ(nuDict::ValuePool().Num(), valuesBefore);
    }

    // Writes the dictionary to a file of the fake file system and gives its bytes.
    std::string WriteFile(const nuDict& dict, const char* path = "dict.bin") {
        nuFile* file = host.fileSystem.OpenFileWrite(path, "fs_savepath");
        EXPECT_NE(file, nullptr);
        try {
            dict.WriteToFileHandle(file);
        } catch (...) {
            host.fileSystem.CloseFile(file);
            throw;
        }
        host.fileSystem.CloseFile(file);
        return host.fileSystem.Contents(path);
    }

    void ReadFile(nuDict& dict, const std::string& bytes) {
        host.fileSystem.AddFile("in.bin", bytes);
        nuFile* file = host.fileSystem.OpenFileReadSearch3("in.bin", 1, nullptr);
        ASSERT_NE(file, nullptr);
        try {
            dict.ReadFromFileHandle(file);
        } catch (...) {
            host.fileSystem.CloseFile(file);
            throw;
        }
        host.fileSystem.CloseFile(file);
    }

    TestHost host;
    int keysBefore = 0;
    int valuesBefore = 0;
};

//
// Entries and lookups
//

TEST_F(DictTest, SetKeepsInsertionOrderAndFindsKeysInAnyCase) {
    nuDict dict;
    Fill(dict, {{"classname", "light"}, {"origin", "1 2 3"}, {"Name", "light_1"}});
    dict.Set("ORIGIN", "4 5 6");
    dict.Set(nullptr, "ignored");
    dict.Set("", "ignored");

    EXPECT_EQ(Entries(dict), (Pairs{{"classname", "light"}, {"origin", "4 5 6"}, {"Name", "light_1"}}));
    EXPECT_EQ(dict.NumEntries(), 3);
    EXPECT_EQ(dict.FindKey("name"), dict.EntryAt(2));
    EXPECT_EQ(dict.FindKeyIndex("CLASSNAME"), 0);
    EXPECT_EQ(dict.FindKey("names"), nullptr);
    EXPECT_EQ(dict.FindKeyIndex("nam"), -1);
    EXPECT_STREQ(dict.GetString("origin"), "4 5 6");
    EXPECT_STREQ(dict.GetString("missing", "fallback"), "fallback");
    EXPECT_EQ(dict.EntryAt(3), nullptr);
    EXPECT_EQ(dict.EntryAt(-1), nullptr);
    // Ignored keys are no misuse worth a message.
    EXPECT_TRUE(host.common.developerWarnings.empty());

    EXPECT_EQ(dict.FindKey(""), nullptr);
    EXPECT_EQ(dict.FindKeyIndex(nullptr), -1);
    EXPECT_EQ(host.common.developerWarnings,
              (std::vector<std::string>{"nuDict::FindKey: empty key", "nuDict::FindKeyIndex: empty key"}));
}

TEST_F(DictTest, TheKeyPoolKeepsTheFirstSpellingOfAKey) {
    nuDict first;
    first.Set("origin", "0 0 0");
    nuDict second;
    second.Set("Origin", "1 1 1");
    EXPECT_STREQ(second.EntryAt(0)->GetKey().c_str(), "origin");
    EXPECT_NE(second.FindKey("ORIGIN"), nullptr);
    EXPECT_EQ(&second.EntryAt(0)->GetKey(), &first.EntryAt(0)->GetKey());
    EXPECT_EQ(static_cast<const nuPooledString&>(first.EntryAt(0)->GetKey()).GetNumUsers(), 2);
}

TEST_F(DictTest, ValuesArePooledWithCaseAndCounted) {
    nuDict dict;
    dict.Set("a", "value");
    const auto* value = static_cast<const nuPooledString*>(&dict.EntryAt(0)->GetValue());
    EXPECT_EQ(value->GetNumUsers(), 1);
    EXPECT_EQ(value->GetPool(), &nuDict::ValuePool());

    // The same value again keeps the same string, its count never reaching 0 between.
    dict.Set("a", "value");
    EXPECT_EQ(&dict.EntryAt(0)->GetValue(), value);
    EXPECT_EQ(value->GetNumUsers(), 1);

    dict.Set("b", "value");
    dict.Set("c", "VALUE");
    EXPECT_EQ(&dict.EntryAt(1)->GetValue(), value);
    EXPECT_NE(&dict.EntryAt(2)->GetValue(), value);
    EXPECT_EQ(value->GetNumUsers(), 2);

    dict.Delete("a");
    EXPECT_EQ(value->GetNumUsers(), 1);
    EXPECT_EQ(nuDict::ValuePool().Num(), valuesBefore + 2);
}

TEST_F(DictTest, DeleteKeepsTheOrderAndEveryKeyFindable) {
    nuDict dict;
    Fill(dict, {{"a", "1"}, {"b", "2"}, {"c", "3"}, {"d", "4"}, {"e", "5"}});
    dict.Delete("C");
    dict.Delete("missing");
    dict.Delete("");
    dict.Delete(nullptr);
    EXPECT_EQ(Entries(dict), (Pairs{{"a", "1"}, {"b", "2"}, {"d", "4"}, {"e", "5"}}));
    ExpectIndexed(dict);
    EXPECT_EQ(dict.FindKey("c"), nullptr);
    EXPECT_TRUE(host.common.developerWarnings.empty());

    // Many keys in a small table, removed from all over: the index follows every shift.
    nuDict many;
    many.SetHashSize(4);
    for (int i = 0; i < 300; i++) {
        many.Set(("key" + std::to_string(i)).c_str(), std::to_string(i % 7).c_str());
    }
    for (int i = 0; i < 300; i += 3) {
        many.Delete(("KEY" + std::to_string(i)).c_str());
    }
    EXPECT_EQ(many.NumEntries(), 200);
    ExpectIndexed(many);
    for (int i = 0; i < 300; i++) {
        EXPECT_EQ(many.FindKey(("key" + std::to_string(i)).c_str()) != nullptr, i % 3 != 0) << i;
    }
    many.Set("key0", "back");
    EXPECT_STREQ(many.EntryAt(200)->GetKey().c_str(), "key0");
}

TEST_F(DictTest, TheStringPoolMovesItsLastStringIntoAFreedSlot) {
    nuStringPool pool(false);
    const nuPooledString* a = pool.AcquireString("Alpha");
    const nuPooledString* b = pool.AcquireString("beta");
    const nuPooledString* c = pool.AcquireString("gamma");
    EXPECT_EQ(pool.AcquireString("ALPHA"), a);
    EXPECT_EQ(a->GetNumUsers(), 2);
    pool.ReleaseString(a);
    pool.ReleaseString(a);
    EXPECT_EQ(pool.Num(), 2);
    EXPECT_EQ(pool[0], c);
    EXPECT_EQ(pool[1], b);
    // Both survivors are still found under their hashes.
    EXPECT_EQ(pool.AcquireString("GAMMA"), c);
    EXPECT_EQ(pool.AcquireString("Beta"), b);
    EXPECT_EQ(c->GetNumUsers(), 2);

    // A string of another pool is re-pooled, and never released out of this one.
    nuStringPool other;
    const nuPooledString* foreign = other.AcquireString("beta");
    EXPECT_EQ(pool.ShareString(foreign), b);
    EXPECT_EQ(b->GetNumUsers(), 3);
    pool.ReleaseString(foreign);
    EXPECT_EQ(other.Num(), 1);
    EXPECT_EQ(foreign->GetNumUsers(), 0);
    EXPECT_EQ(pool.Num(), 2);
}

// Large dictionaries (hostile maps and packets choose the count) keep every promise: the
// order of insertion, lookups in any case, deletion and copies, with their tables grown
// past the initial hash size as the keys arrive.
TEST_F(DictTest, LargeDictionariesKeepOrderAndLookups) {
    constexpr int COUNT = 200000;
    nuDict dict;
    for (int i = 0; i < COUNT; i++) {
        dict.Set(("key" + std::to_string(i)).c_str(), std::to_string(i % 13).c_str());
    }
    ASSERT_EQ(dict.NumEntries(), COUNT);
    for (int i = 0; i < COUNT; i += 997) {
        EXPECT_STREQ(dict.EntryAt(i)->GetKey().c_str(), ("key" + std::to_string(i)).c_str());
        EXPECT_EQ(dict.FindKeyIndex(("KEY" + std::to_string(i)).c_str()), i);
    }
    EXPECT_EQ(dict.FindKey("key200000"), nullptr);
    for (int i = 0; i < 50; i++) {
        dict.Delete(("key" + std::to_string(i * 4000)).c_str());
    }
    EXPECT_EQ(dict.NumEntries(), COUNT - 50);
    EXPECT_STREQ(dict.EntryAt(0)->GetKey().c_str(), "key1");
    EXPECT_EQ(dict.FindKeyIndex("key4001"), 3999);

    nuDict copy(dict);
    ExpectIndexed(copy);
    copy.Set("KEY4001", "changed");
    EXPECT_STREQ(copy.GetString("key4001"), "changed");
    EXPECT_STREQ(dict.GetString("key4001"), "10");

    // A pool of as many strings finds each once, and again after half of them are gone
    // (every release moves the last string into the freed slot).
    nuStringPool pool(false);
    std::vector<const nuPooledString*> strings;
    for (int i = 0; i < COUNT; i++) {
        strings.push_back(pool.AcquireString(("text" + std::to_string(i)).c_str()));
    }
    for (int i = 0; i < COUNT; i += 2) {
        pool.ReleaseString(strings[static_cast<size_t>(i)]);
    }
    EXPECT_EQ(pool.Num(), COUNT / 2);
    for (int i = 1; i < COUNT; i += 1998) { // the odd ones, still held
        EXPECT_EQ(pool.AcquireString(("TEXT" + std::to_string(i)).c_str()), strings[static_cast<size_t>(i)])
            << i;
    }
    EXPECT_EQ(pool.Num(), COUNT / 2);
}

// Keys that differ only in a few digits must spread over the buckets: a hash that gives
// them a few thousand values in all makes every lookup in a large dictionary walk a chain
// as long as a fraction of it. Letter case still hashes alike in the key pool.
TEST_F(DictTest, KeysThatDifferInDigitsHashApart) {
    const nuStringPool& keys = nuDict::KeyPool();
    std::set<int> hashes;
    std::set<int> buckets;
    constexpr int COUNT = 100000;
    for (int i = 0; i < COUNT; i++) {
        const int hash = keys.Hash(("key" + std::to_string(i)).c_str());
        hashes.insert(hash);
        buckets.insert(hash & (131072 - 1));
    }
    EXPECT_GT(hashes.size(), COUNT * 99u / 100);
    EXPECT_GT(buckets.size(), COUNT / 2u) << "the low bits alone spread them too";
    EXPECT_EQ(keys.Hash("Origin"), keys.Hash("oRIGIN"));
    EXPECT_EQ(keys.Hash(""), keys.Hash(nullptr));
}

TEST_F(DictTest, SetHashSizeTakesEffectOnlyWhileEmpty) {
    nuDict dict;
    dict.SetHashSize(0);
    dict.Set("a", "1");
    dict.SetHashSize(1);
    dict.Set("b", "2");
    EXPECT_EQ(Entries(dict), (Pairs{{"a", "1"}, {"b", "2"}}));
    ExpectIndexed(dict);
}

//
// Copies and merges
//

TEST_F(DictTest, CopiesShareTheStringsAndStayIndependent) {
    nuDict source;
    Fill(source, {{"classname", "monster"}, {"health", "100"}});
    nuDict copy;
    copy.Set("stale", "x");
    copy = source;
    copy = copy;
    EXPECT_EQ(Entries(copy), Entries(source));
    EXPECT_EQ(&copy.EntryAt(0)->GetKey(), &source.EntryAt(0)->GetKey());
    EXPECT_EQ(static_cast<const nuPooledString&>(source.EntryAt(1)->GetValue()).GetNumUsers(), 2);

    copy.Set("health", "50");
    copy.Delete("classname");
    EXPECT_EQ(Entries(source), (Pairs{{"classname", "monster"}, {"health", "100"}}));
    ExpectIndexed(copy);

    const nuDict constructed(source);
    EXPECT_EQ(Entries(constructed), Entries(source));
    ExpectIndexed(constructed);
}

TEST_F(DictTest, MergeLetsTheOtherWinAndAddMissingKeepsOurs) {
    nuDict base;
    Fill(base, {{"a", "1"}, {"b", "2"}});
    nuDict other;
    Fill(other, {{"B", "20"}, {"c", "30"}, {"A", "10"}});

    nuDict merged(base);
    merged.Merge(other);
    EXPECT_EQ(Entries(merged), (Pairs{{"a", "10"}, {"b", "20"}, {"c", "30"}}));
    ExpectIndexed(merged);
    merged.Merge(merged);
    EXPECT_EQ(merged.NumEntries(), 3);

    nuDict empty;
    empty.Merge(other);
    EXPECT_EQ(Entries(empty), Entries(other));

    nuDict added(base);
    added.AddMissing(other);
    EXPECT_EQ(Entries(added), (Pairs{{"a", "1"}, {"b", "2"}, {"c", "30"}}));
    ExpectIndexed(added);
    added.AddMissing(added);
    EXPECT_EQ(added.NumEntries(), 3);
}

TEST_F(DictTest, TransferMovesTheEntriesWithoutCounting) {
    nuDict source;
    Fill(source, {{"x", "shared"}, {"y", "2"}});
    const auto* value = static_cast<const nuPooledString*>(&source.EntryAt(0)->GetValue());
    nuDict target;
    target.Set("old", "gone");
    target.TransferKeyValues(source);
    target.TransferKeyValues(target);
    EXPECT_EQ(Entries(target), (Pairs{{"x", "shared"}, {"y", "2"}}));
    EXPECT_EQ(source.NumEntries(), 0);
    EXPECT_EQ(source.FindKey("x"), nullptr);
    EXPECT_EQ(value->GetNumUsers(), 1);
    ExpectIndexed(target);
    source.Set("z", "3");
    EXPECT_EQ(Entries(source), (Pairs{{"z", "3"}}));
}

// Two modules, each with its own core library and so its own string pools.
class DictAcrossModulesTest : public DictTest {
protected:
    void SetUp() override {
        DictTest::SetUp();
        const std::string path = std::string(KELVANOR_TEST_MODULE_DIR) + "/testmodule_a.so";
        module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        newDict = reinterpret_cast<nuDict* (*)(const char* const*, int)>(dlsym(module, "TestModule_NewDict"));
        deleteDict = reinterpret_cast<void (*)(nuDict*)>(dlsym(module, "TestModule_DeleteDict"));
        ASSERT_TRUE(newDict != nullptr && deleteDict != nullptr);
    }

    void TearDown() override {
        if (module != nullptr) {
            dlclose(module);
        }
        DictTest::TearDown();
    }

    void* module = nullptr;
    nuDict* (*newDict)(const char* const*, int) = nullptr;
    void (*deleteDict)(nuDict*) = nullptr;
};

TEST_F(DictAcrossModulesTest, CopiesArePooledAgainAndTransfersAreRefused) {
    const char* pairs[] = {"Origin", "1 2 3", "model", "a.md5"};
    nuDict* theirs = newDict(pairs, 2);
    ASSERT_NE(theirs->EntryAt(0)->GetKey().c_str(), nullptr);
    EXPECT_NE(static_cast<const nuPooledString&>(theirs->EntryAt(0)->GetKey()).GetPool(), &nuDict::KeyPool());

    nuDict ours;
    ours.Set("origin", "0 0 0");
    nuDict copy;
    copy = *theirs;
    EXPECT_EQ(Entries(copy), (Pairs{{"origin", "1 2 3"}, {"model", "a.md5"}}));
    for (int i = 0; i < copy.NumEntries(); i++) {
        EXPECT_EQ(static_cast<const nuPooledString&>(copy.EntryAt(i)->GetKey()).GetPool(),
                  &nuDict::KeyPool());
        EXPECT_EQ(static_cast<const nuPooledString&>(copy.EntryAt(i)->GetValue()).GetPool(),
                  &nuDict::ValuePool());
    }
    ExpectIndexed(copy);

    nuDict merged;
    merged.Set("model", "b.md5");
    merged.Merge(*theirs);
    EXPECT_EQ(Entries(merged), (Pairs{{"model", "a.md5"}, {"origin", "1 2 3"}}));
    EXPECT_EQ(static_cast<const nuPooledString&>(merged.EntryAt(0)->GetValue()).GetPool(),
              &nuDict::ValuePool());

    EXPECT_THROW(ours.TransferKeyValues(*theirs), TestFatalError);
    EXPECT_EQ(
        host.common.fatalErrors,
        std::vector<std::string>{"nuDict::TransferKeyValues: can't transfer values across a DLL boundary"});
    EXPECT_EQ(Entries(ours), (Pairs{{"origin", "0 0 0"}}));
    EXPECT_EQ(theirs->NumEntries(), 2);
    deleteDict(theirs);

    nuDict* empty = newDict(nullptr, 0);
    ours.TransferKeyValues(*empty);
    EXPECT_EQ(ours.NumEntries(), 0);
    deleteDict(empty);
}

//
// Prefixes and random values
//

TEST_F(DictTest, MatchPrefixWalksTheMatchesInOrder) {
    nuDict dict;
    Fill(dict, {{"target", "a"}, {"model", "m"}, {"target1", "b"}, {"Target2", "c"}, {"targe", "d"}});
    std::vector<std::string> keys;
    for (const nuKeyValue* kv = dict.MatchPrefix("target"); kv != nullptr;
         kv = dict.MatchPrefix("target", kv)) {
        keys.emplace_back(kv->GetKey().c_str());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"target", "target1", "Target2"}));
    EXPECT_EQ(dict.MatchPrefix(""), dict.EntryAt(0));

    // A last match that is not one of ours counts as the first entry.
    nuDict other;
    other.Set("elsewhere", "x");
    EXPECT_EQ(dict.MatchPrefix("target", other.EntryAt(0)), dict.EntryAt(2));
}

TEST_F(DictTest, RandomValueWithPrefixDrawsOnceAmongTheMatches) {
    nuDict dict;
    Fill(dict, {{"snd_a", "one"}, {"model", "m"}, {"snd_b", "two"}, {"SND_c", "three"}});

    nuRandomGenerator random(12345);
    EXPECT_STREQ(dict.RandomValueWithPrefix("missing", random, "none"), "none");
    EXPECT_EQ(random.GetSeed(), 12345);

    const char* values[] = {"one", "two", "three"};
    for (int draw = 0; draw < 20; draw++) {
        nuRandomGenerator expected(random.GetSeed());
        const int pick = expected.NextInt(3);
        EXPECT_STREQ(dict.RandomValueWithPrefix("snd_", random, "none"), values[pick]);
        EXPECT_EQ(random.GetSeed(), expected.GetSeed());
    }

    nuRandomGenerator steps(0);
    EXPECT_EQ(steps.NextInt(0), 0);
    EXPECT_EQ(steps.GetSeed(), 0);
    EXPECT_EQ(steps.RandomInt(), 1);
    EXPECT_EQ(steps.RandomInt(), 69070 & 0x7fff);
}

//
// Checksum, size and print
//

TEST_F(DictTest, ChecksumIgnoresOrderButNotTheKeysSpelling) {
    uint32_t forward;
    {
        nuDict dict;
        Fill(dict, {{"a", "1"}, {"Name", "x"}});
        forward = dict.Checksum();
        // Keys in byte order ("Name" before "a"), each key's bytes then its value's.
        EXPECT_EQ(forward, CRC32_Checksum("Namexa1", 7));
        nuDict reversed;
        Fill(reversed, {{"Name", "x"}, {"a", "1"}});
        EXPECT_EQ(reversed.Checksum(), forward);
    }
    // Once the first spelling has left the key pool, the other one is stored.
    nuDict lower;
    Fill(lower, {{"a", "1"}, {"name", "x"}});
    EXPECT_NE(lower.Checksum(), forward);
    EXPECT_EQ(nuDict().Checksum(), CRC32_Checksum("", 0));
}

TEST_F(DictTest, PrintAndAllocated) {
    nuDict dict;
    EXPECT_EQ(dict.Allocated(), 0u);
    Fill(dict, {{"classname", "info_player_start"}, {"angle", "90"}});
    dict.Print();
    EXPECT_EQ(host.common.printed, "classname = info_player_start\nangle = 90\n");
    const size_t small = dict.Allocated();
    EXPECT_GT(small, 0u);
    dict.Set("angle", std::string(200, 'x').c_str());
    EXPECT_GE(dict.Allocated(), small + 200);
}

//
// Typed getters
//

TEST_F(DictTest, TypedGettersConvertTheValueOrTheDefault) {
    nuDict dict;
    Fill(dict, {{"f", "1.5"},
                {"huge", "1e300"},
                {"i", "12abc"},
                {"word", "abc"},
                {"big", "99999999999"},
                {"neg", "-99999999999"},
                {"zero", "0"},
                {"two", "2"}});
    float f = -1.0f;
    EXPECT_TRUE(dict.GetFloat("f", "0", f));
    EXPECT_EQ(f, 1.5f);
    EXPECT_TRUE(dict.GetFloat("huge", "0", f));
    EXPECT_TRUE(std::isinf(f));
    EXPECT_FALSE(dict.GetFloat("missing", "-2.25", f));
    EXPECT_EQ(f, -2.25f);
    EXPECT_EQ(dict.GetFloat("word"), 0.0f);

    struct intCase_t {
        const char* key;
        int expected;
    };
    const intCase_t ints[] = {
        {"i", 12}, {"word", 0}, {"big", 2147483647}, {"neg", -2147483647 - 1}, {"f", 1}};
    for (const intCase_t& c : ints) {
        int value = -5;
        EXPECT_TRUE(dict.GetInt(c.key, "7", value)) << c.key;
        EXPECT_EQ(value, c.expected) << c.key;
    }
    int value = 0;
    EXPECT_FALSE(dict.GetInt("missing", "7", value));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(dict.GetInt("missing"), 0);

    bool b = true;
    EXPECT_TRUE(dict.GetBool("zero", "1", b));
    EXPECT_FALSE(b);
    EXPECT_TRUE(dict.GetBool("two"));
    EXPECT_TRUE(dict.GetBool("big"));
    EXPECT_FALSE(dict.GetBool("word"));
    EXPECT_FALSE(dict.GetBool("missing", "1", b));
    EXPECT_TRUE(b);
}

TEST_F(DictTest, VectorGettersKeepTheFieldsTheTextDoesNotGive) {
    nuDict dict;
    Fill(dict, {{"origin", "1 2"}, {"color", "0.5 0.25 1 0.75 9"}, {"rotation", "2 3"}, {"bad", "x 1 2"}});

    nuVec3 v(9.0f, 9.0f, 9.0f);
    EXPECT_TRUE(dict.GetVector("origin", nullptr, v));
    EXPECT_EQ(v, nuVec3(1.0f, 2.0f, 0.0f));
    EXPECT_TRUE(dict.GetVector("bad", nullptr, v));
    EXPECT_EQ(v, nuVec3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(dict.GetVector("missing", nullptr, v));
    EXPECT_EQ(v, nuVec3(0.0f, 0.0f, 0.0f));
    EXPECT_FALSE(dict.GetVector("missing", "4 5 6", v));
    EXPECT_EQ(v, nuVec3(4.0f, 5.0f, 6.0f));

    nuVec2 v2(9.0f, 9.0f);
    EXPECT_TRUE(dict.GetVector2("color", nullptr, v2));
    EXPECT_EQ(v2, nuVec2(0.5f, 0.25f));
    EXPECT_FALSE(dict.GetVector2("missing", nullptr, v2));
    EXPECT_EQ(v2, nuVec2(0.0f, 0.0f));

    nuVec4 v4(9.0f, 9.0f, 9.0f, 9.0f);
    EXPECT_TRUE(dict.GetVector4("color", nullptr, v4));
    EXPECT_EQ(v4, nuVec4(0.5f, 0.25f, 1.0f, 0.75f));
    EXPECT_TRUE(dict.GetVector4("origin", nullptr, v4));
    EXPECT_EQ(v4, nuVec4(1.0f, 2.0f, 0.0f, 0.0f));

    nuMat3 m(nuVec3(9.0f, 9.0f, 9.0f), nuVec3(9.0f, 9.0f, 9.0f), nuVec3(9.0f, 9.0f, 9.0f));
    EXPECT_TRUE(dict.GetMatrix3("rotation", nullptr, m));
    EXPECT_EQ(m, nuMat3(2.0f, 3.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(dict.GetMatrix3("missing", nullptr, m));
    EXPECT_EQ(m, nuMat3(1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_FALSE(dict.GetMatrix3("missing", "1 2 3 4 5 6 7 8 9", m));
    EXPECT_EQ(m, nuMat3(1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f, 8.0f, 9.0f));
}

//
// Text form
//

class DictParseTest : public DictTest {
protected:
    // Errors come as warnings unless the flags ask for thrown errors.
    bool Parse(nuDict& dict, const std::string& text, int flags = LEXF_NO_FATAL_ERRORS) {
        nuParser parser(text.c_str(), static_cast<int>(text.size()), "test", flags);
        // Adjacent quoted texts stay apart inside the block whatever the caller's flags,
        // and the caller's flags come back afterwards.
        const bool result = dict.Parse(parser);
        EXPECT_EQ(parser.GetFlags(), flags);
        return result;
    }
};

TEST_F(DictParseTest, ReadsQuotedPairsThroughThePreprocessor) {
    nuDict dict;
    const std::string text = "#define MODEL \"models/a.md5\"\n"
                             "{\n"
                             "  \"classname\" \"func_door\"\n"
                             "  \"model\" MODEL\n"
                             "  \"speed\" 100\n"
                             "  \"}\" \"brace\"\n"
                             "}\n"
                             "\"after\" \"block\"";
    EXPECT_TRUE(Parse(dict, text));
    EXPECT_EQ(
        Entries(dict),
        (Pairs{{"classname", "func_door"}, {"model", "models/a.md5"}, {"speed", "100"}, {"}", "brace"}}));
    EXPECT_TRUE(host.common.warnings.empty());
}

TEST_F(DictParseTest, AKeyDefinedTwiceIsAWarningAndTheLastValueWins) {
    nuDict dict;
    EXPECT_FALSE(Parse(dict, "{\n\"a\" \"1\"\n\"A\" \"2\"\n\"b\" \"3\" }"));
    EXPECT_EQ(Entries(dict), (Pairs{{"a", "2"}, {"b", "3"}}));
    EXPECT_EQ(host.common.warnings, std::vector<std::string>{"file test, line 3: 'A' already defined"});
}

TEST_F(DictParseTest, MalformedBlocksAreReported) {
    struct case_t {
        const char* text;
        const char* message;
    };
    const case_t cases[] = {
        {"", "file test, line 1: couldn't find expected '{'"},
        {"\"a\" \"1\"", "file test, line 1: expected '{' but found 'a'"},
        {"{ \"a\" \"1\"\nname \"2\" }", "file test, line 2: Expected quoted string, but found 'name'"},
        {"{ \"a\" \"1\" 5 \"2\" }", "file test, line 1: Expected quoted string, but found '5'"},
        {"{ \"a\" \"1\"\n\"b\"", "file test, line 2: Unexpected end of file"},
        {"{ \"a\" \"1\"", "file test, line 1: Unexpected end of file"},
    };
    for (const case_t& c : cases) {
        host.common.Clear();
        nuDict dict;
        EXPECT_FALSE(Parse(dict, c.text)) << c.text;
        EXPECT_EQ(host.common.warnings, std::vector<std::string>{c.message}) << c.text;
    }
    // Without the quiet flag the same fault unwinds the caller.
    nuDict dict;
    EXPECT_THROW(Parse(dict, "{ name \"1\" }", 0), nuException);
    EXPECT_EQ(host.common.errors.back(), "file test, line 1: Expected quoted string, but found 'name'");
}

//
// File form
//

TEST_F(DictTest, FileFormRoundTripsTheExactBytes) {
    nuDict dict;
    Fill(dict, {{"classname", "light"}, {"Origin", "1 2 3"}, {"empty", ""}});
    const std::string bytes = WriteFile(dict);
    EXPECT_EQ(bytes, LittleInt(3) + Nul("classname") + Nul("light") + Nul("Origin") + Nul("1 2 3") +
                         Nul("empty") + Nul(""));

    nuDict read;
    read.Set("stale", "gone");
    ReadFile(read, bytes);
    EXPECT_EQ(Entries(read), Entries(dict));
    EXPECT_EQ(host.fileSystem.openFiles, 0);

    // The longest texts each side accepts: 1022 bytes written, 1023 read.
    nuDict longest;
    longest.Set("k", std::string(1022, 'v').c_str());
    EXPECT_EQ(WriteFile(longest).size(), 4u + 2u + 1023u);
    ReadFile(read, LittleInt(1) + Nul("k") + Nul(std::string(1023, 'w')));
    EXPECT_EQ(std::strlen(read.GetString("k")), 1023u);
}

TEST_F(DictTest, MalformedFilesAreErrors) {
    struct case_t {
        std::string bytes;
        const char* message;
    };
    const case_t cases[] = {
        {"", "nuDict::ReadFromFileHandle: truncated key/value count"},
        {std::string("\x01\x00", 2), "nuDict::ReadFromFileHandle: truncated key/value count"},
        {LittleInt(16385), "nuDict::ReadFromFileHandle: invalid key/value count 16385"},
        {LittleInt(-1), "nuDict::ReadFromFileHandle: invalid key/value count -1"},
        {LittleInt(2) + Nul("a") + Nul("1") + Nul("b"), "nuDict::ReadFromFileHandle: truncated string"},
        {LittleInt(1) + "abc", "nuDict::ReadFromFileHandle: truncated string"},
        {LittleInt(1) + Nul("k") + std::string(1024, 'x') + '\0', "nuDict::ReadFromFileHandle: bad string"},
    };
    for (const case_t& c : cases) {
        host.common.Clear();
        nuDict dict;
        EXPECT_THROW(ReadFile(dict, c.bytes), nuException) << c.message;
        EXPECT_EQ(host.common.errors, std::vector<std::string>{c.message});
    }
    EXPECT_EQ(host.fileSystem.openFiles, 0);
}

TEST_F(DictTest, WhatTheFileFormCannotHoldIsAnErrorWhenWriting) {
    nuDict longValue;
    longValue.Set("k", std::string(1023, 'v').c_str());
    EXPECT_THROW(WriteFile(longValue), nuException);
    EXPECT_EQ(host.common.errors.back(), "nuDict::WriteToFileHandle: bad string");

    nuDict crowded;
    for (int i = 0; i < nuDict::MAX_FILE_PAIRS + 1; i++) {
        crowded.Set(std::to_string(i).c_str(), "");
    }
    EXPECT_THROW(WriteFile(crowded), nuException);
    EXPECT_EQ(host.common.errors.back(), "nuDict::WriteToFileHandle: invalid key/value count 16385");
    crowded.Delete("0");
    EXPECT_EQ(WriteFile(crowded).substr(0, 4), LittleInt(16384));

    // A full disk: the count fits, the first key does not.
    nuDict dict;
    dict.Set("classname", "light");
    host.fileSystem.AddFile("full.bin", "").writeLimit = 8;
    EXPECT_THROW(WriteFile(dict, "full.bin"), nuException);
    EXPECT_EQ(host.common.errors.back(),
              "nuDict::WriteToFileHandle: failed to write string at offset 4 (wrote 4 of 10)");
    host.fileSystem.AddFile("full.bin", "").writeLimit = 2;
    EXPECT_THROW(WriteFile(dict, "full.bin"), nuException);
    EXPECT_EQ(host.common.errors.back(),
              "nuDict::WriteToFileHandle: failed to write key/value count at offset 0 (wrote 2 of 4)");
}

//
// Memory form
//

TEST_F(DictTest, MemoryFormRoundTripsAndStopsAtWhatFits) {
    nuDict dict;
    Fill(dict, {{"a", "1"}, {"bb", "22"}});
    const int needed = dict.WriteToBuffer(nullptr, 0);
    EXPECT_EQ(needed, 4 + 4 + 6);
    std::vector<byte> buffer(static_cast<size_t>(needed) + 8, 0xee);
    EXPECT_EQ(dict.WriteToBuffer(buffer.data(), static_cast<int>(buffer.size())), needed);
    int32_t count;
    std::memcpy(&count, buffer.data(), 4);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(buffer.data()) + 4, 10), std::string("a\0"
                                                                                             "1\0"
                                                                                             "bb\0"
                                                                                             "22\0",
                                                                                             10));

    nuDict read;
    read.ReadFromBuffer(buffer.data(), needed);
    EXPECT_EQ(Entries(read), Entries(dict));

    // Room for the first pair and the next key only: the writer stops before the value,
    // and the reader keeps the complete pair.
    std::vector<byte> small(11, 0xee);
    EXPECT_EQ(dict.WriteToBuffer(small.data(), 11), 11);
    EXPECT_EQ(small[10], '\0');
    read.ReadFromBuffer(small.data(), 11);
    EXPECT_EQ(Entries(read), (Pairs{{"a", "1"}}));

    EXPECT_EQ(dict.WriteToBuffer(small.data(), 3), 0);
    read.ReadFromBuffer(small.data(), 3);
    EXPECT_EQ(read.NumEntries(), 0);
    read.ReadFromBuffer(nullptr, 100);
    EXPECT_EQ(read.NumEntries(), 0);
}

TEST_F(DictTest, ArbitraryBytesNeverReadPastTheMemoryForm) {
    nuRandomGenerator random(7);
    for (int round = 0; round < 2000; round++) {
        const int size = random.NextInt(48);
        // Exactly the bytes asked for, so that the sanitizer sees any read beyond them.
        std::vector<byte> bytes(static_cast<size_t>(size));
        for (byte& b : bytes) {
            const int r = random.NextInt(8);
            b = static_cast<byte>(r < 3 ? 0 : (r == 3 ? 0xff : 'a' + random.NextInt(3)));
        }
        nuDict dict;
        dict.ReadFromBuffer(size == 0 ? nullptr : bytes.data(), size);
        ExpectIndexed(dict);
    }
}

//
// Console reports and the pools' life
//

TEST_F(DictTest, ConsoleReportsListThePools) {
    // Strings left by tests that ran while the library was shut down go first: the
    // reports then show this test's strings only.
    nuDict::Shutdown();
    nuDict::Init();
    keysBefore = 0;
    valuesBefore = 0;
    ASSERT_EQ(nuDict::KeyPool().Num(), 0);
    ASSERT_EQ(nuDict::ValuePool().Num(), 0);
    nuDict dict;
    Fill(dict, {{"beta", "Zed"}, {"Alpha", "apple"}, {"gamma", "Zed"}});
    const nuCmdArgs args;
    nuDict::ListKeys_f(args);
    EXPECT_EQ(host.common.printed, "Alpha\nbeta\ngamma\n    3 keys\n");
    host.common.Clear();
    nuDict::ListValues_f(args);
    EXPECT_EQ(host.common.printed, "apple\nZed\n    2 values\n");
    host.common.Clear();
    nuDict::ShowMemoryUsage_f(args);
    char expected[128];
    std::snprintf(expected, sizeof(expected), "%5zu KB in 3 keys\n%5zu KB in 2 values\n",
                  nuDict::KeyPool().Size() >> 10, nuDict::ValuePool().Size() >> 10);
    EXPECT_EQ(host.common.printed, expected);
    // A pool's size counts its tables, list, record and every string's record and buffer.
    EXPECT_GE(nuDict::KeyPool().Size(), sizeof(nuStringPool) + 3 * sizeof(nuPooledString));
}

TEST_F(DictTest, DictionariesOutliveTheShutDownPools) {
    auto survivor = std::make_unique<nuDict>();
    Fill(*survivor, {{"a", "1"}, {"b", "2"}});
    nuDict cleared;
    cleared.Set("c", "3");
    nuDict::Shutdown();
    nuDict::Shutdown();
    EXPECT_EQ(nuDict::KeyPool().Num(), 0);
    EXPECT_EQ(nuDict::ValuePool().Num(), 0);
    cleared.Clear();
    EXPECT_EQ(cleared.NumEntries(), 0);
    survivor.reset();

    nuDict::Init();
    EXPECT_FALSE(nuDict::KeyPool().IsCaseSensitive());
    EXPECT_TRUE(nuDict::ValuePool().IsCaseSensitive());
    nuDict fresh;
    fresh.Set("Key", "value");
    EXPECT_STREQ(fresh.GetString("KEY"), "value");
    fresh.Clear();
    keysBefore = 0;
    valuesBefore = 0;
}

TEST_F(DictTest, TheLibraryStartsAndFreesThePools) {
    nuLib::Init();
    nuDict dict;
    dict.Set("key", "value");
    EXPECT_FALSE(nuDict::KeyPool().IsCaseSensitive());
    nuLib::Shutdown();
    EXPECT_EQ(nuDict::KeyPool().Num(), 0);
    dict.Clear();
    nuDict::Init();
    keysBefore = 0;
    valuesBefore = 0;
}

} // namespace
