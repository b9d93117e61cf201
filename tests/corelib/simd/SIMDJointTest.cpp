// The joint and skinning kernels: every kernel on both processors over the same random
// and special inputs (empty and odd counts, arrays off the 16-byte grid, -0, NaN, ±1e30),
// and the defined results of blending, conversion, hierarchy walks, products and skinning.

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "SIMDTestUtil.h"
#include "corelib/geometry/Bounds.h"
#include "corelib/geometry/DrawVert.h"
#include "corelib/geometry/JointTransform.h"
#include "corelib/geometry/SkinningRecords.h"
#include "corelib/math/Angles.h"
#include "corelib/math/Matrix.h"
#include "corelib/math/Quat.h"
#include "corelib/math/Vector.h"

namespace {

const int COUNTS[] = {0, 1, 3, 4, 5, 7, 8, 13, 17, 64};
const size_t MISALIGNS[] = {0, 4};

// Plain random values, or the same with the special values of TestFloats mixed in.
std::vector<float> Values(int count, unsigned seed, bool specials, float range) {
    if (specials) {
        return TestFloats(count, seed, range);
    }
    std::mt19937 engine(seed);
    std::uniform_real_distribution<float> value(-range, range);
    std::vector<float> out(static_cast<size_t>(count));
    for (float& f : out) {
        f = value(engine);
    }
    return out;
}

template <typename T>
void FillFloats(ExactArray<T>& array, unsigned seed, bool specials, float range) {
    constexpr int PER = static_cast<int>(sizeof(T) / sizeof(float));
    const std::vector<float> values = Values(array.size() * PER, seed, specials, range);
    if (!values.empty()) {
        std::memcpy(static_cast<void*>(array.data()), values.data(), values.size() * sizeof(float));
    }
}

// Every 4-byte word of an array read as a float: vertices include their colour and reserved
// bytes, so a kernel that writes into them differs from the portable one.
template <typename T>
std::vector<float> WordsOf(const ExactArray<T>& array) {
    std::vector<float> out(array.bytes() / sizeof(float));
    if (!out.empty()) {
        std::memcpy(out.data(), array.data(), array.bytes());
    }
    return out;
}

void Append(std::vector<float>& out, const std::vector<float>& more) {
    out.insert(out.end(), more.begin(), more.end());
}

constexpr int COMPACT_STRIDE = 34;   // longer than a record and off the 4-byte grid
constexpr int ONE_JOINT_STRIDE = 16; // position and joint numbers only
constexpr int NUM_MAT4S = 8;

// Inputs of one kernel call, built alike for every processor.
struct JointInputs {
    JointInputs(int count, size_t misalign, bool specials)
        : quats(count, misalign), blendQuats(count, misalign), mats(count, misalign), mats2(count, misalign),
          matsOut(count, misalign), quatsOut(count, misalign), index(count, misalign),
          parents(count, misalign), mat4Out(count, misalign), mat4s(NUM_MAT4S, misalign),
          verts(count, misalign), base4(4 * count, misalign), positions(count, misalign),
          compact(count * COMPACT_STRIDE, misalign), oneJoint(count * ONE_JOINT_STRIDE, misalign) {
        FillFloats(quats, 1, specials, 2.0f);
        FillFloats(blendQuats, 2, specials, 2.0f);
        FillFloats(mats, 3, specials, 2.0f);
        FillFloats(mats2, 4, specials, 2.0f);
        FillFloats(matsOut, 5, true, 2.0f);
        FillFloats(quatsOut, 6, true, 2.0f);
        FillFloats(mat4Out, 7, true, 2.0f);
        FillFloats(mat4s, 8, specials, 2.0f);
        FillFloats(verts, 9, true, 2.0f);
        FillFloats(base4, 10, specials, 2.0f);
        FillFloats(positions, 11, true, 2.0f);
        for (int i = 0; i < count; i++) {
            std::memset(verts[i].color, 0xAB, sizeof(verts[i].color));
            std::memset(verts[i].reserved, 0xCD, sizeof(verts[i].reserved));
            index[i] = count - 1 - i;
            parents[i] = (i - 1) / 2;
        }

        // One to four weights per vertex; the joints by byte offset.
        std::mt19937 engine(12);
        for (int v = 0; v < count; v++) {
            const int n = 1 + static_cast<int>(engine() % 4);
            for (int k = 0; k < n; k++) {
                const int joint = static_cast<int>(engine() % static_cast<unsigned>(count));
                jointWeight_t w;
                w.jointMatOffset = joint * static_cast<int>(sizeof(nuJointMat));
                w.nextVertexOffset = (n - k) * static_cast<int>(sizeof(jointWeight_t));
                weightList.push_back(w);
                pairList.push_back(w.jointMatOffset);
                pairList.push_back(k == n - 1 ? 1 : 0);
            }
        }
        const int numWeights = static_cast<int>(weightList.size());
        weights = std::make_unique<ExactArray<jointWeight_t>>(numWeights, misalign);
        base = std::make_unique<ExactArray<nuVec4>>(numWeights, misalign);
        vecWeights = std::make_unique<ExactArray<nuVec4>>(numWeights, misalign);
        pairs = std::make_unique<ExactArray<int>>(2 * numWeights, misalign);
        FillFloats(*base, 13, specials, 2.0f);
        FillFloats(*vecWeights, 14, specials, 2.0f);
        const std::vector<float> w = Values(numWeights, 15, specials, 1.0f);
        for (int i = 0; i < numWeights; i++) {
            weightList[static_cast<size_t>(i)].weight = w[static_cast<size_t>(i)];
            (*weights)[i] = weightList[static_cast<size_t>(i)];
        }
        for (int i = 0; i < 2 * numWeights; i++) {
            (*pairs)[i] = pairList[static_cast<size_t>(i)];
        }

        // Compact records: position, joint numbers, weights, then bytes no kernel reads.
        const std::vector<float> cv = Values(count * 7, 16, specials, 2.0f);
        for (int v = 0; v < count; v++) {
            byte* record = compact.data() + v * COMPACT_STRIDE;
            std::memset(record, 0x5A, COMPACT_STRIDE);
            std::memcpy(record, &cv[static_cast<size_t>(v) * 7], 3 * sizeof(float));
            for (int k = 0; k < 4; k++) {
                record[12 + k] = static_cast<byte>((v * 3 + k) % NUM_MAT4S);
            }
            std::memcpy(record + 16, &cv[static_cast<size_t>(v) * 7 + 3], 4 * sizeof(float));
            std::memcpy(oneJoint.data() + v * ONE_JOINT_STRIDE, record, ONE_JOINT_STRIDE);
        }
    }

