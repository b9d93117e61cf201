// The inflater over any bytes, beside zlib as the reference.
//
// Input: one mode byte, two bytes of output size (little-endian), then the compressed bytes.
// Mode bit 0 reads them as raw deflate data, else as a zlib stream with the checksum checked.
// Mode bit 1 instead compresses the bytes with our deflater at level (mode >> 2) % 10, and
// both zlib and our inflater must read them back.
// Beyond surviving: produced and consumed sizes stay within the buffers, a zlib stream that
// zlib itself decodes to exactly the output size decodes the same here, and for outputs small
// enough that no window limit applies, what we accept zlib accepts too.

#include <zlib.h>

#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "render/image/Deflate.h"
#include "render/image/Inflate.h"

namespace {

// zlib's result for exactly `size` bytes: true when the stream ends there and checks out.
bool ZlibDecodes(const uint8_t* src, size_t length, size_t size, std::string& out) {
    out.assign(size + 1, '\0');
    z_stream z{};
    if (inflateInit(&z) != Z_OK) {
        return false;
    }
    z.next_in = const_cast<Bytef*>(src);
    z.avail_in = uInt(length);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int result = inflate(&z, Z_FINISH);
    const bool ok = result == Z_STREAM_END && z.total_out == size;
    inflateEnd(&z);
    out.resize(size);
    return ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    const size_t outSize = in.U16();
    const uint8_t* src = reinterpret_cast<const uint8_t*>(in.Rest());
    const size_t srcLength = in.Left();

    if (mode & 2) {
        std::string stream(Deflate_CompressBound(srcLength), '\0');
        uint8_t* out = reinterpret_cast<uint8_t*>(stream.data());
        const size_t length = Deflate_Compress(src, srcLength, out, (mode >> 2) % 10);
        FUZZ_CHECK(length != 0 && length <= stream.size(), "compressed length " + std::to_string(length));
        std::unique_ptr<uint8_t[]> back(new uint8_t[srcLength + 1]);
        const int result = Inflate_Decompress(out, length, back.get(), srcLength, true);
        FUZZ_CHECK(result == INFLATE_OK && std::memcmp(back.get(), src, srcLength) == 0,
                   std::string("our own stream reads back: ") + Inflate_ResultText(result));
        std::string reference;
        FUZZ_CHECK(ZlibDecodes(out, length, srcLength, reference) &&
                       std::memcmp(reference.data(), src, srcLength) == 0,
                   "zlib reads our stream back");
        return 0;
    }

    std::unique_ptr<uint8_t[]> dst(new uint8_t[outSize + 1]);
    if (mode & 1) {
        size_t produced = 0, consumed = 0;
        const int result = Inflate_DecompressRaw(src, srcLength, dst.get(), outSize, &produced, &consumed);
        FUZZ_CHECK(produced <= outSize, "produced " + std::to_string(produced));
        FUZZ_CHECK(consumed <= srcLength && (result == INFLATE_OK || consumed == 0),
                   "consumed " + std::to_string(consumed));
        FUZZ_CHECK(std::strcmp(Inflate_ResultText(result), "unknown error") != 0, "unlisted result");
        return 0;
    }

    const int result = Inflate_Decompress(src, srcLength, dst.get(), outSize, true);
    FUZZ_CHECK(result >= INFLATE_OK && result <= INFLATE_NO_MEMORY,
               "unlisted result " + std::to_string(result));
    std::string reference;
    const bool zlibOk = ZlibDecodes(src, srcLength, outSize, reference);
    if (zlibOk) {
        FUZZ_CHECK(result == INFLATE_OK, std::string("zlib decodes, we say ") + Inflate_ResultText(result));
    }
    if (result == INFLATE_OK && outSize <= 256) {
        FUZZ_CHECK(zlibOk, "we decode what zlib refuses");
    }
    if (result == INFLATE_OK && zlibOk) {
        FUZZ_CHECK(std::memcmp(reference.data(), dst.get(), outSize) == 0, "output differs from zlib's");
    }
    return 0;
}
