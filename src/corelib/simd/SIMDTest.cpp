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
#include "corelib/geometry/Bounds.h"
#include "corelib/geometry/DrawVert.h"
#include "corelib/geometry/JointTransform.h"
#include "corelib/geometry/SkinningRecords.h"
#include "corelib/math/Angles.h"
#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"
#include "corelib/simd/SIMD.h"
#include "platform/system/Sys.h"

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

// Floats [first, first + n) of every element of two arrays, each element read as floats
// from its start.
template <typename T>
bool ComponentsAgree(const std::vector<T>& a, const std::vector<T>& b, int count, int first, int n,
                     float tolerance) {
    for (int i = 0; i < count; i++) {
        const float* x = reinterpret_cast<const float*>(&a[static_cast<size_t>(i)]) + first;
        const float* y = reinterpret_cast<const float*>(&b[static_cast<size_t>(i)]) + first;
        if (!ResultsAgree(x, y, n, tolerance)) {
            return false;
        }
    }
    return true;
}

// A random rotation: pitch, yaw and roll of up to 180 degrees, drawn in that order.
nuAngles RandomAngles(TestRandom& random) {
    const float pitch = random.Next(180.0f);
    const float yaw = random.Next(180.0f);
    const float roll = random.Next(180.0f);
    return nuAngles(pitch, yaw, roll);
}

nuVec3 RandomVec3(TestRandom& random, float scale) {
    const float x = random.Next(scale);
    const float y = random.Next(scale);
    const float z = random.Next(scale);
    return nuVec3(x, y, z);
}

// Rotation first, then translation.
nuJointQuat RandomJointQuat(TestRandom& random, float scale) {
    nuJointQuat joint;
    joint.q = RandomAngles(random).ToQuat();
    joint.t = RandomVec3(random, scale);
    joint.w = 0.0f;
    return joint;
}

nuJointMat RandomJointMat(TestRandom& random, float scale) {
    nuJointMat joint;
    joint.SetRotation(RandomAngles(random).ToMat3());
    joint.SetTranslation(RandomVec3(random, scale));
    return joint;
}

// Float offsets of the fields of a render vertex.
constexpr int VERT_POSITION = 0;
constexpr int VERT_NORMAL = 4;
constexpr int VERT_TANGENT = 8;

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

