// The "testSIMD" command: its report, its result lines and the services it borrows.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "../../support/TestHost.h"
#include "SIMDTestUtil.h"
#include "corelib/CmdArgs.h"
#include "corelib/geometry/DrawVert.h"
#include "corelib/geometry/JointTransform.h"
#include "corelib/simd/SIMDTest.h"

namespace {

// A counter that advances by a fixed step at every read, so every measurement (the empty
// one included) costs exactly one step and the report is the same on every machine.
int64_t fakeCounter = 0;
int64_t SteppingCounter() {
    fakeCounter += 3;
    return fakeCounter;
}

std::vector<std::string> hookCalls;
void TimeCritical(bool on) {
    hookCalls.push_back(on ? "priority up" : "priority normal");
}
void RedrawOnPrint(bool on) {
    hookCalls.push_back(on ? "redraw on" : "redraw off");
}

simdTestHooks_t SteppingHooks() {
    simdTestHooks_t hooks;
    hooks.readCounter = SteppingCounter;
    return hooks;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

// text padded to column 48, then the clocks part.
std::string Padded(const std::string& text, const std::string& clocks) {
    std::string line = text;
    if (line.size() < 48) {
        line.append(48 - line.size(), ' ');
    }
    return line + clocks;
}

// Wrong by a little in one dot product and by everything in one comparison; one shadow
// cache entry remapped wrongly; joint quaternions off by less than the test's tolerance.
class FaultyProcessor : public nuSIMD_Generic {
public:
    using nuSIMD_Generic::CmpLE;
    using nuSIMD_Generic::Dot;
    void Dot(float* dst, const nuVec3& constant, const nuDrawVert* src, int count) override {
        nuSIMD_Generic::Dot(dst, constant, src, count);
        if (count > 500) {
            dst[500] += 1e-3f;
        }
    }
    void CmpLE(byte* dst, const float* src, float constant, int count) override {
        nuSIMD_Generic::CmpGT(dst, src, constant, count);
    }
    int CreateShadowCache(nuVec4* vertexCache, int* vertRemap, const nuVec3& lightOrigin,
                          const nuDrawVert* verts, int numVerts) override {
        const int written =
            nuSIMD_Generic::CreateShadowCache(vertexCache, vertRemap, lightOrigin, verts, numVerts);
        vertRemap[numVerts - 1] = 12345;
        return written;
    }
    void ConvertJointMatsToJointQuats(nuJointQuat* jointQuats, const nuJointMat* jointMats,
                                      int numJoints) override {
        nuSIMD_Generic::ConvertJointMatsToJointQuats(jointQuats, jointMats, numJoints);
        for (int i = 0; i < numJoints; i++) {
            jointQuats[i].q.x += 5e-5f;
        }
    }
};

class SIMDTestCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        fakeCounter = 0;
        hookCalls.clear();
    }

    TestHost host;
    SIMDProcessors processors;
};

} // namespace

#if defined(NU_SIMD_HAVE_SSE2)

