// Trace model shapes: the fixed numbering of every set-up shape, the polygon and the volume
// extruded from it, and the edge normals that collision uses to tell sharp edges apart.

#include "corelib/geometry/TraceModel.h"

#include <cmath>
#include <cstring>

#include "corelib/Lib.h"
#include "corelib/geometry/Scratch.h"
#include "corelib/geometry/Winding.h"
#include "corelib/math/Math.h"

namespace {

// Length of the normal of a sharp edge: far longer than a unit face normal, so that
// collision can tell a sharp edge from a blended one by its length alone.
constexpr float SHARP_EDGE_NORMAL_LENGTH = 3.3333333f;
// Edges whose faces meet at a cosine below this are sharp.
constexpr float SHARP_EDGE_DOT = -0.7f;

int Abs(int value) {
    return value < 0 ? -value : value;
}

struct edgeDef_t {
    int v0, v1;
};

const edgeDef_t boxEdges[12] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};
const int boxPolyEdges[6][4] = {{-4, -3, -2, -1}, {5, 6, 7, 8},     {1, 10, -5, -9},
                                {2, 11, -6, -10}, {3, 12, -7, -11}, {4, 9, -8, -12}};
const nuVec3 boxPolyNormals[6] = {nuVec3(0, 0, -1), nuVec3(0, 0, 1), nuVec3(0, -1, 0),
                                  nuVec3(1, 0, 0),  nuVec3(0, 1, 0), nuVec3(-1, 0, 0)};

const edgeDef_t octEdges[12] = {{4, 0}, {0, 2}, {2, 4}, {2, 1}, {1, 4}, {1, 3},
                                {3, 4}, {3, 0}, {5, 2}, {0, 5}, {5, 1}, {5, 3}};
const int octPolyEdges[8][3] = {{1, 2, 3},   {-3, 4, 5},   {-5, 6, 7},    {-7, 8, -1},
                                {9, -2, 10}, {11, -4, -9}, {12, -6, -11}, {-10, -8, -12}};

const edgeDef_t dodEdges[30] = {{0, 8},  {8, 9},  {9, 4},   {4, 16}, {16, 0},  {16, 17}, {17, 2}, {2, 12},
                                {12, 0}, {2, 10}, {10, 3},  {3, 13}, {13, 12}, {9, 5},   {5, 15}, {15, 14},
                                {14, 4}, {3, 19}, {19, 18}, {18, 1}, {1, 13},  {7, 11},  {11, 6}, {6, 14},
                                {15, 7}, {1, 8},  {18, 5},  {6, 17}, {11, 10}, {19, 7}};
const int dodPolyEdges[12][5] = {
    {1, 2, 3, 4, 5},        {-5, 6, 7, 8, 9},        {-8, 10, 11, 12, 13},     {14, 15, 16, 17, -3},
    {18, 19, 20, 21, -12},  {22, 23, 24, -16, 25},   {-9, -13, -21, 26, -1},   {-26, -20, 27, -14, -2},
    {-4, -17, -24, 28, -6}, {-23, 29, -10, -7, -28}, {-25, -15, -27, -19, 30}, {-30, -18, -11, -29, -22}};

const edgeDef_t boneEdges[9] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {2, 3}, {3, 1}, {1, 4}, {2, 4}, {3, 4}};
const int bonePolyEdges[6][3] = {{2, -4, -1}, {3, -5, -2}, {1, -6, -3}, {4, 8, -7}, {5, 9, -8}, {6, 7, -9}};

// Writes a fixed numbering: the edges and each polygon's edge references.
template <int NUM_POLY_EDGES>
void SetTopology(nuTraceModel& trm, const edgeDef_t* edgeDefs, int numEdges,
                 const int (*polyEdges)[NUM_POLY_EDGES], int numPolys) {
    trm.numEdges = numEdges;
    for (int i = 0; i < numEdges; i++) {
        trm.edges[i + 1].v[0] = edgeDefs[i].v0;
        trm.edges[i + 1].v[1] = edgeDefs[i].v1;
    }
    trm.numPolys = numPolys;
    for (int i = 0; i < numPolys; i++) {
        trm.polys[i].numEdges = NUM_POLY_EDGES;
        for (int j = 0; j < NUM_POLY_EDGES; j++) {
            trm.polys[i].edges[j] = polyEdges[i][j];
        }
    }
}

