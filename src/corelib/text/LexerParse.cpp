// The parsing operations of the lexer: peeking at, checking and demanding tokens, typed
// values and matrices, and skipping or copying braced sections and lines. They read
// only through ReadToken and unreadToken, or by stepping back over the last token read
// from the text.

#include <algorithm>
#include <cstring>

#include "corelib/Lib.h"
#include "corelib/text/Lexer.h"
#include "corelib/text/LexerOps.h"

namespace {

// Indentation that ParseBracedSection puts in front of a line stops growing here: a
// text of nothing but nested braces would otherwise make an output quadratic in its
// length.
constexpr int MAX_SECTION_TABS = 64;

// nuStr grows to the exact size asked for, so a long section built piece by piece would
// copy itself over and over; this reserves by doubling first.
void Reserve(nuStr& out, size_t extra) {
    const size_t needed = static_cast<size_t>(out.Length()) + extra + 1;
    const size_t allocated = static_cast<size_t>(out.Allocated());
    if (needed <= allocated) {
        return;
    }
    size_t size = std::max(needed, allocated * 2);
    if (size > 0x7fffffe0u && needed <= 0x7fffffe0u) {
        size = 0x7fffffe0u;
    }
    out.EnsureCapacity(size);
}

void AppendGrowing(nuStr& out, const char* text) {
    Reserve(out, std::strlen(text));
    out.Append(text);
}

void AppendGrowing(nuStr& out, char c) {
    Reserve(out, 1);
    out.Append(c);
}

} // namespace

const char* Lexer_TokenTypeName(int type) {
    switch (type) {
    case TOKEN_STRING:
        return "string";
    case TOKEN_LITERAL:
        return "literal";
    case TOKEN_NUMBER:
        return "number";
    case TOKEN_NAME:
        return "name";
    case TOKEN_PUNCTUATION:
        return "punctuation";
    default:
        return "unknown type";
    }
}

void Lexer_NumberTypeWords(int subtype, nuStr& words) {
    words = "";
    if (subtype & NUM_DECIMAL) {
        words = "decimal ";
    }
    if (subtype & NUM_HEX) {
        words = "hex ";
    }
    if (subtype & NUM_OCTAL) {
        words = "octal ";
    }
    if (subtype & NUM_BINARY) {
        words = "binary ";
    }
    if (subtype & NUM_UNSIGNED) {
        words += "unsigned ";
    }
    if (subtype & NUM_LONG) {
        words += "long ";
    }
    if (subtype & NUM_FLOAT) {
        words += "float ";
    }
    if (subtype & NUM_INTEGER) {
        words += "integer ";
    }
    words.StripTrailing(" ");
}

//
// Reading and checking tokens
//

int nuLexer::ReadTokenOnLine(nuToken* token) {
    nuToken tok;
    if (!ReadToken(&tok)) {
        RestoreLastPosition();
        return 0;
    }
    if (tok.crossedLines == 0) {
        *token = tok;
        return 1;
    }
    RestoreLastPosition();
    token->ClearText();
    return 0;
}

int nuLexer::PeekTokenString(const char* string) {
    return LexerOps::PeekTokenString(*this, string);
}

int nuLexer::CheckTokenString(const char* string) {
    return LexerOps::CheckTokenString(*this, string);
}

int nuLexer::CheckTokenType(int type, int subtype, nuToken* token) {
    nuToken tok;
    if (!ReadToken(&tok)) {
        RestoreLastPosition();
        return 0;
    }
    if (tok.type == type && (tok.subtype & subtype) == subtype) {
        *token = tok;
        return 1;
    }
    RestoreLastPosition();
    return 0;
}

int nuLexer::ExpectAnyToken(nuToken* token) {
    return LexerOps::ExpectAnyToken(*this, token);
}

int nuLexer::ExpectTokenString(const char* string) {
    return LexerOps::ExpectTokenString(*this, string);
}

int nuLexer::ExpectTokenType(int type, int subtype, nuToken* token) {
    return LexerOps::ExpectTokenType(*this, type, subtype, token);
}

int nuLexer::SkipUntilString(const char* string) {
    return LexerOps::SkipUntilString(*this, string);
}

int nuLexer::SkipRestOfLine() {
    nuToken tok;
    while (ReadToken(&tok)) {
        if (tok.crossedLines != 0) {
            RestoreLastPosition();
            return 1;
        }
    }
    return 0;
}

int nuLexer::SkipBracedSection(bool parseFirstBrace) {
    return LexerOps::SkipBracedSection(*this, parseFirstBrace);
}

//
// Typed values
//

int nuLexer::ParseInt() {
    return LexerOps::ParseInt(*this);
}

bool nuLexer::ParseBool() {
    return LexerOps::ParseBool(*this);
}

