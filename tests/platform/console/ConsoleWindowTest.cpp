// The developer console window's state: visibility, its bounded texts and the input line.

#include <gtest/gtest.h>

#include <string>

#include "TestHost.h"
#include "platform/console/ConsoleWindow.h"

namespace {

class ConsoleWindowTest : public ::testing::Test {
protected:
    void SetUp() override { Sys_CreateConsoleWindow(); }
    void TearDown() override { Sys_DestroyConsoleWindow(); }
    TestHost host;
};

} // namespace

TEST_F(ConsoleWindowTest, StartsHiddenAndTakesTheThreeLevels) {
    EXPECT_TRUE(Sys_GetConsoleWindowState().exists);
    EXPECT_EQ(Sys_GetConsoleWindowState().visLevel, 0);
    for (int level : {1, 2, 0}) {
        Sys_ShowConsole(level, level == 1);
        EXPECT_EQ(Sys_GetConsoleWindowState().visLevel, level);
        EXPECT_EQ(Sys_GetConsoleWindowState().quitOnClose, level == 1);
    }
    Sys_ShowConsole(3, true);
    EXPECT_EQ(host.common.printed, "Invalid visLevel 3 sent to Sys_ShowConsole");
    EXPECT_EQ(Sys_GetConsoleWindowState().visLevel, 0);
    EXPECT_FALSE(Sys_GetConsoleWindowState().quitOnClose);

    Sys_DestroyConsoleWindow();
    EXPECT_FALSE(Sys_GetConsoleWindowState().exists);
    Sys_DestroyConsoleWindow(); // safe without a window
}

TEST_F(ConsoleWindowTest, TextsAreBounded) {
    const std::string block(1000, 'x');
    for (int i = 0; i < 70; i++) {
        Sys_ConsoleAppendText(block.c_str());
    }
    Sys_ConsoleAppendText("end");
    const std::string text = Sys_GetConsoleWindowState().text;
    EXPECT_EQ(text.size(), static_cast<size_t>(SYS_CONSOLE_TEXT_LIMIT));
    EXPECT_EQ(text.substr(text.size() - 4), "xend") << "the oldest text goes first";

    Sys_SetConsoleErrorText(std::string(600, 'e').c_str());
    EXPECT_EQ(Sys_GetConsoleWindowState().errorText, std::string(511, 'e'));
    EXPECT_FALSE(Sys_CanUseErrorConsole()) << "nobody could see it";
}

TEST_F(ConsoleWindowTest, AFinishedLineIsTakenOnce) {
    EXPECT_EQ(Sys_TakeConsoleInput(), nullptr);
    Sys_ConsoleSubmitInput(std::string(700, 'c').c_str());
    const char* line = Sys_TakeConsoleInput();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(line), std::string(SYS_CONSOLE_LINE - 1, 'c'));
    EXPECT_EQ(Sys_TakeConsoleInput(), nullptr);
}

TEST_F(ConsoleWindowTest, AnOwnerWindowShowsTheConsoleWindowAndNoneDetachesIt) {
    int owner = 0;
    Sys_SetConsoleParent(&owner);
    EXPECT_EQ(Sys_GetConsoleWindowState().parent, &owner);
    EXPECT_EQ(Sys_GetConsoleWindowState().visLevel, 1);

    Sys_ShowConsole(0, false);
    Sys_SetConsoleParent(nullptr);
    EXPECT_EQ(Sys_GetConsoleWindowState().parent, nullptr);
    EXPECT_EQ(Sys_GetConsoleWindowState().visLevel, 0);

    // Without a console window there is nothing to own.
    Sys_DestroyConsoleWindow();
    Sys_SetConsoleParent(&owner);
    EXPECT_EQ(Sys_GetConsoleWindowState().parent, nullptr);
    EXPECT_FALSE(Sys_GetConsoleWindowState().exists);
}