    int NumWeights() const { return weights->size(); }

    ExactArray<nuJointQuat> quats, blendQuats;
    ExactArray<nuJointMat> mats, mats2, matsOut;
    ExactArray<nuJointQuat> quatsOut;
    ExactArray<int> index, parents;
    ExactArray<nuMat4> mat4Out, mat4s;
    ExactArray<nuDrawVert> verts;
    ExactArray<nuVec4> base4, positions;
    ExactArray<byte> compact, oneJoint;
    std::vector<jointWeight_t> weightList;
    std::vector<int> pairList;
    std::unique_ptr<ExactArray<jointWeight_t>> weights;
    std::unique_ptr<ExactArray<nuVec4>> base, vecWeights;
    std::unique_ptr<ExactArray<int>> pairs;
};

std::vector<float> BoundsFloats(const nuBounds& b) {
    return {b[0].x, b[0].y, b[0].z, b[1].x, b[1].y, b[1].z};
}

using kernel_t = std::function<std::vector<float>(nuSIMDProcessor&, JointInputs&, int)>;

struct kernelCase_t {
    const char* name;
    kernel_t run;
};

using skin_t = void (nuSIMDProcessor::*)(nuDrawVert*, int, nuBounds&, const nuJointMat*, const nuVec4*,
                                         const jointWeight_t*, int);

kernel_t Skin(skin_t skin, bool fourPerVertex) {
    return [skin, fourPerVertex](nuSIMDProcessor& p, JointInputs& in, int n) {
        nuBounds bounds(nuVec3(7.0f, 7.0f, 7.0f), nuVec3(7.0f, 7.0f, 7.0f));
        (p.*skin)(in.verts.data(), n, bounds, in.mats.data(),
                  fourPerVertex ? in.base4.data() : in.base->data(), in.weights->data(), in.NumWeights());
        std::vector<float> out = WordsOf(in.verts);
        Append(out, BoundsFloats(bounds));
        return out;
    };
}

const kernelCase_t KERNELS[] = {
    {"BlendJoints",
     [](nuSIMDProcessor& p, JointInputs& in, int n) {
         p.BlendJoints(in.quats.data(), in.blendQuats.data(), 0.3f, in.index.data(), n);
         return WordsOf(in.quats);
     }},
    {"ConvertJointQuatsToJointMats",
     [](nuSIMDProcessor& p, JointInputs& in, int n) {
         p.ConvertJointQuatsToJointMats(in.matsOut.data(), in.quats.data(), n);
         return WordsOf(in.matsOut);
     }},
    {"ConvertJointMatsToJointQuats",
     [](nuSIMDProcessor& p, JointInputs& in, int n) {
         p.ConvertJointMatsToJointQuats(in.quatsOut.data(), in.mats.data(), n);
         return WordsOf(in.quatsOut);
     }},
    {"TransformJoints",
     [](nuSIMDProcessor& p, JointInputs& in, int n) {
         p.TransformJoints(in.mats.data(), in.parents.data(), 1, n - 1);
         return WordsOf(in.mats);
     }},
    {"UntransformJoints",
     [](nuSIMDProcessor& p, JointInputs& in, int n) {
         p.UntransformJoints(in.mats.data(), in.parents.data(), 1, n - 1);
         return WordsOf(in.mats);
     }},
    {"MultiplyJoints",
     [](nuSIMDProcessor& p, JointInputs& in, int n) {
         p.MultiplyJoints(in.matsOut.data(), in.mats.data(), in.mats2.data(), n);
         return WordsOf(in.matsOut);
     }},
    {"TransformVertsNew", Skin(&nuSIMDProcessor::TransformVertsNew, false)},
    {"TransformVertsAndTangents", Skin(&nuSIMDProcessor::TransformVertsAndTangents, true)},
    {"TransformVertsAndTangentsFast", Skin(&nuSIMDProcessor::TransformVertsAndTangentsFast, true)},
    {"TransformVerts",
     [](nuSIMDProcessor& p, JointInputs& in, int n) {
         p.TransformVerts(in.verts.data(), n, in.mats.data(), in.vecWeights->data(), in.pairs->data(),
                          in.NumWeights());
         return WordsOf(in.verts);
     }},
    {"MultiplyJointsToMat4s",
     [](nuSIMDProcessor& p, JointInputs& in, int n) {
         p.MultiplyJointsToMat4s(in.mat4Out.data(), in.mats.data(), in.mats2.data(), in.index.data(), n);
         return WordsOf(in.mat4Out);
     }},
    {"TransformVertsFourWeights",
     [](nuSIMDProcessor& p, JointInputs& in, int n) {
         nuVec3 mins, maxs;
         p.TransformVertsFourWeights(in.positions.data(), mins, maxs,
                                     reinterpret_cast<const compactSkinVert_t*>(in.compact.data()),
                                     COMPACT_STRIDE, n, in.mat4s.data());
         std::vector<float> out = WordsOf(in.positions);
         Append(out, {mins.x, mins.y, mins.z, maxs.x, maxs.y, maxs.z});
         return out;
     }},
    {"TransformVertsOneJoint",
     [](nuSIMDProcessor& p, JointInputs& in, int n) {
         nuVec3 mins, maxs;
         p.TransformVertsOneJoint(in.positions.data(), mins, maxs,
                                  reinterpret_cast<const compactSkinVert_t*>(in.oneJoint.data()),
                                  ONE_JOINT_STRIDE, n, in.mat4s.data());
         std::vector<float> out = WordsOf(in.positions);
         Append(out, {mins.x, mins.y, mins.z, maxs.x, maxs.y, maxs.z});
         return out;
     }},
};

class SIMDJointTest : public ::testing::Test {
protected:
    SIMDProcessors processors;
};

// Columns of a joint matrix from a rotation given as rows of a nuMat3 and a translation.
nuJointMat Joint(const nuMat3& rotation, const nuVec3& translation) {
    nuJointMat m;
    m.SetRotation(rotation);
    m.SetTranslation(translation);
    return m;
}

nuJointMat RandomJoint(std::mt19937& engine) {
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f);
    std::uniform_real_distribution<float> offset(-5.0f, 5.0f);
    const nuAngles a(angle(engine), angle(engine), angle(engine));
    const nuVec3 t(offset(engine), offset(engine), offset(engine));
    return Joint(a.ToMat3(), t);
}

