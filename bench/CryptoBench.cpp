// Hashing and checksum throughput beside the libraries everyone compares with: SHA-256
// with each transform against OpenSSL, CRC-32 against zlib, and one Ed25519
// verification (the update check's) against OpenSSL's.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "OpenSSLReference.h"
#include "corelib/hash/Checksum.h"
#include "corelib/hash/Ed25519.h"
#include "corelib/hash/SHA256.h"

namespace {

std::vector<unsigned char> Filler(size_t length) {
    std::vector<unsigned char> bytes(length);
    uint32_t x = 0x9e3779b9;
    for (auto& b : bytes) {
        x = x * 1664525 + 1013904223;
        b = static_cast<unsigned char>(x >> 24);
    }
    return bytes;
}

void Sha256With(benchmark::State& state, SHA256_TransformFunc transform) {
    const std::vector<unsigned char> data = Filler(static_cast<size_t>(state.range(0)));
    byte out[SHA256_DIGEST_SIZE];
    for (auto _ : state) {
        SHA256_Context ctx;
        SHA256_InitWithTransform(&ctx, transform);
        SHA256_Update(&ctx, data.data(), data.size());
        SHA256_Final(&ctx, out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void SHA256_Portable(benchmark::State& state) {
    Sha256With(state, SHA256_TransformPortable);
}

void SHA256_Hardware(benchmark::State& state) {
    if (!SHA256_HasHardwareSupport()) {
        state.SkipWithError("this processor lacks the x86 SHA extensions");
        return;
    }
    Sha256With(state, SHA256_TransformHardware);
}

// The one-shot entry point, as callers use it (the automatic transform).
void SHA256_DigestAutomatic(benchmark::State& state) {
    const std::vector<unsigned char> data = Filler(static_cast<size_t>(state.range(0)));
    byte out[SHA256_DIGEST_SIZE];
    for (auto _ : state) {
        SHA256_Digest(data.data(), data.size(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void SHA256_OpenSSL(benchmark::State& state) {
    const std::vector<unsigned char> data = Filler(static_cast<size_t>(state.range(0)));
    unsigned char out[32];
    for (auto _ : state) {
        OpenSSLReference_SHA256(data.data(), data.size(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void SHA256_OpenSSLContext(benchmark::State& state) {
    const std::vector<unsigned char> data = Filler(static_cast<size_t>(state.range(0)));
    OpenSSLReference_Hasher hasher;
    unsigned char out[32];
    for (auto _ : state) {
        hasher.Digest(data.data(), data.size(), out);
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void CRC32_Engine(benchmark::State& state) {
    const std::vector<unsigned char> data = Filler(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(CRC32_Checksum(data.data(), static_cast<int>(data.size())));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// The table code alone, as every processor without PCLMULQDQ runs it.
void CRC32_Tables(benchmark::State& state) {
    const std::vector<unsigned char> data = Filler(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        uint32_t crc;
        CRC32_Init(crc);
        CRC32_UpdatePortable(crc, data.data(), static_cast<int>(data.size()));
        CRC32_Finish(crc);
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void CRC32_Zlib(benchmark::State& state) {
    const std::vector<unsigned char> data = Filler(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(crc32(0L, data.data(), static_cast<uInt>(data.size())));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void MD5_Engine(benchmark::State& state) {
    const std::vector<unsigned char> data = Filler(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(MD5_Checksum(data.data(), static_cast<int>(data.size())));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// RFC 8032 section 7.1, TEST 2: the cost of one verification, ours and OpenSSL's.
const byte ed25519PublicKey[32] = {0x3d, 0x40, 0x17, 0xc3, 0xe8, 0x43, 0x89, 0x5a, 0x92, 0xb7, 0x0a,
                                   0xa7, 0x4d, 0x1b, 0x7e, 0xbc, 0x9c, 0x98, 0x2c, 0xcf, 0x2e, 0xc4,
                                   0x96, 0x8c, 0xc0, 0xcd, 0x55, 0xf1, 0x2a, 0xf4, 0x66, 0x0c};
const byte ed25519Signature[64] = {
    0x92, 0xa0, 0x09, 0xa9, 0xf0, 0xd4, 0xca, 0xb8, 0x72, 0x0e, 0x82, 0x0b, 0x5f, 0x64, 0x25, 0x40,
    0xa2, 0xb2, 0x7b, 0x54, 0x16, 0x50, 0x3f, 0x8f, 0xb3, 0x76, 0x22, 0x23, 0xeb, 0xdb, 0x69, 0xda,
    0x08, 0x5a, 0xc1, 0xe4, 0x3e, 0x15, 0x99, 0x6e, 0x45, 0x8f, 0x36, 0x13, 0xd0, 0xf1, 0x1d, 0x8c,
    0x38, 0x7b, 0x2e, 0xae, 0xb4, 0x30, 0x2a, 0xee, 0xb0, 0x0d, 0x29, 0x16, 0x12, 0xbb, 0x0c, 0x00};
const byte ed25519Message = 0x72;

void Ed25519_VerifyOneByte(benchmark::State& state) {
    for (auto _ : state) {
        if (!Ed25519_Verify(ed25519Signature, &ed25519Message, 1, ed25519PublicKey)) {
            state.SkipWithError("the RFC 8032 vector did not verify");
            break;
        }
    }
}

void Ed25519_OpenSSLVerifyOneByte(benchmark::State& state) {
    OpenSSLReference_Ed25519Verifier verifier(ed25519PublicKey);
    for (auto _ : state) {
        if (!verifier.Verify(ed25519Signature, &ed25519Message, 1)) {
            state.SkipWithError("OpenSSL did not verify the RFC 8032 vector");
            break;
        }
    }
}

} // namespace

BENCHMARK(SHA256_Portable)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(SHA256_Hardware)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(SHA256_DigestAutomatic)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(SHA256_OpenSSL)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(SHA256_OpenSSLContext)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(CRC32_Engine)->Arg(64)->Arg(128)->Arg(256)->Arg(1024)->Arg(16384)->Arg(1 << 20);
BENCHMARK(CRC32_Tables)->Arg(64)->Arg(128)->Arg(256)->Arg(1024)->Arg(16384)->Arg(1 << 20);
BENCHMARK(CRC32_Zlib)->Arg(64)->Arg(1024)->Arg(16384)->Arg(1 << 20);
BENCHMARK(MD5_Engine)->Arg(16384);
BENCHMARK(Ed25519_VerifyOneByte);
BENCHMARK(Ed25519_OpenSSLVerifyOneByte);
