// The reading operations of the preprocessor: the lexer's expectation and parsing
// operations over preprocessed tokens. A token is given back by pushing it in front of
// the pushed-back tokens, and every message goes through nuParser::Error, so the source
// being read supplies the file name, the line and the error policy.

#include <algorithm>

#include "corelib/Lib.h"
#include "corelib/text/LexerOps.h"
#include "corelib/text/Parser.h"
#include "corelib/text/ParserInternal.h"

namespace {

// Indentation in ParseBracedSectionAsTokens stops growing here, as in the lexer's own
// sections: nothing but nested braces would otherwise give an output quadratic in the
// input.
constexpr int MAX_SECTION_TABS = 64;

} // namespace

bool nuParser::ReadTokenOnLine(nuToken* token) {
    nuToken tok;
    if (!ReadToken(&tok)) {
        return false;
    }
    if (tok.crossedLines == 0) {
        *token = tok;
        return true;
    }
    UnreadToken(&tok);
    return false;
}

bool nuParser::CheckTokenString(const char* string) {
    nuToken tok;
    if (!ReadToken(&tok)) {
        return false;
    }
    if (tok == string) {
        return true;
    }
    UnreadToken(&tok);
    return false;
}

bool nuParser::CheckTokenType(int type, int subtype, nuToken* token) {
    nuToken tok;
    if (!ReadToken(&tok)) {
        return false;
    }
    if (tok.type == type && (tok.subtype & subtype) == subtype) {
        *token = tok;
        return true;
    }
    UnreadToken(&tok);
    return false;
}

bool nuParser::ExpectAnyToken(nuToken* token) {
    if (!ReadToken(token)) {
        Error("couldn't read expected token");
        return false;
    }
    return true;
}

bool nuParser::ExpectTokenString(const char* string) {
    nuToken tok;
    if (!ReadToken(&tok)) {
        Error("couldn't find expected '%s'", string);
        return false;
    }
    if (tok != string) {
        Error("expected '%s' but found '%s'", string, tok.c_str());
        return false;
    }
    return true;
}

bool nuParser::ExpectTokenType(int type, int subtype, nuToken* token) {
    if (!ReadToken(token)) {
        Error("couldn't read expected token");
        return false;
    }
    if (token->type != type) {
        Error("expected a %s but found '%s'", Lexer_TokenTypeName(type), token->c_str());
        return false;
    }
    if (token->type == TOKEN_NUMBER) {
        if ((token->subtype & subtype) != subtype) {
            nuStr words;
            Lexer_NumberTypeWords(subtype, words);
            Error("expected %s but found '%s'", words.c_str(), token->c_str());
            return false;
        }
    } else if (token->type == TOKEN_PUNCTUATION) {
        if (subtype < 0) {
            Error("BUG: wrong punctuation subtype");
            return false;
        }
        if (token->subtype != subtype) {
            const char* expected = sourceStack != nullptr ? sourceStack->GetPunctuationFromId(subtype)
                                                          : GetPunctuationFromId(subtype);
            Error("expected '%s' but found '%s'", expected, token->c_str());
            return false;
        }
    }
    return true;
}

bool nuParser::SkipUntilString(const char* string) {
    nuToken tok;
    while (ReadToken(&tok)) {
        if (tok == string) {
            return true;
        }
    }
    return false;
}

bool nuParser::SkipRestOfLine() {
    nuToken tok;
    while (ReadToken(&tok)) {
        if (tok.crossedLines > 0) {
            UnreadToken(&tok);
            return true;
        }
    }
    return false;
}

bool nuParser::SkipBracedSection(bool parseFirstBrace) {
    int depth = parseFirstBrace ? 0 : 1;
    nuToken tok;
    do {
        if (!ReadToken(&tok)) {
            return false;
        }
        if (Parser_IsPunctuation(tok, "{")) {
            depth++;
        } else if (Parser_IsPunctuation(tok, "}")) {
            depth--;
        }
    } while (depth != 0);
    return true;
}

int nuParser::ParseInt() {
    nuToken tok;
    if (!ReadToken(&tok)) {
        Error("couldn't read expected integer");
        return 0;
    }
    if (Parser_IsPunctuation(tok, "-")) {
        if (!ExpectTokenType(TOKEN_NUMBER, NUM_INTEGER, &tok)) {
            return tok.type == TOKEN_NUMBER ? static_cast<int>(0u - tok.GetUnsignedIntValue()) : 0;
        }
        return static_cast<int>(0u - tok.GetUnsignedIntValue());
    }
    if (tok.type != TOKEN_NUMBER || tok.subtype == NUM_FLOAT) {
        Error("expected integer value, found '%s'", tok.c_str());
    }
    return tok.type == TOKEN_NUMBER ? tok.GetIntValue() : 0;
}

