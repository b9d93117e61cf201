// Command arguments: tokenizing a command line, appending and joining arguments, and the
// wiping of the joined text.

#include "corelib/CmdArgs.h"

#include <cstdint>
#include <cstring>

#include "corelib/Lib.h"
#include "corelib/hash/SHA256.h"
#include "corelib/Str.h"
#include "corelib/text/Lexer.h"
#include "engine/CVar.h"
#include "engine/CVarSystem.h"

namespace {

// Reports nothing, keeps quotes and backslashes out of escape handling, and reads paths
// and addresses as single arguments.
constexpr int TOKENIZE_FLAGS = LEXF_NO_ERRORS | LEXF_NO_WARNINGS | LEXF_NO_STRING_CONCAT |
                               LEXF_NO_STRING_ESCAPES | LEXF_ALLOW_PATH_NAMES | LEXF_ALLOW_IP_ADDRESSES;

// The result of Args, shared by every object.
nuStr& JoinedArgs() {
    static nuStr joined;
    return joined;
}

// Overwrites the joined text's whole buffer, gives the buffer back and leaves it empty.
void WipeJoined(nuStr& joined) {
    Crypto_SecureZero(&joined[0], static_cast<size_t>(joined.Allocated()));
    joined.FreeData();
    joined.Empty();
}

bool IsInside(const char* p, const char* block, int size) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(p);
    const uintptr_t start = reinterpret_cast<uintptr_t>(block);
    return at >= start && at < start + static_cast<uintptr_t>(size);
}

// What "$name" stands for in a command line.
const char* VariableText(const char* name) {
    nuCVarSystem* cvars = nuLib::hostCVarSystem;
    if (cvars == nullptr) {
        return "<unknown>";
    }
    const nuCVar* cvar = cvars->Find(name);
    if (cvar != nullptr && (cvar->GetFlags() & CVAR_PRIVATE) != 0) {
        return "<redacted>";
    }
    const char* value = cvars->GetCVarString(name);
    return value != nullptr ? value : "";
}

} // namespace

nuCmdArgs& nuCmdArgs::operator=(const nuCmdArgs& other) {
    if (this == &other) {
        return *this;
    }
    argc = other.argc >= 0 && other.argc <= MAX_COMMAND_ARGS ? other.argc : 0;
    std::memcpy(tokenized, other.tokenized, sizeof(tokenized));
    for (int i = 0; i < argc; i++) {
        if (!IsInside(other.argv[i], other.tokenized, MAX_COMMAND_STRING)) {
            // Not one of the source's own arguments: keep those before it.
            argc = i;
            break;
        }
        argv[i] = tokenized + (other.argv[i] - other.tokenized);
    }
    return *this;
}

const char* nuCmdArgs::Args(int start, int end, bool escapeArgs) const {
    if (end < 0 || end >= argc) {
        end = argc - 1;
    }
    if (start < 0) {
        start = 0;
    }
    nuStr& joined = JoinedArgs();
    WipeJoined(joined);

    // The buffer is sized once for the whole line: growing it on the way would leave
    // pieces of the line behind in the blocks it gives up.
    size_t total = escapeArgs ? 2 : 0;
    for (int i = start; i <= end; i++) {
        if (i > start) {
            total += escapeArgs ? 3 : 1;
        }
        for (const char* p = argv[i]; *p != '\0'; p++) {
            total += (escapeArgs && *p == '\\') ? 2 : 1;
        }
    }
    joined.EnsureCapacity(total + 1, false);

    if (escapeArgs && start > end) {
        joined.Append("\"\"");
        return joined.c_str();
    }
    for (int i = start; i <= end; i++) {
        if (i > start) {
            joined.Append(' ');
        }
        // The tokenizer reads no escapes, so a '"' inside '"' quotes would end the
        // argument there and the rest would read as further arguments, or as further
        // commands after a ';'. Such an argument is quoted with '\'' instead; one that
        // holds both quotes has its '"' written as '\''.
        char quote = '"';
        bool replaceQuotes = false;
        if (escapeArgs && std::strchr(argv[i], '"') != nullptr) {
            if (std::strchr(argv[i], '\'') != nullptr) {
                replaceQuotes = true;
            } else {
                quote = '\'';
            }
        }
        if (escapeArgs) {
            joined.Append(quote);
        }
        if (escapeArgs && (replaceQuotes || std::strchr(argv[i], '\\') != nullptr)) {
            for (const char* p = argv[i]; *p != '\0'; p++) {
                if (*p == '\\') {
                    joined.Append('\\');
                }
                joined.Append(replaceQuotes && *p == '"' ? '\'' : *p);
            }
        } else {
            joined.Append(argv[i]);
        }
        if (escapeArgs) {
            joined.Append(quote);
        }
    }
    return joined.c_str();
}

