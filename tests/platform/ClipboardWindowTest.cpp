// The clipboard on a real (virtual) X display, in round trips with xclip as the other
// program: what we put on the clipboard another client reads, and what another client
// offers we read, checked or plain.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "WindowFixture.h"
#include "corelib/Heap.h"
#include "platform/Clipboard.h"
#include "platform/SDLVideo.h"

extern char** environ;

namespace {

// Long enough for a loaded machine; only reached when something hangs.
constexpr auto PATIENCE = std::chrono::seconds(30);

// A child program with its standard input on a pipe, and its output on one when asked
// (else both its outputs go to /dev/null).
struct child_t {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
};

child_t Spawn(const std::vector<std::string>& args, bool readOutput) {
    child_t child;
    int in[2];
    int out[2] = {-1, -1};
    if (pipe2(in, O_CLOEXEC) != 0 || (readOutput && pipe2(out, O_CLOEXEC) != 0)) {
        ADD_FAILURE() << "pipe";
        return child;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    if (readOutput) {
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    } else {
        // xclip -quiet still reports every request it serves, on standard error.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    if (readOutput) {
        close(out[1]);
    }
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << args[0] << " (is the xclip package installed?)";
        close(in[1]);
        if (readOutput) {
            close(out[0]);
        }
        child.pid = -1;
        return child;
    }
    child.input = in[1];
    child.output = readOutput ? out[0] : -1;
    return child;
}

int Reap(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What another program reads from the clipboard. SDL answers its request from our event
// loop, so the events are pumped while it runs.
std::string ReadWithXclip() {
    child_t child = Spawn({"xclip", "-selection", "clipboard", "-o"}, true);
    if (child.pid < 0) {
        return "";
    }
    close(child.input);
    std::string output;
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    for (;;) {
        SDL_PumpEvents();
        pollfd readable = {child.output, POLLIN, 0};
        if (poll(&readable, 1, 5) > 0) {
            char buffer[8192];
            const ssize_t n = read(child.output, buffer, sizeof(buffer));
            if (n <= 0) {
                break;
            }
            output.append(buffer, static_cast<size_t>(n));
        }
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "xclip -o did not finish";
            kill(child.pid, SIGKILL);
            break;
        }
    }
    close(child.output);
    EXPECT_EQ(Reap(child.pid), 0) << "xclip -o";
    return output;
}

class ClipboardWindowTest : public WindowTest {
protected:
    void TearDown() override {
        StopOffer();
        WindowTest::TearDown();
    }

