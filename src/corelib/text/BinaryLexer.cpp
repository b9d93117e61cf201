// The binary token stream: the writer that a nuLexer runs as it reads a text file, and
// the Lexer that replays a stream or, when there is none, reads the text.
//
// A stream comes from disk like any other file, so the reader trusts none of it: every
// read is checked for the end of the file, unknown type bytes are refused with a
// warning, and texts are read only as far as the file goes.

#include "corelib/text/BinaryLexer.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <new>

#include "corelib/Lib.h"
#include "corelib/text/LexerOps.h"
#include "engine/CVarSystem.h"
#include "engine/FileSystem.h"

namespace {

// The punctuation texts that cost one type byte, by code (code 0: the text follows).
const char* const binaryPunctuations[] = {
    nullptr, ")", "{",  "}",  "-",  "+", ",",  "++", "[",  "]",  "=",  "==", "!=",   "%",
    "<",     ">", "&&", "&",  "--", "#", "<=", ">=", "/",  "<<", ">>", "(",  ";",    "*",
    ".",     "$", "+=", "-=", "~",  "!", "|",  "\\", "##", "::", "*=", "||", "\xA1", "\xBF",
};
constexpr int NUM_BINARY_PUNCTUATIONS = 42;
static_assert(sizeof(binaryPunctuations) / sizeof(binaryPunctuations[0]) == NUM_BINARY_PUNCTUATIONS);

// Number kinds in bits 3-5 of a number's type byte.
constexpr int KIND_SIGNED = 0;
constexpr int KIND_UNSIGNED = 1;
constexpr int KIND_SINGLE = 4;
constexpr int KIND_DOUBLE = 5;
// Numbers the compact kinds cannot carry (IP addresses, extended-precision floats): the
// subtype in 4 bytes, then the text and a zero byte. Without it such a token would be
// missing from the stream and every token after it would be read out of step.
constexpr int KIND_TEXT = 6;

constexpr int SUBTYPE_SIGNED = NUM_DECIMAL | NUM_INTEGER | NUM_VALUES_VALID;
constexpr int SUBTYPE_UNSIGNED = SUBTYPE_SIGNED | NUM_UNSIGNED;
constexpr int SUBTYPE_SINGLE = NUM_DECIMAL | NUM_FLOAT | NUM_SINGLE | NUM_VALUES_VALID;
constexpr int SUBTYPE_DOUBLE = NUM_DECIMAL | NUM_FLOAT | NUM_DOUBLE | NUM_VALUES_VALID;

char lexerBaseFolder[256];

int BinaryPunctuationCode(const char* text) {
    for (int code = 1; code < NUM_BINARY_PUNCTUATIONS; code++) {
        if (std::strcmp(binaryPunctuations[code], text) == 0) {
            return code;
        }
    }
    return 0;
}

// A stream carries no punctuation identifiers; the default table's are the ones every
// reader of these formats expects.
int DefaultPunctuationId(const char* text) {
    for (const punctDef_t* p = Lexer_DefaultPunctuations(); p->p != nullptr; p++) {
        if (std::strcmp(p->p, text) == 0) {
            return p->n;
        }
    }
    return 0;
}

int32_t SignExtend(uint32_t raw, int size) {
    if (size == 1) {
        return static_cast<int8_t>(raw);
    }
    if (size == 2) {
        return static_cast<int16_t>(raw);
    }
    return static_cast<int32_t>(raw);
}

void WriteByte(nuFile* file, int value) {
    const byte b = static_cast<byte>(value);
    file->Write(&b, 1);
}

// A text with its terminating zero, whatever its length.
void WriteCString(nuFile* file, const char* text) {
    file->Write(text, static_cast<int32_t>(std::strlen(text)) + 1);
}

} // namespace

//
// Stream values
//

uint32_t BinaryStream_ReadValue(nuFile* file, int size, bool swapped, bool* ok) {
    byte bytes[4] = {};
    if (size != 1 && size != 2 && size != 4) {
        size = 4;
    }
    const bool complete = file->Read(bytes, size) == size;
    if (ok != nullptr) {
        *ok = complete;
    }
    uint32_t value = 0;
    for (int i = 0; i < size; i++) {
        const int shift = swapped ? (size - 1 - i) * 8 : i * 8;
        value |= static_cast<uint32_t>(bytes[i]) << shift;
    }
    return value;
}

