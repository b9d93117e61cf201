#pragma once
// Pieces shared by the preprocessor's source files. Internal to the text folder.

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "corelib/text/Parser.h"

// A singly linked list of heap tokens that frees what it still holds, so that an error
// which unwinds the operation leaves nothing behind.
class nuParser::TokenList {
public:
    TokenList() = default;
    ~TokenList() { Clear(); }
    TokenList(const TokenList&) = delete;
    TokenList& operator=(const TokenList&) = delete;

    nuToken* Append(const nuToken& token) {
        nuToken* copy = new nuToken(token);
        copy->next = nullptr;
        if (tail != nullptr) {
            tail->next = copy;
        } else {
            head = copy;
        }
        tail = copy;
        count++;
        return copy;
    }
    // Unlinks and frees the token after `token`.
    void RemoveAfter(nuToken* token) {
        nuToken* removed = token->next;
        token->next = removed->next;
        if (tail == removed) {
            tail = token;
        }
        delete removed;
        count--;
    }
    void Clear() {
        while (head != nullptr) {
            nuToken* next = head->next;
            delete head;
            head = next;
        }
        tail = nullptr;
        count = 0;
    }
    // Hands the chain over; the list is empty afterwards.
    nuToken* Release() {
        nuToken* chain = head;
        head = nullptr;
        tail = nullptr;
        count = 0;
        return chain;
    }

    nuToken* head = nullptr;
    nuToken* tail = nullptr;
    int count = 0;
};

// Appends with the buffer at least doubling: nuStr grows to the exact size asked for, so
// joining many pieces one by one would copy the text over and over.
inline void Parser_AppendText(nuStr& out, const char* text) {
    const size_t needed = static_cast<size_t>(out.Length()) + std::strlen(text) + 1;
    const size_t allocated = static_cast<size_t>(out.Allocated());
    if (needed > allocated) {
        size_t size = std::max(needed, allocated * 2);
        if (size > 0x7fffffe0u && needed <= 0x7fffffe0u) {
            size = 0x7fffffe0u;
        }
        out.EnsureCapacity(size);
    }
    out.Append(text);
}

// Counts a nesting level for the lifetime of a scope.
class ParserNesting {
public:
    explicit ParserNesting(int32_t& counter) : counter(counter) { counter++; }
    ~ParserNesting() { counter--; }
    ParserNesting(const ParserNesting&) = delete;
    ParserNesting& operator=(const ParserNesting&) = delete;

private:
    int32_t& counter;
};

inline bool Parser_IsPunctuation(const nuToken& token, const char* text) {
    return token.type == TOKEN_PUNCTUATION && token == text;
}
