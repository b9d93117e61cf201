#pragma once
// Non-cryptographic checksums: CRC-32 (the zlib and zip CRC) for engine data, CRC-16 and
// CRC-8 and a 32-bit checksum over 7-bit symbols, all with the same five operations on a
// running value the caller owns; and MD4 and MD5, folded to 32 bits for content checksums
// or written out as hexadecimal text for the digest of a whole file.
//
// Every family runs Init, any number of Update or UpdateByte calls, then Finish; Checksum
// does all three on its own running value. A length of 0 or less feeds nothing.

#include <cstdint>

#include "corelib/Defines.h"

// CRC-32/ISO-HDLC: reflected polynomial 0xEDB88320, start 0xFFFFFFFF, final complement.
uint32_t CRC32_Init(uint32_t& crc);
void CRC32_Update(uint32_t& crc, const void* data, int length);
void CRC32_UpdateByte(uint32_t& crc, byte value);
void CRC32_Finish(uint32_t& crc);
uint32_t CRC32_Checksum(const void* data, int length);
// The two ways Update runs, with bit-identical results: slicing-by-16 tables everywhere,
// or folding with carry-less multiplication (PCLMULQDQ) for all but short inputs, which
// only a processor that has it may run (CRC32_HasHardwareSupport). Update picks the
// second when it can.
void CRC32_UpdatePortable(uint32_t& crc, const void* data, int length);
void CRC32_UpdateHardware(uint32_t& crc, const void* data, int length);
// Whether the processor has PCLMULQDQ: tested once, on first use, and remembered.
// ProbeHardware makes the test again on every call.
bool CRC32_HasHardwareSupport();
bool CRC32_ProbeHardware();
// "carry-less multiplication" or "slicing-by-16".
const char* CRC32_UpdateName();

// CRC-16/IBM-3740 (CCITT-FALSE): polynomial 0x1021 high bit first, start 0xFFFF.
uint16_t CRC16_Init(uint16_t& crc);
void CRC16_Update(uint16_t& crc, const void* data, int length);
void CRC16_UpdateByte(uint16_t& crc, byte value);
void CRC16_Finish(uint16_t& crc);
uint16_t CRC16_Checksum(const void* data, int length);

// CRC-8/SMBUS: polynomial 0x07 high bit first, start 0.
uint8_t CRC8_Init(uint8_t& crc);
void CRC8_Update(uint8_t& crc, const void* data, int length);
void CRC8_UpdateByte(uint8_t& crc, byte value);
void CRC8_Finish(uint8_t& crc);
uint8_t CRC8_Checksum(const void* data, int length);

// 32-bit checksum over 7-bit symbols: only the low seven bits of each byte count.
uint32_t Checksum7_Init(uint32_t& value);
void Checksum7_Update(uint32_t& value, const void* data, int length);
void Checksum7_UpdateByte(uint32_t& value, byte symbol);
void Checksum7_Finish(uint32_t& value);
uint32_t Checksum7_Checksum(const void* data, int length);

// MD4 (RFC 1320) and MD5 (RFC 1321) contexts, 88 bytes each.
struct MD4_Context {
    uint32_t digest[4]; // A, B, C, D
    uint32_t bits[2];   // message length in bits, low word first
    byte block[64];     // the partial block
};

struct MD5_Context {
    uint32_t digest[4];
    uint32_t bits[2];
    byte block[64];
};

void MD4_Init(MD4_Context* ctx);
void MD4_Update(MD4_Context* ctx, const void* data, uint32_t length);
// Writes the 16-byte digest and zeroes the context.
void MD4_Final(MD4_Context* ctx, byte out[16]);

void MD5_Init(MD5_Context* ctx);
void MD5_Update(MD5_Context* ctx, const void* data, uint32_t length);
void MD5_Final(MD5_Context* ctx, byte out[16]);

// The digest words A ^ B ^ C ^ D: the 16 bytes read as four little-endian integers.
uint32_t MD4_Checksum(const void* data, int length);
uint32_t MD5_Checksum(const void* data, int length);

// The MD5 of a file of the operating system's file system as 32 lowercase hexadecimal
// digits and a terminating zero. False when the path is null or empty, or the file cannot
// be opened or read; the output is then empty (when there is one).
bool MD5_FileHexDigest(const char* path, char out[33]);
