#pragma once
// Prints from threads other than the main thread: they wait in a queue, under its own lock,
// until the main thread prints them at the start of a frame or before its own next print.
// The console, the log and the warning list are the main thread's alone.

enum deferredPrintKind_t {
    DEFERRED_PRINT = 0,
    DEFERRED_WARNING = 1,
};

constexpr int MAX_DEFERRED_PRINTS = 1024;

// Queues a copy of the text, and answers true, when the caller is not the main thread;
// false (nothing queued) on the main thread or before one is recorded. While the queue is
// full, further texts are dropped.
bool Common_DeferPrint(deferredPrintKind_t kind, const char* text);
// On the main thread: prints the queued texts in order, a warning as a warning.
void Common_DrainDeferredPrints();
// Forgets what is queued.
void Common_ClearDeferredPrints();
