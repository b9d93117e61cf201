// UTF-8 and the legacy code pages, over any bytes: decoding stays inside the length it is
// given, what decodes encodes back to the same bytes, and converting legacy text yields
// valid UTF-8.
//
// Input: one byte choosing the code page (bits 0-1; bit 2 also makes it the current
// one), then the bytes.

#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "corelib/text/LangDict.h"

namespace {

struct codePageRestored_t {
    ~codePageRestored_t() { nuLangDict::SetCodePage(nuLangDict::CODEPAGE_WESTERN); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    const int codePage = mode & 3;
    const char* bytes = in.Rest();
    const int length = in.RestLength();

    TestHost host;
    codePageRestored_t restore;
    if (mode & 4) {
        nuLangDict::SetCodePage(codePage);
    }

    // Sequence by sequence; the whole text is valid exactly when every step decodes.
    bool allDecoded = true;
    for (int i = 0; i < length;) {
        uint32_t codePoint = 0xFFFFFFFF;
        const int used = nuLangDict::DecodeUtf8(bytes + i, length - i, &codePoint);
        FUZZ_CHECK(used >= 0 && used <= 4 && used <= length - i, "DecodeUtf8 used " + std::to_string(used));
        if (used == 0) {
            allDecoded = false;
            uint32_t mixed = 0;
            FUZZ_CHECK(nuLangDict::DecodeChar(bytes + i, length - i, &mixed) == 1,
                       "DecodeChar of a stray byte");
            i++;
            continue;
        }
        char encoded[4];
        const int written = nuLangDict::EncodeUtf8(codePoint, encoded);
        FUZZ_CHECK(written == used && std::memcmp(encoded, bytes + i, static_cast<size_t>(used)) == 0,
                   "U+" + std::to_string(codePoint) + " decoded from " +
                       FuzzQuote(std::string(bytes + i, static_cast<size_t>(used))) + " encodes differently");
        i += used;
    }
    FUZZ_CHECK(nuLangDict::IsValidUtf8(bytes, length) == allDecoded, "IsValidUtf8 disagrees with DecodeUtf8");

    nuStr converted;
    const bool wasLegacy = nuLangDict::ConvertLegacyText(bytes, length, codePage, converted);
    FUZZ_CHECK(wasLegacy == (length > 0 && !allDecoded), "ConvertLegacyText on valid UTF-8");
    if (wasLegacy) {
        FUZZ_CHECK(nuLangDict::IsValidUtf8(converted.c_str(), converted.Length()),
                   "converted text " + FuzzQuote(converted.c_str()) + " is not UTF-8");
        // Converting a string into itself.
        nuStr same = converted;
        same.Append("\xC0", 1);
        nuLangDict::ConvertLegacyText(same.c_str(), same.Length(), codePage, same);
        FUZZ_CHECK(nuLangDict::IsValidUtf8(same.c_str(), same.Length()), "converting in place");
    }

    // Single bytes of the page, and back where the page has them.
    for (int i = 0; i < length && i < 64; i++) {
        const int b = static_cast<unsigned char>(bytes[i]);
        const uint32_t codePoint = nuLangDict::DecodeLegacyByte(b, codePage);
        nuLangDict::AsciiFallback(codePoint);
        nuLangDict::AsciiFallbackForByte(b);
        if ((mode & 4) && codePoint != 0) {
            byte back = 0;
            FUZZ_CHECK(nuLangDict::EncodeLegacyChar(codePoint, &back) == 1 && back == b,
                       "byte " + std::to_string(b) + " of page " + std::to_string(codePage) + " encodes as " +
                           std::to_string(back));
        }
    }
    nuLangDict::DecodeLegacyByte(length > 0 ? static_cast<signed char>(bytes[0]) * 3 : -1, codePage);

    // The text as a language name.
    const std::string language(bytes, static_cast<size_t>(length));
    nuLangDict::CodePageForLanguage(language.c_str());
    nuLangDict::LanguageNeedsExtendedGlyphs(language.c_str());
    nuLangDict::GlyphRangesForLanguage(language.c_str());
    return 0;
}
