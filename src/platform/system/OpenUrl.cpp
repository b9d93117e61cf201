#include "platform/system/OpenUrl.h"

#include <spawn.h>
#include <sys/wait.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <thread>

#include "corelib/Lib.h"
#include "engine/CmdSystem.h"
#include "engine/Common.h"
#include "engine/WebUrl.h"

extern char** environ;

namespace {

std::atomic<bool> exitSequence{false};
std::mutex openerLock;
std::string opener = "xdg-open";

} // namespace

void Sys_SetUrlOpener(const char* program) {
    std::lock_guard<std::mutex> lock(openerLock);
    opener = program != nullptr ? program : "xdg-open";
}

void Sys_ClearUrlExitSequence() {
    exitSequence = false;
}

void Sys_OpenURL(const char* url, bool quitAfter) {
    if (!Com_IsBoundedWebUrl(url)) {
        nuLib::Printf("OpenURL rejected: expected a bounded HTTP or HTTPS URL with a host\n");
        return;
    }
    if (exitSequence) {
        if (nuLib::hostCommon != nullptr) {
            nuLib::hostCommon->DPrintf("OpenURL: already in an exit sequence, ignoring request\n");
        }
        return;
    }
    nuLib::Printf("Open URL: %s\n", url);

    std::string program;
    {
        std::lock_guard<std::mutex> lock(openerLock);
        program = opener;
    }
    // The URL is one argument of the opener's argument vector: nothing in it is parsed.
    char* const argv[] = {program.data(), const_cast<char*>(url), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
        nuLib::Printf("OpenURL failed after validation\n");
        return;
    }
    // The opener hands the link to the browser and leaves; reap it so it leaves no zombie.
    std::thread([child] {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();

    if (quitAfter) {
        exitSequence = true;
        if (cmdSystem != nullptr) {
            cmdSystem->BufferCommandText(CMD_EXEC_APPEND, "quit\n");
        }
    }
}
