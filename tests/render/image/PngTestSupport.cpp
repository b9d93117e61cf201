#include "PngTestSupport.h"

#include <png.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>

namespace png_test {

namespace {

void WriteToVector(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<Bytes*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

void FlushNothing(png_structp) {}

struct memoryReader_t {
    const Bytes* file;
    size_t offset;
};

void ReadFromVector(png_structp png, png_bytep data, png_size_t length) {
    auto* reader = static_cast<memoryReader_t*>(png_get_io_ptr(png));
    if (reader->offset + length > reader->file->size()) {
        png_error(png, "read past the end");
    }
    std::memcpy(data, reader->file->data() + reader->offset, length);
    reader->offset += length;
}

} // namespace

size_t RowBytes(const libpngImage_t& image) {
    const int samples = image.colorType == 2 ? 3 : image.colorType == 4 ? 2 : image.colorType == 6 ? 4 : 1;
    return (size_t(image.width) * size_t(samples) * size_t(image.bitDepth) + 7) / 8;
}

Bytes WriteWithLibpng(const libpngImage_t& image) {
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        throw std::runtime_error("libpng could not write the fixture");
    }
    png_set_write_fn(png, &out, WriteToVector, FlushNothing);
    png_set_IHDR(png, info, png_uint_32(image.width), png_uint_32(image.height), image.bitDepth,
                 image.colorType, image.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> palette;
    for (size_t i = 0; i + 2 < image.palette.size(); i += 3) {
        palette.push_back({image.palette[i], image.palette[i + 1], image.palette[i + 2]});
    }
    if (!palette.empty()) {
        png_set_PLTE(png, info, palette.data(), int(palette.size()));
    }
    if (!image.trns.empty()) {
        if (image.colorType == 3) {
            png_set_tRNS(png, info, image.trns.data(), int(image.trns.size()), nullptr);
        } else {
            png_color_16 key{};
            const auto word = [&](size_t i) { return png_uint_16((image.trns[i] << 8) | image.trns[i + 1]); };
            if (image.colorType == 0) {
                key.gray = word(0);
            } else {
                key.red = word(0);
                key.green = word(2);
                key.blue = word(4);
            }
            png_set_tRNS(png, info, nullptr, 0, &key);
        }
    }
    png_set_filter(png, 0, PNG_ALL_FILTERS);
    png_write_info(png, info);
    std::vector<png_bytep> rows(size_t(image.height));
    const size_t rowBytes = RowBytes(image);
    for (int y = 0; y < image.height; y++) {
        rows[size_t(y)] = const_cast<png_bytep>(image.rows.data() + size_t(y) * rowBytes);
    }
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes ReadWithLibpng(const Bytes& file, int* width, int* height) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    memoryReader_t reader{&file, 0};
    Bytes pixels;
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return {};
    }
    png_set_read_fn(png, &reader, ReadFromVector);
    png_read_info(png, info);
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_tRNS_to_alpha(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    const int w = int(png_get_image_width(png, info));
    const int h = int(png_get_image_height(png, info));
    pixels.resize(size_t(w) * size_t(h) * 4);
    std::vector<png_bytep> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; y++) {
        rows[size_t(y)] = pixels.data() + size_t(y) * size_t(w) * 4;
    }
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    if (width != nullptr) {
        *width = w;
    }
    if (height != nullptr) {
        *height = h;
    }
    return pixels;
}

Bytes Signature() {
    return {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A};
}

void AppendChunk(Bytes& file, const char* type, const Bytes& data) {
    const uint32_t length = uint32_t(data.size());
    const uint8_t header[4] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8),
                               uint8_t(length)};
    file.insert(file.end(), header, header + 4);
    const size_t typeAt = file.size();
    file.insert(file.end(), type, type + 4);
    file.insert(file.end(), data.begin(), data.end());
    const uint32_t crc = uint32_t(crc32(0, file.data() + typeAt, uInt(4 + data.size())));
    const uint8_t tail[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    file.insert(file.end(), tail, tail + 4);
}

Bytes IhdrData(uint32_t width, uint32_t height, uint8_t depth, uint8_t colorType, uint8_t interlace,
               uint8_t compression, uint8_t filter) {
    return {uint8_t(width >> 24),
            uint8_t(width >> 16),
            uint8_t(width >> 8),
            uint8_t(width),
            uint8_t(height >> 24),
            uint8_t(height >> 16),
            uint8_t(height >> 8),
            uint8_t(height),
            depth,
            colorType,
            compression,
            filter,
            interlace};
}

Bytes Zlib(const Bytes& filtered) {
    Bytes out(compressBound(uLong(filtered.size())));
    uLongf length = out.size();
    compress2(out.data(), &length, filtered.data(), uLong(filtered.size()), 6);
    out.resize(length);
    return out;
}

} // namespace png_test
