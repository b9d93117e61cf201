// The library frame: host interfaces, start-up order, reporting forwarders, the size
// check, the byte-order table and colour packing.

#include "corelib/Lib.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "corelib/Dict.h"
#include "corelib/Heap.h"
#include "corelib/math/Math.h"
#include "corelib/math/Polynomial.h"
#include "corelib/math/Vector.h"
#include "corelib/simd/SIMD.h"
#include "engine/Common.h"
#include "platform/system/Debugger.h"
#include "platform/system/Sys.h"

nuSys* nuLib::hostSys = nullptr;
nuCommon* nuLib::hostCommon = nullptr;
nuCVarSystem* nuLib::hostCVarSystem = nullptr;
nuFileSystem* nuLib::hostFileSystem = nullptr;
nuDeclManager* nuLib::hostDeclManager = nullptr;

namespace {

constexpr int MAX_MESSAGE = 1024;

// vsnprintf always terminates inside the buffer, so an overlong message is cut to
// MAX_MESSAGE - 1 characters rather than refused.
void FormatMessage(char (&buffer)[MAX_MESSAGE], const char* fmt, va_list args) {
    std::vsnprintf(buffer, sizeof(buffer), fmt, args);
    buffer[MAX_MESSAGE - 1] = '\0';
}

} // namespace

//
// Start-up and shut-down
//

void nuLib::Init() {
    Swap_BuildTable();
    nuSIMD::Init();
    nuMath::MarkInitialized();
    nuPolynomial::SelfTest();
    nuDict::Init();
}

void nuLib::Shutdown() {
    // The pools go first; dictionaries that outlive them are then cleared without them.
    nuDict::Shutdown();
    nuSIMD::Shutdown();
    Mem_DestroyHeap();
}

//
// Reporting
//

void nuLib::Printf(const char* fmt, ...) {
    if (hostCommon == nullptr) {
        return;
    }
    va_list args;
    va_start(args, fmt);
    hostCommon->VPrintf(fmt, args);
    va_end(args);
}

void nuLib::ConditionalPrintf(bool condition, const char* fmt, ...) {
    if (!condition || hostCommon == nullptr) {
        return;
    }
    va_list args;
    va_start(args, fmt);
    hostCommon->VPrintf(fmt, args);
    va_end(args);
}

// Without a host there is nowhere to report to: warnings and errors then go to the
// process's standard error, and a fatal error ends the process there.

namespace {

void WarnFormatted(const char* fmt, va_list args) {
    char text[MAX_MESSAGE];
    FormatMessage(text, fmt, args);
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->Warning("%s", text);
    } else {
        std::fprintf(stderr, "WARNING: %s\n", text);
    }
}

} // namespace

void nuLib::Warning(const char* fmt, ...) {
    va_list args;
    va_start(args, fmt);
    WarnFormatted(fmt, args);
    va_end(args);
}

void nuLib::ConditionalWarning(bool condition, const char* fmt, ...) {
    if (!condition) {
        return;
    }
    va_list args;
    va_start(args, fmt);
    WarnFormatted(fmt, args);
    va_end(args);
}

void nuLib::Error(const char* fmt, ...) {
    char text[MAX_MESSAGE];
    va_list args;
    va_start(args, fmt);
    FormatMessage(text, fmt, args);
    va_end(args);
    if (hostCommon != nullptr) {
        hostCommon->Error("%s", text);
    } else {
        std::fprintf(stderr, "ERROR: %s\n", text);
        throw nuException(text);
    }
}

void nuLib::FatalError(const char* fmt, ...) {
    char text[MAX_MESSAGE];
    va_list args;
    va_start(args, fmt);
    FormatMessage(text, fmt, args);
    va_end(args);
    if (hostCommon != nullptr) {
        hostCommon->FatalError("%s", text);
    } else {
        std::fprintf(stderr, "FATAL: %s\n", text);
        std::abort();
    }
}

int nuLib::SizeToInt(uint64_t size, const char* context) {
    if (size <= 2147483647u) {
        return static_cast<int>(size);
    }
    Error("%s: size exceeds the supported 32-bit range", context != nullptr ? context : "nuLib::SizeToInt");
    return 2147483647;
}

void ReportFailedAssertion(const char* file, int line, const char* expression) {
    if (nuLib::hostSys != nullptr) {
        nuLib::hostSys->DebugPrintf("\n\nASSERTION FAILED!\n%s(%d): '%s'\n", file, line, expression);
    }
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->Warning("ASSERTION FAILED! %s(%d): '%s'", file, line, expression);
    }
    if (Sys_IsDebuggerAttached()) {
        Sys_DebugBreak();
    }
}

//
// Byte order
//

