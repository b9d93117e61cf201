// The preprocessor: loading, the raw, line and preprocessed token readers, the
// directives, includes, and defines with their expansion.
//
// Nothing here recurses on the input's shape without a bound: strings are joined in a
// loop, expansions are pushed in front of the pushed-back tokens and read again rather
// than expanded in place, and the few paths that do nest (defines used inside the
// arguments of others, directives inside a #define's parameter list, includes) stop at
// the limits in Parser.h with a message.

#include "corelib/text/Parser.h"

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>
#include <unordered_set>

#include "corelib/Heap.h"
#include "corelib/Lib.h"
#include "corelib/text/BinaryLexer.h"
#include "corelib/text/LexerOps.h"
#include "corelib/text/ParserInternal.h"
#include "engine/CVarSystem.h"
#include "engine/FileSystem.h"

thread_local parserLoadObserver_t* parserLoadObservers = nullptr;

// A #define under way whose parameter list reads preprocessed tokens: a directive read
// there may remove the define, which the #define must then notice.
struct nuParser::pendingDefine_t {
    parserDefine_t* define;
    bool removed;
    pendingDefine_t* next;
};

namespace {

parserDefine_t* globalDefines = nullptr;

int DefineNameHash(const char* name) {
    uint32_t hash = 0;
    for (uint32_t i = 0; name[i] != '\0'; i++) {
        hash += static_cast<uint32_t>(static_cast<unsigned char>(name[i])) * (119u + i);
    }
    return static_cast<int>((hash ^ (hash >> 10) ^ (hash >> 20)) & (nuParser::DEFINE_HASH_SIZE - 1));
}

nuToken* CopyTokenChain(const nuToken* chain) {
    nuToken* head = nullptr;
    nuToken** tail = &head;
    for (const nuToken* t = chain; t != nullptr; t = t->next) {
        nuToken* copy = new nuToken(*t);
        copy->next = nullptr;
        *tail = copy;
        tail = &copy->next;
    }
    return head;
}

void FreeTokenChain(nuToken* chain) {
    while (chain != nullptr) {
        nuToken* next = chain->next;
        delete chain;
        chain = next;
    }
}

int FindParam(const parserDefine_t* define, const char* name) {
    int index = 0;
    for (const nuToken* p = define->params; p != nullptr; p = p->next, index++) {
        if (nuStr::Cmp(p->c_str(), name) == 0) {
            return index;
        }
    }
    return -1;
}

bool HasWhiteSpaceBefore(const nuToken& token) {
    return token.whiteSpaceStart != nullptr && token.whiteSpaceEnd != nullptr &&
           token.whiteSpaceEnd > token.whiteSpaceStart;
}

// The ## rules: names take names and integers, strings take strings, numbers take
// numbers unless one is hex or binary or both are floats. The first token keeps its
// type and subtype; a number's cached values no longer match its text.
bool MergeTokens(nuToken* first, const nuToken* second) {
    bool merge = false;
    if (first->type == TOKEN_NAME) {
        merge =
            second->type == TOKEN_NAME || (second->type == TOKEN_NUMBER && !(second->subtype & NUM_FLOAT));
    } else if (first->type == TOKEN_STRING) {
        merge = second->type == TOKEN_STRING;
    } else if (first->type == TOKEN_NUMBER && second->type == TOKEN_NUMBER) {
        merge = !((first->subtype | second->subtype) & (NUM_HEX | NUM_BINARY)) &&
                !((first->subtype & NUM_FLOAT) && (second->subtype & NUM_FLOAT));
    }
    if (!merge) {
        return false;
    }
    Parser_AppendText(*first, second->c_str());
    if (first->type == TOKEN_NUMBER) {
        first->subtype &= ~NUM_VALUES_VALID;
    }
    return true;
}

// A setting's folder as a path prefix: slashes forward, none at the end.
void ContentFolder(const char* value, nuStr& folder) {
    folder = value != nullptr ? value : "";
    folder.BackSlashesToSlashes();
    folder.StripTrailingChar('/');
}

bool IsInside(const char* p, const char* begin, const char* end) {
    const auto address = reinterpret_cast<uintptr_t>(p);
    return p != nullptr && address >= reinterpret_cast<uintptr_t>(begin) &&
           address <= reinterpret_cast<uintptr_t>(end);
}

} // namespace

//
// Construction, loading and release
//

void nuParser::Init(int newFlags) {
    isLoaded = 0;
    osPath = false;
    punctuationTable = nullptr;
    flags = newFlags;
    sourceStack = nullptr;
    pushedTokens = nullptr;
    defineTable = nullptr;
    conditionStack = nullptr;
    skipDepth = 0;
    marker = nullptr;
    markerSource = nullptr;
    sourceDepth = 0;
    readNesting = 0;
    expandNesting = 0;
    expandedTokens = 0;
    expandedBytes = 0;
    includedFiles = 0;
    includedBytes = 0;
    pendingDefines = nullptr;
    lastDefined = nullptr;
}

nuParser::nuParser() {
    Init(0);
}

nuParser::nuParser(int newFlags) {
    Init(newFlags);
}

nuParser::nuParser(const char* text, int length, const char* name, int newFlags) {
    Init(newFlags);
    loadMemory(text, length, name);
}

nuParser::nuParser(const char* filename, int newFlags, bool OSPath) {
    Init(newFlags);
    loadFile(filename, OSPath);
}

nuParser::~nuParser() {
    FreeSource(false);
}

void nuParser::NotifyLoadObservers(const char* name, const nuLexer* lexer) const {
    for (parserLoadObserver_t* observer = parserLoadObservers; observer != nullptr;
         observer = observer->next) {
        if (observer->parser == this && observer->callback != nullptr) {
            observer->callback(observer->user, name, lexer != nullptr ? lexer->buffer : nullptr,
                               lexer != nullptr ? lexer->length : -1);
        }
    }
}

