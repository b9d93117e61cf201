// The frame loop's phases, the game clock and the asynchronous tick: the tick driven by a
// clock the test sets, and once on the platform's real "Async" thread beside real frames.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "TestHost.h"
#include "engine/CVar.h"
#include "engine/common/BringUp.h"
#include "engine/common/FrameLoop.h"
#include "platform/system/PacketServer.h"

namespace {

int fakeNow = 0;
int FakeMilliseconds() {
    return fakeNow;
}

std::vector<std::string> calls;
bool networkActive = false;
bool failSession = false;

void Record(const char* name) {
    calls.emplace_back(name);
}

frameLoopHooks_t RecordingHooks() {
    frameLoopHooks_t hooks;
    hooks.drainDeferredPrints = [] { Record("prints"); };
    hooks.advanceInputWatermark = [](uint64_t) { Record("watermark"); };
    hooks.throttle = [](int maxFps) { Record(maxFps < 0 ? "throttle clear" : "throttle"); };
    hooks.generateEvents = [] { Record("events"); };
    hooks.settingsFrame = [](bool full) { Record(full ? "settings" : "settings pumped"); };
    hooks.writeChangedConfiguration = [] { Record("configuration"); };
    hooks.runEventLoop = [](bool commands) {
        Record(commands ? "event loop" : "event loop without commands");
    };
    hooks.editorFrame = [] { Record("editor"); };
    hooks.networkFrame = [] { Record("network"); };
    hooks.arenaFrame = [] { Record("arena"); };
    hooks.updateClientFrame = [] { Record("update"); };
    hooks.networkActive = [] { return networkActive; };
    hooks.soundFrame = [] { Record("sound"); };
    hooks.sessionGuiFrameEvents = [] { Record("gui events"); };
    hooks.sessionNetworkTics = [] { Record("network tics"); };
    hooks.sessionFrame = [] {
        Record("session");
        if (failSession) {
            throw nuException("session failed");
        }
    };
    hooks.updateScreen = [](bool) { Record("screen"); };
    hooks.milliseconds = FakeMilliseconds;
    return hooks;
}

class FrameLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        loop = std::make_unique<nuFrameLoop>();
        loop->hooks = RecordingHooks();
        calls.clear();
        networkActive = false;
        failSession = false;
        fakeNow = 1000;
    }

    void TearDown() override {
        com_preciseTic.SetBool(true);
        timescale.SetFloat(1.0f);
        com_speeds.SetBool(false);
        net_serverDedicated.SetInteger(0);
    }

    TestHost host;
    std::unique_ptr<nuFrameLoop> loop;
};

TEST_F(FrameLoopTest, GameFramesConvertToMillisecondsThatAddUpExactly) {
    // The product is taken in 64 bits, so large frame numbers do not wrap on the way.
    const int toMsec[][2] = {{0, 0},  {-1, 0}, {-1000, 0}, {1, 16},
                             {2, 33}, {3, 50}, {60, 1000}, {6000000, 100000000}};
    for (const auto& c : toMsec) {
        EXPECT_EQ(nuFrameLoop::FrameToMsec(c[0]), c[1]) << c[0];
    }
    const int durations[] = {16, 17, 17, 16, 17, 17};
    for (int frame = 1; frame <= 6; frame++) {
        EXPECT_EQ(nuFrameLoop::FrameDurationMsec(frame), durations[frame - 1]) << frame;
    }
    int total = 0;
    for (int frame = 1; frame <= 600; frame++) {
        total += nuFrameLoop::FrameDurationMsec(frame);
    }
    EXPECT_EQ(total, 10000);
    EXPECT_EQ(nuFrameLoop::GetGameFrameRate(), 60);
    EXPECT_EQ(nuFrameLoop::GetGameFrameMsec(), 16);
}

TEST_F(FrameLoopTest, GameSpeedStaysWithinSlowMotionBounds) {
    static float slowmo = 0.0f;
    loop->hooks.setSlowmoSpeed = [](float speed) { slowmo = speed; };
    const float cases[][2] = {
        {0.001f, 0.01f},
        {5.0f, 1.0f},
        {0.5f, 0.5f},
        {-3.0f, 0.01f},
        {std::numeric_limits<float>::quiet_NaN(), 1.0f},
        {std::numeric_limits<float>::infinity(), 1.0f},
        {-std::numeric_limits<float>::infinity(), 1.0f},
    };
    for (const auto& c : cases) {
        loop->SetGameSpeed(c[0]);
        EXPECT_EQ(loop->GetGameSpeed(), c[1]) << c[0];
        EXPECT_EQ(slowmo, c[1]) << c[0];
    }
}

