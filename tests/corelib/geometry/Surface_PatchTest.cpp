// Bezier patch surfaces: sizing, the expanded layout, control-grid normals, and the fixed
// and adaptive tessellations checked against points worked out by hand.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "SurfaceTestUtil.h"
#include "TestHost.h"
#include "corelib/geometry/Surface_Patch.h"

namespace {

// A patch of width × height control points (room for exactly that many) whose point at
// row r, column c is place(r, c); texture coordinates run from 0 to 1 across the grid.
void FillPatch(nuSurface_Patch& patch, int width, int height, const std::function<nuVec3(int, int)>& place) {
    patch = nuSurface_Patch(width, height);
    patch.SetSize(width, height);
    for (int r = 0; r < height; r++) {
        for (int c = 0; c < width; c++) {
            nuDrawVert& v = patch[r * width + c];
            v.position = place(r, c);
            v.texCoord.Set(float(c) / float(width - 1), float(r) / float(height - 1));
        }
    }
}

// The 3 × 3 block over (0, 0)-(2, 2) whose middle control point is lifted to z = 4: the
// surface is (2u, 2v, 4 · 2u(1 − u) · 2v(1 − v)).
nuVec3 Dome(int r, int c) {
    return nuVec3(float(c), float(r), r == 1 && c == 1 ? 4.0f : 0.0f);
}

nuVec3 Flat(int r, int c) {
    return nuVec3(float(c), float(r), 0.0f);
}

std::string At(int r, int c) {
    return "row " + std::to_string(r) + " column " + std::to_string(c);
}

} // namespace

TEST(Surface_PatchTest, NewPatches) {
    const nuSurface_Patch empty;
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    EXPECT_EQ(empty.maxWidth, 0);
    EXPECT_EQ(empty.maxHeight, 0);
    EXPECT_FALSE(empty.expanded);
    EXPECT_EQ(empty.GetNumVertices(), 0);
    EXPECT_EQ(empty.vertices.GetGranularity(), 16);
    EXPECT_EQ(empty.indexes.GetGranularity(), 16);

    const nuSurface_Patch sized(5, 7);
    EXPECT_EQ(sized.width, 0);
    EXPECT_EQ(sized.height, 0);
    EXPECT_EQ(sized.maxWidth, 5);
    EXPECT_EQ(sized.maxHeight, 7);
    EXPECT_FALSE(sized.expanded);
    EXPECT_EQ(sized.GetNumVertices(), 35);
}

TEST(Surface_PatchTest, SetSizeChecksBothDimensions) {
    TestHost host;
    struct sizeCase_t {
        int width, height;
        const char* fatal; // null when accepted
    };
    const sizeCase_t cases[] = {
        {5, 7, nullptr},
        {1, 1, nullptr},
        {0, 3, "nuSurface_Patch::SetSize: invalid patchWidth"},
        {6, 3, "nuSurface_Patch::SetSize: invalid patchWidth"},
        {-1, 0, "nuSurface_Patch::SetSize: invalid patchWidth"}, // the width is checked first
        {3, 0, "nuSurface_Patch::SetSize: invalid patchHeight"},
        {5, 8, "nuSurface_Patch::SetSize: invalid patchHeight"},
    };
    for (const auto& c : cases) {
        nuSurface_Patch patch(5, 7);
        host.common.fatalErrors.clear();
        if (c.fatal == nullptr) {
            patch.SetSize(c.width, c.height);
            EXPECT_EQ(patch.width, c.width);
            EXPECT_EQ(patch.height, c.height);
            EXPECT_EQ(patch.GetNumVertices(), c.width * c.height);
            EXPECT_EQ(patch.vertices.NumAllocated(), 35) << "the storage never shrinks";
            EXPECT_TRUE(host.common.fatalErrors.empty());
        } else {
            EXPECT_THROW(patch.SetSize(c.width, c.height), TestFatalError) << c.width << " x " << c.height;
            ASSERT_EQ(host.common.fatalErrors.size(), 1u);
            EXPECT_EQ(host.common.fatalErrors[0], c.fatal);
        }
    }

    // Should the host's fatal error come back, the patch is left as it was.
    host.common.fatalErrorReturns = true;
    nuSurface_Patch patch(3, 3);
    patch.SetSize(3, 1);
    patch.SetSize(4, 3);
    EXPECT_EQ(patch.width, 3);
    EXPECT_EQ(patch.height, 1);
    EXPECT_EQ(patch.GetNumVertices(), 3);
}

