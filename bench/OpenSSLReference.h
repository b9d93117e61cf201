#pragma once
// OpenSSL's SHA-256 and Ed25519 verification, for the benchmarks only.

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

// Ed25519 verification under one public key, through OpenSSL's one-shot digest-verify
// with the key object made once.
class OpenSSLReference_Ed25519Verifier {
public:
    explicit OpenSSLReference_Ed25519Verifier(const unsigned char publicKey[32]);
    ~OpenSSLReference_Ed25519Verifier();
    OpenSSLReference_Ed25519Verifier(const OpenSSLReference_Ed25519Verifier&) = delete;
    OpenSSLReference_Ed25519Verifier& operator=(const OpenSSLReference_Ed25519Verifier&) = delete;

    bool Verify(const unsigned char signature[64], const void* message, size_t length);

private:
    struct State;
    State* state;
};
