#pragma once
// The developer console window: output text, an error line, an input line and its
// visibility. There is no native window behind it yet; this keeps its state so that
// start-up, the prints and the event pump can use it, and a window can show it later.

#include <string>

// Creates the window, hidden. Start-up calls it before anything that may print.
void Sys_CreateConsoleWindow();
// Hides and destroys the window; safe when there is none.
void Sys_DestroyConsoleWindow();
// 0 hides, 1 shows (scrolled to the end), 2 minimizes; quitOnClose makes closing the
// window quit the program. Any other level is refused with a print.
void Sys_ShowConsole(int visLevel, bool quitOnClose);
// Appends to the output text, keeping its last SYS_CONSOLE_TEXT_LIMIT bytes.
void Sys_ConsoleAppendText(const char* text);
// The error line: at most 511 characters.
void Sys_SetConsoleErrorText(const char* text);
// The line the user finished in the input field (at most 511 characters, in a static
// buffer that stays valid until the next call), or null; the field is cleared.
char* Sys_TakeConsoleInput();
// Makes the given native window the console window's owner and shows the console window
// without activating it; null gives it no owner. Nothing without a console window.
void Sys_SetConsoleParent(void* nativeWindow);
// Whether a fatal error may be shown in the window and waited on. Not while the window
// has no native form: nobody could see the error or close the window.
bool Sys_CanUseErrorConsole();

// The user finishes a line in the input field (what the window's edit control does on
// Enter). A line of more than 511 characters is cut.
void Sys_ConsoleSubmitInput(const char* line);

constexpr int SYS_CONSOLE_TEXT_LIMIT = 0x10000;
constexpr int SYS_CONSOLE_LINE = 512;

// What the window shows.
struct sysConsoleWindowState_t {
    bool exists = false;
    int visLevel = 0;
    bool quitOnClose = false;
    std::string text;
    std::string errorText;
    void* parent = nullptr;
};
sysConsoleWindowState_t Sys_GetConsoleWindowState();
