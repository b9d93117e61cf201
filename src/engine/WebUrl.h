#pragma once
// The checks a web link passes before the engine hands it to the system's browser: a
// bounded http or https URL whose host is a plain host name, an IPv4 address or a
// bracketed IPv6 literal, with an optional port. No credentials ("@"), no escapes ("%"),
// no characters that a shell or a browser's command line would read as syntax.

#include <cstddef>

namespace webUrl_detail {

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

inline bool IsHexDigit(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

inline bool IsAlnum(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// One or more decimal digits up to `end`, at most 65535.
inline bool IsValidPort(const char* begin, const char* end) {
    if (begin >= end || end - begin > 5) {
        return false;
    }
    long value = 0;
    for (const char* p = begin; p < end; p++) {
        if (!IsDigit(*p)) {
            return false;
        }
        value = value * 10 + (*p - '0');
    }
    return value <= 65535;
}

// Four dot-separated parts of 1 to 3 digits, each at most 255.
inline bool IsValidIPv4(const char* begin, const char* end) {
    int parts = 0;
    const char* p = begin;
    while (true) {
        const char* start = p;
        int value = 0;
        while (p < end && IsDigit(*p)) {
            value = value * 10 + (*p - '0');
            p++;
        }
        if (p == start || p - start > 3 || value > 255) {
            return false;
        }
        parts++;
        if (p == end) {
            break;
        }
        if (*p != '.' || parts == 4) {
            return false;
        }
        p++;
    }
    return parts == 4;
}

// Groups of 1 to 4 hex digits separated by ":", one "::" at most standing for one or more
// zero groups, an IPv4 tail counting as two groups: eight groups in all.
inline bool IsValidIPv6(const char* begin, const char* end) {
    if (begin >= end) {
        return false;
    }
    int groups = 0;
    bool compressed = false;
    const char* p = begin;
    if (end - p >= 2 && p[0] == ':' && p[1] == ':') {
        compressed = true;
        p += 2;
    } else if (*p == ':') {
        return false;
    }
    while (p < end) {
        const char* start = p;
        while (p < end && IsHexDigit(*p)) {
            p++;
        }
        if (p < end && *p == '.') {
            // The dotted tail ends the address.
            if (!IsValidIPv4(start, end)) {
                return false;
            }
            groups += 2;
            p = end;
            break;
        }
        if (p == start || p - start > 4) {
            return false;
        }
        groups++;
        if (p == end) {
            break;
        }
        if (*p != ':') {
            return false;
        }
        p++;
        if (p < end && *p == ':') {
            if (compressed) {
                return false;
            }
            compressed = true;
            p++;
        } else if (p == end) {
            return false; // a single trailing ":"
        }
    }
    return compressed ? groups <= 7 : groups == 8;
}

// Labels of 1 to 63 letters, digits or "-", beginning and ending with a letter or digit;
// 1 to 253 characters in all; a name of digits and dots only must be an IPv4 address.
inline bool IsValidHostName(const char* begin, const char* end) {
    const ptrdiff_t length = end - begin;
    if (length < 1 || length > 253) {
        return false;
    }
    bool digitsAndDots = true;
    const char* label = begin;
    for (const char* p = begin; p <= end; p++) {
        if (p == end || *p == '.') {
            const ptrdiff_t labelLength = p - label;
            if (labelLength < 1 || labelLength > 63 || !IsAlnum(label[0]) || !IsAlnum(p[-1])) {
                return false;
            }
            label = p + 1;
            continue;
        }
        if (!IsAlnum(*p) && *p != '-') {
            return false;
        }
        digitsAndDots = digitsAndDots && IsDigit(*p);
    }
    return !digitsAndDots || IsValidIPv4(begin, end);
}

} // namespace webUrl_detail

// The host part of a URL, from after the scheme up to the path, query or fragment.
inline bool Com_IsValidUrlHost(const char* begin, const char* end) {
    using namespace webUrl_detail;
    if (begin == nullptr || end == nullptr || begin >= end) {
        return false;
    }
    for (const char* p = begin; p < end; p++) {
        if (*p == '@' || *p == '%') {
            return false;
        }
    }
    if (*begin == '[') {
        const char* close = begin + 1;
        while (close < end && *close != ']') {
            close++;
        }
        if (close == end || !IsValidIPv6(begin + 1, close)) {
            return false;
        }
        const char* rest = close + 1;
        return rest == end || (*rest == ':' && IsValidPort(rest + 1, end));
    }
    const char* colon = nullptr;
    for (const char* p = begin; p < end; p++) {
        if (*p == '[' || *p == ']') {
            return false;
        }
        if (*p == ':') {
            if (colon != nullptr) {
                return false;
            }
            colon = p;
        }
    }
    if (colon != nullptr) {
        return IsValidHostName(begin, colon) && IsValidPort(colon + 1, end);
    }
    return IsValidHostName(begin, end);
}

// An http or https URL of 1 to 4095 bytes with a valid host and no byte that could be
// read as syntax outside the URL.
inline bool Com_IsBoundedWebUrl(const char* text) {
    using namespace webUrl_detail;
    if (text == nullptr) {
        return false;
    }
    size_t length = 0;
    for (const char* p = text; *p != '\0'; p++, length++) {
        if (length >= 4095) {
            return false;
        }
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c == ' ' || c == 127) {
            return false;
        }
        switch (c) {
        case '"':
        case '<':
        case '>':
        case '\\':
        case '^':
        case '`':
        case '{':
        case '|':
        case '}':
            return false;
        default:
            break;
        }
    }
    if (length == 0) {
        return false;
    }
    auto hasScheme = [&](const char* scheme, size_t schemeLength) {
        if (length < schemeLength) {
            return false;
        }
        for (size_t i = 0; i < schemeLength; i++) {
            if (Lower(text[i]) != scheme[i]) {
                return false;
            }
        }
        return true;
    };
    size_t hostStart = 0;
    if (hasScheme("https://", 8)) {
        hostStart = 8;
    } else if (hasScheme("http://", 7)) {
        hostStart = 7;
    } else {
        return false;
    }
    size_t hostEnd = hostStart;
    while (hostEnd < length && text[hostEnd] != '/' && text[hostEnd] != '?' && text[hostEnd] != '#') {
        hostEnd++;
    }
    return Com_IsValidUrlHost(text + hostStart, text + hostEnd);
}
