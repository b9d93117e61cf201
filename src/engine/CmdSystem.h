#pragma once
// The command system as the platform layer sees it: text appended to the command buffer.
// Registration and execution arrive with the command system itself.

// How buffered text runs.
enum cmdExecution_t {
    CMD_EXEC_NOW,    // runs at once, before anything already buffered
    CMD_EXEC_INSERT, // runs next, before what is already buffered
    CMD_EXEC_APPEND, // runs after what is already buffered
};

class nuCmdSystem {
public:
    virtual ~nuCmdSystem() = default;

    // Adds text to the command buffer in the given execution mode.
    virtual void BufferCommandText(cmdExecution_t exec, const char* text) = 0;
};

// The client's command system; each module keeps its own pointer.
inline nuCmdSystem* cmdSystem = nullptr;
