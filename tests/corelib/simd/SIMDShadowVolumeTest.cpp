// Trace culling and the shadow-volume kernels: the bits of a point against four widened
// planes, the facing counts, the silhouette and cap index lists over a cache of two entries
// per vertex, and the two shadow vertex caches.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "SIMDTestUtil.h"
#include "corelib/geometry/DrawVert.h"
#include "corelib/geometry/TriangleRecords.h"
#include "corelib/math/Plane.h"
#include "corelib/math/Vector.h"

namespace {

class SIMDShadowVolumeTest : public ::testing::Test {
protected:
    SIMDProcessors processors;
};

std::vector<int> Written(const int* indexes, int count) {
    return std::vector<int>(indexes, indexes + count);
}

} // namespace

TEST_F(SIMDShadowVolumeTest, TraceCullBitsWidenThePlanesByTheRadius) {
    // Plane 0 measures x; planes 1 to 3 lie 100 units behind every point.
    const nuPlane planes[4] = {nuPlane(1, 0, 0, 0), nuPlane(0, 0, 0, 100), nuPlane(0, 0, 0, 100),
                               nuPlane(0, 0, 0, 100)};
    const struct {
        float x;
        float radius;
        byte bits;
    } cases[] = {
        {0.0f, 0.0f, 0x0F},  // on the plane: in front, and not less than 0 in front
        {5.0f, 2.0f, 0x0F},  // well in front
        {1.0f, 2.0f, 0x1F},  // in front, but within the radius
        {-1.0f, 2.0f, 0x1F}, // behind, within the radius
        {-5.0f, 2.0f, 0x1E}, // well behind
    };
    for (nuSIMDProcessor* p : processors.All()) {
        for (const auto& c : cases) {
            const nuVec4 point(c.x, 3.0f, -4.0f, 1.0f);
            nuDrawVert vert;
            vert.position.Set(c.x, 3.0f, -4.0f);
            byte bits = 0, total = 0;
            p->TracePointCull(&bits, total, c.radius, planes, &point, 1);
            EXPECT_EQ(bits, c.bits) << "x " << c.x << ", radius " << c.radius;
            EXPECT_EQ(total, c.bits);
            bits = 0;
            p->TracePointCull(&bits, total, c.radius, planes, &vert, 1);
            EXPECT_EQ(bits, c.bits) << "x " << c.x << ", radius " << c.radius;
        }

        // Five points (a pass of four and one more): the OR of all bytes.
        nuVec4 points[5];
        for (int i = 0; i < 5; i++) {
            points[i].Set(cases[i].x, 0.0f, 0.0f, 1.0f);
        }
        byte bits[6] = {0, 0, 0, 0, 0, 0x77};
        byte total = 0;
        p->TracePointCull(bits, total, 2.0f, planes, points, 5);
        EXPECT_EQ(total, 0x1F);
        EXPECT_EQ(bits[4], 0x1E);
        EXPECT_EQ(bits[5], 0x77);

        // No points: no byte, and an empty OR.
        total = 0xFF;
        p->TracePointCull(bits, total, 2.0f, planes, points, 0);
        EXPECT_EQ(total, 0);
        EXPECT_EQ(bits[0], 0x1F);
    }
}

