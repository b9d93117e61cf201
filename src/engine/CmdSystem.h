#pragma once
// The command system as the platform layer sees it: commands registered with it and text
// appended to the command buffer. Execution arrives with the command system itself.

class nuCmdArgs;

// A command's handler receives the command's arguments.
typedef void (*cmdFunction_t)(const nuCmdArgs& args);
// Completes a command line: calls `callback` with each complete line it offers.
typedef void (*argCompletion_t)(const nuCmdArgs& args, void (*callback)(const char* text));

// Command flags.
enum cmdFlags_t {
    CMD_FL_CHEAT = 1,
    CMD_FL_SYSTEM = 2,
    CMD_FL_RENDERER = 4,
    CMD_FL_SOUND = 8,
    CMD_FL_GAME = 16,
    CMD_FL_TOOL = 32,
};

// How buffered text runs.
enum cmdExecution_t {
    CMD_EXEC_NOW,    // runs at once, before anything already buffered
    CMD_EXEC_INSERT, // runs next, before what is already buffered
    CMD_EXEC_APPEND, // runs after what is already buffered
};

class nuCmdSystem {
public:
    virtual ~nuCmdSystem() = default;

    // Registers a command; "%s already defined" when the name is taken.
    virtual void AddCommand(const char* name, cmdFunction_t function, int flags, const char* description,
                            argCompletion_t argCompletion = nullptr) = 0;

    // Adds text to the command buffer in the given execution mode.
    virtual void BufferCommandText(cmdExecution_t exec, const char* text) = 0;
};

// The client's command system; each module keeps its own pointer.
inline nuCmdSystem* cmdSystem = nullptr;