bool nuParser::LoadFirstSource(nuLexer* lexer, const char* name) {
    lexer->SetFlags(flags);
    if (punctuationTable != nullptr) {
        lexer->SetPunctuations(punctuationTable);
    }
    lexer->next = nullptr;
    sourceStack = lexer;
    sourceDepth = 1;
    sourceName = name != nullptr ? name : "";
    pushedTokens = nullptr;
    conditionStack = nullptr;
    skipDepth = 0;
    expandedTokens = 0;
    expandedBytes = 0;
    includedFiles = 0;
    includedBytes = 0;
    isLoaded = 1;
    EnsureDefineTable();
    return true;
}

bool nuParser::loadFile(const char* filename, bool OSPath) {
    if (isLoaded) {
        nuLib::FatalError("nuParser::loadFile: another source already loaded");
        return false;
    }
    // Flags that act while a file loads (writing a token stream) never apply here: the
    // parser's flags are handed over once the text is in.
    auto lexer = std::make_unique<nuLexer>(0);
    const bool loaded = filename != nullptr && lexer->LoadFile(filename, OSPath) != 0;
    NotifyLoadObservers(filename != nullptr ? filename : "", loaded ? lexer.get() : nullptr);
    if (!loaded) {
        return false;
    }
    osPath = OSPath;
    return LoadFirstSource(lexer.release(), filename);
}

bool nuParser::loadMemory(const char* ptr, int length, const char* name) {
    if (isLoaded) {
        nuLib::FatalError("nuParser::loadMemory: another source already loaded");
        return false;
    }
    auto lexer = std::make_unique<nuLexer>(0);
    if (!lexer->LoadMemory(ptr, length, name, 1)) {
        return false;
    }
    return LoadFirstSource(lexer.release(), name);
}

void nuParser::FreeSource(bool keepDefines) {
    while (sourceStack != nullptr) {
        nuLexer* source = sourceStack;
        sourceStack = source->next;
        delete source;
    }
    sourceDepth = 0;
    while (pushedTokens != nullptr) {
        nuToken* next = pushedTokens->next;
        delete pushedTokens;
        pushedTokens = next;
    }
    while (conditionStack != nullptr) {
        condFrame_t* next = conditionStack->next;
        Mem_Free(conditionStack);
        conditionStack = next;
    }
    skipDepth = 0;
    marker = nullptr;
    markerSource = nullptr;
    if (!keepDefines) {
        FreeDefineTable();
    }
    isLoaded = 0;
}

void nuParser::PopSource() {
    nuLexer* source = sourceStack;
    // A source that stopped on an error rather than at its end still has its blocks.
    PopConditionsOf(source);
    if (markerSource == source) {
        marker = nullptr;
        markerSource = nullptr;
    }
    sourceStack = source->next;
    sourceDepth--;
    delete source;
}

//
// Token readers
//

int nuParser::TopFlags() const {
    return sourceStack != nullptr ? sourceStack->GetFlags() : flags;
}

void nuParser::PushToken(const nuToken* token) {
    nuToken* copy = new nuToken(*token);
    copy->next = pushedTokens;
    pushedTokens = copy;
}

void nuParser::PushTokens(TokenList& list) {
    if (list.head == nullptr) {
        return;
    }
    list.tail->next = pushedTokens;
    pushedTokens = list.Release();
}

void nuParser::UnreadToken(const nuToken* token) {
    PushToken(token);
}

bool nuParser::ReadSourceToken(nuToken* token) {
    if (sourceStack == nullptr) {
        nuLib::FatalError("nuParser::ReadSourceToken: not loaded");
        return false;
    }
    int sourceChanged = 0;
    while (pushedTokens == nullptr) {
        if (sourceStack->ReadToken(token)) {
            token->crossedLines += sourceChanged;
            token->expansionDepth = 0;
            if (marker == nullptr) {
                marker = token->whiteSpaceEnd;
                markerSource = sourceStack;
            }
            return true;
        }
        if (sourceStack->EndOfFile()) {
            PopConditionsOf(sourceStack);
            sourceChanged = 1;
        }
        if (sourceStack->next == nullptr) {
            return false;
        }
        PopSource();
    }
    nuToken* head = pushedTokens;
    pushedTokens = head->next;
    *token = *head;
    token->next = nullptr;
    delete head;
    return true;
}

bool nuParser::ReadLineToken(nuToken* token) {
    if (!ReadSourceToken(token)) {
        return false;
    }
    int allowance = 0;
    while (token->crossedLines <= allowance) {
        // A backslash continues the line on the next one and is dropped.
        if (*token != "\\") {
            return true;
        }
        if (!ReadSourceToken(token)) {
            return false;
        }
        allowance = 1;
    }
    PushToken(token);
    return false;
}

void nuParser::SkipRestOfDirectiveLine() {
    nuToken token;
    while (ReadLineToken(&token)) {
    }
}

bool nuParser::ReadToken(nuToken* token) {
    return ReadTokenInternal(token, true);
}