TEST(Surface_PatchTest, SetSizeKeepsVerticesWhenGrowing) {
    nuSurface_Patch patch(4, 4);
    patch.SetSize(2, 2);
    for (int i = 0; i < 4; i++) {
        patch[i].position.Set(float(i), 0, 0);
    }
    patch.SetSize(4, 4);
    ASSERT_EQ(patch.GetNumVertices(), 16);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(patch[i].position.x, float(i));
    }
}

TEST(Surface_PatchTest, ExpandCollapseAndGrow) {
    TestHost host;
    nuSurface_Patch patch(5, 4);
    patch.SetSize(3, 3);
    for (int i = 0; i < 9; i++) {
        patch[i].position.Set(float(i), 0, 0);
    }

    patch.Expand();
    EXPECT_TRUE(patch.expanded);
    ASSERT_EQ(patch.GetNumVertices(), 20);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(patch[r * 5 + c].position.x, float(r * 3 + c)) << At(r, c);
        }
    }
    EXPECT_THROW(patch.Expand(), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuSurface_Patch::Expand: patch alread expanded");

    // Growing moves every row to its new stride; a smaller request changes nothing.
    patch.GrowExpanded(4, 8);
    EXPECT_EQ(patch.maxWidth, 8);
    EXPECT_EQ(patch.maxHeight, 4);
    ASSERT_EQ(patch.GetNumVertices(), 32);
    patch.GrowExpanded(2, 2);
    EXPECT_EQ(patch.maxWidth, 8);
    EXPECT_EQ(patch.maxHeight, 4);
    // Taller but narrower: only the height grows.
    patch.GrowExpanded(6, 3);
    EXPECT_EQ(patch.maxWidth, 8);
    EXPECT_EQ(patch.maxHeight, 6);
    for (int r = 0; r < 3; r++) {
        for (int c = 0; c < 3; c++) {
            EXPECT_EQ(patch[r * 8 + c].position.x, float(r * 3 + c)) << At(r, c);
        }
    }

    patch.Collapse();
    EXPECT_FALSE(patch.expanded);
    ASSERT_EQ(patch.GetNumVertices(), 9);
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(patch[i].position.x, float(i));
    }
    EXPECT_THROW(patch.Collapse(), TestFatalError);
    EXPECT_EQ(host.common.fatalErrors.back(), "nuSurface_Patch::Collapse: patch not expanded");
}

TEST(Surface_PatchTest, SmallHelpers) {
    nuDrawVert a;
    nuDrawVert b;
    a.position.Set(0, 2, 4);
    b.position.Set(2, 2, -4);
    a.normal.Set(1, 0, 0);
    b.normal.Set(0, 1, 0);
    a.texCoord.Set(0, 1);
    b.texCoord.Set(1, 0);
    nuDrawVert mid;
    mid.color[2] = 9;
    mid.tangent.Set(7, 7, 7);
    nuSurface_Patch::MidpointVert(a, b, mid);
    EXPECT_EQ(mid.position, nuVec3(1, 2, 0));
    EXPECT_EQ(mid.normal, nuVec3(0.5f, 0.5f, 0));
    EXPECT_EQ(mid.texCoord, nuVec2(0.5f, 0.5f));
    EXPECT_EQ(mid.color[2], 9); // nothing else is written
    EXPECT_EQ(mid.tangent, nuVec3(7, 7, 7));

    nuVec3 p;
    nuSurface_Patch::ProjectPointOntoLine(nuVec3(1, 1, 5), nuVec3(0, 0, 0), nuVec3(4, 0, 0), p);
    EXPECT_EQ(p, nuVec3(1, 0, 0));
    nuSurface_Patch::ProjectPointOntoLine(nuVec3(3, 4, 0), nuVec3(0, 0, 0), nuVec3(0, 0, 1), p);
    EXPECT_EQ(p, nuVec3(0, 0, 0));
    // A line of no length projects onto its start.
    nuSurface_Patch::ProjectPointOntoLine(nuVec3(1, 1, 1), nuVec3(2, 3, 4), nuVec3(2, 3, 4), p);
    EXPECT_EQ(p, nuVec3(2, 3, 4));
}