bool BinaryStream_ReadCString(nuFile* file, nuStr& text) {
    text.Empty();
    char c;
    while (file->Read(&c, 1) == 1) {
        if (c == '\0') {
            return true;
        }
        if (text.Length() + 2 > text.Allocated()) {
            text.EnsureCapacity(static_cast<size_t>(text.Allocated()) * 2);
        }
        text.Append(c);
    }
    return false;
}

void BinaryStream_WriteValue(nuFile* file, uint32_t value, int size, bool swapped) {
    byte bytes[4];
    for (int i = 0; i < size; i++) {
        const int shift = swapped ? (size - 1 - i) * 8 : i * 8;
        bytes[i] = static_cast<byte>(value >> shift);
    }
    file->Write(bytes, size);
}

void BinaryStream_WriteFloat(nuFile* file, float value, bool swapped) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    BinaryStream_WriteValue(file, bits, 4, swapped);
}

void BinaryStream_WriteText(nuFile* file, const char* text, int length) {
    if (length >= 1 && length <= 31) {
        file->Write(text, length);
        return;
    }
    // The reader stops at the first zero byte, so that is where the text ends here too.
    const int stored = static_cast<int>(strnlen(text, static_cast<size_t>(std::max(length, 0))));
    file->Write(text, stored);
    WriteByte(file, 0);
}

//
// Writing
//

void nuLexer::WriteBinaryToken(nuToken* token) {
    if (!(flags & LEXF_BINARY_WRITE) || binaryFile == nullptr) {
        return;
    }
    const bool swapped = (flags & LEXF_BINARY_SWAP) != 0;
    nuFile* f = binaryFile;

    switch (token->type) {
    case TOKEN_STRING:
    case TOKEN_LITERAL:
    case TOKEN_NAME: {
        const int len = token->Length();
        const int inByte = len < 32 ? len : 0;
        WriteByte(f, inByte * 8 + (token->type - 1));
        BinaryStream_WriteText(f, token->c_str(), len);
        break;
    }
    case TOKEN_NUMBER: {
        if (!(token->subtype & NUM_VALUES_VALID)) {
            token->ComputeNumberValue();
        }
        const int subtype = token->subtype;
        const int32_t signedValue = static_cast<int32_t>(token->intValue);
        // The lexer reads no signs, so a negative int32 here is a value of 2^31 or
        // more: stored unsigned it keeps its value instead of coming back negative.
        if ((subtype & NUM_INTEGER) && ((subtype & NUM_UNSIGNED) || signedValue < 0)) {
            const uint32_t v = token->intValue;
            if (v <= 0xFF) {
                WriteByte(f, 0x0A);
                BinaryStream_WriteValue(f, v, 1, swapped);
            } else if (v <= 0xFFFF) {
                WriteByte(f, 0x4A);
                BinaryStream_WriteValue(f, v, 2, swapped);
            } else {
                WriteByte(f, 0x8A);
                BinaryStream_WriteValue(f, v, 4, swapped);
            }
        } else if (subtype & NUM_INTEGER) {
            const int32_t v = signedValue;
            if (v >= -128 && v <= 127) {
                WriteByte(f, 0x02);
                BinaryStream_WriteValue(f, static_cast<uint32_t>(v), 1, swapped);
            } else if (v >= -32768 && v <= 32767) {
                WriteByte(f, 0x42);
                BinaryStream_WriteValue(f, static_cast<uint32_t>(v), 2, swapped);
            } else {
                WriteByte(f, 0x82);
                BinaryStream_WriteValue(f, static_cast<uint32_t>(v), 4, swapped);
            }
        } else if ((subtype & NUM_FLOAT) && (subtype & (NUM_SINGLE | NUM_DOUBLE))) {
            const int kind = (subtype & NUM_SINGLE) ? KIND_SINGLE : KIND_DOUBLE;
            const float x = Lexer_DoubleToFloat(token->floatValue);
            const int32_t i = signedValue;
            if (static_cast<float>(i) == x && i >= -128 && i <= 127) {
                WriteByte(f, (kind << 3) | 2);
                BinaryStream_WriteValue(f, static_cast<uint32_t>(i), 1, swapped);
            } else if (static_cast<float>(i) == x && i >= -32768 && i <= 32767) {
                WriteByte(f, 0x40 | (kind << 3) | 2);
                BinaryStream_WriteValue(f, static_cast<uint32_t>(i), 2, swapped);
            } else {
                WriteByte(f, 0x80 | (kind << 3) | 2);
                BinaryStream_WriteFloat(f, x, swapped);
            }
        } else {
            WriteByte(f, 0x80 | (KIND_TEXT << 3) | 2);
            BinaryStream_WriteValue(f, static_cast<uint32_t>(subtype & ~NUM_VALUES_VALID), 4, swapped);
            WriteCString(f, token->c_str());
        }
        break;
    }
    case TOKEN_PUNCTUATION: {
        const int code = BinaryPunctuationCode(token->c_str());
        if (code != 0) {
            WriteByte(f, (code / 2) * 8 + 4 + (code % 2));
        } else {
            nuLib::Warning("Unsupported punctuation: '%s'", token->c_str());
            WriteByte(f, 0x04);
            WriteCString(f, token->c_str());
        }
        break;
    }
    default:
        break;
    }
}

