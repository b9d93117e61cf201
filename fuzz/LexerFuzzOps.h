#pragma once
// The parsing operations shared by the text lexer (nuLexer) and the Lexer over a binary
// token stream, driven by pairs of input bytes: an operation and its argument. Matrices
// and lists are read into heap blocks of exactly the size asked for.

#include <cstdint>
#include <vector>

#include "FuzzSupport.h"
#include "corelib/text/Lexer.h"
#include "corelib/text/Token.h"

namespace lexerFuzz {

inline const char* const strings[] = {"{", "}",    "(", ")", ",",  ";", "-",
                                      "=", "name", "0", "",  "\"", "#", "}}"};
inline const int subtypes[] = {
    0,         NUM_INTEGER,    NUM_FLOAT,    NUM_HEX,     NUM_DECIMAL | NUM_INTEGER,
    NUM_OCTAL, NUM_IP_ADDRESS, NUM_UNSIGNED, P_BRACEOPEN, P_PARENTHESESOPEN};

inline const char* String(uint8_t arg) {
    return strings[arg % std::size(strings)];
}
inline int Subtype(uint8_t arg) {
    return subtypes[(arg >> 3) % std::size(subtypes)];
}

constexpr int NUM_COMMON_OPS = 24;

// The last token an operation read, which unreadToken may give back.
struct lastToken_t {
    nuToken token;
    bool valid = false; // a token was read into it and not given back since
};

// One operation on either lexer.
template <typename L>
void RunCommonOp(L& lexer, int op, uint8_t arg, lastToken_t& last) {
    nuToken& token = last.token;
    nuToken other;
    nuStr out;
    const int a = arg & 7;
    const int b = (arg >> 3) & 3;
    switch (op) {
    case 0:
        last.valid = false;
        last.valid = lexer.ReadToken(&token) != 0;
        if (last.valid) {
            token.GetDoubleValue();
            token.GetIntValue();
        }
        break;
    case 1:
        last.valid = false;
        last.valid = lexer.ReadTokenOnLine(&token) != 0;
        break;
    case 2:
        lexer.PeekTokenString(String(arg));
        break;
    case 3:
        lexer.CheckTokenString(String(arg));
        break;
    case 4:
        last.valid = false;
        last.valid = lexer.CheckTokenType(a % 5 + 1, Subtype(arg), &token) != 0;
        break;
    case 5:
        last.valid = false;
        last.valid = lexer.ExpectAnyToken(&token) != 0;
        break;
    case 6:
        lexer.ExpectTokenString(String(arg));
        break;
    case 7:
        last.valid = false;
        last.valid = lexer.ExpectTokenType(a % 5 + 1, Subtype(arg), &token) != 0;
        if (last.valid) {
            token.GetUnsignedIntValue();
        }
        break;
    case 8:
        lexer.SkipUntilString(String(arg));
        break;
    case 9:
        lexer.SkipRestOfLine();
        break;
    case 10:
        lexer.SkipBracedSection((arg & 1) != 0);
        break;
    case 11:
        lexer.ParseInt();
        break;
    case 12:
        lexer.ParseBool();
        break;
    case 13: {
        bool failed = false;
        lexer.ParseFloat((arg & 1) ? &failed : nullptr);
        break;
    }
    case 14: {
        std::vector<float> m(static_cast<size_t>(a + 1));
        lexer.Parse1DMatrix(a + 1, m.data());
        break;
    }
    case 15: {
        std::vector<float> m(static_cast<size_t>((a % 4 + 1) * (b + 1)));
        lexer.Parse2DMatrix(a % 4 + 1, b + 1, m.data());
        break;
    }
    case 16: {
        std::vector<float> m(static_cast<size_t>((a % 3 + 1) * (b + 1) * 2));
        lexer.Parse3DMatrix(a % 3 + 1, b + 1, 2, m.data());
        break;
    }
    case 17: {
        std::vector<float> m(static_cast<size_t>(a + 1));
        lexer.ParseFloatList(a + 1, m.data());
        break;
    }
    case 18: {
        const int types[4] = {NUM_FLOAT, NUM_INTEGER, (arg & 64) ? NUM_FLOAT : NUM_INTEGER, 0};
        const int columns = b + 1;
        const int rows = a % 4 + 1;
        std::vector<int32_t> slots(static_cast<size_t>(columns * rows));
        lexer.ParseTypedMatrix(columns, types, rows, slots.data());
        break;
    }
    case 19:
        lexer.ParseBracedSection(out, a - 1);
        break;
    case 20:
        lexer.ParseBracedSectionAsTokens(out);
        break;
    case 21:
        lexer.ReadRestOfLine(out);
        break;
    case 22:
        // Only a token that was read goes back; twice in a row is a fatal error that the
        // guard absorbs.
        if (last.valid) {
            lexer.unreadToken(&token);
        }
        break;
    case 23:
        lexer.GetLastWhiteSpace(out);
        lexer.GetLastWhiteSpaceStart();
        lexer.GetLastWhiteSpaceEnd();
        lexer.GetLineNum();
        lexer.HadError();
        break;
    default:
        break;
    }
}

} // namespace lexerFuzz
