// Image loading through the test host's in-memory file system: the chain of formats, the
// built-in pictures, the TGA, JPEG and PNG readers with their refusals, cube maps, content
// stamps and writing pictures back out.

#include <gtest/gtest.h>

#include <cstdio>
#include <jpeglib.h>

#include <string>
#include <vector>

#include "CodecCorpus.h"
#include "PngTestSupport.h"
#include "TestHost.h"
#include "corelib/Lib.h"
#include "render/image/ImageLoad.h"
#include "render/image/ImageMemory.h"

namespace {

using Bytes = std::vector<uint8_t>;

std::string Str(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A TGA file of the given RGBA pixels (rows top first), stored as the header says.
Bytes MakeTGA(int width, int height, const Bytes& rgba, int pixelSize = 24, bool topDown = false,
              int type = 2) {
    Bytes file(18, 0);
    file[0] = 3; // an identification field to skip
    file[2] = uint8_t(type);
    file[12] = uint8_t(width);
    file[13] = uint8_t(width >> 8);
    file[14] = uint8_t(height);
    file[15] = uint8_t(height >> 8);
    file[16] = uint8_t(pixelSize);
    file[17] = topDown ? 0x20 : 0;
    file.insert(file.end(), {'i', 'd', '!'});
    for (int r = 0; r < height; r++) {
        const int row = topDown ? r : height - 1 - r;
        for (int x = 0; x < width; x++) {
            const uint8_t* p = &rgba[size_t(row * width + x) * 4];
            if (pixelSize == 8) {
                file.push_back(p[0]);
            } else {
                file.insert(file.end(), {p[2], p[1], p[0]});
                if (pixelSize == 32) {
                    file.push_back(p[3]);
                }
            }
        }
    }
    return file;
}

Bytes MakeJPEG(int width, int height, uint8_t value) {
    jpeg_compress_struct cinfo;
    jpeg_error_mgr err;
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &out, &size);
    cinfo.image_width = JDIMENSION(width);
    cinfo.image_height = JDIMENSION(height);
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 95, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    Bytes row(size_t(width) * 3, value);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&cinfo, &r, 1);
    }
    jpeg_finish_compress(&cinfo);
    Bytes file(out, out + size);
    jpeg_destroy_compress(&cinfo);
    free(out);
    return file;
}

Bytes MakePNG(int width, int height, uint8_t value) {
    png_test::libpngImage_t image;
    image.width = width;
    image.height = height;
    image.colorType = 6;
    image.rows.assign(size_t(width) * size_t(height) * 4, value);
    return png_test::WriteWithLibpng(image);
}

struct loaded_t {
    Bytes pixels;
    int width = -7, height = -7;
    int64_t stamp = -7;
    bool loaded = false;
};

loaded_t Load(const char* name) {
    loaded_t result;
    uint8_t* pixels = nullptr;
    R_LoadImage(name, &pixels, &result.width, &result.height, &result.stamp, false);
    if (pixels != nullptr) {
        result.loaded = true;
        result.pixels.assign(pixels, pixels + size_t(result.width) * size_t(result.height) * 4);
        R_StaticFree(pixels);
    }
    return result;
}

Bytes Gradient(int width, int height) {
    Bytes rgba;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            rgba.insert(rgba.end(), {uint8_t(x * 30), uint8_t(y * 40), uint8_t(x + y), 255});
        }
    }
    return rgba;
}

} // namespace

TEST(ImageLoad, FormatChainsByExtension) {
    TestHost host;
    host.fileSystem.AddFile("textures/a.jpg", Str(MakeJPEG(8, 8, 200)), 11);
    host.fileSystem.AddFile("textures/b.tga", Str(MakeTGA(2, 2, Gradient(2, 2))), 12);
    host.fileSystem.AddFile("textures/c.png", Str(MakePNG(3, 1, 77)), 13);
    host.fileSystem.AddFile("textures/pic.tga", Str(MakeTGA(2, 2, Gradient(2, 2))), 14);
    struct Case {
        const char* name;
        bool loads;
        int width;
        int64_t stamp;
    };
    const Case cases[] = {
        {"textures/a", true, 8, 11},        // .tga missing, then the JPEG
        {"textures/A.TGA", true, 8, 11},    // names are lowered
        {"textures/b.png", true, 2, 12},    // PNG missing, then the TGA
        {"textures/b.jpg", true, 2, 12},    // JPEG missing, then the TGA
        {"textures/c.tga", true, 3, 13},    // TGA and JPEG missing, then the PNG
        {"textures/c.jpg", false, 0, -1},   // the JPEG chain never tries PNG
        {"textures/pic.bmp", false, 0, -1}, // an extension outside the table loads nothing
        {".tga", false, 0, -1},
        {"x", false, 0, -1},
        {"textures/none", false, 0, -1},
    };
    for (const Case& c : cases) {
        const loaded_t l = Load(c.name);
        EXPECT_EQ(l.loaded, c.loads) << c.name;
        EXPECT_EQ(l.width, c.width) << c.name;
        EXPECT_EQ(l.stamp, c.stamp) << c.name;
    }
    // A stamp-only query reads no pixels and prints nothing.
    int64_t stamp = 0;
    R_LoadImage("textures/c.tga", nullptr, nullptr, nullptr, &stamp, false);
    EXPECT_EQ(stamp, 13);
    R_LoadImage("textures/missing", nullptr, nullptr, nullptr, &stamp, false);
    EXPECT_EQ(stamp, -1);
    EXPECT_TRUE(host.common.warnings.empty());
    EXPECT_TRUE(host.common.printed.empty());
}

