// JPEG pictures through libjpeg-turbo with the engine's error manager, read through the image loader from the
// test host's in-memory file system.
//
// Input: the file's bytes. A malformed file may end in the engine's Error (which unwinds the
// load) or a warning; beyond surviving: a loaded picture has a positive size whose pixels
// all lie in the buffer, and the file system gets every buffer back.

#include <string>

#include "ImageLoadFuzz.h"
#include "render/image/ImageLoad.h"

namespace {

// A frame header announcing more than 4 million pixels: such a picture decodes correctly but
// slowly (a progressive file of a hundred bytes can ask for half a gigabyte of coefficients),
// so the fuzzer spends its time elsewhere.
bool AnnouncesHugePicture(const uint8_t* data, size_t size) {
    for (size_t i = 0; i + 8 < size; i++) {
        if (data[i] == 0xFF && data[i + 1] >= 0xC0 && data[i + 1] <= 0xCF && data[i + 1] != 0xC4 &&
            data[i + 1] != 0xC8 && data[i + 1] != 0xCC) {
            const uint64_t height = uint64_t(data[i + 5] << 8 | data[i + 6]);
            const uint64_t width = uint64_t(data[i + 7] << 8 | data[i + 8]);
            if (width * height > (uint64_t(1) << 22)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (AnnouncesHugePicture(data, size)) {
        return 0;
    }
    FuzzImageLoader(LoadJPG, "textures/fuzz.jpg", data, size);
    return 0;
}