//
// Construction and sources
//

Lexer::Lexer(int newFlags)
    : file(nullptr), offset(0), lastTokenSize(0), tokenAvailable(false), lexer(nullptr), flags(newFlags) {
    if (!(flags & LEXF_BINARY_READ)) {
        lexer = new nuLexer(flags);
    }
}

Lexer::Lexer(const char* filename, int newFlags, bool OSPath)
    : file(nullptr), offset(0), lastTokenSize(0), tokenAvailable(false), lexer(nullptr), flags(newFlags) {
    if (!(flags & LEXF_BINARY_READ)) {
        lexer = new nuLexer(filename, flags, OSPath);
    } else {
        LoadFile(filename, OSPath);
    }
}

Lexer::Lexer(const char* ptr, int length, const char* name, int newFlags)
    : file(nullptr), offset(0), lastTokenSize(0), tokenAvailable(false), lexer(nullptr), flags(newFlags) {
    lexer = new nuLexer(ptr, length, name, flags);
}

Lexer::~Lexer() {
    FreeSource();
}

void Lexer::FreeSource() {
    if (file != nullptr) {
        if (nuLib::hostFileSystem != nullptr) {
            nuLib::hostFileSystem->CloseFile(file);
        }
        file = nullptr;
    }
    delete lexer;
    lexer = nullptr;
    offset = 0;
    tokenAvailable = false;
    putBackToken.ClearText();
}

void Lexer::SetBaseFolder(const char* path) {
    nuStr::snPrintf(lexerBaseFolder, sizeof(lexerBaseFolder), "%s", path != nullptr ? path : "");
}

bool Lexer_OpenBinaryFile(nuFile** file, const char* filename, bool OSPath) {
    *file = nullptr;
    nuFileSystem* fileSystem = nuLib::hostFileSystem;
    if (fileSystem == nullptr || filename == nullptr) {
        return false;
    }
    if (OSPath) {
        *file = fileSystem->OpenExplicitFileRead(filename);
    } else if (lexerBaseFolder[0] != '\0') {
        nuStr path(lexerBaseFolder);
        path += "/";
        path += filename;
        *file = fileSystem->OpenFileReadSearch3(path, 1, nullptr);
    } else {
        *file = fileSystem->OpenFileReadSearch3(filename, 1, nullptr);
    }
    return *file != nullptr;
}

