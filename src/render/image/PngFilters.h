#pragma once

// The five scanline filters of PNG (filter method 0), one row at a time, shared by the PNG
// reader (which reverses them) and the writer (which tries all five and keeps the cheapest).
// Pure functions over the caller's buffers.

#include <cstddef>
#include <cstdint>

enum pngFilterType_t : uint8_t {
    PNG_FILTER_NONE = 0,
    PNG_FILTER_SUB = 1,
    PNG_FILTER_UP = 2,
    PNG_FILTER_AVERAGE = 3,
    PNG_FILTER_PAETH = 4,
};

// Reconstructs one row into dst (which may be src itself) from its filtered bytes and the
// reconstructed prior row. False for a filter type above 4 or bytes per pixel other than
// 1, 2, 3, 4, 6 and 8.
bool PNG_UnfilterRow(uint8_t filterType, uint8_t* dst, const uint8_t* src, const uint8_t* prior,
                     uint64_t length, uint32_t bytesPerPixel);

// Filters one row into dst (overlapping neither row); types outside 1-4 copy it unchanged.
void PNG_FilterRow(uint8_t filterType, uint8_t* dst, const uint8_t* row, const uint8_t* prior,
                   uint64_t length, uint32_t bytesPerPixel);

// The sum of the bytes' magnitudes read as signed 8-bit values: the writer's cost of a row.
uint64_t PNG_FilterCost(const uint8_t* filtered, uint64_t length);
