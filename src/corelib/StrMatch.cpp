// The wildcard filter used to list files and match names, and the splitter that breaks a
// delimited text into a list of strings. These two are the only static text functions of
// nuStr that allocate.

#include "corelib/Lib.h"
#include "corelib/List.h"
#include "corelib/Str.h"

namespace {

// The C library's upper-casing in the "C" locale: ASCII letters only.
inline int UpperAscii(int c) {
    return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}

} // namespace

bool nuStr::MatchWildcard(const char* filter, const char* name, bool caseSensitive) {
    auto fold = [caseSensitive](char c) -> int {
        const int b = static_cast<byte>(c);
        return caseSensitive ? b : UpperAscii(b);
    };
    nuStr run;
    while (*filter != '\0') {
        if (*filter == '*') {
            // The literal run up to the next wildcard must occur in the rest of the name;
            // only its first occurrence is tried.
            filter++;
            run.Empty();
            while (*filter != '\0' && *filter != '*' && *filter != '?') {
                if (*filter == '[') {
                    if (filter[1] != '[') {
                        break;
                    }
                    filter++;
                }
                run += *filter++;
            }
            if (run.Length() > 0) {
                const int found = FindText(name, run.c_str(), caseSensitive);
                if (found < 0) {
                    return false;
                }
                name += found + run.Length();
            }
        } else if (*filter == '?') {
            if (*name == '\0') {
                return false;
            }
            filter++;
            name++;
        } else if (filter[0] == '[' && filter[1] == '[') {
            if (*name != '[') {
                return false;
            }
            filter += 2;
            name++;
        } else if (filter[0] == '[' && filter[1] != '\0') {
            // A set: literal bytes, "a-z" ranges and "]]" for ']', closed by a single ']'.
            if (*name == '\0') {
                return false;
            }
            filter++;
            const int c = fold(*name);
            for (;;) {
                if (*filter == '\0') {
                    return false;
                }
                if (*filter == ']') {
                    if (filter[1] != ']') {
                        return false;
                    }
                    filter += 2;
                    if (c == ']') {
                        break;
                    }
                    continue;
                }
                if (filter[1] == '-' && filter[2] != '\0' && (filter[2] != ']' || filter[3] == ']')) {
                    const int low = fold(filter[0]);
                    const int high = fold(filter[2]);
                    filter += filter[2] == ']' ? 4 : 3;
                    if (low <= c && c <= high) {
                        break;
                    }
                    continue;
                }
                if (fold(*filter++) == c) {
                    break;
                }
            }
            // Matched: skip the rest of the set up to its closing ']'.
            for (;;) {
                if (*filter == '\0') {
                    return false;
                }
                if (*filter == ']') {
                    if (filter[1] != ']') {
                        break;
                    }
                    filter++;
                }
                filter++;
            }
            filter++;
            name++;
        } else {
            if (fold(*filter) != fold(*name)) {
                return false;
            }
            filter++;
            name++;
        }
    }
    return true;
}

void nuStr::Split(const char* source, nuStrList& list, char delimiter, char group) {
    // Work on a copy: the source may be one of the list's own elements.
    const nuStr work(source);
    list.Clear();
    nuStr element;
    for (int i = 0; i < work.Length(); i++) {
        const char c = work[i];
        if (c == group) {
            // A group replaces whatever the element held so far and ends it.
            const int close = FindChar(work.c_str(), group, i + 1);
            if (close < 0) {
                nuLib::Error("Couldn't find expected char %c in nuStr::Split\n", group);
                return;
            }
            element.Empty();
            element.Append(work.c_str() + i + 1, close - i - 1);
            list.Append(element);
            element.Empty();
            i = close;
        } else if (c == delimiter) {
            list.Append(element);
            element.Empty();
        } else {
            element += c;
        }
    }
    if (element.Length() > 0) {
        list.Append(element);
    }
}

void nuStr::SplitSelf(nuStrList& list, char delimiter, char group) const {
    Split(data, list, delimiter, group);
}
