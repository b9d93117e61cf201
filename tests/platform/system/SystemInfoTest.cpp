// Machine probes against this machine's own kernel, and the probes with their fallbacks
// over folders built in a temporary folder.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "PlatformTestUtil.h"
#include "TestHost.h"
#include "platform/system/SystemInfo.h"

TEST(SystemInfo, KernelVersionAndItsName) {
    osVersion_t version;
    ASSERT_TRUE(Sys_QueryOSVersion(version));
    EXPECT_GE(version.majorVersion, 3u);
    EXPECT_EQ(std::string(Sys_OSVersionName(version).c_str()), std::string("Linux ") + version.release);

    osVersion_t made{};
    made.majorVersion = 6;
    made.minorVersion = 1;
    made.buildNumber = 12;
    EXPECT_STREQ(Sys_OSVersionName(made).c_str(), "Linux 6.1.12");

    const struct {
        uint32_t major;
        uint32_t minor;
        bool atLeast;
    } cases[] = {{6, 0, true}, {6, 1, true}, {6, 2, false}, {5, 19, true}, {7, 0, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(Sys_OSVersionAtLeast(made, c.major, c.minor), c.atLeast) << c.major << "." << c.minor;
    }
}

TEST(SystemInfo, MemoryStatusIsConsistent) {
    sysMemoryStatus_t status;
    Sys_GetMemoryStatus(status);
    EXPECT_GT(status.totalPhysical, 0);
    EXPECT_LE(status.availPhysical, status.totalPhysical);
    EXPECT_GE(status.totalPageFile, status.totalPhysical);
    EXPECT_GE(status.memoryLoad, 0);
    EXPECT_LE(status.memoryLoad, 100);
    EXPECT_GT(status.totalVirtual, 0);
    EXPECT_EQ(status.availExtendedVirtual, 0);

    const int total = Sys_TotalSystemMemoryMB();
    EXPECT_EQ(total % 16, 0);
    EXPECT_LE(std::abs(total - status.totalPhysical), 8);

    Sys_TakeLaunchMemoryStatus();
    sysMemoryStatus_t launch;
    Sys_GetLaunchMemoryStatus(launch);
    EXPECT_EQ(launch.totalPhysical, status.totalPhysical);
}

TEST(SystemInfo, VideoMemoryFromDrmFolders) {
    TempFolder root;
    // Nothing reported: the fallback.
    EXPECT_EQ(Sys_VideoMemoryFromDrm(root.path.c_str()), 2048);
    EXPECT_EQ(Sys_VideoMemoryFromDrm((root / "missing").c_str()), 2048);

    WriteTextFile(root / "card0/device/mem_info_vram_total", "8589934592\n");
    WriteTextFile(root / "card1/device/mem_info_vram_total", "4294967297\n");
    WriteTextFile(root / "card0-HDMI-A-1/device/mem_info_vram_total", "99999999999\n");
    EXPECT_EQ(Sys_VideoMemoryFromDrm(root.path.c_str()), 8192);

    // An implausible size falls back too.
    WriteTextFile(root / "card2/device/mem_info_vram_total", "1152921504606846976\n");
    EXPECT_EQ(Sys_VideoMemoryFromDrm(root.path.c_str()), 2048);

    // This machine's probe answers something plausible, and the same every time.
    const int video = Sys_VideoMemoryMB();
    EXPECT_GT(video, 0);
    EXPECT_EQ(Sys_VideoMemoryMB(), video);
}

TEST(SystemInfo, ProcessMemoryGrowsWithTouchedPages) {
    uint64_t privateBefore = 0;
    uint64_t residentBefore = 0;
    ASSERT_TRUE(Sys_GetProcessMemory(privateBefore, residentBefore));
    EXPECT_GT(residentBefore, 0u);

    const size_t size = 64u << 20;
    void* block = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    std::memset(block, 1, size);
    uint64_t privateAfter = 0;
    uint64_t residentAfter = 0;
    ASSERT_TRUE(Sys_GetProcessMemory(privateAfter, residentAfter));
    munmap(block, size);
    EXPECT_GE(privateAfter, privateBefore + size / 2);
    EXPECT_GE(residentAfter, residentBefore + size / 2);
}

TEST(SystemInfo, LockAndUnlockAPage) {
    const long page = sysconf(_SC_PAGESIZE);
    void* block =
        mmap(nullptr, static_cast<size_t>(page), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(block, MAP_FAILED);
    // One page fits every lock limit that a user is given.
    EXPECT_TRUE(Sys_LockMemory(block, static_cast<size_t>(page)));
    EXPECT_TRUE(Sys_UnlockMemory(block, static_cast<size_t>(page)));
    munmap(block, static_cast<size_t>(page));
}

TEST(SystemInfo, WorkingSetLimitsAreIgnoredAndSaidOnce) {
    TestHost host;
    host.common.developer = true;
    Sys_SetWorkingSetLimits(192ull << 20, 1ull << 30);
    Sys_SetWorkingSetLimits(192ull << 20, 1ull << 30);
    EXPECT_EQ(host.common.printed,
              "^1Sys_SetWorkingSetLimits: working-set limits do not apply on Linux; ignored\n");
}

TEST(SystemInfo, UserNameAndDesktop) {
    EXPECT_GT(std::strlen(Sys_GetUserName()), 0u);

    int width = -1;
    int height = -1;
    Sys_SetDesktopSize(0, 0);
    EXPECT_FALSE(Sys_GetDesktopSize(width, height));
    Sys_SetDesktopSize(2560, 1440);
    ASSERT_TRUE(Sys_GetDesktopSize(width, height));
    EXPECT_EQ(width, 2560);
    EXPECT_EQ(height, 1440);
    Sys_SetDesktopSize(0, 0);
}

TEST(SystemInfo, FreeDiskSpaceAndMountPoints) {
    TestHost host;
    TempFolder folder;
    uint64_t bytes = 0;
    ASSERT_TRUE(Sys_FreeDiskBytes(folder.path.c_str(), bytes));
    EXPECT_EQ(Sys_FreeDiskMB(folder.path.c_str()), static_cast<int>(bytes / 1048576));
    EXPECT_FALSE(Sys_FreeDiskBytes("", bytes));

    // A folder that does not exist yet is measured on the file system that will hold it.
    const std::string future = folder / "not/yet/there";
    EXPECT_GE(Sys_FreeDiskMB(future.c_str()), 0);
    EXPECT_NEAR(Sys_FreeDiskMB(future.c_str()), Sys_FreeDiskMB(folder.path.c_str()), 64);

    char mount[4096];
    ASSERT_TRUE(Sys_ResolveDriveProbePath(future.c_str(), mount, sizeof(mount)));
    EXPECT_EQ(mount[0], '/');
    // The mount point holds the folder.
    EXPECT_EQ(folder.path.rfind(std::string(mount) == "/" ? "/" : mount, 0), 0u) << mount;

    // Quoted relative paths with backslashes resolve from the current directory.
    char fromQuoted[4096];
    char fromCwd[4096];
    ASSERT_TRUE(Sys_ResolveDriveProbePath("\".\\sub\\..\"", fromQuoted, sizeof(fromQuoted)));
    ASSERT_TRUE(Sys_ResolveDriveProbePath(".", fromCwd, sizeof(fromCwd)));
    EXPECT_STREQ(fromQuoted, fromCwd);

    // A short output is cut and terminated; an empty path is refused.
    char tiny[2] = {'x', 'x'};
    ASSERT_TRUE(Sys_ResolveDriveProbePath(folder.path.c_str(), tiny, sizeof(tiny)));
    EXPECT_EQ(tiny[0], '/');
    EXPECT_EQ(tiny[1], '\0');
    EXPECT_FALSE(Sys_ResolveDriveProbePath("", mount, sizeof(mount)));
    EXPECT_STREQ(mount, "");
    EXPECT_TRUE(host.common.printed.empty());
}

TEST(SystemInfo, SecureRandomBytes) {
    EXPECT_TRUE(Sys_GenerateSecureRandom(nullptr, 0));
    EXPECT_FALSE(Sys_GenerateSecureRandom(nullptr, 16));
    char small[4] = {};
    EXPECT_FALSE(Sys_GenerateSecureRandom(small, -1));

    // Two large draws differ, and every byte value turns up.
    std::vector<unsigned char> a(65536);
    std::vector<unsigned char> b(65536);
    ASSERT_TRUE(Sys_GenerateSecureRandom(a.data(), static_cast<int>(a.size())));
    ASSERT_TRUE(Sys_GenerateSecureRandom(b.data(), static_cast<int>(b.size())));
    EXPECT_NE(a, b);
    std::set<unsigned char> values(a.begin(), a.end());
    EXPECT_EQ(values.size(), 256u);
}
