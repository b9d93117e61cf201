// Loading and writing image files. Every read goes through R_ReadImageFile, so an image source
// capture on the calling thread sees and serves it. Files come from packs and mods: each
// reader checks every size against the bytes it has before it reads them.

#include "render/image/ImageLoad.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "engine/CVar.h"
#include "engine/Common.h"
#include "engine/FileSystem.h"
#include "render/image/ImageMemory.h"
#include "render/image/ImageSourceCapture.h"
#include "render/image/Mipmap.h"
#include "render/image/Png.h"

nuCVar image_pngCompressionLevel(
    "image_pngCompressionLevel", "4", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_INTEGER,
    "compression for PNG screenshots and other PNG files the engine writes: 0 = store, "
    "1 = fastest, 9 = smallest; 4 balances speed and size",
    0, 9);

namespace {

constexpr int BUILTIN_SIZE = 16;
constexpr uint64_t MAX_IMAGE_BYTES = 0x7fffffff;

// Releases a buffer from R_ReadImageFile however the reader leaves (the engine's Error
// unwinds through the readers).
struct fileBuffer_t {
    uint8_t* data = nullptr;
    ~fileBuffer_t() { R_FreeImageFileBuffer(data); }
};

bool LoadFailed(uint8_t** pixels, const int64_t* stamp) {
    if (pixels != nullptr) {
        return *pixels == nullptr;
    }
    return stamp != nullptr && *stamp == -1;
}

// ---- TGA

void StoreTGAPixel(const char* name, const uint8_t* in, int pixelSize, uint8_t* out) {
    switch (pixelSize) {
    case 8:
        out[0] = out[1] = out[2] = in[0];
        out[3] = 255;
        break;
    case 24:
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = 255;
        break;
    case 32:
        out[0] = in[2];
        out[1] = in[1];
        out[2] = in[0];
        out[3] = in[3];
        break;
    default:
        nuLib::Error("LoadTGA( %s ): illegal pixel_size '%d'\n", name, pixelSize);
    }
}

// The picture of an outside file, freed when a reader error unwinds past it.
struct pictureGuard_t {
    uint8_t* pixels = nullptr;
    ~pictureGuard_t() { R_StaticFree(pixels); }
    uint8_t* Release() {
        uint8_t* p = pixels;
        pixels = nullptr;
        return p;
    }
};

// ---- JPEG

struct jpegErrorManager_t {
    jpeg_error_mgr pub;
    jmp_buf escape;
    char message[JMSG_LENGTH_MAX];
};

void JpegErrorExit(j_common_ptr cinfo) {
    jpegErrorManager_t* err = reinterpret_cast<jpegErrorManager_t*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->escape, 1);
}

void JpegOutputMessage(j_common_ptr cinfo) {
    char text[JMSG_LENGTH_MAX];
    (*cinfo->err->format_message)(cinfo, text);
    nuLib::Printf("%.2046s\n", text);
}

enum jpegDecodeResult_t { JPEG_DECODED, JPEG_BROKEN, JPEG_TOO_LARGE };

