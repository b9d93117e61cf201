// The float-array kernels: every kernel on both processors over the same random and special
// inputs (empty and odd counts, arrays off the 16-byte grid, -0, NaN, ±1e30), and the
// defined results at their edges.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>

#include "SIMDTestUtil.h"
#include "corelib/geometry/DrawVert.h"
#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"

namespace {

// Counts around the 4- and 16-wide steps of the specialized code, and long ones.
const int COUNTS[] = {0, 1, 3, 4, 5, 7, 8, 13, 15, 16, 17, 31, 33, 64, 1021};
const size_t MISALIGNS[] = {0, 4};

// Inputs of one kernel call, built alike for every processor.
struct Inputs {
    Inputs(int count, size_t misalign)
        : a(count, misalign), b(count, misalign), dst(count, misalign), bytes(count, misalign),
          vec4(count, misalign), vec3a(count, misalign), vec3b(count, misalign), vec2(count, misalign),
          planes(count, misalign), verts(count, misalign), indexes(count, misalign) {
        const std::vector<float> f0 = TestFloats(count, 1);
        const std::vector<float> f1 = TestFloats(count, 2);
        const std::vector<float> f2 = TestFloats(count, 3);
        const std::vector<float> f3 = TestFloats(count * 4, 4);
        for (int i = 0; i < count; i++) {
            a[i] = f0[i];
            b[i] = f1[i];
            dst[i] = f2[i];
            bytes[i] = static_cast<byte>(i * 37 + 11);
            const float* q = &f3[static_cast<size_t>(i) * 4];
            vec4[i].Set(q[0], q[1], q[2], q[3]);
            vec3a[i].Set(q[0], q[1], q[2]);
            vec3b[i].Set(q[3], q[2], q[1]);
            vec2[i].Set(q[1], q[3]);
            planes[i] = nuPlane(q[2], q[0], q[3], q[1]);
            verts[i].Clear();
            verts[i].position.Set(q[0], q[1], q[2]);
            // The colour bytes share the 16 bytes that a vertex load reads; any value must do.
            verts[i].color[0] = verts[i].color[1] = verts[i].color[2] = verts[i].color[3] = 0xFF;
            indexes[i] = (i * 7 + 3) % count;
        }
    }

