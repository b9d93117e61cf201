// Web links: the bounded URL check, and the hand-over to a real opener program (a script
// standing in for xdg-open) that records the argument vector it received.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "PlatformTestUtil.h"
#include "TestHost.h"
#include "engine/WebUrl.h"
#include "platform/system/OpenUrl.h"

TEST(WebUrl, BoundedWebUrls) {
    const struct {
        std::string url;
        bool valid;
    } cases[] = {
        {"https://example.com", true},
        {"HTTPS://EXAMPLE.COM:65535/path?q=1#top", true},
        {"http://a.b-c.example/x", true},
        {"https://example.com:65536/", false},
        {"https://example.com:", false},
        {"https://example.com:12a", false},
        {"ftp://example.com/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"https://user@example.com/", false},
        {"https://example.com/a b", false},
        {"https://example.com/%41", true}, // "%" is refused only in the host
        {"https://ex%41mple.com/", false},
        {"https://example.com/\"", false},
        {"https://example.com/a|b", false},
        {"https://example.com/\x7f", false},
        {"https://example.com/\xc3\xa9", true},
        {"https://", false},
        {"https:///path", false},
        {"https://-bad.example/", false},
        {"https://bad-.example/", false},
        {"https://a..b/", false},
        {"https://" + std::string(64, 'a') + ".example/", false},
        {"https://" + std::string(63, 'a') + ".example/", true},
        {"https://192.168.1.20:8080/", true},
        {"https://256.1.1.1/", false},
        {"https://1.2.3/", false},
        {"https://1234.1.1.1/", false},
        {"https://[::1]:27960/", true},
        {"https://[2001:db8::8a2e:370:7334]/", true},
        {"https://[::ffff:192.0.2.1]/", true},
        {"https://[1:2:3:4:5:6:7:8]", true},
        {"https://[1:2:3:4:5:6:7:8:9]", false},
        {"https://[1:2:3]", false},
        {"https://[1::2::3]", false},
        {"https://[12345::1]", false},
        {"https://[::1", false},
        {"https://[::1]x", false},
        {"https://[fe80::1%25eth0]/", false},
        {"https://a:1:2/", false},
        {"https://a[b]/", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Com_IsBoundedWebUrl(c.url.c_str()), c.valid) << c.url;
    }
    EXPECT_FALSE(Com_IsBoundedWebUrl(nullptr));

    // 4095 bytes pass, 4096 do not.
    const std::string prefix = "https://example.com/";
    EXPECT_TRUE(Com_IsBoundedWebUrl((prefix + std::string(4095 - prefix.size(), 'x')).c_str()));
    EXPECT_FALSE(Com_IsBoundedWebUrl((prefix + std::string(4096 - prefix.size(), 'x')).c_str()));
}

namespace {

// A script in a temporary folder stands in for xdg-open and writes its arguments, one a
// line, to a file.
class OpenUrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        script = folder / "opener.sh";
        output = folder / "arguments.txt";
        WriteTextFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + output +
                                  ".part\"\nmv \"" + output + ".part\" \"" + output + "\"\n");
        chmod(script.c_str(), 0755);
        Sys_SetUrlOpener(script.c_str());
        Sys_ClearUrlExitSequence();
    }
    void TearDown() override {
        Sys_SetUrlOpener(nullptr);
        Sys_ClearUrlExitSequence();
    }

    // The arguments the opener wrote, once it has run (empty when it never did).
    std::string WaitForArguments() {
        for (int i = 0; i < 1000 && !std::filesystem::exists(output); i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::string text = ReadTextFile(output);
        std::filesystem::remove(output);
        return text;
    }

    TempFolder folder;
    std::string script;
    std::string output;
    TestHost host;
};

} // namespace

TEST_F(OpenUrlTest, TheUrlIsOneArgumentOfTheOpener) {
    const char* url = "https://example.com/$(touch$IFS'pwned');id&x='1'";
    Sys_OpenURL(url, false);
    EXPECT_EQ(host.common.printed, std::string("Open URL: ") + url + "\n");
    EXPECT_EQ(WaitForArguments(), std::string(url) + "\n");
    EXPECT_FALSE(std::filesystem::exists("pwned"));
    EXPECT_TRUE(host.cmds.buffered.empty());
}

TEST_F(OpenUrlTest, RejectedUrlsNeverReachTheOpener) {
    for (const char* url : {"ftp://example.com/", "https://a@b/", "https://example.com/a b", "", "x"}) {
        host.common.Clear();
        Sys_OpenURL(url, true);
        EXPECT_EQ(host.common.printed,
                  "OpenURL rejected: expected a bounded HTTP or HTTPS URL with a host\n");
    }
    Sys_OpenURL(nullptr, false);
    EXPECT_TRUE(host.cmds.buffered.empty());
    EXPECT_FALSE(std::filesystem::exists(output));
}

TEST_F(OpenUrlTest, QuitAfterOpeningIgnoresLaterRequests) {
    host.common.developer = true;
    Sys_OpenURL("https://example.com/first", true);
    EXPECT_EQ(WaitForArguments(), "https://example.com/first\n");
    ASSERT_EQ(host.cmds.buffered.size(), 1u);
    EXPECT_EQ(host.cmds.buffered[0].first, CMD_EXEC_APPEND);
    EXPECT_EQ(host.cmds.buffered[0].second, "quit\n");

    host.common.Clear();
    Sys_OpenURL("https://example.com/second", true);
    EXPECT_EQ(host.common.printed, "^1OpenURL: already in an exit sequence, ignoring request\n");
    EXPECT_EQ(host.cmds.buffered.size(), 1u);
}

TEST_F(OpenUrlTest, MissingOpenerIsReported) {
    Sys_SetUrlOpener((folder / "no-such-opener").c_str());
    Sys_OpenURL("https://example.com/", true);
    EXPECT_EQ(host.common.printed, "Open URL: https://example.com/\nOpenURL failed after validation\n");
    EXPECT_TRUE(host.cmds.buffered.empty());
}
