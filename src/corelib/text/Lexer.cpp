// The text lexer: loading, whitespace and comments, the five token readers, number
// values, punctuation tables and the lexer's messages.
//
// Every byte is read through nuLexer::Char, which gives 0 at the end of the text, and
// the end of the text is the first zero byte or the given length, whichever comes first.
// So a reader that runs off a malformed text stops where the text does, and EndOfFile
// agrees with the readers about where that is.

#include "corelib/text/Lexer.h"

#include <array>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <limits>
#include <vector>

#include "corelib/Heap.h"
#include "corelib/Lib.h"
#include "corelib/text/LexerOps.h"
#include "engine/FileSystem.h"

namespace {

// The default punctuation table; identifiers count up from 1 in table order.
const punctDef_t defaultPunctuations[] = {
    {">>=", P_RSHIFT_ASSIGN},
    {"<<=", P_LSHIFT_ASSIGN},
    {"...", P_PARMS},
    {"##", P_PRECOMPMERGE},
    {"&&", P_LOGIC_AND},
    {"||", P_LOGIC_OR},
    {">=", P_LOGIC_GEQ},
    {"<=", P_LOGIC_LEQ},
    {"==", P_LOGIC_EQ},
    {"!=", P_LOGIC_UNEQ},
    {"*=", P_MUL_ASSIGN},
    {"/=", P_DIV_ASSIGN},
    {"%=", P_MOD_ASSIGN},
    {"+=", P_ADD_ASSIGN},
    {"-=", P_SUB_ASSIGN},
    {"++", P_INC},
    {"--", P_DEC},
    {"&=", P_BIN_AND_ASSIGN},
    {"|=", P_BIN_OR_ASSIGN},
    {"^=", P_BIN_XOR_ASSIGN},
    {">>", P_RSHIFT},
    {"<<", P_LSHIFT},
    {"->", P_POINTERREF},
    {"::", P_CPP1},
    {".*", P_CPP2},
    {"*", P_MUL},
    {"/", P_DIV},
    {"%", P_MOD},
    {"+", P_ADD},
    {"-", P_SUB},
    {"=", P_ASSIGN},
    {"&", P_BIN_AND},
    {"|", P_BIN_OR},
    {"^", P_BIN_XOR},
    {"~", P_BIN_NOT},
    {"!", P_LOGIC_NOT},
    {">", P_LOGIC_GREATER},
    {"<", P_LOGIC_LESS},
    {".", P_REF},
    {",", P_COMMA},
    {";", P_SEMICOLON},
    {":", P_COLON},
    {"?", P_QUESTIONMARK},
    {"(", P_PARENTHESESOPEN},
    {")", P_PARENTHESESCLOSE},
    {"{", P_BRACEOPEN},
    {"}", P_BRACECLOSE},
    {"[", P_SQBRACKETOPEN},
    {"]", P_SQBRACKETCLOSE},
    {"\\", P_BACKSLASH},
    {"#", P_PRECOMP},
    {"$", P_DOLLAR},
    {"\xA1", P_INVERTED_PLING},
    {"\xBF", P_INVERTED_QUERY},
    {nullptr, 0},
};

// Character classes of the name reader.
enum : unsigned char { CHAR_LETTER = 1, CHAR_DIGIT = 2 };

constexpr std::array<unsigned char, 256> BuildCharClasses() {
    std::array<unsigned char, 256> classes{};
    for (int c = 'A'; c <= 'Z'; c++) {
        classes[c] = CHAR_LETTER;
    }
    for (int c = 'a'; c <= 'z'; c++) {
        classes[c] = CHAR_LETTER;
    }
    for (int c = '0'; c <= '9'; c++) {
        classes[c] = CHAR_DIGIT;
    }
    // The letters of the Windows-1252 code page above 0x7F.
    const int singles[] = {0x8A, 0x9A, 0xA3, 0xA5, 0xAF, 0xB3, 0xB9};
    for (int c : singles) {
        classes[c] = CHAR_LETTER;
    }
    const int ranges[][2] = {{0x8C, 0x8F}, {0x9C, 0x9F}, {0xBF, 0xD6}, {0xD8, 0xF6}, {0xF8, 0xFF}};
    for (const auto& range : ranges) {
        for (int c = range[0]; c <= range[1]; c++) {
            classes[c] = CHAR_LETTER;
        }
    }
    return classes;
}

constexpr std::array<unsigned char, 256> charClasses = BuildCharClasses();

inline bool IsLetter(char c) {
    return charClasses[static_cast<unsigned char>(c)] == CHAR_LETTER;
}

inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

inline bool IsAsciiAlnum(char c) {
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline bool IsNameChar(char c) {
    return charClasses[static_cast<unsigned char>(c)] != 0 || c == '_';
}

// Each chain holds the entries that share a first byte, longest text first and, among
// equally long ones, in table order; so the first full match is the longest one.
void BuildChains(const punctDef_t* table, int* first, int* next) {
    for (int i = 0; i < 256; i++) {
        first[i] = -1;
    }
    for (int i = 0; table[i].p != nullptr; i++) {
        next[i] = -1;
    }
    for (int i = 0; table[i].p != nullptr; i++) {
        const unsigned char c = static_cast<unsigned char>(table[i].p[0]);
        const size_t len = std::strlen(table[i].p);
        int* link = &first[c];
        while (*link >= 0 && std::strlen(table[*link].p) >= len) {
            link = &next[*link];
        }
        next[i] = *link;
        *link = i;
    }
}

struct DefaultChains {
    int first[256];
    int next[sizeof(defaultPunctuations) / sizeof(defaultPunctuations[0])];
    DefaultChains() { BuildChains(defaultPunctuations, first, next); }
};

// Built once, by the first lexer, and never released.
DefaultChains& GetDefaultChains() {
    static DefaultChains chains;
    return chains;
}

char lexerBaseFolder[256];

} // namespace

const punctDef_t* Lexer_DefaultPunctuations() {
    return defaultPunctuations;
}

float Lexer_DoubleToFloat(double v) {
    if (v > std::numeric_limits<float>::max()) {
        return std::numeric_limits<float>::infinity();
    }
    if (v < -std::numeric_limits<float>::max()) {
        return -std::numeric_limits<float>::infinity();
    }
    return static_cast<float>(v);
}

uint32_t Lexer_FloatToIntBits(float f) {
    if (!(f >= -2147483648.0f && f < 2147483648.0f)) {
        return 0x80000000u;
    }
    return static_cast<uint32_t>(static_cast<int32_t>(f));
}

//
// Tokens
//

void nuToken::GrowUnterminated() {
    // Doubling keeps a long token linear to build; the text may hold zero bytes from
    // escapes, so the copy goes by length rather than by terminator.
    const size_t wanted = static_cast<size_t>(length) + 2;
    size_t size = static_cast<size_t>(capacity) * 2;
    if (size < wanted) {
        size = wanted;
    }
    size = (size + STR_ALLOC_GRAN - 1) / STR_ALLOC_GRAN * STR_ALLOC_GRAN;
    if (size > 0x7fffffe0u) {
        size = 0x7fffffe0u;
        if (size < wanted) {
            nuLib::SizeToInt(wanted * 2, "nuToken::AppendUnterminated");
        }
    }
    char* block = new char[size];
    std::memcpy(block, data, static_cast<size_t>(length));
    if (data != inlineBuffer) {
        delete[] data;
    }
    data = block;
    capacity = static_cast<int>(size);
}

void nuToken::ComputeNumberValue() {
    intValue = 0;
    floatValue = 0.0;
    const char* p = c_str();

    if (subtype & NUM_FLOAT) {
        if (subtype & NUM_INFINITE) {
            floatValue = std::numeric_limits<double>::infinity();
        } else if (subtype & NUM_INDEFINITE) {
            const uint64_t bits = 0xFFF8000000000000ull;
            std::memcpy(&floatValue, &bits, sizeof(bits));
        } else if (subtype & NUM_NAN) {
            const uint64_t bits = 0x7FF8000000000000ull;
            std::memcpy(&floatValue, &bits, sizeof(bits));
        } else {
            double v = 0.0;
            while (IsDigit(*p)) {
                v = v * 10.0 + (*p++ - '0');
            }
            if (*p == '.') {
                p++;
                double m = 0.1;
                while (IsDigit(*p)) {
                    v += (*p++ - '0') * m;
                    m *= 0.1;
                }
            }
            if (*p == 'e') {
                p++;
                const bool divide = *p == '-';
                if (*p == '-' || *p == '+') {
                    p++;
                }
                // Past a few hundred the power is infinite anyway; capping the exponent
                // keeps both the counter and the loop bounded.
                int e = 0;
                while (IsDigit(*p)) {
                    if (e < 100000) {
                        e = e * 10 + (*p - '0');
                    }
                    p++;
                }
                double power = 1.0;
                int k = 0;
                while (k < e - 7 && !std::isinf(power)) {
                    for (int i = 0; i < 8; i++) {
                        power *= 10.0;
                    }
                    k += 8;
                }
                while (k < e && !std::isinf(power)) {
                    power *= 10.0;
                    k++;
                }
                v = divide ? v / power : v * power;
            }
            floatValue = v;
        }
        intValue = Lexer_FloatToIntBits(Lexer_DoubleToFloat(floatValue));
    } else if (subtype & NUM_DECIMAL) {
        uint32_t v = 0;
        while (IsDigit(*p)) {
            v = v * 10u + static_cast<uint32_t>(*p++ - '0');
        }
        intValue = v;
        floatValue = v;
    } else if (subtype & NUM_IP_ADDRESS) {
        // Each group is padded on the right to three digits: 1.2.3.4 is 100200300400,
        // taken modulo 2^32. The port is not part of the value.
        uint32_t v = 0;
        int groupDigits = 0;
        for (;; p++) {
            if (IsDigit(*p)) {
                v = v * 10u + static_cast<uint32_t>(*p - '0');
                groupDigits++;
                continue;
            }
            for (; groupDigits < 3; groupDigits++) {
                v *= 10u;
            }
            groupDigits = 0;
            if (*p != '.') {
                break;
            }
        }
        intValue = v;
        floatValue = v;
    } else if (subtype & NUM_OCTAL) {
        uint32_t v = 0;
        if (*p != '\0') {
            p++;
        }
        for (; *p >= '0' && *p <= '7'; p++) {
            v = v * 8u + static_cast<uint32_t>(*p - '0');
        }
        intValue = v;
        floatValue = v;
    } else if (subtype & NUM_HEX) {
        uint32_t v = 0;
        if (*p != '\0') {
            p++;
        }
        if (*p != '\0') {
            p++;
        }
        for (int d; (d = nuStr::HexDigitValue(*p)) >= 0; p++) {
            v = v * 16u + static_cast<uint32_t>(d);
        }
        intValue = v;
        floatValue = v;
    } else if (subtype & NUM_BINARY) {
        uint32_t v = 0;
        if (*p != '\0') {
            p++;
        }
        if (*p != '\0') {
            p++;
        }
        for (; *p == '0' || *p == '1'; p++) {
            v = v * 2u + static_cast<uint32_t>(*p - '0');
        }
        intValue = v;
        floatValue = v;
    }
    subtype |= NUM_VALUES_VALID;
}

//
// Construction, loading and release
//

void nuLexer::Init(int newFlags) {
    next = nullptr;
    loaded = false;
    allocated = false;
    buffer = nullptr;
    script_p = nullptr;
    end_p = nullptr;
    lastScript_p = nullptr;
    whiteSpaceStart_p = nullptr;
    whiteSpaceEnd_p = nullptr;
    fileTime = 0;
    length = 0;
    line = 0;
    lastline = 0;
    tokenAvailable = false;
    flags = newFlags;
    punctuations = nullptr;
    punctuationTable = nullptr;
    nextPunctuation = nullptr;
    ownPunctuationTables = false;
    hadError = false;
    binaryFile = nullptr;
    SetPunctuations(nullptr);
}

nuLexer::nuLexer() {
    Init(0);
}

nuLexer::nuLexer(int newFlags) {
    Init(newFlags);
}

nuLexer::nuLexer(const char* name, int newFlags, bool OSPath) {
    Init(newFlags);
    LoadFile(name, OSPath);
}

nuLexer::nuLexer(const char* ptr, int len, const char* name, int newFlags) {
    Init(newFlags);
    LoadMemory(ptr, len, name, 1);
}

nuLexer::~nuLexer() {
    FreeSource();
    if (ownPunctuationTables) {
        delete[] punctuationTable;
        delete[] nextPunctuation;
    }
}

void nuLexer::SetBaseFolder(const char* path) {
    nuStr::snPrintf(lexerBaseFolder, sizeof(lexerBaseFolder), "%s", path != nullptr ? path : "");
}

const char* nuLexer::GetBaseFolder() {
    return lexerBaseFolder;
}

int nuLexer::LoadFile(const char* name, bool OSPath) {
    if (loaded) {
        nuLib::Error("nuLexer::LoadFile: another script already loaded");
        return 0;
    }
    if (name == nullptr) {
        return 0;
    }
    nuStr pathname;
    if (!OSPath && lexerBaseFolder[0] != '\0') {
        pathname = lexerBaseFolder;
        pathname += "/";
        pathname += name;
    } else {
        pathname = name;
    }

    nuFileSystem* fileSystem = nuLib::hostFileSystem;
    if (fileSystem == nullptr) {
        return 0;
    }
    nuFile* fp = OSPath ? fileSystem->OpenExplicitFileRead(pathname)
                        : fileSystem->OpenFileReadSearch3(pathname, 1, nullptr);
    if (fp == nullptr) {
        return 0;
    }
    const int len = fp->Length();
    if (len < 0 || len == 0x7FFFFFFF) {
        fileSystem->CloseFile(fp);
        nuLib::Warning("nuLexer::LoadFile: invalid length %d for '%s'", len, pathname.c_str());
        return 0;
    }
    char* text = static_cast<char*>(Mem_Alloc(static_cast<size_t>(len) + 1));
    if (text == nullptr) {
        fileSystem->CloseFile(fp);
        nuLib::FatalError("Memory system failure : out of memory");
        return 0;
    }
    const int read = fp->Read(text, len);
    if (read != len) {
        fileSystem->CloseFile(fp);
        Mem_Free(text);
        nuLib::Warning("nuLexer::LoadFile: short read for '%s' (read %d of %d bytes)", pathname.c_str(), read,
                       len);
        return 0;
    }
    text[len] = '\0';
    fileTime = fp->Timestamp();
    filename = fp->GetFullPath();
    fileSystem->CloseFile(fp);

    buffer = text;
    allocated = true;
    length = len;
    script_p = lastScript_p = buffer;
    end_p = buffer + std::strlen(buffer);
    whiteSpaceStart_p = whiteSpaceEnd_p = nullptr;
    line = lastline = 1;
    tokenAvailable = false;
    loaded = true;

    if (flags & LEXF_BINARY_WRITE) {
        OpenBinaryOutput(pathname, OSPath);
    }
    return 1;
}

int nuLexer::LoadMemory(const char* ptr, int len, const char* name, int startLine) {
    if (loaded) {
        nuLib::Error("nuLexer::LoadMemory: another script already loaded");
        return 0;
    }
    if (len < 0 || (ptr == nullptr && len != 0)) {
        nuLib::Warning("nuLexer::LoadMemory: invalid length %d for '%s'", len, name != nullptr ? name : "");
        return 0;
    }
    filename = name != nullptr ? name : "";
    buffer = ptr != nullptr ? ptr : "";
    allocated = false;
    length = len;
    script_p = lastScript_p = buffer;
    // The text ends at its length or at a zero byte inside it, whichever is first; the
    // byte after the length is never read.
    const void* zero = std::memchr(buffer, 0, static_cast<size_t>(len));
    end_p = zero != nullptr ? static_cast<const char*>(zero) : buffer + len;
    whiteSpaceStart_p = whiteSpaceEnd_p = nullptr;
    line = lastline = startLine;
    fileTime = 0;
    tokenAvailable = false;
    loaded = true;
    return 1;
}

void nuLexer::FreeSource() {
    if (allocated) {
        Mem_Free(const_cast<char*>(buffer));
    }
    allocated = false;
    buffer = nullptr;
    script_p = lastScript_p = end_p = nullptr;
    whiteSpaceStart_p = whiteSpaceEnd_p = nullptr;
    length = 0;
    if (ownPunctuationTables) {
        // The caller installs its table again before the next read; until it does, the
        // lexer reads with the default one.
        delete[] punctuationTable;
        delete[] nextPunctuation;
        punctuationTable = nullptr;
        nextPunctuation = nullptr;
        ownPunctuationTables = false;
        SetPunctuations(nullptr);
    }
    if (binaryFile != nullptr) {
        if (nuLib::hostFileSystem != nullptr) {
            nuLib::hostFileSystem->CloseFile(binaryFile);
        }
        binaryFile = nullptr;
    }
    tokenAvailable = false;
    putBackToken.ClearText();
    loaded = false;
}

void nuLexer::Reset() {
    script_p = lastScript_p = buffer;
    whiteSpaceStart_p = whiteSpaceEnd_p = nullptr;
    line = lastline = 1;
    tokenAvailable = false;
    putBackToken.ClearText();
}

void nuLexer::SetPunctuations(const punctDef_t* p) {
    if (p == nullptr || p == defaultPunctuations) {
        if (ownPunctuationTables) {
            delete[] punctuationTable;
            delete[] nextPunctuation;
            ownPunctuationTables = false;
        }
        punctuations = defaultPunctuations;
    } else {
        punctuations = p;
    }
    BuildPunctuationTables();
}

void nuLexer::BuildPunctuationTables() {
    if (punctuations == defaultPunctuations) {
        DefaultChains& chains = GetDefaultChains();
        punctuationTable = chains.first;
        nextPunctuation = chains.next;
        return;
    }
    int count = 0;
    while (punctuations[count].p != nullptr) {
        count++;
    }
    if (!ownPunctuationTables) {
        punctuationTable = new int[256];
        nextPunctuation = nullptr;
        ownPunctuationTables = true;
    }
    delete[] nextPunctuation;
    nextPunctuation = new int[count > 0 ? count : 1];
    BuildChains(punctuations, punctuationTable, nextPunctuation);
}

void nuLexer::OpenBinaryOutput(const char* path, bool OSPath) {
    nuFileSystem* fileSystem = nuLib::hostFileSystem;
    if (fileSystem == nullptr) {
        return;
    }
    nuStr streamName(path);
    streamName += "c";
    binaryFile = OSPath ? fileSystem->OpenExplicitFileWrite(streamName)
                        : fileSystem->OpenFileWrite(streamName, "fs_savepath");
}

//
// Messages
//

void nuLexer::Error(const char* fmt, ...) {
    hadError = true;
    if (flags & LEXF_NO_ERRORS) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, fmt);
    nuStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    if (flags & LEXF_NO_FATAL_ERRORS) {
        nuLib::Warning("file %s, line %d: %s", filename.c_str(), line, text);
    } else {
        nuLib::Error("file %s, line %d: %s", filename.c_str(), line, text);
    }
}

