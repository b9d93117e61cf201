// Timers on the test host's clock (one tick a millisecond), the timer report, and the
// category timings with their limits, frame prints, report file and refusals.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "TestHost.h"
#include "corelib/Dict.h"
#include "corelib/Timer.h"

namespace {

class TimerTest : public testing::Test {
protected:
    void SetUp() override {
        host.sys.ticksPerSecond = 1000.0;
        // A clock that stands still costs nothing: no overhead comes off the intervals.
        nuTimer::MeasureOverhead();
    }

    // Runs a scope of `milliseconds` on the clock.
    void Scope(nuCategoryTimings& timings, const char* name, double milliseconds, double limit = 0.0) {
        timings.BeginTiming(name, "begin.cpp", 10);
        host.sys.clockTicks += milliseconds;
        timings.EndTiming(limit, "end.cpp", 20);
    }

    TestHost host;
};

TEST_F(TimerTest, TimersAccumulateIntervalsLessTheOverhead) {
    EXPECT_EQ(nuTimer::OverheadTicks(), 0.0);
    nuTimer timer;
    EXPECT_FALSE(timer.IsStarted());
    host.sys.clockTicks = 100.0;
    timer.Start();
    EXPECT_TRUE(timer.IsStarted());
    host.sys.clockTicks = 150.0;
    timer.Stop();
    EXPECT_FALSE(timer.IsStarted());
    host.sys.clockTicks = 200.0;
    timer.Start();
    host.sys.clockTicks = 230.0;
    timer.Stop();
    EXPECT_EQ(timer.ClockTicks(), 80.0);
    EXPECT_EQ(timer.Milliseconds(), 80.0);

    nuTimer sum;
    sum += timer;
    sum += timer;
    EXPECT_EQ(sum.ClockTicks(), 160.0);
    timer.Clear();
    EXPECT_EQ(timer.ClockTicks(), 0.0);

    // Without a known frequency there are no milliseconds to tell.
    host.sys.ticksPerSecond = 0.0;
    EXPECT_EQ(sum.Milliseconds(), 0.0);
}

TEST_F(TimerTest, TheOverheadComesOffLongerIntervalsOnly) {
    // Every read of this clock costs 3 ticks: so does an empty start and stop.
    host.sys.clockStep = 3.0;
    nuTimer::MeasureOverhead();
    EXPECT_EQ(nuTimer::OverheadTicks(), 3.0);
    host.sys.clockStep = 0.0;

    nuTimer longer;
    host.sys.clockTicks = 0.0;
    longer.Start();
    host.sys.clockTicks = 10.0;
    longer.Stop();
    EXPECT_EQ(longer.ClockTicks(), 7.0);

    nuTimer shorter;
    shorter.Start();
    host.sys.clockTicks = 12.0;
    shorter.Stop();
    EXPECT_EQ(shorter.ClockTicks(), 2.0);

    nuTimer::MeasureOverhead();
}

TEST_F(TimerTest, TheReportAddsTimesByNameInAnyCase) {
    nuTimer second;
    second.Start();
    host.sys.clockTicks += 1500.0;
    second.Stop();
    nuTimer half;
    half.Start();
    host.sys.clockTicks += 500.0;
    half.Stop();

    nuTimerReport report;
    report.SetTitle("Loading");
    EXPECT_EQ(report.AddEntry(""), -1);
    EXPECT_EQ(report.AddEntry(nullptr), -1);
    report.AddTime("", second);
    report.AddTime(nullptr, second);
    EXPECT_EQ(report.NumEntries(), 0);

    report.AddTime("Load", second);
    report.AddTime("LOAD", half);
    report.AddTime("Parse", half);
    report.AddTime("parse", half);
    report.AddTime("Parse", half);
    ASSERT_EQ(report.NumEntries(), 2);
    EXPECT_STREQ(report.GetName(0), "Load");
    EXPECT_EQ(report.GetTimer(0).ClockTicks(), 2000.0);
    EXPECT_FALSE(report.GetTimer(1).IsStarted());

    report.PrintTimings();
    EXPECT_EQ(host.common.printed, "Timing Report for Loading\n"
                                   "-------------------------------\n"
                                   "Load consumed  2.00 seconds\n"
                                   "Parse consumed  1.50 seconds\n"
                                   "Total time for report Loading was  3.50\n\n");

    host.common.Clear();
    report.ResetAll();
    report.SetTitle(nullptr);
    report.PrintTimings();
    EXPECT_EQ(host.common.printed, "Timing Report for Timer Report\n"
                                   "-------------------------------\n"
                                   "Load consumed  0.00 seconds\n"
                                   "Parse consumed  0.00 seconds\n"
                                   "Total time for report Timer Report was  0.00\n\n");

    report.Clear();
    EXPECT_EQ(report.NumEntries(), 0);
    EXPECT_EQ(report.AddEntry("again"), 0);
}

TEST_F(TimerTest, FramesCountPeaksAndLimits) {
    nuCategoryTimings timings;
    Scope(timings, "ignored", 5.0);
    EXPECT_EQ(timings.NumCategories(), 0);
    timings.EndFrame(true, false, false);
    EXPECT_TRUE(timings.IsActive());

    // A limit of 2 ms: 3 ms exceeds it, 11 ms exceeds it five times over, 2 ms neither.
    for (double milliseconds : {3.0, 11.0, 2.0}) {
        Scope(timings, "physics", milliseconds, 2.0);
        timings.EndFrame(true, false, false);
    }
    // Two scopes in one frame add up; a limit of 0 counts nothing.
    Scope(timings, "physics", 1.0, 2.0);
    Scope(timings, "physics", 1.5, 2.0);
    Scope(timings, "render", 40.0);
    timings.EndFrame(true, false, false);

    const timingCategory_t* physics = timings.FindCategory("physics");
    ASSERT_NE(physics, nullptr);
    EXPECT_EQ(physics->calls, 5);
    EXPECT_EQ(physics->exceeded, 3);
    EXPECT_EQ(physics->exceeded5x, 1);
    EXPECT_EQ(physics->peak, 11.0);
    EXPECT_EQ(physics->total, 18.5);
    EXPECT_EQ(physics->frameTime, 0.0);
    EXPECT_EQ(physics->limit, 2.0);
    EXPECT_EQ(physics->startFile, "begin.cpp");
    EXPECT_EQ(physics->endLine, 20);
    const timingCategory_t* render = timings.FindCategory("render");
    ASSERT_NE(render, nullptr);
    EXPECT_EQ(render->exceeded, 0);
    EXPECT_EQ(render->peak, 40.0);
    EXPECT_EQ(timings.FindCategory("Physics"), nullptr);
    EXPECT_EQ(timings.TotalFrames(), 5);
}

TEST_F(TimerTest, EveryTenthActiveFramePrintsAndCarriesItsTimesOn) {
    nuCategoryTimings timings;
    timings.EndFrame(true, false, false);
    int prints = 0;
    for (int frame = 2; frame <= 30; frame++) {
        Scope(timings, "think", 5.0);
        Scope(timings, "idle", 0.5);
        host.common.Clear();
        timings.EndFrame(true, true, false);
        if (!host.common.printed.empty()) {
            prints++;
            EXPECT_TRUE(frame == 10 || frame == 20 || frame == 30) << frame;
            EXPECT_EQ(host.common.printed, "Timer: \n\tthink   5\n");
        }
    }
    EXPECT_EQ(prints, 3);
    // The frame after a print holds two frames' time: that is its peak.
    EXPECT_EQ(timings.FindCategory("think")->peak, 10.0);
    EXPECT_EQ(timings.FindCategory("think")->frameTime, 5.0);

    // Without print the frames go on counting, and the first frame allowed to print does.
    for (int frame = 0; frame < 12; frame++) {
        timings.EndFrame(true, false, false);
    }
    Scope(timings, "think", 7.0);
    host.common.Clear();
    timings.EndFrame(true, true, false);
    EXPECT_EQ(host.common.printed, "Timer: \n\tthink   7\n");
}

TEST_F(TimerTest, TheReportFileListsEveryCategoryWithItsNesting) {
    nuCategoryTimings timings;
    timings.EndFrame(true, false, false);
    timings.BeginTiming("frame", "game.cpp", 1);
    timings.BeginTiming("think", "game.cpp", 2);
    timings.BeginTiming("path", "ai.cpp", 3);
    host.sys.clockTicks += 4.0;
    timings.EndTiming(1.0, "ai.cpp", 4);
    timings.EndTiming(0.0, "game.cpp", 5);
    timings.EndTiming(0.0, "game.cpp", 6);
    Scope(timings, "sound", 2.0);
    EXPECT_EQ(timings.Depth(), 0);
    timings.EndFrame(true, false, false);
    timings.EndFrame(true, false, false);

    // The first inactive frame writes the report; later ones do not.
    timings.EndFrame(false, false, true);
    EXPECT_FALSE(timings.IsActive());
    host.fileSystem.opened.clear();
    timings.EndFrame(false, false, true);
    EXPECT_TRUE(host.fileSystem.opened.empty());

    auto record = [](const char* name, double total, double average, double peak, double limit, int exceeded,
                     double calls) {
        char line[256];
        std::snprintf(line, sizeof(line), "%-36s %-9.3f %-9.3f %-9.3f %-9.3f %-9i %-9i %-9.3f\n", name, total,
                      average, peak, limit, exceeded, 0, calls);
        return std::string(line);
    };
    char heading[256];
    std::snprintf(heading, sizeof(heading), "%-36s %-9s %-9s %-9s %-9s %-9s %-9s %-9s\r\n\r\n", "Name",
                  "Total", "Average", "Peak", "Limit", "Exceeded", "Exceed*5", "Calls");
    const std::string expected =
        std::string("Total frames = 3\r\n\r\n") + heading +
        record("frame", 4.0, 4.0 / 3.0, 4.0, 0.0, 0, 1.0 / 3.0) +
        record("**think", 4.0, 4.0 / 3.0, 4.0, 0.0, 0, 1.0 / 3.0) +
        record("****path", 4.0, 4.0 / 3.0, 4.0, 1.0, 1, 1.0 / 3.0) + "\r\n" +
        record("sound", 2.0, 2.0 / 3.0, 2.0, 0.0, 0, 1.0 / 3.0) +
        "\r\n\r\nInformation about categories\r\n\r\n"
        "Name: frame\nParent: \nStarting at game.cpp(1)\nEnding at game.cpp(6)\n\n"
        "Name: think\nParent: frame\nStarting at game.cpp(2)\nEnding at game.cpp(5)\n\n"
        "Name: path\nParent: think\nStarting at ai.cpp(3)\nEnding at ai.cpp(4)\n\n"
        "Name: sound\nParent: \nStarting at begin.cpp(10)\nEnding at end.cpp(20)\n\n";
    EXPECT_EQ(host.fileSystem.Contents("Timings/output.txt"), expected);
    EXPECT_EQ(host.fileSystem.openFiles, 0);
}

TEST_F(TimerTest, ScopesTooDeepAndEndsWithoutBeginsAreLeftOut) {
    nuCategoryTimings timings;
    timings.EndFrame(true, false, false);
    timings.EndTiming(0.0, "x.cpp", 1);
    EXPECT_EQ(timings.Depth(), 0);
    EXPECT_EQ(timings.NumCategories(), 0);

    const int levels = nuCategoryTimings::MAX_LEVELS + 4;
    for (int i = 0; i < levels; i++) {
        timings.BeginTiming(("level" + std::to_string(i)).c_str(), "x.cpp", i);
    }
    EXPECT_EQ(timings.Depth(), nuCategoryTimings::MAX_LEVELS - 1);
    host.sys.clockTicks += 1.0;
    for (int i = 0; i < levels; i++) {
        timings.EndTiming(0.0, "x.cpp", i);
    }
    EXPECT_EQ(timings.Depth(), 0);
    EXPECT_EQ(timings.NumCategories(), nuCategoryTimings::MAX_LEVELS - 1);
    EXPECT_EQ(timings.FindCategory("level0")->total, 1.0);
    EXPECT_EQ(timings.FindCategory("level14")->calls, 1);
    EXPECT_EQ(timings.FindCategory("level15"), nullptr);
    EXPECT_EQ(host.common.warnings,
              std::vector<std::string>{
                  "nuCategoryTimings::BeginTiming: scopes nested deeper than 15 levels are not timed"});

    timings.Clear();
    EXPECT_EQ(timings.NumCategories(), 0);
    EXPECT_EQ(timings.TotalFrames(), 0);
    EXPECT_FALSE(timings.IsActive());
    EXPECT_EQ(timings.FindCategory("level0"), nullptr);
}

TEST_F(TimerTest, ActiveTimingsExportToADictionary) {
    nuCategoryTimings timings;
    nuDict dict;
    timings.ExportToDict(dict);
    EXPECT_EQ(dict.NumEntries(), 0);
    timings.EndFrame(true, false, false);
    Scope(timings, "physics", 3.0);
    timings.EndFrame(true, false, false);
    Scope(timings, "physics", 1.25);
    timings.ExportToDict(dict);
    EXPECT_STREQ(dict.GetString("physics"), "1.25\t4.25\t");
    timings.EndFrame(false, false, false);
    dict.Clear();
    timings.ExportToDict(dict);
    EXPECT_EQ(dict.NumEntries(), 0);
    EXPECT_FALSE(host.fileSystem.HasFile("Timings/output.txt"));
}

} // namespace
