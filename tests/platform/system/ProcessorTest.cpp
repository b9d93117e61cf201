// The processor probe over sysfs trees built in a temporary folder, the cpuinfo reader, the
// sys_cpustring override and the probe of this machine.

#include <gtest/gtest.h>

#include <string>

#include "PlatformTestUtil.h"
#include "TestHost.h"
#include "platform/system/Processor.h"

namespace {

// One processor of a fake sysfs tree, with an L1 data, an L1 instruction and an L2 cache.
void AddCpu(const TempFolder& root, int cpu, int package, int core, const std::string& l2Shared) {
    const std::string base = root / ("devices/system/cpu/cpu" + std::to_string(cpu));
    WriteTextFile(base + "/topology/physical_package_id", std::to_string(package) + "\n");
    WriteTextFile(base + "/topology/core_id", std::to_string(core) + "\n");
    const struct {
        const char* index;
        const char* level;
        const char* type;
        const char* size;
        std::string shared;
    } caches[] = {{"index0", "1", "Data", "48K", std::to_string(cpu)},
                  {"index1", "1", "Instruction", "32K", std::to_string(cpu)},
                  {"index2", "2", "Unified", "256K", l2Shared}};
    for (const auto& cache : caches) {
        const std::string dir = base + "/cache/" + cache.index;
        WriteTextFile(dir + "/level", std::string(cache.level) + "\n");
        WriteTextFile(dir + "/type", std::string(cache.type) + "\n");
        WriteTextFile(dir + "/size", std::string(cache.size) + "\n");
        WriteTextFile(dir + "/coherency_line_size", "64\n");
        WriteTextFile(dir + "/ways_of_associativity", "12\n");
        WriteTextFile(dir + "/shared_cpu_list", cache.shared + "\n");
    }
}

} // namespace

TEST(Processor, CountsPackagesCoresThreadsAndCaches) {
    TestHost host;
    TempFolder root;
    // Two packages of one core with two threads each; each core has its own L2.
    WriteTextFile(root / "devices/system/cpu/online", "0-3\n");
    AddCpu(root, 0, 0, 0, "0-1");
    AddCpu(root, 1, 0, 0, "0-1");
    AddCpu(root, 2, 1, 0, "2-3");
    AddCpu(root, 3, 1, 0, "2-3");
    WriteTextFile(root / "devices/system/node/node0/cpulist", "0-1\n");
    WriteTextFile(root / "devices/system/node/node1/cpulist", "2-3\n");

    cpuInfo_t info;
    ASSERT_TRUE(Sys_CPUCountFromSysfs(root.path.c_str(), info));
    EXPECT_EQ(info.processorPackageCount, 2);
    EXPECT_EQ(info.processorCoreCount, 2);
    EXPECT_EQ(info.logicalProcessorCount, 4);
    EXPECT_EQ(info.numaNodeCount, 2);
    // Level 1: a data and an instruction cache per processor; the first one found is the data cache.
    EXPECT_EQ(info.cacheLevel[0].count, 8);
    EXPECT_EQ(info.cacheLevel[0].size, 48 * 1024);
    // Level 2: two caches of 256 KiB, shared by the two threads of each core.
    EXPECT_EQ(info.cacheLevel[1].count, 2);
    EXPECT_EQ(info.cacheLevel[1].size, 256 * 1024);
    EXPECT_EQ(info.cacheLevel[1].lineSize, 64);
    EXPECT_EQ(info.cacheLevel[1].associativity, 12);
    EXPECT_EQ(info.cacheLevel[2].count, 0);
    EXPECT_TRUE(host.common.printed.empty());
}

TEST(Processor, SixtyFourOnlineProcessorsWithoutNumaFolders) {
    TestHost host;
    TempFolder root;
    WriteTextFile(root / "devices/system/cpu/online", "0-63\n");
    cpuInfo_t info;
    ASSERT_TRUE(Sys_CPUCountFromSysfs(root.path.c_str(), info));
    EXPECT_EQ(info.logicalProcessorCount, 64);
    // Without topology files every processor counts as its own core of package 0.
    EXPECT_EQ(info.processorCoreCount, 64);
    EXPECT_EQ(info.processorPackageCount, 1);
    EXPECT_EQ(info.numaNodeCount, 1);
}

