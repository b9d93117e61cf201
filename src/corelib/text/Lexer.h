#pragma once
// nuLexer: turns a text into tokens (quoted strings, literals, numbers, names and
// punctuation), skipping whitespace and both comment forms and counting lines. Every
// text format of the engine is read through it, and much of that text comes from files
// a user or a mod can change, so every reader stops at the end of the text whatever the
// bytes are. The parsing operations built on the token reader (expecting tokens, typed
// values, braced sections) are in LexerParse.cpp; the binary token stream that the lexer
// can write while it reads is in BinaryLexer.cpp.

#include <cstdint>

#include "corelib/Str.h"
#include "corelib/text/Token.h"

class nuFile;

// Lexer flags. The top three bits belong to the binary token stream.
constexpr int LEXF_NO_ERRORS = 0x1;
constexpr int LEXF_NO_WARNINGS = 0x2;
constexpr int LEXF_NO_FATAL_ERRORS = 0x4;
constexpr int LEXF_NO_STRING_CONCAT = 0x8;
constexpr int LEXF_NO_STRING_ESCAPES = 0x10;
constexpr int LEXF_NO_DOLLAR_EVAL = 0x20;
constexpr int LEXF_NO_BASE_INCLUDES = 0x40;
constexpr int LEXF_ALLOW_PATH_NAMES = 0x80;
constexpr int LEXF_ALLOW_NUMBER_NAMES = 0x100;
constexpr int LEXF_ALLOW_IP_ADDRESSES = 0x200;
constexpr int LEXF_ALLOW_FLOAT_EXCEPTIONS = 0x400;
constexpr int LEXF_ALLOW_MULTICHAR_LITERALS = 0x800;
constexpr int LEXF_ALLOW_BACKSLASH_CONCAT = 0x1000;
constexpr int LEXF_ONLY_STRINGS = 0x2000;
constexpr int LEXF_BINARY_READ = 0x20000000;
constexpr int LEXF_BINARY_SWAP = 0x40000000;
constexpr int LEXF_BINARY_WRITE = static_cast<int>(0x80000000u);

// Identifiers of the default punctuation table, in table order.
enum {
    P_RSHIFT_ASSIGN = 1,
    P_LSHIFT_ASSIGN,
    P_PARMS,
    P_PRECOMPMERGE,
    P_LOGIC_AND,
    P_LOGIC_OR,
    P_LOGIC_GEQ,
    P_LOGIC_LEQ,
    P_LOGIC_EQ,
    P_LOGIC_UNEQ,
    P_MUL_ASSIGN,
    P_DIV_ASSIGN,
    P_MOD_ASSIGN,
    P_ADD_ASSIGN,
    P_SUB_ASSIGN,
    P_INC,
    P_DEC,
    P_BIN_AND_ASSIGN,
    P_BIN_OR_ASSIGN,
    P_BIN_XOR_ASSIGN,
    P_RSHIFT,
    P_LSHIFT,
    P_POINTERREF,
    P_CPP1,
    P_CPP2,
    P_MUL,
    P_DIV,
    P_MOD,
    P_ADD,
    P_SUB,
    P_ASSIGN,
    P_BIN_AND,
    P_BIN_OR,
    P_BIN_XOR,
    P_BIN_NOT,
    P_LOGIC_NOT,
    P_LOGIC_GREATER,
    P_LOGIC_LESS,
    P_REF,
    P_COMMA,
    P_SEMICOLON,
    P_COLON,
    P_QUESTIONMARK,
    P_PARENTHESESOPEN,
    P_PARENTHESESCLOSE,
    P_BRACEOPEN,
    P_BRACECLOSE,
    P_SQBRACKETOPEN,
    P_SQBRACKETCLOSE,
    P_BACKSLASH,
    P_PRECOMP,
    P_DOLLAR,
    P_INVERTED_PLING,
    P_INVERTED_QUERY,
};

// One entry of a punctuation table; a table ends with an entry whose text is null.
struct punctDef_t {
    const char* p;
    int n;
};

class nuLexer {
public:
    nuLexer();
    explicit nuLexer(int flags);
    nuLexer(const char* filename, int flags = 0, bool OSPath = false);
    nuLexer(const char* ptr, int length, const char* name, int flags = 0);
    ~nuLexer();

    nuLexer(const nuLexer&) = delete;
    nuLexer& operator=(const nuLexer&) = delete;

