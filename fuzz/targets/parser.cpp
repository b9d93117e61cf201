// The preprocessor reading a set of files that include each other, under any lexer flags,
// with its reading operations in any order.
//
// Input: two bytes of lexer flags, a mode byte, a count of operations (0-63), that many
// pairs of an operation byte and an argument byte, then up to nine files separated by
// zero bytes. The first is "scripts/main.txt"; the others are "scripts/a.h" to
// "scripts/h.h", each also present as "inc/a.h" and so on for includes in angle brackets.
// Mode bits: 0 load the first file from the file system rather than from memory; 1 enter
// the built-in defines; 2 set the include folder "inc/"; 3 add the last file's first line
// as a define of this parser, 4 as a global define; 5 run the operations rather than read
// every token.

#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "corelib/text/Parser.h"

namespace {

const char* const strings[] = {"{", "}", "(", ")", ",", ";", "-", "=", "name", "0", "", "#", "$", "A"};

const char* String(uint8_t arg) {
    return strings[arg % std::size(strings)];
}

const int subtypes[] = {0, NUM_INTEGER, NUM_FLOAT, NUM_HEX, NUM_DECIMAL | NUM_INTEGER, P_BRACEOPEN};

void RunOp(nuParser& parser, uint8_t op, uint8_t arg, std::vector<nuToken>& read) {
    nuToken token;
    nuStr out;
    const int a = arg & 7;
    const int b = (arg >> 3) & 3;
    switch (op % 26) {
    case 0:
    case 1:
        if (parser.ReadToken(&token)) {
            token.GetDoubleValue();
            read.push_back(token);
        }
        break;
    case 2:
        // Any number of tokens can be given back; they come out last in, first out.
        if (!read.empty()) {
            parser.UnreadToken(&read.back());
            read.pop_back();
        }
        break;
    case 3:
        parser.ReadTokenOnLine(&token);
        break;
    case 4:
        parser.CheckTokenString(String(arg));
        break;
    case 5:
        parser.CheckTokenType(a % 5 + 1, subtypes[b], &token);
        break;
    case 6:
        parser.ExpectAnyToken(&token);
        break;
    case 7:
        parser.ExpectTokenString(String(arg));
        break;
    case 8:
        parser.ExpectTokenType(a % 5 + 1, subtypes[b], &token);
        break;
    case 9:
        parser.SkipUntilString(String(arg));
        break;
    case 10:
        parser.SkipRestOfLine();
        break;
    case 11:
        parser.SkipBracedSection((arg & 1) != 0);
        break;
    case 12:
        parser.ParseInt();
        break;
    case 13:
        parser.ParseFloat();
        break;
    case 14:
        parser.ParseBool();
        break;
    case 15:
        parser.ParseRestOfLine(out);
        break;
    case 16: {
        std::vector<float> m(static_cast<size_t>(a + 1));
        parser.Parse1DMatrix(a + 1, m.data(), (arg & 64) != 0);
        break;
    }
    case 17: {
        std::vector<float> m(static_cast<size_t>(a + 1));
        parser.ParseBracedVector(a + 1, m.data());
        break;
    }
    case 18: {
        std::vector<float> m(static_cast<size_t>((a % 4 + 1) * (b + 1)));
        parser.Parse2DMatrix(a % 4 + 1, b + 1, m.data());
        break;
    }
    case 19: {
        std::vector<float> m(static_cast<size_t>((a % 3 + 1) * (b + 1) * 2));
        parser.Parse3DMatrix(a % 3 + 1, b + 1, 2, m.data());
        break;
    }
    case 20:
        parser.ParseBracedSectionAsTokens(out, a - 1);
        break;
    case 21:
        parser.ParseBracedSection(out, a - 1);
        break;
    case 22:
        parser.StartMarker();
        break;
    case 23:
        parser.GetStringFromMarker(out, (arg & 1) != 0);
        break;
    case 24:
        parser.IsDefined(String(arg));
        parser.GetLastWhiteSpace(out);
        parser.GetFileName();
        parser.GetLineNum();
        break;
    default:
        parser.SetFlags(parser.GetFlags() ^ (1 << (arg % 14)));
        break;
    }
}

// Global defines outlive the parser; they must not outlive the input.
struct globalDefinesCleared_t {
    ~globalDefinesCleared_t() { nuParser::ClearGlobalDefines(); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const int flags = in.U16() & 0x3FFF;
    const uint8_t mode = in.Byte();
    const int count = in.Byte() % 64;
    uint8_t ops[64][2];
    for (int i = 0; i < count; i++) {
        ops[i][0] = in.Byte();
        ops[i][1] = in.Byte();
    }
    std::vector<std::string> files;
    while (in.Left() > 0 && files.size() < 9) {
        files.push_back(in.Until('\0'));
    }
    if (files.empty()) {
        files.emplace_back();
    }

    TestHost host;
    globalDefinesCleared_t clearGlobals;
    for (size_t i = 1; i < files.size(); i++) {
        const std::string name = std::string(1, static_cast<char>('a' + i - 1)) + ".h";
        host.fileSystem.AddFile("scripts/" + name, files[i]);
        host.fileSystem.AddFile("inc/" + name, files[i]);
    }
    const std::string defineLine = files.size() > 1 ? files.back().substr(0, files.back().find('\n')) : "";
    if (mode & 16) {
        FuzzGuard([&] { nuParser::AddGlobalDefineText(defineLine.c_str()); });
    }

    // The main text in a block of its own length, so a read past it is caught.
    const std::vector<char> mainText(files[0].begin(), files[0].end());
    nuParser parser(flags);
    if (mode & 4) {
        parser.SetIncludeDirectory("inc/");
    }
    bool loaded = false;
    FuzzGuard([&] {
        if (mode & 1) {
            host.fileSystem.AddFile("scripts/main.txt", files[0]);
            loaded = parser.loadFile("scripts/main.txt");
        } else {
            loaded =
                parser.loadMemory(mainText.data(), static_cast<int>(mainText.size()), "scripts/main.txt");
        }
    });
    if (!loaded) {
        return 0;
    }
    if (mode & 2) {
        FuzzGuard([&] { parser.RegisterBuiltinDefines(); });
    }
    if (mode & 8) {
        FuzzGuard([&] { parser.AddDefineText(defineLine.c_str()); });
    }

    std::vector<nuToken> read;
    if ((mode & 32) == 0 || count == 0) {
        // Every token to the end. A failed directive or expansion makes one read fail and
        // the next read goes on after it; at the end every read fails.
        nuToken token;
        for (int failures = 0; failures < 8;) {
            bool got = false;
            if (!FuzzGuard([&] { got = parser.ReadToken(&token); })) {
                break; // the engine's Error ends the reading
            }
            if (got) {
                token.GetDoubleValue();
                failures = 0;
            } else {
                failures++;
            }
        }
        return 0;
    }
    for (int step = 0; step < 1024; step++) {
        if (!FuzzGuard([&] { RunOp(parser, ops[step % count][0], ops[step % count][1], read); })) {
            break;
        }
        host.common.Clear();
    }
    return 0;
}