    // Another program takes the clipboard with these bytes and serves them until the test
    // ends; answers once our reads see them.
    void OfferWithXclip(const std::string& bytes) {
        StopOffer();
        nuStr error;
        ASSERT_TRUE(Sys_SetClipboardText("before the offer", error)) << error.c_str();
        offer = Spawn({"xclip", "-selection", "clipboard", "-i", "-quiet"}, false);
        ASSERT_GE(offer.pid, 0);
        ASSERT_EQ(write(offer.input, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(offer.input);
        offer.input = -1;
        // Until xclip owns the clipboard, the plain read sees our own text.
        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        for (;;) {
            char* seen = Sys_ReadClipboardText();
            const bool ours = seen != nullptr && std::string(seen) == "before the offer";
            Mem_Free(seen);
            if (!ours) {
                return;
            }
            ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "xclip did not take the clipboard";
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    void StopOffer() {
        if (offer.pid > 0) {
            kill(offer.pid, SIGTERM);
            Reap(offer.pid);
            offer.pid = -1;
        }
    }

    // The plain read as a string; "(null)" for no block.
    static std::string PlainRead() {
        char* block = Sys_ReadClipboardText();
        const std::string text = block != nullptr ? block : "(null)";
        Mem_Free(block);
        return text;
    }

    static std::string CheckedRead(bool expectSuccess = true) {
        nuStr text("untouched");
        nuStr error("stale");
        EXPECT_EQ(Sys_GetClipboardText(text, error), expectSuccess) << error.c_str();
        return expectSuccess ? std::string(text.c_str()) : std::string(error.c_str());
    }

    child_t offer;
};

// 65536 bytes of two-byte scalars: exactly the transport limit.
std::string LimitText() {
    std::string text;
    for (int i = 0; i < 32768; i++) {
        text += "\xc3\xa9";
    }
    return text;
}

TEST_F(ClipboardWindowTest, WhatWePutOnTheClipboardWeReadBack) {
    nuStr error("stale");
    ASSERT_TRUE(Sys_SetClipboardText("first line\nsecond line", error)) << error.c_str();
    EXPECT_STREQ(error.c_str(), "");
    EXPECT_EQ(CheckedRead(), "first line\nsecond line");

    // The plain read keeps the first line, and the breaks before it.
    const struct {
        const char* written;
        const char* read;
    } cases[] = {
        {"first line\nsecond line", "first line"},
        {"one\rtwo", "one"},
        {"one\btwo\n", "one"},
        {"\n\r\nafter blank lines\nmore", "\n\r\nafter blank lines"},
        {"\n\n", "\n\n"},
        {"", "(null)"},
    };
    for (const auto& c : cases) {
        Sys_WriteClipboardText(c.written);
        EXPECT_EQ(PlainRead(), c.read) << c.written;
        EXPECT_EQ(CheckedRead(), c.written) << "the checked read is whole";
    }
    Sys_WriteClipboardText(nullptr); // nothing happens
    EXPECT_EQ(CheckedRead(), "");

    // A null text clears the clipboard.
    ASSERT_TRUE(Sys_SetClipboardText("something", error));
    ASSERT_TRUE(Sys_SetClipboardText(nullptr, error));
    EXPECT_EQ(CheckedRead(), "");
}

TEST_F(ClipboardWindowTest, AnotherProgramReadsWhatWePut) {
    nuStr error;
    const std::string text = "Gr\xc3\xbc\xc3\x9f"
                             "e, \xe4\xb8\x96\xe7\x95\x8c \xf0\x9f\x98\x80\nline two";
    ASSERT_TRUE(Sys_SetClipboardText(text.c_str(), error)) << error.c_str();
    EXPECT_EQ(ReadWithXclip(), text);

    Sys_WriteClipboardText("written plainly");
    EXPECT_EQ(ReadWithXclip(), "written plainly");

    const std::string limit = LimitText();
    ASSERT_TRUE(Sys_SetClipboardText(limit.c_str(), error)) << error.c_str();
    EXPECT_EQ(ReadWithXclip(), limit);
}

TEST_F(ClipboardWindowTest, WeReadWhatAnotherProgramOffers) {
    const std::string text = "Gr\xc3\xbc\xc3\x9f"
                             "e aus xclip\nzweite Zeile";
    OfferWithXclip(text);
    EXPECT_EQ(CheckedRead(), text);
    EXPECT_EQ(PlainRead(), "Gr\xc3\xbc\xc3\x9f"
                           "e aus xclip");

    const std::string limit = LimitText();
    OfferWithXclip(limit);
    EXPECT_EQ(CheckedRead(), limit);
}

TEST_F(ClipboardWindowTest, TheCheckedFormsRefuseTextOutsideTheTransportRule) {
    // What another program offers: the checked read refuses it, the plain read passes the
    // bytes on as they are.
    const std::string tooLong = LimitText() + "x";
    const struct {
        std::string offered;
        const char* error;
    } offers[] = {
        {tooLong, "Clipboard exceeds the UTF-8 transport limit"},
        {"caf\xc3(", "Text is not NUL-free scalar UTF-8"},
        {"\xed\xa0\x80 surrogate", "Text is not NUL-free scalar UTF-8"},
    };
    for (const auto& o : offers) {
        OfferWithXclip(o.offered);
        EXPECT_EQ(CheckedRead(false), o.error);
        EXPECT_EQ(PlainRead(), o.offered);
    }

    // What we are asked to put there: refused, and the clipboard keeps what it had.
    nuStr error;
    ASSERT_TRUE(Sys_SetClipboardText("kept", error));
    const struct {
        std::string text;
        const char* error;
    } refusals[] = {
        {tooLong, "Text exceeds the UTF-8 transport limit"},
        {"\xc0\xaf overlong", "Text is not NUL-free scalar UTF-8"},
        {"\xf4\x90\x80\x80 above U+10FFFF", "Text is not NUL-free scalar UTF-8"},
    };
    for (const auto& r : refusals) {
        EXPECT_FALSE(Sys_SetClipboardText(r.text.c_str(), error));
        EXPECT_STREQ(error.c_str(), r.error);
    }
    EXPECT_EQ(CheckedRead(), "kept");
}

TEST_F(ClipboardWindowTest, OtherThreadsAreRefusedAndTouchNothing) {
    nuStr error;
    ASSERT_TRUE(Sys_SetClipboardText("main thread", error));
    bool got = true;
    bool set = true;
    std::string gotText;
    std::string gotError;
    std::string setError;
    char* block = reinterpret_cast<char*>(1);
    std::thread other([&] {
        nuStr text("untouched");
        nuStr otherError;
        got = Sys_GetClipboardText(text, otherError);
        gotText = text.c_str();
        gotError = otherError.c_str();
        set = Sys_SetClipboardText("other thread", otherError);
        setError = otherError.c_str();
        block = Sys_ReadClipboardText();
        Sys_WriteClipboardText("other thread");
    });
    other.join();
    EXPECT_FALSE(got);
    EXPECT_EQ(gotText, "untouched");
    EXPECT_EQ(gotError, "Clipboard access requires the SDL main thread");
    EXPECT_FALSE(set);
    EXPECT_EQ(setError, "Clipboard access requires the SDL main thread");
    EXPECT_EQ(block, nullptr);
    EXPECT_EQ(CheckedRead(), "main thread");
}

TEST_F(ClipboardWindowTest, WithoutVideoSDLsRefusalIsPassedOn) {
    Sys_ShutdownVideo();
    const std::string readError = CheckedRead(false);
    EXPECT_EQ(readError.rfind("SDL clipboard read failed: ", 0), 0u) << readError;
    EXPECT_GT(readError.size(), std::string("SDL clipboard read failed: ").size());
    nuStr error;
    EXPECT_FALSE(Sys_SetClipboardText("no video", error));
    EXPECT_EQ(std::string(error.c_str()).rfind("SDL clipboard write failed: ", 0), 0u) << error.c_str();
    EXPECT_EQ(PlainRead(), "(null)");
    Sys_WriteClipboardText("no video"); // silently nothing

    // The clipboard went with the connection; a new bring-up finds it empty.
    ASSERT_TRUE(Sys_InitVideo());
    EXPECT_EQ(CheckedRead(), "");
    EXPECT_EQ(PlainRead(), "(null)");
}

} // namespace