// The polygon on the face of the bounds that its axis normal points to: the bounds
// flattened onto that face, and the face's plane distance.
void SetAxialFace(nuTracePolygon& poly, const nuBounds& b) {
    poly.bounds = b;
    for (int k = 0; k < 3; k++) {
        if (poly.normal[k] > 0.0f) {
            poly.dist = b[1][k];
            poly.bounds[0][k] = b[1][k];
        } else if (poly.normal[k] < 0.0f) {
            poly.dist = -b[0][k];
            poly.bounds[1][k] = b[0][k];
        }
    }
}

} // namespace

nuTraceModel::nuTraceModel() {
    // Everything zero, beyond the counts too, so that copies and comparisons of unused
    // entries are reproducible.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    type = TRM_INVALID;
    isConvex = false;
}

nuTraceModel::nuTraceModel(const nuBounds& boxBounds) : nuTraceModel() {
    SetBoxTopology();
    SetupBox(boxBounds);
}

const nuVec3& nuTraceModel::EdgeStart(int edgeRef) const {
    return edgeRef >= 0 ? verts[edges[edgeRef].v[0]] : verts[edges[-edgeRef].v[1]];
}

void nuTraceModel::SetPolygonBoundsFromVerts(int p) {
    nuTracePolygon& poly = polys[p];
    poly.bounds.Clear();
    for (int i = 0; i < poly.numEdges; i++) {
        poly.bounds.AddPoint(EdgeStart(poly.edges[i]));
    }
}

void nuTraceModel::SetPolygonPlaneAndBounds(int p) {
    nuTracePolygon& poly = polys[p];
    const int e0 = poly.edges[0];
    const int e1 = poly.edges[1];
    const nuVec3& a = EdgeStart(e0);
    const nuVec3& b = verts[e0 >= 0 ? edges[e0].v[1] : edges[-e0].v[0]];
    const nuVec3& c = verts[e1 >= 0 ? edges[e1].v[1] : edges[-e1].v[0]];
    poly.normal = (b - a).Cross(c - a);
    poly.normal.Normalize();
    poly.dist = poly.normal * a;
    SetPolygonBoundsFromVerts(p);
}

void nuTraceModel::SetBoxTopology() {
    type = TRM_BOX;
    numVerts = 8;
    SetTopology(*this, boxEdges, 12, boxPolyEdges, 6);
    for (int i = 0; i < 6; i++) {
        polys[i].normal = boxPolyNormals[i];
    }
    isConvex = true;
    GenerateEdgeNormals();
}

void nuTraceModel::SetDodecahedronTopology() {
    type = TRM_DODECAHEDRON;
    numVerts = 20;
    SetTopology(*this, dodEdges, 30, dodPolyEdges, 12);
    isConvex = true;
}

void nuTraceModel::InitOctahedronShape() {
    type = TRM_OCTAHEDRON;
    numVerts = 6;
    SetTopology(*this, octEdges, 12, octPolyEdges, 8);
    isConvex = true;
}

void nuTraceModel::InitBoneShape() {
    type = TRM_BONE;
    numVerts = 5;
    SetTopology(*this, boneEdges, 9, bonePolyEdges, 6);
    isConvex = true;
}

void nuTraceModel::SetupBox(const nuBounds& boxBounds) {
    if (type != TRM_BOX) {
        SetBoxTopology();
    }
    offset = boxBounds.GetCenter();
    for (int i = 0; i < 8; i++) {
        verts[i].x = boxBounds[(i ^ (i >> 1)) & 1].x;
        verts[i].y = boxBounds[(i >> 1) & 1].y;
        verts[i].z = boxBounds[(i >> 2) & 1].z;
    }
    for (int i = 0; i < 6; i++) {
        SetAxialFace(polys[i], boxBounds);
    }
    bounds = boxBounds;
}