const char* const* nuCmdArgs::GetArgs(int* count) const {
    if (count != nullptr) {
        *count = argc;
    }
    return argv;
}

void nuCmdArgs::TokenizeString(const char* text, bool keepAsStrings) {
    argc = 0;
    if (text == nullptr) {
        return;
    }
    const int length = nuLib::SizeToInt(std::strlen(text), "nuCmdArgs::TokenizeString");
    nuLexer lexer(TOKENIZE_FLAGS | (keepAsStrings ? LEXF_ONLY_STRINGS : 0));
    lexer.LoadMemory(text, length, "nuCmdSystemLocal::TokenizeString", 1);

    int used = 0;
    nuToken token;
    nuToken number;
    while (argc < MAX_COMMAND_ARGS && lexer.ReadToken(&token)) {
        // A quoted "-" or "$" is the user's own text: it is neither joined to a number
        // nor expanded, so that a line joined by Args with escapes reads back the same.
        const bool quoted = token.type == TOKEN_STRING || token.type == TOKEN_LITERAL;
        if (!keepAsStrings && !quoted && token == "-" && lexer.CheckTokenType(TOKEN_NUMBER, 0, &number)) {
            token.Append(number);
        }
        if (!quoted && token == "$") {
            if (!lexer.ReadToken(&token)) {
                break;
            }
            token = VariableText(token.c_str());
        }
        const int64_t needed = static_cast<int64_t>(used) + token.Length() + 1;
        if (needed > MAX_COMMAND_STRING) {
            break;
        }
        argv[argc] = tokenized + used;
        nuStr::Copynz(argv[argc], token.c_str(), MAX_COMMAND_STRING - used);
        argc++;
        used = static_cast<int>(needed);
    }
}

void nuCmdArgs::AppendArg(const char* text) {
    if (text == nullptr) {
        text = "";
    }
    if (argc < 0 || argc > MAX_COMMAND_ARGS) {
        argc = 0;
    }
    if (argc == 0) {
        argv[0] = tokenized;
        nuStr::Copynz(tokenized, text, MAX_COMMAND_STRING);
        argc = 1;
        return;
    }
    if (argc == MAX_COMMAND_ARGS) {
        return;
    }
    // The new argument goes right after the terminator of the last one.
    const char* last = argv[argc - 1];
    if (!IsInside(last, tokenized, MAX_COMMAND_STRING)) {
        return;
    }
    const void* end = std::memchr(last, 0, static_cast<size_t>(tokenized + MAX_COMMAND_STRING - last));
    if (end == nullptr) {
        return;
    }
    char* start = tokenized + (static_cast<const char*>(end) - tokenized) + 1;
    if (!IsInside(start, tokenized, MAX_COMMAND_STRING)) {
        return;
    }
    const int room = nuLib::SizeToInt(static_cast<uint64_t>(tokenized + MAX_COMMAND_STRING - start),
                                      "nuCmdArgs::AppendArg");
    nuStr::Copynz(start, text, room);
    argv[argc] = start;
    argc++;
}

void nuCmdArgs::Clear() {
    Crypto_SecureZero(this, sizeof(*this));
}

void nuCmdArgs::WipeArgs() {
    WipeJoined(JoinedArgs());
}
