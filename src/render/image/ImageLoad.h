#pragma once

// Image names to RGBA8 pixels: the built-in pictures, the chain of formats a name's extension
// selects, the TGA, JPEG and PNG readers, cube maps, content stamps, and writing pixels back
// out as TGA or PNG. Pixel buffers come from R_StaticAlloc and belong to the caller.

#include <cstdint>

// Usage codes of a load.
constexpr int IMAGE_USAGE_DEFAULT = 2;
constexpr int IMAGE_USAGE_NORMAL_MAP = 3;

// Cube-map naming of R_LoadCubeImages.
constexpr int CUBE_NAMING_CAMERA = 2;

// With pixels null only the content stamp is looked up. On failure pixels are null (or, for a
// stamp-only query, the stamp is -1). The power-of-two request is accepted and ignored.
void R_LoadImage(const char* name, uint8_t** pixels, int* width, int* height, int64_t* stamp,
                 bool makePowerOf2);
void R_LoadImageUsage(const char* name, uint8_t** pixels, int* width, int* height, int64_t* stamp,
                      bool makePowerOf2, int usage);

void LoadTGA(const char* name, uint8_t** pixels, int* width, int* height, int64_t* stamp);
void LoadJPG(const char* name, uint8_t** pixels, int* width, int* height, int64_t* stamp);
void LoadPNG(const char* name, uint8_t** pixels, int* width, int* height, int64_t* stamp);

// Six sides named after the base name; true when all loaded with one square size.
bool R_LoadCubeImages(const char* baseName, int naming, uint8_t* pixels[6], int* size, int64_t* stamp);

int64_t R_CombineContentStamps(int64_t current, int64_t added);

// Written through the file system under the directory the base-path setting names; true when
// every byte was written.
bool R_WriteImageFile(const char* name, const uint8_t* pixels, int width, int height, bool flip,
                      const char* basePath = "fs_savepath");
bool R_WritePNG(const char* name, const uint8_t* pixels, int width, int height, int channels, bool flip,
                const char* basePath = "fs_savepath");
bool R_WriteTGAFile(const char* name, const uint8_t* pixels, int width, int height, bool flip,
                    const char* basePath = "fs_savepath");
