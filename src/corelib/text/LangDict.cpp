// The language dictionary: the table of translated texts that content names by "#str_"
// identifiers, its language files, and the profanity filter applied to every text it
// hands out. Language files come from packs and mods, so a malformed one is warned about
// with its file and line and the rest of it is still read; nothing in it can crash the
// loader or make it read outside the file's text.

#include <climits>
#include <cstring>
#include <vector>

#include "corelib/Lib.h"
#include "corelib/text/LangDict.h"
#include "corelib/text/Lexer.h"
#include "engine/CVarSystem.h"
#include "engine/Common.h"
#include "engine/FileSystem.h"

namespace {

constexpr char STR_PREFIX[] = "#str_";
constexpr int STR_PREFIX_LENGTH = 5;

constexpr char PROFANITY_OPEN[] = "<PROFANITY>";
constexpr int PROFANITY_OPEN_LENGTH = 11;
constexpr char PROFANITY_CLOSE[] = "</PROFANITY>";
constexpr int PROFANITY_CLOSE_LENGTH = 12;

// The entry whose value replaces censored words, and the stand-in when there is none.
constexpr char PROFANITY_REPLACEMENT_ID[] = "#str_41028";
constexpr char PROFANITY_REPLACEMENT_DEFAULT[] = "!@#$";

// Sized for tables of many thousand texts, so that loading rarely regrows.
constexpr int ENTRY_GRANULARITY = 256;
constexpr int HASH_BUCKETS = 4096;
constexpr int HASH_INDEX_SIZE = 8192;
constexpr int HASH_GRANULARITY = 256;

constexpr int LANG_LEXER_FLAGS = LEXF_NO_FATAL_ERRORS | LEXF_NO_STRING_CONCAT |
                                 LEXF_ALLOW_MULTICHAR_LITERALS | LEXF_ALLOW_BACKSLASH_CONCAT;

bool HasStrPrefix(const char* text) {
    return nuStr::Cmpn(text, STR_PREFIX, STR_PREFIX_LENGTH) == 0;
}

// The number an identifier's digits stand for, read the way atoi reads them but saturating
// instead of overflowing, so a key with absurdly many digits cannot wrap to a small id.
int64_t ReadDecimal(const char* text) {
    while (*text == ' ' || (*text >= '\t' && *text <= '\r')) {
        text++;
    }
    bool negative = false;
    if (*text == '-' || *text == '+') {
        negative = *text == '-';
        text++;
    }
    int64_t value = 0;
    for (; *text >= '0' && *text <= '9'; text++) {
        if (value <= INT_MAX) {
            value = value * 10 + (*text - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    return value < INT_MIN ? INT_MIN : (value > INT_MAX ? INT_MAX : value);
}

// One text as a quoted language-file string: what Load reads back is what was saved.
void AppendQuoted(nuStr& out, const char* text) {
    out += '"';
    for (const char* p = text; *p != '\0'; p++) {
        switch (*p) {
        case '\t':
            out += "\\t";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        default:
            out += *p;
            break;
        }
    }
    out += '"';
}

// The text of a language file, in the file system's buffer or in one of the loader's own,
// released on every way out of the load.
class languageFileText_t {
public:
    languageFileText_t() = default;
    ~languageFileText_t() {
        if (fileSystemBuffer != nullptr && nuLib::hostFileSystem != nullptr) {
            nuLib::hostFileSystem->FreeFile(fileSystemBuffer);
        }
    }
    languageFileText_t(const languageFileText_t&) = delete;
    languageFileText_t& operator=(const languageFileText_t&) = delete;

    // False for a file that is missing, cannot be opened or is empty.
    bool Read(nuFileSystem& fileSystem, const char* fileName, const char* gameDir) {
        if (gameDir == nullptr || gameDir[0] == '\0') {
            const int32_t length = fileSystem.ReadFile(fileName, &fileSystemBuffer, nullptr);
            if (length < 1 || fileSystemBuffer == nullptr) {
                return false;
            }
            return SetText(static_cast<const char*>(fileSystemBuffer), length);
        }
        nuFile* file = fileSystem.OpenFileReadSearch3(fileName, 0, gameDir);
        if (file == nullptr) {
            return false;
        }
        const int32_t length = file->Length();
        int32_t got = 0;
        if (length >= 1) {
            ownBuffer.resize(static_cast<size_t>(length) + 1);
            got = file->Read(ownBuffer.data(), length);
        }
        fileSystem.CloseFile(file);
        // A short read leaves a shorter text, never bytes that were not read.
        return got >= 1 && SetText(ownBuffer.data(), got);
    }

    const char* text = nullptr;
    int length = 0;

private:
    // The text runs to its first zero byte, within the bytes actually read.
    bool SetText(const char* bytes, int32_t count) {
        const void* zero = std::memchr(bytes, 0, static_cast<size_t>(count));
        text = bytes;
        length = zero != nullptr ? static_cast<int>(static_cast<const char*>(zero) - bytes) : count;
        return true;
    }

    void* fileSystemBuffer = nullptr;
    std::vector<char> ownBuffer;
};

} // namespace

bool Lang_RewriteProfanityMarkup(const char* text, const char* replacement, bool censor, nuStr& out) {
    if (text == nullptr || std::strstr(text, PROFANITY_OPEN) == nullptr) {
        return false;
    }
    if (replacement == nullptr) {
        replacement = "";
    }
    out.Empty();
    const char* rest = text;
    for (;;) {
        const char* open = std::strstr(rest, PROFANITY_OPEN);
        if (open == nullptr) {
            out += rest;
            break;
        }
        out.Append(rest, nuLib::SizeToInt(static_cast<size_t>(open - rest), "Lang_RewriteProfanityMarkup"));
        const char* word = open + PROFANITY_OPEN_LENGTH;
        const char* close = std::strstr(word, PROFANITY_CLOSE);
        if (close == nullptr) {
            out += open;
            break;
        }
        if (censor) {
            out += replacement;
        } else {
            out.Append(word,
                       nuLib::SizeToInt(static_cast<size_t>(close - word), "Lang_RewriteProfanityMarkup"));
        }
        rest = close + PROFANITY_CLOSE_LENGTH;
    }
    return true;
}

nuLangDict::nuLangDict()
    : entries(ENTRY_GRANULARITY), keyHash(HASH_BUCKETS, HASH_INDEX_SIZE), nextResult(0), baseId(0) {
    keyHash.SetGranularity(HASH_GRANULARITY);
}

nuLangDict::~nuLangDict() {
    Clear();
}

void nuLangDict::Clear() {
    entries.Clear();
    // The buckets come back empty with the next insertion.
    keyHash.Free();
    for (nuStr& result : results) {
        result.Empty();
    }
    nextResult = 0;
}

unsigned int nuLangDict::IdOfKey(const char* key) {
    if (key == nullptr) {
        return 0;
    }
    for (int i = 0; i < STR_PREFIX_LENGTH; i++) {
        if (key[i] == '\0') {
            return 0;
        }
    }
    unsigned int id = 0;
    for (const char* p = key + STR_PREFIX_LENGTH; *p != '\0'; p++) {
        id = id * 10u + (static_cast<unsigned int>(static_cast<unsigned char>(*p)) - 48u);
    }
    return id;
}

const nuLangKeyValue* nuLangDict::FindEntry(const char* key) const {
    if (key == nullptr || key[0] == '\0') {
        return nullptr;
    }
    const int hashKey = static_cast<int>(IdOfKey(key));
    for (int i = keyHash.First(hashKey); i != -1; i = keyHash.Next(i)) {
        if (entries[i].key == key) {
            return &entries[i];
        }
    }
    return nullptr;
}

void nuLangDict::AppendEntry(const char* key, const char* value) {
    nuLangKeyValue entry;
    entry.key = key;
    entry.value = value;
    const int index = entries.Append(entry);
    if (index >= 0) {
        keyHash.Add(static_cast<int>(IdOfKey(key)), index);
    }
}

const char* nuLangDict::LookupValue(const char* key) const {
    const nuLangKeyValue* entry = FindEntry(key);
    return entry != nullptr ? entry->value.c_str() : nullptr;
}

void nuLangDict::AddKeyValue(const char* key, const char* value) {
    AppendEntry(key, value);
}

const char* nuLangDict::GetString(const char* text) {
    if (text == nullptr || text[0] == '\0') {
        return "";
    }
    if (!HasStrPrefix(text)) {
        return text;
    }
    const nuLangKeyValue* entry = FindEntry(text);
    if (entry != nullptr) {
        return FilterProfanity(entry->value.c_str());
    }
    // Five-digit identifiers of older content live on in the newer tables as "#str_1" and
    // the same five digits.
    bool fiveDigits = true;
    for (int i = STR_PREFIX_LENGTH; i < STR_PREFIX_LENGTH + 5 && fiveDigits; i++) {
        fiveDigits = text[i] >= '0' && text[i] <= '9';
    }
    if (fiveDigits && text[STR_PREFIX_LENGTH + 5] == '\0') {
        char newer[16];
        nuStr::snPrintf(newer, sizeof(newer), "%s1%s", STR_PREFIX, text + STR_PREFIX_LENGTH);
        entry = FindEntry(newer);
        return entry != nullptr ? FilterProfanity(entry->value.c_str()) : text;
    }
    nuLib::Warning("Unknown string id %s", text);
    return text;
}

const char* nuLangDict::FilterProfanity(const char* text) {
    nuStr& result = results[nextResult];
    nextResult = (nextResult + 1) % NUM_RESULTS;
    if (text == nullptr) {
        return "";
    }
    if (std::strstr(text, PROFANITY_OPEN) == nullptr) {
        return text;
    }
    const bool censor =
        nuLib::hostCVarSystem == nullptr || nuLib::hostCVarSystem->GetCVarInteger("com_profanity") == 0;
    const nuLangKeyValue* replacement = FindEntry(PROFANITY_REPLACEMENT_ID);
    // Built apart from the result string: the text may be an earlier result that the
    // rotation has come back to.
    nuStr rewritten;
    Lang_RewriteProfanityMarkup(
        text, replacement != nullptr ? replacement->value.c_str() : PROFANITY_REPLACEMENT_DEFAULT, censor,
        rewritten);
    result = rewritten;
    return result.c_str();
}

bool nuLangDict::ExcludeString(const char* text) {
    if (text == nullptr) {
        return true;
    }
    if (nuLib::SizeToInt(std::strlen(text), "nuLangDict::ExcludeString") <= 1) {
        return true;
    }
    if (HasStrPrefix(text) || nuStr::Icmpn(text, "gui::", 5) == 0 || text[0] == '$') {
        return true;
    }
    // Texts without a letter (numbers, punctuation, key names like "123 456") are the same
    // in every language. The test is the C locale's, so bytes above 127 are not letters.
    for (const char* p = text; *p != '\0'; p++) {
        if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) {
            return false;
        }
    }
    return true;
}

int nuLangDict::NextFreeId() const {
    if (entries.Num() == 0) {
        return baseId;
    }
    int64_t largest = baseId;
    for (const nuLangKeyValue& entry : entries) {
        const char* digits = entry.key.c_str();
        if (HasStrPrefix(digits)) {
            digits += STR_PREFIX_LENGTH;
        }
        const int64_t id = ReadDecimal(digits);
        if (id > largest) {
            largest = id;
        }
    }
    return largest >= INT_MAX ? -1 : static_cast<int>(largest + 1);
}

const char* nuLangDict::InternString(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    if (ExcludeString(text)) {
        return text;
    }
    for (const nuLangKeyValue& entry : entries) {
        if (entry.value == text) {
            return entry.key.c_str();
        }
    }
    const int id = NextFreeId();
    if (id < 0) {
        nuLib::Error("nuLangDict::InternString: no string id left for '%s'", text);
        return text;
    }
    char key[32];
    nuStr::snPrintf(key, sizeof(key), "%s%06i", STR_PREFIX, id);
    AppendEntry(key, text);
    return entries[entries.Num() - 1].key.c_str();
}

bool nuLangDict::Load(const char* fileName, bool clear, const char* gameDir) {
    if (clear) {
        Clear();
    }
    if (fileName == nullptr || nuLib::hostFileSystem == nullptr) {
        return false;
    }
    languageFileText_t file;
    if (!file.Read(*nuLib::hostFileSystem, fileName, gameDir)) {
        return false;
    }

    const char* text = file.text;
    int length = file.length;
    if (length > 2 && static_cast<byte>(text[0]) == 0xEF && static_cast<byte>(text[1]) == 0xBB &&
        static_cast<byte>(text[2]) == 0xBF) {
        text += 3;
        length -= 3;
    }
    nuStr converted;
    if (ConvertLegacyText(text, length, GetCodePage(), converted)) {
        text = converted.c_str();
        length = converted.Length();
        if (nuLib::hostCommon != nullptr) {
            nuLib::hostCommon->DPrintf("%s: converted legacy 8-bit string table to UTF-8\n", fileName);
        }
    }

    nuLexer src(LANG_LEXER_FLAGS);
    src.LoadMemory(text, length, fileName, 1);
    nuToken token;
    // A file that lost its opening brace still has its pairs in order: read them from the
    // first token on rather than one token out of step.
    if (src.ReadToken(&token) && token != "{") {
        src.Warning("expected '{' but found '%s'", token.c_str());
        src.unreadToken(&token);
    }
    nuToken key;
    nuToken value;
    for (;;) {
        if (!src.ReadToken(&key) || key == "}") {
            break;
        }
        const int keyLine = src.GetLineNum();
        if (!src.ReadToken(&value) || value == "}") {
            // A lexical error has been reported by the lexer already.
            if (!src.HadError()) {
                nuLib::Warning("Missing value for '%s' in '%s' line %d", key.c_str(), fileName, keyLine);
            }
            break;
        }
        if (!HasStrPrefix(key.c_str())) {
            nuLib::Warning("Invalid token id '%s' in '%s' line %d", key.c_str(), fileName, keyLine);
            continue;
        }
        AppendEntry(key.c_str(), value.c_str());
    }

    if (gameDir != nullptr && gameDir[0] != '\0') {
        nuLib::Printf("%i strings read from %s (%s)\n", Count(), fileName, gameDir);
    } else {
        nuLib::Printf("%i strings read from %s\n", Count(), fileName);
    }
    return true;
}

void nuLangDict::Save(const char* fileName) const {
    nuFile* file = nullptr;
    if (fileName != nullptr && nuLib::hostFileSystem != nullptr) {
        file = nuLib::hostFileSystem->OpenFileWrite(fileName, "fs_savepath");
    }
    if (file == nullptr) {
        nuLib::Printf("Could not open file '%s'for writing\n", fileName != nullptr ? fileName : "");
        return;
    }
    static constexpr char header[] = "// string table\r\n// english\r\n//\r\n\r\n{\r\n";
    file->Write(header, static_cast<int32_t>(sizeof(header) - 1));
    nuStr line;
    for (const nuLangKeyValue& entry : entries) {
        line = "\t";
        AppendQuoted(line, entry.key.c_str());
        line += "\t";
        AppendQuoted(line, entry.value.c_str());
        line += "\r\n";
        file->Write(line.c_str(), line.Length());
    }
    static constexpr char footer[] = "\r\n}\r\n";
    file->Write(footer, static_cast<int32_t>(sizeof(footer) - 1));
    nuLib::hostFileSystem->CloseFile(file);
}