    ExactArray<float> a, b, dst;
    ExactArray<byte> bytes;
    ExactArray<nuVec4> vec4;
    ExactArray<nuVec3> vec3a, vec3b;
    ExactArray<nuVec2> vec2;
    ExactArray<nuPlane> planes;
    ExactArray<nuDrawVert> verts;
    ExactArray<int> indexes;
};

std::vector<float> FloatsOf(const ExactArray<float>& array) {
    return std::vector<float>(array.data(), array.data() + array.size());
}

std::vector<float> FloatsOf(const ExactArray<byte>& array) {
    std::vector<float> out;
    for (int i = 0; i < array.size(); i++) {
        out.push_back(array.data()[i]);
    }
    return out;
}

std::vector<float> FloatsOf(std::initializer_list<const nuVec3*> vectors) {
    std::vector<float> out;
    for (const nuVec3* v : vectors) {
        out.insert(out.end(), {v->x, v->y, v->z});
    }
    return out;
}

using kernel_t = std::function<std::vector<float>(nuSIMDProcessor&, Inputs&, int)>;

struct kernelCase_t {
    const char* name;
    kernel_t run;
};

const nuPlane PLANE(0.25f, -2.0f, 3.5f, -7.0f);
const nuVec3 VECTOR(1.5f, -0.75f, 2.0f);

const kernelCase_t KERNELS[] = {
    {"Add",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Add(in.dst.data(), in.a.data(), in.b.data(), n);
         return FloatsOf(in.dst);
     }},
    {"Add constant",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Add(in.dst.data(), 0.3f, in.a.data(), n);
         return FloatsOf(in.dst);
     }},
    {"Sub",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Sub(in.dst.data(), in.a.data(), in.b.data(), n);
         return FloatsOf(in.dst);
     }},
    {"Sub constant",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Sub(in.dst.data(), 0.3f, in.a.data(), n);
         return FloatsOf(in.dst);
     }},
    {"Mul",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Mul(in.dst.data(), in.a.data(), in.b.data(), n);
         return FloatsOf(in.dst);
     }},
    {"Mul constant",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Mul(in.dst.data(), 0.3f, in.a.data(), n);
         return FloatsOf(in.dst);
     }},
    {"Div",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Div(in.dst.data(), in.a.data(), in.b.data(), n);
         return FloatsOf(in.dst);
     }},
    {"Div constant",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Div(in.dst.data(), 0.3f, in.a.data(), n);
         return FloatsOf(in.dst);
     }},
    {"MulAdd",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.MulAdd(in.dst.data(), in.a.data(), in.b.data(), n);
         return FloatsOf(in.dst);
     }},
    {"MulAdd constant",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.MulAdd(in.dst.data(), 0.3f, in.a.data(), n);
         return FloatsOf(in.dst);
     }},
    {"MulSub",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.MulSub(in.dst.data(), in.a.data(), in.b.data(), n);
         return FloatsOf(in.dst);
     }},
    {"MulSub constant",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.MulSub(in.dst.data(), 0.3f, in.a.data(), n);
         return FloatsOf(in.dst);
     }},
    {"Dot plane vec4",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Dot(in.dst.data(), PLANE, in.vec4.data(), n);
         return FloatsOf(in.dst);
     }},
    {"Dot vec3 vec4",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Dot(in.dst.data(), VECTOR, in.vec4.data(), n);
         return FloatsOf(in.dst);
     }},
    {"Dot scalar",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         float d = 123.0f;
         p.Dot(d, in.a.data(), in.b.data(), n);
         return std::vector<float>{d};
     }},
    {"Dot vec3 vec3 arrays",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Dot(in.dst.data(), in.vec3a.data(), in.vec3b.data(), n);
         return FloatsOf(in.dst);
     }},
    {"Dot plane drawvert",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Dot(in.dst.data(), PLANE, in.verts.data(), n);
         return FloatsOf(in.dst);
     }},
    {"Dot plane plane",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Dot(in.dst.data(), PLANE, in.planes.data(), n);
         return FloatsOf(in.dst);
     }},
    {"Dot plane vec3",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Dot(in.dst.data(), PLANE, in.vec3a.data(), n);
         return FloatsOf(in.dst);
     }},
    {"Dot vec3 drawvert",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Dot(in.dst.data(), VECTOR, in.verts.data(), n);
         return FloatsOf(in.dst);
     }},
    {"Dot vec3 plane",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Dot(in.dst.data(), VECTOR, in.planes.data(), n);
         return FloatsOf(in.dst);
     }},
    {"Dot vec3 vec3",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Dot(in.dst.data(), VECTOR, in.vec3a.data(), n);
         return FloatsOf(in.dst);
     }},
    {"CmpGT bit",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.CmpGT(in.bytes.data(), 7, in.a.data(), 0.0f, n);
         return FloatsOf(in.bytes);
     }},
    {"CmpGT",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.CmpGT(in.bytes.data(), in.a.data(), 0.0f, n);
         return FloatsOf(in.bytes);
     }},
    {"CmpGE bit",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.CmpGE(in.bytes.data(), 0, in.a.data(), -0.0f, n);
         return FloatsOf(in.bytes);
     }},
    {"CmpGE",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.CmpGE(in.bytes.data(), in.a.data(), 3.0f, n);
         return FloatsOf(in.bytes);
     }},
    {"CmpLT bit",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.CmpLT(in.bytes.data(), 3, in.a.data(), 1e30f, n);
         return FloatsOf(in.bytes);
     }},
    {"CmpLT",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.CmpLT(in.bytes.data(), in.a.data(), -0.5f, n);
         return FloatsOf(in.bytes);
     }},
    {"CmpLE bit",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.CmpLE(in.bytes.data(), 5, in.a.data(), 1.0f, n);
         return FloatsOf(in.bytes);
     }},
    {"CmpLE",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.CmpLE(in.bytes.data(), in.a.data(), 0.0f, n);
         return FloatsOf(in.bytes);
     }},
    {"MinMax vec4 indexed",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         nuVec3 lo, hi;
         p.MinMax(lo, hi, in.vec4.data(), in.indexes.data(), n);
         return FloatsOf({&lo, &hi});
     }},
    {"MinMax vec4",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         nuVec3 lo, hi;
         p.MinMax(lo, hi, in.vec4.data(), n);
         return FloatsOf({&lo, &hi});
     }},
    {"MinMax drawvert indexed",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         nuVec3 lo, hi;
         p.MinMax(lo, hi, in.verts.data(), in.indexes.data(), n);
         return FloatsOf({&lo, &hi});
     }},
    {"MinMax drawvert",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         nuVec3 lo, hi;
         p.MinMax(lo, hi, in.verts.data(), n);
         return FloatsOf({&lo, &hi});
     }},
    {"MinMax vec3",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         nuVec3 lo, hi;
         p.MinMax(lo, hi, in.vec3a.data(), n);
         return FloatsOf({&lo, &hi});
     }},
    {"MinMax vec2",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         nuVec2 lo, hi;
         p.MinMax(lo, hi, in.vec2.data(), n);
         return std::vector<float>{lo.x, lo.y, hi.x, hi.y};
     }},
    {"MinMax float",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         float lo, hi;
         p.MinMax(lo, hi, in.a.data(), n);
         return std::vector<float>{lo, hi};
     }},
    {"Clamp",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Clamp(in.dst.data(), in.a.data(), -20.0f, 30.0f, n);
         return FloatsOf(in.dst);
     }},
    {"ClampMin",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.ClampMin(in.dst.data(), in.a.data(), -0.0f, n);
         return FloatsOf(in.dst);
     }},
    {"ClampMax",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.ClampMax(in.dst.data(), in.a.data(), 0.0f, n);
         return FloatsOf(in.dst);
     }},
    {"Memcpy",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Memcpy(in.dst.data(), in.a.data(), n * 4);
         return FloatsOf(in.dst);
     }},
    {"Memset",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.Memset(in.dst.data(), 0x13F, n * 4 - 1);
         return FloatsOf(in.dst);
     }},
    {"VecX_Zero",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.VecX_Zero(in.dst.data(), n);
         return FloatsOf(in.dst);
     }},
    {"VecX_Negate",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.VecX_Negate(in.dst.data(), n);
         return FloatsOf(in.dst);
     }},
    {"VecX_Copy",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.VecX_Copy(in.dst.data(), in.a.data(), n);
         return FloatsOf(in.dst);
     }},
    {"VecX_Add",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.VecX_Add(in.dst.data(), in.a.data(), in.b.data(), n);
         return FloatsOf(in.dst);
     }},
    {"VecX_Sub",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.VecX_Sub(in.dst.data(), in.a.data(), in.b.data(), n);
         return FloatsOf(in.dst);
     }},
    {"VecX_Mul",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.VecX_Mul(in.dst.data(), in.a.data(), -1.25f, n);
         return FloatsOf(in.dst);
     }},
    {"VecX_AddAssign",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.VecX_AddAssign(in.dst.data(), in.a.data(), n);
         return FloatsOf(in.dst);
     }},
    {"VecX_SubAssign",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.VecX_SubAssign(in.dst.data(), in.a.data(), n);
         return FloatsOf(in.dst);
     }},
    {"VecX_MulAssign",
     [](nuSIMDProcessor& p, Inputs& in, int n) {
         p.VecX_MulAssign(in.dst.data(), 0.1f, n);
         return FloatsOf(in.dst);
     }},
};

