#include "platform/system/Processor.h"

#include <dirent.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

#include "corelib/Lib.h"
#include "platform/system/SystemText.h"

namespace {

int processorFlags = 0;

// The first line of a small text file, without its line feed; false when it cannot be read.
bool ReadLine(const std::string& path, std::string& line) {
    FILE* f = std::fopen(path.c_str(), "r");
    if (f == nullptr) {
        return false;
    }
    char buffer[512];
    const bool ok = std::fgets(buffer, sizeof(buffer), f) != nullptr;
    std::fclose(f);
    if (!ok) {
        return false;
    }
    line = buffer;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' ')) {
        line.pop_back();
    }
    return true;
}

bool ReadInt(const std::string& path, long long& value) {
    std::string line;
    if (!ReadLine(path, line) || line.empty()) {
        return false;
    }
    char* end = nullptr;
    value = std::strtoll(line.c_str(), &end, 10);
    // sysfs writes cache sizes as "32K"; the suffix scales the number.
    if (end != nullptr) {
        switch (*end) {
        case 'K':
            value *= 1024;
            break;
        case 'M':
            value *= 1024 * 1024;
            break;
        case 'G':
            value *= 1024ll * 1024 * 1024;
            break;
        default:
            break;
        }
    }
    return end != line.c_str();
}

// A cpulist such as "0-3,8,10-11".
std::set<int> ParseCpuList(const std::string& list) {
    std::set<int> cpus;
    const char* p = list.c_str();
    while (*p != '\0') {
        char* end = nullptr;
        const long first = std::strtol(p, &end, 10);
        if (end == p) {
            break;
        }
        long last = first;
        p = end;
        if (*p == '-') {
            last = std::strtol(p + 1, &end, 10);
            p = end;
        }
        for (long cpu = first; cpu <= last && cpu - first < 65536; cpu++) {
            cpus.insert(static_cast<int>(cpu));
        }
        if (*p == ',') {
            p++;
        } else {
            break;
        }
    }
    return cpus;
}

// Names in a folder that are `prefix` followed by digits, as their numbers.
std::set<int> NumberedEntries(const std::string& folder, const char* prefix) {
    std::set<int> numbers;
    DIR* dir = opendir(folder.c_str());
    if (dir == nullptr) {
        return numbers;
    }
    const size_t prefixLength = std::strlen(prefix);
    while (dirent* entry = readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, prefix, prefixLength) != 0 || name[prefixLength] == '\0') {
            continue;
        }
        bool digits = true;
        for (const char* c = name + prefixLength; *c != '\0'; c++) {
            digits = digits && std::isdigit(static_cast<unsigned char>(*c)) != 0;
        }
        if (digits) {
            numbers.insert(std::atoi(name + prefixLength));
        }
    }
    closedir(dir);
    return numbers;
}

} // namespace

bool Sys_CPUCountFromSysfs(const char* sysfsRoot, cpuInfo_t& info) {
    std::memset(&info, 0, sizeof(info));
    const std::string cpuRoot = std::string(sysfsRoot) + "/devices/system/cpu";

    std::string onlineList;
    std::set<int> cpus;
    if (ReadLine(cpuRoot + "/online", onlineList)) {
        cpus = ParseCpuList(onlineList);
    } else {
        cpus = NumberedEntries(cpuRoot, "cpu");
    }
    if (cpus.empty()) {
        nuLib::Printf("Sys_CPUCount error: %d\n", errno != 0 ? errno : ENOENT);
        return false;
    }

    std::set<long long> packages;
    std::set<std::pair<long long, long long>> cores;
    // A cache is one per level, type and set of processors sharing it.
    std::set<std::string> caches;
    for (int cpu : cpus) {
        const std::string base = cpuRoot + "/cpu" + std::to_string(cpu);
        info.logicalProcessorCount++;
        long long package = 0;
        long long core = cpu;
        ReadInt(base + "/topology/physical_package_id", package);
        ReadInt(base + "/topology/core_id", core);
        packages.insert(package);
        cores.insert({package, core});

        for (int index : NumberedEntries(base + "/cache", "index")) {
            const std::string cacheDir = base + "/cache/index" + std::to_string(index);
            long long level = 0;
            if (!ReadInt(cacheDir + "/level", level) || level < 1 || level > 3) {
                continue;
            }
            std::string type;
            std::string shared;
            ReadLine(cacheDir + "/type", type);
            if (!ReadLine(cacheDir + "/shared_cpu_list", shared)) {
                shared = std::to_string(cpu);
            }
            if (!caches.insert(std::to_string(level) + "/" + type + "/" + shared).second) {
                continue;
            }
            cpuCacheInfo_t& cache = info.cacheLevel[level - 1];
            if (cache.count == 0) {
                long long value = 0;
                cache.associativity = ReadInt(cacheDir + "/ways_of_associativity", value) ? int(value) : 0;
                cache.lineSize = ReadInt(cacheDir + "/coherency_line_size", value) ? int(value) : 0;
                cache.size = ReadInt(cacheDir + "/size", value) ? int(value) : 0;
            }
            cache.count++;
        }
    }
    info.processorPackageCount = static_cast<int>(packages.size());
    info.processorCoreCount = static_cast<int>(cores.size());
    // A kernel without NUMA support still runs on one node.
    const size_t nodes = NumberedEntries(std::string(sysfsRoot) + "/devices/system/node", "node").size();
    info.numaNodeCount = nodes > 0 ? static_cast<int>(nodes) : 1;
    return true;
}

