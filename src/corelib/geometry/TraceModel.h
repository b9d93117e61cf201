#pragma once
// nuTraceModel: the small convex shape (or single flat polygon) that collision sweeps
// through the world and that articulated figures and physics use as body shapes. It is a
// plain value of fixed size: vertices, edges and polygons in fixed arrays, no heap, no
// virtual operation, copied member-wise as a whole.
//
// Edges are numbered from 1 so that a polygon can reference one with a sign: +e walks
// edge e from v[0] to v[1], −e from v[1] to v[0]. The edges of every polygon run
// counter-clockwise seen from outside (the side the normal points to), the opposite of
// the winding order of nuWinding. Unless a set-up says otherwise a polygon's plane goes
// through its first three vertices in edge order.
//
// The members are public: collision and the shape code build and read models directly.

#include <cstdint>

#include "corelib/geometry/Bounds.h"
#include "corelib/math/Matrix.h"
#include "corelib/math/Vector.h"

class nuWinding;

constexpr int MAX_TRACEMODEL_VERTS = 32;
constexpr int MAX_TRACEMODEL_EDGES = 32;
constexpr int MAX_TRACEMODEL_POLYS = 16;
constexpr int MAX_TRACEMODEL_POLYEDGES = 16;

// Shape codes of nuTraceModel::type.
constexpr int32_t TRM_INVALID = 0;
constexpr int32_t TRM_BOX = 1;
constexpr int32_t TRM_OCTAHEDRON = 2;
constexpr int32_t TRM_DODECAHEDRON = 3;
constexpr int32_t TRM_CYLINDER = 4;
constexpr int32_t TRM_CONE = 5;
constexpr int32_t TRM_BONE = 6;
constexpr int32_t TRM_POLYGON = 7;
constexpr int32_t TRM_POLYGONVOLUME = 8;

struct nuTraceEdge {
    int32_t v[2];  // start and end vertex
    nuVec3 normal; // see GenerateEdgeNormals
};

struct nuTracePolygon {
    nuVec3 normal; // unit, pointing out of the shape
    float dist;    // the plane is normal · x = dist
    nuBounds bounds;
    int32_t numEdges;
    int32_t edges[MAX_TRACEMODEL_POLYEDGES]; // signed edge numbers in order around the polygon
};

// The integrals of the mass computation (polyhedral mass properties after Mirtich). a and b
// are the axes of the plane a face is projected onto, c the axis it is projected along.
struct nuProjectionIntegrals {
    float P1, Pa, Pb, Paa, Pab, Pbb, Paaa, Paab, Pabb, Pbbb;
};

struct nuFaceIntegrals {
    float Fa, Fb, Fc, Faa, Fbb, Fcc, Faaa, Fbbb, Fccc, Faab, Fbbc, Fcca;
};

struct nuVolumeIntegrals {
    float T0;  // volume
    nuVec3 T1; // integrals of x, y, z
    nuVec3 T2; // of x², y², z²
    nuVec3 TP; // of xy, yz, zx
};

class nuTraceModel {
public:
    // An empty model: type TRM_INVALID, no vertices, edges or polygons, everything zero.
    nuTraceModel();
    // The box spanning the bounds.
    explicit nuTraceModel(const nuBounds& boxBounds);

    // Shape set-ups. A model that already has the shape keeps its numbering; the bounds
    // forms fit the shape to the bounds, the size forms to the cube of that edge length
    // centred on the origin.
    void SetupBox(const nuBounds& boxBounds);
    void SetupBox(float size);
    void SetupOctahedron(const nuBounds& octBounds);
    void SetupOctahedron(float size);
    void SetupDodecahedron(const nuBounds& dodBounds);
    void SetupDodecahedron(float size);
    // n sides (3 to 10; more prints a warning and builds 10) inscribed in the bounds;
    // halfStep turns the ring by half a side.
    void SetupCylinder(const nuBounds& cylBounds, int numSides, bool halfStep = false);
    // Bounds (−width/2, −width/2, −height/2) … (width/2, width/2, height/2).
    void SetupCylinder(float height, float width, int numSides);
    // n sides (3 to 15), base at the bottom of the bounds, apex at the top centre.
    void SetupCone(const nuBounds& coneBounds, int numSides);
    // Apex at the origin, base at z = −height.
    void SetupCone(float height, float width, int numSides);
    // A triangular double pyramid along z.
    void SetupBone(float length, float width);
    // A single two-sided polygon of at most 10 points (more prints a warning and keeps the
    // first 10). Not convex, no edge normals from GenerateEdgeNormals.
    void SetupPolygon(const nuVec3* points, int count);
    void SetupPolygon(const nuWinding& w);