bool nuParser::ReadTokenInternal(nuToken* token, bool joinStrings) {
    // Only the parameter list of a #define reads preprocessed tokens from inside a
    // directive; a text of nothing but unfinished "#define X(" lines would nest deeper
    // with every line.
    if (readNesting >= MAX_READ_NESTING) {
        Error("directives nested more than %d deep", MAX_READ_NESTING);
        return false;
    }
    ParserNesting nesting(readNesting);
    for (;;) {
        if (!ReadSourceToken(token)) {
            return false;
        }
        if (Parser_IsPunctuation(*token, "#")) {
            if (!HandleDirective()) {
                return false;
            }
            continue;
        }
        if (skipDepth > 0) {
            continue;
        }
        if (joinStrings && token->type == TOKEN_STRING && !(TopFlags() & LEXF_NO_STRING_CONCAT)) {
            // Every string that follows, itself preprocessed, joins this one.
            nuToken next;
            while (ReadTokenInternal(&next, false)) {
                if (next.type != TOKEN_STRING) {
                    PushToken(&next);
                    break;
                }
                Parser_AppendText(*token, next.c_str());
            }
        }
        if (!(TopFlags() & LEXF_NO_DOLLAR_EVAL) && Parser_IsPunctuation(*token, "$")) {
            if (HandleDollarDirective()) {
                continue;
            }
        }
        if (token->type == TOKEN_NAME && !(token->flags & TOKEN_FLAG_RECURSIVE_DEFINE)) {
            parserDefine_t* define = FindDefine(token->c_str());
            if (define != nullptr) {
                if (!ExpandDefineIntoSource(token, define)) {
                    return false;
                }
                continue;
            }
        }
        return true;
    }
}

//
// Directives
//

bool nuParser::HandleDirective() {
    nuToken name;
    if (!ReadSourceToken(&name)) {
        Error("found '#' without name");
        return false;
    }
    if (name.crossedLines > 0) {
        PushToken(&name);
        Error("found '#' at end of line");
        return false;
    }
    if (name.type != TOKEN_NAME) {
        Error("unknown precompiler directive '%s'", name.c_str());
        return false;
    }
    // The conditionals are followed even inside a skipped block.
    if (name == "if") {
        return Directive_if();
    }
    if (name == "ifdef") {
        return Directive_ifdef(COND_IFDEF);
    }
    if (name == "ifndef") {
        return Directive_ifdef(COND_IFNDEF);
    }
    if (name == "elif") {
        return Directive_elif();
    }
    if (name == "else") {
        return Directive_else();
    }
    if (name == "endif") {
        return Directive_endif();
    }
    if (skipDepth > 0) {
        SkipRestOfDirectiveLine();
        return true;
    }
    if (name == "include") {
        return Directive_include();
    }
    if (name == "define") {
        return Directive_define();
    }
    if (name == "undef") {
        return Directive_undef();
    }
    if (name == "line") {
        return Directive_line();
    }
    if (name == "error") {
        return Directive_error();
    }
    if (name == "warning") {
        return Directive_warning();
    }
    if (name == "pragma") {
        return Directive_pragma();
    }
    if (name == "eval") {
        return Directive_eval(false);
    }
    if (name == "evalfloat") {
        return Directive_eval(true);
    }
    Error("unknown precompiler directive '%s'", name.c_str());
    return false;
}

void nuParser::PushCondition(int kind, int skipping) {
    condFrame_t* frame = static_cast<condFrame_t*>(Mem_Alloc(sizeof(condFrame_t)));
    frame->kind = kind;
    frame->skipping = skipping;
    frame->source = sourceStack;
    frame->next = conditionStack;
    conditionStack = frame;
    skipDepth += skipping;
}

void nuParser::PopCondition(int* kind, int* skipping) {
    *kind = 0;
    *skipping = 0;
    condFrame_t* frame = conditionStack;
    if (frame == nullptr || frame->source != sourceStack) {
        return;
    }
    *kind = frame->kind;
    *skipping = frame->skipping;
    skipDepth -= frame->skipping;
    conditionStack = frame->next;
    Mem_Free(frame);
}

void nuParser::PopConditionsOf(const nuLexer* source) {
    while (conditionStack != nullptr && conditionStack->source == source) {
        Warning("missing #endif");
        condFrame_t* frame = conditionStack;
        skipDepth -= frame->skipping;
        conditionStack = frame->next;
        Mem_Free(frame);
    }
}

bool nuParser::Directive_if() {
    int32_t value;
    if (!EvaluateDirectiveLine(&value, nullptr, true)) {
        return false;
    }
    PushCondition(COND_IF, value == 0 ? 1 : 0);
    return true;
}

bool nuParser::Directive_ifdef(int kind) {
    nuToken token;
    if (!ReadLineToken(&token)) {
        Error("#ifdef without name");
        return false;
    }
    if (token.type != TOKEN_NAME) {
        PushToken(&token);
        Error("expected name after #ifdef, found '%s'", token.c_str());
        return false;
    }
    const bool defined = FindDefine(token.c_str()) != nullptr;
    PushCondition(kind, (kind == COND_IFDEF) != defined ? 1 : 0);
    return true;
}

bool nuParser::Directive_elif() {
    int kind;
    int skipping;
    PopCondition(&kind, &skipping);
    if (kind == 0 || kind == COND_ELSE) {
        Error("misplaced #elif");
        return false;
    }
    int32_t value;
    if (!EvaluateDirectiveLine(&value, nullptr, true)) {
        return false;
    }
    PushCondition(COND_ELIF, value == 0 ? 1 : 0);
    return true;
}

bool nuParser::Directive_else() {
    int kind;
    int skipping;
    PopCondition(&kind, &skipping);
    if (kind == 0) {
        Error("misplaced #else");
        return false;
    }
    if (kind == COND_ELSE) {
        Error("#else after #else");
        return false;
    }
    PushCondition(COND_ELSE, skipping ? 0 : 1);
    return true;
}

bool nuParser::Directive_endif() {
    int kind;
    int skipping;
    PopCondition(&kind, &skipping);
    if (kind == 0) {
        Error("misplaced #endif");
        return false;
    }
    return true;
}

bool nuParser::Directive_line() {
    Error("#line directive not supported");
    SkipRestOfDirectiveLine();
    return true;
}

