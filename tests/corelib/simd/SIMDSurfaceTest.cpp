// The culling, surface and shadow kernels: every kernel on both processors over the same
// random and special inputs (empty and odd counts, arrays off the 16-byte grid, -0, NaN,
// ±1e30), and the defined results of the point culls, triangle planes, tangent frames,
// light vectors and specular coordinates.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <random>

#include "SIMDTestUtil.h"
#include "corelib/geometry/DrawVert.h"
#include "corelib/geometry/TriangleRecords.h"
#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"

namespace {

// Triangle counts around the four-wide step of the specialized planes; points are two more.
const int COUNTS[] = {0, 1, 3, 4, 5, 7, 8, 13, 17, 64};
const size_t MISALIGNS[] = {0, 4};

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

// Every 4-byte word of an array as a float (vertices with their colour and reserved bytes).
template <typename T>
std::vector<float> WordsOf(const ExactArray<T>& array) {
    std::vector<float> out(array.bytes() / sizeof(float));
    if (!out.empty()) {
        std::memcpy(out.data(), array.data(), array.bytes());
    }
    return out;
}

std::vector<float> BytesOf(const ExactArray<byte>& array) {
    std::vector<float> out;
    for (int i = 0; i < array.size(); i++) {
        out.push_back(array.data()[i]);
    }
    return out;
}

std::vector<float> IntsOf(const ExactArray<int>& array) {
    std::vector<float> out;
    for (int i = 0; i < array.size(); i++) {
        out.push_back(static_cast<float>(array.data()[i]));
    }
    return out;
}

std::vector<float> Join(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> out;
    for (const std::vector<float>& part : parts) {
        out.insert(out.end(), part.begin(), part.end());
    }
    return out;
}

// Inputs of one kernel call for `count` triangles over count + 2 points, the last two of
// which no index references.
struct SurfaceInputs {
    SurfaceInputs(int count, size_t misalign, bool specials)
        : numVerts(count + 2), points(numVerts, misalign), verts(numVerts, misalign), planes(6, misalign),
          cullBits(numVerts, misalign), cullIn(numVerts, misalign), texCoords(numVerts, misalign),
          triPlanes(count, misalign), indexes(3 * count, misalign), shortIndexes(3 * count, misalign),
          dominant(numVerts, misalign), lightVectors(numVerts, misalign), specular(numVerts, misalign),
          cache(2 * numVerts, misalign), remap(numVerts, misalign), facing(count, misalign),
          silEdges(count, misalign), shadowIndexes(6 * count, misalign) {
        FillFloats(points, 1, specials, 10.0f);
        FillFloats(verts, 2, specials, 10.0f);
        FillFloats(planes, 3, false, 1.0f);
        FillFloats(texCoords, 4, true, 1.0f);
        FillFloats(triPlanes, 5, true, 1.0f);
        FillFloats(lightVectors, 6, true, 1.0f);
        FillFloats(specular, 7, true, 1.0f);
        FillFloats(cache, 8, true, 1.0f);
        std::mt19937 engine(9);
        for (int i = 0; i < numVerts; i++) {
            std::memset(verts[i].color, 0xAB, sizeof(verts[i].color));
            std::memset(verts[i].reserved, 0xCD, sizeof(verts[i].reserved));
            cullBits[i] = 0xEE;
            cullIn[i] = static_cast<byte>(engine());
            dominant[i].firstVert = static_cast<int>(engine() % static_cast<unsigned>(numVerts));
            dominant[i].secondVert = static_cast<int>(engine() % static_cast<unsigned>(numVerts));
            for (float& scale : dominant[i].normalizationScale) {
                scale = static_cast<float>(engine() % 1000) / 500.0f;
            }
            remap[i] = engine() % 3 == 0 ? -1 : 0;
        }
        for (int t = 0; t < count; t++) {
            for (int c = 0; c < 3; c++) {
                // Every fifth triangle repeats its first vertex.
                const int v = (t % 5 == 2 && c > 0)
                                  ? indexes[3 * t]
                                  : static_cast<int>(engine() % static_cast<unsigned>(count));
                indexes[3 * t + c] = v;
                shortIndexes[3 * t + c] = static_cast<uint16_t>(v);
            }
            facing[t] = static_cast<byte>(engine() & 1);
            silEdges[t] = {static_cast<int>(engine() % static_cast<unsigned>(count)),
                           static_cast<int>(engine() % static_cast<unsigned>(count)),
                           static_cast<int>(engine() % static_cast<unsigned>(numVerts)),
                           static_cast<int>(engine() % static_cast<unsigned>(numVerts))};
        }
        for (int i = 0; i < 6 * count; i++) {
            shadowIndexes[i] = -7;
        }
    }

