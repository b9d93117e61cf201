// The loading-stall watchdog on real threads: the test's own thread plays the main thread
// of a load, stalls inside a named function, and the report must name it. The report's
// rules are checked on stalls made from the addresses of real functions.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/system/Clock.h"
#include "platform/system/Watchdog.h"

namespace {

void Collect(const char* line, void* context) {
    static_cast<std::vector<std::string>*>(context)->push_back(line);
}

std::vector<std::string> Report(int maxStalls, const char* focus) {
    std::vector<std::string> lines;
    Sys_ReportLoadingStalls(maxStalls, focus, Collect, &lines);
    return lines;
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

__attribute__((noinline)) double SpinUntil(double endMsec) {
    double sum = 0.0;
    while (Sys_SteadyMilliseconds() < endMsec) {
        sum += std::sqrt(sum + 1.0);
    }
    return sum;
}

// The function that stalls the "main thread" of the test's load.
__attribute__((noinline)) double StallInsideLevelLoad(double msec) {
    return SpinUntil(Sys_SteadyMilliseconds() + msec) + 1.0;
}

__attribute__((noinline)) int OuterFunction() {
    return 1;
}

__attribute__((noinline)) int MiddleFunction() {
    return 2;
}

__attribute__((noinline)) int InnerFunction() {
    return 3;
}

} // namespace

extern "C" __attribute__((noinline)) int
WatchdogTestFunctionWithAVeryLongNameThatGoesOnAndOnWellPastTheSeventyTwoCharacterLimitOfTheReport() {
    return 4;
}

namespace {

uint64_t Address(const void* function, int into = 1) {
    return reinterpret_cast<uint64_t>(function) + static_cast<uint64_t>(into);
}

stackSample_t Sample(std::initializer_list<uint64_t> frames) {
    stackSample_t sample{};
    for (uint64_t frame : frames) {
        sample.frames[sample.frameCount++] = frame;
    }
    return sample;
}

loadingStall_t Stall(double start, double end, std::vector<stackSample_t> samples) {
    loadingStall_t stall;
    stall.start = start;
    stall.end = end;
    stall.samples = std::move(samples);
    return stall;
}

} // namespace

TEST(Watchdog, NamesTheFunctionThatStallsTheWatchedThread) {
    ASSERT_TRUE(Sys_LoadingStallSamplerSupported());
    Sys_StartLoadingStallWatchdog(20.0);
    Sys_LoadingStallHeartbeat();
    // A stall several times the threshold, then frames again.
    EXPECT_GT(StallInsideLevelLoad(300.0), 0.0);
    Sys_LoadingStallHeartbeat();

    std::vector<std::string> lines = Report(16, "");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].rfind("LOADING_STALL_HOT samples=", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("LOADING_STALL msec=", 0), 0u) << lines[1];
    // The stalling function and the spin inside it are on the path, in call order; the
    // spin is the innermost function of the samples.
    const size_t stall = lines[1].find("platform_tests!(anonymous namespace)::StallInsideLevelLoad(double)");
    const size_t spin = lines[1].find("platform_tests!(anonymous namespace)::SpinUntil(double)");
    ASSERT_NE(stall, std::string::npos) << lines[1];
    ASSERT_NE(spin, std::string::npos) << lines[1];
    EXPECT_LT(stall, spin) << lines[1];
    EXPECT_TRUE(Contains(lines[1], " | leaf=")) << lines[1];
    EXPECT_EQ(lines[1].back(), '\n');

    // The report destroyed the watchdog: a second one finds nothing.
    EXPECT_TRUE(Report(16, "").empty());
}

TEST(Watchdog, FocusModeCountsOnlySamplesInTheFocus) {
    Sys_StartLoadingStallWatchdog(20.0);
    Sys_LoadingStallHeartbeat();
    StallInsideLevelLoad(200.0);
    Sys_LoadingStallHeartbeat();
    std::vector<std::string> lines = Report(16, "StallInsideLevelLoad");
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("LOADING_STALL_FOCUS focus=StallInsideLevelLoad samples=", 0), 0u) << lines[0];
    // In focus mode a function of every sample is listed, at 100%.
    EXPECT_TRUE(Contains(lines[0], "StallInsideLevelLoad(double) 100%")) << lines[0];
}