void nuTraceModel::SetupBox(float size) {
    const float half = size * 0.5f;
    SetupBox(nuBounds(nuVec3(-half, -half, -half), nuVec3(half, half, half)));
}

void nuTraceModel::SetupOctahedron(const nuBounds& octBounds) {
    if (type != TRM_OCTAHEDRON) {
        InitOctahedronShape();
    }
    const nuVec3 c = octBounds.GetCenter();
    const nuVec3 h = octBounds[1] - c;
    offset = c;
    verts[0].Set(c.x + h.x, c.y, c.z);
    verts[1].Set(c.x - h.x, c.y, c.z);
    verts[2].Set(c.x, c.y + h.y, c.z);
    verts[3].Set(c.x, c.y - h.y, c.z);
    verts[4].Set(c.x, c.y, c.z + h.z);
    verts[5].Set(c.x, c.y, c.z - h.z);
    for (int i = 0; i < numPolys; i++) {
        SetPolygonPlaneAndBounds(i);
    }
    bounds = octBounds;
    GenerateEdgeNormals();
}

void nuTraceModel::SetupOctahedron(float size) {
    const float half = size * 0.5f;
    SetupOctahedron(nuBounds(nuVec3(-half, -half, -half), nuVec3(half, half, half)));
}

void nuTraceModel::SetupDodecahedron(const nuBounds& dodBounds) {
    if (type != TRM_DODECAHEDRON) {
        SetDodecahedronTopology();
    }
    // The unit dodecahedron's coordinates over its circumradius: a cube corner, and the
    // inverse golden ratio and the golden ratio over √3. g · s is the half extent.
    const float a = 0.57735026f;
    const float b = 0.3568221f;
    const float g = 0.93417233f;
    const nuVec3 c = dodBounds.GetCenter();
    const nuVec3 s = (dodBounds[1] - dodBounds[0]) * 0.53523314f;
    offset = c;
    for (int i = 0; i < 8; i++) {
        verts[i] = c + nuVec3((i & 4) ? -a * s.x : a * s.x, (i & 2) ? -a * s.y : a * s.y,
                              (i & 1) ? -a * s.z : a * s.z);
    }
    // Each group of four on a coordinate plane: bit 0 of the number within the group
    // negates the smaller coordinate, bit 1 the larger one.
    for (int i = 0; i < 4; i++) {
        const bool neg1 = (i & 1) != 0;
        const bool neg2 = (i & 2) != 0;
        verts[8 + i] = c + nuVec3(neg1 ? -b * s.x : b * s.x, neg2 ? -g * s.y : g * s.y, 0.0f);
        verts[12 + i] = c + nuVec3(neg2 ? -g * s.x : g * s.x, 0.0f, neg1 ? -b * s.z : b * s.z);
        verts[16 + i] = c + nuVec3(0.0f, neg1 ? -b * s.y : b * s.y, neg2 ? -g * s.z : g * s.z);
    }
    for (int i = 0; i < numPolys; i++) {
        SetPolygonPlaneAndBounds(i);
    }
    bounds = dodBounds;
    GenerateEdgeNormals();
}

void nuTraceModel::SetupDodecahedron(float size) {
    const float half = size * 0.5f;
    SetupDodecahedron(nuBounds(nuVec3(-half, -half, -half), nuVec3(half, half, half)));
}