nuJointQuat JointQuat(const nuQuat& q, const nuVec3& t) {
    nuJointQuat j;
    j.q = q;
    j.t = t;
    j.w = 0.0f;
    return j;
}

// p mapped by a joint matrix, in double.
nuVec3 Apply(const nuJointMat& m, const nuVec3& p) {
    const float* f = m.ToFloatPtr();
    double r[3];
    for (int row = 0; row < 3; row++) {
        r[row] = double(f[row * 4]) * p.x + double(f[row * 4 + 1]) * p.y + double(f[row * 4 + 2]) * p.z +
                 f[row * 4 + 3];
    }
    return nuVec3(float(r[0]), float(r[1]), float(r[2]));
}

} // namespace

// Every kernel gives the portable results on every processor, to the bit, reads and writes
// nothing outside its arrays (each ends exactly at its last element) and needs no alignment.
TEST_F(SIMDJointTest, EveryProcessorMatchesThePortableResults) {
    for (const kernelCase_t& kernel : KERNELS) {
        for (bool specials : {false, true}) {
            for (int count : COUNTS) {
                for (size_t misalign : MISALIGNS) {
                    JointInputs reference(count, misalign, specials);
                    const std::vector<float> expected = kernel.run(processors.generic, reference, count);
                    for (nuSIMDProcessor* p : processors.All()) {
                        JointInputs in(count, misalign, specials);
                        const std::vector<float> actual = kernel.run(*p, in, count);
                        ASSERT_EQ(actual.size(), expected.size());
                        EXPECT_TRUE(
                            SameFloats(actual.data(), expected.data(), static_cast<int>(actual.size())))
                            << kernel.name << " on " << p->GetName() << ", count " << count
                            << ", misaligned by " << misalign << (specials ? ", special values" : "");
                    }
                }
            }
        }
    }
}