int Lexer::LoadFile(const char* filename, bool OSPath) {
    if (lexer != nullptr) {
        return lexer->LoadFile(filename, OSPath);
    }
    FreeSource();
    if (filename == nullptr) {
        return 0;
    }
    nuStr streamName(filename);
    streamName += "c";
    // Only a Lexer asked to read streams looks for one, so a stale stream is never
    // picked up behind the settings' back.
    if ((flags & LEXF_BINARY_READ) && Lexer_OpenBinaryFile(&file, streamName, OSPath)) {
        return 1;
    }
    lexer = new nuLexer(filename, flags, OSPath);
    if (lexer->IsLoaded()) {
        if (flags & LEXF_BINARY_READ) {
            Warning("%s not found, loading ascii version", streamName.c_str());
        }
        return 1;
    }
    delete lexer;
    lexer = nullptr;
    return 0;
}

int Lexer::LoadMemory(const char* ptr, int length, const char* name, int startLine) {
    if (lexer != nullptr) {
        return lexer->LoadMemory(ptr, length, name, startLine);
    }
    if (file != nullptr) {
        return 1;
    }
    lexer = new nuLexer(flags);
    return lexer->LoadMemory(ptr, length, name, startLine);
}

void Lexer::Reset() {
    if (lexer != nullptr) {
        lexer->Reset();
        return;
    }
    if (file != nullptr) {
        file->Seek(0, FS_SEEK_SET);
    }
    offset = 0;
    tokenAvailable = false;
    putBackToken.ClearText();
}

int Lexer::IsLoaded() const {
    return lexer != nullptr ? lexer->IsLoaded() : file != nullptr;
}

//
// Reading the stream
//

int Lexer::ReadToken(nuToken* token) {
    if (lexer != nullptr) {
        return lexer->ReadToken(token);
    }
    if (tokenAvailable) {
        tokenAvailable = false;
        *token = putBackToken;
        offset += 1 + static_cast<uint32_t>(lastTokenSize);
        return 1;
    }
    if (file == nullptr || EndOfFile()) {
        return 0;
    }
    return ReadBinaryToken(token);
}

int Lexer::ReadBinaryToken(nuToken* token) {
    byte t;
    if (file->Read(&t, 1) != 1) {
        return 0;
    }
    token->ClearText();
    token->line = 1;
    token->crossedLines = 0;
    token->flags = 0;
    token->whiteSpaceStart = nullptr;
    token->whiteSpaceEnd = nullptr;
    const bool swapped = (flags & LEXF_BINARY_SWAP) != 0;
    const int low = t & 7;
    int payload = 0;

    if (low == 4 || low == 5) {
        token->type = TOKEN_PUNCTUATION;
        const int code = (t >> 3) * 2 + (t & 1);
        if (code == 0) {
            const bool complete = BinaryStream_ReadCString(file, *token);
            if (!complete) {
                return 0;
            }
            payload = token->Length() + 1;
        } else if (code < NUM_BINARY_PUNCTUATIONS) {
            *token = binaryPunctuations[code];
        }
        token->subtype = DefaultPunctuationId(token->c_str());
    } else if (low >= 6) {
        nuLib::Warning("binary lexer: unsupported binary token type in '%s'", GetFileName());
        return 0;
    } else if (low != TOKEN_NUMBER - 1) {
        token->type = low + 1;
        if (t < 8) {
            if (!BinaryStream_ReadCString(file, *token)) {
                return 0;
            }
            payload = token->Length() + 1;
        } else {
            const int count = t >> 3;
            char text[32];
            const int got = std::max(file->Read(text, count), 0);
            for (int i = 0; i < got; i++) {
                token->AppendUnterminated(text[i]);
            }
            token->TerminateText();
            if (got != count) {
                return 0;
            }
            payload = count;
        }
        token->subtype = token->Length();
    } else {
        token->type = TOKEN_NUMBER;
        const int kind = (t >> 3) & 7;
        const int sizeClass = t >> 6;
        if (kind == KIND_SIGNED || kind == KIND_UNSIGNED || kind == KIND_SINGLE || kind == KIND_DOUBLE) {
            if (sizeClass == 3) {
                const unsigned stored = static_cast<unsigned>(sizeClass);
                if (kind == KIND_SIGNED) {
                    nuLib::Warning("binary lexer: invalid stored size %u for an integer token", stored);
                } else if (kind == KIND_UNSIGNED) {
                    nuLib::Warning("binary lexer: invalid stored size %u for an unsigned integer token",
                                   stored);
                } else if (kind == KIND_SINGLE) {
                    nuLib::Warning("binary lexer: invalid stored size %u for a float token", stored);
                } else {
                    nuLib::Warning("binary lexer: invalid stored size %u for a double token", stored);
                }
                return 0;
            }
            const int size = 1 << sizeClass;
            bool complete;
            const uint32_t raw = BinaryStream_ReadValue(file, size, swapped, &complete);
            if (!complete) {
                return 0;
            }
            payload = size;
            char text[100];
            if (kind == KIND_SIGNED) {
                const int32_t v = SignExtend(raw, size);
                nuStr::snPrintf(text, sizeof(text), "%d", v);
                token->subtype = SUBTYPE_SIGNED;
                token->intValue = static_cast<uint32_t>(v);
                token->floatValue = v;
            } else if (kind == KIND_UNSIGNED) {
                nuStr::snPrintf(text, sizeof(text), "%u", raw);
                token->subtype = SUBTYPE_UNSIGNED;
                token->intValue = raw;
                token->floatValue = raw;
            } else {
                if (size < 4) {
                    const int32_t v = SignExtend(raw, size);
                    token->floatValue = v;
                    token->intValue = static_cast<uint32_t>(v);
                } else {
                    float value;
                    std::memcpy(&value, &raw, sizeof(value));
                    token->floatValue = value;
                    token->intValue = Lexer_FloatToIntBits(value);
                }
                nuStr::snPrintf(text, sizeof(text), "%f", token->floatValue);
                token->subtype = kind == KIND_SINGLE ? SUBTYPE_SINGLE : SUBTYPE_DOUBLE;
            }
            *token = text;
        } else if (kind == KIND_TEXT && sizeClass == 2) {
            bool complete;
            const uint32_t subtype = BinaryStream_ReadValue(file, 4, swapped, &complete);
            if (!complete || !BinaryStream_ReadCString(file, *token)) {
                return 0;
            }
            // The values are worked out from the text again when asked for.
            token->subtype = static_cast<int>(subtype & ~static_cast<uint32_t>(NUM_VALUES_VALID));
            token->intValue = 0;
            token->floatValue = 0.0;
            payload = 4 + token->Length() + 1;
        } else {
            nuLib::Warning("binary lexer: unsupported binary token type in '%s'", GetFileName());
            return 0;
        }
    }
    lastTokenSize = payload;
    offset += 1 + static_cast<uint32_t>(payload);
    return 1;
}