TEST_F(FrameLoopTest, FramePhasesRunInOrderForEachKindOfPlay) {
    struct Case {
        const char* name;
        bool network;
        const char* dedicated;
        std::vector<std::string> expected;
    };
    const std::vector<std::string> common = {"prints", "watermark"};
    const std::vector<std::string> middle = {"events", "settings", "configuration", "event loop",
                                             "editor", "network",  "arena",         "update"};
    const Case cases[] = {
        {"single player", false, "0", {"throttle", "session", "screen"}},
        {"network play", true, "0", {"throttle", "sound", "gui events", "network tics", "screen"}},
        {"text dedicated server", true, "1", {"throttle clear"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        networkActive = c.network;
        net_serverDedicated.SetString(c.dedicated);
        const int frame = loop->GetFrameNumber();
        loop->Frame();

        std::vector<std::string> expected = common;
        expected.push_back(c.expected[0]);
        expected.insert(expected.end(), middle.begin(), middle.end());
        expected.insert(expected.end(), c.expected.begin() + 1, c.expected.end());
        EXPECT_EQ(calls, expected);
        EXPECT_EQ(loop->GetFrameNumber(), frame + 1);
    }
    EXPECT_EQ(loop->GetFrameBeginCount(), 3u);
}

TEST_F(FrameLoopTest, PumpedFramesRunTheReducedFrame) {
    loop->PumpFrame(false, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"prints", "watermark", "throttle", "events", "settings pumped",
                                               "event loop without commands", "session", "screen"}));
    calls.clear();
    loop->PumpFrame(true, true);
    EXPECT_EQ(calls, (std::vector<std::string>{"prints", "watermark", "throttle", "events", "settings pumped",
                                               "event loop", "network", "session", "screen"}));
    EXPECT_EQ(loop->GetFrameNumber(), 0);
    EXPECT_EQ(loop->GetFrameBeginCount(), 2u);
}

TEST_F(FrameLoopTest, LoadingFramesBeginWithoutAThrottleWait) {
    static std::vector<uint64_t> watermarks;
    watermarks.clear();
    loop->hooks.advanceInputWatermark = [](uint64_t frameBegin) { watermarks.push_back(frameBegin); };
    loop->BeginLoadingFrameTiming();
    loop->Frame();
    EXPECT_EQ(calls.front(), "throttle clear");
    EXPECT_EQ(watermarks, (std::vector<uint64_t>{1, 2}));
    EXPECT_GT(loop->FrameStartMsec(), 0.0);
}

TEST_F(FrameLoopTest, TheFrameCapFollowsVrAndTheWindow) {
    struct Case {
        bool vr;
        bool visible;
        int maxFps;
        int expected;
    };
    const Case cases[] = {
        {true, true, 240, 0},   {false, true, 240, 240}, {false, true, 0, 0},     {false, true, -5, 0},
        {false, false, 30, 30}, {false, false, 0, 60},   {false, false, 240, 60}, {false, false, -5, 60},
    };
    static bool vr = false;
    static bool visible = true;
    loop->hooks.vrSessionRunning = [] { return vr; };
    loop->hooks.windowVisible = [] { return visible; };
    for (const Case& c : cases) {
        vr = c.vr;
        visible = c.visible;
        com_maxfps.SetInteger(c.maxFps);
        EXPECT_EQ(loop->EffectiveMaxFps(), c.expected) << c.vr << c.visible << c.maxFps;
    }
    com_maxfps.SetInteger(240);
}

TEST_F(FrameLoopTest, SlowMotionOnlyInASinglePlayerGameOutsideNetworkPlay) {
    struct Case {
        bool singlePlayer;
        bool network;
        float speed;
        bool allowed;
    };
    const Case cases[] = {
        {true, false, 0.5f, true},   {true, false, 0.999f, false}, {true, true, 0.5f, false},
        {false, false, 0.5f, false}, {true, false, 0.01f, true},
    };
    for (const Case& c : cases) {
        loop->SetSinglePlayerModule(c.singlePlayer);
        networkActive = c.network;
        EXPECT_EQ(loop->SlowMotionAllowed(c.speed), c.allowed) << c.singlePlayer << c.network << c.speed;
    }
}