    // Loading and release. Results are 0 or 1.
    int LoadFile(const char* filename, bool OSPath = false);
    // Reads the caller's text in place; it must stay alive while the lexer reads it.
    int LoadMemory(const char* ptr, int length, const char* name, int startLine = 1);
    void FreeSource();
    void Reset();
    static void SetBaseFolder(const char* path);
    static const char* GetBaseFolder();
    void SetPunctuations(const punctDef_t* p);
    void SetFlags(int newFlags) { flags = newFlags; }
    int GetFlags() const { return flags; }

    // Token reading.
    int ReadToken(nuToken* token);
    // Gives one token back: the next read returns it. A second one before that read is
    // fatal.
    void unreadToken(const nuToken* token);
    // The punctuation at the read position, without a message when there is none.
    int ReadPunctuation(nuToken* token);

    // Reading and checking tokens (LexerParse.cpp).
    int ReadTokenOnLine(nuToken* token);
    int PeekTokenString(const char* string);
    int CheckTokenString(const char* string);
    int CheckTokenType(int type, int subtype, nuToken* token);
    int ExpectAnyToken(nuToken* token);
    int ExpectTokenString(const char* string);
    int ExpectTokenType(int type, int subtype, nuToken* token);
    int SkipUntilString(const char* string);
    int SkipRestOfLine();
    int SkipBracedSection(bool parseFirstBrace = true);

    // Typed values and sections (LexerParse.cpp).
    int ParseInt();
    bool ParseBool();
    float ParseFloat(bool* errorFlag = nullptr);
    int Parse1DMatrix(int x, float* m);
    int Parse2DMatrix(int y, int x, float* m);
    int Parse3DMatrix(int z, int y, int x, float* m);
    int ParseFloatList(int maxCount, float* list);
    // `data` holds rows * columns 32-bit slots: floats where the column's subtype has
    // NUM_FLOAT, int32 elsewhere.
    void ParseTypedMatrix(int columns, const int* columnTypes, int rows, void* data);
    const char* ParseBracedSection(nuStr& out, int tabs = -1);
    const char* ParseBracedSectionAsTokens(nuStr& out);
    const char* ReadRestOfLine(nuStr& out);
    const char* ReadLineText(nuStr& out);

    // Information.
    int IsLoaded() const { return loaded; }
    int EndOfFile() const { return script_p >= end_p; }
    int HadError() const { return hadError; }
    int LinesCrossed() const { return line - lastline; }
    uint32_t GetFileTime() const { return fileTime; }
    const char* GetFileName() const { return filename.c_str(); }
    int GetLineNum() const { return line; }
    int GetFileOffset() const { return buffer != nullptr ? static_cast<int>(script_p - buffer) : 0; }
    int GetLastWhiteSpace(nuStr& whiteSpace) const;
    int GetLastWhiteSpaceStart() const;
    int GetLastWhiteSpaceEnd() const;
    const char* GetPunctuationFromId(int id) const;
    int GetPunctuationId(const char* p) const;

    // Messages, with the source name and line in front; both obey the flags.
    void Error(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3);
    void Warning(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3);

    // Binary token stream (BinaryLexer.cpp).
    void WriteBinaryToken(nuToken* token);

    // The preprocessor's stack of included files.
    nuLexer* next;

private:
    void Init(int flags);
    void CreatePunctuationTable(const punctDef_t* p);
    void BuildPunctuationTables();
    void OpenBinaryOutput(const char* path, bool OSPath);

    // The byte at p, or 0 at and past the end of the text: every reader goes through this,
    // so no input can move it outside the buffer.
    char Char(const char* p) const { return p < end_p ? *p : '\0'; }

    int ReadWhiteSpace();
    int ReadEscapeCharacter(char* ch);
    int ReadString(nuToken* token, int quote);
    int ReadName(nuToken* token);
    int ReadNumber(nuToken* token);
    int CheckString(const char* str) const;
    // Restores the read position and line from before the last token read from the text.
    void RestoreLastPosition() {
        script_p = lastScript_p;
        line = lastline;
    }

    bool loaded;
    nuStr filename;
    bool allocated; // the lexer owns `buffer`
    const char* buffer;
    const char* script_p;
    const char* end_p;
    const char* lastScript_p;
    const char* whiteSpaceStart_p;
    const char* whiteSpaceEnd_p;
    uint32_t fileTime;
    int length;
    int line;
    int lastline;
    bool tokenAvailable;
    int flags;
    const punctDef_t* punctuations;
    int* punctuationTable; // first byte -> head of its chain, -1 for none
    int* nextPunctuation;  // per entry: the next entry of its chain, -1 at the end
    bool ownPunctuationTables;
    nuToken putBackToken;
    bool hadError;
    nuFile* binaryFile; // the binary token stream being written

    friend class Lexer;
    // The preprocessor reports what a load read and takes text spans between markers.
    friend class nuParser;
};