TEST_F(SIMDJointTest, BlendJointsFollowsTheInterpolationRules) {
    const nuQuat a = nuAngles(10.0f, 20.0f, 30.0f).ToQuat();
    const nuQuat b = nuAngles(-40.0f, 70.0f, 5.0f).ToQuat();
    const nuVec3 ta(1.0f, 2.0f, 3.0f), tb(5.0f, -2.0f, 11.0f);
    for (nuSIMDProcessor* p : processors.All()) {
        const struct {
            float lerp;
            nuQuat q;
            nuVec3 t;
        } cases[] = {
            {0.0f, a, ta},
            {-0.5f, a, ta},
            {1.0f, b, tb},
            {1.5f, b, tb},
        };
        for (const auto& c : cases) {
            nuJointQuat joints[2] = {JointQuat(a, ta), JointQuat(a, ta)};
            const nuJointQuat blend[2] = {JointQuat(b, tb), JointQuat(b, tb)};
            const int index[] = {1};
            p->BlendJoints(joints, blend, c.lerp, index, 1);
            EXPECT_EQ(joints[1].q, c.q) << "lerp " << c.lerp;
            EXPECT_EQ(joints[1].t, c.t) << "lerp " << c.lerp;
            // Joints that the index does not list keep their values.
            EXPECT_EQ(joints[0].q, a);
            EXPECT_EQ(joints[0].t, ta);
        }

        // In between: the translation moves linearly, the rotation along the arc.
        nuJointQuat joint = JointQuat(a, ta);
        const nuJointQuat blend = JointQuat(b, tb);
        const int index[] = {0};
        p->BlendJoints(&joint, &blend, 0.25f, index, 1);
        EXPECT_EQ(joint.t, nuVec3(2.0f, 1.0f, 5.0f));
        nuQuat expected;
        expected.Slerp(a, b, 0.25f);
        EXPECT_EQ(joint.q, expected);

        // The shorter arc: toward -b when the dot product is negative.
        joint = JointQuat(a, ta);
        const nuJointQuat negated = JointQuat(-b, tb);
        p->BlendJoints(&joint, &negated, 0.5f, index, 1);
        EXPECT_GT(joint.q.x * b.x + joint.q.y * b.y + joint.q.z * b.z + joint.q.w * b.w, 0.0f);
        EXPECT_NEAR(joint.q.w, expected.Slerp(a, b, 0.5f).w, 1e-6f);

        // Nearly equal rotations mix linearly; equal ones give the blend rotation exactly.
        const nuQuat near(a.x + 1e-7f, a.y, a.z, a.w);
        joint = JointQuat(a, ta);
        const nuJointQuat nearBlend = JointQuat(near, ta);
        p->BlendJoints(&joint, &nearBlend, 0.5f, index, 1);
        EXPECT_EQ(joint.q.x, 0.5f * a.x + 0.5f * near.x);
        const nuQuat same(a.x, a.y, a.z, a.w);
        joint = JointQuat(a, ta);
        const nuJointQuat sameBlend = JointQuat(same, ta);
        p->BlendJoints(&joint, &sameBlend, 0.7f, index, 1);
        EXPECT_EQ(joint.q, same);

        // Nothing listed, nothing touched.
        joint = JointQuat(a, ta);
        p->BlendJoints(&joint, &blend, 0.5f, nullptr, 0);
        EXPECT_EQ(joint.q, a);
    }
}