TEST_F(FrameLoopTest, AnErrorEndsOnlyItsFrame) {
    failSession = true;
    loop->Frame();
    EXPECT_EQ(calls.back(), "session");
    EXPECT_EQ(loop->GetFrameNumber(), 0);

    failSession = false;
    calls.clear();
    loop->Frame();
    EXPECT_EQ(calls.back(), "screen");
    EXPECT_EQ(loop->GetFrameNumber(), 1);
}

TEST_F(FrameLoopTest, EngineTimingsPrintOncePerFrameAndClearTheGameTimes) {
    com_speeds.SetBool(true);
    loop->timeGameFrame = 5;
    loop->timeGameDraw = 6;
    loop->timeFrontEnd = 7;
    loop->timeBackEnd = 8;
    fakeNow = 1234;
    loop->Frame();
    // The first interval runs from the clock's start, where the last print time begins.
    EXPECT_EQ(host.common.printed, "frame:0 all:1234 gfr:  5 rf:  7 bk:  8\n");
    EXPECT_EQ(loop->timeGameFrame, 0);
    EXPECT_EQ(loop->timeGameDraw, 0);

    host.common.Clear();
    fakeNow = 1250;
    loop->Frame();
    EXPECT_EQ(host.common.printed, "frame:1 all: 16 gfr:  0 rf:  7 bk:  8\n");
}

// Tics run by one wake-up of the tick at `now`.
int TicsAt(nuFrameLoop& loop, int now) {
    const int before = loop.GetTicNumber();
    fakeNow = now;
    loop.Async();
    return loop.GetTicNumber() - before;
}

TEST_F(FrameLoopTest, AStallIsCaughtUpAsTheGameSpeedAndTimeScaleAllow) {
    struct Case {
        const char* name;
        bool singlePlayer;
        bool network;
        float timescale;
        float gameSpeed;
        int minTics; // run at the first wake-up after a 500 ms stall
        int maxTics;
    };
    const Case cases[] = {
        // Real time: no more than about ten tics burst after a stall.
        {"single player at normal speed", true, false, 1.0f, 1.0f, 9, 11},
        {"network play at normal speed", false, true, 1.0f, 1.0f, 9, 11},
        // Slow motion slows the game itself; the tics keep real time and the limit.
        {"single-player slow motion", true, false, 1.0f, 0.5f, 9, 11},
        // A scaled clock outside slow motion catches up in full, at its own step.
        {"time scale 2 in network play", false, true, 2.0f, 1.0f, 59, 61},
        {"time scale 0.5 in network play", false, true, 0.5f, 1.0f, 14, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nuFrameLoop tick;
        tick.hooks.milliseconds = FakeMilliseconds;
        tick.hooks.networkActive = [] { return networkActive; };
        networkActive = c.network;
        tick.SetSinglePlayerModule(c.singlePlayer);
        tick.SetGameSpeed(c.gameSpeed);
        timescale.SetFloat(c.timescale);

        TicsAt(tick, 1000);
        const int tics = TicsAt(tick, 1500);
        EXPECT_GE(tics, c.minTics);
        EXPECT_LE(tics, c.maxTics);
    }
}

TEST_F(FrameLoopTest, TicsFollowTheClockAtSixtyPerSecond) {
    struct Case {
        const char* name;
        bool singlePlayer;
        float timescale;
        float gameSpeed;
        int tics; // over one second of 1 ms wake-ups
    };
    const Case cases[] = {
        {"normal speed", true, 1.0f, 1.0f, 60},
        {"single-player slow motion", true, 1.0f, 0.5f, 60},
        {"time scale 2", false, 2.0f, 1.0f, 120},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        nuFrameLoop tick;
        tick.hooks.milliseconds = FakeMilliseconds;
        tick.SetSinglePlayerModule(c.singlePlayer);
        tick.SetGameSpeed(c.gameSpeed);
        timescale.SetFloat(c.timescale);
        TicsAt(tick, 1000);
        int tics = 0;
        for (int now = 1001; now <= 2000; now++) {
            tics += TicsAt(tick, now);
        }
        EXPECT_GE(tics, c.tics - 1);
        EXPECT_LE(tics, c.tics + 1);
    }
}

TEST_F(FrameLoopTest, WithoutPreciseTicsEachWakeUpRunsOneTic) {
    com_preciseTic.SetBool(false);
    nuFrameLoop tick;
    tick.hooks.milliseconds = FakeMilliseconds;
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(TicsAt(tick, 1000), 1);
    }
    // A stall changes nothing: still one.
    EXPECT_EQ(TicsAt(tick, 9000), 1);
}

