// Trace model mass integrals against closed forms: a face's projection and face integrals
// by hand, the volume, first and second moments of boxes and n-sided prisms, and the
// volumes of every other set-up shape.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "TestHost.h"
#include "TraceModelTestUtil.h"
#include "corelib/geometry/TraceModel.h"

namespace {

class TraceModelMassTest : public ::testing::Test {
protected:
    TestHost host;
    SIMDScope simd;
};

constexpr double PI = 3.14159265358979323846;

::testing::AssertionResult VolumeIntegralsNear(const nuVolumeIntegrals& vi, double T0, const double T1[3],
                                               const double T2[3], const double TP[3], double relative) {
    const double scale = std::fabs(T0) > 1.0 ? std::fabs(T0) : 1.0;
    std::string fault;
    const auto check = [&](const char* name, double actual, double expected, double magnitude) {
        if (std::fabs(actual - expected) > relative * magnitude) {
            fault += std::string(name) + " = " + std::to_string(actual) + ", expected " +
                     std::to_string(expected) + "\n";
        }
    };
    check("T0", vi.T0, T0, scale);
    const char* axes[3] = {"x", "y", "z"};
    for (int k = 0; k < 3; k++) {
        // Moments are compared relative to the largest of their kind.
        const double m1 = std::max({std::fabs(T1[0]), std::fabs(T1[1]), std::fabs(T1[2]), scale});
        const double m2 = std::max({std::fabs(T2[0]), std::fabs(T2[1]), std::fabs(T2[2]), scale});
        check((std::string("T1.") + axes[k]).c_str(), vi.T1[k], T1[k], m1);
        check((std::string("T2.") + axes[k]).c_str(), vi.T2[k], T2[k], m2);
        check((std::string("TP.") + axes[k]).c_str(), vi.TP[k], TP[k], m2);
    }
    if (fault.empty()) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << fault;
}

// The integrals of a solid whose centroid is c and whose second moments about the
// centroid are I (x², y², z²) with no products, moved by the parallel-axis rule.
void ShiftedMoments(double volume, const double c[3], const double I[3], double T1[3], double T2[3],
                    double TP[3]) {
    for (int k = 0; k < 3; k++) {
        T1[k] = volume * c[k];
        T2[k] = I[k] + volume * c[k] * c[k];
        TP[k] = volume * c[k] * c[(k + 1) % 3];
    }
}

} // namespace

TEST_F(TraceModelMassTest, ProjectionAndFaceIntegralsOfABoxFace) {
    // Box (1, 2, 3) … (3, 6, 9): the top face (polygon 1) lies at z = 9 over x 1 … 3,
    // y 2 … 6; the bottom face (polygon 0) at z = 3 runs the other way round.
    nuTraceModel trm;
    trm.SetupBox(nuBounds(nuVec3(1, 2, 3), nuVec3(3, 6, 9)));

    // Rectangle moments: ∫x = 16, ∫y = 32, ∫x² = 104/3, ∫y² = 416/3, ∫xy = 64, ∫x³ = 80,
    // ∫y³ = 640, ∫x²y = 416/3, ∫xy² = 832/3 over an area of 8.
    const nuProjectionIntegrals top = trm.ProjectionIntegrals(1, 0, 1);
    const float P[10] = {8, 16, 32, 104.0f / 3, 64, 416.0f / 3, 80, 416.0f / 3, 832.0f / 3, 640};
    const float got[10] = {top.P1,  top.Pa,   top.Pb,   top.Paa,  top.Pab,
                           top.Pbb, top.Paaa, top.Paab, top.Pabb, top.Pbbb};
    const char* names[10] = {"P1", "Pa", "Pb", "Paa", "Pab", "Pbb", "Paaa", "Paab", "Pabb", "Pbbb"};
    for (int i = 0; i < 10; i++) {
        EXPECT_NEAR(got[i], P[i], 1e-3f) << names[i];
    }
    // Seen from +z the bottom face runs clockwise: its projected area is negative.
    EXPECT_NEAR(trm.ProjectionIntegrals(0, 0, 1).P1, -8.0f, 1e-5f);

    // The face integrals are the area integrals over the face itself, whichever way it runs.
    const struct {
        int poly;
        float z;
    } faces[] = {{1, 9.0f}, {0, 3.0f}};
    for (const auto& f : faces) {
        SCOPED_TRACE(f.poly);
        const nuFaceIntegrals fi = trm.FaceIntegrals(f.poly, 0, 1, 2);
        const float z = f.z;
        const float expected[12] = {16, 32,  8 * z,         104.0f / 3, 416.0f / 3,     8 * z * z,
                                    80, 640, 8 * z * z * z, 416.0f / 3, 416.0f / 3 * z, 16 * z * z};
        const float actual[12] = {fi.Fa,   fi.Fb,   fi.Fc,   fi.Faa,  fi.Fbb,  fi.Fcc,
                                  fi.Faaa, fi.Fbbb, fi.Fccc, fi.Faab, fi.Fbbc, fi.Fcca};
        const char* faceNames[12] = {"Fa",   "Fb",   "Fc",   "Faa",  "Fbb",  "Fcc",
                                     "Faaa", "Fbbb", "Fccc", "Faab", "Fbbc", "Fcca"};
        for (int i = 0; i < 12; i++) {
            EXPECT_NEAR(actual[i], expected[i], std::fabs(expected[i]) * 1e-5f) << faceNames[i];
        }
    }
}

