// The program's command line as the system hands it over: "kelvanor://" links that a
// browser or launcher passes, and the argument list that start-up turns into UTF-8 texts
// and joins into one line.
//
// Input: one mode byte, then the text. Bit 0 reads the text as the command line of a link;
// otherwise the text is the program's arguments, separated by zero bytes (the program's
// path first). Bit 1 also percent-decodes the text and looks up a query key in it.
//
// Beyond surviving: a link gives nothing or exactly one "+connect" to a quoted address of
// safe characters with no NUL in it; a line that is no link gives nothing; decoding never
// lengthens a text; the argument list either holds every argument, unchanged, with each
// pointer at its own text, or is empty; and a joined line starts with the first argument,
// quoted when it holds blanks.

#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "platform/system/CommandLine.h"

namespace {

void CheckLink(const std::string& line) {
    nuStr out("left over");
    const bool isLink = Sys_TranslateLinkCommandLine(line.c_str(), out);
    const std::string command(out.c_str(), static_cast<size_t>(out.Length()));
    FUZZ_CHECK(isLink || command.empty(), "a line that is no link gave " + FuzzQuote(command));
    if (command.empty()) {
        return;
    }
    const std::string prefix = "+connect \"";
    FUZZ_CHECK(command.size() > prefix.size() + 1 && command.compare(0, prefix.size(), prefix) == 0 &&
                   command.back() == '"',
               "not one connect command: " + FuzzQuote(command));
    const std::string address = command.substr(prefix.size(), command.size() - prefix.size() - 1);
    FUZZ_CHECK(address.find('\0') == std::string::npos, "a NUL in the address: " + FuzzQuote(command));
    nuStr checked;
    checked.Append(address.data(), static_cast<int>(address.size()));
    FUZZ_CHECK(Sys_IsSafeAddressText(checked), "an unsafe address: " + FuzzQuote(command));
}

void CheckDecoding(const std::string& text) {
    nuStr source;
    source.Append(text.data(), static_cast<int>(text.size()));
    nuStr decoded;
    Sys_PercentDecode(source, decoded);
    FUZZ_CHECK(decoded.Length() <= source.Length(), "decoding lengthened " + FuzzQuote(text));
    nuStr value("left over");
    if (!Sys_LinkQueryValue(source, "server", value)) {
        FUZZ_CHECK(value.IsEmpty(), "a missing key left a value");
    }
}

void CheckArguments(const std::string& text) {
    // "program\0arg1\0arg2": the pieces between zero bytes.
    std::vector<std::string> pieces;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); i++) {
        if (i == text.size() || text[i] == '\0') {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    std::vector<const char*> argv;
    for (const std::string& piece : pieces) {
        argv.push_back(piece.c_str());
    }
    const int argc = static_cast<int>(argv.size());

    std::vector<nuStr> strings;
    std::vector<const char*> pointers;
    if (Sys_BuildUtf8Arguments(argc, argv.data(), strings, pointers)) {
        FUZZ_CHECK(static_cast<int>(strings.size()) == argc - 1 && pointers.size() == strings.size(),
                   "an argument went missing");
        for (size_t i = 0; i < strings.size(); i++) {
            FUZZ_CHECK(pointers[i] == strings[i].c_str(), "a pointer not at its text");
            FUZZ_CHECK(pieces[i + 1] == strings[i].c_str(),
                       "an argument changed: " + FuzzQuote(pieces[i + 1]));
        }
    } else {
        FUZZ_CHECK(strings.empty() && pointers.empty(), "a refused list kept arguments");
    }

    nuStr joined("left over");
    Sys_JoinCommandLine(argc, argv.data(), joined);
    if (argc > 1) {
        const std::string& first = pieces[1];
        bool blank = first.empty();
        for (const char c : first) {
            blank = blank || static_cast<unsigned char>(c) <= ' ';
        }
        const std::string expected = blank ? "\"" + first + "\"" : first;
        FUZZ_CHECK(std::strncmp(joined.c_str(), expected.c_str(), expected.size()) == 0,
                   "the joined line " + FuzzQuote(joined.c_str()) + " does not start with " +
                       FuzzQuote(expected));
    } else {
        FUZZ_CHECK(joined.IsEmpty(), "no arguments joined into " + FuzzQuote(joined.c_str()));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    const std::string text = in.Bytes(in.Left());
    TestHost host;
    if (mode & 1) {
        CheckLink(text.substr(0, text.find('\0')));
    } else {
        CheckArguments(text);
    }
    if (mode & 2) {
        CheckDecoding(text);
    }
    return 0;
}