TEST_F(SIMDTestCommandTest, ReportsEveryTestOfBothProcessors) {
    nuSIMDTest test(&processors.generic, &processors.sse2, SteppingHooks());
    test.Run();
    const std::vector<std::string> lines = Lines(host.common.printed);
    // The header, 7 dot products and 50 scalar ones, 8 comparisons and their edge cases,
    // 5 bounds, 6 joint tests, 4 skinning tests, the triangle planes and 2 shadow caches: a
    // generic and a tested line for each, one line for the comparisons' edge cases.
    ASSERT_EQ(lines.size(), 1u + 2 * (7 + 50 + 8 + 5 + 6 + 4 + 1 + 2) + 1);
    EXPECT_EQ(lines[0], "using SSE2 for SIMD processing");
    EXPECT_EQ(test.baseline, 3);

    const std::string generic = "c = 1024, clcks =     0";
    const std::string tested = "c = 1024, clcks =     0, 0%";
    EXPECT_EQ(lines[1], Padded("generic->Dot( nuVec3 * nuVec3[] )", generic));
    EXPECT_EQ(lines[2], Padded("   simd->Dot( nuVec3 * nuVec3[] ) ok", tested));
    EXPECT_EQ(lines[13], Padded("generic->Dot( nuVec3[] * nuVec3[] )", generic));
    EXPECT_EQ(lines[15], Padded("generic->Dot( float[ 0] * float[ 0] )", "c =    1, clcks =     0"));
    EXPECT_EQ(lines[114], Padded("   simd->Dot( float[49] * float[49] ) ok", "c =    1, clcks =     0, 0%"));
    EXPECT_EQ(lines[115], Padded("generic->CmpGT( float[] >= float )", generic));
    EXPECT_EQ(lines[118], Padded("   simd->CmpGT( 2, float[] >= float ) ok", tested));
    EXPECT_EQ(lines[130], Padded("   simd->CmpLE( 2, float[] >= float ) ok", tested));
    EXPECT_EQ(lines[131], "   simd->Cmp* edge cases (tail/NaN/-0/bit7) ok");
    EXPECT_EQ(lines[132], Padded("generic->MinMax( float[] )", generic));
    EXPECT_EQ(lines[140], Padded("generic->MinMax( nuDrawVert[], indexes[] )", generic));
    EXPECT_EQ(lines[141], Padded("   simd->MinMax( nuDrawVert[], indexes[] ) ok", tested));
    EXPECT_EQ(lines[142], Padded("generic->BlendJoints()", generic));
    EXPECT_EQ(lines[143], Padded("   simd->BlendJoints() ok", tested));
    EXPECT_EQ(lines[148], Padded("generic->TransformJoints()", generic));
    EXPECT_EQ(lines[153], Padded("   simd->MultiplyJoints() ok", tested));
    EXPECT_EQ(lines[158], Padded("generic->TransformVertsAndTangentsFast()", generic));
    EXPECT_EQ(lines[161], Padded("   simd->TransformVerts() ok", tested));
    EXPECT_EQ(lines[163], Padded("   simd->DeriveTriPlanes() ok", tested));
    EXPECT_EQ(lines[165], Padded("   simd->CreateShadowCache() ok", tested));
    EXPECT_EQ(lines[166], Padded("generic->CreateVertexProgramShadowCache()", generic));
    EXPECT_EQ(lines[167], Padded("   simd->CreateVertexProgramShadowCache() ok", tested));
    EXPECT_EQ(host.common.printed.find("^1X"), std::string::npos);
    EXPECT_EQ(host.common.printed.find("WARNING"), std::string::npos);
}

#endif

TEST_F(SIMDTestCommandTest, DisagreementsAreMarkedAndTheRunGoesOn) {
    FaultyProcessor faulty;
    nuSIMDTest test(&processors.generic, &faulty, SteppingHooks());
    test.Run();
    const std::vector<std::string> lines = Lines(host.common.printed);
    ASSERT_EQ(lines.size(), 168u);
    EXPECT_EQ(lines[0], "using generic code for SIMD processing");
    EXPECT_EQ(lines[6], Padded("   simd->Dot( nuVec3 * nuDrawVert[] ) ^1X", "  c = 1024, clcks =     0, 0%"));
    EXPECT_EQ(lines[8], Padded("   simd->Dot( nuPlane * nuVec3[] ) ok", "c = 1024, clcks =     0, 0%"));
    // "^1" takes no room: the marked line pads two spaces more than its text's length says.
    EXPECT_EQ(lines[128], Padded("   simd->CmpLE( float[] >= float ) ^1X", "  c = 1024, clcks =     0, 0%"));
    EXPECT_EQ(lines[131], "   simd->Cmp* edge cases (tail/NaN/-0/bit7) ^1X");
    EXPECT_EQ(lines[141],
              Padded("   simd->MinMax( nuDrawVert[], indexes[] ) ok", "c = 1024, clcks =     0, 0%"));
    // Within the conversion's tolerance of 1e-4.
    EXPECT_EQ(lines[147],
              Padded("   simd->ConvertJointMatsToJointQuats() ok", "c = 1024, clcks =     0, 0%"));
    EXPECT_EQ(lines[165], Padded("   simd->CreateShadowCache() ^1X", "  c = 1024, clcks =     0, 0%"));
    EXPECT_EQ(lines[167],
              Padded("   simd->CreateVertexProgramShadowCache() ok", "c = 1024, clcks =     0, 0%"));
}