// Decodes with the JPEG library; kept free of objects with destructors, since the library's
// errors come back here by longjmp.
jpegDecodeResult_t DecodeJpeg(const char* name, const uint8_t* data, size_t length, uint8_t** pixels,
                              int* width, int* height, char* message, int* tooLargeWidth,
                              int* tooLargeHeight) {
    jpeg_decompress_struct cinfo;
    jpegErrorManager_t err;
    uint8_t* volatile picture = nullptr;
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = JpegErrorExit;
    err.pub.output_message = JpegOutputMessage;
    if (setjmp(err.escape)) {
        jpeg_destroy_decompress(&cinfo);
        R_StaticFree(picture);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        return JPEG_BROKEN;
    }
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, data, static_cast<unsigned long>(length));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_RGBA;
    // The size is known from the header: a picture too large is refused before the library
    // allocates its buffers for it.
    jpeg_calc_output_dimensions(&cinfo);
    const uint64_t bytes = uint64_t(cinfo.output_width) * cinfo.output_height * 4;
    if (bytes > 0x7ffffffe) {
        *tooLargeWidth = int(cinfo.output_width);
        *tooLargeHeight = int(cinfo.output_height);
        jpeg_destroy_decompress(&cinfo);
        return JPEG_TOO_LARGE;
    }
    jpeg_start_decompress(&cinfo);
    if (cinfo.output_components != 4) {
        nuLib::hostCommon->DWarning("JPG %s is unsupported color depth (%d)", name, cinfo.output_components);
    }
    // Rows are laid out by the reported component count; more than 4 would not fit.
    if (cinfo.output_components > 4) {
        std::snprintf(err.message, sizeof(err.message), "unsupported component count %d",
                      cinfo.output_components);
        jpeg_destroy_decompress(&cinfo);
        std::snprintf(message, JMSG_LENGTH_MAX, "%s", err.message);
        return JPEG_BROKEN;
    }
    picture = static_cast<uint8_t*>(R_StaticAlloc(size_t(bytes)));
    const size_t rowBytes = size_t(cinfo.output_width) * size_t(cinfo.output_components);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = picture + size_t(cinfo.output_scanline) * rowBytes;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    for (uint64_t i = 3; i < bytes; i += 4) {
        picture[i] = 255;
    }
    jpeg_finish_decompress(&cinfo);
    *width = int(cinfo.output_width);
    *height = int(cinfo.output_height);
    jpeg_destroy_decompress(&cinfo);
    *pixels = picture;
    return JPEG_DECODED;
}

// ---- writing

bool WriteWhole(const char* name, const uint8_t* bytes, size_t length, const char* basePath) {
    nuFileSystem* fs = nuLib::hostFileSystem;
    nuFile* file = fs != nullptr ? fs->OpenFileWrite(name, basePath) : nullptr;
    if (file == nullptr) {
        return false;
    }
    size_t written = 0;
    while (written < length) {
        const int32_t piece = int32_t(length - written > (1u << 30) ? (1u << 30) : length - written);
        const int32_t n = file->Write(bytes + written, piece);
        if (n <= 0) {
            break;
        }
        written += size_t(n);
    }
    fs->CloseFile(file);
    return written == length;
}

const char* const kCameraSides[6] = {"_forward.tga", "_back.tga", "_left.tga",
                                     "_right.tga",   "_up.tga",   "_down.tga"};
const char* const kAxisSides[6] = {"_px.tga", "_nx.tga", "_py.tga", "_ny.tga", "_pz.tga", "_nz.tga"};

} // namespace

