#pragma once
// nuCmdArgs: the argument vector of one console command. A command line is split into at
// most 64 arguments held one after the other in a single 2048-byte block; arguments that
// do not fit are dropped. Command lines come from the console, config files and the
// network, so nothing here trusts their length or content.
//
// "$name" in a command line is replaced by the console variable's value, except that a
// private variable gives "<redacted>": its value never enters an argument vector. Args
// joins arguments into one static string shared by all objects; it is wiped before each
// reuse and by WipeArgs, and Clear wipes a stored object, so that a command that held a
// secret does not leave it in memory.

class nuCmdArgs {
public:
    static constexpr int MAX_COMMAND_ARGS = 64;
    static constexpr int MAX_COMMAND_STRING = 2048;

    nuCmdArgs() = default;
    nuCmdArgs(const char* text, bool keepAsStrings) { TokenizeString(text, keepAsStrings); }
    // The pointers are moved into the copy's own block.
    nuCmdArgs(const nuCmdArgs& other) { *this = other; }
    nuCmdArgs& operator=(const nuCmdArgs& other);

    int Argc() const { return argc; }
    // The argument, or "" for an index outside 0..Argc() - 1.
    const char* Argv(int arg) const {
        return arg >= 0 && arg < argc && arg < MAX_COMMAND_ARGS ? argv[arg] : "";
    }
    // Arguments start..end joined with spaces; end below 0 or past the last means the
    // last. With escapeArgs every argument is quoted and its '\' doubled, so the line can
    // be tokenized again: an argument holding '"' is quoted with '\'', and one holding both
    // quotes has its '"' turned into '\''. The text stays valid until the next Args or
    // WipeArgs.
    const char* Args(int start = 1, int end = -1, bool escapeArgs = false) const;
    const char* const* GetArgs(int* count) const;

    // Replaces the arguments with those of text (null gives none). keepAsStrings reads
    // every argument as a quoted text or a name: no numbers or punctuation are split off.
    void TokenizeString(const char* text, bool keepAsStrings);
    // Adds one argument (null counts as empty), cut to the room left.
    void AppendArg(const char* text);
    // Zeroes the whole object, text included.
    void Clear();

    // Wipes the static text of Args and leaves it empty.
    static void WipeArgs();

private:
    int argc = 0;
    char* argv[MAX_COMMAND_ARGS] = {};
    char tokenized[MAX_COMMAND_STRING] = {};
};
