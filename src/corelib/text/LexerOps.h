#pragma once
// The token-level parsing operations shared by nuLexer and by Lexer over a binary token
// stream. Both readers supply ReadToken, unreadToken, Error, Warning, ParseFloat,
// ParseInt and the expectation calls that these build on, so the two read the same
// formats with the same messages. Internal to the text folder.

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "corelib/text/Lexer.h"
#include "corelib/text/Token.h"

// Words for the number bits a caller asked for: "hex integer", "unsigned long", ...
void Lexer_NumberTypeWords(int subtype, nuStr& words);
// "string", "literal", "number", "name", "punctuation" or "unknown type".
const char* Lexer_TokenTypeName(int type);
const punctDef_t* Lexer_DefaultPunctuations();
// A double outside the float range becomes an infinity.
float Lexer_DoubleToFloat(double v);
// Truncation toward zero; out-of-range values and NaN give 0x80000000.
uint32_t Lexer_FloatToIntBits(float f);

namespace LexerOps {

inline bool IsPunctuation(const nuToken& token, const char* text) {
    return token.type == TOKEN_PUNCTUATION && token == text;
}

template <typename Reader>
int PeekTokenString(Reader& r, const char* string) {
    nuToken tok;
    if (!r.ReadToken(&tok)) {
        return 0;
    }
    r.unreadToken(&tok);
    return tok == string;
}

template <typename Reader>
int CheckTokenString(Reader& r, const char* string) {
    nuToken tok;
    if (!r.ReadToken(&tok)) {
        return 0;
    }
    if (tok == string) {
        return 1;
    }
    r.unreadToken(&tok);
    return 0;
}

template <typename Reader>
int ExpectAnyToken(Reader& r, nuToken* token) {
    if (!r.ReadToken(token)) {
        r.Error("couldn't read expected token");
        return 0;
    }
    return 1;
}

template <typename Reader>
int ExpectTokenString(Reader& r, const char* string) {
    nuToken tok;
    if (!r.ReadToken(&tok)) {
        r.Error("couldn't find expected '%s'", string);
        return 0;
    }
    if (tok != string) {
        r.Error("expected '%s' but found '%s'", string, tok.c_str());
        return 0;
    }
    return 1;
}

template <typename Reader>
int ExpectTokenType(Reader& r, int type, int subtype, nuToken* token) {
    if (!r.ReadToken(token)) {
        r.Error("couldn't read expected token");
        return 0;
    }
    if (token->type != type) {
        r.Error("expected a %s but found '%s'", Lexer_TokenTypeName(type), token->c_str());
        return 0;
    }
    if (token->type == TOKEN_NUMBER) {
        if ((token->subtype & subtype) != subtype) {
            nuStr words;
            Lexer_NumberTypeWords(subtype, words);
            r.Error("expected %s but found '%s'", words.c_str(), token->c_str());
            return 0;
        }
    } else if (token->type == TOKEN_PUNCTUATION) {
        if (subtype < 0) {
            r.Error("BUG: wrong punctuation subtype");
            return 0;
        }
        if (token->subtype != subtype) {
            r.Error("expected '%s' but found '%s'", r.GetPunctuationFromId(subtype), token->c_str());
            return 0;
        }
    }
    return 1;
}

template <typename Reader>
int SkipUntilString(Reader& r, const char* string) {
    nuToken tok;
    while (r.ReadToken(&tok)) {
        if (tok == string) {
            return 1;
        }
    }
    return 0;
}

template <typename Reader>
int SkipBracedSection(Reader& r, bool parseFirstBrace) {
    int depth = parseFirstBrace ? 0 : 1;
    nuToken tok;
    do {
        if (!r.ReadToken(&tok)) {
            return 0;
        }
        if (tok.type == TOKEN_PUNCTUATION) {
            if (tok == "{") {
                depth++;
            } else if (tok == "}") {
                depth--;
            }
        }
    } while (depth != 0);
    return 1;
}

template <typename Reader>
int ParseInt(Reader& r) {
    nuToken tok;
    if (!r.ReadToken(&tok)) {
        r.Error("couldn't read expected integer");
        return 0;
    }
    if (IsPunctuation(tok, "-")) {
        if (!r.ExpectTokenType(TOKEN_NUMBER, NUM_INTEGER, &tok)) {
            return 0;
        }
        return static_cast<int>(0u - tok.GetUnsignedIntValue());
    }
    if (tok.type != TOKEN_NUMBER || tok.subtype == NUM_FLOAT) {
        r.Error("expected integer value, found '%s'", tok.c_str());
        return 0;
    }
    return tok.GetIntValue();
}

template <typename Reader>
bool ParseBool(Reader& r) {
    nuToken tok;
    if (!r.ExpectTokenType(TOKEN_NUMBER, 0, &tok)) {
        r.Error("couldn't read expected boolean");
        return false;
    }
    return tok.GetUnsignedIntValue() != 0;
}

template <typename Reader>
int Parse1DMatrix(Reader& r, int x, float* m) {
    if (!r.ExpectTokenString("(")) {
        return 0;
    }
    for (int i = 0; i < x; i++) {
        m[i] = r.ParseFloat();
    }
    return r.ExpectTokenString(")");
}

template <typename Reader>
int Parse2DMatrix(Reader& r, int y, int x, float* m) {
    if (!r.ExpectTokenString("(")) {
        return 0;
    }
    for (int i = 0; i < y; i++) {
        if (!r.Parse1DMatrix(x, m + static_cast<ptrdiff_t>(i) * x)) {
            return 0;
        }
    }
    return r.ExpectTokenString(")");
}

template <typename Reader>
int Parse3DMatrix(Reader& r, int z, int y, int x, float* m) {
    if (!r.ExpectTokenString("(")) {
        return 0;
    }
    for (int i = 0; i < z; i++) {
        if (!r.Parse2DMatrix(y, x, m + static_cast<ptrdiff_t>(i) * x * y)) {
            return 0;
        }
    }
    return r.ExpectTokenString(")");
}

template <typename Reader>
int ParseFloatList(Reader& r, int maxCount, float* list) {
    if (!r.ExpectTokenString("(")) {
        return 0;
    }
    nuToken tok;
    for (int i = 0; i < maxCount; i++) {
        if (!r.ReadToken(&tok)) {
            return 0;
        }
        if (IsPunctuation(tok, ")")) {
            return i;
        }
        r.unreadToken(&tok);
        list[i] = r.ParseFloat();
    }
    if (!r.ExpectTokenString(")")) {
        return 0;
    }
    return std::max(maxCount, 0);
}

template <typename Reader>
void ParseTypedMatrix(Reader& r, int columns, const int* columnTypes, int rows, void* data) {
    unsigned char* out = static_cast<unsigned char*>(data);
    for (int row = 0; row < rows; row++) {
        for (int c = 0; c < columns; c++, out += 4) {
            if (columnTypes[c] & NUM_FLOAT) {
                const float value = r.ParseFloat();
                std::memcpy(out, &value, 4);
            } else {
                const int value = r.ParseInt();
                std::memcpy(out, &value, 4);
            }
        }
    }
}

} // namespace LexerOps