bool Sys_CPUCount(cpuInfo_t& info) {
    return Sys_CPUCountFromSysfs("/sys", info);
}

void Sys_GetCPUCounts(int& logicalNum, int& coreNum, int& packageNum) {
    cpuInfo_t info;
    if (!Sys_CPUCount(info)) {
        logicalNum = coreNum = packageNum = 0;
        return;
    }
    logicalNum = info.logicalProcessorCount;
    coreNum = info.processorCoreCount;
    packageNum = info.processorPackageCount;
}

void Sys_ProbeCPUCounts(int& logicalNum, int& coreNum, int& packageNum) {
    Sys_GetCPUCounts(logicalNum, coreNum, packageNum);
    if (logicalNum <= 0) {
        logicalNum = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    }
    if (coreNum <= 0) {
        coreNum = logicalNum;
    }
    if (packageNum <= 0 && logicalNum > 0) {
        packageNum = 1;
    }
}

void Sys_GetCacheInfo(int level, int& count, int& size, int& lineSize) {
    count = size = lineSize = 0;
    cpuInfo_t info;
    if (level < 1 || level > 3 || !Sys_CPUCount(info)) {
        return;
    }
    count = info.cacheLevel[level - 1].count;
    size = info.cacheLevel[level - 1].size;
    lineSize = info.cacheLevel[level - 1].lineSize;
}

double Sys_ProcessorClockHz() {
    // The nominal clock where the frequency driver tells it, else the highest it allows
    // (both in kHz), else the current clock that /proc/cpuinfo shows.
    const char* const files[] = {"/sys/devices/system/cpu/cpu0/cpufreq/base_frequency",
                                 "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq"};
    for (const char* file : files) {
        long long kHz = 0;
        if (ReadInt(file, kHz) && kHz > 0) {
            return static_cast<double>(kHz) * 1e3;
        }
    }
    nuStr mhz;
    if (Sys_ReadProcessorInfoText("cpu MHz", mhz)) {
        const double value = std::strtod(mhz.c_str(), nullptr);
        if (value > 0.0) {
            return value * 1e6;
        }
    }
    return 0.0;
}

bool Sys_ReadProcessorInfoTextFrom(const char* cpuinfoPath, const char* name, nuStr& text) {
    text = "";
    FILE* f = std::fopen(cpuinfoPath, "r");
    if (f == nullptr) {
        return false;
    }
    const size_t nameLength = std::strlen(name);
    char line[1024];
    while (std::fgets(line, sizeof(line), f) != nullptr) {
        if (line[0] == '\n') {
            break; // the first processor's block ends at the first blank line
        }
        if (std::strncmp(line, name, nameLength) != 0) {
            continue;
        }
        const char* p = line + nameLength;
        while (*p == ' ' || *p == '\t') {
            p++;
        }
        if (*p != ':') {
            continue;
        }
        p++;
        while (*p == ' ' || *p == '\t') {
            p++;
        }
        char value[256];
        nuStr::Copynz(value, p, sizeof(value));
        text = value;
        text.StripTrailingWhitespace();
        break;
    }
    std::fclose(f);
    return !text.IsEmpty();
}

