#pragma once
// The transport rule for text that crosses into or out of the retained UI: at most 65536
// bytes of well-formed UTF-8 made of Unicode scalar values, with no NUL byte. The
// clipboard, input methods and native text editing all hand text over under this rule,
// so the check lives here once. It is header-only for now: the platform layer runs it on
// the clipboard before the rest of the retained UI host exists.

#include <cstddef>
#include <string>
#include <string_view>

constexpr size_t UI_TRANSPORT_TEXT_LIMIT = 65536;

// True, with the error emptied, when the text obeys the rule; otherwise false with
// "Text exceeds the UTF-8 transport limit" (too long, tested first) or "Text is not
// NUL-free scalar UTF-8" (any other fault). The empty text is valid.
inline bool UI_ValidateTransportText(std::string_view text, std::string& error) {
    if (text.size() > UI_TRANSPORT_TEXT_LIMIT) {
        error = "Text exceeds the UTF-8 transport limit";
        return false;
    }
    const size_t length = text.size();
    size_t i = 0;
    while (i < length) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        if (lead != 0 && lead < 0x80) {
            i++;
            continue;
        }
        // The range of the second byte excludes overlong forms (after E0 and F0),
        // surrogates (after ED) and values above U+10FFFF (after F4).
        size_t count = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xbf;
        if (lead >= 0xc2 && lead <= 0xdf) {
            count = 1;
        } else if (lead >= 0xe0 && lead <= 0xef) {
            count = 2;
            if (lead == 0xe0) {
                low = 0xa0;
            } else if (lead == 0xed) {
                high = 0x9f;
            }
        } else if (lead >= 0xf0 && lead <= 0xf4) {
            count = 3;
            if (lead == 0xf0) {
                low = 0x90;
            } else if (lead == 0xf4) {
                high = 0x8f;
            }
        }
        bool valid = count != 0 && length - i > count;
        for (size_t k = 1; valid && k <= count; k++) {
            const unsigned char c = static_cast<unsigned char>(text[i + k]);
            valid = k == 1 ? c >= low && c <= high : c >= 0x80 && c <= 0xbf;
        }
        if (!valid) {
            error = "Text is not NUL-free scalar UTF-8";
            return false;
        }
        i += count + 1;
    }
    error.clear();
    return true;
}

// The same for a pointer and a length; a null text counts as empty only with length 0.
inline bool UI_ValidateTransportText(const char* text, size_t length, std::string& error) {
    if (length > UI_TRANSPORT_TEXT_LIMIT) {
        error = "Text exceeds the UTF-8 transport limit";
        return false;
    }
    if (text == nullptr) {
        if (length != 0) {
            error = "Text is not NUL-free scalar UTF-8";
            return false;
        }
        error.clear();
        return true;
    }
    return UI_ValidateTransportText(std::string_view(text, length), error);
}