    // The fixed numbering of the box and the dodecahedron, without positions or planes
    // (the box's axis normals and its edge normals are part of its topology).
    void SetBoxTopology();
    void SetDodecahedronTopology();

    // The fixed numbering of each shape by its declaration keyword: type, counts, edges and
    // polygon edge lists, convex. Vertex positions are left to the caller.
    void InitBoxShape() { SetBoxTopology(); }
    void InitOctahedronShape();
    void InitDodecahedronShape() { SetDodecahedronTopology(); }
    void InitBoneShape();

    // Builds in volume a closed prism extruded from this polygon model by thickness against
    // the polygon's normal. volume may be this model.
    void MakePolygonVolume(nuTraceModel& volume, float thickness) const;

    // Recomputes every edge normal from the polygons that share the edge; returns the number
    // of sharp edges (faces more than about 134° apart).
    int GenerateEdgeNormals();

    // Editing (TraceModelEdit.cpp).
    void Translate(const nuVec3& translation);
    // Rotates about the origin by the row-vector product v · rotation.
    void Rotate(const nuMat3& rotation);
    // Pulls every face in by m; a polygon has each edge shortened by 2m.
    void Shrink(float m);

    // Consistency tests (TraceModelEdit.cpp).
    // Every edge is used by exactly two polygon references.
    bool IsClosed() const;
    // Every polygon's vertices lie within 0.0001 of its plane.
    bool PolygonsArePlanar() const;
    // isConvex becomes false when some vertex lies more than 0.01 in front of some polygon.
    void UpdateConvexFlag();

    // Mass integrals of a closed model (TraceModelMass.cpp).
    nuProjectionIntegrals ProjectionIntegrals(int polyNum, int a, int b) const;
    nuFaceIntegrals FaceIntegrals(int polyNum, int a, int b, int c) const;
    nuVolumeIntegrals VolumeIntegrals() const;

    // Mass, centre of mass and the inertia tensor about that centre for a density
    // (TraceModelShapes.cpp). A polygon is weighed as its volume of thickness 1; a shape
    // without volume reports mass 1, centre 0 and the identity tensor.
    void ComputeMassProperties(float density, float& mass, nuVec3& centerOfMass, nuMat3& inertiaTensor) const;
    // The area of polygon polyNum; 0 for a number out of range.
    float PolygonArea(int polyNum) const;
    // The edges between the polygons facing the viewer and those facing away, as signed edge
    // numbers chained end to end (a shape whose outline falls apart into several loops gives
    // one chain per loop). silEdges needs room for MAX_TRACEMODEL_EDGES. Returns the count.
    int SilhouetteEdgesFromPoint(const nuVec3& point, int silEdges[]) const;
    int SilhouetteEdgesForDirection(const nuVec3& direction, int silEdges[]) const;

    // Zeroes every table entry beyond the counts, so that models built from the same data
    // are the same bytes whatever they held before.
    void ClearSpareEntries();

    // Shape, counts, bounds and offset match exactly; the vertices are compared too for the
    // bones, polygons and polygon volumes, which their bounds do not pin down.
    bool operator==(const nuTraceModel& other) const;
    bool operator!=(const nuTraceModel& other) const { return !(*this == other); }

    int32_t type;
    int32_t numVerts;
    nuVec3 verts[MAX_TRACEMODEL_VERTS];
    int32_t numEdges;
    nuTraceEdge edges[MAX_TRACEMODEL_EDGES + 1]; // entry 0 is never used
    int32_t numPolys;
    nuTracePolygon polys[MAX_TRACEMODEL_POLYS];
    nuVec3 offset; // centre of the set-up bounds, or the mean of a polygon's points
    nuBounds bounds;
    bool isConvex;

private:
    // The vertex a polygon's edge reference starts from.
    const nuVec3& EdgeStart(int edgeRef) const;
    // The plane and bounds of polygon p through its first three vertices in edge order.
    void SetPolygonPlaneAndBounds(int p);
    void SetPolygonBoundsFromVerts(int p);
    // Chains the edges flagged in isSilEdge (indexed by edge number) into silEdges.
    int OrderSilhouetteEdges(const int* isSilEdge, int silEdges[]) const;
};
