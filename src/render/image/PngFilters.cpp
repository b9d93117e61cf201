// The scanline filters. Reconstruction is specialised by pixel size, so the distance to the
// left neighbour is a constant the compiler can unroll around; Up has no dependency between
// pixels and is one loop for every size. Filtering reads raw bytes only and vectorises as
// plain loops.

#include "render/image/PngFilters.h"

#include <cstdlib>
#include <cstring>

namespace {

inline uint8_t Paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) {
        return uint8_t(a);
    }
    return uint8_t(pb <= pc ? b : c);
}

template <uint32_t BPP>
void UnfilterSub(uint8_t* dst, const uint8_t* src, uint64_t length) {
    const uint64_t lead = length < BPP ? length : BPP;
    for (uint64_t i = 0; i < lead; i++) {
        dst[i] = src[i];
    }
    for (uint64_t i = BPP; i < length; i++) {
        dst[i] = uint8_t(src[i] + dst[i - BPP]);
    }
}

template <uint32_t BPP>
void UnfilterAverage(uint8_t* dst, const uint8_t* src, const uint8_t* prior, uint64_t length) {
    const uint64_t lead = length < BPP ? length : BPP;
    for (uint64_t i = 0; i < lead; i++) {
        dst[i] = uint8_t(src[i] + (prior[i] >> 1));
    }
    for (uint64_t i = BPP; i < length; i++) {
        dst[i] = uint8_t(src[i] + ((unsigned(dst[i - BPP]) + unsigned(prior[i])) >> 1));
    }
}

template <uint32_t BPP>
void UnfilterPaeth(uint8_t* dst, const uint8_t* src, const uint8_t* prior, uint64_t length) {
    const uint64_t lead = length < BPP ? length : BPP;
    for (uint64_t i = 0; i < lead; i++) {
        dst[i] = uint8_t(src[i] + prior[i]);
    }
    for (uint64_t i = BPP; i < length; i++) {
        dst[i] = uint8_t(src[i] + Paeth(dst[i - BPP], prior[i], prior[i - BPP]));
    }
}

template <uint32_t BPP>
bool Unfilter(uint8_t type, uint8_t* dst, const uint8_t* src, const uint8_t* prior, uint64_t length) {
    switch (type) {
    case PNG_FILTER_SUB:
        UnfilterSub<BPP>(dst, src, length);
        return true;
    case PNG_FILTER_AVERAGE:
        UnfilterAverage<BPP>(dst, src, prior, length);
        return true;
    case PNG_FILTER_PAETH:
        UnfilterPaeth<BPP>(dst, src, prior, length);
        return true;
    default:
        return false;
    }
}

} // namespace

bool PNG_UnfilterRow(uint8_t filterType, uint8_t* dst, const uint8_t* src, const uint8_t* prior,
                     uint64_t length, uint32_t bytesPerPixel) {
    if (filterType > PNG_FILTER_PAETH) {
        return false;
    }
    switch (bytesPerPixel) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 6:
    case 8:
        break;
    default:
        return false;
    }
    if (filterType == PNG_FILTER_NONE) {
        if (dst != src && length != 0) {
            std::memmove(dst, src, length);
        }
        return true;
    }
    if (filterType == PNG_FILTER_UP) {
        for (uint64_t i = 0; i < length; i++) {
            dst[i] = uint8_t(src[i] + prior[i]);
        }
        return true;
    }
    switch (bytesPerPixel) {
    case 1:
        return Unfilter<1>(filterType, dst, src, prior, length);
    case 2:
        return Unfilter<2>(filterType, dst, src, prior, length);
    case 3:
        return Unfilter<3>(filterType, dst, src, prior, length);
    case 4:
        return Unfilter<4>(filterType, dst, src, prior, length);
    case 6:
        return Unfilter<6>(filterType, dst, src, prior, length);
    default:
        return Unfilter<8>(filterType, dst, src, prior, length);
    }
}

void PNG_FilterRow(uint8_t filterType, uint8_t* dst, const uint8_t* row, const uint8_t* prior,
                   uint64_t length, uint32_t bytesPerPixel) {
    const uint64_t bpp = bytesPerPixel;
    const uint64_t lead = length < bpp ? length : bpp;
    switch (filterType) {
    case PNG_FILTER_SUB:
        for (uint64_t i = 0; i < lead; i++) {
            dst[i] = row[i];
        }
        for (uint64_t i = lead; i < length; i++) {
            dst[i] = uint8_t(row[i] - row[i - bpp]);
        }
        break;
    case PNG_FILTER_UP:
        for (uint64_t i = 0; i < length; i++) {
            dst[i] = uint8_t(row[i] - prior[i]);
        }
        break;
    case PNG_FILTER_AVERAGE:
        for (uint64_t i = 0; i < lead; i++) {
            dst[i] = uint8_t(row[i] - (prior[i] >> 1));
        }
        for (uint64_t i = lead; i < length; i++) {
            dst[i] = uint8_t(row[i] - ((unsigned(row[i - bpp]) + unsigned(prior[i])) >> 1));
        }
        break;
    case PNG_FILTER_PAETH:
        for (uint64_t i = 0; i < lead; i++) {
            dst[i] = uint8_t(row[i] - prior[i]);
        }
        for (uint64_t i = lead; i < length; i++) {
            dst[i] = uint8_t(row[i] - Paeth(row[i - bpp], prior[i], prior[i - bpp]));
        }
        break;
    default:
        if (length != 0) {
            std::memcpy(dst, row, length);
        }
        break;
    }
}

uint64_t PNG_FilterCost(const uint8_t* filtered, uint64_t length) {
    uint64_t cost = 0;
    for (uint64_t i = 0; i < length; i++) {
        const unsigned v = filtered[i];
        cost += v < 128 ? v : 256 - v;
    }
    return cost;
}
