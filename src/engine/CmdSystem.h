#pragma once
// The command system: the registry of console commands and the command buffer. Every
// subsystem registers its commands here; typed lines, key bindings, configuration files and
// the start-up command line are buffered here and run line by line. The engine core
// implements it (nuCmdSystemLocal); modules borrow the client's pointer.

#include <cstdint>

class nuCmdArgs;

// A command's handler receives the command's arguments.
typedef void (*cmdFunction_t)(const nuCmdArgs& args);
typedef cmdFunction_t commandHandler_t;

// Completes a command line: calls `callback` with each complete line it offers.
typedef void (*argCompleter_t)(const nuCmdArgs& args, void (*callback)(const char* text));
typedef argCompleter_t argCompletion_t;

// Command flags. Cheat and tool commands are refused in multiplayer without cheats.
enum cmdFlags_t {
    CMD_FL_ALL = -1,
    CMD_FL_CHEAT = 1,
    CMD_FL_SYSTEM = 2,
    CMD_FL_RENDERER = 4,
    CMD_FL_SOUND = 8,
    CMD_FL_GAME = 16,
    CMD_FL_TOOL = 32,
};
typedef cmdFlags_t commandFlags_t;

// How buffered text runs.
enum cmdExecution_t {
    CMD_EXEC_NOW,    // runs at once as one command, before anything already buffered
    CMD_EXEC_INSERT, // runs next, before what is already buffered
    CMD_EXEC_APPEND, // runs after what is already buffered
};
typedef cmdExecution_t commandExec_t;

class nuCmdSystem {
public:
    virtual ~nuCmdSystem() = default;

    // Registers the built-in commands and empties the buffer and the waits.
    virtual void Init() {}
    // Frees every command and the queues.
    virtual void Shutdown() {}

    // Registers a command; "%s already defined" when the name is taken by another handler.
    virtual void AddCommand(const char* name, cmdFunction_t function, int flags, const char* description,
                            argCompleter_t completer = nullptr) = 0;
    // Removes the command of exactly this name; an unknown name does nothing.
    virtual void RemoveCommand(const char* name) { (void)name; }
    // Removes every command that shares a bit with the flags.
    virtual void RemoveFlaggedCommands(int flags) { (void)flags; }

    // Calls the callback with the name of every command.
    virtual void CommandCompletion(void (*callback)(const char* name)) { (void)callback; }
    // Runs the argument completer of the command that the text names.
    virtual void ArgCompletion(const char* text, void (*callback)(const char* text)) {
        (void)text;
        (void)callback;
    }

    // Adds text to the command buffer in the given execution mode.
    virtual void BufferCommandText(cmdExecution_t exec, const char* text) = 0;
    // Runs the buffered lines until the buffer is empty or a wait stops it.
    virtual void ExecuteCommandBuffer() {}

    // Completes file and folder names below `folder` with the extensions given (a list
    // ended by null). The strip flag is an int: a bool in front of the variable arguments
    // would be promoted, which va_start does not allow.
    virtual void ArgCompletion_Path(const nuCmdArgs& args, void (*callback)(const char* text),
                                    const char* folder, int stripFolder, ...) {
        (void)args;
        (void)callback;
        (void)folder;
        (void)stripFolder;
    }
    // Completes the names of the declarations of one type.
    virtual void ArgCompletion_Decl(const nuCmdArgs& args, void (*callback)(const char* text), int type) {
        (void)args;
        (void)callback;
        (void)type;
    }

    // Buffers an already split command, whose arguments are not split again.
    virtual void BufferCommandArgs(cmdExecution_t exec, const nuCmdArgs& args) {
        (void)exec;
        (void)args;
    }

    // Queue a command to run again after an engine or game-module reload.
    virtual void QueueReloadEngine(const nuCmdArgs& args) { (void)args; }
    virtual void QueueReloadGameModule(const nuCmdArgs& args) { (void)args; }
    // Runs the queued command; false when none is queued.
    virtual bool TakeQueuedReload() { return false; }
    virtual void QueueReloadEngineToMenu(const nuCmdArgs& args) { (void)args; }
};

// The client's command system; each module keeps its own pointer.
inline nuCmdSystem* cmdSystem = nullptr;
