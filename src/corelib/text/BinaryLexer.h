#pragma once
// Lexer: reads a text's tokens either through a nuLexer over the text or from the binary
// token stream kept beside it (the text's name with "c" appended), which a later run
// replays without tokenizing again. The console settings com_binaryRead and
// com_binaryWrite choose, for every Lexer made by Lexer_Alloc*, whether streams are read
// and written.
//
// Stream format: one type byte per token and its payload, nothing else. Bits 0-2 of the
// type byte give the kind: 0 string, 1 literal, 3 name (bits 3-7 hold a length of 1 to
// 31, whose bytes follow; 0 there means a zero-terminated text follows); 2 number (bits
// 3-5 the number kind, bits 6-7 the size of the value: 1, 2 or 4 bytes); 4 and 5
// punctuation (a code of the common texts, or code 0 and a zero-terminated text). Values
// are stored least significant byte first, or most significant first in a stream
// written and read with LEXF_BINARY_SWAP.

#include <cstdint>

#include "corelib/Str.h"
#include "corelib/text/Lexer.h"
#include "corelib/text/Token.h"

class nuFile;

class Lexer {
public:
    // Without LEXF_BINARY_READ the Lexer reads through its own nuLexer; with it, it waits
    // for LoadFile to find a stream or fall back to the text.
    explicit Lexer(int flags = 0);
    Lexer(const char* filename, int flags = 0, bool OSPath = false);
    // A memory text has no stream: it is always read as text.
    Lexer(const char* ptr, int length, const char* name, int flags = 0);
    ~Lexer();

    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    int LoadFile(const char* filename, bool OSPath = false);
    int LoadMemory(const char* ptr, int length, const char* name, int startLine = 1);
    void FreeSource();
    void Reset();
    int IsLoaded() const;
    static void SetBaseFolder(const char* path);

    // The same operations as nuLexer's, over either source.
    int ReadToken(nuToken* token);
    void unreadToken(const nuToken* token);
    int ReadTokenOnLine(nuToken* token);
    int ExpectAnyToken(nuToken* token);
    int ExpectTokenString(const char* string);
    int ExpectTokenType(int type, int subtype, nuToken* token);
    int CheckTokenString(const char* string);
    int CheckTokenType(int type, int subtype, nuToken* token);
    int PeekTokenString(const char* string);
    int SkipUntilString(const char* string);
    int SkipRestOfLine();
    int SkipBracedSection(bool parseFirstBrace = true);
    int ParseInt();
    bool ParseBool();
    float ParseFloat(bool* errorFlag = nullptr);
    int Parse1DMatrix(int x, float* m);
    int Parse2DMatrix(int y, int x, float* m);
    int Parse3DMatrix(int z, int y, int x, float* m);
    int ParseFloatList(int maxCount, float* list);
    void ParseTypedMatrix(int columns, const int* columnTypes, int rows, void* data);
    const char* ParseBracedSection(nuStr& out, int tabs = -1);
    const char* ParseBracedSectionAsTokens(nuStr& out);
    const char* ReadRestOfLine(nuStr& out);

    int EndOfFile() const;
    int HadError() const;
    int GetLastWhiteSpace(nuStr& whiteSpace) const;
    int GetLastWhiteSpaceStart() const;
    int GetLastWhiteSpaceEnd() const;
    int GetFileOffset() const;
    uint32_t GetFileTime() const;
    int GetLineNum() const;
    const char* GetFileName() const;
    const char* GetPunctuationFromId(int id) const;
    int GetPunctuationId(const char* p) const;
    void SetPunctuations(const punctDef_t* p);
    void WriteBinaryToken(nuToken* token);
    int GetFlags() const;
    void SetFlags(int flags);

    // Whether the Lexer reads a stream, and how far into it (for messages and tests).
    bool IsBinary() const { return file != nullptr; }
    uint32_t GetStreamOffset() const { return offset; }

    // Over a text these go to the nuLexer; over a stream an error is the engine's Error
    // with the stream offset, and a warning the engine's Warning.
    void Error(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3);
    void Warning(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3);

private:
    int ReadBinaryToken(nuToken* token);

    nuFile* file; // the stream, or null
    uint32_t offset;
    nuToken putBackToken;
    int lastTokenSize; // payload bytes of the last token read from the stream
    bool tokenAvailable;
    nuLexer* lexer; // the text lexer, or null
    int flags;
};

// New Lexers with the read and write bits of the console settings added to `flags`;
// null when out of memory.
Lexer* Lexer_Alloc(int flags);
Lexer* Lexer_AllocFile(const char* filename, int flags, bool OSPath = false);
Lexer* Lexer_AllocMemory(const char* ptr, int length, const char* name, int flags);
// LEXF_BINARY_READ when com_binaryRead is set.
int Lexer_BinaryReadFlag();
// LEXF_BINARY_WRITE when com_binaryWrite is 1, with LEXF_BINARY_SWAP when it is 2.
int Lexer_BinaryWriteFlags();
// Opens a stream file by the Lexer's rules (base folder, search path or OS path).
bool Lexer_OpenBinaryFile(nuFile** file, const char* filename, bool OSPath);
// Writes the stream of a whole text file.
void Lexer_WriteBinaryFile(const char* filename, bool OSPath);

// Stream values. Reads give the raw bits of 1, 2 or 4 bytes zero-extended (a float is
// read as its 4-byte pattern); `ok`, when given, tells whether every byte was there.
uint32_t BinaryStream_ReadValue(nuFile* file, int size, bool swapped = false, bool* ok = nullptr);
// Reads bytes up to and without a zero byte into `text`; false when the file ended first.
bool BinaryStream_ReadCString(nuFile* file, nuStr& text);
void BinaryStream_WriteValue(nuFile* file, uint32_t value, int size, bool swapped = false);
void BinaryStream_WriteFloat(nuFile* file, float value, bool swapped = false);
// A text of 1 to 31 bytes goes out as it is; any other with a terminating zero.
void BinaryStream_WriteText(nuFile* file, const char* text, int length);