bool nuParser::Directive_error() {
    nuToken token;
    if (!ReadLineToken(&token) || token.type != TOKEN_STRING) {
        Error("#error without string");
        return false;
    }
    Error("#error: %s", token.c_str());
    return true;
}

bool nuParser::Directive_warning() {
    nuToken token;
    if (!ReadLineToken(&token) || token.type != TOKEN_STRING) {
        Warning("#warning without string");
        return false;
    }
    Warning("#warning: %s", token.c_str());
    return true;
}

bool nuParser::Directive_pragma() {
    Warning("#pragma directive not supported");
    SkipRestOfDirectiveLine();
    return true;
}

bool nuParser::Directive_eval(bool floating) {
    int32_t intValue;
    double floatValue;
    if (!EvaluateDirectiveLine(&intValue, &floatValue, !floating)) {
        return false;
    }
    PushEvalResult(intValue, floatValue, floating, false);
    return true;
}

//
// Includes
//

void nuParser::ContentRelativePath(const char* name, nuStr& out) {
    out = name != nullptr ? name : "";
    out.BackSlashesToSlashes();

    const int pack = out.Find(".pk4/", false);
    if (pack >= 0) {
        const nuStr inside(out.c_str() + pack + 5);
        out = inside;
        return;
    }
    if (nuStr::HasSuffixNoCase(out.c_str(), ".pk4")) {
        out.Empty();
        return;
    }

    nuStr prefixes[4];
    int count = 0;
    nuCVarSystem* cvars = nuLib::hostCVarSystem;
    if (cvars != nullptr && cvars->IsInitialized()) {
        ContentFolder(cvars->GetCVarString("fs_game"), prefixes[count++]);
        ContentFolder(cvars->GetCVarString("fs_game_base"), prefixes[count++]);
    }
    prefixes[count++] = "basevy";
    prefixes[count++] = "base";
    for (int i = 0; i < count; i++) {
        const nuStr& prefix = prefixes[i];
        const int length = prefix.Length();
        if (length == 0 || nuStr::Icmpn(out.c_str(), prefix.c_str(), length) != 0) {
            continue;
        }
        if (out.Length() == length) {
            out.Empty();
            return;
        }
        if (out[length] == '/' || out[length] == '\\') {
            const nuStr rest(out.c_str() + length + 1);
            out = rest;
            return;
        }
    }

    const bool absolute = out[0] == '/' || out[0] == '\\' || (out.Length() > 1 && out[1] == ':');
    if (absolute && nuLib::hostFileSystem != nullptr) {
        const char* relative = nuLib::hostFileSystem->OSPathToRelativePath(out.c_str());
        if (relative != nullptr && relative[0] != '\0') {
            const nuStr copy(relative);
            out = copy;
        }
    }
}

bool nuParser::Directive_include() {
    nuToken token;
    if (!ReadSourceToken(&token) || token.crossedLines > 0) {
        Error("#include without file name");
        return false;
    }
    nuStr candidates[3];
    int numCandidates = 0;
    if (token.type == TOKEN_STRING) {
        // Relative to the including file's folder, unless the name already starts there.
        nuStr folder;
        ContentRelativePath(sourceStack->GetFileName(), folder);
        folder.StripFilename();
        folder.StripTrailingChar('/');
        nuStr name(token);
        name.BackSlashesToSlashes();
        if (folder.IsEmpty()) {
            candidates[0] = name;
        } else {
            folder += "/";
            candidates[0] =
                nuStr::Icmpn(name.c_str(), folder.c_str(), folder.Length()) == 0 ? name : folder + name;
        }
        candidates[1] = token;
        candidates[2] = includeDir + token;
        numCandidates = 3;
    } else if (Parser_IsPunctuation(token, "<")) {
        nuStr name;
        bool closed = false;
        nuToken part;
        while (ReadSourceToken(&part)) {
            if (part.crossedLines > 0) {
                PushToken(&part);
                break;
            }
            if (Parser_IsPunctuation(part, ">")) {
                closed = true;
                break;
            }
            Parser_AppendText(name, part.c_str());
        }
        if (!closed) {
            Warning("#include missing trailing >");
        }
        if (name.IsEmpty()) {
            Error("#include without file name between < >");
            return false;
        }
        if (flags & LEXF_NO_BASE_INCLUDES) {
            return true;
        }
        candidates[0] = includeDir + name;
        numCandidates = 1;
    } else {
        Error("#include without file name");
        return false;
    }

    // The name check below misses a file reached under another spelling of its path.
    if (sourceDepth >= MAX_INCLUDE_DEPTH) {
        Error("#include nested more than %d levels deep", MAX_INCLUDE_DEPTH);
        return false;
    }

    std::unique_ptr<nuLexer> lexer;
    int last = 0;
    for (int i = 0; i < numCandidates && lexer == nullptr; i++) {
        auto attempt = std::make_unique<nuLexer>(0);
        const bool loaded = attempt->LoadFile(candidates[i].c_str(), osPath) != 0;
        NotifyLoadObservers(candidates[i].c_str(), loaded ? attempt.get() : nullptr);
        last = i;
        if (loaded) {
            lexer = std::move(attempt);
        }
    }
    if (lexer == nullptr) {
        Error("file '%s' not found", candidates[last].c_str());
        return false;
    }
    if (includedFiles >= MAX_INCLUDED_FILES) {
        Error("#include of '%s' passes %d included files", candidates[last].c_str(), MAX_INCLUDED_FILES);
        return false;
    }
    if (includedBytes + lexer->length > MAX_INCLUDED_BYTES) {
        Error("#include of '%s' passes %d included bytes", candidates[last].c_str(), MAX_INCLUDED_BYTES);
        return false;
    }
    includedFiles++;
    includedBytes += lexer->length;
    lexer->SetFlags(flags);
    if (punctuationTable != nullptr) {
        lexer->SetPunctuations(punctuationTable);
    }
    for (const nuLexer* source = sourceStack; source != nullptr; source = source->next) {
        if (nuStr::Icmp(source->GetFileName(), lexer->GetFileName()) == 0) {
            Warning("'%s' recursively included", lexer->GetFileName());
            return true;
        }
    }
    lexer->next = sourceStack;
    sourceStack = lexer.release();
    sourceDepth++;
    return true;
}

