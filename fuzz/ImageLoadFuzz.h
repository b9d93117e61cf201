#pragma once
// The shared body of the image loaders' fuzz targets: the input becomes a file of the test
// host's in-memory file system and the loader reads it by name. Beyond surviving: no damaged
// file ends the program, a loaded picture has a positive size whose pixels all lie in the
// buffer, and the file system gets every buffer back.

#include <string>

#include "FuzzSupport.h"
#include "render/image/ImageMemory.h"

typedef void (*imageFileLoader_t)(const char* name, uint8_t** pixels, int* width, int* height, int64_t* stamp);

inline void FuzzImageLoader(imageFileLoader_t load, const char* name, const uint8_t* data, size_t size) {
    TestHost host;
    host.fileSystem.AddFile(name, std::string(reinterpret_cast<const char*>(data), size), 5);
    uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    int64_t stamp = 0;
    FuzzGuard([&] { load(name, &pixels, &width, &height, &stamp); });
    FUZZ_CHECK(host.common.fatalErrors.empty(),
               "a damaged file ended the program: " +
                   (host.common.fatalErrors.empty() ? "" : host.common.fatalErrors[0]));
    if (pixels != nullptr) {
        FUZZ_CHECK(width > 0 && height > 0,
                   "picture of " + std::to_string(width) + " x " + std::to_string(height));
        // Touch the last pixel: the buffer must hold the whole picture.
        volatile uint8_t last = pixels[size_t(width) * size_t(height) * 4 - 1];
        (void)last;
        R_StaticFree(pixels);
    }
    FUZZ_CHECK(host.fileSystem.readBuffers == 0, "a file buffer was not given back");
}