void nuTraceModel::SetupCylinder(const nuBounds& cylBounds, int numSides, bool halfStep) {
    int n = numSides < 3 ? 3 : numSides;
    if (2 * n > MAX_TRACEMODEL_VERTS) {
        nuLib::Printf("WARNING: nuTraceModel::SetupCylinder: too many vertices\n");
        nuLib::Printf("WARNING: nuTraceModel::SetupCylinder: too many sides\n");
        n = 10;
    } else if (3 * n > MAX_TRACEMODEL_EDGES) {
        nuLib::Printf("WARNING: nuTraceModel::SetupCylinder: too many sides\n");
        n = 10;
    }

    type = TRM_CYLINDER;
    numVerts = 2 * n;
    numEdges = 3 * n;
    numPolys = n + 2;
    isConvex = true;
    const nuVec3 c = cylBounds.GetCenter();
    const nuVec3 h = cylBounds[1] - c;
    offset = c;

    for (int i = 0; i < n; i++) {
        float angle = i * nuMath::TWO_PI / n;
        if (halfStep) {
            angle += nuMath::PI / n;
        }
        const float x = c.x + std::cos(angle) * h.x;
        const float y = c.y + std::sin(angle) * h.y;
        verts[i].Set(x, y, c.z - h.z);
        verts[n + i].Set(x, y, c.z + h.z);
        const int next = (i + 1) % n;
        edges[i + 1].v[0] = i;
        edges[i + 1].v[1] = next;
        edges[n + 1 + i].v[0] = n + i;
        edges[n + 1 + i].v[1] = n + next;
        edges[2 * n + 1 + i].v[0] = i;
        edges[2 * n + 1 + i].v[1] = n + i;
    }
    for (int i = 0; i < n; i++) {
        nuTracePolygon& poly = polys[i];
        poly.numEdges = 4;
        poly.edges[0] = i + 1;
        poly.edges[1] = 2 * n + 1 + (i + 1) % n;
        poly.edges[2] = -(n + 1 + i);
        poly.edges[3] = -(2 * n + 1 + i);
        SetPolygonPlaneAndBounds(i);
    }
    nuTracePolygon& bottom = polys[n];
    nuTracePolygon& top = polys[n + 1];
    bottom.numEdges = n;
    top.numEdges = n;
    for (int i = 0; i < n; i++) {
        bottom.edges[i] = i - n;
        top.edges[i] = n + 1 + i;
    }
    bottom.normal.Set(0.0f, 0.0f, -1.0f);
    top.normal.Set(0.0f, 0.0f, 1.0f);
    SetAxialFace(bottom, cylBounds);
    SetAxialFace(top, cylBounds);
    bounds = cylBounds;
    GenerateEdgeNormals();
}

void nuTraceModel::SetupCylinder(float height, float width, int numSides) {
    const float halfWidth = width * 0.5f;
    const float halfHeight = height * 0.5f;
    SetupCylinder(
        nuBounds(nuVec3(-halfWidth, -halfWidth, -halfHeight), nuVec3(halfWidth, halfWidth, halfHeight)),
        numSides, false);
}

void nuTraceModel::SetupCone(const nuBounds& coneBounds, int numSides) {
    int n = numSides < 3 ? 3 : numSides;
    if (n + 1 > MAX_TRACEMODEL_VERTS) {
        nuLib::Printf("WARNING: nuTraceModel::SetupCone: too many vertices\n");
        nuLib::Printf("WARNING: nuTraceModel::SetupCone: too many edges\n");
        nuLib::Printf("WARNING: nuTraceModel::SetupCone: too many polygons\n");
        n = 15;
    } else if (2 * n > MAX_TRACEMODEL_EDGES) {
        nuLib::Printf("WARNING: nuTraceModel::SetupCone: too many edges\n");
        nuLib::Printf("WARNING: nuTraceModel::SetupCone: too many polygons\n");
        n = 15;
    } else if (n + 1 > MAX_TRACEMODEL_POLYS) {
        nuLib::Printf("WARNING: nuTraceModel::SetupCone: too many polygons\n");
        n = 15;
    }

    type = TRM_CONE;
    numVerts = n + 1;
    numEdges = 2 * n;
    numPolys = n + 1;
    isConvex = true;
    const nuVec3 c = coneBounds.GetCenter();
    const nuVec3 h = coneBounds[1] - c;
    offset = c;

    verts[n].Set(c.x, c.y, c.z + h.z);
    for (int i = 0; i < n; i++) {
        const float angle = i * nuMath::TWO_PI / n;
        verts[i].Set(c.x + std::cos(angle) * h.x, c.y + std::sin(angle) * h.y, c.z - h.z);
        edges[i + 1].v[0] = i;
        edges[i + 1].v[1] = (i + 1) % n;
        edges[n + 1 + i].v[0] = i;
        edges[n + 1 + i].v[1] = n;
    }
    for (int i = 0; i < n; i++) {
        nuTracePolygon& poly = polys[i];
        poly.numEdges = 3;
        poly.edges[0] = i + 1;
        poly.edges[1] = n + 1 + (i + 1) % n;
        poly.edges[2] = -(n + 1 + i);
        SetPolygonPlaneAndBounds(i);
    }
    nuTracePolygon& base = polys[n];
    base.numEdges = n;
    for (int i = 0; i < n; i++) {
        base.edges[i] = i - n;
    }
    base.normal.Set(0.0f, 0.0f, -1.0f);
    SetAxialFace(base, coneBounds);
    bounds = coneBounds;
    GenerateEdgeNormals();
}