TEST_F(SIMDJointTest, JointConversionsFollowTheRotationRows) {
    for (nuSIMDProcessor* p : processors.All()) {
        // Five joints so that the four-wide path and its remainder both run.
        nuJointQuat quats[5];
        for (nuJointQuat& q : quats) {
            q = JointQuat(nuQuat(0.0f, 0.0f, 0.0f, 1.0f), nuVec3(1.0f, 2.0f, 3.0f));
        }
        quats[2].q = nuAngles(30.0f, -60.0f, 45.0f).ToQuat();
        nuJointMat mats[5];
        p->ConvertJointQuatsToJointMats(mats, quats, 5);
        const float identity[12] = {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3};
        for (int i : {0, 1, 3, 4}) {
            EXPECT_EQ(std::memcmp(mats[i].ToFloatPtr(), identity, sizeof(identity)), 0)
                << p->GetName() << " " << i;
        }
        // The rotation part is the transpose of the quaternion's nuMat3.
        EXPECT_TRUE(mats[2].ToMat3().Compare(quats[2].q.ToMat3(), 1e-6f));

        nuJointQuat back[5];
        p->ConvertJointMatsToJointQuats(back, mats, 5);
        EXPECT_EQ(back[0].q, nuQuat(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(back[0].t, nuVec3(1.0f, 2.0f, 3.0f));
        EXPECT_EQ(back[0].w, 0.0f);
        // Up to the sign of the quaternion.
        const float sign = back[2].q.w * quats[2].q.w < 0.0f ? -1.0f : 1.0f;
        for (int c = 0; c < 4; c++) {
            EXPECT_NEAR(back[2].q[c] * sign, quats[2].q[c], 1e-5f);
        }

        // A half turn about z has a trace of -1: built from the largest diagonal element.
        nuJointMat halfTurn = Joint(nuMat3(-1, 0, 0, 0, -1, 0, 0, 0, 1), nuVec3(0.0f, 0.0f, 0.0f));
        nuJointQuat q;
        p->ConvertJointMatsToJointQuats(&q, &halfTurn, 1);
        EXPECT_EQ(q.q, nuQuat(0.0f, 0.0f, 1.0f, 0.0f));
    }
}

TEST_F(SIMDJointTest, JointProductsApplyTheRightFactorFirst) {
    std::mt19937 engine(5);
    nuJointMat a[3], b[3];
    for (int i = 0; i < 3; i++) {
        a[i] = RandomJoint(engine);
        b[i] = RandomJoint(engine);
    }
    const nuVec3 point(0.5f, -2.0f, 3.0f);
    for (nuSIMDProcessor* p : processors.All()) {
        nuJointMat product[3];
        p->MultiplyJoints(product, a, b, 3);
        for (int i = 0; i < 3; i++) {
            EXPECT_TRUE(Apply(product[i], point).Compare(Apply(a[i], Apply(b[i], point)), 1e-4f))
                << p->GetName();
        }

        // The packed 4×4 form: entry i from joint index[i], jointsA first, then jointsB.
        nuMat4 out[2];
        const int index[] = {2, 0};
        p->MultiplyJointsToMat4s(out, a, b, index, 2);
        for (int i = 0; i < 2; i++) {
            nuJointMat upper;
            std::memcpy(upper.ToFloatPtr(), out[i].ToFloatPtr(), sizeof(upper));
            const int j = index[i];
            EXPECT_TRUE(Apply(upper, point).Compare(Apply(b[j], Apply(a[j], point)), 1e-4f));
            EXPECT_EQ(out[i][3], nuVec4(0.0f, 0.0f, 0.0f, 1.0f));
        }

        // A rotation sum of three -0 products stays -0 (the translation is added to the
        // fourth column only).
        nuJointMat negative, zero;
        for (int k = 0; k < 12; k++) {
            negative.mat[k] = -1.0f;
            zero.mat[k] = 0.0f;
        }
        nuJointMat signs;
        p->MultiplyJoints(&signs, &negative, &zero, 1);
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++) {
                EXPECT_TRUE(std::signbit(signs.mat[r * 4 + c]))
                    << p->GetName() << " row " << r << " column " << c;
            }
            EXPECT_EQ(signs.mat[r * 4 + 3], -1.0f);
        }
    }
}

