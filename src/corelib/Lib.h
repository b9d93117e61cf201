#pragma once
// The frame of the core library, compiled into every deliverable: the host interfaces
// through which library code prints and fails, start-up and shut-down, the 32-bit size
// check, byte-order conversion and colour packing.

#include <cstddef>
#include <cstdint>

#include "corelib/Defines.h"

class nuSys;
class nuCommon;
class nuCVarSystem;
class nuDeclManager;
class nuFileSystem;
class nuVec3;
class nuVec4;

class nuLib {
public:
    // Borrowed from the host before Init; never freed by the library.
    static nuSys* hostSys;
    static nuCommon* hostCommon;
    static nuCVarSystem* hostCVarSystem;
    static nuFileSystem* hostFileSystem;
    // Set by hosts that load declarations; readers that look materials up skip the lookup
    // while it is null.
    static nuDeclManager* hostDeclManager;

    static void Init();
    static void Shutdown();

    // Forwarders to the host's common object; messages are cut at 1023 characters.
    static void Printf(const char* fmt, ...) NU_PRINTF_FORMAT(1, 2);
    static void ConditionalPrintf(bool condition, const char* fmt, ...) NU_PRINTF_FORMAT(2, 3);
    static void Warning(const char* fmt, ...) NU_PRINTF_FORMAT(1, 2);
    static void ConditionalWarning(bool condition, const char* fmt, ...) NU_PRINTF_FORMAT(2, 3);
    static void Error(const char* fmt, ...) NU_PRINTF_FORMAT(1, 2);
    static void FatalError(const char* fmt, ...) NU_PRINTF_FORMAT(1, 2);

    // Narrows a machine size to int32; a larger one is an engine error naming `context`.
    static int SizeToInt(uint64_t size, const char* context);
};

// Reports a failed assertion and stops in the debugger when one is attached.
void ReportFailedAssertion(const char* file, int line, const char* expression);

// Byte order. The big-endian forms go through the table that Swap_BuildTable fills.
void Swap_BuildTable();
short Swap_BigShort(short value);
int Swap_BigInt(int value);
float Swap_BigFloat(float value);
void Swap_BigRevBytes(void* data, int elementSize, int elementCount);
short Swap_LittleShort(short value);
int Swap_LittleInt(int value);
float Swap_LittleFloat(float value);
void Swap_LittleRevBytes(void* data, int elementSize, int elementCount);
void Swap_LittleBitField(void* data, int size);
void Swap_SixtetsFromInt(byte* out, int value);
int Swap_IntFromSixtets(const byte* in);
bool Swap_HostIsBigEndian();

// Colour packing: components in [0, 1], red in the lowest byte.
byte Color_FloatToByte(float component);
uint32_t Color_PackRGB(const nuVec3& color);
uint32_t Color_PackRGBA(const nuVec4& color);
void Color_UnpackRGB(uint32_t packed, nuVec3& color);
void Color_UnpackRGBA(uint32_t packed, nuVec4& color);