TEST_F(FrameLoopTest, AClockThatGoesBackStartsTheTicksAfresh) {
    nuFrameLoop tick;
    tick.hooks.milliseconds = FakeMilliseconds;
    TicsAt(tick, 5000);
    EXPECT_EQ(TicsAt(tick, 1000), 1);
    EXPECT_EQ(TicsAt(tick, 1001), 0);
    EXPECT_EQ(TicsAt(tick, 1017), 1);
}

TEST_F(FrameLoopTest, TheTickSummaryCoversTheRecordedTicks) {
    nuFrameLoop tick;
    tick.hooks.milliseconds = FakeMilliseconds;
    asyncTickStats_t stats;
    tick.GetAsyncTickStats(stats, 10);
    EXPECT_FALSE(stats.valid);

    // Ticks 17, 16 and 17 ms apart, after a first one.
    const int times[] = {1000, 1017, 1033, 1050};
    for (int t : times) {
        fakeNow = t;
        tick.AsyncTick();
    }
    tick.GetAsyncTickStats(stats, 3);
    ASSERT_TRUE(stats.valid);
    EXPECT_EQ(stats.count, 3);
    EXPECT_EQ(stats.firstDelta, 17);
    EXPECT_EQ(stats.minDelta, 16);
    EXPECT_EQ(stats.maxDelta, 17);
    EXPECT_FLOAT_EQ(stats.meanDelta, 50.0f / 3.0f);
    EXPECT_FLOAT_EQ(stats.tickRate, 60.0f);
    EXPECT_FLOAT_EQ(stats.meanTaken, 0.0f);

    // More than there were: limited to the ticks so far.
    tick.GetAsyncTickStats(stats, 100);
    EXPECT_EQ(stats.count, 4);
    EXPECT_EQ(stats.maxDelta, 1000);
    tick.GetAsyncTickStats(stats, 0);
    EXPECT_FALSE(stats.valid);
}

// The platform's "Async" thread ticks the loop while the main thread runs frames: the game
// time each frame takes is a whole number of tics that never goes back, and every tic is
// recorded once.
TEST_F(FrameLoopTest, FramesTakeTheirGameTimeFromTheAsyncThreadsTics) {
    nuFrameLoop* shared = loop.get();
    loop->hooks = frameLoopHooks_t{};
    host.common.onAsync = [shared] { shared->Async(); };
    ASSERT_TRUE(Sys_StartAsyncThread());

    std::vector<int> gameTimes;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (loop->GetTicNumber() < 30 && std::chrono::steady_clock::now() < giveUp) {
        loop->Frame();
        gameTimes.push_back(loop->GetGameTimeMsec());
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    loop->SetShuttingDown(true);
    Sys_ShutdownAsyncThread();

    const int tics = loop->GetTicNumber();
    ASSERT_GE(tics, 30);
    EXPECT_GT(host.common.asyncCalls.load(), 0);
    EXPECT_TRUE(std::is_sorted(gameTimes.begin(), gameTimes.end()));
    for (int time : gameTimes) {
        const int tic = static_cast<int>(std::lround(time * 60.0 / 1000.0));
        EXPECT_EQ(nuFrameLoop::FrameToMsec(tic), time);
        EXPECT_LE(tic, tics);
    }
    asyncTickStats_t stats;
    loop->GetAsyncTickStats(stats, 1024);
    ASSERT_TRUE(stats.valid);
    EXPECT_LE(stats.count, tics);
    EXPECT_GE(stats.minDelta, 0);
    EXPECT_LE(stats.minDelta, stats.maxDelta);

    // Shut down, the loop ignores further wake-ups.
    loop->Async();
    EXPECT_EQ(loop->GetTicNumber(), tics);
}

} // namespace