TEST(Surface_PatchTest, SampleBlockPointIsTheBiquadraticBezier) {
    nuDrawVert ctrl[3][3];
    for (int i = 0; i < 3; i++) {
        for (int j = 0; j < 3; j++) {
            ctrl[i][j].position = Dome(j, i);
            ctrl[i][j].normal.Set(float(i), 0, float(j));
            ctrl[i][j].texCoord.Set(0.5f * float(i), 0.5f * float(j));
        }
    }
    struct pointCase_t {
        float u, v;
        nuVec3 position;
    };
    const pointCase_t cases[] = {
        {0, 0, {0, 0, 0}},
        {1, 1, {2, 2, 0}},
        {0.5f, 0.5f, {1, 1, 1}},
        {0.25f, 0.5f, {0.5f, 1, 0.75f}},
        {0.25f, 0.25f, {0.5f, 0.5f, 0.5625f}},
        {1, 0.5f, {2, 1, 0}},
    };
    for (const auto& c : cases) {
        nuDrawVert out;
        out.color[0] = 33;
        nuSurface_Patch::SampleBlockPoint(ctrl, c.u, c.v, out);
        EXPECT_EQ(out.position, c.position) << c.u << ", " << c.v;
        EXPECT_EQ(out.normal, nuVec3(2 * c.u, 0, 2 * c.v)) << c.u << ", " << c.v;
        EXPECT_EQ(out.texCoord, nuVec2(c.u, c.v)) << c.u << ", " << c.v;
        EXPECT_EQ(out.color[0], 33);
    }
}

TEST(Surface_PatchTest, SubdivideByCountSamplesEveryBlock) {
    // u steps of 1/4 along 2u(1 − u): 0, 3/8, 1/2, 3/8, 0.
    const float bump[5] = {0.0f, 0.375f, 0.5f, 0.375f, 0.0f};
    nuSurface_Patch patch;
    FillPatch(patch, 3, 3, Dome);
    patch.SubdivideByCount(4, 4);
    EXPECT_EQ(patch.width, 5);
    EXPECT_EQ(patch.height, 5);
    EXPECT_EQ(patch.maxWidth, 5);
    EXPECT_EQ(patch.maxHeight, 5);
    EXPECT_FALSE(patch.expanded);
    ASSERT_EQ(patch.GetNumVertices(), 25);
    EXPECT_EQ(patch.GetNumIndexes(), 96);
    for (int r = 0; r < 5; r++) {
        for (int c = 0; c < 5; c++) {
            const nuDrawVert& v = patch[r * 5 + c];
            EXPECT_EQ(v.position, nuVec3(0.5f * c, 0.5f * r, 4.0f * bump[c] * bump[r])) << At(r, c);
            EXPECT_EQ(v.texCoord, nuVec2(0.25f * c, 0.25f * r)) << At(r, c);
        }
    }
    EXPECT_TRUE(EdgesConsistent(patch));
    EXPECT_TRUE(patch.IsConnected());

    // Two steps: the block at u, v = 0, 1/2, 1.
    FillPatch(patch, 3, 3, Dome);
    patch.SubdivideByCount(2, 2);
    ASSERT_EQ(patch.GetNumVertices(), 9);
    EXPECT_EQ(patch[4].position, nuVec3(1, 1, 1));
    EXPECT_EQ(patch[1].position, nuVec3(1, 0, 0));
    EXPECT_EQ(patch.GetNumIndexes(), 24);

    // One step, or none asked for: the corners.
    for (int steps : {1, 0}) {
        FillPatch(patch, 3, 3, Dome);
        patch.SubdivideByCount(steps, steps);
        EXPECT_EQ(patch.width, 2);
        EXPECT_EQ(patch.height, 2);
        EXPECT_TRUE(PositionsAre(patch, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}}));
        EXPECT_EQ(Indexes(patch), (std::vector<int>{0, 3, 1, 0, 2, 3}));
    }
}

TEST(Surface_PatchTest, SubdivideByCountJoinsNeighbouringBlocks) {
    // Two blocks side by side share column 2; the second is the first moved 2 along x.
    nuSurface_Patch patch;
    FillPatch(patch, 5, 3, [](int r, int c) {
        return nuVec3(float(c), float(r), r == 1 && (c == 1 || c == 3) ? 4.0f : 0.0f);
    });
    patch.SubdivideByCount(2, 4);
    EXPECT_EQ(patch.width, 5);
    EXPECT_EQ(patch.height, 5);
    const float bump[5] = {0.0f, 0.375f, 0.5f, 0.375f, 0.0f};
    const float across[5] = {0.0f, 0.5f, 0.0f, 0.5f, 0.0f};
    for (int r = 0; r < 5; r++) {
        for (int c = 0; c < 5; c++) {
            EXPECT_EQ(patch[r * 5 + c].position, nuVec3(float(c), 0.5f * r, 4.0f * across[c] * bump[r]))
                << At(r, c);
        }
    }
    EXPECT_EQ(patch.GetNumIndexes(), 4 * 4 * 6);
}