void nuLexer::Warning(const char* fmt, ...) {
    if (flags & LEXF_NO_WARNINGS) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, fmt);
    nuStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    nuLib::Warning("file %s, line %d: %s", filename.c_str(), line, text);
}

//
// Readers
//

int nuLexer::ReadWhiteSpace() {
    for (;;) {
        char c;
        while ((c = Char(script_p)) != '\0' && static_cast<unsigned char>(c) <= ' ') {
            if (c == '\n') {
                line++;
            }
            script_p++;
        }
        if (c == '\0') {
            return 0;
        }
        if (c != '/') {
            return 1;
        }
        const char c1 = Char(script_p + 1);
        if (c1 == '/') {
            script_p += 2;
            while ((c = Char(script_p)) != '\n') {
                if (c == '\0') {
                    return 0;
                }
                script_p++;
            }
            line++;
            script_p++;
        } else if (c1 == '*') {
            // The search for the closing "*/" starts after the opening "/*", so "/*/"
            // does not close itself.
            script_p += 2;
            for (;;) {
                c = Char(script_p);
                if (c == '\0') {
                    return 0;
                }
                if (c == '*' && Char(script_p + 1) == '/') {
                    script_p += 2;
                    break;
                }
                if (c == '\n') {
                    line++;
                } else if (c == '/' && Char(script_p + 1) == '*') {
                    Warning("nested comment");
                }
                script_p++;
            }
        } else {
            return 1;
        }
    }
}