TEST(ImageLoad, BuiltInPictures) {
    TestHost host;
    const std::pair<const char*, Bytes> cases[] = {
        {"_white", {255, 255, 255, 255}}, {"_BLACK", {0, 0, 0, 255}}, {"_Flat", {128, 128, 255, 255}}};
    for (const auto& [name, rgba] : cases) {
        const loaded_t l = Load(name);
        ASSERT_TRUE(l.loaded) << name;
        EXPECT_EQ(l.width, 16);
        EXPECT_EQ(l.height, 16);
        EXPECT_EQ(l.stamp, 0);
        for (size_t i = 0; i < l.pixels.size(); i += 4) {
            ASSERT_EQ(Bytes(l.pixels.begin() + long(i), l.pixels.begin() + long(i) + 4), rgba) << name;
        }
    }
    EXPECT_TRUE(host.fileSystem.opened.empty());
}

TEST(ImageLoad, TGAStorageForms) {
    TestHost host;
    const Bytes rgba = Gradient(5, 3);
    Bytes gray = rgba;
    for (size_t i = 0; i < gray.size(); i += 4) {
        gray[i + 1] = gray[i + 2] = gray[i];
    }
    Bytes alpha = rgba;
    for (size_t i = 3; i < alpha.size(); i += 4) {
        alpha[i] = uint8_t(i);
    }
    struct Case {
        const char* name;
        Bytes file;
        Bytes expected;
    };
    const Case cases[] = {
        {"bottom_up_24", MakeTGA(5, 3, rgba, 24, false), rgba},
        {"top_down_24", MakeTGA(5, 3, rgba, 24, true), rgba},
        {"bottom_up_32", MakeTGA(5, 3, alpha, 32, false), alpha},
        {"gray_8", MakeTGA(5, 3, gray, 8, false, 3), gray},
    };
    for (const Case& c : cases) {
        host.fileSystem.AddFile(std::string("t/") + c.name + ".tga", Str(c.file));
        const loaded_t l = Load((std::string("t/") + c.name).c_str());
        ASSERT_TRUE(l.loaded) << c.name;
        EXPECT_EQ(l.pixels, c.expected) << c.name;
    }
}

TEST(ImageLoad, RunLengthTGA) {
    TestHost host;
    // 3 x 2, 24 bits: a run of 4 red pixels (bottom row and one of the top), then raw pixels,
    // the last packet announcing more than the picture holds.
    Bytes file = MakeTGA(3, 2, Bytes(24, 0), 24, false, 10);
    file.resize(18 + 3);
    file.insert(file.end(), {0x83, 0, 0, 255});                             // 4 x red (stored B, G, R)
    file.insert(file.end(), {0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}); // 4 raw, 2 used
    host.fileSystem.AddFile("t/rle.tga", Str(file));
    const loaded_t l = Load("t/rle");
    ASSERT_TRUE(l.loaded);
    const Bytes expected = {
        255, 0, 0, 255, 3,   2, 1, 255, 6,   5, 4, 255, // top row: last red, then raw
        255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, // bottom row
    };
    EXPECT_EQ(l.pixels, expected);

    // Cut inside a packet, and before a packet header.
    Bytes cut = file;
    cut.resize(18 + 3 + 4 + 5);
    host.fileSystem.AddFile("t/cut.tga", Str(cut));
    EXPECT_THROW(Load("t/cut"), nuException);
    cut.resize(18 + 3 + 4);
    host.fileSystem.AddFile("t/cut2.tga", Str(cut));
    EXPECT_THROW(Load("t/cut2"), nuException);
    ASSERT_EQ(host.common.errors.size(), 2u);
    EXPECT_EQ(host.common.errors[0], "LoadTGA( t/cut.tga ): incomplete file\n");
}

