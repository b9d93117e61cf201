// Display selection, the desktop size cache and the display listings, on staged displays.

#include "platform/video/Display.h"

#include <gtest/gtest.h>

#include "FakeDisplays.h"
#include "TestHost.h"
#include "corelib/CmdArgs.h"
#include "platform/system/SystemInfo.h"

namespace {

class DisplayTest : public ::testing::Test {
protected:
    DisplayTest() : savedScreen(r_screen.GetInteger()) {}
    ~DisplayTest() override {
        r_screen.SetInteger(savedScreen);
        Sys_SetDesktopSize(0, 0);
    }

    // Two displays side by side, the left one primary.
    void AddTwoDisplays() {
        FakeDisplays::Display& left = displays.fake.Add("Left", sysRect_t{0, 0, 1920, 1080});
        left.desktop = FakeDisplays::Mode(1920, 1080, 60.0f, 60000, 1000);
        FakeDisplays::Display& right = displays.fake.Add("Right", sysRect_t{1920, 0, 2560, 1440});
        right.desktop = FakeDisplays::Mode(2560, 1440, 143.91f);
        right.contentScale = 1.5f;
    }

    TestHost host;
    ScopedDisplays displays;
    int savedScreen;
};

TEST_F(DisplayTest, SelectionFollowsRScreenWithinTheList) {
    AddTwoDisplays();
    struct Case {
        int screen;
        uint32_t display;
        int index;
    };
    // Without a window, automatic selection takes the primary display.
    const Case cases[] = {{0, 100, 0}, {1, 101, 1}, {-1, 100, 0}, {-7, 100, 0}};
    for (const Case& c : cases) {
        r_screen.SetInteger(c.screen);
        const sysDisplaySelection_t selected = Sys_SelectDisplay(true);
        EXPECT_EQ(selected.display, c.display) << c.screen;
        EXPECT_EQ(selected.index, c.index) << c.screen;
    }
    EXPECT_EQ(host.common.printed, "");
}

TEST_F(DisplayTest, OutOfRangeScreenFallsBackToThePrimaryDisplay) {
    AddTwoDisplays();
    r_screen.SetInteger(5);
    sysDisplaySelection_t selected = Sys_SelectDisplay(true);
    EXPECT_EQ(selected.display, 100u);
    EXPECT_EQ(selected.index, 0);
    EXPECT_EQ(host.common.printed, "SDL3: r_screen 5 is out of range for 2 display(s); using display 0.\n");

    // Quietly when no messages are asked for; the first display when there is no primary.
    host.common.Clear();
    displays.fake.primary = 0;
    selected = Sys_SelectDisplay(false);
    EXPECT_EQ(selected.display, 100u);
    EXPECT_EQ(selected.index, 0);
    EXPECT_EQ(host.common.printed, "");
}

TEST_F(DisplayTest, WithoutADisplayListSelectionFallsBackToThePrimaryWithoutIndex) {
    AddTwoDisplays();
    displays.fake.listable = false;
    const sysDisplaySelection_t selected = Sys_SelectDisplay(true);
    EXPECT_EQ(selected.display, 100u);
    EXPECT_EQ(selected.index, -1);
    EXPECT_EQ(host.common.printed, "SDL3: could not enumerate displays; falling back to primary display.\n");
}

TEST_F(DisplayTest, PreferredDisplayIsTheNamedOneOrThePrimary) {
    AddTwoDisplays();
    r_screen.SetInteger(1);
    EXPECT_EQ(Sys_PreferredDisplay(), 101u);
    r_screen.SetInteger(-1);
    EXPECT_EQ(Sys_PreferredDisplay(), 100u);
    displays.fake.primary = 0;
    EXPECT_EQ(Sys_PreferredDisplay(), 100u);
}

TEST_F(DisplayTest, DesktopSizeCacheTakesTheSelectedDesktopModeOrADefault) {
    AddTwoDisplays();
    r_screen.SetInteger(1);
    Sys_RefreshDesktopSize();
    int width = 0;
    int height = 0;
    ASSERT_TRUE(Sys_GetDesktopSize(width, height));
    EXPECT_EQ(width, 2560);
    EXPECT_EQ(height, 1440);

    displays.fake.Find(101)->desktop.reset();
    Sys_RefreshDesktopSize();
    ASSERT_TRUE(Sys_GetDesktopSize(width, height));
    EXPECT_EQ(width, 1920);
    EXPECT_EQ(height, 1080);
}

TEST(DisplayModeText, DescribesModesWithAndWithoutRefreshFraction) {
    char text[SYS_MODE_DESCRIPTION];
    const sysDisplayMode_t exact = FakeDisplays::Mode(1920, 1080, 59.94f, 60000, 1001);
    Sys_DescribeDisplayMode(&exact, text, sizeof(text));
    EXPECT_STREQ(text, "1920x1080 @ 59.94 Hz (60000/1001) pd=1.00");

    const sysDisplayMode_t noNumerator = FakeDisplays::Mode(2560, 1440, 144.0f, 0, 1, 2.0f);
    Sys_DescribeDisplayMode(&noNumerator, text, sizeof(text));
    EXPECT_STREQ(text, "2560x1440 @ 144.00 Hz pd=2.00");

    const sysDisplayMode_t empty = FakeDisplays::Mode(0, 1080, 60.0f);
    Sys_DescribeDisplayMode(&empty, text, sizeof(text));
    EXPECT_STREQ(text, "unavailable");
    Sys_DescribeDisplayMode(nullptr, text, sizeof(text));
    EXPECT_STREQ(text, "unavailable");

    // No room: nothing is written.
    text[0] = 'x';
    Sys_DescribeDisplayMode(&exact, text, 0);
    EXPECT_EQ(text[0], 'x');
    Sys_DescribeDisplayMode(&exact, nullptr, 96);
}

TEST(DisplayNames, EventsAndOrientationsHaveTheirNames) {
    const std::pair<int, const char*> events[] = {
        {SYS_DISPLAY_ORIENTATION, "orientation changed"},
        {SYS_DISPLAY_ADDED, "added"},
        {SYS_DISPLAY_REMOVED, "removed"},
        {SYS_DISPLAY_MOVED, "moved"},
        {SYS_DISPLAY_DESKTOP_MODE_CHANGED, "desktop mode changed"},
        {SYS_DISPLAY_CURRENT_MODE_CHANGED, "current mode changed"},
        {SYS_DISPLAY_CONTENT_SCALE_CHANGED, "content scale changed"},
        {SYS_DISPLAY_USABLE_BOUNDS_CHANGED, "usable bounds changed"},
        {99, "state changed"},
        {-1, "state changed"},
    };
    for (const auto& [event, name] : events) {
        EXPECT_STREQ(Sys_DisplayEventName(event), name) << event;
    }
    const std::pair<int, const char*> orientations[] = {
        {SYS_ORIENTATION_LANDSCAPE, "landscape"}, {SYS_ORIENTATION_LANDSCAPE_FLIPPED, "landscape-flipped"},
        {SYS_ORIENTATION_PORTRAIT, "portrait"},   {SYS_ORIENTATION_PORTRAIT_FLIPPED, "portrait-flipped"},
        {SYS_ORIENTATION_UNKNOWN, "unknown"},     {17, "unknown"},
    };
    for (const auto& [orientation, name] : orientations) {
        EXPECT_STREQ(Sys_OrientationName(orientation), name) << orientation;
    }
}

TEST(DisplayChanges, TheCounterCountsEveryChange) {
    const uint32_t before = Sys_GetDisplayChangeCount();
    Sys_CountDisplayChange();
    Sys_CountDisplayChange();
    EXPECT_EQ(Sys_GetDisplayChangeCount(), before + 2);
}

TEST_F(DisplayTest, PrintDisplaysListsEveryDisplayWithItsModes) {
    AddTwoDisplays();
    FakeDisplays::Display& third = displays.fake.Add(nullptr, std::nullopt);
    third.natural = SYS_ORIENTATION_PORTRAIT;
    third.current = SYS_ORIENTATION_PORTRAIT_FLIPPED;
    Sys_PrintDisplays();
    EXPECT_EQ(
        host.common.printed,
        "SDL3: detected 3 display(s):\n"
        "  [0] * Left (1920x1080 @ 0,0, contentScale 1.00, orientation landscape/landscape, desktop "
        "1920x1080 "
        "@ 60.00 Hz (60000/1000) pd=1.00, current 1920x1080 @ 60.00 Hz (60000/1000) pd=1.00)\n"
        "  [1] Right (2560x1440 @ 1920,0, contentScale 1.50, orientation landscape/landscape, desktop "
        "2560x1440 @ 143.91 Hz pd=1.00, current 2560x1440 @ 143.91 Hz pd=1.00)\n"
        "  [2] <unnamed> (bounds unavailable: no bounds for this display, contentScale 1.00, orientation "
        "portrait/portrait-flipped, desktop unavailable, current unavailable)\n");
}

TEST_F(DisplayTest, PrintDisplaysReportsAMissingList) {
    Sys_SetVideoError("none attached");
    Sys_PrintDisplays();
    EXPECT_EQ(host.common.printed, "SDL3: no displays detected (none attached)\n");
    host.common.Clear();
    displays.fake.listable = false;
    Sys_PrintDisplays();
    EXPECT_EQ(host.common.printed, "SDL3: no displays detected (display list unavailable)\n");
}

TEST_F(DisplayTest, ListDisplaysEndsWithTheSelection) {
    AddTwoDisplays();
    r_screen.SetInteger(1);
    Sys_ListDisplays_f(nuCmdArgs("listDisplays", false));
    const std::string last = "SDL3: r_screen = 1, selected display = 1 (Right)\n";
    ASSERT_GE(host.common.printed.size(), last.size());
    EXPECT_EQ(host.common.printed.substr(host.common.printed.size() - last.size()), last);

    host.common.Clear();
    displays.fake.listable = false;
    displays.fake.primary = 0;
    Sys_ListDisplays_f(nuCmdArgs("listDisplays", false));
    EXPECT_EQ(host.common.printed, "SDL3: no displays detected (display list unavailable)\n"
                                   "SDL3: r_screen = 1, selected display = -1 (<unnamed>)\n");
}

TEST_F(DisplayTest, ListDisplayModesTakesAnIndexOnlyWhenItNamesADisplay) {
    AddTwoDisplays();
    displays.fake.Find(100)->modes = std::vector<sysDisplayMode_t>{FakeDisplays::Mode(1920, 1080, 60.0f)};
    displays.fake.Find(101)->modes =
        std::vector<sysDisplayMode_t>{FakeDisplays::Mode(2560, 1440, 144.0f), FakeDisplays::Mode(0, 0, 0.0f),
                                      FakeDisplays::Mode(1280, 720, 60.0f)};
    const std::string first = "SDL3: fullscreen modes for display 0 (Left, contentScale 1.00):\n"
                              "  [0] 1920x1080 @ 60.00 Hz pd=1.00\n";
    // Skipped modes keep their positions.
    const std::string second = "SDL3: fullscreen modes for display 1 (Right, contentScale 1.50):\n"
                               "  [0] 2560x1440 @ 144.00 Hz pd=1.00\n"
                               "  [2] 1280x720 @ 60.00 Hz pd=1.00\n";
    const std::pair<const char*, std::string> cases[] = {
        {"listDisplayModes", first},    {"listDisplayModes abc", first}, {"listDisplayModes 9", first},
        {"listDisplayModes -1", first}, {"listDisplayModes 1", second},
    };
    for (const auto& [line, expected] : cases) {
        host.common.Clear();
        Sys_ListDisplayModes_f(nuCmdArgs(line, true));
        EXPECT_EQ(host.common.printed, expected) << line;
    }
}

TEST_F(DisplayTest, ListDisplayModesReportsWhatIsMissing) {
    AddTwoDisplays();
    displays.fake.Find(100)->modes.reset();
    Sys_ListDisplayModes_f(nuCmdArgs("listDisplayModes", true));
    EXPECT_EQ(host.common.printed,
              "SDL3: no fullscreen modes reported for display 0 (Left): mode list unavailable\n");

    // Without a list the primary display is listed with index -1; without any display
    // there is nothing to list.
    host.common.Clear();
    displays.fake.listable = false;
    Sys_ListDisplayModes_f(nuCmdArgs("listDisplayModes 1", true));
    EXPECT_EQ(host.common.printed,
              "SDL3: could not enumerate displays; falling back to primary display.\n"
              "SDL3: no fullscreen modes reported for display -1 (Left): mode list unavailable\n");

    host.common.Clear();
    displays.fake.primary = 0;
    Sys_ListDisplayModes_f(nuCmdArgs("listDisplayModes", true));
    EXPECT_EQ(host.common.printed, "SDL3: could not enumerate displays; falling back to primary display.\n"
                                   "SDL3: no valid display found for mode listing.\n");
}

} // namespace
