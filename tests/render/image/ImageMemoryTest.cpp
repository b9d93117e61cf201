// Pixel memory with its observer, the format tables, and the image source capture: a load
// recorded on one thread replays on another without the file system.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "TestHost.h"
#include "render/image/ImageMemory.h"
#include "render/image/ImageSourceCapture.h"

namespace {

std::vector<size_t> observedAllocs;
std::vector<void*> observedFrees;

struct observerGuard_t {
    observerGuard_t() {
        observedAllocs.clear();
        observedFrees.clear();
        R_SetStaticAllocObserver({[](size_t size) { observedAllocs.push_back(size); },
                                  [](void* block) { observedFrees.push_back(block); }});
    }
    ~observerGuard_t() { R_SetStaticAllocObserver({nullptr, nullptr}); }
};

std::string Read(const char* name, int32_t* length = nullptr, int64_t* stamp = nullptr) {
    uint8_t* buffer = nullptr;
    const int32_t n = R_ReadImageFile(name, &buffer, stamp);
    if (length != nullptr) {
        *length = n;
    }
    std::string bytes;
    if (buffer != nullptr) {
        bytes.assign(reinterpret_cast<const char*>(buffer), size_t(n));
        EXPECT_EQ(buffer[n], 0) << "a zero byte follows the data";
    }
    R_FreeImageFileBuffer(buffer);
    return bytes;
}

} // namespace

TEST(ImageMemory, AllocationsPassTheObserver) {
    TestHost host;
    observerGuard_t guard;
    EXPECT_EQ(R_StaticAlloc(0), nullptr);
    uint8_t* block = static_cast<uint8_t*>(R_ClearedStaticAlloc(100));
    ASSERT_NE(block, nullptr);
    for (int i = 0; i < 100; i++) {
        ASSERT_EQ(block[i], 0);
    }
    R_StaticFree(block);
    EXPECT_EQ(observedAllocs, (std::vector<size_t>{0, 100}));
    EXPECT_EQ(observedFrees, (std::vector<void*>{block}));
    EXPECT_TRUE(host.common.fatalErrors.empty());
    EXPECT_TRUE(host.common.printed.empty());
}

// The heap refuses 2^31 bytes and more itself, fatally; pixel memory never comes back null
// for a non-zero size.
TEST(ImageMemory, RefusedAllocationIsFatal) {
    TestHost host;
    EXPECT_THROW(R_StaticAlloc(size_t(1) << 31), TestFatalError);
    ASSERT_EQ(host.common.fatalErrors.size(), 1u);
    EXPECT_NE(host.common.fatalErrors[0].find("2147483648 bytes"), std::string::npos);
}