//
// Defines
//

parserDefine_t* nuParser::AllocDefine(const char* name) {
    const size_t length = std::strlen(name);
    parserDefine_t* define =
        static_cast<parserDefine_t*>(Mem_AllocZeroed(sizeof(parserDefine_t) + length + 1));
    define->name = reinterpret_cast<char*>(define + 1);
    std::memcpy(define->name, name, length + 1);
    return define;
}

parserDefine_t* nuParser::CopyDefine(const parserDefine_t* define) {
    parserDefine_t* copy = AllocDefine(define->name);
    copy->flags = define->flags;
    copy->builtin = define->builtin;
    copy->numparms = define->numparms;
    copy->params = CopyTokenChain(define->params);
    copy->body = CopyTokenChain(define->body);
    return copy;
}

void nuParser::FreeDefine(parserDefine_t* define) {
    if (define == nullptr) {
        return;
    }
    FreeTokenChain(define->params);
    FreeTokenChain(define->body);
    Mem_Free(define);
}

void nuParser::EnsureDefineTable() {
    if (defineTable != nullptr) {
        return;
    }
    defineTable = static_cast<parserDefine_t**>(
        Mem_AllocZeroed(sizeof(parserDefine_t*) * static_cast<size_t>(DEFINE_HASH_SIZE)));
    for (const parserDefine_t* global = globalDefines; global != nullptr; global = global->nextGlobal) {
        AddDefineToTable(CopyDefine(global));
    }
}

void nuParser::FreeDefineTable() {
    if (defineTable == nullptr) {
        return;
    }
    for (int i = 0; i < DEFINE_HASH_SIZE; i++) {
        while (defineTable[i] != nullptr) {
            parserDefine_t* next = defineTable[i]->hashNext;
            FreeDefine(defineTable[i]);
            defineTable[i] = next;
        }
    }
    Mem_Free(defineTable);
    defineTable = nullptr;
    lastDefined = nullptr;
}

parserDefine_t* nuParser::FindDefine(const char* name) const {
    if (defineTable == nullptr || name == nullptr) {
        return nullptr;
    }
    for (parserDefine_t* define = defineTable[DefineNameHash(name)]; define != nullptr;
         define = define->hashNext) {
        if (nuStr::Cmp(define->name, name) == 0) {
            return define;
        }
    }
    return nullptr;
}

void nuParser::AddDefineToTable(parserDefine_t* define) {
    const int hash = DefineNameHash(define->name);
    define->hashNext = defineTable[hash];
    defineTable[hash] = define;
}

void nuParser::DeleteDefine(parserDefine_t* define) {
    for (parserDefine_t** link = &defineTable[DefineNameHash(define->name)]; *link != nullptr;
         link = &(*link)->hashNext) {
        if (*link == define) {
            *link = define->hashNext;
            break;
        }
    }
    for (pendingDefine_t* pending = pendingDefines; pending != nullptr; pending = pending->next) {
        if (pending->define == define) {
            pending->removed = true;
        }
    }
    if (lastDefined == define) {
        lastDefined = nullptr;
    }
    FreeDefine(define);
}

bool nuParser::Directive_undef() {
    nuToken token;
    if (!ReadLineToken(&token)) {
        Error("undef without name");
        return false;
    }
    if (token.type != TOKEN_NAME) {
        PushToken(&token);
        Error("expected name but found '%s'", token.c_str());
        return false;
    }
    parserDefine_t* define = FindDefine(token.c_str());
    if (define != nullptr) {
        if (define->flags & DEFINE_FIXED) {
            Warning("can't undef '%s'", token.c_str());
        } else {
            DeleteDefine(define);
        }
    }
    return true;
}

