// TGA pictures (true colour, grey and run-length) from packs and mods, read through the image loader from the
// test host's in-memory file system.
//
// Input: the file's bytes. A malformed file may end in the engine's Error (which unwinds the
// load) or a warning; beyond surviving: a loaded picture has a positive size whose pixels
// all lie in the buffer, and the file system gets every buffer back.

#include <string>

#include "ImageLoadFuzz.h"
#include "render/image/ImageLoad.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzImageLoader(LoadTGA, "textures/fuzz.tga", data, size);
    return 0;
}
