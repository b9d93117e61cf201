// TGA pictures (true colour, grey and run-length) from packs and mods, read through the image loader from the
// test host's in-memory file system.
//
// Input: the file's bytes. A malformed file may end in the engine's Error (which unwinds the
// load) or a warning; beyond surviving: a loaded picture has a positive size whose pixels
// all lie in the buffer, and the file system gets every buffer back.

#include <string>

#include "FuzzSupport.h"
#include "render/image/ImageLoad.h"
#include "render/image/ImageMemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TestHost host;
    host.fileSystem.AddFile("textures/fuzz.tga", std::string(reinterpret_cast<const char*>(data), size), 5);
    uint8_t* pixels = nullptr;
    int width = 0, height = 0;
    int64_t stamp = 0;
    FuzzGuard([&] { LoadTGA("textures/fuzz.tga", &pixels, &width, &height, &stamp); });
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
    return 0;
}