class SIMDFloatArrayTest : public ::testing::Test {
protected:
    SIMDProcessors processors;
};

} // namespace

// Every kernel gives the portable results on every processor, reads and writes nothing
// outside its arrays (the arrays end exactly at their last element) and needs no alignment.
TEST_F(SIMDFloatArrayTest, EveryProcessorMatchesThePortableResults) {
    for (const kernelCase_t& kernel : KERNELS) {
        for (int count : COUNTS) {
            for (size_t misalign : MISALIGNS) {
                Inputs reference(count, misalign);
                const std::vector<float> expected = kernel.run(processors.generic, reference, count);
                for (nuSIMDProcessor* p : processors.All()) {
                    Inputs in(count, misalign);
                    const std::vector<float> actual = kernel.run(*p, in, count);
                    ASSERT_EQ(actual.size(), expected.size());
                    EXPECT_TRUE(SameFloats(actual.data(), expected.data(), static_cast<int>(actual.size())))
                        << kernel.name << " on " << p->GetName() << ", count " << count << ", misaligned by "
                        << misalign;
                }
            }
        }
    }
}

TEST_F(SIMDFloatArrayTest, EmptyAndNegativeCountsWriteNothing) {
    for (nuSIMDProcessor* p : processors.All()) {
        for (const kernelCase_t& kernel : KERNELS) {
            const std::string name = kernel.name;
            if (name.rfind("MinMax", 0) == 0 || name == "Dot scalar") {
                continue; // these define a result for an empty array, tested below
            }
            for (int count : {0, -1, -4}) {
                Inputs in(8, 0);
                const std::vector<float> before = FloatsOf(in.dst);
                const std::vector<float> bytesBefore = FloatsOf(in.bytes);
                kernel.run(*p, in, count);
                EXPECT_TRUE(SameFloats(FloatsOf(in.dst).data(), before.data(), 8))
                    << name << " count " << count;
                EXPECT_EQ(FloatsOf(in.bytes), bytesBefore) << name << " count " << count;
            }
        }
    }
}

