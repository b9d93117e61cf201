#pragma once

// The small services every image routine relies on: the allocator for pixel data (with an
// optional observer the renderer uses to track image memory), which block formats the active
// renderer samples, the size tables of the texture formats, and little-endian access.

#include <cstddef>
#include <cstdint>

// Texture formats shared by the image library and the renderer modules; the numbers are
// stored in the binary image cache.
enum textureFormat_t : int32_t {
    FMT_NONE = 0,
    FMT_RGBA8 = 1,
    FMT_XRGB8 = 2,
    FMT_ALPHA = 3,
    FMT_L8A8 = 4,
    FMT_LUM8 = 5,
    FMT_INT8 = 6,
    FMT_DXT1 = 7,
    FMT_DXT5 = 8,
    FMT_DEPTH = 9,
    FMT_X16 = 10,
    FMT_Y16_X16 = 11,
    FMT_RGB565 = 12,
    FMT_DEPTH_STENCIL = 13,
    FMT_RGBA16F = 14,
    FMT_BC7 = 15,
    FMT_ETC2_RGB8 = 16,
    FMT_ETC2_RGBA8 = 17,
    FMT_EAC_RG11 = 18,
    FMT_SRGBA8 = 19,
    FMT_BC6H_UF16 = 20,
    FMT_BC6H_SF16 = 21,
};

struct staticAllocObserver_t {
    void (*onAlloc)(size_t size);
    void (*onFree)(void* block);
};

struct imageCompressionSupport_t {
    uint8_t s3tc;     // the renderer samples DXT data
    uint8_t bptc;     // the renderer samples BC7 and BC6H data
    uint8_t reserved; // not read by the image library
};

// Pixel memory from the engine heap. A failure for a non-zero size ends the program through
// the common object's FatalError; size 0 gives null.
void* R_StaticAlloc(size_t size);
void* R_ClearedStaticAlloc(size_t size);
void R_StaticFree(void* block);
void R_SetStaticAllocObserver(const staticAllocObserver_t& observer);

imageCompressionSupport_t R_GetImageCompressionSupport();
void R_SetImageCompressionSupport(const imageCompressionSupport_t& support);

// Bits per pixel and bytes per 4 x 4 block of a format; 0 for formats outside the table.
int R_FormatBitsPerPixel(int format);
int R_FormatBlockBytes(int format);

inline uint32_t R_MakeFourCC(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
    return uint32_t(a) | (uint32_t(b) << 8) | (uint32_t(c) << 16) | (uint32_t(d) << 24);
}
inline int32_t R_ReadLittleLong(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24));
}
inline int16_t R_ReadLittleShort(const uint8_t* p) {
    return int16_t(uint16_t(p[0] | (p[1] << 8)));
}
inline void R_WriteLittleLong(uint8_t* p, int32_t value) {
    const uint32_t v = uint32_t(value);
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
