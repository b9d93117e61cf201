#pragma once
// nuParser: the preprocessing token reader. It reads tokens from a stack of nuLexer
// sources and applies a C-like preprocessor on the way (#include, #define with
// parameters and the # and ## operators, #undef, the conditional directives, #error,
// #warning, #eval and #evalfloat, the inline $evalint and $evalfloat, and the joining of
// adjacent strings). On top of that it offers the lexer's expectation and parsing
// operations.
//
// The window and user-interface definitions, the effect declarations and the
// dictionary's text form are read through it, and a user or a mod can change all of
// them: so recursive includes and defines, unbalanced conditionals, runaway expansions
// and hostile expressions all end in a message, never in a crash or a hang.
//
// Parser.cpp holds loading, the token readers, the directives and the defines;
// ParserExpr.cpp the expressions of #if and the evaluating forms; ParserRead.cpp the
// reading operations.

#include <cstdint>

#include "corelib/Defines.h"
#include "corelib/Str.h"
#include "corelib/text/Lexer.h"
#include "corelib/text/Token.h"

// One defined name: a single engine-heap block holding the record and then the name.
struct parserDefine_t {
    char* name;       // points just behind the record
    int32_t flags;    // DEFINE_FIXED or 0
    int32_t builtin;  // 0, or one of the BUILTIN_ kinds
    int32_t numparms; // 0 for an object-like define
    nuToken* params;  // parameter names, linked through `next`
    nuToken* body;    // replacement tokens, linked through `next`
    parserDefine_t* nextGlobal;
    parserDefine_t* hashNext;
};

// A fixed define can be neither redefined nor removed.
constexpr int32_t DEFINE_FIXED = 1;
// The built-in defines that RegisterBuiltinDefines enters.
enum {
    BUILTIN_LINE = 1,
    BUILTIN_FILE = 2,
    BUILTIN_DATE = 3,
    BUILTIN_TIME = 4,
    BUILTIN_STDC = 5,
};
// Marks a name in a define's body that is the define's own name: it is not expanded again.
constexpr int32_t TOKEN_FLAG_RECURSIVE_DEFINE = 1;

// One open conditional block (an engine-heap record).
struct condFrame_t {
    int32_t kind; // one of the COND_ kinds
    int32_t skipping;
    const nuLexer* source; // the source on top when the block was opened
    condFrame_t* next;     // the enclosing block
};

enum {
    COND_IF = 1,
    COND_ELSE = 2,
    COND_ELIF = 4,
    COND_IFDEF = 8,
    COND_IFNDEF = 16,
};

class nuParser;

// Watches the files a parser opens. The callback gets the name that was opened, and the
// text and its length, or null and -1 when the file could not be loaded.
struct parserLoadObserver_t {
    const nuParser* parser;
    void* user;
    void (*callback)(void* user, const char* fileName, const char* text, int length);
    parserLoadObserver_t* next;
};

// The calling thread's observers. Callers push a record in front before a load and put
// the previous head back afterwards; the parser only walks the chain.
extern thread_local parserLoadObserver_t* parserLoadObservers;

// The integer operations of preprocessor expressions, on int32 values: sums, differences,
// products and negation wrap; the minimum integer divided by -1 stays itself and modulo
// -1 is 0; shifts are defined for counts that ShiftCountValid accepts.
namespace ParserInt {
int32_t Add(int32_t a, int32_t b);
int32_t Sub(int32_t a, int32_t b);
int32_t Mul(int32_t a, int32_t b);
int32_t Neg(int32_t a);
int32_t Div(int32_t a, int32_t b);            // b != 0; truncates toward zero
int32_t Mod(int32_t a, int32_t b);            // b != 0; the sign of a
int32_t ShiftRight(int32_t a, int32_t count); // arithmetic
int32_t ShiftLeft(int32_t a, int32_t count);
bool ShiftCountValid(int32_t count); // 0 to 31
} // namespace ParserInt

class nuParser {
public:
    // The most arguments collected when a define is used.
    static constexpr int MAX_DEFINEPARMS = 128;
    static constexpr int DEFINE_HASH_SIZE = 2048;