TEST_F(SIMDFloatArrayTest, KernelsWorkInPlace) {
    for (nuSIMDProcessor* p : processors.All()) {
        float values[5] = {1.0f, -2.0f, 3.0f, 0.5f, 8.0f};
        p->Add(values, values, values, 5);
        p->Mul(values, 0.5f, values, 5);
        p->MulAdd(values, values, values, 5);
        EXPECT_EQ(values[1], 2.0f);  // -2 -> -4 -> -2 -> -2·-2 + -2
        EXPECT_EQ(values[4], 72.0f); // 8 -> 16 -> 8 -> 64 + 8
    }
}

TEST_F(SIMDFloatArrayTest, TheScalarDotProductGroupsItsSum) {
    for (nuSIMDProcessor* p : processors.All()) {
        float dot = 1.0f;
        p->Dot(dot, nullptr, nullptr, 0);
        EXPECT_EQ(dot, 0.0f);

        // Three terms sum in single precision from the first; four go to double.
        const float big[] = {1e8f, 1.0f, -1e8f, 0.0f};
        const float ones[] = {1.0f, 1.0f, 1.0f, 1.0f};
        p->Dot(dot, big, ones, 3);
        EXPECT_EQ(dot, 0.0f);
        p->Dot(dot, big, ones, 4);
        EXPECT_EQ(dot, 1.0f);

        // Terms over many magnitudes, where the grouping decides the rounding: 7 terms put
        // p6, p5, p4 on s0, s1, s2; 13 run one main step of 8 and put p12 on s2.
        float a[13], b[13];
        for (int i = 0; i < 13; i++) {
            a[i] = std::ldexp(1.0f + 0.37f * static_cast<float>(i), (i * 11) % 60 - 30) *
                   ((i % 3) == 1 ? -1.0f : 1.0f);
            b[i] = 1.0f + static_cast<float>(i) / 7.0f;
        }
        double q[13];
        for (int i = 0; i < 13; i++) {
            q[i] = static_cast<double>(a[i] * b[i]);
        }
        const float expected7 = static_cast<float>(((q[3] + (q[2] + q[4])) + (q[1] + q[5])) + (q[0] + q[6]));
        p->Dot(dot, a, b, 7);
        EXPECT_EQ(dot, expected7);
        const double s0 = (q[0] + q[4]) + q[8], s1 = (q[1] + q[5]) + q[9],
                     s2 = ((q[2] + q[6]) + q[10]) + q[12], s3 = (q[3] + q[7]) + q[11];
        p->Dot(dot, a, b, 13);
        EXPECT_EQ(dot, static_cast<float>(((s3 + s2) + s1) + s0));
    }
}

TEST_F(SIMDFloatArrayTest, ConstantFormsRoundOnceInDouble) {
    for (nuSIMDProcessor* p : processors.All()) {
        const float c = 1.0f + std::ldexp(1.0f, -12);
        float dst = -1.0f;
        p->MulAdd(&dst, c, &c, 1);
        EXPECT_EQ(dst, std::ldexp(1.0f, -11) + std::ldexp(1.0f, -24));
        dst = 1.0f;
        p->MulSub(&dst, c, &c, 1);
        EXPECT_EQ(dst, -(std::ldexp(1.0f, -11) + std::ldexp(1.0f, -24)));
        // The array form rounds the product first.
        dst = -1.0f;
        p->MulAdd(&dst, &c, &c, 1);
        EXPECT_EQ(dst, std::ldexp(1.0f, -11));
    }
}