TEST_F(SIMDTestCommandTest, WithoutASpecializedProcessorTheCommandWarnsAndStillRuns) {
    {
        nuSIMDProcessor* const savedCurrent = currentSIMD;
        nuSIMDProcessor* const savedGeneric = genericSIMD;
        nuSIMDProcessor* const savedSSE2 = sse2SIMD;
        currentSIMD = genericSIMD = sse2SIMD = nullptr;
        nuSIMD::Init();
        nuSIMD::InitProcessor("murkan", true);
        nuSIMD::SetTestHooks(SteppingHooks());
        nuSIMD::Test_f(nuCmdArgs("testSIMD", false));
        nuSIMD::SetTestHooks(simdTestHooks_t());
        nuSIMD::Shutdown();
        currentSIMD = savedCurrent;
        genericSIMD = savedGeneric;
        sse2SIMD = savedSSE2;
    }
    const std::vector<std::string> lines = Lines(host.common.printed);
    ASSERT_EQ(lines.size(), 170u);
    EXPECT_EQ(lines[0], "using generic code for SIMD processing");
    EXPECT_EQ(lines[1], "WARNING: no specialized SIMD processor is available on this architecture.");
    EXPECT_EQ(lines[2],
              "WARNING: generic and SIMD paths are the same object, so every comparison below is vacuous.");
    EXPECT_EQ(lines[3], Padded("generic->Dot( nuVec3 * nuVec3[] )", "c = 1024, clcks =     0"));
    EXPECT_EQ(host.common.printed.find("^1X"), std::string::npos);
}

TEST_F(SIMDTestCommandTest, TheThreadAndConsoleSwitchesFrameTheRun) {
    simdTestHooks_t hooks = SteppingHooks();
    hooks.setTimeCritical = TimeCritical;
    hooks.setRedrawOnPrint = RedrawOnPrint;
    nuSIMDTest test(&processors.generic, &processors.generic, hooks);
    test.Run();
    EXPECT_EQ(hookCalls,
              std::vector<std::string>({"priority up", "redraw on", "redraw off", "priority normal"}));
}

TEST_F(SIMDTestCommandTest, ResultLinesPadToTheClockColumnAndShowTheSaving) {
    nuSIMDTest test(&processors.generic, &processors.generic, simdTestHooks_t());
    test.baseline = 10;
    const struct {
        const char* text;
        int count;
        int64_t clocks;
        int64_t generic;
        std::string expected;
    } cases[] = {
        // No generic time: no saving.
        {"generic->Name()", 5, 30, 0, Padded("generic->Name()", "c =    5, clcks =    20")},
        {"   simd->Name() ok", 1024, 30, 60, Padded("   simd->Name() ok", "c = 1024, clcks =    20, 60%")},
        // Truncated toward zero: 29 · 100 / 50 = 58.
        {"   simd->Name() ok", 7, 31, 60, Padded("   simd->Name() ok", "c =    7, clcks =    21, 58%")},
        // Slower than generic: a negative saving.
        {"   simd->Name() ok", 7, 80, 60, Padded("   simd->Name() ok", "c =    7, clcks =    70, -40%")},
        // The generic time equals the baseline.
        {"   simd->Name() ok", 7, 12, 10, Padded("   simd->Name() ok", "c =    7, clcks =     2, 0%")},
        // Colour escapes take no room.
        {"   simd->Name() ^1X", 7, 30, 0,
         "   simd->Name() ^1X" + std::string(31, ' ') + "c =    7, clcks =    20"},
        // 48 printable characters and more: no padding at all.
        {"generic->A_long_operation_name_of_48_chars()xxxx", 1, 10, 0,
         "generic->A_long_operation_name_of_48_chars()xxxxc =    1, clcks =     0"},
        {"generic->An_even_longer_operation_name_of_57_characters()", 1, 10, 0,
         "generic->An_even_longer_operation_name_of_57_characters()c =    1, clcks =     0"},
    };
    for (const auto& c : cases) {
        host.common.Clear();
        test.PrintClocks(c.text, c.count, c.clocks, c.generic);
        EXPECT_EQ(host.common.printed, c.expected + "\n");
    }
}