void Lexer::unreadToken(const nuToken* token) {
    if (lexer != nullptr) {
        lexer->unreadToken(token);
        return;
    }
    if (tokenAvailable) {
        nuLib::FatalError("Lexer::unreadToken, unread token twice\n");
        return;
    }
    putBackToken = *token;
    tokenAvailable = true;
    offset -= 1 + static_cast<uint32_t>(lastTokenSize);
}

int Lexer::EndOfFile() const {
    if (lexer != nullptr) {
        return lexer->EndOfFile();
    }
    if (file == nullptr) {
        return 1;
    }
    return file->Tell() >= file->Length();
}

//
// Messages
//

void Lexer::Error(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    nuStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    if (lexer != nullptr) {
        lexer->Error("%s", text);
    } else {
        nuLib::Error("Lexer: offset: %d '%s'", static_cast<int>(offset), text);
    }
}

void Lexer::Warning(const char* fmt, ...) {
    char text[1024];
    va_list args;
    va_start(args, fmt);
    nuStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    nuLib::Warning("Lexer: '%s'", text);
}

//
// Operations over either source
//

int Lexer::ReadTokenOnLine(nuToken* token) {
    return lexer != nullptr ? lexer->ReadTokenOnLine(token) : ReadToken(token);
}

int Lexer::ExpectAnyToken(nuToken* token) {
    return lexer != nullptr ? lexer->ExpectAnyToken(token) : LexerOps::ExpectAnyToken(*this, token);
}

int Lexer::ExpectTokenString(const char* string) {
    return lexer != nullptr ? lexer->ExpectTokenString(string) : LexerOps::ExpectTokenString(*this, string);
}