TEST(Surface_PatchTest, SubdivideByCountRemovesStraightColumnsAndRows) {
    nuSurface_Patch patch;
    FillPatch(patch, 3, 3, Flat);
    patch.SubdivideByCount(4, 4, true, true);
    EXPECT_EQ(patch.width, 2);
    EXPECT_EQ(patch.height, 2);
    // The sampled grid's size stays as the allocated one.
    EXPECT_EQ(patch.maxWidth, 5);
    EXPECT_EQ(patch.maxHeight, 5);
    EXPECT_TRUE(PositionsAre(patch, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}}));
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(patch[i].normal, nuVec3(0, 0, 1));
    }
    EXPECT_EQ(patch.GetNumIndexes(), 6);
}

TEST(Surface_PatchTest, SubdivideByErrorLeavesAFlatPatchAsTwoTriangles) {
    const float lengths[] = {0.0f, -5.0f};
    const float errors[] = {0.0f, 1.0f};
    for (float length : lengths) {
        for (float error : errors) {
            nuSurface_Patch patch;
            FillPatch(patch, 3, 3, Flat);
            patch.SubdivideByError(error, error, length);
            EXPECT_EQ(patch.width, 2) << error << " " << length;
            EXPECT_EQ(patch.height, 2) << error << " " << length;
            EXPECT_EQ(patch.maxWidth, 3) << "nothing was subdivided";
            EXPECT_FALSE(patch.expanded);
            EXPECT_TRUE(PositionsAre(patch, {{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {2, 2, 0}}));
            EXPECT_EQ(Indexes(patch), (std::vector<int>{0, 3, 1, 0, 2, 3}));
        }
    }
}

TEST(Surface_PatchTest, SubdivideByErrorFollowsTheCurve) {
    // Columns x = 0, 10, 20 with the middle one at z = 80 in every row: along the width
    // the curve is (20u, 160u(1 − u)); the rows are straight.
    const auto arch = [](int r, int c) { return nuVec3(10.0f * c, 10.0f * r, c == 1 ? 80.0f : 0.0f); };
    nuSurface_Patch patch;
    FillPatch(patch, 3, 3, arch);
    // The midpoint error of the whole span is 40, of its halves 10, of its quarters 2.5.
    patch.SubdivideByError(5.0f, 5.0f, 0.0f);
    ASSERT_EQ(patch.width, 9);
    ASSERT_EQ(patch.height, 2);
    EXPECT_EQ(patch.maxWidth, 11);
    const float z[9] = {0, 17.5f, 30, 37.5f, 40, 37.5f, 30, 17.5f, 0};
    for (int r = 0; r < 2; r++) {
        for (int c = 0; c < 9; c++) {
            const nuDrawVert& v = patch[r * 9 + c];
            EXPECT_EQ(v.position, nuVec3(2.5f * c, 20.0f * r, z[c])) << At(r, c);
            EXPECT_EQ(v.texCoord, nuVec2(0.125f * c, float(r))) << At(r, c);
        }
    }
    EXPECT_EQ(patch.GetNumIndexes(), 8 * 6);
    EXPECT_TRUE(EdgesConsistent(patch));

    // Halves longer than the limit are halved too (strictly longer: a limit equal to the
    // length does not count); the error alone would not subdivide.
    FillPatch(patch, 3, 3, arch);
    patch.SubdivideByError(1000.0f, 1000.0f, 50.0f);
    ASSERT_EQ(patch.width, 5);
    ASSERT_EQ(patch.height, 2);
    const float z5[5] = {0, 30, 40, 30, 0};
    for (int c = 0; c < 5; c++) {
        EXPECT_EQ(patch[c].position, nuVec3(5.0f * c, 0, z5[c])) << At(0, c);
    }

    FillPatch(patch, 3, 3, [](int r, int c) { return nuVec3(10.0f * c, 10.0f * r, 0); });
    patch.SubdivideByError(1.0f, 1.0f, 10.0f);
    EXPECT_EQ(patch.maxWidth, 3);
    EXPECT_EQ(patch.maxHeight, 3);
    FillPatch(patch, 3, 3, [](int r, int c) { return nuVec3(10.0f * c, 10.0f * r, 0); });
    patch.SubdivideByError(1.0f, 1.0f, 9.5f);
    EXPECT_EQ(patch.maxWidth, 7);
    EXPECT_EQ(patch.maxHeight, 7);
    EXPECT_EQ(patch.width, 2); // straight after all
}

TEST(Surface_PatchTest, SubdivideByErrorStopsAtTheAxisLimit) {
    // An error of 0 cannot be met in floats on a curve; the grid stops growing.
    nuSurface_Patch patch;
    FillPatch(patch, 3, 3,
              [](int r, int c) { return nuVec3(1000.0f * c, 10.0f * r, c == 1 ? 3000.0f : 0.0f); });
    patch.SubdivideByError(0.0f, 0.0f, 0.0f);
    EXPECT_LE(patch.maxWidth, nuSurface_Patch::MAX_SUBDIVIDED_AXIS + 4);
    EXPECT_GT(patch.maxWidth, nuSurface_Patch::MAX_SUBDIVIDED_AXIS - 4) << "width " << patch.width;
    EXPECT_EQ(patch.height, 2);
    EXPECT_EQ(patch.GetNumVertices(), patch.width * patch.height);
}

TEST(Surface_PatchTest, NormalsOfAFlatGrid) {
    // Within 0.1 of the plane through the first point: one normal everywhere.
    nuSurface_Patch patch;
    FillPatch(patch, 3, 3,
              [](int r, int c) { return nuVec3(float(c), float(r), r == 1 && c == 1 ? 0.05f : 0.0f); });
    patch.BuildNormals();
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(patch[i].normal, nuVec3(0, 0, 1)) << i;
    }

    // A taller bump: the normals follow the surface, leaning out at the corners.
    FillPatch(patch, 3, 3,
              [](int r, int c) { return nuVec3(float(c), float(r), r == 1 && c == 1 ? 0.5f : 0.0f); });
    patch.BuildNormals();
    EXPECT_TRUE(patch[4].normal.Compare(nuVec3(0, 0, 1), 1e-6f));
    EXPECT_NEAR(patch[0].normal.Length(), 1.0f, 1e-6f);
    EXPECT_LT(patch[0].normal.x, -0.1f);
    EXPECT_LT(patch[0].normal.y, -0.1f);
    EXPECT_GT(patch[0].normal.z, 0.5f);
}

