// Rumble mixing at fixed times on the millisecond clock, observed through the rumble log
// (no controller layer is present, so nothing is ever sent).

#include <gtest/gtest.h>

#include <string>

#include "TestHost.h"
#include "platform/input/Rumble.h"

namespace {

class RumbleTest : public ::testing::Test {
protected:
    void SetUp() override {
        Sys_ClearRumbleMix();
        host.cvars.values["in_joystickRumbleLog"] = "1";
    }
    void TearDown() override { Sys_ClearRumbleMix(); }

    TestHost host;
};

} // namespace

TEST_F(RumbleTest, PulsesAreClampedAndCapped) {
    Sys_RumblePulseAt(0.005f, 0.005f, 500, 1000);
    Sys_RumblePulseAt(0.5f, 0.5f, 0, 1000);
    EXPECT_EQ(host.common.printed, "");

    Sys_RumblePulseAt(2.0f, -1.0f, 5000, 1000);
    EXPECT_EQ(host.common.printed,
              "rumble: pulse low 1.00 high 0.00 for 2000 ms (sound 0.00/0.00), not sent, rumble is off\n");
}

TEST_F(RumbleTest, AWeakerPulseKeepsTheStrongerAndTheLaterEnd) {
    Sys_RumblePulseAt(0.8f, 0.2f, 1000, 1000); // ends at 2000
    host.common.Clear();
    Sys_RumblePulseAt(0.3f, 0.6f, 200, 1500); // ends at 1700, inside the first
    EXPECT_EQ(host.common.printed,
              "rumble: pulse low 0.80 high 0.60 for 500 ms (sound 0.00/0.00), not sent, rumble is off\n");

    // After the pulse ended a new one replaces it.
    host.common.Clear();
    Sys_RumblePulseAt(0.1f, 0.1f, 100, 2500);
    EXPECT_EQ(host.common.printed,
              "rumble: pulse low 0.10 high 0.10 for 100 ms (sound 0.00/0.00), not sent, rumble is off\n");
}

TEST_F(RumbleTest, SoundRumbleMixesWithPulses) {
    host.cvars.values["in_joystick"] = "1";
    host.cvars.values["in_joystickRumble"] = "1";
    Sys_SetSoundRumbleAt(0.4f, 0.9f, 300, 1000); // no label: nothing is logged
    EXPECT_EQ(host.common.printed, "");

    Sys_RumblePulseAt(0.7f, 0.1f, 800, 1000);
    EXPECT_EQ(host.common.printed,
              "rumble: pulse low 0.70 high 0.90 for 800 ms (sound 0.40/0.90), not sent, no controller\n");

    // A pulse no stronger than the sound keeps the sound's duration.
    Sys_ClearRumbleMix();
    host.common.Clear();
    Sys_SetSoundRumbleAt(0.5f, 0.5f, 300, 1000);
    Sys_RumblePulseAt(0.2f, 0.2f, 800, 1000);
    EXPECT_EQ(host.common.printed,
              "rumble: pulse low 0.50 high 0.50 for 300 ms (sound 0.50/0.50), not sent, no controller\n");

    // Clearing the sound rumble.
    host.common.Clear();
    Sys_SetSoundRumbleAt(0.5f, 0.5f, 0, 3000);
    Sys_SendRumbleAt("check", 3000);
    EXPECT_EQ(host.common.printed, "");
}

TEST_F(RumbleTest, TheClockMayWrap) {
    const int nearWrap = 0x7FFFFF00;
    Sys_RumblePulseAt(0.5f, 0.5f, 1000, nearWrap);
    host.common.Clear();
    // 512 ms later the clock has passed 2^31 and the pulse still runs.
    Sys_SendRumbleAt("late", static_cast<int>(0x7FFFFF00u + 512u));
    EXPECT_EQ(host.common.printed,
              "rumble: late low 0.50 high 0.50 for 488 ms (sound 0.00/0.00), not sent, rumble is off\n");
}

TEST_F(RumbleTest, NoLogWithoutTheSetting) {
    host.cvars.values["in_joystickRumbleLog"] = "0";
    Sys_RumblePulse(1.0f, 1.0f, 100);
    EXPECT_EQ(host.common.printed, "");
}