    // Guards against hostile input; no real text comes near them.
    // Nested includes.
    static constexpr int MAX_INCLUDE_DEPTH = 64;
    // Defines expanded out of other defines' expansions, and define uses nested inside
    // the arguments of others.
    static constexpr int MAX_EXPANSION_DEPTH = 64;
    // Tokens in one define's arguments, one expansion's result and one expression.
    static constexpr int MAX_EXPANSION_TOKENS = 1 << 17;
    // Tokens, and bytes of their texts, that expansions may produce over a parser's life:
    // a few defines that each use the previous one twice would otherwise make billions.
    static constexpr int MAX_EXPANDED_TOKENS = 1 << 22;
    static constexpr int MAX_EXPANDED_BYTES = 1 << 26;
    // Files, and bytes of their texts, that includes may load over a parser's life: files
    // that each include the next one twice would otherwise be read billions of times.
    static constexpr int MAX_INCLUDED_FILES = 1 << 16;
    static constexpr int MAX_INCLUDED_BYTES = 1 << 28;
    // Directives handled inside the parameter list of a #define that is itself being
    // handled.
    static constexpr int MAX_READ_NESTING = 32;

    nuParser();
    explicit nuParser(int flags);
    nuParser(const char* text, int length, const char* name, int flags = 0);
    nuParser(const char* filename, int flags = 0, bool OSPath = false);
    ~nuParser();

    nuParser(const nuParser&) = delete;
    nuParser& operator=(const nuParser&) = delete;

    // Loading and release. A parser reads one first source; a second load is fatal.
    bool loadFile(const char* filename, bool OSPath = false);
    // The caller's text is read in place; it must stay alive while the parser reads it.
    bool loadMemory(const char* ptr, int length, const char* name);
    void FreeSource(bool keepDefines = false);
    bool IsLoaded() const { return isLoaded != 0; }

    // The next preprocessed token; false at the end of the input or after a directive,
    // dollar form or expansion failed (the next call reads on after it).
    bool ReadToken(nuToken* token);
    // Any number of tokens can be given back; they return last in, first out.
    void UnreadToken(const nuToken* token);

    // Reading operations (ParserRead.cpp).
    bool ReadTokenOnLine(nuToken* token);
    bool CheckTokenString(const char* string);
    bool CheckTokenType(int type, int subtype, nuToken* token);
    bool ExpectAnyToken(nuToken* token);
    bool ExpectTokenString(const char* string);
    bool ExpectTokenType(int type, int subtype, nuToken* token);
    bool SkipUntilString(const char* string);
    bool SkipRestOfLine();
    bool SkipBracedSection(bool parseFirstBrace = true);
    int ParseInt();
    float ParseFloat();
    bool ParseBool();
    const char* ParseRestOfLine(nuStr& out);
    // Without a comma list: "(" count values ")". With one: the values separated by
    // commas, without parentheses; a missing comma is reported and the values go on.
    bool Parse1DMatrix(int count, float* values, bool commaList = false);
    // "{" count values separated by commas "}".
    bool ParseBracedVector(int count, float* values);
    bool Parse2DMatrix(int rows, int columns, float* values);
    bool Parse3DMatrix(int layers, int rows, int columns, float* values);
    // The section as token texts, lines kept; tabs below 0 leaves out the indenting.
    const char* ParseBracedSectionAsTokens(nuStr& out, int tabs = -1);
    // The top source's raw text of the section (nuLexer::ParseBracedSection).
    const char* ParseBracedSection(nuStr& out, int tabs = -1);

    // Defines.
    // Parses `text` as what follows "#define"; the new record belongs to the caller,
    // who releases it with FreeDefine. Null when the text declares no define.
    static parserDefine_t* DefineFromString(const char* text);
    static void FreeDefine(parserDefine_t* define);
    bool AddDefineText(const char* text);
    // Global defines are copied into every parser when it loads its first source.
    static bool AddGlobalDefineText(const char* text);
    static bool RemoveGlobalDefineNamed(const char* name);
    static void ClearGlobalDefines();
    // Enters __LINE__, __FILE__, __DATE__, __TIME__ and __STDC__ as fixed defines.
    void RegisterBuiltinDefines();
    bool IsDefined(const char* name) const { return FindDefine(name) != nullptr; }
    static void DumpDefine(const parserDefine_t* define);

    // Settings and information.
    void SetFlags(int newFlags);
    int GetFlags() const { return flags; }
    void SetIncludeDirectory(const char* path);
    void SetPunctuations(const punctDef_t* table) { punctuationTable = table; }
    const char* GetPunctuationFromId(int id) const;
    int GetPunctuationId(const char* text) const;
    int GetLastWhiteSpace(nuStr& whiteSpace) const;
    static void SetBaseFolder(const char* path);
    // The source being read: its name and line, "" and 0 with none.
    const char* GetFileName() const;
    int GetLineNum() const;

