#pragma once
// The SDL event pump: once per frame it empties SDL's event queue and turns what it finds
// into engine input (events on the system event ring, entries in the keyboard and mouse
// rings, input records for the retained UI) or into platform state (window activity,
// background mode, display bookkeeping). It also holds the application lifecycle: SDL's
// event watch may notice a background, foreground or low-memory transition on any thread
// while the main thread is busy; it only sets bits in an atomic word that the pump drains
// before and after polling.
//
// The application is active (window focused and usable: input reaches the engine),
// inactive in the foreground (window hidden, minimized or unfocused) or in the background.
// Leaving the active state releases all input exactly once per release.

#include <cstdint>

#include "platform/input/InputEvent.h"
#include "platform/system/SysEvent.h"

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
    // The pointer is over the game window.
    bool mouseInWindow = false;
};
extern sysPumpState_t sysPump;

// ORs bits into the lifecycle flag word; any thread.
void Sys_SetLifecycleFlags(int bits);
// Clears bits; main thread.
void Sys_ClearLifecycleFlagBits(int bits);
int Sys_GetLifecycleFlags();
// Clears the word.
void Sys_ClearLifecycleFlags();
// Installs SDL's lifecycle event watch (video bring-up) and removes it (video shutdown).
bool Sys_InstallLifecycleWatch();
void Sys_RemoveLifecycleWatch();
// Takes every pending lifecycle bit at once and acts on it: the low-memory report, then
// background, then foreground.
void Sys_DrainLifecycleFlags(int time);

// Runs one pump; false when SDL video is not up or there is no game window. While the
// native input driver's hand-over flags are set it answers true without reading SDL.
bool Sys_PumpSDLEvents();
// One event of the pump, after the pump's checks; `resized` notes a window resize.
void Sys_ProcessSDLEvent(const sysSDLEvent_t& event, bool& resized);
// The input time of an event: milliseconds of its nanosecond time stamp, Sys_Milliseconds
// for 0 and 2147483647 from 2^31 milliseconds on.
int Sys_EventTime(uint64_t timestampNs);

void Sys_EnterBackground(int time, const char* reason);
void Sys_ReturnToForeground(int time, const char* reason);
void Sys_HandleWindowEvent(const sysSDLEvent_t& event, int time);
// Lets go of everything held: keys, buttons, triggers, hats, mouse capture, rumble. Once per
// release: the latch is re-armed when the window becomes active again.
void Sys_ReleaseAllInput(int time);

// Input records for the retained UI, queued only while it has the input. The record goes
// out as a heap copy on an SE_PAYLOAD event whose value is the host's input generation.
void Sys_QueRetainedInput(const sysRetainedInput_t& record, int time);
void Sys_QueRetainedPointerMove(float x, float y, int time);
void Sys_QueRetainedFocus(bool focused, int time);
void Sys_QueRetainedPointerGone(int time);
void Sys_QueRetainedReset(int time);