void LoadTGA(const char* name, uint8_t** pixels, int* width, int* height, int64_t* stamp) {
    if (pixels != nullptr) {
        *pixels = nullptr;
    }
    if (pixels == nullptr) {
        R_ReadImageFile(name, nullptr, stamp);
        return;
    }
    fileBuffer_t file;
    const int32_t length = R_ReadImageFile(name, &file.data, stamp);
    if (file.data == nullptr || length < 0) {
        return;
    }
    const uint8_t* const data = file.data;
    const uint64_t size = uint64_t(length);
    if (size < 18 || size < 18 + uint64_t(data[0])) {
        nuLib::Error("LoadTGA( %s ): incomplete file\n", name);
        return;
    }
    const int idLength = data[0];
    const int colorMapType = data[1];
    const int imageType = data[2];
    const int columns = data[12] | (data[13] << 8);
    const int rows = data[14] | (data[15] << 8);
    const int pixelSize = data[16];
    const int descriptor = data[17];
    if (imageType != 2 && imageType != 3 && imageType != 10) {
        nuLib::Error("LoadTGA( %s ): Only type 2 (RGB), 3 (gray), and 10 (RGB) TGA images supported\n", name);
        return;
    }
    if (colorMapType != 0) {
        nuLib::Error("LoadTGA( %s ): colormaps not supported\n", name);
        return;
    }
    if (imageType != 3 && pixelSize != 32 && pixelSize != 24) {
        nuLib::Error("LoadTGA( %s ): Only 32 or 24 bit images supported (no colormaps)\n", name);
        return;
    }
    if (uint64_t(columns) * uint64_t(rows) * 4 > MAX_IMAGE_BYTES) {
        nuLib::Error("LoadTGA( %s ): dimensions too large (%i x %i)\n", name, columns, rows);
        return;
    }
    const uint64_t bytesPerPixel = uint64_t(pixelSize) / 8;
    const uint64_t dataStart = 18 + uint64_t(idLength);
    // A grey file of another pixel size would fail at its first pixel; it fails before its
    // picture is allocated instead.
    if (pixelSize != 8 && pixelSize != 24 && pixelSize != 32 && columns != 0 && rows != 0) {
        nuLib::Error("LoadTGA( %s ): illegal pixel_size '%d'\n", name, pixelSize);
        return;
    }
    // A run-length packet of 1 + bytesPerPixel bytes covers at most 128 pixels: a file too
    // short to cover its picture fails here rather than after a picture of up to 2 GiB was
    // allocated for it.
    const uint64_t pixelCount = uint64_t(columns) * uint64_t(rows);
    const uint64_t leastBytes =
        imageType != 10 ? pixelCount * bytesPerPixel : (pixelCount + 127) / 128 * (1 + bytesPerPixel);
    if (size - dataStart < leastBytes) {
        nuLib::Error("LoadTGA( %s ): incomplete file\n", name);
        return;
    }
    if (width != nullptr) {
        *width = columns;
    }
    if (height != nullptr) {
        *height = rows;
    }
    if (columns == 0 || rows == 0) {
        return; // nothing to hold; the caller sees no picture
    }
    pictureGuard_t picture;
    picture.pixels = static_cast<uint8_t*>(R_StaticAlloc(size_t(columns) * size_t(rows) * 4));
    const uint8_t* in = data + dataStart;
    const uint8_t* const end = data + size;

    if (imageType != 10) {
        for (int row = rows - 1; row >= 0; row--) {
            uint8_t* out = picture.pixels + size_t(row) * size_t(columns) * 4;
            for (int column = 0; column < columns; column++, out += 4, in += bytesPerPixel) {
                StoreTGAPixel(name, in, pixelSize, out);
            }
        }
    } else {
        int row = rows - 1;
        int column = 0;
        // Each packet: a count of 1-128 pixels, one repeated or that many stored; packets run
        // across rows, and decoding stops once the top row is full.
        while (row >= 0) {
            if (in >= end) {
                nuLib::Error("LoadTGA( %s ): incomplete file\n", name);
                return;
            }
            const int header = *in++;
            const int count = (header & 0x7f) + 1;
            const bool repeated = (header & 0x80) != 0;
            const uint64_t needed = repeated ? bytesPerPixel : bytesPerPixel * uint64_t(count);
            if (uint64_t(end - in) < needed) {
                nuLib::Error("LoadTGA( %s ): incomplete file\n", name);
                return;
            }
            uint8_t pixel[4];
            if (repeated) {
                StoreTGAPixel(name, in, pixelSize, pixel);
                in += bytesPerPixel;
            }
            for (int i = 0; i < count && row >= 0; i++) {
                uint8_t* out = picture.pixels + (size_t(row) * size_t(columns) + size_t(column)) * 4;
                if (repeated) {
                    std::memcpy(out, pixel, 4);
                } else {
                    StoreTGAPixel(name, in, pixelSize, out);
                    in += bytesPerPixel;
                }
                if (++column == columns) {
                    column = 0;
                    row--;
                }
            }
        }
    }
    if ((descriptor & 0x20) != 0 && width != nullptr && height != nullptr) {
        R_MirrorImageVertically(picture.pixels, columns, rows);
    }
    *pixels = picture.Release();
}