int nuLexer::ReadEscapeCharacter(char* ch) {
    // Values are kept from growing without bound; anything past 255 is cut to 255.
    constexpr int cap = 0x10000;
    script_p++; // the backslash
    int val = 0;
    const char c = Char(script_p);
    switch (c) {
    case '\\':
        val = '\\';
        break;
    case 'n':
        val = '\n';
        break;
    case 'r':
        val = '\r';
        break;
    case 't':
        val = '\t';
        break;
    case 'v':
        val = '\v';
        break;
    case 'b':
        val = '\b';
        break;
    case 'f':
        val = '\f';
        break;
    case 'a':
        val = '\a';
        break;
    case '\'':
        val = '\'';
        break;
    case '\"':
        val = '\"';
        break;
    case '\?':
        val = '\?';
        break;
    case 'x':
        // Every letter counts from 10, as the format has always read it.
        for (script_p++;; script_p++) {
            const char d = Char(script_p);
            int digit;
            if (d >= '0' && d <= '9') {
                digit = d - '0';
            } else if (d >= 'A' && d <= 'Z') {
                digit = d - 'A' + 10;
            } else if (d >= 'a' && d <= 'z') {
                digit = d - 'a' + 10;
            } else {
                break;
            }
            val = val < cap ? val * 16 + digit : cap;
        }
        script_p--;
        break;
    default:
        // A decimal character code, or an unknown escape whose character is then read
        // again as ordinary text.
        if (!IsDigit(c)) {
            Error("unknown escape char");
        }
        for (; IsDigit(Char(script_p)); script_p++) {
            val = val < cap ? val * 10 + (*script_p - '0') : cap;
        }
        script_p--;
        break;
    }
    if (val > 0xFF) {
        Warning("too large value in escape character");
        val = 0xFF;
    }
    script_p++;
    *ch = static_cast<char>(val);
    return 1;
}

