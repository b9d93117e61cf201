#pragma once
// OpenSSL's SHA-256, for the benchmarks only.

#include <cstddef>

void OpenSSLReference_SHA256(const void* data, size_t length, unsigned char out[32]);

// SHA-256 through one reused OpenSSL context with the algorithm fetched once.
class OpenSSLReference_Hasher {
public:
    OpenSSLReference_Hasher();
    ~OpenSSLReference_Hasher();
    OpenSSLReference_Hasher(const OpenSSLReference_Hasher&) = delete;
    OpenSSLReference_Hasher& operator=(const OpenSSLReference_Hasher&) = delete;

    void Digest(const void* data, size_t length, unsigned char out[32]);

private:
    struct State;
    State* state;
};
