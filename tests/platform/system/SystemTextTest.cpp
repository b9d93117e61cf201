// The texts of the system layer: processor descriptions, frequencies, memory sizes,
// addresses and localized time stamps.

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "TestHost.h"
#include "platform/system/SystemText.h"

TEST(SystemText, CpuDescriptions) {
    const struct {
        const char* brand;
        const char* arch;
        int cores;
        int threads;
        int packages;
        double hz;
        const char* expected;
    } cases[] = {
        {"  Example   Core  ", "x64", 8, 16, 1, 3.6e9, "Example Core (x64, 8 cores / 16 threads) @ 3.6 GHz"},
        {" \t\n ", nullptr, 4, 4, 1, 0.0, "x64 CPU (4 cores)"},
        {"", "", 0, 0, 0, 0.0, "x64 CPU"},
        {"Chip", "x64", 1, 1, 1, 0.0, "Chip (x64, 1 core)"},
        {"Chip", "x64", 0, 4, 1, 0.0, "Chip (x64, 4 threads)"},
        {"Chip", "x64", 0, 1, 1, 0.0, "Chip (x64, 1 thread)"},
        {"Chip", "arm64", 32, 64, 2, 2.5e9, "Chip (arm64, 2 packages, 32 cores / 64 threads) @ 2.5 GHz"},
        {"Chip", "x64", 2, 1, 1, 999.0, "Chip (x64, 2 cores) @ 999 Hz"},
    };
    for (const auto& c : cases) {
        nuStr out;
        EXPECT_STREQ(Sys_BuildCpuDescription(out, c.brand, c.arch, c.cores, c.threads, c.packages, c.hz),
                     c.expected);
    }
}

TEST(SystemText, FrequenciesAndMemorySizes) {
    const struct {
        double hz;
        const char* expected;
    } frequencies[] = {{999.0, "999 Hz"}, {1000.0, "1 kHz"},     {2.5e9, "2.5 GHz"},
                       {4e9, "4 GHz"},    {1.234e6, "1.23 MHz"}, {0.0, "0 Hz"}};
    for (const auto& c : frequencies) {
        nuStr out;
        EXPECT_STREQ(Sys_FormatFrequency(out, c.hz), c.expected) << c.hz;
    }
    const struct {
        int64_t mb;
        const char* expected;
    } sizes[] = {{1023, "1023 MB"},    {1024, "1 GB"},    {1536, "1.5 GB"},           {16384, "16 GB"},
                 {1048575, "1024 GB"}, {1048576, "1 TB"}, {3 * 1048576 / 2, "1.5 TB"}};
    for (const auto& c : sizes) {
        nuStr out;
        EXPECT_STREQ(Sys_FormatMemorySize(out, c.mb), c.expected) << c.mb;
    }
    nuStr out;
    EXPECT_STREQ(Sys_FormatScaledValue(out, 3.60, "GHz", 2), "3.6 GHz");
    EXPECT_STREQ(Sys_FormatScaledValue(out, 100.0, "MB", 0), "100 MB");
}

TEST(SystemText, DetailsAndWhitespace) {
    nuStr list;
    bool first = true;
    Sys_AppendDetail(list, first, "");
    Sys_AppendDetail(list, first, nullptr);
    EXPECT_TRUE(first);
    Sys_AppendDetail(list, first, "a");
    Sys_AppendDetail(list, first, "b");
    EXPECT_STREQ(list.c_str(), "a, b");

    nuStr collapsed;
    Sys_CollapseWhitespace("\r\n two\t\twords \n", collapsed);
    EXPECT_STREQ(collapsed.c_str(), "two words");
}

TEST(SystemText, Addresses) {
    nuStr first = "old";
    nuStr second;
    Sys_FormatAddressPair(reinterpret_cast<void*>(0xdeadbeefull), first, second);
    EXPECT_STREQ(first.c_str(), "");
    EXPECT_STREQ(second.c_str(), "0xdeadbeef");
    Sys_FormatAddress(nullptr, second);
    EXPECT_STREQ(second.c_str(), "0x0");
}

namespace {

// Local time stamps are read in a fixed time zone so that the expected texts hold anywhere.
class UtcZone {
public:
    UtcZone() {
        const char* tz = std::getenv("TZ");
        hadZone = tz != nullptr;
        saved = hadZone ? tz : "";
        setenv("TZ", "UTC", 1);
        tzset();
    }
    ~UtcZone() {
        if (hadZone) {
            setenv("TZ", saved.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool hadZone;
    std::string saved;
};

} // namespace

TEST(SystemText, TimeStampsFollowTheLanguage) {
    UtcZone zone;
    TestHost host;
    const int64_t fiveAfterMidnight = 1735603500; // 2024-12-31 00:05 UTC
    const int64_t halfPastOne = 1735651800;       // 2024-12-31 13:30 UTC
    const int64_t noon = 1735646400;              // 2024-12-31 12:00 UTC

    host.cvars.values["sys_lang"] = "English";
    EXPECT_STREQ(Sys_TimeStampToStr(fiveAfterMidnight), "12/31/2024\t12:05am");
    EXPECT_STREQ(Sys_TimeStampToStr(halfPastOne), "12/31/2024\t01:30pm");
    EXPECT_STREQ(Sys_TimeStampToStr(noon), "12/31/2024\t12:00pm");

    host.cvars.values["sys_lang"] = "german";
    EXPECT_STREQ(Sys_TimeStampToStr(fiveAfterMidnight), "31/12/2024\t00:05");
    EXPECT_STREQ(Sys_TimeStampToStr(halfPastOne), "31/12/2024\t13:30");

    // A time the C library cannot convert gives the empty text.
    EXPECT_STREQ(Sys_TimeStampToStr(INT64_MAX), "");
}