void LoadJPG(const char* name, uint8_t** pixels, int* width, int* height, int64_t* stamp) {
    if (pixels != nullptr) {
        *pixels = nullptr;
    }
    if (pixels == nullptr) {
        R_ReadImageFile(name, nullptr, stamp);
        return;
    }
    fileBuffer_t file;
    const int32_t length = R_ReadImageFile(name, &file.data, stamp);
    if (file.data == nullptr || length < 0) {
        return;
    }
    char message[JMSG_LENGTH_MAX] = "";
    int w = 0, h = 0, bigWidth = 0, bigHeight = 0;
    uint8_t* picture = nullptr;
    const jpegDecodeResult_t result =
        DecodeJpeg(name, file.data, size_t(length), &picture, &w, &h, message, &bigWidth, &bigHeight);
    if (result == JPEG_TOO_LARGE) {
        R_FreeImageFileBuffer(file.data);
        file.data = nullptr;
        nuLib::Error("LoadJPG( %s ): dimensions too large (%i x %i)\n", name, bigWidth, bigHeight);
        return;
    }
    if (result == JPEG_BROKEN) {
        // A damaged picture from a pack or a mod is refused, not fatal.
        nuLib::Warning("LoadJPG( %s ): %s", name, message);
        return;
    }
    if (width != nullptr) {
        *width = w;
    }
    if (height != nullptr) {
        *height = h;
    }
    *pixels = picture;
}

void LoadPNG(const char* name, uint8_t** pixels, int* width, int* height, int64_t* stamp) {
    if (pixels != nullptr) {
        *pixels = nullptr;
    }
    if (pixels == nullptr) {
        R_ReadImageFile(name, nullptr, stamp);
        return;
    }
    fileBuffer_t file;
    const int32_t length = R_ReadImageFile(name, &file.data, stamp);
    if (file.data == nullptr || length < 0) {
        return;
    }
    pngInfo_t info;
    int result = PNG_GetInfo(file.data, uint64_t(length), &info);
    if (result == PNG_OK && uint64_t(info.width) * info.height * 4 > MAX_IMAGE_BYTES) {
        result = PNG_TOO_LARGE;
    }
    if (result != PNG_OK) {
        nuLib::Warning("LoadPNG( %s ): %s", name, PNG_ErrorText(result));
        return;
    }
    const size_t bytes = size_t(info.width) * size_t(info.height) * 4;
    uint8_t* picture = static_cast<uint8_t*>(R_StaticAlloc(bytes));
    result = PNG_DecodeRGBA8(file.data, uint64_t(length), picture, bytes, nullptr);
    if (result != PNG_OK) {
        nuLib::Warning("LoadPNG( %s ): %s", name, PNG_ErrorText(result));
        R_StaticFree(picture);
        return;
    }
    if (width != nullptr) {
        *width = int(info.width);
    }
    if (height != nullptr) {
        *height = int(info.height);
    }
    *pixels = picture;
}

void R_LoadImage(const char* name, uint8_t** pixels, int* width, int* height, int64_t* stamp,
                 bool makePowerOf2) {
    R_LoadImageUsage(name, pixels, width, height, stamp, makePowerOf2, IMAGE_USAGE_DEFAULT);
}

