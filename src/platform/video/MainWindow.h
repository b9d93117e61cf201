#pragma once
// The game window as the program's main window: showing and hiding it, whether it is
// visible and whether the program is in the foreground, the keyboard focus when the main
// loop starts, and the busy cursor that start-up shows. The window and SDL's cursors
// belong to the main thread (the one that brought SDL video up): from any other thread
// the commands do nothing and the queries answer false.

// Shows or hides the game window; nothing without one.
void Sys_ShowMainWindow(bool show);
// The game window exists and is not hidden (a minimized window still counts as visible).
bool Sys_IsMainWindowVisible();
// The program is marked active by the event pump, and its game window exists, is visible
// and has the keyboard focus.
bool Sys_IsAppInForeground();
// Asks the window system to give the shown game window the keyboard focus.
void Sys_FocusGameWindow();

// The busy cursor of start-up. Begin asks for it and End restores the cursor it replaced.
// SDL has cursors only while video is up, so between the two the cursor is put up when
// video comes up, and given back when video goes down.
void Sys_BeginStartupBusyCursor();
void Sys_EndStartupBusyCursor();
// Video bring-up and shutdown call these.
void Sys_ShowPendingBusyCursor();
void Sys_DropBusyCursor();
// Whether the busy cursor is up (asked for, and video is up).
bool Sys_BusyCursorShown();
