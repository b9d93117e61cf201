#pragma once

// Pixel operations on tightly packed RGBA8 images: halving for the next mip level (box,
// gamma-aware and sRGB-aware), resizing to any size, compositing over white, mirrors and the
// transpose. Images returned come from R_StaticAlloc; the caller frees them with
// R_StaticFree.

#include <cstdint>

// Each returns a new image of max(1, width / 2) x max(1, height / 2), or null when a size is
// below 1 or both are 1.
uint8_t* R_HalveImageBox(const uint8_t* pixels, int width, int height);
uint8_t* R_HalveImageGamma(const uint8_t* pixels, int width, int height);
uint8_t* R_HalveImageSRGB(const uint8_t* pixels, int width, int height);

// Four samples per pixel; null for null pixels, a size outside 1-32768, or an image of more
// than 256 MiB.
uint8_t* R_ResizeImageFiltered(const uint8_t* pixels, int srcWidth, int srcHeight, int dstWidth,
                               int dstHeight);
// One sample per pixel; the caller checks the sizes.
uint8_t* R_ResizeImageNearest(const uint8_t* pixels, int srcWidth, int srcHeight, int dstWidth,
                              int dstHeight);

void R_CompositeOverWhite(uint8_t* pixels, int pixelCount);
void R_MirrorImageHorizontally(uint8_t* pixels, int width, int height);
void R_MirrorImageVertically(uint8_t* pixels, int width, int height);
void R_TransposeSquareImage(uint8_t* pixels, int size);