void R_LoadImageUsage(const char* name, uint8_t** pixels, int* width, int* height, int64_t* stamp,
                      bool makePowerOf2, int usage) {
    (void)makePowerOf2;
    (void)usage; // only the DDS path reads it
    if (pixels != nullptr) {
        *pixels = nullptr;
    }
    if (stamp != nullptr) {
        *stamp = -1;
    }
    if (width != nullptr) {
        *width = 0;
    }
    if (height != nullptr) {
        *height = 0;
    }
    if (name == nullptr) {
        return;
    }

    struct builtin_t {
        const char* name;
        uint8_t rgba[4];
    };
    static const builtin_t builtins[] = {
        {"_white", {255, 255, 255, 255}}, {"_black", {0, 0, 0, 255}}, {"_flat", {128, 128, 255, 255}}};
    for (const builtin_t& builtin : builtins) {
        if (nuStr::Icmp(name, builtin.name) == 0) {
            if (pixels != nullptr) {
                uint8_t* picture = static_cast<uint8_t*>(R_StaticAlloc(BUILTIN_SIZE * BUILTIN_SIZE * 4));
                for (int i = 0; i < BUILTIN_SIZE * BUILTIN_SIZE; i++) {
                    std::memcpy(picture + i * 4, builtin.rgba, 4);
                }
                *pixels = picture;
            }
            if (width != nullptr) {
                *width = BUILTIN_SIZE;
            }
            if (height != nullptr) {
                *height = BUILTIN_SIZE;
            }
            if (stamp != nullptr) {
                *stamp = 0;
            }
            return;
        }
    }

    nuStr path = name;
    path.SetDefaultExtension(".tga");
    if (path.Length() < 5) {
        return;
    }
    path.ToLower();
    nuStr ext;
    path.ExtractFileExtension(ext);

    typedef void (*loader_t)(const char*, uint8_t**, int*, int*, int64_t*);
    struct attempt_t {
        loader_t loader;
        const char* extension;
    };
    // Precompressed replacements and DDS files are not read here yet: the chains stop before
    // their DDS step.
    static const attempt_t tgaChain[] = {
        {LoadTGA, "tga"}, {LoadJPG, "jpg"}, {LoadPNG, "png"}, {nullptr, nullptr}};
    static const attempt_t jpgChain[] = {{LoadJPG, "jpg"}, {LoadTGA, "tga"}, {nullptr, nullptr}};
    static const attempt_t pngChain[] = {
        {LoadPNG, "png"}, {LoadTGA, "tga"}, {LoadJPG, "jpg"}, {nullptr, nullptr}};
    const attempt_t* chain = nullptr;
    if (ext == "tga") {
        chain = tgaChain;
    } else if (ext == "jpg") {
        chain = jpgChain;
    } else if (ext == "png") {
        chain = pngChain;
    } else {
        return;
    }
    int64_t localStamp = -1;
    int64_t* stampOut = stamp != nullptr ? stamp : (pixels == nullptr ? &localStamp : nullptr);
    for (const attempt_t* a = chain; a->loader != nullptr; a++) {
        path.SetFileExtension(a->extension);
        a->loader(path.c_str(), pixels, width, height, stampOut);
        if (!LoadFailed(pixels, stampOut)) {
            break;
        }
    }
    if (pixels != nullptr && *pixels != nullptr &&
        ((width != nullptr && *width <= 0) || (height != nullptr && *height <= 0))) {
        R_StaticFree(*pixels);
        *pixels = nullptr;
    }
}

bool R_LoadCubeImages(const char* baseName, int naming, uint8_t* pixels[6], int* size, int64_t* stamp) {
    if (pixels != nullptr) {
        for (int i = 0; i < 6; i++) {
            pixels[i] = nullptr;
        }
    }
    int64_t combined = 0;
    const char* const* sides = naming == CUBE_NAMING_CAMERA ? kCameraSides : kAxisSides;
    int sideSize = 0;
    bool ok = true;
    for (int i = 0; i < 6 && ok; i++) {
        char sideName[256];
        std::snprintf(sideName, sizeof(sideName), "%s%s", baseName != nullptr ? baseName : "", sides[i]);
        int w = 0, h = 0;
        int64_t sideStamp = -1;
        R_LoadImageUsage(sideName, pixels != nullptr ? &pixels[i] : nullptr, &w, &h, &sideStamp, false,
                         IMAGE_USAGE_DEFAULT);
        if (sideStamp == -1 || (pixels != nullptr && pixels[i] == nullptr)) {
            ok = false;
            break;
        }
        if (i == 0) {
            sideSize = w;
        }
        if (w != sideSize || h != sideSize) {
            nuLib::Warning("Mismatched sizes on cube map '%s'", baseName);
            ok = false;
            break;
        }
        combined = R_CombineContentStamps(combined, sideStamp);
    }
    if (!ok) {
        if (pixels != nullptr) {
            for (int i = 0; i < 6; i++) {
                R_StaticFree(pixels[i]);
                pixels[i] = nullptr;
            }
        }
        if (stamp != nullptr) {
            *stamp = 0;
        }
        return false;
    }
    if (pixels != nullptr && naming == CUBE_NAMING_CAMERA) {
        R_TransposeSquareImage(pixels[0], sideSize);
        R_TransposeSquareImage(pixels[1], sideSize);
        R_MirrorImageHorizontally(pixels[1], sideSize, sideSize);
        R_MirrorImageVertically(pixels[1], sideSize, sideSize);
        R_MirrorImageVertically(pixels[2], sideSize, sideSize);
        R_MirrorImageHorizontally(pixels[3], sideSize, sideSize);
        R_TransposeSquareImage(pixels[4], sideSize);
        R_TransposeSquareImage(pixels[5], sideSize);
    }
    if (size != nullptr) {
        *size = sideSize;
    }
    if (stamp != nullptr) {
        *stamp = combined;
    }
    return true;
}