TEST_F(SIMDFloatArrayTest, ComparisonsAreOrderedAndBitFormsKeepOtherBits) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 16 values so the specialized code takes its wide path, the interesting ones first.
    float src[17] = {nan, -0.0f, 0.0f, 1.0f, -1.0f};
    const struct {
        const char* name;
        void (nuSIMDProcessor::*plain)(byte*, const float*, float, int);
        void (nuSIMDProcessor::*bit)(byte*, byte, const float*, float, int);
        byte expected[5];
    } cases[] = {
        {"GT", &nuSIMDProcessor::CmpGT, &nuSIMDProcessor::CmpGT, {0, 0, 0, 1, 0}},
        {"GE", &nuSIMDProcessor::CmpGE, &nuSIMDProcessor::CmpGE, {0, 1, 1, 1, 0}},
        {"LT", &nuSIMDProcessor::CmpLT, &nuSIMDProcessor::CmpLT, {0, 0, 0, 0, 1}},
        {"LE", &nuSIMDProcessor::CmpLE, &nuSIMDProcessor::CmpLE, {0, 1, 1, 0, 1}},
    };
    for (nuSIMDProcessor* p : processors.All()) {
        for (const auto& c : cases) {
            for (int count : {5, 16, 17}) {
                byte plain[17];
                std::memset(plain, 0xEE, sizeof(plain));
                (p->*c.plain)(plain, src, 0.0f, count);
                byte bits[17];
                std::memset(bits, 0x55, sizeof(bits));
                (p->*c.bit)(bits, 7, src, 0.0f, count);
                for (int i = 0; i < 5; i++) {
                    EXPECT_EQ(plain[i], c.expected[i])
                        << c.name << " element " << i << " on " << p->GetName();
                    EXPECT_EQ(bits[i], 0x55 | (c.expected[i] << 7)) << c.name << " element " << i;
                }
                // A bit beyond the byte sets nothing.
                (p->*c.bit)(bits, 8, src, 0.0f, count);
                (p->*c.bit)(bits, 200, src, 0.0f, count);
                for (int i = 0; i < 5; i++) {
                    EXPECT_EQ(bits[i], 0x55 | (c.expected[i] << 7)) << c.name << " element " << i;
                }
                for (int i = count; i < 17; i++) {
                    EXPECT_EQ(plain[i], 0xEE) << "past the count";
                    EXPECT_EQ(bits[i], 0x55) << "past the count";
                }
            }
        }
    }
}

TEST_F(SIMDFloatArrayTest, BoundsIgnoreNaNAndKeepTheFirstZero) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (nuSIMDProcessor* p : processors.All()) {
        nuVec3 lo(5.0f, 5.0f, 5.0f), hi(5.0f, 5.0f, 5.0f);
        p->MinMax(lo, hi, static_cast<const nuDrawVert*>(nullptr), 0);
        EXPECT_EQ(lo, nuVec3(1e30f, 1e30f, 1e30f));
        EXPECT_EQ(hi, nuVec3(-1e30f, -1e30f, -1e30f));
        float flo = 0.0f, fhi = 0.0f;
        p->MinMax(flo, fhi, static_cast<const float*>(nullptr), -2);
        EXPECT_EQ(flo, 1e30f);
        EXPECT_EQ(fhi, -1e30f);

        const float values[] = {nan, 1.0f};
        p->MinMax(flo, fhi, values, 2);
        EXPECT_EQ(flo, 1.0f);
        EXPECT_EQ(fhi, 1.0f);

        // Vertices: a NaN first, then -0 before +0 in x and +0 before -0 in y; beyond 1e30 in z.
        nuDrawVert verts[3];
        for (nuDrawVert& v : verts) {
            v.Clear();
        }
        verts[0].position.Set(nan, nan, nan);
        verts[1].position.Set(-0.0f, 0.0f, 2e30f);
        verts[2].position.Set(0.0f, -0.0f, -2e30f);
        const int indexes[] = {2, 1, 0};
        p->MinMax(lo, hi, verts, 3);
        EXPECT_TRUE(std::signbit(lo.x) && std::signbit(hi.x)) << p->GetName();
        EXPECT_TRUE(!std::signbit(lo.y) && !std::signbit(hi.y)) << p->GetName();
        EXPECT_EQ(lo.z, -2e30f);
        EXPECT_EQ(hi.z, 2e30f);
        p->MinMax(lo, hi, verts, indexes, 3);
        EXPECT_TRUE(!std::signbit(lo.x) && !std::signbit(hi.x)) << p->GetName();
        EXPECT_TRUE(std::signbit(lo.y) && std::signbit(hi.y)) << p->GetName();
    }
}

