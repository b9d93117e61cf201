#pragma once
// Small compiler helpers shared by the whole tree: format checking, export markers
// and the fixed-width integer names the engine code uses.

#include <cstddef>
#include <cstdint>

#if defined(__GNUC__)
#define NU_PRINTF_FORMAT(fmtIndex, firstArg) __attribute__((format(printf, fmtIndex, firstArg)))
#else
#define NU_PRINTF_FORMAT(fmtIndex, firstArg)
#endif

// Marks a symbol that a deliverable exports by name (everything else stays hidden).
#if defined(_WIN32)
#define NU_EXPORT __declspec(dllexport)
#else
#define NU_EXPORT __attribute__((visibility("default")))
#endif

typedef unsigned char byte;
