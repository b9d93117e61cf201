// The PNG reader over any bytes, and the writer's files read back.
//
// Input: one mode byte, then the file. Mode bit 0 skips the CRCs; the decode gets a pixel
// limit of 1 << 20 so a file that announces a huge image is refused rather than allocated.
// Beyond surviving: GetInfo and Decode agree on the header, and a decoded image encodes and
// decodes back to the same pixels.

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "render/image/Png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    const uint8_t* file = reinterpret_cast<const uint8_t*>(in.Rest());
    const size_t length = in.Left();

    pngInfo_t info;
    const int infoResult = PNG_GetInfo(file, length, &info);
    FUZZ_CHECK(std::strcmp(PNG_ResultText(infoResult), "unknown error") != 0, "unlisted result");
    if (infoResult != PNG_OK) {
        return 0;
    }
    const uint64_t pixelCount = uint64_t(info.width) * info.height;
    if (pixelCount > (1u << 20)) {
        pngDecodeOptions_t limit;
        limit.maxPixels = 1u << 20;
        uint8_t pixel[4];
        FUZZ_CHECK(PNG_Decode(file, length, pixel, sizeof(pixel), &limit) == PNG_TOO_LARGE,
                   "a huge image was not refused");
        return 0;
    }
    std::vector<uint8_t> pixels(size_t(pixelCount) * 4);
    pngDecodeOptions_t options;
    options.skipCrc = (mode & 1) != 0;
    const int result = PNG_Decode(file, length, pixels.data(), pixels.size(), &options);
    FUZZ_CHECK(std::strcmp(PNG_ResultText(result), "unknown error") != 0, "unlisted result");
    if (result != PNG_OK) {
        return 0;
    }

    uint8_t* encoded = nullptr;
    size_t encodedSize = 0;
    pngEncodeOptions_t encodeOptions;
    encodeOptions.level = mode >> 4;
    FUZZ_CHECK(PNG_Encode(pixels.data(), int32_t(info.width), int32_t(info.height), 4, 0, &encodeOptions,
                          &encoded, &encodedSize) == PNG_OK,
               "the decoded image does not encode");
    std::vector<uint8_t> back(pixels.size());
    const int backResult = PNG_Decode(encoded, encodedSize, back.data(), back.size(), nullptr);
    PNG_FreeEncoded(encoded);
    FUZZ_CHECK(backResult == PNG_OK && back == pixels, "the written file does not read back");
    return 0;
}
