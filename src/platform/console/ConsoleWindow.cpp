// The developer console window's state. Prints reach it from any thread, so everything is
// under one mutex.

#include "platform/console/ConsoleWindow.h"

#include <cstring>
#include <mutex>

#include "corelib/Lib.h"
#include "engine/Common.h"

namespace {

std::mutex consoleMutex;
sysConsoleWindowState_t console;
char inputField[SYS_CONSOLE_LINE];
bool inputReady = false;
char takenInput[SYS_CONSOLE_LINE];

void CopyLine(char (&to)[SYS_CONSOLE_LINE], const char* from) {
    std::strncpy(to, from != nullptr ? from : "", sizeof(to) - 1);
    to[sizeof(to) - 1] = '\0';
}

} // namespace

void Sys_CreateConsoleWindow() {
    std::lock_guard<std::mutex> lock(consoleMutex);
    console.exists = true;
    console.visLevel = 0;
}

void Sys_DestroyConsoleWindow() {
    std::lock_guard<std::mutex> lock(consoleMutex);
    console = sysConsoleWindowState_t();
    inputReady = false;
    explicit_bzero(inputField, sizeof(inputField));
}

void Sys_ShowConsole(int visLevel, bool quitOnClose) {
    if (visLevel < 0 || visLevel > 2) {
        if (nuLib::hostCommon != nullptr) {
            nuLib::hostCommon->Printf("Invalid visLevel %d sent to Sys_ShowConsole", visLevel);
        }
        return;
    }
    std::lock_guard<std::mutex> lock(consoleMutex);
    console.visLevel = visLevel;
    console.quitOnClose = quitOnClose;
}

void Sys_ConsoleAppendText(const char* text) {
    if (text == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(consoleMutex);
    console.text += text;
    if (console.text.size() > static_cast<size_t>(SYS_CONSOLE_TEXT_LIMIT)) {
        console.text.erase(0, console.text.size() - SYS_CONSOLE_TEXT_LIMIT);
    }
}

void Sys_SetConsoleErrorText(const char* text) {
    std::lock_guard<std::mutex> lock(consoleMutex);
    console.errorText.assign(text != nullptr ? text : "", 0, SYS_CONSOLE_LINE - 1);
}

void Sys_SetConsoleParent(void* nativeWindow) {
    std::lock_guard<std::mutex> lock(consoleMutex);
    if (!console.exists) {
        return;
    }
    console.parent = nativeWindow;
    if (nativeWindow != nullptr) {
        console.visLevel = 1;
    }
}

char* Sys_TakeConsoleInput() {
    std::lock_guard<std::mutex> lock(consoleMutex);
    if (!inputReady) {
        return nullptr;
    }
    CopyLine(takenInput, inputField);
    explicit_bzero(inputField, sizeof(inputField));
    inputReady = false;
    return takenInput;
}

bool Sys_CanUseErrorConsole() {
    return false;
}

void Sys_ConsoleSubmitInput(const char* line) {
    std::lock_guard<std::mutex> lock(consoleMutex);
    CopyLine(inputField, line);
    inputReady = true;
}

sysConsoleWindowState_t Sys_GetConsoleWindowState() {
    std::lock_guard<std::mutex> lock(consoleMutex);
    return console;
}