TEST(ImageLoad, MalformedTGA) {
    TestHost host;
    const Bytes good = MakeTGA(4, 4, Gradient(4, 4));
    struct Case {
        const char* name;
        Bytes file;
        const char* error;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"short", Bytes(good.begin(), good.begin() + 17), "LoadTGA( t/short.tga ): incomplete file\n"});
    cases.push_back(
        {"short_id", Bytes(good.begin(), good.begin() + 19), "LoadTGA( t/short_id.tga ): incomplete file\n"});
    cases.push_back({"data_short", Bytes(good.begin(), good.end() - 1),
                     "LoadTGA( t/data_short.tga ): incomplete file\n"});
    Bytes type = good;
    type[2] = 1;
    cases.push_back(
        {"type", type,
         "LoadTGA( t/type.tga ): Only type 2 (RGB), 3 (gray), and 10 (RGB) TGA images supported\n"});
    Bytes colormap = good;
    colormap[1] = 1;
    cases.push_back({"colormap", colormap, "LoadTGA( t/colormap.tga ): colormaps not supported\n"});
    Bytes depth = good;
    depth[16] = 16;
    cases.push_back(
        {"depth", depth, "LoadTGA( t/depth.tga ): Only 32 or 24 bit images supported (no colormaps)\n"});
    Bytes huge = good;
    huge[12] = huge[13] = huge[14] = huge[15] = 0xFF;
    cases.push_back({"huge", huge, "LoadTGA( t/huge.tga ): dimensions too large (65535 x 65535)\n"});
    Bytes gray16 = MakeTGA(2, 2, Bytes(16, 9), 8, false, 3);
    gray16[16] = 16;
    gray16.insert(gray16.end(), 4, 0);
    cases.push_back({"gray16", gray16, "LoadTGA( t/gray16.tga ): illegal pixel_size '16'\n"});
    for (const Case& c : cases) {
        host.common.errors.clear();
        host.fileSystem.AddFile(std::string("t/") + c.name + ".tga", Str(c.file));
        EXPECT_THROW(Load((std::string("t/") + c.name).c_str()), nuException) << c.name;
        ASSERT_EQ(host.common.errors.size(), 1u) << c.name;
        EXPECT_EQ(host.common.errors[0], c.error);
    }
}

TEST(ImageLoad, JPEGAndItsDamage) {
    TestHost host;
    host.fileSystem.AddFile("p/solid.jpg", Str(MakeJPEG(16, 8, 120)), 3);
    const loaded_t l = Load("p/solid.jpg");
    ASSERT_TRUE(l.loaded);
    EXPECT_EQ(l.width, 16);
    EXPECT_EQ(l.height, 8);
    for (size_t i = 0; i < l.pixels.size(); i += 4) {
        EXPECT_NEAR(l.pixels[i], 120, 2);
        EXPECT_EQ(l.pixels[i + 3], 255);
    }
    // Damaged files are refused with a warning: a picture from a mod does not end the program.
    Bytes damaged = MakeJPEG(16, 8, 120);
    for (size_t i = 0; i + 4 < damaged.size(); i++) {
        if (damaged[i] == 0xFF && damaged[i + 1] == 0xC0) {
            damaged[i + 4] = 9; // a sample precision the library refuses
            break;
        }
    }
    host.fileSystem.AddFile("p/damaged.jpg", Str(damaged));
    host.fileSystem.AddFile("p/junk.jpg", "not a jpeg at all");
    for (const char* name : {"p/damaged.jpg", "p/junk.jpg"}) {
        host.common.warnings.clear();
        EXPECT_FALSE(Load(name).loaded) << name;
        ASSERT_EQ(host.common.warnings.size(), 1u) << name;
        EXPECT_EQ(host.common.warnings[0].rfind(std::string("LoadJPG( ") + name + " ): ", 0), 0u)
            << host.common.warnings[0];
    }
    EXPECT_TRUE(host.common.fatalErrors.empty());
}

TEST(ImageLoad, PNGErrorsAreWarnings) {
    TestHost host;
    Bytes png = MakePNG(4, 4, 9);
    png[29] ^= 1; // the IHDR CRC
    host.fileSystem.AddFile("p/bad.png", Str(png));
    EXPECT_FALSE(Load("p/bad.png").loaded);
    ASSERT_EQ(host.common.warnings.size(), 1u);
    EXPECT_EQ(host.common.warnings[0], "LoadPNG( p/bad.png ): chunk CRC mismatch");
}

