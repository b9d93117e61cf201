// OpenSSL's SHA-256, the yardstick for ours. Kept in its own file: OpenSSL's header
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
