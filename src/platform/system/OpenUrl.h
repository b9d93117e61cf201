#pragma once
// Opening a web link in the user's browser: the link must pass the bounded web URL check,
// and is then handed to xdg-open as one argument (posix_spawn, never a shell).

// Opens the URL; with `quitAfter` the engine quits once it is handed over, and every
// later request is ignored. Reports through the common object, never throws.
void Sys_OpenURL(const char* url, bool quitAfter);
// The program that opens links (default "xdg-open", looked up in PATH); null restores it.
void Sys_SetUrlOpener(const char* program);
// Leaves the exit sequence that a quitting Sys_OpenURL entered (for tests and restarts).
void Sys_ClearUrlExitSequence();
