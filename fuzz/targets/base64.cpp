// Base64 decoding of text received from elsewhere, and encoding that must decode back.
//
// Input: one mode byte, then the text or bytes. Mode bit 0 encodes the bytes and decodes
// them again; otherwise the bytes are Base64 text (bit 1 handed over as a nuStr that may
// hold zero bytes, else as a C string), decoded into a block of exactly DecodeLength()
// bytes, whose result then encodes and decodes to itself. Bit 2 encodes the object's own
// text in place.

#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "corelib/Base64.h"
#include "corelib/Str.h"

namespace {

// Decoded bytes, written into a block of exactly the announced length.
std::string Decoded(const nuBase64& b64) {
    const int length = b64.DecodeLength();
    FUZZ_CHECK(length >= 0, "negative DecodeLength");
    std::unique_ptr<byte[]> block(new byte[static_cast<size_t>(length)]);
    const int written = b64.Decode(block.get());
    FUZZ_CHECK(written >= 0 && written <= length,
               "Decode wrote " + std::to_string(written) + " of " + std::to_string(length) + " bytes");
    return std::string(reinterpret_cast<const char*>(block.get()), static_cast<size_t>(written));
}

void CheckRoundTrip(const std::string& bytes) {
    nuBase64 b64;
    b64.Encode(reinterpret_cast<const byte*>(bytes.data()), static_cast<int>(bytes.size()));
    const size_t expected = (bytes.size() + 2) / 3 * 4;
    FUZZ_CHECK(static_cast<size_t>(b64.Length()) == expected && std::strlen(b64.c_str()) == expected,
               "encoded length " + std::to_string(b64.Length()));
    for (const char* p = b64.c_str(); *p != '\0'; p++) {
        FUZZ_CHECK(nuBase64::DecodeChar(*p) >= 0 || *p == '=', "encoded byte outside the alphabet");
    }
    const std::string back = Decoded(b64);
    FUZZ_CHECK(back == bytes, "encoded " + FuzzQuote(bytes) + " decoded as " + FuzzQuote(back));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzInput in(data, size);
    const uint8_t mode = in.Byte();
    const std::string bytes(in.Rest(), in.Left());

    TestHost host;
    if (mode & 1) {
        CheckRoundTrip(bytes);
        return 0;
    }

    nuBase64 b64;
    if (mode & 2) {
        nuStr text;
        text.Append(bytes.data(), static_cast<int>(bytes.size()));
        b64 = text;
    } else {
        b64 = bytes.c_str();
    }
    const std::string decoded = Decoded(b64);
    CheckRoundTrip(decoded);

    nuStr asText;
    b64.DecodeToString(asText);
    FUZZ_CHECK(std::strcmp(asText.c_str(), decoded.c_str()) == 0, "DecodeToString differs from Decode");
    nuFile* file = host.fileSystem.OpenFileWrite("decoded.bin", "fs_savepath");
    b64.DecodeToFile(file);
    host.fileSystem.CloseFile(file);
    FUZZ_CHECK(host.fileSystem.Contents("decoded.bin") == decoded, "DecodeToFile differs from Decode");

    const nuBase64 copy(b64);
    FUZZ_CHECK(std::strcmp(copy.c_str(), b64.c_str()) == 0, "the copy differs");
    if (mode & 4) {
        b64.Encode(reinterpret_cast<const byte*>(b64.c_str()), b64.Length());
        nuBase64 expected;
        expected.Encode(reinterpret_cast<const byte*>(copy.c_str()), copy.Length());
        FUZZ_CHECK(std::strcmp(expected.c_str(), b64.c_str()) == 0, "encoding its own text in place");
    }
    return 0;
}
