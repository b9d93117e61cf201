#pragma once
// Small texts the platform layer composes: the processor description that start-up
// prints and stores in sys_cpustring, frequency and memory sizes, addresses and the
// localized time stamp of saved games and demos.

#include <cstdint>

#include "corelib/Str.h"

// "<brand> (<arch>, <n> cores / <m> threads) @ 3.6 GHz"; the output, returned.
const char* Sys_BuildCpuDescription(nuStr& output, const char* brand, const char* arch, int cores,
                                    int threads, int packages, double frequencyHz);
// Hz as "GHz", "MHz" or "kHz" with 2 decimals, else "Hz" with none.
const char* Sys_FormatFrequency(nuStr& output, double hz);
// MiB as "MB", "GB" or "TB".
const char* Sys_FormatMemorySize(nuStr& output, int64_t sizeMB);
// The value with `precision` decimals, trailing zeros and point dropped, then " " and unit.
const char* Sys_FormatScaledValue(nuStr& output, double value, const char* unit, int precision);
// Drops white space at both ends and turns each inner run of it into one space.
void Sys_CollapseWhitespace(const char* source, nuStr& output);
// Appends ", " (unless `first` is set) and the detail; an empty detail appends nothing.
void Sys_AppendDetail(nuStr& list, bool& first, const char* detail);

// "0x%llx" of the pointer; the pair form empties the first output.
void Sys_FormatAddress(const void* pointer, nuStr& output);
void Sys_FormatAddressPair(const void* pointer, nuStr& first, nuStr& second);

// The local date and time of a time stamp (seconds since 1970) in the style of sys_lang:
// "12/31/2024\t01:30pm" for english, "31/12/2024\t13:30" otherwise. Returns a static buffer
// that the next call overwrites; a time that cannot be converted gives the empty text.
const char* Sys_TimeStampToStr(int64_t timeStamp);