void nuTraceModel::SetupCone(float height, float width, int numSides) {
    const float halfWidth = width * 0.5f;
    SetupCone(nuBounds(nuVec3(-halfWidth, -halfWidth, -height), nuVec3(halfWidth, halfWidth, 0.0f)),
              numSides);
}

void nuTraceModel::SetupBone(float length, float width) {
    if (type != TRM_BONE) {
        InitBoneShape();
    }
    const float halfLength = length * 0.5f;
    verts[0].Set(0.0f, 0.0f, -halfLength);
    verts[1].Set(0.0f, -width * 0.5f, 0.0f);
    verts[2].Set(width * 0.5f, width * 0.25f, 0.0f);
    verts[3].Set(-width * 0.5f, width * 0.25f, 0.0f);
    verts[4].Set(0.0f, 0.0f, halfLength);
    for (int i = 0; i < numPolys; i++) {
        SetPolygonPlaneAndBounds(i);
    }
    offset.Zero();
    bounds[0].Set(-width * 0.5f, -width * 0.5f, -halfLength);
    bounds[1].Set(width * 0.5f, width * 0.25f, halfLength);
    GenerateEdgeNormals();
}

void nuTraceModel::SetupPolygon(const nuVec3* points, int count) {
    // The volume made from a polygon has three edges per point, so it keeps at most 10.
    if (count < 0) {
        count = 0;
    }
    if (3 * count > MAX_TRACEMODEL_EDGES) {
        nuLib::Printf("WARNING: nuTraceModel::SetupPolygon: too many vertices\n");
        count = MAX_TRACEMODEL_EDGES / 3;
    }

    type = TRM_POLYGON;
    numVerts = count;
    numEdges = count;
    numPolys = 2;
    polys[0].numEdges = count;
    polys[1].numEdges = count;

    // Fewer than three points span no plane: the normal stays zero, like that of points on
    // one line.
    nuVec3 normal = vec3_zero;
    if (count >= 3) {
        normal = (points[1] - points[0]).Cross(points[2] - points[0]);
        normal.Normalize();
    }
    polys[0].normal = normal;
    polys[0].dist = count > 0 ? normal * points[0] : 0.0f;
    polys[1].normal = -normal;
    polys[1].dist = -polys[0].dist;

    offset.Zero();
    bounds.Clear();
    for (int i = 0; i < count; i++) {
        const int next = (i + 1 == count) ? 0 : i + 1;
        verts[i] = points[i];
        edges[i + 1].v[0] = i;
        edges[i + 1].v[1] = next;
        // In the plane, pointing out of the polygon.
        edges[i + 1].normal = normal.Cross(points[i] - points[next]);
        edges[i + 1].normal.Normalize();
        polys[0].edges[i] = i + 1;
        polys[1].edges[i] = i - count;
        bounds.AddPoint(points[i]);
        offset += points[i];
    }
    if (count > 0) {
        offset *= 1.0f / count;
    }
    polys[0].bounds = bounds;
    polys[1].bounds = bounds;
    isConvex = false;
}

