#pragma once
// nuStr: the engine's mutable byte string. Texts of up to 19 bytes live in a buffer
// inside the object; longer ones move to a heap block rounded up to 32 bytes, which only
// grows until the string is freed. All lengths are signed 32-bit, and every length that
// comes from the C library is checked against that range under the calling operation's
// name. The class holds bytes: nothing here interprets multi-byte sequences.
//
// The static members below the object's own are the byte-order and case-insensitive
// comparisons, the character tables and the "^" escape grammar that text shown on screen
// uses.

#include <array>
#include <cstddef>
#include <cstdint>

#include "corelib/Defines.h"

class nuCmdArgs;

class nuStr {
public:
    static constexpr int STR_ALLOC_BASE = 20; // inline buffer, terminator included
    static constexpr int STR_ALLOC_GRAN = 32; // heap blocks are multiples of this

    nuStr();
    nuStr(const nuStr& other);
    nuStr(const char* text);
    ~nuStr();

    nuStr& operator=(const nuStr& other);
    nuStr& operator=(const char* text);

    // Plain accessors.
    int Length() const { return length; }
    int Allocated() const { return capacity; }
    const char* c_str() const { return data; }
    operator const char*() const { return data; }
    char operator[](int index) const { return data[index]; }
    char& operator[](int index) { return data[index]; }
    bool IsEmpty() const { return length == 0; }

    // Memory.
    void ReAllocate(size_t amount, bool keepText);
    void EnsureCapacity(size_t amount, bool keepText = true) {
        if (amount > static_cast<size_t>(static_cast<uint32_t>(capacity))) {
            ReAllocate(amount, keepText);
        }
    }
    void FreeData();
    void Empty();

    // Appending and inserting.
    void Append(const char* text);
    void Append(const char* text, int count);
    void Append(const nuStr& text) { Append(text.c_str()); }
    void Append(char c);
    nuStr& operator+=(const char* text) {
        Append(text);
        return *this;
    }
    nuStr& operator+=(const nuStr& text) {
        Append(text.c_str());
        return *this;
    }
    nuStr& operator+=(char c) {
        Append(c);
        return *this;
    }
    void Insert(const char* text, int index);
    void Fill(char c, int count);

    // Extraction; the result is emptied first and the source left alone.
    const char* Mid(int start, int count, nuStr& result) const;
    nuStr MidCopy(int start, int count) const;
    const char* Left(int count, nuStr& result) const { return Mid(0, count, result); }
    const char* Right(int count, nuStr& result) const;

    // Searching.
    int Find(char c, int start = 0, int end = -1) const;
    int Find(const char* text, bool caseSensitive = true, int start = 0, int end = -1) const;
    int FindLast(char c) const;
    bool HasChar(char c) const;
    int CmpPrefix(const char* text) const;
    int IcmpPrefix(const char* text) const;
    int IcmpPrefixPath(const char* text) const;

    // Replacing and case.
    int Replace(const char* oldText, const char* newText);
    void ReplaceChar(char oldChar, char newChar);
    void ReplaceChars(const char* set, char newChar);
    void ToLower();
    void ToUpper();

    // Stripping, in place.
    void StripLeadingChar(char c);
    int StripTrailingChar(char c);
    int StripTrailingWhitespace();
    void StripLeading(const char* text);
    bool StripLeadingOnce(const char* text);
    void StripTrailing(const char* text);
    bool StripTrailingOnce(const char* text);
    void StripQuotes();
    void StripLooseQuotes();
    void StripUntilChar(char c);
    void StripUnprintable();
    void StripToIdentifier();

    // Comparison of whole strings.
    int Cmp(const char* text) const { return Cmp(data, text); }
    int Icmp(const char* text) const { return Icmp(data, text); }
    friend bool operator==(const nuStr& a, const nuStr& b) { return Cmp(a.data, b.data) == 0; }
    friend bool operator==(const nuStr& a, const char* b) { return Cmp(a.data, b) == 0; }
    friend bool operator!=(const nuStr& a, const nuStr& b) { return !(a == b); }
    friend bool operator!=(const nuStr& a, const char* b) { return !(a == b); }
    friend nuStr operator+(const nuStr& a, const char* b) {
        nuStr result(a);
        result.Append(b);
        return result;
    }
    friend nuStr operator+(const nuStr& a, const nuStr& b) { return a + b.c_str(); }

    // Static comparisons: bytes compared unsigned, results -1, 0 or 1. The case-insensitive
    // forms fold only 'A'-'Z'; the path forms also take '\' as '/' and sort a path that
    // goes on into a folder before one that ends where the two part. A negative count
    // places no bound.
    static int Cmp(const char* a, const char* b);
    static int Cmpn(const char* a, const char* b, int n);
    static int Icmp(const char* a, const char* b);
    static int Icmpn(const char* a, const char* b, int n);
    static int IcmpPath(const char* a, const char* b);
    static int IcmpnPath(const char* a, const char* b, int n);

    // First index in start..end holding c, or -1; end -1 means the text's last byte.
    static int FindChar(const char* text, char c, int start = 0, int end = -1);
    // First index in start..end - length of find where all of find matches, or -1; end -1
    // means the text's length.
    static int FindText(const char* text, const char* find, bool caseSensitive = true, int start = 0,
                        int end = -1);

    // Character tables (indexed by an unsigned byte): the case pairs of the Windows-1250
    // code page, 0 for bytes that are no letter; printable bytes marked 1.
    static const std::array<byte, 256> LowerCaseTable;
    static const std::array<byte, 256> UpperCaseTable;
    static const std::array<byte, 256> PrintableTable;

    // Escapes: kinds are bit values, 1 meaning "no escape".
    enum {
        ESCAPE_NONE = 1,
        ESCAPE_COLOR_MARK = 2, // "^+", "^-" and "^c" RGB
        ESCAPE_COLOR = 4,      // "^0" to "^9" and "^:"
        ESCAPE_ICON = 8,       // "^i" and three code bytes
        ESCAPE_MARKER = 16,    // "^n" and one byte, "^r"
        ESCAPE_ALL = 30,
    };
    // Length of the escape at the start of text (0 when none), and its kind when asked.
    static int ClassifyEscape(const char* text, int* kind = nullptr);
    // Removes, in place, every escape whose kind is in mask; returns text.
    static char* StripEscapeKinds(char* text, int mask);

    // Class-wide hooks: strings keep no global statistics, so these do nothing.
    static void InitMemory() {}
    static void ShutdownMemory() {}
    static void ShowMemoryUsage_f(const nuCmdArgs& args);

private:
    // The lexer's token appends bytes without terminating after each one.
    friend class nuToken;

    void Init();
    // Where `text` points into this string's own buffer, its offset there; else -1.
    ptrdiff_t OffsetOf(const char* text) const;
    // Moves the bytes from `from` (terminator included) to the start of the text.
    void DropLeading(int count);

    int length;
    char* data;
    int capacity;
    char inlineBuffer[STR_ALLOC_BASE];
};