template <typename Prepare, typename Operation>
int64_t nuSIMDTest::Time(const Prepare& prepare, const Operation& operation) const {
    int64_t best = 0;
    for (int i = 0; i < RUNS; i++) {
        prepare();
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

template <typename Operation>
int64_t nuSIMDTest::Time(const Operation& operation) const {
    return Time([] {}, operation);
}

template <typename Prepare, typename Operation, typename Agree>
void nuSIMDTest::TimeAndCompare(const char* name, const Prepare& prepare, const Operation& operation,
                                const Agree& agree) const {
    const int64_t g = Time([&] { prepare(0); }, [&] { operation(generic, 0); });
    PrintClocks(Str_TempFormat("generic->%s", name), COUNT, g);
    const int64_t s = Time([&] { prepare(1); }, [&] { operation(tested, 1); });
    PrintClocks(Str_TempFormat("   simd->%s %s", name, ResultWord(agree())), COUNT, s, g);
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
    TestBlendJoints();
    TestConvertJointQuatsToJointMats();
    TestConvertJointMatsToJointQuats();
    TestTransformJoints();
    TestUntransformJoints();
    TestMultiplyJoints();
    TestTransformVertsWithBounds();
    TestTransformVerts();
    TestDeriveTriPlanes();
    TestShadowCaches();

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

//
// Joints
//

void nuSIMDTest::TestBlendJoints() {
    TestRandom random;
    std::vector<nuJointQuat> baseJoints(COUNT), blendJoints(COUNT);
    std::vector<int> index(COUNT);
    for (int i = 0; i < COUNT; i++) {
        baseJoints[i] = RandomJointQuat(random, 10.0f);
        blendJoints[i] = RandomJointQuat(random, 10.0f);
        index[i] = i;
    }
    std::vector<nuJointQuat> working[2] = {baseJoints, baseJoints};
    TimeAndCompare(
        "BlendJoints()",
        [&](int side) { std::copy(baseJoints.begin(), baseJoints.end(), working[side].begin()); },
        [&](nuSIMDProcessor* p, int side) {
            p->BlendJoints(working[side].data(), blendJoints.data(), 0.3f, index.data(), COUNT);
        },
        [&] {
            return ComponentsAgree(working[0], working[1], COUNT, 4, 3, 0.001f) &&
                   ComponentsAgree(working[0], working[1], COUNT, 0, 4, 0.01f);
        });
}

void nuSIMDTest::TestConvertJointQuatsToJointMats() {
    TestRandom random;
    std::vector<nuJointQuat> quats(COUNT);
    for (nuJointQuat& quat : quats) {
        quat = RandomJointQuat(random, 10.0f);
    }
    std::vector<nuJointMat> mats[2] = {std::vector<nuJointMat>(COUNT), std::vector<nuJointMat>(COUNT)};
    TimeAndCompare(
        "ConvertJointQuatsToJointMats()", [](int) {},
        [&](nuSIMDProcessor* p, int side) {
            p->ConvertJointQuatsToJointMats(mats[side].data(), quats.data(), COUNT);
        },
        [&] { return ComponentsAgree(mats[0], mats[1], COUNT, 0, 12, 1e-4f); });
}

void nuSIMDTest::TestConvertJointMatsToJointQuats() {
    TestRandom random;
    std::vector<nuJointMat> mats(COUNT);
    for (nuJointMat& mat : mats) {
        mat = RandomJointMat(random, 10.0f);
    }
    std::vector<nuJointQuat> quats[2] = {std::vector<nuJointQuat>(COUNT), std::vector<nuJointQuat>(COUNT)};
    TimeAndCompare(
        "ConvertJointMatsToJointQuats()", [](int) {},
        [&](nuSIMDProcessor* p, int side) {
            p->ConvertJointMatsToJointQuats(quats[side].data(), mats.data(), COUNT);
        },
        [&] { return ComponentsAgree(quats[0], quats[1], COUNT, 0, 7, 1e-4f); });
}

namespace {

// 1025 local joint matrices, each the child of the one before.
struct jointChain_t {
    explicit jointChain_t(int count) : local(static_cast<size_t>(count) + 1), parents(local.size()) {
        TestRandom random;
        for (size_t i = 0; i < local.size(); i++) {
            local[i] = RandomJointMat(random, 2.0f);
            parents[i] = static_cast<int>(i) - 1;
        }
        working[0] = working[1] = local;
    }

    std::vector<nuJointMat> local;
    std::vector<int> parents;
    std::vector<nuJointMat> working[2];
};

} // namespace

void nuSIMDTest::TestTransformJoints() {
    jointChain_t chain(COUNT);
    TimeAndCompare(
        "TransformJoints()",
        [&](int side) { std::copy(chain.local.begin(), chain.local.end(), chain.working[side].begin()); },
        [&](nuSIMDProcessor* p, int side) {
            p->TransformJoints(chain.working[side].data(), chain.parents.data(), 1, COUNT);
        },
        [&] { return ComponentsAgree(chain.working[0], chain.working[1], COUNT, 0, 12, 1e-4f); });
}

void nuSIMDTest::TestUntransformJoints() {
    jointChain_t chain(COUNT);
    TimeAndCompare(
        "UntransformJoints()",
        [&](int side) { std::copy(chain.local.begin(), chain.local.end(), chain.working[side].begin()); },
        [&](nuSIMDProcessor* p, int side) {
            p->UntransformJoints(chain.working[side].data(), chain.parents.data(), 1, COUNT);
        },
        [&] { return ComponentsAgree(chain.working[0], chain.working[1], COUNT, 0, 12, 1e-4f); });
}

void nuSIMDTest::TestMultiplyJoints() {
    TestRandom random;
    std::vector<nuJointMat> left(COUNT), right(COUNT);
    for (int i = 0; i < COUNT; i++) {
        left[i] = RandomJointMat(random, 2.0f);
        right[i] = RandomJointMat(random, 2.0f);
    }
    std::vector<nuJointMat> result[2] = {std::vector<nuJointMat>(COUNT), std::vector<nuJointMat>(COUNT)};
    TimeAndCompare(
        "MultiplyJoints()", [](int) {},
        [&](nuSIMDProcessor* p, int side) {
            p->MultiplyJoints(result[side].data(), left.data(), right.data(), COUNT);
        },
        [&] { return ComponentsAgree(result[0], result[1], COUNT, 0, 12, 1e-4f); });
}

//
// Skinning
//

void nuSIMDTest::TestTransformVertsWithBounds() {
    constexpr int NUM_JOINTS = 64;
    constexpr int NUM_WEIGHTS = 2 * COUNT;
    TestRandom random;
    std::vector<nuJointMat> joints(NUM_JOINTS);
    for (nuJointMat& joint : joints) {
        joint = RandomJointMat(random, 2.0f);
    }
    std::vector<nuVec4> base(6 * COUNT);
    for (nuVec4& b : base) {
        const nuVec3 v = RandomVec3(random, 2.0f);
        b.Set(v.x, v.y, v.z, random.Next(1.0f));
    }
    // Two weights per vertex, the joints taken in order across the list.
    std::vector<jointWeight_t> weights(NUM_WEIGHTS);
    for (int i = 0; i < NUM_WEIGHTS; i++) {
        weights[i].weight = random.Next(1.0f);
        weights[i].jointMatOffset = std::min(i * NUM_JOINTS / NUM_WEIGHTS, NUM_JOINTS - 1) * 48;
        weights[i].nextVertexOffset = (i & 1) != 0 ? 12 : 24;
    }
    std::vector<nuDrawVert> verts[2] = {std::vector<nuDrawVert>(COUNT), std::vector<nuDrawVert>(COUNT)};
    nuBounds bounds[2];
    bounds[0].Zero();
    bounds[1].Zero();

    using transform_t = void (nuSIMDProcessor::*)(nuDrawVert*, int, nuBounds&, const nuJointMat*,
                                                  const nuVec4*, const jointWeight_t*, int);
    const struct {
        const char* name;
        transform_t transform;
        bool tangents;
    } forms[] = {
        {"TransformVertsNew()", &nuSIMDProcessor::TransformVertsNew, false},
        {"TransformVertsAndTangents()", &nuSIMDProcessor::TransformVertsAndTangents, true},
        {"TransformVertsAndTangentsFast()", &nuSIMDProcessor::TransformVertsAndTangentsFast, true},
    };
    for (const auto& form : forms) {
        TimeAndCompare(
            form.name, [](int) {},
            [&](nuSIMDProcessor* p, int side) {
                (p->*form.transform)(verts[side].data(), COUNT, bounds[side], joints.data(), base.data(),
                                     weights.data(), NUM_WEIGHTS);
            },
            [&] {
                bool ok = ComponentsAgree(verts[0], verts[1], COUNT, VERT_POSITION, 3, 0.5f);
                if (form.tangents) {
                    ok = ok && ComponentsAgree(verts[0], verts[1], COUNT, VERT_NORMAL, 3, 0.1f) &&
                         ComponentsAgree(verts[0], verts[1], COUNT, VERT_TANGENT, 3, 0.1f);
                }
                return ok && ResultsAgree(bounds[0][0].ToFloatPtr(), bounds[1][0].ToFloatPtr(), 3, 1e-4f) &&
                       ResultsAgree(bounds[0][1].ToFloatPtr(), bounds[1][1].ToFloatPtr(), 3, 1e-4f);
            });
    }
}

void nuSIMDTest::TestTransformVerts() {
    constexpr int NUM_JOINTS = 64;
    constexpr int NUM_WEIGHTS = 2 * COUNT;
    TestRandom random;
    std::vector<nuJointMat> joints(NUM_JOINTS);
    for (nuJointMat& joint : joints) {
        joint = RandomJointMat(random, 2.0f);
    }
    std::vector<nuVec4> weights(NUM_WEIGHTS);
    std::vector<int> index(2 * NUM_WEIGHTS);
    for (int i = 0; i < NUM_WEIGHTS; i++) {
        const nuVec3 v = RandomVec3(random, 2.0f);
        weights[i].Set(v.x, v.y, v.z, random.Next(1.0f));
        index[2 * i + 0] = std::min(i * NUM_JOINTS / NUM_WEIGHTS, NUM_JOINTS - 1) * 48;
        index[2 * i + 1] = i & 1;
    }
    std::vector<nuDrawVert> verts[2] = {std::vector<nuDrawVert>(COUNT), std::vector<nuDrawVert>(COUNT)};
    TimeAndCompare(
        "TransformVerts()", [](int) {},
        [&](nuSIMDProcessor* p, int side) {
            p->TransformVerts(verts[side].data(), COUNT, joints.data(), weights.data(), index.data(),
                              NUM_WEIGHTS);
        },
        [&] { return ComponentsAgree(verts[0], verts[1], COUNT, VERT_POSITION, 3, 1e-4f); });
}

//
// Triangle planes and shadow caches
//

void nuSIMDTest::TestDeriveTriPlanes() {
    TestRandom random;
    std::vector<nuDrawVert> verts(COUNT);
    for (nuDrawVert& vert : verts) {
        vert.Clear();
        vert.position = RandomVec3(random, 10.0f);
        const float s = random.Next(1.0f);
        const float t = random.Next(1.0f);
        vert.SetTexCoord(s, t);
    }
    // Consecutive vertices, with a degenerate triangle (one vertex three times) every seventh.
    std::vector<int> indexes(3 * COUNT);
    for (int k = 0; k < COUNT; k++) {
        const bool degenerate = k % 7 == 0;
        indexes[3 * k + 0] = k;
        indexes[3 * k + 1] = degenerate ? k : (k + 1) % COUNT;
        indexes[3 * k + 2] = degenerate ? k : (k + 2) % COUNT;
    }
    const std::vector<nuDrawVert> copies[2] = {verts, verts};
    std::vector<nuPlane> planes[2] = {std::vector<nuPlane>(COUNT), std::vector<nuPlane>(COUNT)};
    TimeAndCompare(
        "DeriveTriPlanes()", [](int) {},
        [&](nuSIMDProcessor* p, int side) {
            p->DeriveTriPlanes(planes[side].data(), copies[side].data(), COUNT, indexes.data(), 3 * COUNT);
        },
        [&] { return ComponentsAgree(planes[0], planes[1], COUNT, 0, 4, 0.1f); });
}

void nuSIMDTest::TestShadowCaches() {
    TestRandom random;
    std::vector<nuDrawVert> verts(COUNT);
    std::vector<int> initialRemap(COUNT);
    for (int i = 0; i < COUNT; i++) {
        verts[i].Clear();
        verts[i].position = RandomVec3(random, 100.0f);
        // A signed draw: about half the vertices are left out of the cache.
        initialRemap[i] = random.Next(1.0f) > 0.0f ? -1 : 0;
    }
    const nuVec3 lightOrigin = RandomVec3(random, 100.0f);

    std::vector<nuVec4> caches[2] = {std::vector<nuVec4>(2 * COUNT), std::vector<nuVec4>(2 * COUNT)};
    std::vector<int> remaps[2] = {initialRemap, initialRemap};
    int results[2] = {0, 0};
    TimeAndCompare(
        "CreateShadowCache()",
        [&](int side) { std::copy(initialRemap.begin(), initialRemap.end(), remaps[side].begin()); },
        [&](nuSIMDProcessor* p, int side) {
            results[side] = p->CreateShadowCache(caches[side].data(), remaps[side].data(), lightOrigin,
                                                 verts.data(), COUNT);
        },
        [&] {
            const int emitted = std::clamp(results[0], 0, 2 * COUNT) / 2;
            return ComponentsAgree(caches[0], caches[1], 2 * emitted, 0, 4, 0.01f) &&
                   remaps[0] == remaps[1] && results[0] == results[1];
        });

    TimeAndCompare(
        "CreateVertexProgramShadowCache()", [](int) {},
        [&](nuSIMDProcessor* p, int side) {
            results[side] = p->CreateVertexProgramShadowCache(caches[side].data(), verts.data(), COUNT);
        },
        [&] { return ComponentsAgree(caches[0], caches[1], 2 * COUNT, 0, 4, 0.01f); });
}