int nuLexer::ReadString(nuToken* token, int quote) {
    token->type = quote == '\"' ? TOKEN_STRING : TOKEN_LITERAL;
    script_p++; // the opening quote

    for (;;) {
        const char c = Char(script_p);
        if (c == '\\' && !(flags & LEXF_NO_STRING_ESCAPES)) {
            char ch;
            ReadEscapeCharacter(&ch);
            token->AppendUnterminated(ch);
            continue;
        }
        if (c == quote) {
            script_p++;
            if ((flags & LEXF_NO_STRING_CONCAT) &&
                (!(flags & LEXF_ALLOW_BACKSLASH_CONCAT) || quote != '\"')) {
                break;
            }
            const char* afterQuote = script_p;
            const int afterQuoteLine = line;
            if (!ReadWhiteSpace()) {
                script_p = afterQuote;
                line = afterQuoteLine;
                break;
            }
            if (flags & LEXF_NO_STRING_CONCAT) {
                if (*script_p != '\\') {
                    script_p = afterQuote;
                    line = afterQuoteLine;
                    break;
                }
                script_p++;
                if (!ReadWhiteSpace() || *script_p != quote) {
                    token->TerminateText();
                    Error("expecting string after '' terminated line");
                    return 0;
                }
            }
            if (*script_p != quote) {
                script_p = afterQuote;
                line = afterQuoteLine;
                break;
            }
            script_p++;
            continue;
        }
        if (c == '\0') {
            token->TerminateText();
            Error("missing trailing quote");
            return 0;
        }
        if (c == '\n') {
            token->TerminateText();
            Error("newline inside string");
            return 0;
        }
        token->AppendUnterminated(c);
        script_p++;
    }
    token->TerminateText();

    if (token->type == TOKEN_LITERAL) {
        if (!(flags & LEXF_ALLOW_MULTICHAR_LITERALS) && token->Length() != 1) {
            Warning("literal is not one character long");
        }
        token->subtype = static_cast<unsigned char>((*token)[0]);
    } else {
        token->subtype = token->Length();
    }
    return 1;
}

