// Creation, selection and destruction of the SIMD processors.

#include <gtest/gtest.h>

#include <cstring>

#include "../../support/TestHost.h"
#include "corelib/simd/SIMD.h"
#include "corelib/simd/SIMD_SSE2.h"
#include "engine/CVar.h"

namespace {

// The processor flags bits that offer flush-to-zero and denormals-are-zero.
constexpr int CPUID_FTZ = 0x4000;
constexpr int CPUID_DAZ = 0x8000;

// Each test starts without processors and leaves the module's pointers as it found them.
class SIMDSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        savedCurrent = currentSIMD;
        savedGeneric = genericSIMD;
        savedSSE2 = sse2SIMD;
        currentSIMD = genericSIMD = sse2SIMD = nullptr;
        host.sys.processorId = 0x80 | 0x40 | 0x4; // SSE2, SSE, Intel
    }
    void TearDown() override {
        nuSIMD::Shutdown();
        currentSIMD = savedCurrent;
        genericSIMD = savedGeneric;
        sse2SIMD = savedSSE2;
    }

    TestHost host;

private:
    nuSIMDProcessor* savedCurrent = nullptr;
    nuSIMDProcessor* savedGeneric = nullptr;
    nuSIMDProcessor* savedSSE2 = nullptr;
};

} // namespace

TEST_F(SIMDSelectionTest, InitMakesTheGenericProcessorCurrent) {
    nuSIMD::Init();
    ASSERT_NE(genericSIMD, nullptr);
    EXPECT_EQ(currentSIMD, genericSIMD);
    EXPECT_EQ(sse2SIMD, nullptr);
    EXPECT_EQ(genericSIMD->cpuFlags, 2u);
    EXPECT_STREQ(genericSIMD->GetName(), "generic code");
    EXPECT_EQ(host.common.printed, "");
}

TEST_F(SIMDSelectionTest, ForcingGenericAtStartUpPrintsNothingAndMakesNoSSE2Processor) {
    nuSIMD::Init();
    nuSIMD::InitProcessor("murkan", true);
    EXPECT_EQ(currentSIMD, genericSIMD);
    EXPECT_EQ(sse2SIMD, nullptr);
    EXPECT_EQ(host.common.printed, "");
}

#if defined(NU_SIMD_HAVE_SSE2)

TEST_F(SIMDSelectionTest, SwitchingPrintsEachChangeAndReusesTheSSE2Processor) {
    nuSIMD::Init();
    nuSIMD::InitProcessor("murkan", false);
    ASSERT_NE(sse2SIMD, nullptr);
    EXPECT_EQ(currentSIMD, sse2SIMD);
    EXPECT_NE(dynamic_cast<nuSIMD_SSE2*>(sse2SIMD), nullptr);
    // Other code picks its own SSE paths by comparing this name byte for byte.
    EXPECT_EQ(std::strcmp(sse2SIMD->GetName(), "SSE2"), 0);
    EXPECT_EQ(sse2SIMD->cpuFlags, 0xC4u);
    EXPECT_EQ(host.common.printed, "murkan using SSE2 for SIMD processing\n");

    nuSIMDProcessor* const firstSSE2 = sse2SIMD;
    host.common.Clear();
    nuSIMD::InitProcessor("murkan", true);
    EXPECT_EQ(currentSIMD, genericSIMD);
    EXPECT_EQ(host.common.printed, "murkan using generic code for SIMD processing\n");

    host.common.Clear();
    host.sys.processorId = 0x80;
    nuSIMD::InitProcessor("drawvk", false);
    EXPECT_EQ(currentSIMD, firstSSE2);
    EXPECT_EQ(sse2SIMD, firstSSE2);
    // The existing object is reused unchanged, flags included.
    EXPECT_EQ(sse2SIMD->cpuFlags, 0xC4u);
    EXPECT_EQ(host.common.printed, "drawvk using SSE2 for SIMD processing\n");

    // Selecting the current one again prints nothing.
    host.common.Clear();
    nuSIMD::InitProcessor("drawvk", false);
    EXPECT_EQ(host.common.printed, "");
}

#endif

TEST_F(SIMDSelectionTest, FloatingPointModesAreSetOnEveryCallTheFlagsOfferThem) {
    nuSIMD::Init();
    host.sys.processorId = CPUID_FTZ | CPUID_DAZ;
    nuSIMD::InitProcessor("game", true);
    EXPECT_EQ(host.common.printed, "enabled Flush-To-Zero mode\nenabled Denormals-Are-Zero mode\n");
    nuSIMD::InitProcessor("game", true);
    EXPECT_EQ(host.sys.ftzCalls, std::vector<bool>({true, true}));
    EXPECT_EQ(host.sys.dazCalls, std::vector<bool>({true, true}));

    host.common.Clear();
    host.sys.processorId = CPUID_DAZ;
    nuSIMD::InitProcessor("game", true);
    EXPECT_EQ(host.common.printed, "enabled Denormals-Are-Zero mode\n");
    EXPECT_EQ(host.sys.ftzCalls.size(), 2u);
}

TEST_F(SIMDSelectionTest, SelectionBeforeInitCreatesTheGenericProcessorFirst) {
    nuSIMD::InitProcessor("game", true);
    ASSERT_NE(genericSIMD, nullptr);
    EXPECT_EQ(currentSIMD, genericSIMD);
    EXPECT_EQ(host.common.printed, "");
}

TEST_F(SIMDSelectionTest, ShutdownClearsEveryPointer) {
    const bool forceValues[] = {true, false};
    for (bool force : forceValues) {
        nuSIMD::Init();
        nuSIMD::InitProcessor("murkan", force);
        nuSIMD::Shutdown();
        EXPECT_EQ(currentSIMD, nullptr);
        EXPECT_EQ(genericSIMD, nullptr);
        EXPECT_EQ(sse2SIMD, nullptr);
    }
}

TEST_F(SIMDSelectionTest, TheForceSettingIsReadByName) {
    EXPECT_FALSE(nuSIMD::ForceGenericRequested());
    host.cvars.values["com_forceGenericSIMD"] = "1";
    EXPECT_TRUE(nuSIMD::ForceGenericRequested());
    host.cvars.values["com_forceGenericSIMD"] = "0";
    EXPECT_FALSE(nuSIMD::ForceGenericRequested());
}

TEST_F(SIMDSelectionTest, AModifiedForceSettingSelectsAgainOnce) {
    static nuCVar forceGeneric("com_forceGenericSIMD", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_STATIC | 0x4000,
                               "force generic platform independent SIMD");
    forceGeneric.SetBool(false);
    forceGeneric.ClearModified();
    nuSIMD::Init();
    EXPECT_FALSE(nuSIMD::UpdateProcessor("murkan")); // not registered yet
    host.cvars.variables["com_forceGenericSIMD"] = &forceGeneric;
    EXPECT_FALSE(nuSIMD::UpdateProcessor("murkan")); // not modified

    forceGeneric.SetBool(true);
    EXPECT_TRUE(nuSIMD::UpdateProcessor("murkan"));
    EXPECT_EQ(currentSIMD, genericSIMD);
    EXPECT_FALSE(forceGeneric.IsModified());
    EXPECT_FALSE(nuSIMD::UpdateProcessor("murkan"));

#if defined(NU_SIMD_HAVE_SSE2)
    forceGeneric.SetBool(false);
    EXPECT_TRUE(nuSIMD::UpdateProcessor("murkan"));
    EXPECT_EQ(currentSIMD, sse2SIMD);
    EXPECT_EQ(host.common.printed, "murkan using SSE2 for SIMD processing\n");
#endif
}