TEST(ImageMemory, FormatSizes) {
    const struct {
        int format, bits, block;
    } cases[] = {{FMT_NONE, 0, 0},
                 {FMT_RGBA8, 32, 0},
                 {FMT_L8A8, 16, 0},
                 {FMT_DXT1, 4, 8},
                 {FMT_DXT5, 8, 16},
                 {FMT_RGBA16F, 64, 0},
                 {FMT_ETC2_RGB8, 4, 8},
                 {FMT_EAC_RG11, 8, 16},
                 {FMT_BC6H_SF16, 8, 16},
                 {22, 0, 0},
                 {-1, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(R_FormatBitsPerPixel(c.format), c.bits) << c.format;
        EXPECT_EQ(R_FormatBlockBytes(c.format), c.block) << c.format;
    }
    EXPECT_EQ(R_MakeFourCC('D', 'X', 'T', '1'), 0x31545844u);
    uint8_t bytes[4];
    R_WriteLittleLong(bytes, -2);
    EXPECT_EQ(R_ReadLittleLong(bytes), -2);
    EXPECT_EQ(R_ReadLittleShort(bytes), -2);
}

TEST(ImageSourceCapture, RecordThenReplayElsewhere) {
    TestHost host;
    host.fileSystem.AddFile("textures/a.tga", "abc", 77);
    host.fileSystem.AddFile("textures/b.png", "PNGDATA", 5);

    imageSourceCapture_t capture;
    {
        imageSourceCaptureScope_t scope(&capture, IMAGE_CAPTURE_RECORD);
        EXPECT_TRUE(R_IsRecordingImageSources());
        int64_t stamp = 0;
        EXPECT_EQ(Read("textures/a.tga", nullptr, &stamp), "abc");
        EXPECT_EQ(stamp, 77);
        EXPECT_EQ(Read("textures/a.tga"), "abc"); // the second read still goes to the file system
        int32_t length = 0;
        EXPECT_EQ(Read("textures/missing.tga", &length, &stamp), "");
        EXPECT_EQ(length, -1);
        EXPECT_EQ(stamp, -1);
        // A stamp-only read still records the bytes.
        EXPECT_EQ(R_ReadImageFile("textures/b.png", nullptr, &stamp), 7);
    }
    EXPECT_FALSE(R_IsRecordingImageSources());
    EXPECT_EQ(host.fileSystem.readBuffers, 0);
    ASSERT_EQ(capture.files.size(), 3u);
    EXPECT_EQ(capture.files[1].length, -1);
    EXPECT_EQ(capture.recordedBytes, 3 + 7);
    const size_t readsWhileRecording = host.fileSystem.opened.size();

    // The replay runs on another thread with the file system's files gone.
    host.fileSystem.files.clear();
    std::thread replay([&] {
        imageSourceCaptureScope_t scope(&capture, IMAGE_CAPTURE_REPLAY);
        EXPECT_TRUE(R_IsReplayingImageSources());
        int64_t stamp = 0;
        EXPECT_EQ(Read("textures/b.png", nullptr, &stamp), "PNGDATA");
        EXPECT_EQ(stamp, 5);
        int32_t length = 0;
        EXPECT_EQ(Read("textures/missing.tga", &length, &stamp), "");
        EXPECT_EQ(length, -1);
        EXPECT_EQ(stamp, -1);
        EXPECT_FALSE(capture.missed) << "a recorded missing file is no miss";
        EXPECT_EQ(Read("textures/A.tga", &length, &stamp), "");
        EXPECT_EQ(length, -1);
        EXPECT_TRUE(capture.missed) << "names are compared exactly";
    });
    replay.join();
    EXPECT_EQ(host.fileSystem.opened.size(), readsWhileRecording);
}

TEST(ImageSourceCapture, ScopesNest) {
    imageSourceCapture_t outer, inner;
    imageSourceCaptureScope_t a(&outer, IMAGE_CAPTURE_RECORD);
    {
        imageSourceCaptureScope_t b(&inner, IMAGE_CAPTURE_REPLAY);
        EXPECT_EQ(R_ActiveImageSourceCapture(), &inner);
        {
            imageSourceCaptureScope_t none(nullptr, IMAGE_CAPTURE_REPLAY);
            EXPECT_FALSE(R_IsReplayingImageSources());
            EXPECT_FALSE(R_IsRecordingImageSources());
        }
        EXPECT_TRUE(R_IsReplayingImageSources());
    }
    EXPECT_EQ(R_ActiveImageSourceCapture(), &outer);
    EXPECT_TRUE(R_IsRecordingImageSources());
}

TEST(ImageSourceCapture, LoadSucceeded) {
    uint8_t byte = 0;
    uint8_t* set = &byte;
    uint8_t* unset = nullptr;
    const int64_t found = 12, missing = -1;
    EXPECT_TRUE(R_ImageLoadSucceeded(&set, &missing));
    EXPECT_FALSE(R_ImageLoadSucceeded(&unset, &found));
    EXPECT_TRUE(R_ImageLoadSucceeded(nullptr, &found));
    EXPECT_FALSE(R_ImageLoadSucceeded(nullptr, &missing));
    EXPECT_FALSE(R_ImageLoadSucceeded(nullptr, nullptr));
}
