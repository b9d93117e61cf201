#pragma once
// The engine's common object as library code sees it: printing, warnings and the two
// error paths. The client implements it; each module borrows the client's pointer.

#include <cstdarg>
#include <cstring>
#include <exception>

#include "corelib/Defines.h"
#include "corelib/Str.h"

// Unwinds the current operation after a recoverable error. It carries its own copy of
// the message (at most 2047 characters), so it stays valid after the error's buffers
// are reused. Its type information is visible, so an error raised in one module can be
// caught in another.
class NU_EXPORT nuException : public std::exception {
public:
    static constexpr int MAX_ERROR_LEN = 2048;

    explicit nuException(const char* text = nullptr) {
        error[0] = '\0';
        if (text != nullptr) {
            std::strncpy(error, text, MAX_ERROR_LEN - 1);
            error[MAX_ERROR_LEN - 1] = '\0';
        }
    }

    const char* GetText() const noexcept { return error; }
    const char* what() const noexcept override { return error; }

private:
    char error[MAX_ERROR_LEN];
};

// The engine's common object: start-up and shutdown, frames, printing, warnings and the two
// error paths, and a few small services of the engine for modules. Modules compiled apart
// call it through this table, so the order of the operations is part of the contract.
class nuCommon {
public:
    virtual ~nuCommon() = default;

    // Engine start-up, with either the program's arguments (argc texts, without the
    // program's path) or one command text; the entry passes one of the two, or neither.
    virtual void Init(int argc, const char* const* argv, const char* commandLine) = 0;
    // Orderly shutdown of everything Init started.
    virtual void Shutdown() {}
    // Commits pending state, shuts down and ends the process.
    virtual void Quit() {}
    // Start-up has finished.
    virtual bool IsInitialized() const = 0;
    // One frame of the main loop.
    virtual void Frame() = 0;
    // A reduced frame for modal waits.
    virtual void PumpFrame(bool runCommandBuffer, bool runNetwork) {
        (void)runCommandBuffer;
        (void)runNetwork;
    }
    // The asynchronous tick; the "Async" thread calls it after every timer wait.
    virtual void Async() = 0;
    // Applies the "set" start-up commands, all of them or those of one variable, and can
    // take the applied ones off the list.
    virtual void ApplyStartupCVars(const char* name, bool remove) {
        (void)name;
        (void)remove;
    }

    // The game's fixed tic rate.
    virtual int GetGameFrameRate() const { return 60; }
    virtual int GetGameFrameMsec() const { return 16; }
    virtual void SetGameSpeed(float speed) { (void)speed; }
    virtual float GetGameSpeed() const { return 1.0f; }
    // Milliseconds of a game frame number, and the length of that frame.
    virtual int FrameToMsec(int frame) const { return frame * 1000 / 60; }
    virtual int FrameDurationMsec(int frame) const { return FrameToMsec(frame + 1) - FrameToMsec(frame); }
    virtual int GetGameTimeMsec() const { return 0; }

    // The session's flag, which it sets before it saves a game.
    virtual bool GetStateValue() const { return true; }
    virtual void SetStateValue(bool value) { (void)value; }
    // The text of the current error.
    virtual const char* GetStatePointer() const { return ""; }
    // Leaves full-screen mode for a modal window and releases every key.
    virtual void LeaveFullscreen() {}
    // The UI-cursor flag; storing it also asks the platform to release the mouse while the
    // cursor is active and to grab it otherwise.
    virtual bool IsCursorActive() const = 0;
    virtual bool FalseQuery() const { return false; }
    virtual void SetCursorActive(bool active) = 0;
    // Writes the archived console variables and the key bindings to the named file.
    virtual void WriteConfiguration(const char* fileName) = 0;
    // Writes the variables that carry the flags, each as a "set command" line.
    virtual void WriteFlaggedConfig(const char* fileName, int flags, const char* setCommand) {
        (void)fileName;
        (void)flags;
        (void)setCommand;
    }
    virtual void EmptyOperationA() {}
    // Forwards to the user-interface manager's scheduled GUIs.
    virtual void UpdateScheduledGuis(int value) { (void)value; }
    virtual void EmptyOperationB() {}
    // The tool flags hold both engine bits.
    virtual bool HasEngineFlags() const { return false; }
    virtual void EmptyOperationC() {}
    virtual void EmptyOperationD() {}
    virtual void EmptyOperationE() {}

