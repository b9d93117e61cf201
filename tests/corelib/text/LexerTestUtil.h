#pragma once
// Helpers shared by the lexer tests: reading a whole text into plain token records.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "corelib/text/BinaryLexer.h"
#include "corelib/text/Lexer.h"

struct TokenRecord {
    std::string text;
    int type = 0;
    int subtype = 0;

    bool operator==(const TokenRecord& other) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const TokenRecord& t) {
    return os << "{'" << t.text << "', type " << t.type << ", subtype 0x" << std::hex << t.subtype << std::dec
              << "}";
}

inline TokenRecord Record(const nuToken& token) {
    return TokenRecord{std::string(token.c_str(), static_cast<size_t>(token.Length())), token.type,
                       token.subtype};
}

// Every token of the text, read until ReadToken fails.
inline std::vector<TokenRecord> LexAll(const std::string& text, int flags = 0) {
    nuLexer lexer(text.c_str(), static_cast<int>(text.size()), "test", flags);
    std::vector<TokenRecord> tokens;
    nuToken token;
    while (lexer.ReadToken(&token)) {
        tokens.push_back(Record(token));
    }
    return tokens;
}

// Just the texts.
inline std::vector<std::string> LexTexts(const std::string& text, int flags = 0) {
    std::vector<std::string> texts;
    for (const TokenRecord& t : LexAll(text, flags)) {
        texts.push_back(t.text);
    }
    return texts;
}
