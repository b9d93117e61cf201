// Dictionaries read from outside: the text form (a braced block of quoted pairs read
// through the preprocessor, as in declarations and maps), the file form (saved games,
// demos) and the memory form.
//
// Input: one mode byte, then the text or bytes. Mode bits 0-1 the form: 0 and 3 text, 1
// file, 2 memory; bits 2-7 of a text are lexer flags (no errors, no warnings, no fatal
// errors, no string escapes, path names, number names).
//
// Beyond surviving, whatever was read must be a dictionary: each key found at its own
// place, the typed getters defined on every value, and the memory and file forms giving
// back the same entries. Every pooled text goes back to its pool with the last
// dictionary that used it.

#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "corelib/Dict.h"
#include "corelib/math/Matrix.h"
#include "corelib/math/Vector.h"
#include "corelib/text/Parser.h"

namespace {

void CheckSame(const nuDict& a, const nuDict& b, const char* what) {
    bool same = a.NumEntries() == b.NumEntries();
    for (int i = 0; same && i < a.NumEntries(); i++) {
        same = *a.EntryAt(i) == *b.EntryAt(i);
    }
    FUZZ_CHECK(same, std::string(what) + ": " + FuzzDescribe(a) + "came back as " + FuzzDescribe(b));
    FUZZ_CHECK(a.Checksum() == b.Checksum(), std::string(what) + ": checksums differ");
}

void CheckEntries(const nuDict& dict) {
    for (int i = 0; i < dict.NumEntries(); i++) {
        const nuKeyValue* entry = dict.EntryAt(i);
        const char* key = entry->GetKey().c_str();
        FUZZ_CHECK(key[0] != '\0', "an empty key at " + std::to_string(i));
        FUZZ_CHECK(dict.FindKeyIndex(key) == i, "key " + FuzzQuote(key) + " not found at its place");
        FUZZ_CHECK(dict.FindKey(key) == entry, "key " + FuzzQuote(key) + " finds another entry");
        float f;
        int n;
        bool b;
        nuVec2 v2;
        nuVec3 v3;
        nuVec4 v4;
        nuMat3 m;
        dict.GetFloat(key, "0", f);
        dict.GetInt(key, "0", n);
        dict.GetBool(key, "0", b);
        dict.GetVector2(key, nullptr, v2);
        dict.GetVector(key, nullptr, v3);
        dict.GetVector4(key, nullptr, v4);
        dict.GetMatrix3(key, nullptr, m);
    }
    // The prefix walk visits each entry once.
    int matches = 0;
    for (const nuKeyValue* kv = dict.MatchPrefix(""); kv != nullptr; kv = dict.MatchPrefix("", kv)) {
        matches++;
        FUZZ_CHECK(matches <= dict.NumEntries(), "MatchPrefix does not end");
    }
    FUZZ_CHECK(matches == dict.NumEntries(), "MatchPrefix skipped entries");
}

bool FitsFileForm(const nuDict& dict) {
    if (dict.NumEntries() > nuDict::MAX_FILE_PAIRS) {
        return false;
    }
    for (int i = 0; i < dict.NumEntries(); i++) {
        if (dict.EntryAt(i)->GetKey().Length() > nuDict::MAX_FILE_STRING - 2 ||
            dict.EntryAt(i)->GetValue().Length() > nuDict::MAX_FILE_STRING - 2) {
            return false;
        }
    }
    return true;
}

void ReadFile(TestHost& host, nuDict& dict, const char* path) {
    nuFile* file = host.fileSystem.OpenFileReadSearch3(path, 1, nullptr);
    FUZZ_CHECK(file != nullptr, std::string("cannot open ") + path);
    FuzzGuard([&] { dict.ReadFromFileHandle(file); });
    host.fileSystem.CloseFile(file);
}

void Run(TestHost& host, uint8_t mode, const char* text, int length) {
    nuDict dict;
    switch (mode & 3) {
    case 1:
        host.fileSystem.AddFile("in.dict", std::string(text, static_cast<size_t>(length)));
        ReadFile(host, dict, "in.dict");
        break;
    case 2:
        dict.ReadFromBuffer(reinterpret_cast<const byte*>(text), length);
        break;
    default: {
        static const int flagBits[] = {LEXF_NO_ERRORS,        LEXF_NO_WARNINGS,
                                       LEXF_NO_FATAL_ERRORS,  LEXF_NO_STRING_ESCAPES,
                                       LEXF_ALLOW_PATH_NAMES, LEXF_ALLOW_NUMBER_NAMES};
        int flags = 0;
        for (int i = 0; i < 6; i++) {
            if (mode & (4 << i)) {
                flags |= flagBits[i];
            }
        }
        FuzzGuard([&] {
            nuParser parser(text, length, "fuzz.dict", flags);
            // A block after a block, as in a file of several.
            for (int blocks = 0; blocks < 4 && dict.Parse(parser); blocks++) {
            }
            FUZZ_CHECK(parser.GetFlags() == flags, "Parse left the parser's flags changed");
        });
        break;
    }
    }
    CheckEntries(dict);

    // The memory form.
    const int needed = dict.WriteToBuffer(nullptr, 0);
    std::vector<byte> buffer(static_cast<size_t>(needed));
    FUZZ_CHECK(dict.WriteToBuffer(buffer.data(), needed) == needed,
               "WriteToBuffer wrote less than it asked for");
    nuDict fromBuffer;
    fromBuffer.ReadFromBuffer(buffer.data(), needed);
    CheckSame(dict, fromBuffer, "memory form");

    // The file form, for what it can hold.
    nuFile* out = host.fileSystem.OpenFileWrite("out.dict", nullptr);
    const bool written = FuzzGuard([&] { dict.WriteToFileHandle(out); });
    host.fileSystem.CloseFile(out);
    FUZZ_CHECK(written || !FitsFileForm(dict), "WriteToFileHandle refused a dictionary it can hold");
    if (written) {
        nuDict fromFile;
        ReadFile(host, fromFile, "out.dict");
        CheckSame(dict, fromFile, "file form");
    }

    // Copies share the pooled texts; deleting from one leaves the other.
    nuDict copy(dict);
    for (int i = copy.NumEntries() - 1; i >= 0; i -= 2) {
        copy.Delete(copy.EntryAt(i)->GetKey().c_str());
    }
    CheckEntries(copy);
    copy.Merge(dict);
    FUZZ_CHECK(copy.NumEntries() == dict.NumEntries(), "Merge after Delete lost entries");
    FUZZ_CHECK(copy.Checksum() == dict.Checksum(), "Merge after Delete changed the pairs");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();

    TestHost host;
    const int keysBefore = nuDict::KeyPool().Num();
    const int valuesBefore = nuDict::ValuePool().Num();
    Run(host, mode, in.Rest(), in.RestLength());
    FUZZ_CHECK(nuDict::KeyPool().Num() == keysBefore && nuDict::ValuePool().Num() == valuesBefore,
               "pooled texts outlived their dictionaries");
    return 0;
}