TEST_F(SIMDJointTest, HierarchiesGoToModelSpaceAndBack) {
    // A branching hierarchy, every parent before its children.
    const int parents[] = {-1, 0, 1, 1, 0, 4, 5, 2, 7};
    constexpr int N = 9;
    std::mt19937 engine(9);
    nuJointMat local[N];
    for (nuJointMat& joint : local) {
        joint = RandomJoint(engine);
    }
    const nuVec3 point(1.0f, 2.0f, -1.0f);
    for (nuSIMDProcessor* p : processors.All()) {
        nuJointMat joints[N];
        std::memcpy(joints, local, sizeof(local));
        p->TransformJoints(joints, parents, 1, N - 1);
        EXPECT_TRUE(joints[0].Compare(local[0]));
        // Joint 8 is 0 × 1 × 2 × 7 × 8 of the local matrices.
        const nuVec3 expected =
            Apply(local[0], Apply(local[1], Apply(local[2], Apply(local[7], Apply(local[8], point)))));
        EXPECT_TRUE(Apply(joints[8], point).Compare(expected, 1e-4f)) << p->GetName();

        p->UntransformJoints(joints, parents, 1, N - 1);
        for (int i = 0; i < N; i++) {
            EXPECT_TRUE(joints[i].Compare(local[i], 1e-5f)) << p->GetName() << " joint " << i;
        }

        // An empty range changes nothing.
        std::memcpy(joints, local, sizeof(local));
        p->TransformJoints(joints, parents, 5, 4);
        p->UntransformJoints(joints, parents, 5, 4);
        EXPECT_EQ(std::memcmp(joints, local, sizeof(local)), 0);
    }
}