float nuParser::ParseFloat() {
    nuToken tok;
    if (!ReadToken(&tok)) {
        Error("couldn't read expected floating point number");
        return 0.0f;
    }
    if (Parser_IsPunctuation(tok, "-")) {
        ExpectTokenType(TOKEN_NUMBER, 0, &tok);
        return tok.type == TOKEN_NUMBER ? -Lexer_DoubleToFloat(tok.GetDoubleValue()) : 0.0f;
    }
    if (tok.type != TOKEN_NUMBER) {
        Error("expected float value, found '%s'", tok.c_str());
        return 0.0f;
    }
    return Lexer_DoubleToFloat(tok.GetDoubleValue());
}

bool nuParser::ParseBool() {
    nuToken tok;
    if (!ExpectTokenType(TOKEN_NUMBER, 0, &tok)) {
        Error("couldn't read expected boolean");
        return false;
    }
    return tok.GetUnsignedIntValue() != 0;
}

const char* nuParser::ParseRestOfLine(nuStr& out) {
    out.Empty();
    nuToken tok;
    while (ReadToken(&tok)) {
        if (tok.crossedLines > 0) {
            UnreadToken(&tok);
            break;
        }
        if (!out.IsEmpty()) {
            Parser_AppendText(out, " ");
        }
        Parser_AppendText(out, tok.c_str());
    }
    return out.c_str();
}

bool nuParser::Parse1DMatrix(int count, float* values, bool commaList) {
    if (commaList) {
        for (int i = 0; i < count; i++) {
            values[i] = ParseFloat();
            if (i < count - 1) {
                ExpectTokenString(",");
            }
        }
        return true;
    }
    if (!ExpectTokenString("(")) {
        return false;
    }
    for (int i = 0; i < count; i++) {
        values[i] = ParseFloat();
    }
    return ExpectTokenString(")");
}

bool nuParser::ParseBracedVector(int count, float* values) {
    if (!ExpectTokenString("{")) {
        return false;
    }
    for (int i = 0; i < count; i++) {
        values[i] = ParseFloat();
        if (i < count - 1 && !ExpectTokenString(",")) {
            return false;
        }
    }
    return ExpectTokenString("}");
}

bool nuParser::Parse2DMatrix(int rows, int columns, float* values) {
    if (!ExpectTokenString("(")) {
        return false;
    }
    for (int r = 0; r < rows; r++) {
        if (!Parse1DMatrix(columns, values + static_cast<ptrdiff_t>(r) * columns)) {
            return false;
        }
    }
    return ExpectTokenString(")");
}

bool nuParser::Parse3DMatrix(int layers, int rows, int columns, float* values) {
    if (!ExpectTokenString("(")) {
        return false;
    }
    for (int l = 0; l < layers; l++) {
        if (!Parse2DMatrix(rows, columns, values + static_cast<ptrdiff_t>(l) * rows * columns)) {
            return false;
        }
    }
    return ExpectTokenString(")");
}

const char* nuParser::ParseBracedSectionAsTokens(nuStr& out, int tabs) {
    out.Empty();
    if (!ExpectTokenString("{")) {
        return out.c_str();
    }
    out = "{";
    int depth = 1;
    const bool indent = tabs >= 0;
    nuToken tok;
    while (depth > 0) {
        if (!ReadToken(&tok)) {
            Error("missing closing brace");
            return out.c_str();
        }
        for (int i = 0; i < tok.crossedLines; i++) {
            Parser_AppendText(out, "\r\n");
        }
        if (indent && tok.crossedLines > 0) {
            int count = tok[0] == '}' && tabs > 0 ? tabs - 1 : tabs;
            for (count = std::min(count, MAX_SECTION_TABS); count > 0; count--) {
                Parser_AppendText(out, "\t");
            }
        }
        if (tok.type == TOKEN_PUNCTUATION) {
            if (tok[0] == '{') {
                depth++;
                tabs += indent ? 1 : 0;
            } else if (tok[0] == '}') {
                depth--;
                tabs -= indent ? 1 : 0;
            }
        }
        if (tok.type == TOKEN_STRING) {
            Parser_AppendText(out, "\"");
            Parser_AppendText(out, tok.c_str());
            Parser_AppendText(out, "\"");
        } else {
            Parser_AppendText(out, tok.c_str());
        }
        Parser_AppendText(out, " ");
    }
    return out.c_str();
}

const char* nuParser::ParseBracedSection(nuStr& out, int tabs) {
    if (sourceStack == nullptr) {
        out.Empty();
        return out.c_str();
    }
    return sourceStack->ParseBracedSection(out, tabs);
}
