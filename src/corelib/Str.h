#pragma once
// nuStr: the engine's mutable byte string. Texts of up to 19 bytes live in a buffer
// inside the object; longer ones move to a heap block rounded up to 32 bytes, which only
// grows until the string is freed. All lengths are signed 32-bit, and every length that
// comes from the C library is checked against that range under the calling operation's
// name. The class holds bytes: nothing here interprets multi-byte sequences.
//
// The static members below the object's own are the byte-order and case-insensitive
// comparisons, the character tables, the "^" escape grammar that text shown on screen
// uses, and the bounded formatting into fixed buffers; the free Str_ functions at the end
// format into rotating static buffers.

#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "corelib/Defines.h"

class nuCmdArgs;
class nuStr;
class nuVec4;
template <typename type>
class nuList;
typedef nuList<nuStr> nuStrList;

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
    // The last colour escape of the text ("^+", "^-", "^0"-"^9", "^:" or "^c" RGB), or an
    // empty string when there is none or a "^r" follows it.
    nuStr LastColorEscape() const;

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
    int Cmp(const char* text) const { return Cmp(Text(), text); }
    int Icmp(const char* text) const { return Icmp(Text(), text); }
    friend bool operator==(const nuStr& a, const nuStr& b) { return Cmp(a.Text(), b.Text()) == 0; }
    friend bool operator==(const nuStr& a, const char* b) { return Cmp(a.Text(), b) == 0; }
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
    // As Icmp, skipping every escape of the "^" grammar in either text.
    static int IcmpNoColor(const char* a, const char* b);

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

    // Predicates. The character classes go by the tables above; the suffix test folds
    // only 'A'-'Z'.
    static bool HasSuffixNoCase(const char* text, const char* suffix);
    // An optional '-', then digits with at most one '.', at least one digit.
    static bool IsNumeric(const char* text);
    static bool CharIsLower(int c);
    static bool CharIsUpper(int c);
    static bool CharIsPrintable(int c);
    // 0 to 15 for a hexadecimal digit of either case, -1 for anything else.
    static int HexDigitValue(int c);
    static bool HasLower(const char* text);
    static bool HasUpper(const char* text);
    // Whether some byte of `set` occurs in the string.
    static bool HasAnyChar(const nuStr& string, const char* set);

    // Matching and splitting.
    // True when `filter` matches the beginning of `name`: '*' skips to the first
    // occurrence of the literal run after it, '?' takes any byte, "[a-z]" a byte from a
    // set, "[[" and "]]" stand for literal brackets.
    static bool MatchWildcard(const char* filter, const char* name, bool caseSensitive);
    // Replaces the contents of `list` with the pieces of `source` between delimiters; a
    // piece between two `group` bytes is taken whole, delimiters and all.
    static void Split(const char* source, nuStrList& list, char delimiter, char group);
    void SplitSelf(nuStrList& list, char delimiter, char group) const;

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

    // Paths. '/' and '\' both separate folders unless a member says otherwise; none of
    // these fails. The extension members look for the last '.' anywhere in the string,
    // folder names included, as the engine's paths have always been read.
    void AppendPath(const char* text);
    void BackSlashesToSlashes();
    void SlashesToBackSlashes();
    void PrefixIfRelative(const char* prefix);
    void SetFileExtension(const char* ext);
    void SetDefaultExtension(const char* ext);
    void StripFileExtension();
    void StripAbsoluteFileExtension();
    void StripFilename();
    void StripPath();
    void ExtractFilePath(nuStr& dest) const;
    void ExtractFileName(nuStr& dest) const;
    void ExtractFileBase(nuStr& dest) const;
    void ExtractFileExtension(nuStr& dest) const;
    void LowerPathStripExtension();
    // A 10-bit hash of the lower-cased path up to its first '.', '\' counted as '/'.
    int FileNameHash() const;
    static void CopyLowerPathBeforeDot(const char* text, nuStr& result);

    // Formatting into fixed buffers. Every form terminates the buffer; the overflow
    // warnings name the function and the text is cut.
    static void Copynz(char* dest, const char* src, int destSize);
    static void Append(char* dest, int size, const char* src);
    static int snPrintf(char* dest, int size, const char* fmt, ...) NU_PRINTF_FORMAT(3, 4);
    // As snPrintf, but -1 and no warning when the text did not fit.
    static int vsnPrintf(char* dest, int size, const char* fmt, va_list args);

    // Formatting into strings: the text is built in a 32000-byte buffer on the stack;
    // the count, or -1 when it did not fit (the cut text is still assigned).
    static int Format(nuStr& string, const char* fmt, ...) NU_PRINTF_FORMAT(2, 3);
    static int VFormat(nuStr& string, const char* fmt, va_list args);

    // Number formatters. FloatArrayToString prints into the next of four rotating static
    // buffers (main thread only) and trims trailing zeros when precision is above 0; the
    // first value is always printed. FormatNumber groups thousands with ',' and pads to 11.
    static const char* FloatArrayToString(const float* values, int count, int precision);
    static nuStr FormatNumber(int value);

    // Sizes and rates: measure 0 is bytes ("B" ... "GB"), 1 bytes per second ("B/s" ...
    // "GB/s"). The string becomes the scaled value, a space and the unit's name; with a
    // measure or unit outside those the value is printed unscaled and without a name.
    enum { MEASURE_SIZE = 0, MEASURE_BANDWIDTH = 1 };
    int FormatBestUnit(const char* format, float value, int measure);
    int FormatUnit(const char* format, float value, int unit, int measure);

    // amount rounded up to a multiple of granularity, refused (false) when either is 0 or
    // the result would pass the 32-bit signed range.
    static bool RoundAllocationSize(size_t amount, size_t granularity, int& out);
    // Colours. The palette has PALETTE_SIZE entries; "^1"-"^9" and "^:" select 1-10, "^0"
    // and "^r" reset, "^c" and three digits give ninths of red, green and blue.
    static constexpr int PALETTE_SIZE = 37;
    // Length of the colour escape at the start of text (0 when none); the colour and the
    // reset flag are stored when asked for.
    static int ParseColorEscape(const char* text, nuVec4* color = nullptr, bool* reset = nullptr);
    // Palette entry by number (0-36) or by escape byte ('0'-'9', ':', letters); white otherwise.
    static const nuVec4& ColorForIndex(int index);
    // Removes, in place, every escape ParseColorEscape accepts; returns text.
    static char* RemoveColors(char* text);
    // Bytes of text outside escapes.
    static int LengthWithoutColors(const char* text);

    // Icon codes: the three-byte codes of "^i" escapes that name a registered icon. The
    // registry belongs to the main thread.
    static void RegisterIconCode(const char* text);
    static bool IsIconCode(const char* text);
    static void ClearIconCodes();

    // Class-wide hooks: strings keep no global statistics, so these do nothing.
    static void InitMemory() {}
    static void ShutdownMemory() {}
    static void ShowMemoryUsage_f(const nuCmdArgs& args);

private:
    // The lexer's token appends bytes without terminating after each one.
    friend class nuToken;

    void Init();
    // The text to read: "" in the zeroed state, whose data is null.
    const char* Text() const { return data != nullptr ? data : ""; }
    // Where `text` points into this string's own buffer, its offset there; else -1.
    ptrdiff_t OffsetOf(const char* text) const;
    // Moves the bytes from `from` (terminator included) to the start of the text.
    void DropLeading(int count);

    int length;
    char* data;
    int capacity;
    char inlineBuffer[STR_ALLOC_BASE];
};

// The C library's bounded formatting with count passed through: its result, -1 for a
// negative one. The only terminator is the one the C library writes.
int Str_VFormatRaw(char* dest, size_t count, const char* fmt, va_list args);

// printf into the next of eight rotating 16384-byte static buffers, cut silently at 16383
// bytes. The text stays valid until eight more calls; main thread only.
char* Str_TempFormat(const char* fmt, ...) NU_PRINTF_FORMAT(1, 2);

// The operating system's message for an error code, in the next of four rotating 256-byte
// buffers; a code without a message leaves that buffer as it was. Main thread only.
const char* Str_SystemErrorText(int code);