TEST_F(SIMDJointTest, SkinnedBoundsAlwaysContainTheOrigin) {
    // A joint that moves everything to x = 100.
    const nuJointMat joint = Joint(nuMat3(1, 0, 0, 0, 1, 0, 0, 0, 1), nuVec3(100.0f, 0.0f, 0.0f));
    const nuVec4 base[8] = {nuVec4(0, 1, 2, 1), nuVec4(0, 0, 1, 0), nuVec4(1, 0, 0, 0), nuVec4(0, 1, 0, 0),
                            nuVec4(0, 3, 4, 1), nuVec4(0, 0, 1, 0), nuVec4(1, 0, 0, 0), nuVec4(0, 1, 0, 0)};
    // One weight of 1 per vertex.
    const jointWeight_t weights[2] = {{1.0f, 0, 12}, {1.0f, 0, 12}};
    const skin_t forms[] = {&nuSIMDProcessor::TransformVertsNew, &nuSIMDProcessor::TransformVertsAndTangents,
                            &nuSIMDProcessor::TransformVertsAndTangentsFast};
    for (nuSIMDProcessor* p : processors.All()) {
        for (skin_t form : forms) {
            nuDrawVert verts[2];
            nuBounds bounds;
            bounds.Clear();
            const bool tangents = form != &nuSIMDProcessor::TransformVertsNew;
            // TransformVertsNew takes one base vector per weight; base[0] and base[1] then.
            const nuVec4 perWeight[2] = {base[0], base[4]};
            (p->*form)(verts, 2, bounds, &joint, tangents ? base : perWeight, weights, 2);
            EXPECT_EQ(verts[0].position, nuVec3(100.0f, 1.0f, 2.0f));
            EXPECT_EQ(verts[1].position, nuVec3(100.0f, 3.0f, 4.0f));
            EXPECT_EQ(bounds[0], nuVec3(0.0f, 0.0f, 0.0f)) << p->GetName();
            EXPECT_EQ(bounds[1], nuVec3(100.0f, 3.0f, 4.0f));
            if (tangents) {
                // Directions (w = 0) do not move.
                EXPECT_EQ(verts[1].normal, nuVec3(0.0f, 0.0f, 1.0f));
                EXPECT_EQ(verts[1].tangent, nuVec3(1.0f, 0.0f, 0.0f));
                EXPECT_EQ(verts[1].bitangent, nuVec3(0.0f, 1.0f, 0.0f));
            }
        }
    }
}

TEST_F(SIMDJointTest, SkinningWeighsTheJointsOfEachVertex) {
    const nuJointMat joints[2] = {Joint(nuMat3(1, 0, 0, 0, 1, 0, 0, 0, 1), nuVec3(10.0f, 0.0f, 0.0f)),
                                  Joint(nuMat3(1, 0, 0, 0, 1, 0, 0, 0, 1), nuVec3(0.0f, 20.0f, 0.0f))};
    // Vertex 0: joints 0 and 1 at 0.5 and 0.25 (not summing to 1); vertex 1: joint 1 alone.
    const jointWeight_t weights[3] = {{0.5f, 0, 24}, {0.25f, 48, 12}, {1.0f, 48, 12}};
    const nuVec4 base[8] = {nuVec4(4, 4, 4, 1), nuVec4(0, 0, 2, 0), nuVec4(2, 0, 0, 0), nuVec4(0, 2, 0, 0),
                            nuVec4(1, 1, 1, 1), nuVec4(0, 0, 1, 0), nuVec4(1, 0, 0, 0), nuVec4(0, 1, 0, 0)};
    for (nuSIMDProcessor* p : processors.All()) {
        nuDrawVert full[2], fast[2];
        nuBounds bounds;
        p->TransformVertsAndTangents(full, 2, bounds, joints, base, weights, 3);
        // M = 0.5·J0 + 0.25·J1: the rotation scaled by 0.75, nothing renormalized.
        EXPECT_EQ(full[0].position, nuVec3(8.0f, 8.0f, 3.0f));
        EXPECT_EQ(full[0].normal, nuVec3(0.0f, 0.0f, 1.5f));
        EXPECT_EQ(full[0].tangent, nuVec3(1.5f, 0.0f, 0.0f));
        EXPECT_EQ(full[1].position, nuVec3(1.0f, 21.0f, 1.0f));

        // The fast form takes the first joint alone, unweighted; for a vertex with a single
        // weight of 1 that is the full result.
        p->TransformVertsAndTangentsFast(fast, 2, bounds, joints, base, weights, 3);
        EXPECT_EQ(fast[0].position, nuVec3(14.0f, 4.0f, 4.0f));
        EXPECT_EQ(fast[1].position, full[1].position);
        EXPECT_EQ(fast[1].normal, full[1].normal);

        // The per-weight forms: the weight lives in the base vectors, the last-weight marker
        // in the records or the pairs.
        const nuVec4 perWeight[3] = {nuVec4(2, 2, 2, 0.5f), nuVec4(1, 1, 1, 0.25f), nuVec4(1, 1, 1, 1)};
        nuDrawVert verts[2];
        p->TransformVertsNew(verts, 2, bounds, joints, perWeight, weights, 3);
        EXPECT_EQ(verts[0].position, nuVec3(8.0f, 8.0f, 3.0f));
        EXPECT_EQ(verts[1].position, nuVec3(1.0f, 21.0f, 1.0f));
        const int pairs[6] = {0, 0, 48, 1, 48, 7};
        nuDrawVert plain[2];
        p->TransformVerts(plain, 2, joints, perWeight, pairs, 3);
        EXPECT_EQ(plain[0].position, verts[0].position);
        EXPECT_EQ(plain[1].position, verts[1].position);
    }
}

