// The "^" escapes of texts shown on screen, which player names, chat lines and server
// texts from the network carry: classification, colour parsing, the removal and measuring
// functions, the last colour of a text and the icon codes.
//
// Input: one mask byte for StripEscapeKinds, then the text (up to its first zero byte).
// The text is also registered as an icon code, which must then be known.
//
// Beyond surviving: an escape never reaches past the text's end; removing escapes never
// lengthens a text; the length without escapes never exceeds the length; the last colour
// escape is empty or one whole colour escape; a text compares equal to itself with colours
// ignored.

#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "corelib/Str.h"
#include "corelib/math/Vector.h"

namespace {

// A terminated copy in a block of its own length.
std::vector<char> Copy(const std::string& text) {
    std::vector<char> copy(text.begin(), text.end());
    copy.push_back('\0');
    return copy;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const int mask = in.Byte();
    std::string text = in.Bytes(in.Left());
    text = text.substr(0, text.find('\0'));
    const std::vector<char> original = Copy(text);
    const int length = static_cast<int>(text.size());
    TestHost host;

    for (int i = 0; i < length; i++) {
        int kind = 0;
        const int escape = nuStr::ClassifyEscape(original.data() + i, &kind);
        FUZZ_CHECK(escape >= 0 && i + escape <= length, "an escape past the end at " + std::to_string(i));
        nuVec4 color;
        bool reset = false;
        const int colorEscape = nuStr::ParseColorEscape(original.data() + i, &color, &reset);
        FUZZ_CHECK(colorEscape >= 0 && i + colorEscape <= length,
                   "a colour past the end at " + std::to_string(i));
        nuStr::ColorForIndex(static_cast<byte>(original[static_cast<size_t>(i)]));
    }

    std::vector<char> stripped = Copy(text);
    nuStr::StripEscapeKinds(stripped.data(), mask);
    FUZZ_CHECK(std::strlen(stripped.data()) <= text.size(), "stripping lengthened " + FuzzQuote(text));
    std::vector<char> uncolored = Copy(text);
    nuStr::RemoveColors(uncolored.data());
    FUZZ_CHECK(std::strlen(uncolored.data()) <= text.size(),
               "removing colours lengthened " + FuzzQuote(text));
    const int visible = nuStr::LengthWithoutColors(original.data());
    FUZZ_CHECK(visible >= 0 && visible <= length, "visible length " + std::to_string(visible));

    const nuStr string(original.data());
    const nuStr last = string.LastColorEscape();
    if (!last.IsEmpty()) {
        int kind = 0;
        FUZZ_CHECK(nuStr::ClassifyEscape(last.c_str(), &kind) == last.Length() &&
                       (kind & (nuStr::ESCAPE_COLOR | nuStr::ESCAPE_COLOR_MARK)) != 0,
                   "last colour " + FuzzQuote(last.c_str()) + " of " + FuzzQuote(text));
    }
    FUZZ_CHECK(nuStr::IcmpNoColor(original.data(), original.data()) == 0,
               "unequal to itself: " + FuzzQuote(text));

    nuStr::RegisterIconCode(original.data());
    FUZZ_CHECK(nuStr::IsIconCode(original.data()) == (length >= 3), "icon code " + FuzzQuote(text));
    nuStr::ClearIconCodes();
    return 0;
}
