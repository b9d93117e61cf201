// Language files as packs and mods ship them: a braced list of "#str_" keys and texts,
// in UTF-8 or a legacy code page.
//
// Input: one mode byte, then the file. Mode bits 0-1 the current code page; bit 2 load
// from a game folder (opened as a file) rather than read whole; bit 3 censor profanity.
// Every entry is then looked up and filtered, some texts are interned, and the table is
// saved: loading the saved file must give the same entries. (That holds for tables of
// UTF-8 texts; a file that is not UTF-8 as a whole is read as legacy text, so one odd
// byte, say from a name the lexer cut inside a UTF-8 sequence, converts every entry.)

#include <string>

#include "FuzzSupport.h"
#include "corelib/text/LangDict.h"

namespace {

// The current code page is process-wide; each input sets it and puts it back.
struct codePageRestored_t {
    ~codePageRestored_t() { nuLangDict::SetCodePage(nuLangDict::CODEPAGE_WESTERN); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    const std::string file(in.Rest(), in.Left());

    TestHost host;
    codePageRestored_t restore;
    nuLangDict::SetCodePage(mode & 3);
    host.cvars.values["com_profanity"] = (mode & 8) ? "0" : "1";
    const char* gameDir = (mode & 4) ? "basevy" : nullptr;
    host.fileSystem.AddFile((mode & 4) ? "basevy/strings/fuzz.lang" : "strings/fuzz.lang", file);

    nuLangDict dict;
    bool loaded = false;
    FuzzGuard([&] { loaded = dict.Load("strings/fuzz.lang", true, gameDir); });
    if (!loaded) {
        return 0;
    }
    for (int i = 0; i < dict.Count(); i++) {
        const nuLangKeyValue& entry = dict.EntryAt(i);
        FuzzGuard([&] {
            dict.GetString(entry.key.c_str());
            FUZZ_CHECK(dict.LookupValue(entry.key.c_str()) != nullptr, "an entry's key is not found");
            nuLangDict::IdOfKey(entry.key.c_str());
            dict.FilterProfanity(entry.value.c_str());
        });
    }
    FuzzGuard([&] { dict.NextFreeId(); });

    nuLangDict saved;
    bool allUtf8 = true;
    for (int i = 0; i < dict.Count(); i++) {
        const nuLangKeyValue& entry = dict.EntryAt(i);
        saved.AddKeyValue(entry.key.c_str(), entry.value.c_str());
        allUtf8 = allUtf8 && nuLangDict::IsValidUtf8(entry.key.c_str(), entry.key.Length()) &&
                  nuLangDict::IsValidUtf8(entry.value.c_str(), entry.value.Length());
    }
    saved.Save("strings/saved.lang");
    nuLangDict reloaded;
    const bool reloadedOk = reloaded.Load("strings/saved.lang");
    FUZZ_CHECK(reloadedOk || saved.Count() == 0, "the saved table did not load");
    if (reloadedOk && allUtf8) {
        FUZZ_CHECK(reloaded.Count() == saved.Count(), "saved " + std::to_string(saved.Count()) +
                                                          " entries, loaded " +
                                                          std::to_string(reloaded.Count()));
        for (int i = 0; i < saved.Count(); i++) {
            const nuLangKeyValue& a = saved.EntryAt(i);
            const nuLangKeyValue& b = reloaded.EntryAt(i);
            FUZZ_CHECK(a.key == b.key && a.value == b.value,
                       "saved " + FuzzQuote(a.key.c_str()) + " " + FuzzQuote(a.value.c_str()) + ", loaded " +
                           FuzzQuote(b.key.c_str()) + " " + FuzzQuote(b.value.c_str()) + " from the file\n" +
                           FuzzQuote(host.fileSystem.Contents("strings/saved.lang")));
        }
    }

    // Interning texts of the file adds at most one entry each.
    FuzzGuard([&] {
        for (int i = 0; i < dict.Count() && i < 8; i++) {
            const int before = dict.Count();
            const nuStr text = dict.EntryAt(i).value;
            dict.InternString(text.c_str());
            FUZZ_CHECK(dict.Count() <= before + 1, "interning added more than one entry");
        }
    });
    return 0;
}