namespace {

int ShortSwap(short value) {
    const uint16_t v = static_cast<uint16_t>(value);
    return static_cast<uint16_t>((v << 8) | (v >> 8));
}

int ShortNoSwap(short value) {
    return static_cast<uint16_t>(value);
}

int LongSwap(int value) {
    return static_cast<int>(__builtin_bswap32(static_cast<uint32_t>(value)));
}

int LongNoSwap(int value) {
    return value;
}

float FloatSwap(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    bits = __builtin_bswap32(bits);
    std::memcpy(&value, &bits, sizeof(bits));
    return value;
}

float FloatNoSwap(float value) {
    return value;
}

void RevBytesSwap(void* data, int elementSize, int elementCount) {
    byte* p = static_cast<byte*>(data);
    if (elementSize == 2) {
        for (int i = 0; i < elementCount; i++, p += 2) {
            const byte t = p[0];
            p[0] = p[1];
            p[1] = t;
        }
        return;
    }
    for (int i = 0; i < elementCount; i++, p += elementSize) {
        byte* lo = p;
        byte* hi = p + elementSize - 1;
        while (lo < hi) {
            const byte t = *lo;
            *lo++ = *hi;
            *hi-- = t;
        }
    }
}

void RevBytesNoSwap(void*, int, int) {}

void RevBitFieldNoSwap(void*, int) {}

void SixtetsForIntLittle(byte* out, int value) {
    byte b[4];
    std::memcpy(b, &value, 4);
    out[0] = static_cast<byte>(b[0] >> 2);
    out[1] = static_cast<byte>(((b[0] & 3) << 4) | (b[1] >> 4));
    out[2] = static_cast<byte>(((b[1] & 15) << 2) | (b[2] >> 6));
    out[3] = static_cast<byte>(b[2] & 63);
}

int IntForSixtetsLittle(const byte* in) {
    byte b[4];
    b[0] = static_cast<byte>((in[0] << 2) | ((in[1] >> 4) & 3));
    b[1] = static_cast<byte>((in[1] << 4) | ((in[2] >> 2) & 15));
    b[2] = static_cast<byte>((in[2] << 6) | in[3]);
    b[3] = 0;
    int value;
    std::memcpy(&value, b, 4);
    return value;
}

struct swapTable_t {
    int (*bigShort)(short);
    int (*littleShort)(short);
    int (*bigLong)(int);
    int (*littleLong)(int);
    float (*bigFloat)(float);
    float (*littleFloat)(float);
    void (*bigRevBytes)(void*, int, int);
    void (*littleRevBytes)(void*, int, int);
    void (*littleBitField)(void*, int);
    void (*sixtetsForInt)(byte*, int);
    int (*intForSixtets)(const byte*);
};

swapTable_t swapTable;

} // namespace

void Swap_BuildTable() {
    // This target is little-endian: big-endian data is swapped, little-endian data is not.
    swapTable.bigShort = ShortSwap;
    swapTable.littleShort = ShortNoSwap;
    swapTable.bigLong = LongSwap;
    swapTable.littleLong = LongNoSwap;
    swapTable.bigFloat = FloatSwap;
    swapTable.littleFloat = FloatNoSwap;
    swapTable.bigRevBytes = RevBytesSwap;
    swapTable.littleRevBytes = RevBytesNoSwap;
    swapTable.littleBitField = RevBitFieldNoSwap;
    swapTable.sixtetsForInt = SixtetsForIntLittle;
    swapTable.intForSixtets = IntForSixtetsLittle;
}

short Swap_BigShort(short value) {
    return static_cast<short>(swapTable.bigShort(value));
}
int Swap_BigInt(int value) {
    return swapTable.bigLong(value);
}
float Swap_BigFloat(float value) {
    return swapTable.bigFloat(value);
}
void Swap_BigRevBytes(void* data, int elementSize, int elementCount) {
    swapTable.bigRevBytes(data, elementSize, elementCount);
}
short Swap_LittleShort(short value) {
    return value;
}
int Swap_LittleInt(int value) {
    return value;
}
float Swap_LittleFloat(float value) {
    return value;
}
void Swap_LittleRevBytes(void*, int, int) {}
void Swap_LittleBitField(void* data, int size) {
    swapTable.littleBitField(data, size);
}
void Swap_SixtetsFromInt(byte* out, int value) {
    swapTable.sixtetsForInt(out, value);
}
int Swap_IntFromSixtets(const byte* in) {
    return swapTable.intForSixtets(in);
}
bool Swap_HostIsBigEndian() {
    return false;
}

//
// Colour packing
//

byte Color_FloatToByte(float component) {
    // Negative values and -0.0 give 0; values above 1 are not clamped but wrap in the
    // low byte, as stored colours have always done.
    if (std::signbit(component)) {
        return 0;
    }
    const float scaled = component * 255.0f;
    // Beyond the 64-bit range (and NaN) the processor's truncation yields the "integer
    // indefinite" value, whose low byte is 0; say so rather than convert out of range.
    if (!(scaled < 9.2233720e18f)) {
        return 0;
    }
    return static_cast<byte>(static_cast<int64_t>(scaled) & 255);
}

uint32_t Color_PackRGB(const nuVec3& color) {
    return static_cast<uint32_t>(Color_FloatToByte(color.x)) |
           (static_cast<uint32_t>(Color_FloatToByte(color.y)) << 8) |
           (static_cast<uint32_t>(Color_FloatToByte(color.z)) << 16);
}

uint32_t Color_PackRGBA(const nuVec4& color) {
    return static_cast<uint32_t>(Color_FloatToByte(color.x)) |
           (static_cast<uint32_t>(Color_FloatToByte(color.y)) << 8) |
           (static_cast<uint32_t>(Color_FloatToByte(color.z)) << 16) |
           (static_cast<uint32_t>(Color_FloatToByte(color.w)) << 24);
}

namespace {
// The single-precision value nearest 1/255 (bit pattern 0x3B808081).
constexpr float INV_255 = 1.0f / 255.0f;
} // namespace

void Color_UnpackRGB(uint32_t packed, nuVec3& color) {
    color.x = static_cast<float>(packed & 255) * INV_255;
    color.y = static_cast<float>((packed >> 8) & 255) * INV_255;
    color.z = static_cast<float>((packed >> 16) & 255) * INV_255;
}

void Color_UnpackRGBA(uint32_t packed, nuVec4& color) {
    color.x = static_cast<float>(packed & 255) * INV_255;
    color.y = static_cast<float>((packed >> 8) & 255) * INV_255;
    color.z = static_cast<float>((packed >> 16) & 255) * INV_255;
    color.w = static_cast<float>((packed >> 24) & 255) * INV_255;
}