int Lexer::ExpectTokenType(int type, int subtype, nuToken* token) {
    return lexer != nullptr ? lexer->ExpectTokenType(type, subtype, token)
                            : LexerOps::ExpectTokenType(*this, type, subtype, token);
}

int Lexer::CheckTokenString(const char* string) {
    return lexer != nullptr ? lexer->CheckTokenString(string) : LexerOps::CheckTokenString(*this, string);
}

int Lexer::CheckTokenType(int type, int subtype, nuToken* token) {
    if (lexer != nullptr) {
        return lexer->CheckTokenType(type, subtype, token);
    }
    // The stream holds a token that did not match twice (the text lexer read it twice),
    // so the first copy is consumed here.
    nuToken tok;
    if (!ReadToken(&tok)) {
        return 0;
    }
    if (tok.type == type && (tok.subtype & subtype) == subtype) {
        *token = tok;
        return 1;
    }
    return 0;
}

int Lexer::PeekTokenString(const char* string) {
    return lexer != nullptr ? lexer->PeekTokenString(string) : LexerOps::PeekTokenString(*this, string);
}

int Lexer::SkipUntilString(const char* string) {
    return lexer != nullptr ? lexer->SkipUntilString(string) : 0;
}

int Lexer::SkipRestOfLine() {
    return lexer != nullptr ? lexer->SkipRestOfLine() : 0;
}

int Lexer::SkipBracedSection(bool parseFirstBrace) {
    return lexer != nullptr ? lexer->SkipBracedSection(parseFirstBrace)
                            : LexerOps::SkipBracedSection(*this, parseFirstBrace);
}

int Lexer::ParseInt() {
    return lexer != nullptr ? lexer->ParseInt() : LexerOps::ParseInt(*this);
}

bool Lexer::ParseBool() {
    return lexer != nullptr ? lexer->ParseBool() : LexerOps::ParseBool(*this);
}

float Lexer::ParseFloat(bool* errorFlag) {
    if (lexer != nullptr) {
        return lexer->ParseFloat(errorFlag);
    }
    nuToken tok;
    if (!ReadToken(&tok)) {
        return 0.0f;
    }
    if (LexerOps::IsPunctuation(tok, "-")) {
        if (!ExpectTokenType(TOKEN_NUMBER, 0, &tok)) {
            return 0.0f;
        }
        return -tok.GetFloatValue();
    }
    if (tok.type != TOKEN_NUMBER) {
        Warning("expected float value, found '%s'", tok.c_str());
        return 0.0f;
    }
    return tok.GetFloatValue();
}

int Lexer::Parse1DMatrix(int x, float* m) {
    return lexer != nullptr ? lexer->Parse1DMatrix(x, m) : LexerOps::Parse1DMatrix(*this, x, m);
}

int Lexer::Parse2DMatrix(int y, int x, float* m) {
    return lexer != nullptr ? lexer->Parse2DMatrix(y, x, m) : LexerOps::Parse2DMatrix(*this, y, x, m);
}

int Lexer::Parse3DMatrix(int z, int y, int x, float* m) {
    return lexer != nullptr ? lexer->Parse3DMatrix(z, y, x, m) : LexerOps::Parse3DMatrix(*this, z, y, x, m);
}

int Lexer::ParseFloatList(int maxCount, float* list) {
    return lexer != nullptr ? lexer->ParseFloatList(maxCount, list)
                            : LexerOps::ParseFloatList(*this, maxCount, list);
}

void Lexer::ParseTypedMatrix(int columns, const int* columnTypes, int rows, void* data) {
    if (lexer != nullptr) {
        lexer->ParseTypedMatrix(columns, columnTypes, rows, data);
    } else {
        LexerOps::ParseTypedMatrix(*this, columns, columnTypes, rows, data);
    }
}

const char* Lexer::ParseBracedSection(nuStr& out, int tabs) {
    if (lexer != nullptr) {
        return lexer->ParseBracedSection(out, tabs);
    }
    out.Empty();
    return "";
}

const char* Lexer::ParseBracedSectionAsTokens(nuStr& out) {
    if (lexer != nullptr) {
        return lexer->ParseBracedSectionAsTokens(out);
    }
    out.Empty();
    return "";
}