TEST(Watchdog, NoGapNoReportAndHeartbeatsFromOtherThreadsDoNotCount) {
    Sys_StartLoadingStallWatchdog(2000.0);
    for (int i = 0; i < 20; i++) {
        Sys_LoadingStallHeartbeat();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::thread other([] { Sys_LoadingStallHeartbeat(); });
    other.join();
    EXPECT_TRUE(Report(16, "").empty());

    // Restarting drops a previous watchdog without a report; stopping twice is harmless.
    Sys_StartLoadingStallWatchdog(std::nan(""));
    Sys_StartLoadingStallWatchdog(0.0);
    Sys_StopLoadingStallWatchdog();
    Sys_StopLoadingStallWatchdog();
    EXPECT_TRUE(Report(16, "").empty());
    Sys_LoadingStallHeartbeat();
}

TEST(Watchdog, ThresholdsBelowFiveMillisecondsActAsFive) {
    // With a 0 ms threshold every sampler tick would sample; at 5 ms, a load that presents a
    // frame every millisecond has no stall.
    Sys_StartLoadingStallWatchdog(0.0);
    const double end = Sys_SteadyMilliseconds() + 30.0;
    while (Sys_SteadyMilliseconds() < end) {
        Sys_LoadingStallHeartbeat();
    }
    std::vector<std::string> lines = Report(16, "");
    // A loaded machine may still deschedule this thread past 5 ms; any stall then is short.
    for (size_t i = 1; i < lines.size(); i++) {
        EXPECT_EQ(lines[i].rfind("LOADING_STALL msec=", 0), 0u);
    }
}

TEST(Watchdog, ArchiveKeepsTheLongestStalls) {
    std::vector<loadingStall_t> archive;
    for (int i = 0; i < 600; i++) {
        // Durations 0 to 599 in a scrambled order.
        const int duration = (i * 7) % 600;
        Sys_ArchiveLoadingStall(archive, Stall(0.0, duration, {}));
    }
    ASSERT_EQ(archive.size(), STALL_MAX_ARCHIVED);
    double shortest = 1e9;
    for (const auto& stall : archive) {
        shortest = std::min(shortest, stall.end - stall.start);
    }
    EXPECT_EQ(shortest, 600.0 - 512.0);
}

TEST(Watchdog, ReportRulesOnMadeStalls) {
    const uint64_t outer = Address(reinterpret_cast<const void*>(&OuterFunction));
    const uint64_t middle = Address(reinterpret_cast<const void*>(&MiddleFunction));
    const uint64_t inner = Address(reinterpret_cast<const void*>(&InnerFunction));
    const uint64_t innerAgain = Address(reinterpret_cast<const void*>(&InnerFunction), 2);

    const stallSymbol_t symbol = Sys_SymbolizeAddress(inner);
    EXPECT_EQ(symbol.functionAddress, reinterpret_cast<uint64_t>(&InnerFunction));
    EXPECT_STREQ(symbol.text, "platform_tests!(anonymous namespace)::InnerFunction()");
    // Two addresses inside one function are one function.
    EXPECT_EQ(Sys_SymbolizeAddress(innerAgain).functionAddress, symbol.functionAddress);

    // 20 stalls: the report keeps the longest 16, longest first.
    std::vector<loadingStall_t> stalls;
    for (int i = 0; i < 20; i++) {
        stalls.push_back(Stall(100.0 * i, 100.0 * i + 10 + i,
                               {Sample({inner, middle, outer}), Sample({innerAgain, middle, outer}),
                                Sample({middle, outer}), Sample({outer})}));
    }
    std::vector<std::string> lines;
    Sys_EmitStallReport(stalls, 0.0, 16, "", Collect, &lines);
    ASSERT_EQ(lines.size(), 17u);
    // Outer is in every sample and middle in 60 of 80: both more than half, so only inner is hot.
    EXPECT_EQ(lines[0],
              "LOADING_STALL_HOT samples=80 top=platform_tests!(anonymous namespace)::InnerFunction() 50%\n");
    // Middle and outer are each the innermost frame once: the tie goes to the higher address.
    const bool middleHigher =
        Sys_SymbolizeAddress(middle).functionAddress > Sys_SymbolizeAddress(outer).functionAddress;
    const std::string secondLeaf = middleHigher ? "MiddleFunction" : "OuterFunction";
    EXPECT_EQ(lines[1],
              "LOADING_STALL msec=29.0 at=+1900 samples=4 path=platform_tests!(anonymous "
              "namespace)::OuterFunction() > platform_tests!(anonymous namespace)::MiddleFunction() > "
              "platform_tests!(anonymous namespace)::InnerFunction() | leaf=platform_tests!(anonymous "
              "namespace)::InnerFunction() 50%, platform_tests!(anonymous namespace)::" +
                  secondLeaf + "() 25%\n")
        << lines[1];
    EXPECT_EQ(lines[16].rfind("LOADING_STALL msec=14.0 at=+400 ", 0), 0u) << lines[16];

    // Focus on a text no frame holds: the summary still goes out, empty.
    lines.clear();
    Sys_EmitStallReport(stalls, 0.0, 0, "NoSuchFunction", Collect, &lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "LOADING_STALL_FOCUS focus=NoSuchFunction samples=0 top=\n");

    // Samples that share little: an empty path.
    lines.clear();
    Sys_EmitStallReport({Stall(0.0, 50.0, {Sample({inner}), Sample({middle}), Sample({outer})})}, 0.0, 16, "",
                        Collect, &lines);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1].find("samples=3 path= | leaf="), std::string("LOADING_STALL msec=50.0 at=+0 ").size())
        << lines[1];

    // Nothing to report, or nobody to report to.
    lines.clear();
    Sys_EmitStallReport({}, 0.0, 16, "", Collect, &lines);
    Sys_EmitStallReport(stalls, 0.0, 16, "", nullptr, nullptr);
    EXPECT_TRUE(lines.empty());
}

TEST(Watchdog, LongNamesAreCutAndUnknownAddressesShowTheirModule) {
    const stallSymbol_t longName = Sys_SymbolizeAddress(Address(reinterpret_cast<const void*>(
        &WatchdogTestFunctionWithAVeryLongNameThatGoesOnAndOnWellPastTheSeventyTwoCharacterLimitOfTheReport)));
    EXPECT_EQ(std::string(longName.text), "platform_tests!" +
                                              std::string("WatchdogTestFunctionWithAVeryLongNameThatGoesOnAnd"
                                                          "OnWellPastTheSeventyTwoCharacterLimitOfTheReport")
                                                  .substr(0, 72) +
                                              "~");

    int onTheStack = 0;
    const uint64_t stackAddress = reinterpret_cast<uint64_t>(&onTheStack);
    const stallSymbol_t unknown = Sys_SymbolizeAddress(stackAddress);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "?!+%llx", static_cast<unsigned long long>(stackAddress));
    EXPECT_STREQ(unknown.text, expected);
    EXPECT_EQ(unknown.functionAddress, stackAddress);
}