TEST_F(TraceModelMassTest, BoxVolumeAndMoments) {
    // A 2 × 4 × 6 box about its centre: ∫x² = (2³/12) · 24 and so on.
    const double I[3] = {16, 64, 144};
    const struct { nuVec3 move; } cases[] = {{{0, 0, 0}}, {{1, 0, 0}}, {{1, 2, 3}}, {{-7.5f, 3.25f, 12}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(Text(c.move));
        nuTraceModel trm;
        trm.SetupBox(nuBounds(nuVec3(-1, -2, -3) + c.move, nuVec3(1, 2, 3) + c.move));
        const double center[3] = {c.move.x, c.move.y, c.move.z};
        double T1[3], T2[3], TP[3];
        ShiftedMoments(48.0, center, I, T1, T2, TP);
        EXPECT_TRUE(VolumeIntegralsNear(trm.VolumeIntegrals(), 48.0, T1, T2, TP, 1e-5));
    }

    nuTraceModel centred;
    centred.SetupBox(nuBounds(nuVec3(-1, -2, -3), nuVec3(1, 2, 3)));
    const nuVolumeIntegrals vi = centred.VolumeIntegrals();
    EXPECT_FLOAT_EQ(vi.T0, 48.0f);
    EXPECT_TRUE(Vec3Near(vi.T2, nuVec3(16, 64, 144), 1e-4f));
    EXPECT_TRUE(Vec3Near(vi.TP, nuVec3(0, 0, 0), 1e-4f));
}

TEST_F(TraceModelMassTest, CylinderIsAnNSidedPrism) {
    // A regular n-gon of circumradius 1 has the area (n / 2) sin(2π / n) and the polar
    // moment (n / 12) sin(2π / n) (2 + cos(2π / n)), half of it about either axis; stretched
    // to half extents rx, ry and extruded over 2h.
    const struct {
        int sides;
        bool halfStep;
        nuVec3 mins, maxs;
    } cases[] = {
        {3, false, {-1, -1, -1}, {1, 1, 1}},
        {4, true, {-2, -1, 0}, {2, 1, 10}},
        {7, false, {-1, -2, -3}, {3, 4, 5}},
        {10, true, {10, -20, 5}, {14, -14, 6}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sides);
        nuTraceModel trm;
        trm.SetupCylinder(nuBounds(c.mins, c.maxs), c.sides, c.halfStep);

        const double n = c.sides;
        const double rx = (c.maxs.x - c.mins.x) / 2.0;
        const double ry = (c.maxs.y - c.mins.y) / 2.0;
        const double h = (c.maxs.z - c.mins.z) / 2.0;
        const double unitArea = n / 2.0 * std::sin(2.0 * PI / n);
        const double unitPolar = n / 12.0 * std::sin(2.0 * PI / n) * (2.0 + std::cos(2.0 * PI / n));
        const double area = unitArea * rx * ry;
        const double volume = area * 2.0 * h;
        const double I[3] = {2.0 * h * rx * rx * rx * ry * unitPolar / 2.0,
                             2.0 * h * rx * ry * ry * ry * unitPolar / 2.0, area * 2.0 * h * h * h / 3.0};
        const double center[3] = {(c.mins.x + c.maxs.x) / 2.0, (c.mins.y + c.maxs.y) / 2.0,
                                  (c.mins.z + c.maxs.z) / 2.0};
        double T1[3], T2[3], TP[3];
        ShiftedMoments(volume, center, I, T1, T2, TP);
        EXPECT_TRUE(VolumeIntegralsNear(trm.VolumeIntegrals(), volume, T1, T2, TP, 1e-4));
    }
}

TEST_F(TraceModelMassTest, VolumesOfTheOtherShapes) {
    // The shapes of the shared table, set up in (−1, −2, −3) … (3, 4, 5): half extents
    // 2, 3, 4 about (1, 1, 1).
    const double sqrt5 = std::sqrt(5.0);
    const double phi = (1.0 + sqrt5) / 2.0;
    // Dodecahedron: (15 + 7√5) / 4 · edge³ for the unit shape whose cube corners sit at
    // 0.57735026 s, stretched per axis.
    const double dodUnit = (15.0 + 7.0 * sqrt5) / 4.0 * std::pow(2.0 / phi * 0.57735026, 3.0);
    const double s[3] = {4 * 0.53523314, 6 * 0.53523314, 8 * 0.53523314};
    const double pentagonArea = 7.5;
    const double fifteenGon = 15.0 / 2.0 * std::sin(2.0 * PI / 15.0);
    const struct {
        const char* name;
        double volume;
        nuVec3 centroid;
    } expected[] = {
        {"box", 4.0 * 6.0 * 8.0, {1, 1, 1}},
        {"octahedron", 4.0 / 3.0 * 2 * 3 * 4, {1, 1, 1}},
        {"dodecahedron", dodUnit * s[0] * s[1] * s[2], {1, 1, 1}},
        {"cylinder", 7.0 / 2.0 * std::sin(2.0 * PI / 7.0) * 2 * 3 * 8, {1, 1, 1}},
        {"cylinder half step", 5.0 * std::sin(2.0 * PI / 10.0) * 2 * 3 * 8, {1, 1, 1}},
        // A cone's centroid lies a quarter of its height above the base.
        {"cone", fifteenGon * 2 * 3 * 8 / 3.0, {1, 1, -1}},
        // Two pyramids of height 3 over a base triangle of area 3w² / 8, w = 2, whose
        // centroid is the origin.
        {"bone", 2.0 * 2.0 * 3.0 / 4.0, {0, 0, 0}},
        // The pentagon's centroid, half the thickness below it.
        {"polygon volume", pentagonArea * 0.5, {48.0f / 45, 59.0f / 45, 0.75f}},
    };
    const std::vector<traceShape_t> shapes = ClosedShapes();
    ASSERT_EQ(shapes.size(), std::size(expected));
    for (size_t i = 0; i < shapes.size(); i++) {
        SCOPED_TRACE(shapes[i].name);
        ASSERT_STREQ(shapes[i].name, expected[i].name);
        nuTraceModel trm;
        shapes[i].setup(trm);
        const nuVolumeIntegrals vi = trm.VolumeIntegrals();
        EXPECT_NEAR(vi.T0, expected[i].volume, expected[i].volume * 1e-5);
        EXPECT_TRUE(Vec3Near(vi.T1 * (1.0f / vi.T0), expected[i].centroid, 1e-5f));
    }
}

TEST_F(TraceModelMassTest, PolygonVolumeOfAUnitSquare) {
    const nuVec3 points[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    nuTraceModel polygon;
    polygon.SetupPolygon(points, 4);
    nuTraceModel volume;
    polygon.MakePolygonVolume(volume, 1.0f);
    const nuVolumeIntegrals vi = volume.VolumeIntegrals();
    EXPECT_FLOAT_EQ(vi.T0, 1.0f);
    EXPECT_TRUE(Vec3Near(vi.T1, nuVec3(0.5f, 0.5f, -0.5f), 1e-6f));
    EXPECT_TRUE(Vec3Near(vi.T2, nuVec3(1.0f / 3, 1.0f / 3, 1.0f / 3), 1e-6f));
    EXPECT_TRUE(Vec3Near(vi.TP, nuVec3(0.25f, -0.25f, -0.25f), 1e-6f));
}

TEST_F(TraceModelMassTest, EmptyAndDegenerateModelsHaveNoVolume) {
    const nuTraceModel empty;
    nuVolumeIntegrals vi = empty.VolumeIntegrals();
    EXPECT_EQ(vi.T0, 0.0f);
    EXPECT_EQ(vi.T1, nuVec3(0, 0, 0));

    // Points on one line make a volume whose faces have no normals: nothing to integrate,
    // and no division by a zero normal.
    const nuVec3 line[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
    nuTraceModel polygon;
    polygon.SetupPolygon(line, 3);
    nuTraceModel volume;
    polygon.MakePolygonVolume(volume, 1.0f);
    vi = volume.VolumeIntegrals();
    EXPECT_EQ(vi.T0, 0.0f);
    EXPECT_EQ(vi.T2, nuVec3(0, 0, 0));
}
