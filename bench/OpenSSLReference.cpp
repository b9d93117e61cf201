// OpenSSL's SHA-256 and Ed25519 verification, the yardsticks for ours. Kept in its own file: OpenSSL's header
// declares functions with the same names as the engine's (in C linkage), so the two
// headers never meet in one translation unit.

#include "OpenSSLReference.h"

#include <openssl/evp.h>
#include <openssl/sha.h>

void OpenSSLReference_SHA256(const void* data, size_t length, unsigned char out[32]) {
    SHA256(static_cast<const unsigned char*>(data), length, out);
}

// The one-shot call looks the algorithm up on every call, which dominates short
// messages; this form fetches it once and reuses one context, OpenSSL at its fastest.
struct OpenSSLReference_Hasher::State {
    EVP_MD* md = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
};

OpenSSLReference_Hasher::OpenSSLReference_Hasher() : state(new State) {}

OpenSSLReference_Hasher::~OpenSSLReference_Hasher() {
    EVP_MD_CTX_free(state->ctx);
    EVP_MD_free(state->md);
    delete state;
}

void OpenSSLReference_Hasher::Digest(const void* data, size_t length, unsigned char out[32]) {
    unsigned int outLength = 0;
    EVP_DigestInit_ex2(state->ctx, state->md, nullptr);
    EVP_DigestUpdate(state->ctx, data, length);
    EVP_DigestFinal_ex(state->ctx, out, &outLength);
}

struct OpenSSLReference_Ed25519Verifier::State {
    EVP_PKEY* key = nullptr;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
};

OpenSSLReference_Ed25519Verifier::OpenSSLReference_Ed25519Verifier(const unsigned char publicKey[32])
    : state(new State) {
    state->key = EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, publicKey, 32);
}

OpenSSLReference_Ed25519Verifier::~OpenSSLReference_Ed25519Verifier() {
    EVP_MD_CTX_free(state->ctx);
    EVP_PKEY_free(state->key);
    delete state;
}

bool OpenSSLReference_Ed25519Verifier::Verify(const unsigned char signature[64], const void* message,
                                              size_t length) {
    if (state->key == nullptr || state->ctx == nullptr ||
        EVP_DigestVerifyInit(state->ctx, nullptr, nullptr, nullptr, state->key) != 1) {
        return false;
    }
    return EVP_DigestVerify(state->ctx, signature, 64, static_cast<const unsigned char*>(message), length) ==
           1;
}
