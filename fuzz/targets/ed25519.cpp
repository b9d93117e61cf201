// The signature check, with random keys, signatures and messages: it must answer false.
//
// Input: the 64-byte signature, the 32-byte public key (missing bytes read as zeros), then
// the message. The only inputs that may verify are the signed test vectors of RFC 8032
// (kept as seeds of the corpus); anything else that verifies is a forgery. That includes
// keys of small order, under which one signature would verify many messages: they are
// refused.

#include <cstring>
#include <memory>
#include <string>

#include "FuzzSupport.h"
#include "corelib/hash/Ed25519.h"

namespace {

struct vector_t {
    const char* signature;
    const char* publicKey;
    const char* message;
};

// RFC 8032, section 7.1, tests 1 to 3.
const vector_t signedVectors[] = {
    {"e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f"
     "0595bbe"
     "24655141438e7a100b",
     "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", ""},
    {"92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2ea"
     "eb4302a"
     "eeb00d291612bb0c00",
     "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72"},
    {"6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e"
     "9716ed2"
     "8dc027beceea1ec40a",
     "fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82"},
};

std::string FromHex(const char* hex) {
    std::string out;
    for (size_t i = 0; hex[i] != '\0' && hex[i + 1] != '\0'; i += 2) {
        auto nibble = [](char c) { return c <= '9' ? c - '0' : c - 'a' + 10; };
        out += static_cast<char>(nibble(hex[i]) * 16 + nibble(hex[i + 1]));
    }
    return out;
}

bool IsSignedVector(const byte* signature, const byte* key, const std::string& message) {
    for (const vector_t& v : signedVectors) {
        if (std::memcmp(signature, FromHex(v.signature).data(), 64) == 0 &&
            std::memcmp(key, FromHex(v.publicKey).data(), 32) == 0 && message == FromHex(v.message)) {
            return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::unique_ptr<byte[]> signature(new byte[64]());
    std::unique_ptr<byte[]> key(new byte[32]());
    const size_t signatureBytes = size < 64 ? size : 64;
    std::memcpy(signature.get(), data, signatureBytes);
    const size_t keyBytes = size - signatureBytes < 32 ? size - signatureBytes : 32;
    std::memcpy(key.get(), data + signatureBytes, keyBytes);
    const size_t messageOffset = signatureBytes + keyBytes;
    // The message in place: it ends where libFuzzer's buffer ends.
    const byte* message = size > messageOffset ? data + messageOffset : nullptr;
    const uint64_t messageLength = size - messageOffset;

    if (!Ed25519_Verify(signature.get(), message, messageLength, key.get())) {
        return 0;
    }
    const std::string messageText(reinterpret_cast<const char*>(message != nullptr ? message : data),
                                  static_cast<size_t>(messageLength));
    FUZZ_CHECK(IsSignedVector(signature.get(), key.get(), messageText),
               "a signature verified that nobody made");
    return 0;
}
