#pragma once
// The "Async" thread: a 1 ms periodic timer wakes it, and after every wake-up it runs the
// common object's asynchronous update. It starts after the engine's Init and runs for the
// whole process, registered in the thread registry as "Async" at above-normal priority.

class nuPacketServer {
public:
    // The thread's function. Each wait on the timer lasts at most 100 ms; a wait that ends
    // without the timer's signal is noted on the debugger output and the update runs
    // anyway, so a broken timer degrades to a 100 ms update rate.
    static unsigned int PacketServerInterrupt(void* parm);
};

// Creates the timer and starts the thread. Failures go to the common object's Error;
// answers whether the thread runs.
bool Sys_StartAsyncThread();

// Stops the thread and closes its timer. The client never does this (the thread dies with
// the process); tests and an in-process restart do.
void Sys_ShutdownAsyncThread();

// Stops or restarts the timer's 1 ms period without touching the thread.
bool Sys_SetAsyncTimerRunning(bool running);

// Asks the system to keep the 1 ms timer resolution while the window is hidden; on success
// sets win_keepTimerResolution and says so.
bool Sys_KeepTimerResolution();
