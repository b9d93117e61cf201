// The entry of the window tests: every run gets a virtual X server of its own, started
// with -displayfd so that the server itself picks a free display number (parallel runs
// never race for one), and SDL is pointed at it. A machine without a display, as CI is,
// runs these tests like any other; a server that cannot start fails them, never skips.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// The X, Mesa and Vulkan libraries keep caches for the life of the process by design; what
// they hold at exit is not ours to free.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libX11.so\n"
           "leak:libxcb.so\n"
           "leak:libGLX_mesa.so\n"
           "leak:libGLX.so\n"
           "leak:libGL.so\n"
           "leak:libGLdispatch.so\n"
           "leak:swrast_dri.so\n"
           "leak:libgallium\n"
           "leak:libLLVM\n"
           "leak:libvulkan.so\n"
           "leak:libvulkan_lvp.so\n"
           "leak:libSDL2\n"
           "leak:libdbus\n"
           "leak:libfontconfig\n";
}

extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options() {
    return "print_suppressions=0";
}

namespace {

class VirtualDisplay : public ::testing::Environment {
public:
    void SetUp() override {
        int fds[2];
        ASSERT_EQ(pipe(fds), 0) << "pipe for Xvfb";
        server = fork();
        ASSERT_GE(server, 0) << "fork for Xvfb";
        if (server == 0) {
            close(fds[0]);
            // The server ends with us, also when we end without tearing down (a death test's
            // child leaves through _exit).
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            // Nothing else of ours goes with the server: a death test's pipe kept open by it
            // would never reach its end, and the test would wait for ever.
            close_range(3, static_cast<unsigned>(fds[1]) - 1, 0);
            close_range(static_cast<unsigned>(fds[1]) + 1, ~0u, 0);
            const int quiet = open("/dev/null", O_WRONLY);
            if (quiet >= 0) {
                dup2(quiet, STDOUT_FILENO);
                dup2(quiet, STDERR_FILENO);
            }
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2560x1440x24", "-nolisten",
                   "tcp", "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        bool complete = false;
        while (!complete) {
            pollfd readable = {fds[0], POLLIN, 0};
            if (poll(&readable, 1, 30000) <= 0) {
                break;
            }
            char c;
            if (read(fds[0], &c, 1) != 1) {
                break;
            }
            if (c == '\n') {
                complete = !number.empty();
                break;
            }
            number += c;
        }
        close(fds[0]);
        ASSERT_TRUE(complete) << "Xvfb did not start (is the xvfb package installed?)";
        setenv("DISPLAY", (":" + number).c_str(), 1);
        unsetenv("WAYLAND_DISPLAY");
        setenv("SDL_VIDEODRIVER", "x11", 1);
    }

    void TearDown() override {
        if (server > 0) {
            kill(server, SIGTERM);
            int status = 0;
            waitpid(server, &status, 0);
            server = -1;
        }
    }

private:
    pid_t server = -1;
};

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new VirtualDisplay);
    return RUN_ALL_TESTS();
}
