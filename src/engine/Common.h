#pragma once
// The engine's common object as library code sees it: printing, warnings and the two
// error paths. The client implements it; each module borrows the client's pointer.

#include <cstdarg>
#include <cstring>
#include <exception>

#include "corelib/Defines.h"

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

class nuCommon {
public:
    virtual ~nuCommon() = default;

    // Engine start-up, with either the program's arguments (argc texts, without the
    // program's path) or one command text; the entry passes one of the two, or neither.
    virtual void Init(int argc, const char* const* argv, const char* commandLine) = 0;
    // One frame of the main loop.
    virtual void Frame() = 0;
    // The asynchronous tick; the "Async" thread calls it after every timer wait.
    virtual void Async() = 0;

    // Formats and prints to the console and the log.
    virtual void Printf(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) = 0;
    // The print core behind Printf.
    virtual void VPrintf(const char* fmt, va_list args) = 0;
    // Prints "^1" and the text only in developer mode.
    virtual void DPrintf(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) = 0;
    // Prints "^3WARNING: ^1%s\n" and records the text for the warning summary.
    virtual void Warning(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) = 0;
    // Developer-mode warning: printed, never recorded.
    virtual void DWarning(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) = 0;
    // Prints the error and throws nuException; does not come back to the caller.
    virtual void Error(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) = 0;
    // Reports an unrecoverable error and ends the program.
    virtual void FatalError(const char* fmt, ...) NU_PRINTF_FORMAT(2, 3) = 0;

    // Start-up has finished.
    virtual bool IsInitialized() const = 0;
    // The UI-cursor flag; storing it also asks the platform to release the mouse while the
    // cursor is active and to grab it otherwise.
    virtual bool IsCursorActive() const = 0;
    virtual void SetCursorActive(bool active) = 0;
    // Writes the archived console variables and the key bindings to the named file.
    virtual void WriteConfiguration(const char* fileName) = 0;
    // On the main thread (or when none is recorded) lets the registered service object run
    // one update; elsewhere nothing. Long file seeks call it to keep the screen alive.
    virtual void MainThreadHook() = 0;
    // Applies the "+set" entries of the start-up command line for one variable (every
    // variable with null); with `consume` each applied entry leaves the start-up list.
    virtual void ApplyStartupCVars(const char* name, bool consume) = 0;
};

// Whether the end-of-load continue gate waits for the player; the engine installs its
// query. Mouse buttons and touches then reach the engine even without a UI cursor.
inline bool (*comLoadingGateWaitingHook)() = nullptr;

inline bool Com_LoadingGateWaiting() {
    return comLoadingGateWaitingHook != nullptr && comLoadingGateWaitingHook();
}
