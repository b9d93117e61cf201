// The system interface that modules see: each slot through a nuSys pointer, as a module
// would call it, against the real platform functions behind it.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "PlatformTestUtil.h"
#include "TestHost.h"
#include "platform/system/Clock.h"
#include "platform/system/Processor.h"
#include "platform/system/SysLocal.h"

namespace {

// Sends standard error to a file for its lifetime and reads back what arrived.
class CapturedStderr {
public:
    CapturedStderr() : path(folder / "stderr.txt") {
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        FILE* f = std::fopen(path.c_str(), "w");
        dup2(fileno(f), STDERR_FILENO);
        std::fclose(f);
    }
    ~CapturedStderr() { Restore(); }
    std::string Text() {
        Restore();
        return ReadTextFile(path);
    }

private:
    void Restore() {
        if (saved >= 0) {
            std::fflush(stderr);
            dup2(saved, STDERR_FILENO);
            close(saved);
            saved = -1;
        }
    }

    TempFolder folder;
    std::string path;
    int saved = -1;
};

nuSys* ModuleView() {
    return &sysLocal;
}

} // namespace

TEST(SysLocal, DebugOutputIsBoundedTo4095Characters) {
    CapturedStderr captured;
    ModuleView()->DebugPrintf("debug %d %s\n", 7, "text");
    ModuleView()->DebugPrintf("%s", std::string(5000, 'x').c_str());
    const std::string text = captured.Text();
    EXPECT_EQ(text, "debug 7 text\n" + std::string(4095, 'x'));
}

TEST(SysLocal, ClockProcessorAndConstantSlots) {
    TestHost host;
    nuSys* sys = ModuleView();
    EXPECT_EQ(sys->ClockTicksPerSecond(), Sys_ClockTicksPerSecond());
    EXPECT_GT(sys->GetClockTicks(), 0.0);
    EXPECT_GE(sys->Milliseconds(), 0);

    Sys_SetProcessorFlags(0x84);
    EXPECT_EQ(sys->GetProcessorId(), 0x84);
    Sys_SetProcessorFlags(0);
    host.cvars.values["sys_cpustring"] = "Example CPU (x64, 4 cores)";
    EXPECT_STREQ(sys->GetProcessorString(), "Example CPU (x64, 4 cores)");

    EXPECT_STREQ(sys->FPU_GetState(), "");
    EXPECT_FALSE(sys->FPU_StackIsEmpty());
    sys->FPU_SetFTZ(true);
    sys->FPU_SetDAZ(true);
    sys->FPU_EnableExceptions(0);
    EXPECT_STREQ(sys->GetStubString14(), "");
    EXPECT_STREQ(sys->GetStubString15(), "");
    EXPECT_FALSE(sys->QueryFalse25());
    EXPECT_FALSE(sys->QueryFalse27());
    int value = 99;
    EXPECT_FALSE(sys->QueryFalse29(&value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(sys->QueryFalse29(nullptr));
}

TEST(SysLocal, MouseEventsAreFilledNotQueued) {
    nuSys* sys = ModuleView();
    for (int button = 1; button <= 8; button++) {
        const sysEvent_t down = sys->GenerateMouseButtonEvent(button, true);
        EXPECT_EQ(down.evType, SE_KEY);
        EXPECT_EQ(down.evValue, 186 + button);
        EXPECT_EQ(down.evValue2, 1);
        EXPECT_EQ(down.evPtrLength, 0);
        EXPECT_EQ(down.evPtr, nullptr);
    }
    EXPECT_EQ(sys->GenerateMouseButtonEvent(1, false).evValue2, 0);
    const sysEvent_t move = sys->GenerateMouseMoveEvent(-3, 12);
    EXPECT_EQ(move.evType, SE_MOUSE);
    EXPECT_EQ(move.evValue, -3);
    EXPECT_EQ(move.evValue2, 12);
    EXPECT_EQ(move.evPtr, nullptr);
}

TEST(SysLocal, MemoryRandomModulesAndLinks) {
    TestHost host;
    nuSys* sys = ModuleView();
    const int page = static_cast<int>(sysconf(_SC_PAGESIZE));
    alignas(4096) static char block[4096];
    EXPECT_TRUE(sys->LockMemory(block, page));
    EXPECT_TRUE(sys->UnlockMemory(block, page));
    EXPECT_FALSE(sys->LockMemory(block, -1));

    EXPECT_TRUE(sys->GenerateSecureRandom(nullptr, 0));
    EXPECT_FALSE(sys->GenerateSecureRandom(nullptr, 4));
    EXPECT_FALSE(sys->GenerateSecureRandom(block, -4));
    unsigned char bytes[32] = {};
    EXPECT_TRUE(sys->GenerateSecureRandom(bytes, sizeof(bytes)));

    char name[32];
    EXPECT_EQ(sys->DLL_GetFileName("game_x64", name, sizeof(name)), 11);
    EXPECT_STREQ(name, "game_x64.so");
    EXPECT_EQ(sys->DLL_Load("/nonexistent/module.so"), nullptr);
    sys->DLL_Unload(nullptr);

    sys->OpenURL("gopher://example.com/", false);
    EXPECT_EQ(host.common.printed, "OpenURL rejected: expected a bounded HTTP or HTTPS URL with a host\n");
}