TEST(Processor, MissingTopologyFailsWithAPrint) {
    TestHost host;
    TempFolder root;
    cpuInfo_t info;
    EXPECT_FALSE(Sys_CPUCountFromSysfs(root.path.c_str(), info));
    EXPECT_EQ(host.common.printed.rfind("Sys_CPUCount error: ", 0), 0u) << host.common.printed;
    EXPECT_EQ(info.logicalProcessorCount, 0);
}

TEST(Processor, ThisMachineHasProcessors) {
    TestHost host;
    int logical = 0;
    int cores = 0;
    int packages = 0;
    Sys_ProbeCPUCounts(logical, cores, packages);
    EXPECT_GT(logical, 0);
    EXPECT_GT(cores, 0);
    EXPECT_LE(cores, logical);
    EXPECT_GE(packages, 1);

    nuStr description;
    const int flags = Sys_DescribeProcessor(description);
    EXPECT_NE(flags, 0);
    EXPECT_NE(std::string(description.c_str()).find("x64"), std::string::npos) << description.c_str();
#if defined(__x86_64__)
    // Every x86-64 processor has SSE2.
    EXPECT_TRUE(flags & CPUID_SSE2);
    EXPECT_TRUE(flags & (CPUID_INTEL | CPUID_AMD | CPUID_GENERIC));
#endif
}

TEST(Processor, CpuinfoFieldsOfTheFirstProcessor) {
    TempFolder root;
    WriteTextFile(root / "cpuinfo", "processor\t: 0\nvendor_id\t: GenuineIntel\n"
                                    "model name\t: Example(R) CPU   X1  \t\ncpu MHz\t\t: 3600.000\n\n"
                                    "processor\t: 1\nmodel name\t: Second\n\n");
    nuStr text;
    const std::string path = root / "cpuinfo";
    EXPECT_TRUE(Sys_ReadProcessorInfoTextFrom(path.c_str(), "model name", text));
    EXPECT_STREQ(text.c_str(), "Example(R) CPU   X1");
    EXPECT_TRUE(Sys_ReadProcessorInfoTextFrom(path.c_str(), "cpu MHz", text));
    EXPECT_STREQ(text.c_str(), "3600.000");
    EXPECT_FALSE(Sys_ReadProcessorInfoTextFrom(path.c_str(), "flags", text));
    EXPECT_STREQ(text.c_str(), "");
    EXPECT_FALSE(Sys_ReadProcessorInfoTextFrom((root / "missing").c_str(), "model name", text));
}

TEST(Processor, OverrideWordsSetFlags) {
    const struct {
        const char* value;
        int flags;
        bool warns;
    } cases[] = {
        {"sse2 intel", 0x84, false},
        {"AMD, SSE3; 3dnow htt", 0x8 | 0x100 | 0x20 | 0x1000, false},
        {"generic mmx sse", 0x2 | 0x10 | 0x40, false},
        {"pentium turbo", 0x2, true},
        {"", 0x2, true},
    };
    for (const auto& c : cases) {
        TestHost host;
        EXPECT_EQ(Sys_ProcessorFlagsFromOverride(c.value), c.flags) << c.value;
        const std::string warning = std::string("WARNING: unknown sys_cpustring '") + c.value + "'\n";
        EXPECT_EQ(host.common.printed, c.warns ? warning : "") << c.value;
    }
}

TEST(Processor, KindNames) {
    EXPECT_STREQ(Sys_ProcessorKindName(0x8 | 0x4), "AMD processor");
    EXPECT_STREQ(Sys_ProcessorKindName(0x4 | 0x80), "Intel processor");
    EXPECT_STREQ(Sys_ProcessorKindName(0x1), "unsupported CPU");
    EXPECT_STREQ(Sys_ProcessorKindName(0x2), "generic CPU");
}
