#pragma once
// The state that the SDL event pump shares with the window code: whether the game window
// is usable for input, background mode, and the lifecycle flag word that SDL's event
// watch sets from any thread and the pump drains on the main thread.

// Lifecycle flag bits.
constexpr int SYS_LIFECYCLE_BACKGROUND = 1; // a background transition is pending
constexpr int SYS_LIFECYCLE_FOREGROUND = 2; // a foreground transition is pending
constexpr int SYS_LIFECYCLE_LOW_MEMORY = 4; // a low-memory warning is pending

// Main thread only.
struct sysPumpState_t {
    bool lifecycleWatchInstalled = false;
    bool inBackground = false;
    // The window has input focus and is usable: only then does input reach the engine.
    bool appActive = false;
    // Makes the release of all input run once per release.
    bool inputReleased = false;
    bool mouseInWindow = false;
};
extern sysPumpState_t sysPump;

// ORs bits into the lifecycle flag word; any thread.
void Sys_SetLifecycleFlags(int bits);
int Sys_GetLifecycleFlags();
// Clears the word.
void Sys_ClearLifecycleFlags();
// Installs SDL's lifecycle event watch (video bring-up) and removes it (video shutdown).
bool Sys_InstallLifecycleWatch();
void Sys_RemoveLifecycleWatch();
