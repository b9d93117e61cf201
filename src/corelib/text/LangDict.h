#pragma once
// nuLangDict: the table of translated texts, and the legacy 8-bit code pages and UTF-8
// helpers that the language loader, the console, the GUI text renderers and the fonts
// share. The engine keeps its text in UTF-8; older language files and the bitmap fonts
// use one byte per character in a Windows code page chosen from the language.
//
// Content names a text by an identifier, "#str_" and digits ("#str_04350"); every text
// shown on screen goes through GetString, which also applies the profanity setting. The
// localization tools turn literal texts into new identifiers with InternString. The
// dictionary's definitions are in LangDict.cpp, the code pages in CodePage.cpp.

#include <cstdint>

#include "corelib/Defines.h"
#include "corelib/HashIndex.h"
#include "corelib/List.h"
#include "corelib/Str.h"

// One translated text.
struct nuLangKeyValue {
    nuStr key;   // "#str_04350"
    nuStr value; // UTF-8
};

// Rewrites "<PROFANITY>word</PROFANITY>" markup into out: the tagged word becomes
// replacement when censoring and stays (without the tags) otherwise. An opening tag with
// no closing tag after it is kept as it stands with the rest of the text. Returns false,
// leaving out untouched, when the text holds no opening tag.
bool Lang_RewriteProfanityMarkup(const char* text, const char* replacement, bool censor, nuStr& out);

class nuLangDict {
public:
    nuLangDict();
    ~nuLangDict();

    nuLangDict(const nuLangDict&) = delete;
    nuLangDict& operator=(const nuLangDict&) = delete;

    // Drops every entry and empties the filter's results; the base identifier stays.
    void Clear();
    // Reads a language file, from gameDir when one is given and through the search paths
    // otherwise, adding its entries to the table. False, with nothing printed, for a
    // missing or empty file; malformed content is warned about with file and line and
    // the rest of the file is still read.
    bool Load(const char* fileName, bool clear = true, const char* gameDir = nullptr);
    // Writes the table as a language file under the save path.
    void Save(const char* fileName) const;

    // The filtered text of an identifier; a text without the "#str_" prefix comes back as
    // it is, an unknown identifier comes back as it is with a warning. Filtered results
    // stay valid for four further filtered lookups.
    const char* GetString(const char* text);
    // The unfiltered value whose key equals key exactly, or null.
    const char* LookupValue(const char* key) const;
    // Appends an entry without any checks; a later equal key is found first.
    void AddKeyValue(const char* key, const char* value);
    // The identifier of the text, adding the text under a new one when no entry holds it.
    // Texts that are never translated (ExcludeString) come back as they are.
    const char* InternString(const char* text);
    static bool ExcludeString(const char* text);
    // The identifier InternString would hand out next; -1 when none is left below 2^31.
    int NextFreeId() const;
    // The digits after the first five characters read as a decimal number, wrapping in
    // 32 bits; other characters are not rejected. 0 for keys of five characters or fewer.
    static unsigned int IdOfKey(const char* key);

    int Count() const { return entries.Num(); }
    // Unchecked: index runs from 0 to Count() - 1.
    const nuLangKeyValue& EntryAt(int index) const { return entries[index]; }

    // Applies the setting com_profanity (0, the default, censors) to the markup in text.
    const char* FilterProfanity(const char* text);

    // The lowest identifier InternString hands out in an empty dictionary.
    int GetBaseId() const { return baseId; }
    void SetBaseId(int id) { baseId = id; }

    // Legacy code pages: 0 Windows-1252 (the default), 1 Windows-1250, 2 Windows-1251,
    // 3 Windows-1254. The current one is process-wide and set by the main thread during
    // language setup; everything else here is pure.
    enum {
        CODEPAGE_WESTERN = 0,  // Windows-1252
        CODEPAGE_CENTRAL = 1,  // Windows-1250
        CODEPAGE_CYRILLIC = 2, // Windows-1251
        CODEPAGE_TURKISH = 3,  // Windows-1254
    };

    // 1, 2 or 3 for the languages of those pages (ASCII case ignored), 0 otherwise.
    static int CodePageForLanguage(const char* language);
    static void SetCodePage(int codePage);
    static int GetCodePage();
    // Goes up by one at every change of code page; caches of glyphs chosen by byte value
    // rebuild when it differs from the value they were built for.
    static int CodePageGeneration();
    // The 128 code points of the bytes 0x80-0xFF of page 1, 2 or 3 (0 where undefined);
    // null for any other page.
    static const uint16_t* CodePageTable(int codePage);

    // Code point of a byte in a page: 0 outside 0-255 and where the page leaves it undefined.
    static uint32_t DecodeLegacyByte(int b, int codePage);
    static uint32_t DecodeCodePageByte(int b);
    // 1 with the byte for codePoint in the current page written to out, 0 when it has none.
    static int EncodeLegacyChar(uint32_t codePoint, byte* out);

    // Length (1-4) of the valid UTF-8 sequence at bytes, reading at most length bytes, or
    // 0 (overlong forms, surrogates and values above U+10FFFF are invalid).
    static int DecodeUtf8(const char* bytes, int length, uint32_t* codePoint);
    // Bytes written to out (at least 4 bytes), 0 for null out, a surrogate or a value
    // above U+10FFFF.
    static int EncodeUtf8(uint32_t codePoint, char* out);
    static bool IsValidUtf8(const char* bytes, int length);
    // One character of mixed text: a valid UTF-8 sequence, else one byte in the current
    // page (its own value where the page leaves it undefined). Returns the bytes used.
    static int DecodeChar(const char* bytes, int length, uint32_t* codePoint);
    // When the bytes are not valid UTF-8, out receives the whole text converted from the
    // page (typographic marks as ASCII, U+FFFD for undefined bytes) and the result is true;
    // valid UTF-8 leaves out untouched and gives false.
    static bool ConvertLegacyText(const char* bytes, int length, int codePage, nuStr& out);

    // ASCII stand-ins for typographic characters a font may lack; null when none.
    static const char* AsciiFallback(uint32_t codePoint);
    static const char* AsciiFallbackForByte(int b);

    // True for languages whose letters the bitmap fonts lack.
    static bool LanguageNeedsExtendedGlyphs(const char* language);
    // (first, last) code point pairs ended by (0, 0) for the Cyrillic languages; null otherwise.
    static const int32_t* GlyphRangesForLanguage(const char* language);

private:
    static constexpr int NUM_RESULTS = 4;

    const nuLangKeyValue* FindEntry(const char* key) const;
    void AppendEntry(const char* key, const char* value);

    nuList<nuLangKeyValue> entries;
    nuHashIndex keyHash; // numeric identifier -> entry index
    nuStr results[NUM_RESULTS];
    int nextResult;
    int baseId;
};