float nuLexer::ParseFloat(bool* errorFlag) {
    nuToken tok;
    if (errorFlag != nullptr) {
        *errorFlag = false;
    }
    if (!ReadToken(&tok)) {
        if (errorFlag != nullptr) {
            Warning("couldn't read expected floating point number");
            *errorFlag = true;
        } else {
            Error("couldn't read expected floating point number");
        }
        return 0.0f;
    }
    if (LexerOps::IsPunctuation(tok, "-")) {
        if (!ExpectTokenType(TOKEN_NUMBER, 0, &tok)) {
            if (errorFlag != nullptr) {
                *errorFlag = true;
            }
            return 0.0f;
        }
        return -tok.GetFloatValue();
    }
    if (tok.type != TOKEN_NUMBER) {
        if (errorFlag != nullptr) {
            Warning("expected float value, found '%s'", tok.c_str());
            *errorFlag = true;
        } else {
            Error("expected float value, found '%s'", tok.c_str());
        }
        return 0.0f;
    }
    return tok.GetFloatValue();
}

int nuLexer::Parse1DMatrix(int x, float* m) {
    return LexerOps::Parse1DMatrix(*this, x, m);
}

int nuLexer::Parse2DMatrix(int y, int x, float* m) {
    return LexerOps::Parse2DMatrix(*this, y, x, m);
}

int nuLexer::Parse3DMatrix(int z, int y, int x, float* m) {
    return LexerOps::Parse3DMatrix(*this, z, y, x, m);
}

int nuLexer::ParseFloatList(int maxCount, float* list) {
    return LexerOps::ParseFloatList(*this, maxCount, list);
}

void nuLexer::ParseTypedMatrix(int columns, const int* columnTypes, int rows, void* data) {
    LexerOps::ParseTypedMatrix(*this, columns, columnTypes, rows, data);
}

//
// Sections and lines
//

const char* nuLexer::ParseBracedSection(nuStr& out, int tabs) {
    out.Empty();
    if (!ExpectTokenString("{")) {
        return out.c_str();
    }
    out = "{";
    int depth = 1;

    if (tabs < 0) {
        // The raw text up to and including the matching brace, in one piece.
        const char* start = script_p;
        for (char c; depth != 0 && (c = Char(script_p)) != '\0'; script_p++) {
            if (c == '\n') {
                line++;
            } else if (c == '{') {
                depth++;
            } else if (c == '}') {
                depth--;
            }
        }
        Reserve(out, static_cast<size_t>(script_p - start));
        out.Append(start, static_cast<int>(script_p - start));
        return out.c_str();
    }

    // Re-indented: each line's leading blanks and tabs become one tab per level.
    bool skipWhite = false;
    for (char c; depth != 0 && (c = Char(script_p)) != '\0';) {
        script_p++;
        switch (c) {
        case '\t':
        case ' ':
            if (skipWhite) {
                continue;
            }
            break;
        case '\n':
            line++;
            skipWhite = true;
            AppendGrowing(out, c);
            continue;
        case '{':
            depth++;
            tabs++;
            break;
        case '}':
            depth--;
            tabs--;
            break;
        default:
            break;
        }
        if (skipWhite) {
            int count = c == '{' ? tabs - 1 : tabs;
            count = std::min(count, MAX_SECTION_TABS);
            Reserve(out, static_cast<size_t>(std::max(count, 0)));
            for (; count > 0; count--) {
                out.Append('\t');
            }
            skipWhite = false;
        }
        AppendGrowing(out, c);
    }
    return out.c_str();
}

const char* nuLexer::ParseBracedSectionAsTokens(nuStr& out) {
    out.Empty();
    if (!ExpectTokenString("{")) {
        return out.c_str();
    }
    out = "{";
    int depth = 1;
    nuToken tok;
    do {
        if (!ReadToken(&tok)) {
            Error("missing closing brace");
            return out.c_str();
        }
        if (tok.type == TOKEN_PUNCTUATION) {
            if (tok == "{") {
                depth++;
            } else if (tok == "}") {
                depth--;
            }
        }
        Reserve(out, static_cast<size_t>(tok.crossedLines) * 2);
        for (int i = 0; i < tok.crossedLines; i++) {
            out.Append("\r\n");
        }
        if (tok.type == TOKEN_STRING) {
            AppendGrowing(out, '\"');
            AppendGrowing(out, tok.c_str());
            AppendGrowing(out, '\"');
        } else {
            AppendGrowing(out, tok.c_str());
        }
        AppendGrowing(out, ' ');
    } while (depth != 0);
    return out.c_str();
}

const char* nuLexer::ReadRestOfLine(nuStr& out) {
    out.Empty();
    nuToken tok;
    while (ReadToken(&tok)) {
        if (tok.crossedLines != 0) {
            RestoreLastPosition();
            break;
        }
        if (!out.IsEmpty()) {
            AppendGrowing(out, ' ');
        }
        AppendGrowing(out, tok.c_str());
    }
    return out.c_str();
}

const char* nuLexer::ReadLineText(nuStr& out) {
    if (!loaded) {
        return out.c_str();
    }
    const char* start = script_p;
    while (Char(script_p) != '\0' && *script_p != '\n') {
        script_p++;
    }
    Reserve(out, static_cast<size_t>(script_p - start));
    for (const char* p = start; p < script_p; p++) {
        out.Append(static_cast<unsigned char>(*p) <= ' ' ? ' ' : *p);
    }
    out.StripLeadingChar(' ');
    out.StripTrailingChar(' ');
    return out.c_str();
}
