// The window development commands on a real window.

#include "platform/video/WindowDevCommands.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "WindowFixture.h"
#include "corelib/CmdArgs.h"

namespace {

void Command(void (*handler)(const nuCmdArgs&), const char* line) {
    handler(nuCmdArgs(line, true));
}

// Reads the two flags of a line of the given printf form (two %d), and checks that the
// line is exactly that form with those values.
bool ReadFlags(const std::string& text, const char* form, int& first, int& second) {
    if (std::sscanf(text.c_str(), form, &first, &second) != 2 || (first != 0 && first != 1) ||
        (second != 0 && second != 1)) {
        return false;
    }
    char rebuilt[128];
    std::snprintf(rebuilt, sizeof(rebuilt), form, first, second);
    return text == rebuilt;
}

TEST_F(WindowTest, MinimizeTestReportsTheWindowAfterwards) {
    Command(Sys_WindowMinimizeTest_f, "windowMinimizeTest");
    EXPECT_EQ(host.common.printed, "windowMinimizeTest: no game window\n");

    host.common.Clear();
    ShowWindow();
    Command(Sys_WindowMinimizeTest_f, "windowMinimizeTest");
    // The window manager decides whether a window minimizes (a bare X server has none);
    // the report must agree with itself either way.
    int minimized = -1;
    int shown = -1;
    ASSERT_TRUE(
        ReadFlags(host.common.printed, "windowMinimizeTest: minimized=%d shown=%d\n", minimized, shown))
        << host.common.printed;
    EXPECT_NE(minimized, shown);
}

TEST_F(WindowTest, FocusTestReportFormOnlyNamesTheNativeWindow) {
    ShowWindow();
    Sys_RefreshNativeHandles(nullptr);
    char expected[64];
    std::snprintf(expected, sizeof(expected), "windowFocusTest: nativeWindow=%p\n", Sys_CachedNativeWindow());
    Command(Sys_WindowFocusTest_f, "windowFocusTest report");
    EXPECT_EQ(host.common.printed, expected);

    host.common.Clear();
    Command(Sys_WindowFocusTest_f, "windowFocusTest");
    const std::string text = host.common.printed;
    ASSERT_EQ(text.rfind(expected, 0), 0u) << text;
    int accepted = -1;
    int focused = -1;
    EXPECT_TRUE(ReadFlags(text.substr(std::strlen(expected)),
                          "windowFocusTest: requestAccepted=%d focused=%d\n", accepted, focused))
        << text;
    EXPECT_EQ(accepted, 1);
}

TEST_F(WindowTest, FocusTestRefusesOtherArgumentsAndUnsuitableWindows) {
    ShowWindow();
    const char* requirement = "windowFocusTest: requires an existing visible windowed game window\n";
    for (const char* line : {"windowFocusTest Report", "windowFocusTest report now", "windowFocusTest x"}) {
        host.common.Clear();
        Command(Sys_WindowFocusTest_f, line);
        EXPECT_EQ(host.common.printed, requirement) << line;
    }

    windowParms_t fullscreen = Parms();
    fullscreen.fullscreen = true;
    ASSERT_TRUE(Sys_ApplyWindowParms(&fullscreen));
    host.common.Clear();
    Command(Sys_WindowFocusTest_f, "windowFocusTest report");
    EXPECT_EQ(host.common.printed, "windowFocusTest: hidden, minimized or fullscreen window refused\n");

    windowParms_t hidden = Parms();
    hidden.hidden = true;
    ASSERT_TRUE(Sys_ApplyWindowParms(&hidden));
    host.common.Clear();
    Command(Sys_WindowFocusTest_f, "windowFocusTest");
    EXPECT_EQ(host.common.printed, "windowFocusTest: hidden, minimized or fullscreen window refused\n");
}

TEST_F(WindowTest, LowMemoryNoticeTakesTheOperatingSystemsRoad) {
    Sys_ClearLifecycleFlags();
    Command(Sys_TestLowMemoryNotice_f, "testLowMemoryNotice");
    EXPECT_EQ(host.common.printed, "testLowMemoryNotice: low-memory event pushed\n");
    // The lifecycle watch saw it on its way into SDL's queue.
    EXPECT_EQ(Sys_GetLifecycleFlags(), SYS_LIFECYCLE_LOW_MEMORY);
}

} // namespace