const char* Lexer::ReadRestOfLine(nuStr& out) {
    if (lexer != nullptr) {
        return lexer->ReadRestOfLine(out);
    }
    out.Empty();
    return "";
}

//
// Information
//

int Lexer::HadError() const {
    return lexer != nullptr ? lexer->HadError() : 0;
}

int Lexer::GetLastWhiteSpace(nuStr& whiteSpace) const {
    return lexer != nullptr ? lexer->GetLastWhiteSpace(whiteSpace) : 0;
}

int Lexer::GetLastWhiteSpaceStart() const {
    return lexer != nullptr ? lexer->GetLastWhiteSpaceStart() : 0;
}

int Lexer::GetLastWhiteSpaceEnd() const {
    return lexer != nullptr ? lexer->GetLastWhiteSpaceEnd() : 0;
}

int Lexer::GetFileOffset() const {
    return lexer != nullptr ? lexer->GetFileOffset() : 0;
}

uint32_t Lexer::GetFileTime() const {
    return lexer != nullptr ? lexer->GetFileTime() : 0;
}

int Lexer::GetLineNum() const {
    return lexer != nullptr ? lexer->GetLineNum() : 1;
}

const char* Lexer::GetFileName() const {
    return lexer != nullptr ? lexer->GetFileName() : "";
}

const char* Lexer::GetPunctuationFromId(int id) const {
    return lexer != nullptr ? lexer->GetPunctuationFromId(id) : "";
}

int Lexer::GetPunctuationId(const char* p) const {
    return lexer != nullptr ? lexer->GetPunctuationId(p) : 0;
}

void Lexer::SetPunctuations(const punctDef_t* p) {
    if (lexer != nullptr) {
        lexer->SetPunctuations(p);
    }
}

void Lexer::WriteBinaryToken(nuToken* token) {
    if (lexer != nullptr) {
        lexer->WriteBinaryToken(token);
    }
}

int Lexer::GetFlags() const {
    return lexer != nullptr ? lexer->GetFlags() : flags;
}

void Lexer::SetFlags(int newFlags) {
    if (lexer != nullptr) {
        lexer->SetFlags(newFlags);
    } else {
        flags = newFlags;
    }
}

//
// Made with the console settings
//

int Lexer_BinaryReadFlag() {
    nuCVarSystem* cvars = nuLib::hostCVarSystem;
    return cvars != nullptr && cvars->GetCVarBool("com_binaryRead") ? LEXF_BINARY_READ : 0;
}

int Lexer_BinaryWriteFlags() {
    nuCVarSystem* cvars = nuLib::hostCVarSystem;
    const int value = cvars != nullptr ? cvars->GetCVarInteger("com_binaryWrite") : 0;
    if (value == 1) {
        return LEXF_BINARY_WRITE;
    }
    if (value == 2) {
        return LEXF_BINARY_WRITE | LEXF_BINARY_SWAP;
    }
    return 0;
}

Lexer* Lexer_Alloc(int flags) {
    return new (std::nothrow) Lexer(flags | Lexer_BinaryReadFlag() | Lexer_BinaryWriteFlags());
}

Lexer* Lexer_AllocFile(const char* filename, int flags, bool OSPath) {
    return new (std::nothrow)
        Lexer(filename, flags | Lexer_BinaryReadFlag() | Lexer_BinaryWriteFlags(), OSPath);
}

Lexer* Lexer_AllocMemory(const char* ptr, int length, const char* name, int flags) {
    return new (std::nothrow)
        Lexer(ptr, length, name, flags | Lexer_BinaryReadFlag() | Lexer_BinaryWriteFlags());
}

void Lexer_WriteBinaryFile(const char* filename, bool OSPath) {
    int flags = LEXF_BINARY_WRITE;
    nuCVarSystem* cvars = nuLib::hostCVarSystem;
    if (cvars != nullptr && cvars->GetCVarInteger("com_binaryWrite") == 2) {
        flags |= LEXF_BINARY_SWAP;
    }
    nuLexer lexer(filename, flags, OSPath);
    nuToken token;
    while (lexer.ReadToken(&token)) {
    }
}