void nuTraceModel::SetupPolygon(const nuWinding& w) {
    const int count = w.GetNumPoints();
    nuScratchArray<nuVec3, MAX_POINTS_ON_WINDING> points(count);
    for (int i = 0; i < count; i++) {
        points[i] = w[i].ToVec3();
    }
    SetupPolygon(points.Ptr(), count);
}

void nuTraceModel::MakePolygonVolume(nuTraceModel& volume, float thickness) const {
    const int n = numEdges;
    // Anything but a polygon of at most 10 edges would not fit the prism's 3n edges.
    if (type != TRM_POLYGON || n < 0 || 3 * n > MAX_TRACEMODEL_EDGES) {
        nuLib::Printf("WARNING: nuTraceModel::MakePolygonVolume: the source is not a polygon of at most %d "
                      "edges\n",
                      MAX_TRACEMODEL_EDGES / 3);
        volume = nuTraceModel();
        return;
    }

    volume = *this;
    volume.type = TRM_POLYGONVOLUME;
    volume.numVerts = 2 * n;
    volume.numEdges = 3 * n;
    volume.numPolys = n + 2;

    const nuVec3 normal = volume.polys[0].normal;
    for (int i = 0; i < n; i++) {
        const int next = (i + 1) % n;
        volume.verts[n + i] = volume.verts[i] - normal * thickness;
        volume.edges[n + 1 + i].v[0] = n + i;
        volume.edges[n + 1 + i].v[1] = n + next;
        volume.edges[2 * n + 1 + i].v[0] = i;
        volume.edges[2 * n + 1 + i].v[1] = n + i;
        // The bottom runs its ring backwards, last edge first, so that the references
        // join end to start like those of every other polygon.
        volume.polys[1].edges[i] = -(2 * n - i);
    }
    for (int i = 0; i < n; i++) {
        const int next = (i + 1) % n;
        nuTracePolygon& side = volume.polys[2 + i];
        side.numEdges = 4;
        side.edges[0] = -(i + 1);
        side.edges[1] = 2 * n + 1 + i;
        side.edges[2] = n + 1 + i;
        side.edges[3] = -(2 * n + 1 + next);
        side.normal = (volume.verts[next] - volume.verts[i]).Cross(normal);
        side.normal.Normalize();
        side.dist = side.normal * volume.verts[i];
        volume.SetPolygonBoundsFromVerts(2 + i);
    }
    if (n > 0) {
        volume.polys[1].dist = volume.polys[1].normal * volume.verts[n];
        volume.SetPolygonBoundsFromVerts(1);
    }
    volume.GenerateEdgeNormals();
}

int nuTraceModel::GenerateEdgeNormals() {
    for (int i = 0; i <= numEdges; i++) {
        edges[i].normal.Zero();
    }

    int numSharpEdges = 0;
    for (int i = 0; i < numPolys; i++) {
        const nuTracePolygon& poly = polys[i];
        for (int j = 0; j < poly.numEdges; j++) {
            const int edgeRef = poly.edges[j];
            nuTraceEdge& edge = edges[Abs(edgeRef)];
            if (edge.normal.x == 0.0f && edge.normal.y == 0.0f && edge.normal.z == 0.0f) {
                edge.normal = poly.normal;
                continue;
            }
            const float dot = edge.normal * poly.normal;
            if (dot >= SHARP_EDGE_DOT) {
                // Scaled so that its dot product with either face normal is 1.
                edge.normal = (edge.normal + poly.normal) / (1.0f + dot);
                continue;
            }
            // The faces fold back on each other: the normal stands at right angles to the
            // edge, between the faces.
            const nuVec3 dir =
                edgeRef >= 0 ? verts[edge.v[1]] - verts[edge.v[0]] : verts[edge.v[0]] - verts[edge.v[1]];
            edge.normal = (edge.normal - poly.normal).Cross(dir);
            const float length = edge.normal.Length();
            if (length != 0.0f) {
                edge.normal *= SHARP_EDGE_NORMAL_LENGTH / length;
            }
            numSharpEdges++;
        }
    }
    return numSharpEdges;
}
