#pragma once
// The millisecond clock. Start-up calls it once before any other thread exists, which
// fixes its time base at the start of the program.

// Milliseconds since the first call, as a 32-bit value that wraps after about 49.7 days.
int Sys_Milliseconds();