int nuLexer::ReadName(nuToken* token) {
    token->type = TOKEN_NAME;
    const bool dash = (flags & LEXF_ONLY_STRINGS) != 0;
    const bool path = (flags & LEXF_ALLOW_PATH_NAMES) != 0;
    auto continues = [dash, path](char c) {
        return IsNameChar(c) || (dash && c == '-') ||
               (path && (c == '/' || c == '\\' || c == ':' || c == '.'));
    };
    // With LEXF_ONLY_STRINGS a name can start with any byte; one that could not go on
    // a name ("{", or "." without path names) stands alone, as its punctuation would.
    char c = *script_p;
    const bool alone = !continues(c);
    token->AppendUnterminated(c);
    script_p++;
    if (!alone) {
        while (continues(c = Char(script_p))) {
            token->AppendUnterminated(c);
            script_p++;
        }
    }
    token->TerminateText();
    token->subtype = token->Length();
    return 1;
}

int nuLexer::ReadNumber(nuToken* token) {
    token->type = TOKEN_NUMBER;
    token->subtype = 0;
    token->intValue = 0;
    token->floatValue = 0.0;

    char c = *script_p;
    const char c2 = Char(script_p + 1);
    if (c == '0' && (c2 == 'x' || c2 == 'X')) {
        token->AppendUnterminated(c);
        token->AppendUnterminated(c2);
        script_p += 2;
        while (nuStr::HexDigitValue(c = Char(script_p)) >= 0) {
            token->AppendUnterminated(c);
            script_p++;
        }
        token->subtype = NUM_HEX | NUM_INTEGER;
    } else if (c == '0' && (c2 == 'b' || c2 == 'B')) {
        token->AppendUnterminated(c);
        token->AppendUnterminated(c2);
        script_p += 2;
        while ((c = Char(script_p)) == '0' || c == '1') {
            token->AppendUnterminated(c);
            script_p++;
        }
        token->subtype = NUM_BINARY | NUM_INTEGER;
    } else if (c == '0' && c2 != '.') {
        token->AppendUnterminated(c);
        script_p++;
        while ((c = Char(script_p)) >= '0' && c <= '7') {
            token->AppendUnterminated(c);
            script_p++;
        }
        token->subtype = NUM_OCTAL | NUM_INTEGER;
    } else {
        int dots = 0;
        for (;; script_p++) {
            c = Char(script_p);
            if (c == '.') {
                dots++;
            } else if (!IsDigit(c)) {
                break;
            }
            token->AppendUnterminated(c);
        }
        if (c == 'e' && dots == 0) {
            dots = 1; // an exponent makes a float of a number without a dot
        }
        if (dots == 1) {
            token->subtype = NUM_DECIMAL | NUM_FLOAT;
            if (c == 'e') {
                token->AppendUnterminated(c);
                c = Char(++script_p);
                if (c == '-' || c == '+') {
                    token->AppendUnterminated(c);
                    c = Char(++script_p);
                }
                while (IsDigit(c)) {
                    token->AppendUnterminated(c);
                    c = Char(++script_p);
                }
            } else if (c == '#') {
                int count = 4;
                if (CheckString("INF")) {
                    token->subtype |= NUM_INFINITE;
                } else if (CheckString("IND")) {
                    token->subtype |= NUM_INDEFINITE;
                } else if (CheckString("NAN")) {
                    token->subtype |= NUM_NAN;
                } else if (CheckString("QNAN") || CheckString("SNAN")) {
                    token->subtype |= NUM_NAN;
                    count = 5;
                }
                // The '#' and the name after it; only letters and digits, so an unknown
                // form never takes in a newline, a quote or whatever follows it.
                token->AppendUnterminated(c);
                script_p++;
                for (int i = 1; i < count && IsAsciiAlnum(c = Char(script_p)); i++) {
                    token->AppendUnterminated(c);
                    script_p++;
                }
                while (IsDigit(c = Char(script_p))) {
                    token->AppendUnterminated(c);
                    script_p++;
                }
                if (!(flags & LEXF_ALLOW_FLOAT_EXCEPTIONS)) {
                    token->TerminateText();
                    Error("parsed %s", token->c_str());
                }
            }
        } else if (dots > 1) {
            token->TerminateText();
            if (!(flags & LEXF_ALLOW_IP_ADDRESSES)) {
                Error("more than one dot in number");
                return 0;
            }
            if (dots != 3) {
                Error("ip address should have three dots");
                return 0;
            }
            token->subtype = NUM_IP_ADDRESS;
        } else {
            token->subtype = NUM_DECIMAL | NUM_INTEGER;
        }
    }

    // Suffixes are consumed but not kept in the text. The byte that ends a float is
    // left alone, so a newline after it is still counted.
    c = Char(script_p);
    if (token->subtype & NUM_FLOAT) {
        if (static_cast<unsigned char>(c) <= ' ') {
            token->subtype |= NUM_DOUBLE;
        } else if (c == 'f' || c == 'F') {
            token->subtype |= NUM_SINGLE;
            script_p++;
        } else if (c == 'l' || c == 'L') {
            token->subtype |= NUM_EXTENDED;
            script_p++;
        } else {
            token->subtype |= NUM_DOUBLE;
        }
    } else if (token->subtype & NUM_INTEGER) {
        for (int i = 0; i < 2; i++) {
            c = Char(script_p);
            if (c == 'l' || c == 'L') {
                token->subtype |= NUM_LONG;
            } else if (c == 'u' || c == 'U') {
                token->subtype |= NUM_UNSIGNED;
            } else {
                break;
            }
            script_p++;
        }
    } else if (token->subtype & NUM_IP_ADDRESS) {
        if (c == ':') {
            token->AppendUnterminated(c);
            script_p++;
            while (IsDigit(c = Char(script_p))) {
                token->AppendUnterminated(c);
                script_p++;
            }
            token->subtype |= NUM_IP_PORT;
        }
    }
    token->TerminateText();
    return 1;
}

