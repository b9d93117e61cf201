#pragma once
// nuCmdSystemLocal: the engine's command registry and command buffer. Commands live in a
// list that moves each command found by name to its head, so the commands in use are found
// after few comparisons. Buffered text runs line by line; a line ends at an unquoted ";"
// or at a line break. Lines that name no command fall through to the console variables
// and then to the user-command impulses.

#include <cstdint>
#include <string>
#include <vector>

#include "corelib/CmdArgs.h"
#include "engine/CmdSystem.h"

class nuCmdSystemLocal : public nuCmdSystem {
public:
    static constexpr int MAX_CMD_BUFFER = 65536;

    nuCmdSystemLocal() = default;
    ~nuCmdSystemLocal() override;
    nuCmdSystemLocal(const nuCmdSystemLocal&) = delete;
    nuCmdSystemLocal& operator=(const nuCmdSystemLocal&) = delete;

    void Init() override;
    void Shutdown() override;
    void AddCommand(const char* name, cmdFunction_t function, int flags, const char* description,
                    argCompleter_t completer = nullptr) override;
    void RemoveCommand(const char* name) override;
    void RemoveFlaggedCommands(int flags) override;
    void CommandCompletion(void (*callback)(const char* name)) override;
    void ArgCompletion(const char* text, void (*callback)(const char* text)) override;
    void BufferCommandText(cmdExecution_t exec, const char* text) override;
    void ExecuteCommandBuffer() override;
    void ArgCompletion_Path(const nuCmdArgs& args, void (*callback)(const char* text), const char* folder,
                            int stripFolder, ...) override;
    void ArgCompletion_Decl(const nuCmdArgs& args, void (*callback)(const char* text), int type) override;
    void BufferCommandArgs(cmdExecution_t exec, const nuCmdArgs& args) override;
    void QueueReloadEngine(const nuCmdArgs& args) override;
    void QueueReloadGameModule(const nuCmdArgs& args) override;
    bool TakeQueuedReload() override;
    void QueueReloadEngineToMenu(const nuCmdArgs& args) override;

    // Runs one argument list: a command, else a console variable, else an impulse.
    void ExecuteTokenizedString(const nuCmdArgs& args);
    // The two buffer writers; both refuse text that does not fit, whole.
    void InsertCommandText(const char* text);
    void AppendCommandText(const char* text);

    // What the built-in commands change.
    void SetWait(int frames) { wait = frames; }
    void SetWaitMsec(int msec);
    // Prints the commands that share a bit with the mask and match the filter.
    void ListByFlags(const nuCmdArgs& args, int flags);

    // Inspection for tests and the console.
    int BufferLength() const { return textLength; }
    const char* BufferData() const { return textBuf; }
    int FrameWait() const { return wait; }
    bool HasCommand(const char* name) const;
    int CommandFlags(const char* name) const;

private:
    struct commandRecord_t {
        commandRecord_t* next = nullptr;
        char* name = nullptr;
        cmdFunction_t function = nullptr;
        argCompleter_t completer = nullptr;
        int flags = 0;
        char* description = nullptr;
    };

    static void FreeRecord(commandRecord_t* record);
    // Whether a line (or one argument of a tokenized command) names a private variable.
    static bool IsPrivate(const char* text);

    commandRecord_t* commands = nullptr;
    int wait = 0;
    // A deadline on the wrapping millisecond clock; only meaningful while waitMsecSet.
    int32_t waitMsec = 0;
    bool waitMsecSet = false;
    int textLength = 0;
    char textBuf[MAX_CMD_BUFFER] = {};

    std::string completionKey;
    std::vector<std::string> completionList;
    std::vector<nuCmdArgs> tokenizedCmds;
    nuCmdArgs queuedReload;
};