bool nuParser::Directive_define() {
    nuToken token;
    if (!ReadLineToken(&token)) {
        Error("#define without name");
        return false;
    }
    if (token.type != TOKEN_NAME) {
        PushToken(&token);
        Error("expected name after #define, found '%s'", token.c_str());
        return false;
    }
    const parserDefine_t* existing = FindDefine(token.c_str());
    if (existing != nullptr) {
        if (existing->flags & DEFINE_FIXED) {
            Error("can't redefine '%s'", token.c_str());
            return false;
        }
        Warning("redefinition of '%s'", token.c_str());
        PushToken(&token);
        if (!Directive_undef()) {
            return false;
        }
    }

    // Entered now, so that it stays with what was read even when a later step fails.
    EnsureDefineTable();
    parserDefine_t* define = AllocDefine(token.c_str());
    AddDefineToTable(define);
    lastDefined = define;
    const nuStr name(define->name);

    if (!ReadLineToken(&token)) {
        return true;
    }
    if (Parser_IsPunctuation(token, "(") && !HasWhiteSpaceBefore(token)) {
        pendingDefine_t pending{define, false, pendingDefines};
        pendingDefines = &pending;
        bool noParameters;
        try {
            noParameters = CheckTokenString(")");
        } catch (...) {
            pendingDefines = pending.next;
            throw;
        }
        pendingDefines = pending.next;
        if (pending.removed) {
            Error("define '%s' removed while it was being defined", name.c_str());
            return false;
        }
        if (!noParameters) {
            // Duplicates are looked up in a set: a line of a hundred thousand parameters
            // must not take quadratic time.
            std::unordered_set<std::string_view> seen;
            nuToken** tail = &define->params;
            for (;;) {
                if (!ReadLineToken(&token)) {
                    Error("expected define parameter");
                    return false;
                }
                if (token.type != TOKEN_NAME) {
                    Error("invalid define parameter");
                    return false;
                }
                const std::string_view key(token.c_str(), static_cast<size_t>(token.Length()));
                if (seen.count(key) != 0) {
                    Error("two the same define parameters");
                    return false;
                }
                nuToken* param = new nuToken(token);
                param->ClearWhiteSpace();
                param->expansionDepth = 0;
                param->next = nullptr;
                *tail = param;
                tail = &param->next;
                define->numparms++;
                seen.insert(std::string_view(param->c_str(), static_cast<size_t>(param->Length())));
                if (!ReadLineToken(&token)) {
                    Error("define parameters not terminated");
                    return false;
                }
                if (Parser_IsPunctuation(token, ")")) {
                    break;
                }
                if (!Parser_IsPunctuation(token, ",")) {
                    Error("define not terminated");
                    return false;
                }
            }
        }
        if (!ReadLineToken(&token)) {
            return true;
        }
    }

    nuToken** tail = &define->body;
    nuToken* last = nullptr;
    do {
        nuToken* copy = new nuToken(token);
        copy->ClearWhiteSpace();
        copy->expansionDepth = 0;
        copy->next = nullptr;
        *tail = copy;
        tail = &copy->next;
        last = copy;
        if (copy->type == TOKEN_NAME && *copy == name.c_str()) {
            copy->flags |= TOKEN_FLAG_RECURSIVE_DEFINE;
            Warning("recursive define (removed recursion)");
        }
    } while (ReadLineToken(&token));

    if (Parser_IsPunctuation(*define->body, "##") || Parser_IsPunctuation(*last, "##")) {
        Error("define with misplaced ##");
        return false;
    }
    return true;
}

bool nuParser::CountExpandedToken(const parserDefine_t* define, int textLength) {
    if (expandedTokens >= MAX_EXPANDED_TOKENS) {
        Error("define '%s' expands past %d tokens in this text", define->name, MAX_EXPANDED_TOKENS);
        return false;
    }
    if (expandedBytes + textLength > MAX_EXPANDED_BYTES) {
        Error("define '%s' expands past %d bytes in this text", define->name, MAX_EXPANDED_BYTES);
        return false;
    }
    expandedTokens++;
    expandedBytes += textLength;
    return true;
}

bool nuParser::CollectArguments(const parserDefine_t* define, TokenList* args) {
    nuToken token;
    if (!ReadSourceToken(&token)) {
        Error("define '%s' missing parameters", define->name);
        return false;
    }
    if (define->numparms > MAX_DEFINEPARMS) {
        Error("define with more than %d parameters", MAX_DEFINEPARMS);
        return false;
    }
    if (!Parser_IsPunctuation(token, "(")) {
        PushToken(&token);
        Error("define '%s' missing parameters", define->name);
        return false;
    }
    int depth = 1;
    int collected = 0;
    for (int index = 0; index < MAX_DEFINEPARMS; index++) {
        bool commaLast = true;
        for (;;) {
            if (!ReadSourceToken(&token)) {
                Error("define '%s' incomplete", define->name);
                return false;
            }
            // Only punctuation separates and nests: a quoted "," or "(" is an argument.
            if (token.type == TOKEN_PUNCTUATION) {
                if (depth == 1 && token == ",") {
                    if (commaLast) {
                        Warning("too many comma's");
                    }
                    if (index >= define->numparms) {
                        Warning("too many define parameters");
                    }
                    break;
                }
                if (token == "(") {
                    depth++;
                } else if (token == ")") {
                    if (depth == 1) {
                        if (args[define->numparms - 1].head == nullptr) {
                            Warning("too few define parameters");
                        }
                        return true;
                    }
                    depth--;
                }
            } else if (token.type == TOKEN_NAME && !(token.flags & TOKEN_FLAG_RECURSIVE_DEFINE)) {
                parserDefine_t* inner = FindDefine(token.c_str());
                if (inner != nullptr) {
                    if (!ExpandDefineIntoSource(&token, inner)) {
                        return false;
                    }
                    continue;
                }
            }
            commaLast = false;
            if (index < define->numparms) {
                if (++collected > MAX_EXPANSION_TOKENS) {
                    Error("define '%s' arguments longer than %d tokens", define->name, MAX_EXPANSION_TOKENS);
                    return false;
                }
                args[index].Append(token);
            }
        }
    }
    Error("define '%s' with too many parameters", define->name);
    return false;
}