// Whether the text right after the read position's byte starts with str.
int nuLexer::CheckString(const char* str) const {
    for (int i = 0; str[i] != '\0'; i++) {
        if (Char(script_p + 1 + i) != str[i]) {
            return 0;
        }
    }
    return 1;
}

int nuLexer::ReadPunctuation(nuToken* token) {
    const unsigned char first = static_cast<unsigned char>(Char(script_p));
    for (int n = punctuationTable[first]; n >= 0; n = nextPunctuation[n]) {
        const char* p = punctuations[n].p;
        int i = 0;
        while (p[i] != '\0' && Char(script_p + i) == p[i]) {
            i++;
        }
        if (p[i] == '\0') {
            for (int j = 0; j < i; j++) {
                token->AppendByte(p[j]);
            }
            token->TerminateText();
            script_p += i;
            token->type = TOKEN_PUNCTUATION;
            token->subtype = punctuations[n].n;
            return 1;
        }
    }
    return 0;
}

int nuLexer::ReadToken(nuToken* token) {
    if (!loaded) {
        nuLib::Error("nuLexer::ReadToken: no file loaded");
        return 0;
    }
    if (tokenAvailable) {
        tokenAvailable = false;
        *token = putBackToken;
        return 1;
    }

    lastScript_p = script_p;
    lastline = line;
    token->ClearText();
    whiteSpaceStart_p = script_p;
    token->whiteSpaceStart = script_p;
    if (!ReadWhiteSpace()) {
        return 0;
    }
    whiteSpaceEnd_p = script_p;
    token->whiteSpaceEnd = script_p;
    token->line = line;
    token->crossedLines = line - lastline;
    token->flags = 0;

    const char c = *script_p;
    int ok;
    if (flags & LEXF_ONLY_STRINGS) {
        ok = (c == '\"' || c == '\'') ? ReadString(token, c) : ReadName(token);
    } else if (c == '\"' || c == '\'') {
        ok = ReadString(token, c);
    } else if (IsDigit(c) || (c == '.' && IsDigit(Char(script_p + 1)))) {
        ok = ReadNumber(token);
        if (ok && (flags & LEXF_ALLOW_NUMBER_NAMES) && IsNameChar(Char(script_p))) {
            ok = ReadName(token);
        }
    } else if (IsLetter(c) || c == '_' ||
               ((flags & LEXF_ALLOW_PATH_NAMES) && (c == '.' || c == '/' || c == '\\'))) {
        ok = ReadName(token);
    } else if (ReadPunctuation(token)) {
        ok = 1;
    } else {
        // The byte is passed over, so a caller that goes on reading after the error
        // moves forward rather than meeting the same byte again.
        script_p++;
        token->TerminateText();
        Error("unknown punctuation %c", c);
        ok = 0;
    }
    if (!ok) {
        return 0;
    }
    WriteBinaryToken(token);
    return 1;
}