TEST_F(SIMDFloatArrayTest, ClampTestsTheLowerLimitFirstAndPassesNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (nuSIMDProcessor* p : processors.All()) {
        const float src[] = {4.0f, 6.0f, nan, 2.0f};
        float dst[4];
        p->Clamp(dst, src, 5.0f, 3.0f, 4);
        EXPECT_EQ(dst[0], 5.0f);
        EXPECT_EQ(dst[1], 3.0f);
        EXPECT_TRUE(std::isnan(dst[2]));
        EXPECT_EQ(dst[3], 5.0f);
        p->ClampMin(dst, src, 5.0f, 4);
        EXPECT_EQ(dst[0], 5.0f);
        EXPECT_EQ(dst[1], 6.0f);
        EXPECT_TRUE(std::isnan(dst[2]));
        p->ClampMax(dst, src, 5.0f, 4);
        EXPECT_EQ(dst[0], 4.0f);
        EXPECT_EQ(dst[1], 5.0f);
        EXPECT_TRUE(std::isnan(dst[2]));
    }
}

TEST_F(SIMDFloatArrayTest, NegateFlipsOnlyTheSignBit) {
    for (nuSIMDProcessor* p : processors.All()) {
        float values[] = {0.0f, -0.0f, std::numeric_limits<float>::quiet_NaN(), 2.5f};
        p->VecX_Negate(values, 4);
        EXPECT_TRUE(std::signbit(values[0]) && values[0] == 0.0f);
        EXPECT_FALSE(std::signbit(values[1]));
        EXPECT_TRUE(std::isnan(values[2]) && std::signbit(values[2]));
        EXPECT_EQ(values[3], -2.5f);
        float zeros[] = {-0.0f, 7.0f};
        p->VecX_Zero(zeros, 2);
        EXPECT_FALSE(std::signbit(zeros[0]));
        EXPECT_EQ(zeros[1], 0.0f);
        byte filled[3] = {1, 2, 3};
        p->Memset(filled, 0x1AB, 2);
        EXPECT_EQ(filled[0], 0xAB);
        EXPECT_EQ(filled[1], 0xAB);
        EXPECT_EQ(filled[2], 3);
    }
}

TEST_F(SIMDFloatArrayTest, DotProductsFollowTheirFormulas) {
    nuDrawVert vert;
    vert.Clear();
    vert.position.Set(1.0f, 2.0f, 3.0f);
    const nuPlane plane(1.0f, 10.0f, 100.0f, 1000.0f);
    const nuPlane other(2.0f, 3.0f, 4.0f, 5.0f);
    const nuVec3 v(1.0f, 2.0f, 3.0f);
    for (nuSIMDProcessor* p : processors.All()) {
        float out = 0.0f;
        p->Dot(&out, plane, &vert, 1);
        EXPECT_EQ(out, 1321.0f);
        p->Dot(&out, plane, &other, 1);
        EXPECT_EQ(out, 5432.0f); // the distances multiply
        p->Dot(&out, v, &other, 1);
        EXPECT_EQ(out, 25.0f); // the plane's distance adds
        p->Dot(&out, plane, &v, 1);
        EXPECT_EQ(out, 1321.0f);
        p->Dot(&out, v, &vert, 1);
        EXPECT_EQ(out, 14.0f);
    }
}