    // The text between the first token read after StartMarker and the read position;
    // `clean` gives the texts of its preprocessed tokens instead, run together.
    void StartMarker() {
        marker = nullptr;
        markerSource = nullptr;
    }
    const char* GetStringFromMarker(nuStr& out, bool clean = false);

    // Messages through the source being read, with its name and line and under its
    // flags; with no source nothing is reported.
    void Error(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3);
    void Warning(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3);

private:
    class TokenList;
    struct pendingDefine_t;

    void Init(int newFlags);
    bool LoadFirstSource(nuLexer* lexer, const char* name);
    void NotifyLoadObservers(const char* name, const nuLexer* lexer) const;
    void EnsureDefineTable();
    void PopSource();

    // Token readers.
    bool ReadTokenInternal(nuToken* token, bool joinStrings);
    bool ReadSourceToken(nuToken* token);
    bool ReadLineToken(nuToken* token);
    void PushToken(const nuToken* token);
    void PushTokens(TokenList& list);
    int TopFlags() const;

    // Directives.
    bool HandleDirective();
    bool Directive_if();
    bool Directive_ifdef(int kind);
    bool Directive_elif();
    bool Directive_else();
    bool Directive_endif();
    bool Directive_include();
    bool Directive_define();
    bool Directive_undef();
    bool Directive_line();
    bool Directive_error();
    bool Directive_warning();
    bool Directive_pragma();
    bool Directive_eval(bool floating);
    void SkipRestOfDirectiveLine();
    void PushCondition(int kind, int skipping);
    void PopCondition(int* kind, int* skipping);
    void PopConditionsOf(const nuLexer* source);
    static void ContentRelativePath(const char* name, nuStr& out);

    // Defines.
    parserDefine_t* FindDefine(const char* name) const;
    static parserDefine_t* AllocDefine(const char* name);
    static parserDefine_t* CopyDefine(const parserDefine_t* define);
    void AddDefineToTable(parserDefine_t* define);
    // Unlinks the define from the table and frees it.
    void DeleteDefine(parserDefine_t* define);
    void FreeDefineTable();
    bool ExpandDefine(const nuToken* defineToken, parserDefine_t* define, TokenList& out);
    bool ExpandBuiltin(const nuToken* defineToken, const parserDefine_t* define, TokenList& out);
    bool ExpandDefineIntoSource(const nuToken* defineToken, parserDefine_t* define);
    bool CollectArguments(const parserDefine_t* define, TokenList* args);
    bool CountExpandedToken(const parserDefine_t* define, int textLength);

    // Expressions (ParserExpr.cpp).
    bool EvaluateDirectiveLine(int32_t* intValue, double* floatValue, bool integer);
    bool EvaluateDollarGroup(int32_t* intValue, double* floatValue, bool integer);
    bool EvaluateExpression(const TokenList& tokens, int32_t* intValue, double* floatValue, bool integer);
    bool CollectExpressionName(nuToken* token, TokenList& tokens, bool* afterDefined, bool inDirective);
    bool HandleDollarDirective();
    bool DollarEval(bool floating);
    void PushEvalResult(int32_t intValue, double floatValue, bool floating, bool dollar);

    int32_t isLoaded;
    nuStr sourceName;
    nuStr includeDir;
    bool osPath;
    const punctDef_t* punctuationTable;
    int32_t flags;
    nuLexer* sourceStack;
    nuToken* pushedTokens;
    parserDefine_t** defineTable;
    condFrame_t* conditionStack;
    int32_t skipDepth;
    const char* marker;

    // Bookkeeping of the guards above.
    const nuLexer* markerSource; // the source `marker` points into
    int32_t sourceDepth;         // sources on the stack
    int32_t readNesting;         // ReadTokenInternal calls under way
    int32_t expandNesting;       // ExpandDefine calls under way
    // Produced by expansions and loaded by includes since the first load.
    int32_t expandedTokens;
    int64_t expandedBytes;
    int32_t includedFiles;
    int64_t includedBytes;
    // The defines whose #define is under way, innermost first: a directive inside a
    // parameter list can remove one of them.
    pendingDefine_t* pendingDefines;
    parserDefine_t* lastDefined; // the define the last #define entered
};