void nuLexer::unreadToken(const nuToken* token) {
    if (tokenAvailable) {
        nuLib::FatalError("nuLexer::unreadToken, unread token twice\n");
        return;
    }
    putBackToken = *token;
    tokenAvailable = true;
}

//
// Information
//

int nuLexer::GetLastWhiteSpace(nuStr& whiteSpace) const {
    whiteSpace.Empty();
    if (whiteSpaceStart_p != nullptr && whiteSpaceEnd_p > whiteSpaceStart_p) {
        whiteSpace.Append(whiteSpaceStart_p, static_cast<int>(whiteSpaceEnd_p - whiteSpaceStart_p));
    }
    return whiteSpace.Length();
}

int nuLexer::GetLastWhiteSpaceStart() const {
    return whiteSpaceStart_p != nullptr ? static_cast<int>(whiteSpaceStart_p - buffer) : 0;
}

int nuLexer::GetLastWhiteSpaceEnd() const {
    return whiteSpaceEnd_p != nullptr ? static_cast<int>(whiteSpaceEnd_p - buffer) : 0;
}

const char* nuLexer::GetPunctuationFromId(int id) const {
    for (int i = 0; punctuations[i].p != nullptr; i++) {
        if (punctuations[i].n == id) {
            return punctuations[i].p;
        }
    }
    return "unkown punctuation";
}

int nuLexer::GetPunctuationId(const char* p) const {
    for (int i = 0; punctuations[i].p != nullptr; i++) {
        if (std::strcmp(punctuations[i].p, p) == 0) {
            return punctuations[i].n;
        }
    }
    return 0;
}