TEST(Surface_PatchTest, NormalsAcrossAWrappingSeam) {
    // A cylinder of radius 10 whose last column is its first: the seam is smoothed over
    // both sides and its normal points straight out (or in) along x.
    const auto cylinder = [](bool closed) {
        return [closed](int r, int c) {
            if (c == 8) {
                return nuVec3(10.0f, closed ? 0.0f : -2.0f, 10.0f * r);
            }
            const float angle = float(c) * 0.78539819f;
            return nuVec3(10.0f * std::cos(angle), 10.0f * std::sin(angle), 10.0f * r);
        };
    };
    nuSurface_Patch patch;
    FillPatch(patch, 9, 3, cylinder(true));
    patch.BuildNormals();
    for (int r = 0; r < 3; r++) {
        const nuVec3& seam = patch[r * 9].normal;
        EXPECT_NEAR(std::fabs(seam.x), 1.0f, 1e-5f) << At(r, 0);
        EXPECT_NEAR(seam.y, 0.0f, 1e-5f) << At(r, 0);
        EXPECT_NEAR(seam.z, 0.0f, 1e-5f) << At(r, 0);
        EXPECT_TRUE(seam.Compare(patch[r * 9 + 8].normal, 1e-6f)) << At(r, 8);
    }

    // Pull the ends apart: no wrap, and the end normal leans to the one side it has.
    FillPatch(patch, 9, 3, cylinder(false));
    patch.BuildNormals();
    EXPECT_GT(std::fabs(patch[9].normal.y), 0.1f);
}

TEST(Surface_PatchTest, SubdivideByCountOutsideTheUsualGrids) {
    // Too narrow for a block: the control points themselves are the mesh.
    nuSurface_Patch patch;
    FillPatch(patch, 2, 2, Dome);
    patch.SubdivideByCount(4, 4);
    EXPECT_EQ(patch.width, 2);
    EXPECT_EQ(patch.maxWidth, 2);
    EXPECT_TRUE(PositionsAre(patch, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 4}}));
    EXPECT_EQ(Indexes(patch), (std::vector<int>{0, 3, 1, 0, 2, 3}));

    // More samples than the index list can count: refused, the patch unchanged.
    TestHost host;
    FillPatch(patch, 3, 3, Dome);
    EXPECT_THROW(patch.SubdivideByCount(100000, 100000), nuException);
    ASSERT_EQ(host.common.errors.size(), 1u);
    EXPECT_EQ(
        host.common.errors[0],
        "nuSurface_Patch::SubdivideByCount: 100000 x 100000 subdivisions of a 3 x 3 patch are too many");
    EXPECT_EQ(patch.width, 3);
    EXPECT_EQ(patch.GetNumVertices(), 9);
    EXPECT_EQ(patch.GetNumIndexes(), 0);
}
