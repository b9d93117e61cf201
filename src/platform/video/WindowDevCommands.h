#pragma once
// Development commands that put the game window and SDL into states that are hard to reach
// without a person at the keyboard: a minimized window, a focus request (or only naming
// the native window), and an operating-system low-memory notice.

class nuCmdArgs;

// "windowMinimizeTest"
void Sys_WindowMinimizeTest_f(const nuCmdArgs& args);
// "windowFocusTest" [report]
void Sys_WindowFocusTest_f(const nuCmdArgs& args);
// "testLowMemoryNotice"
void Sys_TestLowMemoryNotice_f(const nuCmdArgs& args);
