// The frame-work profile: captured over real frames of the frame loop with a clock that
// moves one millisecond per read, written into the test host's in-memory file system.

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestHost.h"
#include "corelib/CmdArgs.h"
#include "engine/common/FrameLoop.h"

namespace {

double clockNow = 0.0;
double SteppingClock() {
    return clockNow += 1.0;
}

bool failSession = false;

class FrameWorkProfileTest : public ::testing::Test {
protected:
    void SetUp() override {
        loop = std::make_unique<nuFrameLoop>();
        loop->hooks.clockMsec = SteppingClock;
        loop->hooks.sessionFrame = [] {
            if (failSession) {
                throw nuException("session failed");
            }
        };
        clockNow = 100.0;
        failSession = false;
    }

    void Command(const char* text) {
        const nuCmdArgs args(text, false);
        loop->profile.Command(args);
    }

    TestHost host;
    std::unique_ptr<nuFrameLoop> loop;
};

TEST_F(FrameWorkProfileTest, UnsafePathsAndCountsAreRefusedWithoutTouchingACapture) {
    Command("profileFrameWork 5");
    ASSERT_TRUE(loop->profile.Capturing());
    struct Case {
        const char* command;
        const char* printed;
    };
    const std::string usage = "usage: profileFrameWork <1..60000> [relative csv path below the save path]\n";
    const std::string pathRefusal =
        "profileFrameWork: the trace path must be a relative .csv path below the save path\n";
    const Case cases[] = {
        {"profileFrameWork",
         "usage: profileFrameWork <1..60000> [relative csv path below the save path]\n       "
         "profileFrameWork 0   (stop early and write the frames captured so far)\n"},
        {"profileFrameWork 3 a.csv extra",
         "usage: profileFrameWork <1..60000> [relative csv path below the save "
         "path]\n       profileFrameWork 0   (stop early and write the frames "
         "captured so far)\n"},
        {"profileFrameWork 3 ../x.csv", pathRefusal.c_str()},
        {"profileFrameWork 3 logs/../../x.csv", pathRefusal.c_str()},
        {"profileFrameWork 3 C:x.csv", pathRefusal.c_str()},
        {"profileFrameWork 3 /etc/x.csv", pathRefusal.c_str()},
        {"profileFrameWork 3 \\\\server\\x.csv", pathRefusal.c_str()},
        {"profileFrameWork 3 a.txt", pathRefusal.c_str()},
        {"profileFrameWork 3 .csv", pathRefusal.c_str()},
        {"profileFrameWork 60001", usage.c_str()},
        {"profileFrameWork -1", usage.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        host.common.Clear();
        Command(c.command);
        EXPECT_EQ(host.common.printed, c.printed);
        EXPECT_TRUE(loop->profile.Capturing());
        EXPECT_EQ(loop->profile.OutputPath(), "diagnostics/frame-work.csv");
    }
}

TEST_F(FrameWorkProfileTest, CapturedFramesAreWrittenWithTheirSummary) {
    Command("profileFrameWork 3 logs/x.csv");
    EXPECT_EQ(host.common.printed, "Frame work profile: requested 3 complete frames -> logs/x.csv\n");
    host.common.Clear();

    loop->Frame();
    // A frame that fails is left out, and the frame after it has no gap.
    failSession = true;
    loop->Frame();
    failSession = false;
    loop->Frame();
    loop->Frame();
    EXPECT_FALSE(loop->profile.Capturing());

    // Each phase is one clock read apart: 1 ms. The first frame runs from 101 to 108, the
    // failed one from 109 to its fourth mark at 113, the next from 114.
    EXPECT_EQ(
        host.fileSystem.Contents("logs/x.csv"),
        "frame,totalMs,gapMs,waitMs,eventsMs,configurationMs,commandsMs,sessionMs,drawMs,tailMs,startMs\n"
        "0,7.000000,0.000000,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000,101.000000\n"
        "1,7.000000,0.000000,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000,114.000000\n"
        "2,8.000000,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000,1.000000,122.000000\n");
    const std::string& printed = host.common.printed;
    EXPECT_NE(
        printed.find("Frame work phase=total samples=3 mean_ms=7.333333 p95_ms=8.000000 p99_ms=8.000000 "
                     "max_ms=8.000000\n"),
        std::string::npos);
    EXPECT_NE(printed.find("Frame work phase=gap samples=3 mean_ms=0.333333 p95_ms=1.000000 p99_ms=1.000000 "
                           "max_ms=1.000000\n"),
              std::string::npos);
    EXPECT_NE(printed.find("Frame work phase=tail samples=3"), std::string::npos);
    EXPECT_EQ(printed.substr(printed.size() - 29), "Frame work trace: logs/x.csv\n");
    EXPECT_EQ(host.fileSystem.openFiles, 0);
}

TEST_F(FrameWorkProfileTest, StoppingEarlyWritesWhatWasCaptured) {
    Command("profileFrameWork 0");
    EXPECT_EQ(host.common.printed, "Frame work profile: nothing captured\n");

    Command("profileFrameWork 10");
    loop->Frame();
    loop->Frame();
    host.common.Clear();
    Command("profileFrameWork 0");
    EXPECT_FALSE(loop->profile.Capturing());
    EXPECT_EQ(loop->profile.Records().size(), 2u);
    EXPECT_NE(host.common.printed.find("Frame work trace: diagnostics/frame-work.csv\n"), std::string::npos);
}

TEST_F(FrameWorkProfileTest, AFileThatCannotBeWrittenIsSaidSo) {
    // The disk fills after the header: the trace is not reported as written.
    host.fileSystem.AddFile("diagnostics/frame-work.csv", "").writeLimit = 20;
    Command("profileFrameWork 1");
    loop->Frame();
    EXPECT_NE(host.common.printed.find("Frame work phase=total samples=1 mean_ms=7.000000"),
              std::string::npos);
    EXPECT_NE(host.common.printed.find("Frame work trace: file write unavailable\n"), std::string::npos);
}

} // namespace
