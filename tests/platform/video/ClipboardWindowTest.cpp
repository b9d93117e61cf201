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
#include "XClipboardPeer.h"
#include "corelib/Heap.h"
#include "platform/video/Clipboard.h"
#include "platform/video/SDLVideo.h"

extern char** environ;

namespace {

// Long enough for a loaded machine; only reached when something hangs.
constexpr auto PATIENCE = std::chrono::seconds(30);

// A child program with its standard input on a pipe and one of its outputs on another;
// its standard output goes to /dev/null when its errors are read.
struct child_t {
    pid_t pid = -1;
    int input = -1;
    int output = -1;
};

child_t Spawn(const std::vector<std::string>& args, int readStream) {
    child_t child;
    int in[2];
    int out[2];
    if (pipe2(in, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        return child;
    }
    if (pipe2(out, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "pipe";
        close(in[0]);
        close(in[1]);
        return child;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], readStream);
    if (readStream == STDERR_FILENO) {
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    }
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    const int spawned = posix_spawnp(&child.pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(in[0]);
    close(out[1]);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot start " << args[0] << " (is the xclip package installed?)";
        close(in[1]);
        close(out[0]);
        child.pid = -1;
        return child;
    }
    child.input = in[1];
    child.output = out[0];
    return child;
}

// Compares texts too long to print: on a difference it tells the sizes and where they part.
testing::AssertionResult Same(const std::string& actual, const std::string& expected) {
    if (actual == expected) {
        return testing::AssertionSuccess();
    }
    size_t at = 0;
    while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
        at++;
    }
    return testing::AssertionFailure()
           << "sizes " << actual.size() << " and " << expected.size() << ", first difference at byte " << at
           << ": " << testing::PrintToString(actual.substr(at, 16)) << " for "
           << testing::PrintToString(expected.substr(at, 16));
}

int Reap(pid_t pid) {
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// What another program reads from the clipboard. SDL answers its request from our event
// loop, so the events are pumped while it runs.
std::string ReadWithXclip() {
    child_t child = Spawn({"xclip", "-selection", "clipboard", "-o"}, STDOUT_FILENO);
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
    // An xclip that ends early must fail the test, not end it through SIGPIPE.
    void SetUp() override {
        struct sigaction ignore = {};
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGPIPE, &ignore, &savedPipeAction);
        WindowTest::SetUp();
    }

    void TearDown() override {
        sigaction(SIGPIPE, &savedPipeAction, nullptr);
        StopOffer();
        WindowTest::TearDown();
    }

    // Another program takes the clipboard with these bytes and serves them until the test
    // ends. xclip -quiet says on standard error when it owns the clipboard, and then once
    // for every request it serves; its errors stay open until it is stopped.
    void OfferWithXclip(const std::string& bytes) {
        StopOffer();
        nuStr error;
        ASSERT_TRUE(Sys_SetClipboardText("before the offer", error)) << error.c_str();
        offer = Spawn({"xclip", "-selection", "clipboard", "-i", "-quiet"}, STDERR_FILENO);
        ASSERT_GE(offer.pid, 0);
        offerSaid.clear();
        ASSERT_EQ(write(offer.input, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()))
            << OfferState();
        close(offer.input);
        offer.input = -1;
        const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
        while (offerSaid.find("Waiting for selection requests") == std::string::npos) {
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "xclip did not take the clipboard: " << OfferState();
            pollfd readable = {offer.output, POLLIN, 0};
            if (poll(&readable, 1, 50) > 0) {
                char buffer[512];
                const ssize_t n = read(offer.output, buffer, sizeof(buffer));
                ASSERT_GT(n, 0) << "xclip ended early: " << OfferState();
                offerSaid.append(buffer, static_cast<size_t>(n));
            }
        }
        // It says so as it sends its claim to the server: until the claim arrives, our
        // reads still see our own text.
        for (;;) {
            char* seen = Sys_ReadClipboardText();
            const bool ours = seen != nullptr && std::string(seen) == "before the offer";
            Mem_Free(seen);
            if (!ours) {
                break;
            }
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the clipboard stayed ours: " << OfferState();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    std::string OfferState() {
        int status = 0;
        std::string state = "it still runs";
        if (offer.pid > 0 && waitpid(offer.pid, &status, WNOHANG) == offer.pid) {
            state = "it ended with status " + std::to_string(status);
            offer.pid = -1;
        }
        return state + ", having said: " + offerSaid;
    }

    void StopOffer() {
        if (offer.pid > 0) {
            kill(offer.pid, SIGTERM);
            Reap(offer.pid);
            offer.pid = -1;
        }
        for (int* fd : {&offer.input, &offer.output}) {
            if (*fd >= 0) {
                close(*fd);
                *fd = -1;
            }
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
    struct sigaction savedPipeAction = {};
    std::string offerSaid;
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
    EXPECT_TRUE(Same(ReadWithXclip(), limit));
}

TEST_F(ClipboardWindowTest, TheClaimReachesTheServerBeforeTheCallReturns) {
    // Left by another program, the clipboard has no owner.
    OfferWithXclip("gone soon");
    StopOffer();
    XClipboardPeer peer;
    ASSERT_TRUE(peer.Connected());
    const auto deadline = std::chrono::steady_clock::now() + PATIENCE;
    while (peer.ClipboardHasOwner()) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the server kept the owner that left";
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }

    // Another client sees our claim at once, with no event pumped in between.
    nuStr error;
    ASSERT_TRUE(Sys_SetClipboardText("claimed", error)) << error.c_str();
    EXPECT_TRUE(peer.ClipboardHasOwner());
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
    EXPECT_TRUE(Same(CheckedRead(), limit));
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
        EXPECT_TRUE(Same(PlainRead(), o.offered));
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