TEST_F(SIMDShadowVolumeTest, FacingCountsAndCulledTriangles) {
    for (nuSIMDProcessor* p : processors.All()) {
        const byte ones[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
        EXPECT_EQ(p->CountFacing(ones, 11), 11);
        EXPECT_EQ(p->CountFacing(ones, 0), 0);
        EXPECT_EQ(p->CountFacing(nullptr, -3), 0);
        const byte wide[3] = {200, 255, 1};
        EXPECT_EQ(p->CountFacing(wide, 3), 456); // bytes read unsigned

        // Triangle 0 faces already; triangle 1's corners share bit 0; triangle 2's share none.
        const byte cullBits[6] = {0x01, 0x03, 0x05, 0x01, 0x02, 0x04};
        const int indexes[9] = {3, 4, 5, 0, 1, 2, 3, 4, 5};
        byte facing[3] = {1, 0, 0};
        EXPECT_EQ(p->MarkCulledTrianglesFacing(facing, 3, indexes, cullBits), 2);
        EXPECT_EQ(facing[0], 1);
        EXPECT_EQ(facing[1], 1);
        EXPECT_EQ(facing[2], 0);
    }
}

TEST_F(SIMDShadowVolumeTest, SilhouetteQuadsAreWoundByTheFacingSide) {
    const silEdge_t edges[2] = {{0, 1, 3, 7}, {1, 2, 4, 5}};
    const struct {
        byte facing[3];
        std::vector<int> expected;
    } cases[] = {
        {{1, 0, 0}, {6, 15, 14, 6, 7, 15}},
        {{0, 1, 1}, {6, 14, 15, 7, 6, 15}},
        {{1, 1, 1}, {}},
        {{0, 1, 0}, {6, 14, 15, 7, 6, 15, 8, 11, 10, 8, 9, 11}},
    };
    for (nuSIMDProcessor* p : processors.All()) {
        for (const auto& c : cases) {
            int out[12];
            std::memset(out, 0x7F, sizeof(out));
            const int written = p->CreateSilShadowIndexes(out, c.facing, edges, 2);
            ASSERT_EQ(written, static_cast<int>(c.expected.size()));
            EXPECT_EQ(Written(out, written), c.expected);
            if (written < 12) {
                EXPECT_EQ(out[written], 0x7F7F7F7F);
            }
        }
    }
}

TEST_F(SIMDShadowVolumeTest, CapsReverseTheNearTriangleAndAddTheFarOne) {
    const int indexes[9] = {2, 5, 9, 0, 1, 2, 4, 4, 4};
    const byte facing[3] = {0, 1, 0};
    for (nuSIMDProcessor* p : processors.All()) {
        int out[18];
        std::memset(out, 0x7F, sizeof(out));
        EXPECT_EQ(p->CreateCapShadowIndexes(out, facing, indexes, 9), 12);
        EXPECT_EQ(Written(out, 12), std::vector<int>({18, 10, 4, 5, 11, 19, 8, 8, 8, 9, 9, 9}));
        EXPECT_EQ(out[12], 0x7F7F7F7F);
        // Only whole triangles: two indexes left over are not a triangle.
        ExactArray<int> partial(5, 4);
        std::memcpy(partial.data(), indexes, 5 * sizeof(int));
        EXPECT_EQ(p->CreateCapShadowIndexes(out, facing, partial.data(), 5), 6);
        EXPECT_EQ(p->CreateCapShadowIndexes(out, facing, indexes, 0), 0);
    }
}

TEST_F(SIMDShadowVolumeTest, ShadowCachesHoldEveryVertexNearAndAtInfinity) {
    nuDrawVert verts[5];
    for (int i = 0; i < 5; i++) {
        verts[i].position.Set(float(i), float(2 * i), -float(i));
        verts[i].SetColor(0xFFFFFFFF); // the bytes a whole-vector load reads with the position
    }
    const nuVec3 light(1.0f, 1.0f, 1.0f);
    for (nuSIMDProcessor* p : processors.All()) {
        nuVec4 cache[11];
        for (nuVec4& entry : cache) {
            entry.Set(9, 9, 9, 9);
        }
        // Every vertex left out: nothing written.
        int remap[5] = {-1, -1, 3, -1, 7};
        EXPECT_EQ(p->CreateShadowCache(cache, remap, light, verts, 5), 0);
        EXPECT_EQ(cache[0], nuVec4(9, 9, 9, 9));

        // Vertices 1 and 3 marked 0: entries 0 to 3, in vertex order.
        int some[5] = {-1, 0, -1, 0, -1};
        EXPECT_EQ(p->CreateShadowCache(cache, some, light, verts, 5), 4);
        EXPECT_EQ(cache[0], nuVec4(1, 2, -1, 1));
        EXPECT_EQ(cache[1], nuVec4(0, 1, -2, 0));
        EXPECT_EQ(cache[2], nuVec4(3, 6, -3, 1));
        EXPECT_EQ(cache[3], nuVec4(2, 5, -4, 0));
        EXPECT_EQ(cache[4], nuVec4(9, 9, 9, 9));
        EXPECT_EQ(std::vector<int>(some, some + 5), std::vector<int>({-1, 0, -1, 2, -1}));
        // Once more on the same map: vertex 1 still holds 0, so it is emitted again.
        EXPECT_EQ(p->CreateShadowCache(cache, some, light, verts, 5), 2);

        int all[5] = {0, 0, 0, 0, 0};
        EXPECT_EQ(p->CreateShadowCache(cache, all, light, verts, 5), 10);
        EXPECT_EQ(std::vector<int>(all, all + 5), std::vector<int>({0, 2, 4, 6, 8}));
        EXPECT_FALSE(std::signbit(cache[9].w));

        EXPECT_EQ(p->CreateVertexProgramShadowCache(cache, verts, 5), 10);
        for (int i = 0; i < 5; i++) {
            EXPECT_EQ(cache[2 * i], nuVec4(float(i), float(2 * i), -float(i), 1.0f));
            EXPECT_EQ(cache[2 * i + 1], nuVec4(float(i), float(2 * i), -float(i), 0.0f));
        }
        EXPECT_EQ(cache[10], nuVec4(9, 9, 9, 9));
        EXPECT_EQ(p->CreateVertexProgramShadowCache(cache, verts, 0), 0);
    }
}
