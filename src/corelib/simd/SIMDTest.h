#pragma once
// "testSIMD": times the portable processor against the specialized one on the same inputs,
// checks that both give the same results and prints one line per processor and operation.
// A developer tool: a disagreement only shows as "^1X" on the operation's line.
//
// The engine registers the command (description "test SIMD code", flags system and
// cheat) with nuSIMD::Test_f as its handler, and lends the platform services that the
// core library cannot reach itself through nuSIMD::SetTestHooks.

#include <cstdint>

class nuCmdArgs;
class nuSIMDProcessor;

// Platform services of the self-test; any of them may be left null.
struct simdTestHooks_t {
    // The performance counter in ticks; null reads the system interface's clock.
    int64_t (*readCounter)() = nullptr;
    // Raises the calling thread to time-critical priority (true) or back to normal.
    void (*setTimeCritical)(bool on) = nullptr;
    // The common object's redraw-on-print switch, so each line shows at once.
    void (*setRedrawOnPrint)(bool on) = nullptr;
};

namespace nuSIMD {
void SetTestHooks(const simdTestHooks_t& hooks);
// The command's handler; it takes no arguments.
void Test_f(const nuCmdArgs& args);
} // namespace nuSIMD

// One run of the self-test on two borrowed processors.
class nuSIMDTest {
public:
    static constexpr int COUNT = 1024;
    static constexpr int RUNS = 2048;
    // Result lines are padded to this printed width before the clocks.
    static constexpr int CLOCK_COLUMN = 48;

    nuSIMDTest(nuSIMDProcessor* generic, nuSIMDProcessor* tested, const simdTestHooks_t& hooks);

    // The whole command: priority, header, baseline, every test group.
    void Run();

    // Prints text padded to the clock column, then "c = %4d, clcks = %5lld" with the count
    // and clocks less the baseline, and, when otherClocks (the portable processor's best)
    // is not 0, the saving against it in percent.
    void PrintClocks(const char* text, int count, int64_t clocks, int64_t otherClocks = 0) const;

    // The smallest cost of an empty measurement, subtracted from every printed time.
    int64_t baseline = 0;

private:
    int64_t ReadCounter() const;
    // Best of RUNS timed calls; a difference of 0 counts as no best yet. `prepare` runs
    // before each call, outside the measured interval (inputs the operation consumes).
    template <typename Prepare, typename Operation>
    int64_t Time(const Prepare& prepare, const Operation& operation) const;
    template <typename Operation>
    int64_t Time(const Operation& operation) const;
    void MeasureBaseline();
    // Times one operation on both processors and prints its two lines; `agree` compares
    // their outputs after the last timed call.
    template <typename Prepare, typename Operation, typename Agree>
    void TimeAndCompare(const char* name, const Prepare& prepare, const Operation& operation,
                        const Agree& agree) const;

    void TestDot();
    void TestCompare();
    void TestMinMax();
    void TestBlendJoints();
    void TestConvertJointQuatsToJointMats();
    void TestConvertJointMatsToJointQuats();
    void TestTransformJoints();
    void TestUntransformJoints();
    void TestMultiplyJoints();
    void TestTransformVertsWithBounds();
    void TestTransformVerts();
    void TestDeriveTriPlanes();
    void TestShadowCaches();

    nuSIMDProcessor* generic;
    nuSIMDProcessor* tested;
    simdTestHooks_t hooks;
};