    // Sends every print into the caller's buffer until EndRedirect; the callback receives
    // the buffer whenever it is full and once more at the end.
    virtual void BeginRedirect(char* buffer, int bufferSize, void (*flush)(const char* text)) {
        (void)buffer;
        (void)bufferSize;
        (void)flush;
    }
    virtual void EndRedirect() {}
    // While set, every print redraws the screen.
    virtual void SetStateValue2(bool refreshOnPrint) { (void)refreshOnPrint; }

    // Formats and prints to the console, the system output and the log.
    virtual void Printf(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) = 0;
    // The print core behind Printf.
    virtual void VPrintf(const char* fmt, va_list args) = 0;
    // Hands a text to the session's log.
    virtual void PrintToSessionLog(const char* text) { (void)text; }
    // Prints "^1" and the text only in developer mode.
    virtual void DPrintf(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) = 0;
    // Prints "^3WARNING: ^1%s\n" and records the text for the warning summary.
    virtual void Warning(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) = 0;
    // Developer-mode warning: printed, never recorded.
    virtual void DWarning(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) = 0;
    // Prints the recorded warnings, sorted, with the reason they were collected for.
    virtual void PrintWarnings() {}
    // Empties the warning list and names the step that collects the next warnings.
    virtual void ClearWarnings(const char* reason) { (void)reason; }
    // Prints the error and throws nuException; does not come back to the caller.
    virtual void Error(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) = 0;
    // Reports an unrecoverable error and ends the program.
    virtual void FatalError(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) = 0;

    // The key image of the key bound to a command ("^ik%02x"), in the lower and the upper
    // escape form; the command bound to a named key, or null.
    virtual const char* KeyImageForCommand(const char* command) {
        (void)command;
        return "";
    }
    virtual const char* KeyImageForCommandUpper(const char* command) {
        (void)command;
        return "";
    }
    virtual const char* BindingForKeyName(const char* keyName) {
        (void)keyName;
        return nullptr;
    }
    // The prompt image and text of a bound command; none by default.
    virtual void GetKeyPrompt(const char* command, nuStr& image, nuStr& text, bool& wide) {
        (void)command;
        image = "";
        text = "";
        wide = false;
    }
    // The user-command generator's input scale.
    virtual void SetInputScale(float scale) { (void)scale; }
    // Controller rumble of a strength; 0 or less stops it.
    virtual void Vibrate(int strength) { (void)strength; }
    // Copies at most size - 1 characters of the source (null counts as "") and terminates.
    virtual void CopyString(const char* source, char* destination, int size) {
        if (destination == nullptr || size <= 0) {
            return;
        }
        const char* from = source != nullptr ? source : "";
        int i = 0;
        for (; i < size - 1 && from[i] != '\0'; i++) {
            destination[i] = from[i];
        }
        destination[i] = '\0';
    }
    // Nonzero while the user-command generator holds the button (0 to 159) or key (0 to
    // 253) down.
    virtual int UsercmdButtonState(int button) {
        (void)button;
        return 0;
    }
    virtual int UsercmdKeyState(int key) {
        (void)key;
        return 0;
    }
    // On the main thread, lets the session update its loading screen during long work.
    virtual void MainThreadHook() {}
};

// Whether the end-of-load continue gate waits for the player; the engine installs its
// query. Mouse buttons and touches then reach the engine even without a UI cursor.
inline bool (*comLoadingGateWaitingHook)() = nullptr;

inline bool Com_LoadingGateWaiting() {
    return comLoadingGateWaitingHook != nullptr && comLoadingGateWaitingHook();
}