bool Sys_ReadProcessorInfoText(const char* name, nuStr& text) {
    return Sys_ReadProcessorInfoTextFrom("/proc/cpuinfo", name, text);
}

int Sys_DetectProcessorFlags() {
#if defined(__x86_64__) || defined(__i386__)
    unsigned int eax = 0;
    unsigned int ebx = 0;
    unsigned int ecx = 0;
    unsigned int edx = 0;
    if (__get_cpuid(0, &eax, &ebx, &ecx, &edx) == 0) {
        return CPUID_GENERIC;
    }
    char vendor[13];
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    vendor[12] = '\0';

    int flags = 0;
    if (std::strcmp(vendor, "GenuineIntel") == 0) {
        flags |= CPUID_INTEL;
    } else if (std::strcmp(vendor, "AuthenticAMD") == 0 || std::strcmp(vendor, "HygonGenuine") == 0) {
        flags |= CPUID_AMD;
    } else {
        flags |= CPUID_GENERIC;
    }
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) != 0) {
        flags |= (edx & bit_MMX) ? CPUID_MMX : 0;
        flags |= (edx & bit_SSE) ? CPUID_SSE : 0;
        flags |= (edx & bit_SSE2) ? CPUID_SSE2 : 0;
        flags |= (ecx & bit_SSE3) ? CPUID_SSE3 : 0;
        flags |= (edx & (1u << 28)) ? CPUID_HTT : 0;
    }
    if ((flags & CPUID_AMD) != 0 && __get_cpuid(0x80000001, &eax, &ebx, &ecx, &edx) != 0) {
        flags |= (edx & (1u << 31)) ? CPUID_3DNOW : 0;
    }
    return flags;
#else
    return CPUID_GENERIC;
#endif
}

const char* Sys_ProcessorKindName(int flags) {
    if (flags & CPUID_AMD) {
        return "AMD processor";
    }
    if (flags & CPUID_INTEL) {
        return "Intel processor";
    }
    if (flags & CPUID_UNSUPPORTED) {
        return "unsupported CPU";
    }
    return "generic CPU";
}

int Sys_DescribeProcessor(nuStr& description) {
    const double clockHz = Sys_ProcessorClockHz();
    const int flags = Sys_DetectProcessorFlags();
    int logical = 0;
    int cores = 0;
    int packages = 0;
    Sys_ProbeCPUCounts(logical, cores, packages);
    nuStr brand;
    if (!Sys_ReadProcessorInfoText("model name", brand)) {
        brand = Sys_ProcessorKindName(flags);
    }
    Sys_BuildCpuDescription(description, brand.c_str(), "x64", cores, logical, packages, clockHz);
    return flags;
}

int Sys_ProcessorFlagsFromOverride(const char* value) {
    static const struct {
        const char* word;
        int flag;
    } words[] = {{"generic", CPUID_GENERIC}, {"intel", CPUID_INTEL}, {"amd", CPUID_AMD},
                 {"mmx", CPUID_MMX},         {"3dnow", CPUID_3DNOW}, {"sse", CPUID_SSE},
                 {"sse2", CPUID_SSE2},       {"sse3", CPUID_SSE3},   {"htt", CPUID_HTT}};
    int flags = 0;
    const char* p = value != nullptr ? value : "";
    while (*p != '\0') {
        // Words are runs of letters, digits and underscores; everything else separates.
        if (!std::isalnum(static_cast<unsigned char>(*p)) && *p != '_') {
            p++;
            continue;
        }
        const char* start = p;
        while (std::isalnum(static_cast<unsigned char>(*p)) || *p == '_') {
            p++;
        }
        const int length = static_cast<int>(p - start);
        for (const auto& w : words) {
            if (static_cast<int>(std::strlen(w.word)) == length && nuStr::Icmpn(start, w.word, length) == 0) {
                flags |= w.flag;
            }
        }
    }
    if (flags == 0) {
        nuLib::Printf("WARNING: unknown sys_cpustring '%s'\n", value != nullptr ? value : "");
        flags = CPUID_GENERIC;
    }
    return flags;
}

void Sys_SetProcessorFlags(int flags) {
    processorFlags = flags;
}

int Sys_GetProcessorFlags() {
    return processorFlags;
}
