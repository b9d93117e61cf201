#pragma once
// The argument list of a console command. Command handlers of the library take it; the
// tokenizer that fills it arrives with the command system.

class nuCmdArgs {
public:
    nuCmdArgs() = default;

    int Argc() const { return argc; }

private:
    int argc = 0;
};