// The bounds keep several running bounds at once; they must still equal one chain of
// compare-and-replace in element order, zero signs included. Values from a small set make
// zero bounds and ties common.
TEST_F(SIMDFloatArrayTest, BoundsEqualOneChainInElementOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float choices[] = {-0.0f, 0.0f, 1.0f, 2.0f, nan, -0.0f, 0.0f, 5.0f};
    std::mt19937 engine(11);
    // One chain over component c of n elements of `stride` floats, visited through `order`.
    const auto chain = [](const float* f, int stride, const int* order, int n, int c, float& lo, float& hi) {
        lo = 1e30f;
        hi = -1e30f;
        for (int i = 0; i < n; i++) {
            const float v = f[(order != nullptr ? order[i] : i) * stride + c];
            if (lo > v) {
                lo = v;
            }
            if (hi < v) {
                hi = v;
            }
        }
    };
    for (int round = 0; round < 300; round++) {
        const int n = round % 41;
        std::vector<float> f(static_cast<size_t>(n) * 16 + 1);
        for (float& v : f) {
            v = choices[engine() % 8];
        }
        std::vector<int> order(static_cast<size_t>(n) + 1);
        for (int i = 0; i < n; i++) {
            order[static_cast<size_t>(i)] = static_cast<int>(engine() % static_cast<unsigned>(n));
        }
        const auto* vec4 = reinterpret_cast<const nuVec4*>(f.data());
        const auto* vec3 = reinterpret_cast<const nuVec3*>(f.data());
        const auto* vec2 = reinterpret_cast<const nuVec2*>(f.data());
        std::vector<nuDrawVert> verts(static_cast<size_t>(n) + 1);
        for (int i = 0; i < n; i++) {
            verts[static_cast<size_t>(i)].Clear();
            verts[static_cast<size_t>(i)].position.Set(f[i * 4], f[i * 4 + 1], f[i * 4 + 2]);
        }
        for (nuSIMDProcessor* p : processors.All()) {
            const struct {
                const char* name;
                int stride;
                int components;
                const int* order;
                std::function<void(float*, float*)> run;
            } forms[] = {
                {"float", 1, 1, nullptr, [&](float* lo, float* hi) { p->MinMax(lo[0], hi[0], f.data(), n); }},
                {"vec2", 2, 2, nullptr,
                 [&](float* lo, float* hi) {
                     nuVec2 a, b;
                     p->MinMax(a, b, vec2, n);
                     std::memcpy(lo, &a, 8);
                     std::memcpy(hi, &b, 8);
                 }},
                {"vec3", 3, 3, nullptr,
                 [&](float* lo, float* hi) {
                     p->MinMax(*reinterpret_cast<nuVec3*>(lo), *reinterpret_cast<nuVec3*>(hi), vec3, n);
                 }},
                {"vec4", 4, 3, nullptr,
                 [&](float* lo, float* hi) {
                     p->MinMax(*reinterpret_cast<nuVec3*>(lo), *reinterpret_cast<nuVec3*>(hi), vec4, n);
                 }},
                {"vec4 indexed", 4, 3, order.data(),
                 [&](float* lo, float* hi) {
                     p->MinMax(*reinterpret_cast<nuVec3*>(lo), *reinterpret_cast<nuVec3*>(hi), vec4,
                               order.data(), n);
                 }},
                {"drawvert", 4, 3, nullptr,
                 [&](float* lo, float* hi) {
                     p->MinMax(*reinterpret_cast<nuVec3*>(lo), *reinterpret_cast<nuVec3*>(hi), verts.data(),
                               n);
                 }},
                {"drawvert indexed", 4, 3, order.data(),
                 [&](float* lo, float* hi) {
                     p->MinMax(*reinterpret_cast<nuVec3*>(lo), *reinterpret_cast<nuVec3*>(hi), verts.data(),
                               order.data(), n);
                 }},
            };
            for (const auto& form : forms) {
                float lo[3], hi[3];
                form.run(lo, hi);
                for (int c = 0; c < form.components; c++) {
                    float expectedLo, expectedHi;
                    chain(f.data(), form.stride, form.order, n, c, expectedLo, expectedHi);
                    EXPECT_TRUE(SameFloat(lo[c], expectedLo) && !std::isnan(lo[c]))
                        << form.name << " on " << p->GetName() << ", " << n << " elements, component " << c
                        << ": " << lo[c] << " against " << expectedLo;
                    EXPECT_TRUE(SameFloat(hi[c], expectedHi) && !std::isnan(hi[c]))
                        << form.name << " on " << p->GetName() << ", " << n << " elements, component " << c;
                }
            }
        }
    }
}