    int numVerts;
    ExactArray<nuVec4> points;
    ExactArray<nuDrawVert> verts;
    ExactArray<nuPlane> planes;
    ExactArray<byte> cullBits, cullIn;
    ExactArray<nuVec2> texCoords;
    ExactArray<nuPlane> triPlanes;
    ExactArray<int> indexes;
    ExactArray<uint16_t> shortIndexes;
    ExactArray<dominantTri_t> dominant;
    ExactArray<nuVec3> lightVectors;
    ExactArray<nuVec4> specular, cache;
    ExactArray<int> remap;
    ExactArray<byte> facing;
    ExactArray<silEdge_t> silEdges;
    ExactArray<int> shadowIndexes;
};

const nuVec3 LIGHT(3.0f, -40.0f, 12.5f);
const nuVec3 VIEW(-8.0f, 2.0f, 30.0f);

using kernel_t = std::function<std::vector<float>(nuSIMDProcessor&, SurfaceInputs&, int)>;

struct kernelCase_t {
    const char* name;
    kernel_t run;
};

const kernelCase_t KERNELS[] = {
    {"TracePointCull vec4",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         byte total = 0xEE;
         p.TracePointCull(in.cullBits.data(), total, 2.5f, in.planes.data(), in.points.data(), n + 2);
         return Join({BytesOf(in.cullBits), {float(total)}});
     }},
    {"TracePointCull drawvert",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         byte total = 0xEE;
         p.TracePointCull(in.cullBits.data(), total, 2.5f, in.planes.data(), in.verts.data(), n + 2);
         return Join({BytesOf(in.cullBits), {float(total)}});
     }},
    {"DecalPointCull vec4",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         p.DecalPointCull(in.cullBits.data(), in.planes.data(), in.points.data(), n + 2);
         return BytesOf(in.cullBits);
     }},
    {"DecalPointCull drawvert",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         p.DecalPointCull(in.cullBits.data(), in.planes.data(), in.verts.data(), n + 2);
         return BytesOf(in.cullBits);
     }},
    {"OverlayPointCull vec4",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         p.OverlayPointCull(in.cullBits.data(), in.texCoords.data(), in.planes.data(), in.points.data(),
                            n + 2);
         return Join({BytesOf(in.cullBits), WordsOf(in.texCoords)});
     }},
    {"OverlayPointCull drawvert",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         p.OverlayPointCull(in.cullBits.data(), in.texCoords.data(), in.planes.data(), in.verts.data(),
                            n + 2);
         return Join({BytesOf(in.cullBits), WordsOf(in.texCoords)});
     }},
    {"DeriveTriPlanes vec4 16-bit",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         p.DeriveTriPlanes(in.triPlanes.data(), in.points.data(), in.numVerts, in.shortIndexes.data(), 3 * n);
         return WordsOf(in.triPlanes);
     }},
    {"DeriveTriPlanes vec4",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         p.DeriveTriPlanes(in.triPlanes.data(), in.points.data(), in.numVerts, in.indexes.data(), 3 * n);
         return WordsOf(in.triPlanes);
     }},
    {"DeriveTriPlanes drawvert",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         p.DeriveTriPlanes(in.triPlanes.data(), in.verts.data(), in.numVerts, in.indexes.data(), 3 * n);
         return WordsOf(in.triPlanes);
     }},
    {"DeriveTangents",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         p.DeriveTangents(in.triPlanes.data(), in.verts.data(), in.numVerts, in.indexes.data(), 3 * n);
         return Join({WordsOf(in.triPlanes), WordsOf(in.verts)});
     }},
    {"DeriveUnsmoothedTangents",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         p.DeriveUnsmoothedTangents(in.verts.data(), in.dominant.data(), n + 2);
         return WordsOf(in.verts);
     }},
    {"NormalizeTangents",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         p.NormalizeTangents(in.verts.data(), n + 2);
         return WordsOf(in.verts);
     }},
    {"CreateTextureSpaceLightVectors",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         p.CreateTextureSpaceLightVectors(in.lightVectors.data(), LIGHT, in.verts.data(), in.numVerts,
                                          in.indexes.data(), 3 * n);
         return WordsOf(in.lightVectors);
     }},
    {"CreateSpecularTextureCoords",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         p.CreateSpecularTextureCoords(in.specular.data(), LIGHT, VIEW, in.verts.data(), in.numVerts,
                                       in.indexes.data(), 3 * n);
         return WordsOf(in.specular);
     }},
    {"CreateShadowCache",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         const int written =
             p.CreateShadowCache(in.cache.data(), in.remap.data(), LIGHT, in.verts.data(), n + 2);
         return Join({WordsOf(in.cache), IntsOf(in.remap), {float(written)}});
     }},
    {"CreateVertexProgramShadowCache",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         const int written = p.CreateVertexProgramShadowCache(in.cache.data(), in.verts.data(), n + 2);
         return Join({WordsOf(in.cache), {float(written)}});
     }},
    {"CountFacing", [](nuSIMDProcessor& p, SurfaceInputs& in,
                       int n) { return std::vector<float>{float(p.CountFacing(in.facing.data(), n))}; }},
    {"MarkCulledTrianglesFacing",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         const int count =
             p.MarkCulledTrianglesFacing(in.facing.data(), n, in.indexes.data(), in.cullIn.data());
         return Join({BytesOf(in.facing), {float(count)}});
     }},
    {"CreateSilShadowIndexes",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         const int written =
             p.CreateSilShadowIndexes(in.shadowIndexes.data(), in.facing.data(), in.silEdges.data(), n);
         return Join({IntsOf(in.shadowIndexes), {float(written)}});
     }},
    {"CreateCapShadowIndexes",
     [](nuSIMDProcessor& p, SurfaceInputs& in, int n) {
         const int written =
             p.CreateCapShadowIndexes(in.shadowIndexes.data(), in.facing.data(), in.indexes.data(), 3 * n);
         return Join({IntsOf(in.shadowIndexes), {float(written)}});
     }},
};

