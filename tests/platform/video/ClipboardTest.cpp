// The failure text of the clipboard operations. The clipboard itself needs SDL video on a
// display: ClipboardWindowTest.cpp takes it through real round trips.

#include <gtest/gtest.h>

#include <string>

#include "TestHost.h"
#include "platform/video/Clipboard.h"

TEST(Clipboard, SdlFailuresNameTheOperationAndAtMost512BytesOfSDLsText) {
    TestHost host;
    const std::string long600(600, 'e');
    // A two-byte sequence that straddles the cut, then one that ends on it.
    const std::string straddling = std::string(511, 'e') + "\xc3\xa9 tail";
    const std::string ending = std::string(510, 'e') + "\xc3\xa9 tail";
    const struct {
        const char* prefix;
        const char* sdlError;
        std::string expected;
    } cases[] = {
        {"SDL clipboard read failed", "Selection timeout", "SDL clipboard read failed: Selection timeout"},
        {"SDL clipboard write failed", "", "SDL clipboard write failed"},
        {"SDL clipboard write failed", nullptr, "SDL clipboard write failed"},
        {nullptr, "no prefix", ": no prefix"},
        {"p", long600.c_str(), "p: " + long600.substr(0, 512)},
        {"p", straddling.c_str(), "p: " + straddling.substr(0, 511)},
        {"p", ending.c_str(), "p: " + ending.substr(0, 512)},
    };
    for (const auto& c : cases) {
        nuStr output("stale");
        EXPECT_FALSE(Sys_FormatSdlFailure(output, c.prefix, c.sdlError));
        EXPECT_EQ(output.c_str(), c.expected) << (c.sdlError != nullptr ? c.sdlError : "(null)");
    }
}
