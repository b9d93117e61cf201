// Wildcard matching of names against filters that come from console commands and files
// (file listings, binding and variable filters), and the splitter that breaks delimited
// texts from files into lists.
//
// Input: a flags byte (bit 0 case-sensitive), the delimiter and group bytes of the split,
// then the filter and the name separated by the first zero byte.
//
// Beyond surviving: a filter of plain bytes matches a name that starts with it; "*" matches
// every name; and a text without group bytes splits into pieces that join back into it (less one trailing
// delimiter).

#include <string>

#include "FuzzSupport.h"
#include "corelib/List.h"
#include "corelib/Str.h"

namespace {

bool HasWildcards(const std::string& text) {
    return text.find_first_of("*?[]") != std::string::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    const char delimiter = static_cast<char>(in.Byte());
    const char group = static_cast<char>(in.Byte());
    const std::string filter = in.Until('\0');
    std::string name = in.Bytes(in.Left());
    name = name.substr(0, name.find('\0'));
    const bool caseSensitive = (flags & 1) != 0;
    TestHost host;

    // Only the first occurrence of a run after '*' is tried, so a match with case need not
    // be one without it: the filter is just run both ways.
    nuStr::MatchWildcard(filter.c_str(), name.c_str(), caseSensitive);
    nuStr::MatchWildcard(filter.c_str(), name.c_str(), !caseSensitive);
    if (!HasWildcards(name)) {
        FUZZ_CHECK(nuStr::MatchWildcard(name.c_str(), name.c_str(), caseSensitive), "a name missed itself");
        FUZZ_CHECK(nuStr::MatchWildcard("*", name.c_str(), caseSensitive), "'*' missed a name");
        const std::string prefix = name.substr(0, filter.size() % (name.size() + 1));
        FUZZ_CHECK(nuStr::MatchWildcard(prefix.c_str(), name.c_str(), caseSensitive), "a prefix missed");
    }

    nuStrList pieces;
    const std::string& source = (flags & 2) ? name : filter;
    const bool splitWhole = FuzzGuard([&] { nuStr::Split(source.c_str(), pieces, delimiter, group); });
    if (splitWhole && delimiter != '\0' && delimiter != group && source.find(group) == std::string::npos) {
        std::string joined;
        for (int i = 0; i < pieces.Num(); i++) {
            joined += (i > 0 ? std::string(1, delimiter) : std::string()) + pieces[i].c_str();
        }
        std::string expected = source;
        if (!expected.empty() && expected.back() == delimiter) {
            expected.pop_back();
        }
        FUZZ_CHECK(joined == expected, FuzzQuote(source) + " split and joined as " + FuzzQuote(joined));
    }
    // The list may be split into again from one of its own elements.
    if (pieces.Num() > 0) {
        FuzzGuard([&] { pieces[0].SplitSelf(pieces, delimiter, group); });
    }
    return 0;
}