TEST_F(SIMDJointTest, CompactVerticesUseTheirJointNumbersAndStride) {
    nuMat4 joints[3];
    for (int j = 0; j < 3; j++) {
        joints[j] = nuMat4(1, 0, 0, float(j + 1), 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    }
    // Two records 41 bytes apart, so the second is off the 4-byte grid.
    constexpr int STRIDE = 41;
    ExactArray<byte> records(2 * STRIDE, 0);
    const auto put = [&](int v, nuVec3 xyz, const byte(&index)[4], const float(&weight)[4]) {
        byte* r = records.data() + v * STRIDE;
        std::memcpy(r, &xyz, 12);
        std::memcpy(r + 12, index, 4);
        std::memcpy(r + 16, weight, 16);
    };
    put(0, nuVec3(1, 2, 3), {0, 1, 2, 0}, {0.5f, 0.25f, 0.25f, 0.0f});
    put(1, nuVec3(-1, 5, 0), {2, 2, 2, 2}, {0.0f, 0.0f, 0.0f, 0.0f});
    for (nuSIMDProcessor* p : processors.All()) {
        nuVec4 positions[2] = {nuVec4(9, 9, 9, 9), nuVec4(9, 9, 9, 9)};
        nuVec3 mins, maxs;
        const auto* verts = reinterpret_cast<const compactSkinVert_t*>(records.data());
        p->TransformVertsFourWeights(positions, mins, maxs, verts, STRIDE, 2, joints);
        // x: 0.5·(1 + 1) + 0.25·(1 + 2) + 0.25·(1 + 3), the translations weighted.
        EXPECT_EQ(positions[0], nuVec4(2.75f, 2.0f, 3.0f, 9.0f));
        // All weights 0: the origin, and the fourth component untouched.
        EXPECT_EQ(positions[1], nuVec4(0.0f, 0.0f, 0.0f, 9.0f));
        EXPECT_EQ(mins, nuVec3(0.0f, 0.0f, 0.0f));
        EXPECT_EQ(maxs, nuVec3(2.75f, 2.0f, 3.0f));

        p->TransformVertsOneJoint(positions, mins, maxs, verts, STRIDE, 2, joints);
        EXPECT_EQ(positions[0], nuVec4(2.0f, 2.0f, 3.0f, 9.0f));
        EXPECT_EQ(positions[1], nuVec4(2.0f, 5.0f, 0.0f, 9.0f));
        EXPECT_EQ(mins, nuVec3(2.0f, 2.0f, 0.0f));
        EXPECT_EQ(maxs, nuVec3(2.0f, 5.0f, 3.0f));
    }
}