class SIMDSurfaceTest : public ::testing::Test {
protected:
    SIMDProcessors processors;
};

nuDrawVert Vertex(const nuVec3& position, float s = 0.0f, float t = 0.0f) {
    nuDrawVert v;
    v.position = position;
    v.SetTexCoord(s, t);
    return v;
}

bool IsUnit(const nuVec3& v, float tolerance) {
    return std::fabs(v.Length() - 1.0f) <= tolerance;
}

// The fast inverse square root of 1 after its single Newton step.
constexpr float FAST_UNIT = 0.998307168f;

} // namespace

// Every kernel gives the portable results on every processor, to the bit, reads and writes
// nothing outside its arrays (each ends exactly at its last element) and needs no alignment.
TEST_F(SIMDSurfaceTest, EveryProcessorMatchesThePortableResults) {
    for (const kernelCase_t& kernel : KERNELS) {
        for (bool specials : {false, true}) {
            for (int count : COUNTS) {
                for (size_t misalign : MISALIGNS) {
                    SurfaceInputs reference(count, misalign, specials);
                    const std::vector<float> expected = kernel.run(processors.generic, reference, count);
                    for (nuSIMDProcessor* p : processors.All()) {
                        SurfaceInputs in(count, misalign, specials);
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

TEST_F(SIMDSurfaceTest, DecalCullBitsAreTheSignsOfTheDistances) {
    // Plane 0 is z = 0 with a distance term of -0; the other five lie behind every point.
    nuPlane planes[6];
    planes[0] = nuPlane(0.0f, 0.0f, 1.0f, -0.0f);
    for (int k = 1; k < 6; k++) {
        planes[k] = nuPlane(0.0f, 0.0f, 0.0f, 1.0f);
    }
    // Negative x and y make every product -0: z = -0 gives a distance of -0, z = +0 one of +0.
    const nuVec4 points[4] = {nuVec4(-1, -1, 0.0f, 1), nuVec4(-1, -1, -0.0f, 1), nuVec4(0, 0, 2, 1),
                              nuVec4(0, 0, -2, 1)};
    nuDrawVert verts[4];
    for (int i = 0; i < 4; i++) {
        verts[i] = Vertex(nuVec3(points[i].x, points[i].y, points[i].z));
    }
    const byte expected[4] = {0x3F, 0x3E, 0x3F, 0x3E};
    for (nuSIMDProcessor* p : processors.All()) {
        byte bits[5] = {0, 0, 0, 0, 0x77};
        p->DecalPointCull(bits, planes, points, 4);
        EXPECT_EQ(std::memcmp(bits, expected, 4), 0);
        EXPECT_EQ(bits[4], 0x77);
        std::memset(bits, 0, 4);
        p->DecalPointCull(bits, planes, verts, 4);
        EXPECT_EQ(std::memcmp(bits, expected, 4), 0);
    }
}

TEST_F(SIMDSurfaceTest, OverlayCullKeepsTheUnitSquareAndAlwaysWritesCoordinates) {
    const nuPlane planes[2] = {nuPlane(1.0f, 0.0f, 0.0f, 0.0f), nuPlane(0.0f, 1.0f, 0.0f, 0.0f)};
    const struct {
        nuVec3 point;
        byte bits;
    } cases[] = {
        {nuVec3(0.0f, 0.0f, 5.0f), 0x0},  // s = t = 0: inside
        {nuVec3(1.0f, 1.0f, -5.0f), 0x0}, // 1 - 1 is +0: inside
        {nuVec3(-0.5f, 2.0f, 0.0f), 0x9}, // s < 0, t > 1
        {nuVec3(1.5f, -1.0f, 0.0f), 0x6}, // t < 0, s > 1
        {nuVec3(0.25f, 0.75f, 0.0f), 0x0},
    };
    for (nuSIMDProcessor* p : processors.All()) {
        for (const auto& c : cases) {
            const nuVec4 point(c.point.x, c.point.y, c.point.z, 1.0f);
            const nuDrawVert vert = Vertex(c.point);
            byte bits = 0xFF;
            nuVec2 st(9.0f, 9.0f);
            p->OverlayPointCull(&bits, &st, planes, &point, 1);
            EXPECT_EQ(bits, c.bits) << c.point.x << " " << c.point.y;
            EXPECT_EQ(st, nuVec2(c.point.x, c.point.y));
            bits = 0xFF;
            p->OverlayPointCull(&bits, &st, planes, &vert, 1);
            EXPECT_EQ(bits, c.bits) << c.point.x << " " << c.point.y;
        }
    }
}

TEST_F(SIMDSurfaceTest, TrianglePlanesUseTheFastInverseSquareRoot) {
    // Four copies of a unit triangle (the specialized code's full step) and a degenerate one
    // after them (its remainder).
    nuDrawVert verts[3] = {Vertex(nuVec3(0, 0, 2)), Vertex(nuVec3(0, 1, 2)), Vertex(nuVec3(1, 0, 2))};
    const int indexes[15] = {0, 1, 2, 0, 1, 2, 0, 1, 2, 0, 1, 2, 1, 1, 1};
    for (nuSIMDProcessor* p : processors.All()) {
        nuPlane planes[6];
        for (nuPlane& plane : planes) {
            plane = nuPlane(5.0f, 5.0f, 5.0f, 5.0f);
        }
        p->DeriveTriPlanes(planes, verts, 3, indexes, 15);
        for (int k = 0; k < 4; k++) {
            // (p2 - p0) × (p1 - p0) is +z; one Newton step leaves it a little short.
            EXPECT_EQ(planes[k], nuPlane(0.0f, 0.0f, FAST_UNIT, -2.0f * FAST_UNIT)) << p->GetName();
        }
        // A degenerate triangle: a zero plane, no NaN.
        EXPECT_EQ(planes[4], nuPlane(0.0f, 0.0f, 0.0f, 0.0f));
        EXPECT_EQ(planes[5], nuPlane(5.0f, 5.0f, 5.0f, 5.0f));

        // Only whole triangles count; no indexes, no planes.
        p->DeriveTriPlanes(planes + 5, verts, 3, indexes, 2);
        p->DeriveTriPlanes(planes + 5, verts, 3, indexes, 0);
        EXPECT_EQ(planes[5], nuPlane(5.0f, 5.0f, 5.0f, 5.0f));
    }
}

TEST_F(SIMDSurfaceTest, SixteenBitIndexesReachPastThe32kthPoint) {
    std::vector<nuVec4> points(40000, nuVec4(0, 0, 0, 1));
    points[39999] = nuVec4(0, 1, 0, 1);
    points[39998] = nuVec4(1, 0, 0, 1);
    const uint16_t indexes[3] = {0, 39999, 39998};
    for (nuSIMDProcessor* p : processors.All()) {
        nuPlane plane;
        p->DeriveTriPlanes(&plane, points.data(), 40000, indexes, 3);
        EXPECT_EQ(plane, nuPlane(0.0f, 0.0f, FAST_UNIT, 0.0f));
    }
}

TEST_F(SIMDSurfaceTest, TangentsSumTheUnitVectorsOfEveryTriangle) {
    // A fan of three triangles around vertex 0 in the plane z = 0, textured with s = x and
    // t = y; vertex 5 belongs to a mirrored triangle (s = -x) with vertices 6 and 7, and
    // vertex 8 to none.
    std::vector<nuDrawVert> original = {
        Vertex(nuVec3(0, 0, 0), 0, 0),   Vertex(nuVec3(1, 0, 0), 1, 0),   Vertex(nuVec3(0, 1, 0), 0, 1),
        Vertex(nuVec3(-1, 0, 0), -1, 0), Vertex(nuVec3(0, -1, 0), 0, -1), Vertex(nuVec3(5, 5, 0), -5, 5),
        Vertex(nuVec3(6, 5, 0), -6, 5),  Vertex(nuVec3(5, 6, 0), -5, 6),  Vertex(nuVec3(9, 9, 9)),
    };
    original[8].normal.Set(7.0f, 7.0f, 7.0f);
    const int indexes[12] = {0, 1, 2, 0, 2, 3, 0, 3, 4, 5, 6, 7};
    for (nuSIMDProcessor* p : processors.All()) {
        std::vector<nuDrawVert> verts = original;
        nuPlane planes[4];
        p->DeriveTangents(planes, verts.data(), 9, indexes, 12);
        EXPECT_EQ(planes[0], nuPlane(0.0f, 0.0f, -FAST_UNIT, 0.0f));
        // Three unit vectors at the shared vertex, one at the others; nothing normalized.
        EXPECT_EQ(verts[0].normal, nuVec3(0.0f, 0.0f, -3.0f * FAST_UNIT));
        EXPECT_EQ(verts[0].tangent, nuVec3(3.0f * FAST_UNIT, 0.0f, 0.0f));
        EXPECT_EQ(verts[0].bitangent, nuVec3(0.0f, 3.0f * FAST_UNIT, 0.0f));
        EXPECT_EQ(verts[1].normal, nuVec3(0.0f, 0.0f, -FAST_UNIT));
        EXPECT_EQ(verts[3].normal, nuVec3(0.0f, 0.0f, -2.0f * FAST_UNIT));
        // The mirrored mapping: its s runs along -x, and both tangents are turned round.
        EXPECT_EQ(verts[5].tangent, nuVec3(-FAST_UNIT, 0.0f, 0.0f));
        EXPECT_EQ(verts[5].bitangent, nuVec3(0.0f, FAST_UNIT, 0.0f));
        // Untouched: the unreferenced vertex's frame, and every position and coordinate.
        EXPECT_EQ(verts[8].normal, nuVec3(7.0f, 7.0f, 7.0f));
        for (size_t i = 0; i < verts.size(); i++) {
            EXPECT_EQ(verts[i].position, original[i].position);
            EXPECT_EQ(verts[i].texCoord, original[i].texCoord);
        }

        // Normalizing turns the sums into a unit frame.
        p->NormalizeTangents(verts.data(), 9);
        EXPECT_TRUE(IsUnit(verts[0].normal, 4e-3f));
        EXPECT_TRUE(IsUnit(verts[0].tangent, 4e-3f));
    }
}

TEST_F(SIMDSurfaceTest, NormalizedTangentsAreOrthogonalToTheNormal) {
    for (nuSIMDProcessor* p : processors.All()) {
        nuDrawVert verts[2];
        verts[0].normal.Set(0.0f, 0.0f, 2.0f);
        verts[0].tangent.Set(1.0f, 0.0f, 1.0f);
        verts[0].bitangent.Set(0.0f, -3.0f, 0.5f);
        // A zero normal stays zero; the tangents are then only normalized.
        verts[1].tangent.Set(3.0f, 0.0f, 0.0f);
        verts[1].bitangent.Set(0.0f, 0.0f, 0.0f);
        p->NormalizeTangents(verts, 2);
        EXPECT_NEAR(verts[0].normal.z, 1.0f, 4e-3f);
        EXPECT_NEAR(verts[0].tangent.x, 1.0f, 4e-3f);
        EXPECT_NEAR(verts[0].tangent.z, 0.0f, 1e-2f);
        EXPECT_NEAR(verts[0].bitangent.y, -1.0f, 4e-3f);
        EXPECT_EQ(verts[1].normal, nuVec3(0.0f, 0.0f, 0.0f));
        EXPECT_NEAR(verts[1].tangent.x, 1.0f, 4e-3f);
        EXPECT_EQ(verts[1].bitangent, nuVec3(0.0f, 0.0f, 0.0f));
    }
}

TEST_F(SIMDSurfaceTest, UnsmoothedTangentsComeFromTheDominantTriangle) {
    nuDrawVert verts[3] = {Vertex(nuVec3(0, 0, 0), 0, 0), Vertex(nuVec3(2, 0, 0), 0, 0),
                           Vertex(nuVec3(0, 4, 0), 0, 1)};
    // Vertex 0 takes its frame from vertices 1 and 2 and scales it back to unit length.
    const dominantTri_t dominant[1] = {{1, 2, {0.5f, 0.25f, 0.125f}}};
    for (nuSIMDProcessor* p : processors.All()) {
        nuDrawVert out[3] = {verts[0], verts[1], verts[2]};
        p->DeriveUnsmoothedTangents(out, dominant, 1);
        // dS × dF = (0, 4, 0) × (2, 0, 0) = (0, 0, -8); T = dtS·dF - dtF·dS = (2, 0, 0).
        EXPECT_EQ(out[0].normal, nuVec3(0.0f, 0.0f, -1.0f));
        EXPECT_EQ(out[0].tangent, nuVec3(1.0f, 0.0f, 0.0f));
        // (T × N)·0.25 = (0, 1, 0)·0.25.
        EXPECT_EQ(out[0].bitangent, nuVec3(0.0f, 0.25f, 0.0f));
        EXPECT_EQ(out[1].normal, verts[1].normal);
    }
}

TEST_F(SIMDSurfaceTest, LightVectorsAndSpecularCoordinatesOnlyForReferencedVertices) {
    nuDrawVert verts[3];
    for (nuDrawVert& v : verts) {
        v.tangent.Set(1, 0, 0);
        v.bitangent.Set(0, 1, 0);
        v.normal.Set(0, 0, 1);
    }
    verts[2].position.Set(10, 0, 0);
    // Vertex 0 three times, vertex 2 once, vertex 1 never.
    const int indexes[6] = {0, 0, 2, 2, 0, 0};
    const nuVec3 light(1, 2, 3), view(0, 0, 5);
    for (nuSIMDProcessor* p : processors.All()) {
        nuVec3 lightVectors[3] = {nuVec3(8, 8, 8), nuVec3(8, 8, 8), nuVec3(8, 8, 8)};
        p->CreateTextureSpaceLightVectors(lightVectors, light, verts, 3, indexes, 6);
        EXPECT_EQ(lightVectors[0], nuVec3(1, 2, 3));
        EXPECT_EQ(lightVectors[1], nuVec3(8, 8, 8));
        EXPECT_EQ(lightVectors[2], nuVec3(-9, 2, 3));

        nuVec4 specular[3] = {nuVec4(8, 8, 8, 8), nuVec4(8, 8, 8, 8), nuVec4(8, 8, 8, 8)};
        p->CreateSpecularTextureCoords(specular, nuVec3(0, 0, 3), view, verts, 3, indexes, 6);
        // Both directions are +z: the sum of two unit vectors along the normal.
        EXPECT_EQ(specular[0].x, 0.0f);
        EXPECT_EQ(specular[0].y, 0.0f);
        EXPECT_NEAR(specular[0].z, 2.0f, 1e-2f);
        EXPECT_EQ(specular[0].w, 1.0f);
        EXPECT_EQ(specular[1], nuVec4(8, 8, 8, 8));
        // Symmetric in the two origins.
        nuVec4 swapped[3];
        p->CreateSpecularTextureCoords(swapped, view, light, verts, 3, indexes, 6);
        nuVec4 straight[3];
        p->CreateSpecularTextureCoords(straight, light, view, verts, 3, indexes, 6);
        EXPECT_EQ(swapped[0], straight[0]);
        EXPECT_EQ(swapped[2], straight[2]);
    }
}

TEST_F(SIMDSurfaceTest, VeryLargeSurfacesStillMarkOnlyTheirReferencedVertices) {
    // More vertices than the per-call flags keep on the stack.
    constexpr int N = 70000;
    std::vector<nuDrawVert> verts(N);
    for (nuDrawVert& v : verts) {
        v.normal.Set(0, 0, 1);
    }
    const int indexes[3] = {1, 40000, N - 1};
    for (nuSIMDProcessor* p : processors.All()) {
        std::vector<nuVec3> lightVectors(N, nuVec3(8, 8, 8));
        p->CreateTextureSpaceLightVectors(lightVectors.data(), nuVec3(0, 0, 4), verts.data(), N, indexes, 3);
        int written = 0;
        for (int i = 0; i < N; i++) {
            written += lightVectors[i] == nuVec3(0, 0, 4) ? 1 : 0;
        }
        EXPECT_EQ(written, 3);
        EXPECT_EQ(lightVectors[N - 1], nuVec3(0, 0, 4));
        EXPECT_EQ(lightVectors[0], nuVec3(8, 8, 8));
    }
}