TEST(ImageLoad, CubeMaps) {
    TestHost host;
    const char* camera[] = {"_forward", "_back", "_left", "_right", "_up", "_down"};
    for (int i = 0; i < 6; i++) {
        host.fileSystem.AddFile(std::string("env/sky") + camera[i] + ".tga",
                                Str(MakeTGA(4, 4, Gradient(4, 4))), uint32_t(100 + i));
        const int w = i == 2 ? 8 : 4;
        host.fileSystem.AddFile(std::string("env/odd") + camera[i] + ".tga",
                                Str(MakeTGA(w, 4, Gradient(w, 4))));
    }
    uint8_t* sides[6];
    int size = 0;
    int64_t stamp = -7;
    ASSERT_TRUE(R_LoadCubeImages("env/sky", CUBE_NAMING_CAMERA, sides, &size, &stamp));
    EXPECT_EQ(size, 4);
    EXPECT_EQ(stamp, 105);
    // The left side is stored upside down for the native orientation.
    const Bytes source = Gradient(4, 4);
    EXPECT_TRUE(std::equal(source.begin(), source.begin() + 16, sides[2] + 3 * 16));
    for (uint8_t* side : sides) {
        R_StaticFree(side);
    }

    EXPECT_FALSE(R_LoadCubeImages("env/odd", CUBE_NAMING_CAMERA, sides, &size, &stamp));
    EXPECT_EQ(stamp, 0);
    for (uint8_t* side : sides) {
        EXPECT_EQ(side, nullptr);
    }
    ASSERT_EQ(host.common.warnings.size(), 1u);
    EXPECT_EQ(host.common.warnings[0], "Mismatched sizes on cube map 'env/odd'");
    EXPECT_FALSE(R_LoadCubeImages("env/none", 0, sides, &size, &stamp));
}

TEST(ImageLoad, CombiningStamps) {
    const struct {
        int64_t a, b, expected;
    } cases[] = {{0, 5, 5}, {7, 5, 7}, {-1, 5, 5}, {-5, 0, -5}, {0, 0, 0}, {-1, -1, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(R_CombineContentStamps(c.a, c.b), c.expected) << c.a << "," << c.b;
    }
    for (const auto& [a, b] : {std::pair<int64_t, int64_t>{-5, 7}, {9, -3}, {-2, -9}}) {
        const int64_t ab = R_CombineContentStamps(a, b);
        EXPECT_LE(ab, -2);
        EXPECT_NE(ab, R_CombineContentStamps(b, a));
    }
}

TEST(ImageLoad, WritingPictures) {
    TestHost host;
    const Bytes rgba = Gradient(6, 5);
    ASSERT_TRUE(R_WriteImageFile("shots/a.TGA", rgba.data(), 6, 5, false));
    const std::string tga = host.fileSystem.Contents("shots/a.TGA");
    ASSERT_EQ(tga.size(), 18u + 6 * 5 * 4);
    EXPECT_EQ(uint8_t(tga[17]), 0x20);
    EXPECT_EQ(uint8_t(tga[2]), 2);
    EXPECT_EQ(uint8_t(tga[16]), 32);

    ASSERT_TRUE(R_WriteImageFile("shots/b.PNG", rgba.data(), 6, 5, true));
    const std::string png = host.fileSystem.Contents("shots/b.PNG");
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");

    // Both read back through the loader: the TGA as written, the PNG flipped.
    host.fileSystem.AddFile("shots/a.tga", tga);
    EXPECT_EQ(Load("shots/a").pixels, rgba);
    host.fileSystem.AddFile("shots/b.png", png);
    const Bytes back = Load("shots/b.png").pixels;
    ASSERT_EQ(back.size(), rgba.size());
    EXPECT_TRUE(std::equal(back.begin(), back.begin() + 24, rgba.end() - 24));

    EXPECT_FALSE(R_WritePNG("shots/c.png", rgba.data(), 0, 5, 4, false));
    ASSERT_EQ(host.common.warnings.size(), 1u);
    EXPECT_EQ(host.common.warnings[0], "R_WritePNG( shots/c.png ): invalid argument");
}

// A few bytes of run-length data cannot cover a huge picture: refused as incomplete before
// any picture is allocated for it.
TEST(ImageLoad, TinyRunLengthTGAClaimingAHugePicture) {
    TestHost host;
    Bytes file = MakeTGA(1, 1, Bytes(4, 0), 32, false, 10);
    file.resize(18 + 3);
    file[12] = file[13] = 0xFF; // 65535 x 8191
    file[14] = 0xFF;
    file[15] = 0x1F;
    file.insert(file.end(), {0xFF, 1, 2, 3, 4});
    host.fileSystem.AddFile("t/bomb.tga", Str(file));
    EXPECT_THROW(Load("t/bomb"), nuException);
    ASSERT_EQ(host.common.errors.size(), 1u);
    EXPECT_EQ(host.common.errors[0], "LoadTGA( t/bomb.tga ): incomplete file\n");
}