int64_t R_CombineContentStamps(int64_t current, int64_t added) {
    if (current == 0) {
        return added;
    }
    if (added == 0) {
        return current;
    }
    if (current >= -1 && added >= -1) {
        return current > added ? current : added;
    }
    uint64_t x = (uint64_t(current) * 0x9e3779b97f4a7c15ull) ^ uint64_t(added);
    x ^= x >> 31;
    x *= 0xbf58476d1ce4e5b9ull;
    x ^= x >> 29;
    return -2 - int64_t(x & 0x3fffffffffffffffull);
}

bool R_WriteImageFile(const char* name, const uint8_t* pixels, int width, int height, bool flip,
                      const char* basePath) {
    const size_t length = name != nullptr ? std::strlen(name) : 0;
    if (length >= 4 && nuStr::Icmp(name + length - 4, ".png") == 0) {
        return R_WritePNG(name, pixels, width, height, 4, flip, basePath);
    }
    return R_WriteTGAFile(name, pixels, width, height, flip, basePath);
}

bool R_WritePNG(const char* name, const uint8_t* pixels, int width, int height, int channels, bool flip,
                const char* basePath) {
    pngEncodeOptions_t options;
    options.level = image_pngCompressionLevel.GetInteger();
    options.colorMode = 0;
    options.flip = flip;
    uint8_t* encoded = nullptr;
    size_t size = 0;
    const int result = PNG_Encode(pixels, width, height, channels, 0, &options, &encoded, &size);
    if (result != PNG_OK) {
        nuLib::Warning("R_WritePNG( %s ): %s", name, PNG_ResultText(result));
        return false;
    }
    const bool written = size <= MAX_IMAGE_BYTES && WriteWhole(name, encoded, size, basePath);
    PNG_FreeEncoded(encoded);
    return written;
}

bool R_WriteTGAFile(const char* name, const uint8_t* pixels, int width, int height, bool flip,
                    const char* basePath) {
    if (pixels == nullptr || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) {
        return false;
    }
    const size_t pixelBytes = size_t(width) * size_t(height) * 4;
    uint8_t* file = static_cast<uint8_t*>(R_StaticAlloc(18 + pixelBytes));
    std::memset(file, 0, 18);
    file[2] = 2;
    file[12] = uint8_t(width);
    file[13] = uint8_t(width >> 8);
    file[14] = uint8_t(height);
    file[15] = uint8_t(height >> 8);
    file[16] = 32;
    file[17] = flip ? 0 : 0x20;
    for (size_t i = 0; i < pixelBytes; i += 4) {
        file[18 + i] = pixels[i + 2];
        file[18 + i + 1] = pixels[i + 1];
        file[18 + i + 2] = pixels[i];
        file[18 + i + 3] = pixels[i + 3];
    }
    const bool written = WriteWhole(name, file, 18 + pixelBytes, basePath);
    R_StaticFree(file);
    return written;
}
