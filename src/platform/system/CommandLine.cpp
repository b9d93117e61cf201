// Link translation and the argument list.

#include "platform/system/CommandLine.h"

#include <cstring>

namespace {

constexpr char LINK_SCHEME[] = "kelvanor://";
constexpr int LINK_SCHEME_LENGTH = 11;
constexpr int MAX_ADDRESS_LENGTH = 255;

// The first argument of a command line: a quoted string or a run of non-blank bytes.
// This is the keep-as-strings split of the command tokenizer, of which only the first
// argument matters here.
bool FirstArgument(const char* text, nuStr& out) {
    out.Empty();
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != '\0' && *p <= ' ') {
        p++;
    }
    if (*p == '\0') {
        return false;
    }
    const unsigned char* start = p;
    if (*p == '"') {
        start = ++p;
        while (*p != '\0' && *p != '"') {
            p++;
        }
    } else {
        while (*p > ' ') {
            p++;
        }
    }
    out.Append(reinterpret_cast<const char*>(start), static_cast<int>(p - start));
    return true;
}

// Splits `text` at the first `separator`; without one, `before` is the whole text.
void SplitAt(const nuStr& text, char separator, nuStr& before, nuStr& after) {
    const int at = text.Find(separator);
    if (at < 0) {
        before = text;
        after.Empty();
        return;
    }
    before = text.MidCopy(0, at);
    after = text.MidCopy(at + 1, text.Length() - at - 1);
}

bool IsUtf8(const char* text) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != '\0') {
        int extra;
        uint32_t code;
        if (*p < 0x80) {
            p++;
            continue;
        } else if ((*p & 0xE0) == 0xC0) {
            extra = 1;
            code = *p & 0x1F;
        } else if ((*p & 0xF0) == 0xE0) {
            extra = 2;
            code = *p & 0x0F;
        } else if ((*p & 0xF8) == 0xF0) {
            extra = 3;
            code = *p & 0x07;
        } else {
            return false;
        }
        p++;
        for (int i = 0; i < extra; i++, p++) {
            if ((*p & 0xC0) != 0x80) {
                return false;
            }
            code = (code << 6) | (*p & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not UTF-8.
        static const uint32_t smallest[] = {0, 0x80, 0x800, 0x10000};
        if (code < smallest[extra] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
            return false;
        }
    }
    return true;
}

} // namespace

int Sys_HexDigitValue(char c) {
    return nuStr::HexDigitValue(c);
}

void Sys_PercentDecode(const nuStr& source, nuStr& out) {
    nuStr decoded;
    const int length = source.Length();
    for (int i = 0; i < length; i++) {
        if (source[i] == '%' && i + 2 < length) {
            const int high = Sys_HexDigitValue(source[i + 1]);
            const int low = Sys_HexDigitValue(source[i + 2]);
            if (high >= 0 && low >= 0) {
                decoded.Append(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        decoded.Append(source[i]);
    }
    out = decoded;
}

bool Sys_IsSafeAddressText(const nuStr& text) {
    const int length = text.Length();
    if (length < 1 || length > MAX_ADDRESS_LENGTH) {
        return false;
    }
    for (int i = 0; i < length; i++) {
        const char c = text[i];
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        // strchr finds the terminator too, so a NUL (from a decoded "%00") is refused here.
        if (!alnum && (c == '\0' || std::strchr("-.:[]_", c) == nullptr)) {
            return false;
        }
    }
    return true;
}

bool Sys_LinkQueryValue(const nuStr& query, const char* key, nuStr& out) {
    out.Empty();
    nuStr rest = query;
    while (!rest.IsEmpty()) {
        nuStr segment;
        nuStr remainder;
        SplitAt(rest, '&', segment, remainder);
        rest = remainder;
        const int equals = segment.Find('=');
        if (equals > 0 && nuStr::Icmp(segment.MidCopy(0, equals).c_str(), key) == 0) {
            out = segment.MidCopy(equals + 1, segment.Length() - equals - 1);
            return true;
        }
    }
    return false;
}

bool Sys_TranslateLinkCommandLine(const char* commandLine, nuStr& out) {
    out.Empty();
    if (commandLine == nullptr || commandLine[0] == '\0') {
        return false;
    }
    nuStr first;
    if (!FirstArgument(commandLine, first) || first.Length() < LINK_SCHEME_LENGTH ||
        nuStr::Icmpn(first.c_str(), LINK_SCHEME, LINK_SCHEME_LENGTH) != 0) {
        return false;
    }

    nuStr link = first.MidCopy(LINK_SCHEME_LENGTH, first.Length() - LINK_SCHEME_LENGTH);
    link.StripLeadingChar('/');
    if (link.IsEmpty()) {
        return true;
    }

    nuStr path, query, action, value;
    SplitAt(link, '?', path, query);
    SplitAt(path, '/', action, value);
    if (value.IsEmpty()) {
        for (const char* key : {"server", "target", "address"}) {
            if (Sys_LinkQueryValue(query, key, value)) {
                break;
            }
        }
    }
    if (path.Find('/') < 0 && query.IsEmpty()) {
        // A bare "kelvanor://host:port".
        value = path;
        action = "connect";
    }
    if (action.Icmp("connect") != 0 && action.Icmp("join") != 0 && action.Icmp("server") != 0) {
        return true;
    }

    nuStr address;
    Sys_PercentDecode(value, address);
    if (!Sys_IsSafeAddressText(address)) {
        return true;
    }
    out = "+connect \"";
    out += address;
    out += "\"";
    return true;
}

bool Sys_BuildUtf8Arguments(int argc, const char* const* argv, std::vector<nuStr>& strings,
                            std::vector<const char*>& pointers) {
    strings.clear();
    pointers.clear();
    if (argv == nullptr) {
        return false;
    }
    strings.reserve(argc > 1 ? static_cast<size_t>(argc - 1) : 0);
    for (int i = 1; i < argc; i++) {
        if (argv[i] == nullptr || !IsUtf8(argv[i])) {
            strings.clear();
            return false;
        }
        strings.emplace_back(argv[i]);
    }
    // The pointers are taken only once every string is in place.
    for (const nuStr& s : strings) {
        pointers.push_back(s.c_str());
    }
    return true;
}

void Sys_JoinCommandLine(int argc, const char* const* argv, nuStr& out) {
    out.Empty();
    for (int i = 1; argv != nullptr && i < argc; i++) {
        const char* arg = argv[i] != nullptr ? argv[i] : "";
        if (i > 1) {
            out += " ";
        }
        bool blank = arg[0] == '\0';
        for (const char* p = arg; *p != '\0'; p++) {
            if (static_cast<unsigned char>(*p) <= ' ') {
                blank = true;
            }
        }
        if (blank) {
            out += "\"";
            out += arg;
            out += "\"";
        } else {
            out += arg;
        }
    }
}
