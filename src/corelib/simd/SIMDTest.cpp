// The "testSIMD" command: every test draws its data from the same small generator, times
// each processor on its own (best of 2048 calls, less the cost of an empty measurement),
// compares the two outputs and prints a line for each side. The texts are the ones
// developers compare between machines, so they stay exactly as they are.

#include "corelib/simd/SIMDTest.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "corelib/geometry/DrawVert.h"
#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"
#include "corelib/simd/SIMD.h"
#include "platform/Sys.h"

namespace {

simdTestHooks_t testHooks;

// The tests' linear congruential generator; every test group starts it afresh.
class TestRandom {
public:
    // A value in [-scale, scale).
    float Next(float scale) {
        state = state * 69069u + 1u;
        const float unit = static_cast<float>(state & 0x7FFF) / 32768.0f;
        return (unit - 0.5f) * 2.0f * scale;
    }

private:
    uint32_t state = 1013904223u;
};

const char* ResultWord(bool ok) {
    return ok ? "ok" : "^1X";
}

// The first element where the two results differ by more than the tolerance fails.
bool ResultsAgree(const float* a, const float* b, int count, float tolerance) {
    for (int i = 0; i < count; i++) {
        if (std::fabs(a[i] - b[i]) > tolerance) {
            return false;
        }
    }
    return true;
}

template <typename T>
bool SameBits(const T& a, const T& b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Relation 0 to 3 is GT, GE, LT, LE; a bitNum below 0 picks the plain form.
void Compare(nuSIMDProcessor* p, int relation, byte* out, int bitNum, const float* src, float constant,
             int count) {
    const byte bit = static_cast<byte>(bitNum);
    switch (relation) {
    case 0:
        bitNum < 0 ? p->CmpGT(out, src, constant, count) : p->CmpGT(out, bit, src, constant, count);
        break;
    case 1:
        bitNum < 0 ? p->CmpGE(out, src, constant, count) : p->CmpGE(out, bit, src, constant, count);
        break;
    case 2:
        bitNum < 0 ? p->CmpLT(out, src, constant, count) : p->CmpLT(out, bit, src, constant, count);
        break;
    default:
        bitNum < 0 ? p->CmpLE(out, src, constant, count) : p->CmpLE(out, bit, src, constant, count);
        break;
    }
}

} // namespace

void nuSIMD::SetTestHooks(const simdTestHooks_t& hooks) {
    testHooks = hooks;
}

void nuSIMD::Test_f(const nuCmdArgs& /*args*/) {
    if (genericSIMD == nullptr) {
        nuLib::Printf("testSIMD: the SIMD processors are not initialized\n");
        return;
    }
    // Once an SSE2 processor exists it is the one tested, whichever is current.
    nuSIMDTest test(genericSIMD, sse2SIMD != nullptr ? sse2SIMD : genericSIMD, testHooks);
    test.Run();
}

nuSIMDTest::nuSIMDTest(nuSIMDProcessor* generic_, nuSIMDProcessor* tested_, const simdTestHooks_t& hooks_)
    : generic(generic_), tested(tested_), hooks(hooks_) {}

int64_t nuSIMDTest::ReadCounter() const {
    if (hooks.readCounter != nullptr) {
        return hooks.readCounter();
    }
    return nuLib::hostSys != nullptr ? static_cast<int64_t>(nuLib::hostSys->GetClockTicks()) : 0;
}

template <typename Operation>
int64_t nuSIMDTest::Time(const Operation& operation) const {
    int64_t best = 0;
    for (int i = 0; i < RUNS; i++) {
        const int64_t start = ReadCounter();
        operation();
        const int64_t end = ReadCounter();
        const int64_t elapsed = end - start;
        if (best == 0 || elapsed < best) {
            best = elapsed;
        }
    }
    return best;
}

void nuSIMDTest::MeasureBaseline() {
    baseline = Time([] {});
}

void nuSIMDTest::PrintClocks(const char* text, int count, int64_t clocks, int64_t otherClocks) const {
    nuLib::Printf("%s", text);
    const int width = nuStr::LengthWithoutColors(text);
    if (width < CLOCK_COLUMN) {
        nuLib::Printf("%*s", CLOCK_COLUMN - width, "");
    }
    const long long shown = static_cast<long long>(clocks - baseline);
    if (otherClocks == 0) {
        nuLib::Printf("c = %4d, clcks = %5lld\n", count, shown);
        return;
    }
    int saving = 0;
    if (otherClocks != baseline) {
        double percent =
            static_cast<double>(otherClocks - clocks) * 100.0 / static_cast<double>(otherClocks - baseline);
        // Only a broken counter gets near these; keep the conversion defined.
        percent = percent > 2e9 ? 2e9 : (percent < -2e9 ? -2e9 : percent);
        saving = static_cast<int>(percent);
    }
    nuLib::Printf("c = %4d, clcks = %5lld, %d%%\n", count, shown, saving);
}

void nuSIMDTest::Run() {
    if (hooks.setTimeCritical != nullptr) {
        hooks.setTimeCritical(true);
    }
    if (hooks.setRedrawOnPrint != nullptr) {
        hooks.setRedrawOnPrint(true);
    }

    nuLib::Printf("using %s for SIMD processing\n", tested->GetName());
    if (tested == generic) {
        nuLib::Printf("WARNING: no specialized SIMD processor is available on this architecture.\n");
        nuLib::Printf(
            "WARNING: generic and SIMD paths are the same object, so every comparison below is vacuous.\n");
    }

    MeasureBaseline();
    TestDot();
    TestCompare();
    TestMinMax();

    if (hooks.setRedrawOnPrint != nullptr) {
        hooks.setRedrawOnPrint(false);
    }
    if (hooks.setTimeCritical != nullptr) {
        hooks.setTimeCritical(false);
    }
}

//
// Dot products
//

void nuSIMDTest::TestDot() {
    TestRandom random;
    std::vector<float> a(COUNT), b(COUNT);
    std::vector<nuVec3> u(COUNT), v(COUNT);
    std::vector<nuPlane> planes(COUNT);
    std::vector<nuDrawVert> verts(COUNT);
    for (int i = 0; i < COUNT; i++) {
        a[i] = random.Next(10.0f);
        b[i] = random.Next(10.0f);
        u[i].x = random.Next(10.0f);
        v[i].x = random.Next(10.0f);
        u[i].y = random.Next(10.0f);
        v[i].y = random.Next(10.0f);
        u[i].z = random.Next(10.0f);
        v[i].z = random.Next(10.0f);
        planes[i] = nuPlane(u[i].x, u[i].y, u[i].z, random.Next(10.0f));
        verts[i].Clear();
        verts[i].position = u[i];
    }
    std::vector<float> genericOut(COUNT), testedOut(COUNT);
    const nuVec3 vector(1.0f, 2.0f, 3.0f);
    const nuPlane plane(1.0f, 2.0f, 3.0f, 4.0f);

    // Times one array form on both sides and prints its two lines.
    const auto run = [&](const char* name, float tolerance, const auto& operation) {
        const int64_t g = Time([&] { operation(generic, genericOut.data()); });
        PrintClocks(Str_TempFormat("generic->%s", name), COUNT, g);
        const int64_t s = Time([&] { operation(tested, testedOut.data()); });
        const bool ok = ResultsAgree(genericOut.data(), testedOut.data(), COUNT, tolerance);
        PrintClocks(Str_TempFormat("   simd->%s %s", name, ResultWord(ok)), COUNT, s, g);
    };

    run("Dot( nuVec3 * nuVec3[] )", 1e-5f,
        [&](nuSIMDProcessor* p, float* out) { p->Dot(out, vector, u.data(), COUNT); });
    run("Dot( nuVec3 * nuPlane[] )", 1e-5f,
        [&](nuSIMDProcessor* p, float* out) { p->Dot(out, vector, planes.data(), COUNT); });
    run("Dot( nuVec3 * nuDrawVert[] )", 1e-5f,
        [&](nuSIMDProcessor* p, float* out) { p->Dot(out, vector, verts.data(), COUNT); });
    run("Dot( nuPlane * nuVec3[] )", 1e-5f,
        [&](nuSIMDProcessor* p, float* out) { p->Dot(out, plane, u.data(), COUNT); });
    run("Dot( nuPlane * nuPlane[] )", 1e-5f,
        [&](nuSIMDProcessor* p, float* out) { p->Dot(out, plane, planes.data(), COUNT); });
    run("Dot( nuPlane * nuDrawVert[] )", 1e-5f,
        [&](nuSIMDProcessor* p, float* out) { p->Dot(out, plane, verts.data(), COUNT); });
    run("Dot( nuVec3[] * nuVec3[] )", 1e-4f,
        [&](nuSIMDProcessor* p, float* out) { p->Dot(out, u.data(), v.data(), COUNT); });

    // The scalar dot product over every short length.
    for (int n = 0; n < 50; n++) {
        float genericDot = 0.0f;
        float testedDot = 0.0f;
        const int64_t g = Time([&] { generic->Dot(genericDot, a.data(), b.data(), n); });
        PrintClocks(Str_TempFormat("generic->Dot( float[%2d] * float[%2d] )", n, n), 1, g);
        const int64_t s = Time([&] { tested->Dot(testedDot, a.data(), b.data(), n); });
        const bool ok = std::fabs(genericDot - testedDot) < 1e-4f;
        PrintClocks(Str_TempFormat("   simd->Dot( float[%2d] * float[%2d] ) %s", n, n, ResultWord(ok)), 1, s,
                    g);
    }
}

//
// Comparisons
//

void nuSIMDTest::TestCompare() {
    TestRandom random;
    std::vector<float> values(COUNT);
    for (float& value : values) {
        value = random.Next(10.0f);
    }
    std::vector<byte> genericOut(COUNT), testedOut(COUNT);

    static const char* const relations[] = {"CmpGT", "CmpGE", "CmpLT", "CmpLE"};

    const auto run = [&](const char* name, const auto& operation) {
        std::fill(genericOut.begin(), genericOut.end(), byte(0));
        std::fill(testedOut.begin(), testedOut.end(), byte(0));
        const int64_t g = Time([&] { operation(generic, genericOut.data()); });
        PrintClocks(Str_TempFormat("generic->%s", name), COUNT, g);
        const int64_t s = Time([&] { operation(tested, testedOut.data()); });
        const bool ok = genericOut == testedOut;
        PrintClocks(Str_TempFormat("   simd->%s %s", name, ResultWord(ok)), COUNT, s, g);
    };

    for (int r = 0; r < 4; r++) {
        run(Str_TempFormat("%s( float[] >= float )", relations[r]),
            [&](nuSIMDProcessor* p, byte* out) { Compare(p, r, out, -1, values.data(), 0.0f, COUNT); });
        run(Str_TempFormat("%s( 2, float[] >= float )", relations[r]),
            [&](nuSIMDProcessor* p, byte* out) { Compare(p, r, out, 2, values.data(), 0.0f, COUNT); });
    }

    // Untimed: NaN, both zeros and a tail of 13 after 63 whole blocks of 16, then the bit
    // forms ORed into what the plain forms left, with bit 7 among them.
    const float nan = std::nanf("");
    values[1] = nan;
    values[1019] = nan;
    values[2] = -0.0f;
    values[3] = 0.0f;
    const int edgeCount = 1021;
    const float edgeConstant = 0.5f;
    bool ok = true;
    std::fill(genericOut.begin(), genericOut.end(), byte(0));
    std::fill(testedOut.begin(), testedOut.end(), byte(0));
    for (int r = 0; r < 4; r++) {
        Compare(generic, r, genericOut.data(), -1, values.data(), edgeConstant, edgeCount);
        Compare(tested, r, testedOut.data(), -1, values.data(), edgeConstant, edgeCount);
        ok = ok && genericOut == testedOut;
    }
    std::fill(genericOut.begin(), genericOut.end(), byte(0));
    std::fill(testedOut.begin(), testedOut.end(), byte(0));
    const int bits[] = {7, 5, 0, 3};
    for (int r = 0; r < 4; r++) {
        Compare(generic, r, genericOut.data(), bits[r], values.data(), edgeConstant, edgeCount);
        Compare(tested, r, testedOut.data(), bits[r], values.data(), edgeConstant, edgeCount);
        ok = ok && genericOut == testedOut;
    }
    nuLib::Printf("   simd->Cmp* edge cases (tail/NaN/-0/bit7) %s\n", ResultWord(ok));
}

//
// Bounds
//

void nuSIMDTest::TestMinMax() {
    TestRandom random;
    std::vector<float> floats(COUNT);
    std::vector<nuVec2> vec2s(COUNT);
    std::vector<nuVec3> vec3s(COUNT);
    std::vector<nuDrawVert> verts(COUNT);
    std::vector<int> indexes(COUNT);
    for (int i = 0; i < COUNT; i++) {
        floats[i] = random.Next(10.0f);
        vec2s[i].x = random.Next(10.0f);
        vec2s[i].y = random.Next(10.0f);
        vec3s[i].x = random.Next(10.0f);
        vec3s[i].y = random.Next(10.0f);
        vec3s[i].z = random.Next(10.0f);
        verts[i].Clear();
        verts[i].position = vec3s[i];
        indexes[i] = i;
    }

    // Times one form on both sides; `operation` fills a min and a max of type Bound.
    const auto run = [&](const char* name, auto bound, const auto& operation) {
        using bound_t = decltype(bound);
        bound_t genericMin{}, genericMax{}, testedMin{}, testedMax{};
        const int64_t g = Time([&] { operation(generic, genericMin, genericMax); });
        PrintClocks(Str_TempFormat("generic->%s", name), COUNT, g);
        const int64_t s = Time([&] { operation(tested, testedMin, testedMax); });
        const bool ok = SameBits(genericMin, testedMin) && SameBits(genericMax, testedMax);
        PrintClocks(Str_TempFormat("   simd->%s %s", name, ResultWord(ok)), COUNT, s, g);
    };

    run("MinMax( float[] )", 0.0f,
        [&](nuSIMDProcessor* p, float& min, float& max) { p->MinMax(min, max, floats.data(), COUNT); });
    run("MinMax( nuVec2[] )", nuVec2(0.0f, 0.0f),
        [&](nuSIMDProcessor* p, nuVec2& min, nuVec2& max) { p->MinMax(min, max, vec2s.data(), COUNT); });
    run("MinMax( nuVec3[] )", nuVec3(0.0f, 0.0f, 0.0f),
        [&](nuSIMDProcessor* p, nuVec3& min, nuVec3& max) { p->MinMax(min, max, vec3s.data(), COUNT); });
    run("MinMax( nuDrawVert[] )", nuVec3(0.0f, 0.0f, 0.0f),
        [&](nuSIMDProcessor* p, nuVec3& min, nuVec3& max) { p->MinMax(min, max, verts.data(), COUNT); });
    run("MinMax( nuDrawVert[], indexes[] )", nuVec3(0.0f, 0.0f, 0.0f),
        [&](nuSIMDProcessor* p, nuVec3& min, nuVec3& max) {
            p->MinMax(min, max, verts.data(), indexes.data(), COUNT);
        });
}
