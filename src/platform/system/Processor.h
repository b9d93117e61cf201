#pragma once
// What the platform layer knows about the processor: counts, caches, clock, brand and the
// feature flags word that the modules read through nuSys::GetProcessorId. On Linux the
// topology comes from sysfs (/sys/devices/system/cpu), the brand and clock from sysfs and
// /proc/cpuinfo, and the feature flags from cpuid.

#include "corelib/Str.h"

// Processor feature flags word.
enum cpuFlags_t {
    CPUID_UNSUPPORTED = 0x1,
    CPUID_GENERIC = 0x2,
    CPUID_INTEL = 0x4,
    CPUID_AMD = 0x8,
    CPUID_MMX = 0x10,
    CPUID_3DNOW = 0x20,
    CPUID_SSE = 0x40,
    CPUID_SSE2 = 0x80,
    CPUID_SSE3 = 0x100,
    CPUID_HTT = 0x1000,
};

struct cpuCacheInfo_t {
    int count;         // caches of this level (instruction and data caches count apart)
    int associativity; // of the first cache found
    int lineSize;      // bytes
    int size;          // bytes
};

struct cpuInfo_t {
    int processorPackageCount;
    int processorCoreCount;
    int logicalProcessorCount;
    int numaNodeCount;
    cpuCacheInfo_t cacheLevel[3];
};

// Fills the record from the system's processor topology; false (and a print) when the
// topology cannot be read.
bool Sys_CPUCount(cpuInfo_t& info);
// The same from a sysfs tree rooted elsewhere (the machine's is "/sys").
bool Sys_CPUCountFromSysfs(const char* sysfsRoot, cpuInfo_t& info);
// The totals of Sys_CPUCount, 0 when it failed.
void Sys_GetCPUCounts(int& logicalNum, int& coreNum, int& packageNum);
// Sys_GetCPUCounts with fallbacks: the online processor count, then one core per logical
// processor, then one package.
void Sys_ProbeCPUCounts(int& logicalNum, int& coreNum, int& packageNum);
// Count, size and line size of cache level 1 to 3 (zeros for another level).
void Sys_GetCacheInfo(int level, int& count, int& size, int& lineSize);
// The processor's nominal clock in Hz, 0 when unknown.
double Sys_ProcessorClockHz();
// A field of the first processor in /proc/cpuinfo ("model name", "vendor_id"): true when
// non-empty text remains after trailing blanks are stripped (at most 255 bytes kept).
bool Sys_ReadProcessorInfoText(const char* name, nuStr& text);
// The same from another cpuinfo file.
bool Sys_ReadProcessorInfoTextFrom(const char* cpuinfoPath, const char* name, nuStr& text);
// Vendor and feature flags from cpuid; CPUID_GENERIC on a processor without cpuid.
int Sys_DetectProcessorFlags();
// "AMD processor", "Intel processor", "unsupported CPU" or "generic CPU".
const char* Sys_ProcessorKindName(int flags);

// The processor description at start-up: detects clock, flags, counts and brand, fills
// `description` (Sys_BuildCpuDescription) and answers the flags.
int Sys_DescribeProcessor(nuStr& description);
// The flags named by a sys_cpustring override ("sse2 intel" gives 0x84). When no word is
// known it warns "WARNING: unknown sys_cpustring '%s'\n" and answers CPUID_GENERIC.
int Sys_ProcessorFlagsFromOverride(const char* value);

// The flags word that start-up settled on (0 until then); nuSys::GetProcessorId answers it.
void Sys_SetProcessorFlags(int flags);
int Sys_GetProcessorFlags();