bool nuParser::ExpandBuiltin(const nuToken* defineToken, const parserDefine_t* define, TokenList& out) {
    nuToken token;
    token.line = defineToken->line;
    token.expansionDepth = defineToken->expansionDepth + 1;
    char text[64];
    switch (define->builtin) {
    case BUILTIN_LINE:
        nuStr::snPrintf(text, sizeof(text), "%d", defineToken->line);
        token = text;
        token.type = TOKEN_NUMBER;
        token.subtype = NUM_INTEGER | NUM_DECIMAL | NUM_VALUES_VALID;
        token.intValue = static_cast<uint32_t>(defineToken->line);
        token.floatValue = defineToken->line;
        break;
    case BUILTIN_FILE:
        token = sourceStack->GetFileName();
        token.type = TOKEN_NAME;
        token.subtype = token.Length();
        break;
    case BUILTIN_DATE:
    case BUILTIN_TIME: {
        static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        if (define->builtin == BUILTIN_DATE) {
            nuStr::snPrintf(text, sizeof(text), "%s %2d %d", months[local.tm_mon % 12], local.tm_mday,
                            local.tm_year + 1900);
        } else {
            nuStr::snPrintf(text, sizeof(text), "%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
        }
        token = text;
        token.type = TOKEN_STRING;
        token.subtype = token.Length();
        break;
    }
    case BUILTIN_STDC:
        Warning("__STDC__ not supported\n");
        return true;
    default:
        return true;
    }
    // The define token's crossed lines are added when the result is pushed.
    out.Append(token);
    return true;
}

bool nuParser::ExpandDefine(const nuToken* defineToken, parserDefine_t* define, TokenList& out) {
    // Two defines that name each other expand forever one token at a time, and a define
    // used inside another's arguments expands while those are collected.
    if (defineToken->expansionDepth >= MAX_EXPANSION_DEPTH || expandNesting >= MAX_EXPANSION_DEPTH) {
        Error("define '%s' expanded more than %d levels deep", define->name, MAX_EXPANSION_DEPTH);
        return false;
    }
    ParserNesting nesting(expandNesting);

    if (define->builtin != 0) {
        return ExpandBuiltin(defineToken, define, out);
    }
    std::unique_ptr<TokenList[]> args;
    if (define->numparms > 0) {
        args.reset(new TokenList[static_cast<size_t>(define->numparms)]);
        if (!CollectArguments(define, args.get())) {
            return false;
        }
    }

    const int32_t depth = defineToken->expansionDepth + 1;
    auto add = [&](const nuToken& token, bool keepLine) -> bool {
        if (out.count >= MAX_EXPANSION_TOKENS) {
            Error("define '%s' expands to more than %d tokens", define->name, MAX_EXPANSION_TOKENS);
            return false;
        }
        if (!CountExpandedToken(define, token.Length())) {
            return false;
        }
        nuToken* copy = out.Append(token);
        if (!keepLine) {
            copy->line = defineToken->line;
        } else if (copy->crossedLines > 1) {
            // An argument used many times would otherwise repeat its blank lines with
            // every copy; it still starts a line of its own.
            copy->crossedLines = 1;
        }
        copy->expansionDepth = std::max(copy->expansionDepth, depth);
        return true;
    };

    for (const nuToken* t = define->body; t != nullptr; t = t->next) {
        int param = t->type == TOKEN_NAME ? FindParam(define, t->c_str()) : -1;
        if (param >= 0) {
            for (const nuToken* a = args[param].head; a != nullptr; a = a->next) {
                if (!add(*a, true)) {
                    return false;
                }
            }
            continue;
        }
        if (Parser_IsPunctuation(*t, "#")) {
            param = t->next != nullptr ? FindParam(define, t->next->c_str()) : -1;
            if (param < 0) {
                Warning("stringizing operator without define parameter");
                continue;
            }
            nuToken string;
            for (const nuToken* a = args[param].head; a != nullptr; a = a->next) {
                Parser_AppendText(string, a->c_str());
            }
            string.type = TOKEN_STRING;
            string.subtype = string.Length();
            if (!add(string, false)) {
                return false;
            }
            t = t->next;
            continue;
        }
        if (!add(*t, false)) {
            return false;
        }
    }

    // Pasting: a ## b ## c becomes one token.
    for (nuToken* t = out.head; t != nullptr;) {
        nuToken* op = t->next;
        if (op != nullptr && op->next != nullptr && Parser_IsPunctuation(*op, "##")) {
            if (!MergeTokens(t, op->next)) {
                Error("can't merge '%s' with '%s'", t->c_str(), op->next->c_str());
                return false;
            }
            out.RemoveAfter(op);
            out.RemoveAfter(t);
            continue;
        }
        t = t->next;
    }
    return true;
}

bool nuParser::ExpandDefineIntoSource(const nuToken* defineToken, parserDefine_t* define) {
    TokenList list;
    if (!ExpandDefine(defineToken, define, list)) {
        return false;
    }
    if (list.head != nullptr) {
        list.head->crossedLines += defineToken->crossedLines;
        PushTokens(list);
    }
    return true;
}

parserDefine_t* nuParser::DefineFromString(const char* text) {
    if (text == nullptr) {
        return nullptr;
    }
    nuParser source;
    const int length = nuLib::SizeToInt(std::strlen(text), "nuParser::DefineFromString");
    if (!source.loadMemory(text, length, "*defineString")) {
        return nullptr;
    }
    if (!source.Directive_define() || source.lastDefined == nullptr) {
        return nullptr;
    }
    return CopyDefine(source.lastDefined);
}

bool nuParser::AddDefineText(const char* text) {
    parserDefine_t* define = DefineFromString(text);
    if (define == nullptr) {
        return false;
    }
    EnsureDefineTable();
    parserDefine_t* existing = FindDefine(define->name);
    if (existing != nullptr) {
        if (existing->flags & DEFINE_FIXED) {
            FreeDefine(define);
            return false;
        }
        DeleteDefine(existing);
    }
    AddDefineToTable(define);
    return true;
}

bool nuParser::AddGlobalDefineText(const char* text) {
    parserDefine_t* define = DefineFromString(text);
    if (define == nullptr) {
        return false;
    }
    // A name has one global define: the newest text replaces the one before.
    while (RemoveGlobalDefineNamed(define->name)) {
    }
    define->nextGlobal = globalDefines;
    globalDefines = define;
    return true;
}

bool nuParser::RemoveGlobalDefineNamed(const char* name) {
    if (name == nullptr) {
        return false;
    }
    for (parserDefine_t** link = &globalDefines; *link != nullptr; link = &(*link)->nextGlobal) {
        if (nuStr::Cmp((*link)->name, name) == 0) {
            parserDefine_t* define = *link;
            *link = define->nextGlobal;
            FreeDefine(define);
            return true;
        }
    }
    return false;
}

void nuParser::ClearGlobalDefines() {
    while (globalDefines != nullptr) {
        parserDefine_t* next = globalDefines->nextGlobal;
        FreeDefine(globalDefines);
        globalDefines = next;
    }
}

void nuParser::RegisterBuiltinDefines() {
    static const struct {
        const char* name;
        int builtin;
    } builtins[] = {
        {"__LINE__", BUILTIN_LINE}, {"__FILE__", BUILTIN_FILE}, {"__DATE__", BUILTIN_DATE},
        {"__TIME__", BUILTIN_TIME}, {"__STDC__", BUILTIN_STDC},
    };
    EnsureDefineTable();
    for (const auto& builtin : builtins) {
        parserDefine_t* existing = FindDefine(builtin.name);
        if (existing != nullptr) {
            if (existing->flags & DEFINE_FIXED) {
                continue;
            }
            DeleteDefine(existing);
        }
        parserDefine_t* define = AllocDefine(builtin.name);
        define->flags = DEFINE_FIXED;
        define->builtin = builtin.builtin;
        AddDefineToTable(define);
    }
}

void nuParser::DumpDefine(const parserDefine_t* define) {
    if (define == nullptr) {
        return;
    }
    nuLib::Printf("define->name = %s\n", define->name);
    nuLib::Printf("define->flags = %d\n", define->flags);
    nuLib::Printf("define->builtin = %d\n", define->builtin);
    nuLib::Printf("define->numparms = %d\n", define->numparms);
}

//
// Settings, information and messages
//

void nuParser::SetFlags(int newFlags) {
    flags = newFlags;
    for (nuLexer* source = sourceStack; source != nullptr; source = source->next) {
        source->SetFlags(newFlags);
    }
}

void nuParser::SetIncludeDirectory(const char* path) {
    includeDir = path != nullptr ? path : "";
    // An empty directory stays empty: it then adds nothing in front of a name.
    const int length = includeDir.Length();
    if (length > 0 && includeDir[length - 1] != '/' && includeDir[length - 1] != '\\') {
        includeDir += "/";
    }
}

const char* nuParser::GetPunctuationFromId(int id) const {
    const punctDef_t* table = punctuationTable != nullptr ? punctuationTable : Lexer_DefaultPunctuations();
    for (int i = 0; table[i].p != nullptr; i++) {
        if (table[i].n == id) {
            return table[i].p;
        }
    }
    return "unkown punctuation";
}

int nuParser::GetPunctuationId(const char* text) const {
    const punctDef_t* table = punctuationTable != nullptr ? punctuationTable : Lexer_DefaultPunctuations();
    for (int i = 0; table[i].p != nullptr && text != nullptr; i++) {
        if (std::strcmp(table[i].p, text) == 0) {
            return table[i].n;
        }
    }
    return 0;
}

int nuParser::GetLastWhiteSpace(nuStr& whiteSpace) const {
    if (sourceStack == nullptr) {
        whiteSpace.Empty();
        return 0;
    }
    return sourceStack->GetLastWhiteSpace(whiteSpace);
}

void nuParser::SetBaseFolder(const char* path) {
    Lexer::SetBaseFolder(path);
}

const char* nuParser::GetFileName() const {
    return sourceStack != nullptr ? sourceStack->GetFileName() : "";
}

int nuParser::GetLineNum() const {
    return sourceStack != nullptr ? sourceStack->GetLineNum() : 0;
}

const char* nuParser::GetStringFromMarker(nuStr& out, bool clean) {
    if (sourceStack == nullptr) {
        if (!clean) {
            out.Empty();
        }
        return out.c_str();
    }
    // The span is copied rather than cut off with a zero byte in place: a memory source
    // is the caller's text, which may be read-only.
    const nuLexer* source = sourceStack;
    const char* begin = source->buffer;
    const char* textEnd = source->end_p;
    if (marker == nullptr || markerSource != source || !IsInside(marker, begin, textEnd)) {
        // No marker, or one left in another source: the text starts with the source's.
        marker = begin;
        markerSource = source;
    }
    const char* start = marker;
    const char* end = source->script_p;
    if (pushedTokens != nullptr && IsInside(pushedTokens->whiteSpaceStart, start, textEnd)) {
        end = pushedTokens->whiteSpaceStart;
    }
    if (!IsInside(end, start, textEnd)) {
        end = IsInside(end, begin, start) ? start : textEnd;
    }
    const int length = nuLib::SizeToInt(static_cast<uint64_t>(end - start), "nuParser::GetStringFromMarker");
    nuStr text;
    text.Append(start, length);
    if (!clean) {
        out = text;
        return out.c_str();
    }
    nuParser temp(flags);
    if (temp.loadMemory(text.c_str(), text.Length(), "temp")) {
        nuToken token;
        while (temp.ReadToken(&token)) {
            Parser_AppendText(out, token.c_str());
        }
    }
    return out.c_str();
}

void nuParser::Error(const char* fmt, ...) {
    if (sourceStack == nullptr) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, fmt);
    nuStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    sourceStack->Error("%s", text);
}

void nuParser::Warning(const char* fmt, ...) {
    if (sourceStack == nullptr) {
        return;
    }
    char text[1024];
    va_list args;
    va_start(args, fmt);
    nuStr::vsnPrintf(text, sizeof(text), fmt, args);
    va_end(args);
    sourceStack->Warning("%s", text);
}
