// The triangle surface: edge building, topology, plane and ray queries, and clipping and
// splitting by a plane with the edge table rebuilt for what remains.

#include "corelib/geometry/Surface.h"

#include <cmath>
#include <cstdlib>

namespace {

// Working storage of one call: on the stack for the usual small meshes, on the heap for
// large ones so that a big mesh cannot overrun the stack.
template <typename T, int INLINE_COUNT = 256>
class ScratchArray {
public:
    explicit ScratchArray(int count) : data(count <= INLINE_COUNT ? inlineData : new T[count]) {}
    ~ScratchArray() {
        if (data != inlineData) {
            delete[] data;
        }
    }
    ScratchArray(const ScratchArray&) = delete;
    ScratchArray& operator=(const ScratchArray&) = delete;

    T& operator[](int index) { return data[index]; }
    const T& operator[](int index) const { return data[index]; }
    T* Ptr() { return data; }

private:
    T* data;
    T inlineData[INLINE_COUNT];
};

constexpr float INFINITY_DISTANCE = 1e30f;

int Abs(int value) {
    return value < 0 ? -value : value;
}

// The unnormalized triangle normal (a − b) × (c − b).
nuVec3 TriangleNormal(const nuVec3& a, const nuVec3& b, const nuVec3& c) {
    return (a - b).Cross(c - b);
}

// Distances and side codes of every vertex against the plane, with the count of each code.
struct VertexSides {
    explicit VertexSides(int numVerts) : dist(numVerts), side(numVerts) {}

    void Classify(const nuList<nuDrawVert>& vertices, const nuPlane& plane, float epsilon) {
        counts[SIDE_FRONT] = counts[SIDE_BACK] = counts[SIDE_ON] = 0;
        for (int i = 0; i < vertices.Num(); i++) {
            const float d = plane.Distance(vertices[i].position);
            dist[i] = d;
            int s = SIDE_ON;
            if (d > epsilon) {
                s = SIDE_FRONT;
            } else if (d < -epsilon) {
                s = SIDE_BACK;
            }
            side[i] = static_cast<unsigned char>(s);
            counts[s]++;
        }
    }

    ScratchArray<float> dist;
    ScratchArray<unsigned char> side;
    int counts[3] = {0, 0, 0};
};

// Marks the edges that run from a front to a back vertex and numbers their new vertices
// in edge order; the other edges get −1. Returns the number of new vertices and counts the
// unsplit edges for the reservations of the output index lists.
struct EdgeSplits {
    explicit EdgeSplits(int numEdges) : newVertex(numEdges) {}

    int Find(const nuList<surfEdge_t>& edges, const VertexSides& sides) {
        count = 0;
        withoutBack = withBack = withOn = 0;
        for (int k = 0; k < edges.Num(); k++) {
            const int s0 = sides.side[edges[k].endpoints[0]];
            const int s1 = sides.side[edges[k].endpoints[1]];
            if ((s0 == SIDE_FRONT && s1 == SIDE_BACK) || (s0 == SIDE_BACK && s1 == SIDE_FRONT)) {
                newVertex[k] = count++;
                continue;
            }
            newVertex[k] = -1;
            if (s0 == SIDE_BACK || s1 == SIDE_BACK) {
                withBack++;
            } else {
                withoutBack++;
            }
            if (s0 == SIDE_ON || s1 == SIDE_ON) {
                withOn++;
            }
        }
        return count;
    }

    // Appends the blended vertex of every split edge, in edge order.
    void AppendVertices(const nuList<surfEdge_t>& edges, const nuList<nuDrawVert>& vertices,
                        const VertexSides& sides, nuList<nuDrawVert>& out) const {
        for (int k = 0; k < edges.Num(); k++) {
            if (newVertex[k] < 0) {
                continue;
            }
            const int p = edges[k].endpoints[0];
            const int q = edges[k].endpoints[1];
            const float f = sides.dist[p] / (sides.dist[p] - sides.dist[q]);
            nuDrawVert v;
            v.Lerp(vertices[p], vertices[q], f);
            out.Append(v);
        }
    }

    ScratchArray<int> newVertex;
    int count = 0;
    int withoutBack = 0;
    int withBack = 0;
    int withOn = 0;
};

// A corner of an emitted triangle: an input vertex number (≥ 0) or a new vertex n,
// written as −(n + 1).
int NewCorner(int newVertex) {
    return -(newVertex + 1);
}

// Collects the triangles of one output surface. New vertices keep their numbers; input
// vertices are numbered after them in the order they first appear in the output.
class TriangleEmitter {
public:
    TriangleEmitter(int numInputVerts, int numNewVerts, int indexReserve)
        : remap(numInputVerts), used(numInputVerts), next(numNewVerts), firstInput(numNewVerts) {
        for (int i = 0; i < numInputVerts; i++) {
            remap[i] = -1;
        }
        indexes.Resize(indexReserve > 0 ? indexReserve : 16);
    }

    // Index position of the next triangle.
    int Position() const { return indexes.Num(); }

    void Emit(int a, int b, int c) {
        indexes.Append(Map(a));
        indexes.Append(Map(b));
        indexes.Append(Map(c));
    }

    // The new vertices followed by copies of the input vertices in their new order.
    void BuildVertices(const nuList<nuDrawVert>& newVerts, const nuList<nuDrawVert>& input,
                       nuList<nuDrawVert>& out) const {
        out.Resize(next);
        for (int i = 0; i < newVerts.Num(); i++) {
            out.Append(newVerts[i]);
        }
        for (int i = 0; i < next - firstInput; i++) {
            out.Append(input[used[i]]);
        }
    }

    nuList<int32_t> indexes;

private:
    int Map(int corner) {
        if (corner < 0) {
            return -corner - 1;
        }
        if (remap[corner] < 0) {
            used[next - firstInput] = corner;
            remap[corner] = next++;
        }
        return remap[corner];
    }

    ScratchArray<int> remap;
    ScratchArray<int> used;
    int next;
    int firstInput;
};

} // namespace

void nuSurface::Clear() {
    vertices.Clear();
    indexes.Clear();
    edges.Clear();
    triEdges.Clear();
}

void nuSurface::SwapSurface(nuSurface& other) {
    vertices.Swap(other.vertices);
    indexes.Swap(other.indexes);
    edges.Swap(other.edges);
    triEdges.Swap(other.triEdges);
}

void nuSurface::BuildEdges() {
    const int numVerts = vertices.Num();
    const int numIndexes = indexes.Num();

    // Per vertex the first edge that starts there (as its smaller vertex), per edge the
    // next one from the same vertex.
    ScratchArray<int> head(numVerts);
    ScratchArray<int> chain(numIndexes + 1);
    for (int i = 0; i < numVerts; i++) {
        head[i] = -1;
    }

    triEdges.SetNum(numIndexes);
    edges.Clear();
    // At most one new edge per index: reserve it all so that appending never copies.
    edges.Resize(numIndexes + 1);
    const surfEdge_t placeholder = {{0, 0}, {0, 0}};
    edges.Append(placeholder);

    int i = 0;
    for (; i + 2 < numIndexes; i += 3) {
        for (int j = 0; j < 3; j++) {
            const int v0 = indexes[i + j];
            const int v1 = indexes[i + (j == 2 ? 0 : j + 1)];
            const int lo = v0 < v1 ? v0 : v1;
            const int hi = v0 < v1 ? v1 : v0;

            int k = head[lo];
            while (k >= 0 && edges[k].endpoints[1] != hi) {
                k = chain[k];
            }
            if (k < 0) {
                const surfEdge_t edge = {{lo, hi}, {-1, -1}};
                k = edges.Append(edge);
                chain[k] = head[lo];
                head[lo] = k;
            }
            if (v0 == edges[k].endpoints[0]) {
                edges[k].triStarts[0] = i;
                triEdges[i + j] = k;
            } else {
                edges[k].triStarts[1] = i;
                triEdges[i + j] = -k;
            }
        }
    }
    // Indexes past the last whole triangle belong to no edge.
    for (; i < numIndexes; i++) {
        triEdges[i] = 0;
    }
}

int nuSurface::FindEdge(int u, int w) const {
    const int lo = u < w ? u : w;
    const int hi = u < w ? w : u;
    for (int k = 1; k < edges.Num(); k++) {
        if (edges[k].endpoints[0] == lo && edges[k].endpoints[1] == hi) {
            return u < w ? k : -k;
        }
    }
    return 0;
}

bool nuSurface::IsClosed() const {
    for (int k = 0; k < edges.Num(); k++) {
        if (edges[k].triStarts[0] < 0 || edges[k].triStarts[1] < 0) {
            return false;
        }
    }
    return true;
}

bool nuSurface::IsConnected() const {
    // Only triangles whose edge numbers are present can be walked.
    const int numIndexes = indexes.Num() < triEdges.Num() ? indexes.Num() : triEdges.Num();
    const int numTris = numIndexes / 3;
    if (numTris == 0) {
        return false;
    }

    ScratchArray<int> island(numTris);
    ScratchArray<int> queue(numTris);
    for (int t = 0; t < numTris; t++) {
        island[t] = -1;
    }

    int numIslands = 0;
    for (int t = 0; t < numTris; t++) {
        if (island[t] >= 0) {
            continue;
        }
        int queueStart = 0;
        int queueEnd = 0;
        island[t] = numIslands;
        queue[queueEnd++] = t;
        while (queueStart < queueEnd) {
            const int current = queue[queueStart++];
            for (int j = 0; j < 3; j++) {
                const int e = triEdges[current * 3 + j];
                const int neighbour = e >= 0 ? edges[e].triStarts[1] : edges[-e].triStarts[0];
                if (neighbour < 0) {
                    continue;
                }
                const int n = neighbour / 3;
                if (island[n] < 0) {
                    island[n] = numIslands;
                    queue[queueEnd++] = n;
                }
            }
        }
        numIslands++;
    }
    return numIslands == 1;
}

bool nuSurface::TrianglePlane(int i, nuPlane& plane) const {
    const nuVec3& a = vertices[indexes[i + 0]].position;
    const nuVec3& b = vertices[indexes[i + 1]].position;
    const nuVec3& c = vertices[indexes[i + 2]].position;
    nuVec3 normal = TriangleNormal(a, b, c);
    const float length = normal.Normalize();
    normal.FixDegenerateNormal();
    if (length == 0.0f) {
        return false;
    }
    plane.SetNormal(normal);
    plane.d = -(normal * b);
    return true;
}

bool nuSurface::FirstTriangleFaces(const nuPlane& plane) const {
    if (indexes.Num() < 3) {
        return false;
    }
    const nuVec3 normal = TriangleNormal(vertices[indexes[0]].position, vertices[indexes[1]].position,
                                         vertices[indexes[2]].position);
    return !std::signbit(normal * plane.Normal());
}

bool nuSurface::IsPolytope(float epsilon) const {
    if (!IsClosed()) {
        return false;
    }
    for (int i = 0; i + 2 < indexes.Num(); i += 3) {
        nuPlane plane;
        // A triangle of zero area has no plane to test against.
        if (!TrianglePlane(i, plane)) {
            continue;
        }
        for (int j = 0; j < vertices.Num(); j++) {
            if (plane.Distance(vertices[j].position) > epsilon) {
                return false;
            }
        }
    }
    return true;
}

int nuSurface::PlaneSide(const nuPlane& plane, float epsilon) const {
    bool front = false;
    bool back = false;
    for (int i = 0; i < vertices.Num(); i++) {
        const float d = plane.Distance(vertices[i].position);
        if (d < -epsilon) {
            if (front) {
                return SIDE_CROSS;
            }
            back = true;
        } else if (d > epsilon) {
            if (back) {
                return SIDE_CROSS;
            }
            front = true;
        }
    }
    if (back) {
        return SIDE_BACK;
    }
    if (front) {
        return SIDE_FRONT;
    }
    return SIDE_ON;
}

float nuSurface::PlaneDistance(const nuPlane& plane) const {
    // Sign bits decide throughout, so a distance of −0 counts as behind.
    float min = INFINITY_DISTANCE;
    float max = -INFINITY_DISTANCE;
    for (int i = 0; i < vertices.Num(); i++) {
        const float d = plane.Distance(vertices[i].position);
        if (d < min) {
            min = d;
            if (std::signbit(min) && !std::signbit(max)) {
                return 0.0f;
            }
        }
        if (d > max) {
            max = d;
            if (std::signbit(min) && !std::signbit(max)) {
                return 0.0f;
            }
        }
    }
    if (!std::signbit(min)) {
        return min;
    }
    if (std::signbit(max)) {
        return max;
    }
    return 0.0f;
}

bool nuSurface::RayIntersection(const nuVec3& start, const nuVec3& dir, float& scale,
                                bool backFaceCull) const {
    scale = INFINITY_DISTANCE;

    // Which side of every edge the ray passes: the sign of the permuted inner product of
    // the ray's and the edge's Plücker coordinates. Each edge is tested once for all the
    // triangles that share it. The placeholder belongs to no triangle.
    const int numEdges = edges.Num();
    ScratchArray<unsigned char> sides(numEdges);
    if (numEdges > 0) {
        sides[0] = 0;
    }
    for (int k = 1; k < numEdges; k++) {
        const nuVec3 a = vertices[edges[k].endpoints[0]].position - start;
        const nuVec3 b = vertices[edges[k].endpoints[1]].position - start;
        sides[k] = std::signbit(dir * a.Cross(b)) ? 1 : 0;
    }

    const int numIndexes = indexes.Num() < triEdges.Num() ? indexes.Num() : triEdges.Num();
    for (int i = 0; i + 2 < numIndexes; i += 3) {
        int s[3];
        for (int j = 0; j < 3; j++) {
            const int e = triEdges[i + j];
            s[j] = sides[Abs(e)] ^ (e < 0 ? 1 : 0);
        }
        const bool alongNormal = s[0] == 1 && s[1] == 1 && s[2] == 1;
        const bool againstNormal = s[0] == 0 && s[1] == 0 && s[2] == 0;
        if (!alongNormal && !(againstNormal && !backFaceCull)) {
            continue;
        }
        nuPlane plane;
        if (!TrianglePlane(i, plane)) {
            continue;
        }
        // A triangle parallel to the ray gives no distance.
        const float denominator = plane.Normal() * dir;
        if (denominator == 0.0f) {
            continue;
        }
        const float t = -(plane.Normal() * start + plane.d) / denominator;
        if (std::fabs(t) < std::fabs(scale)) {
            scale = t;
        }
    }
    return std::fabs(scale) < INFINITY_DISTANCE;
}

bool nuSurface::LineIntersection(const nuVec3& start, const nuVec3& end) const {
    float scale;
    RayIntersection(start, end - start, scale, false);
    return scale >= 0.0f && scale <= 1.0f;
}

bool nuSurface::ClipInPlace(const nuPlane& plane, float epsilon, bool keepOn) {
    const int numVerts = vertices.Num();
    VertexSides sides(numVerts);
    sides.Classify(vertices, plane, epsilon);

    if (sides.counts[SIDE_FRONT] == 0) {
        // Wholly behind, or lying in the plane and facing away from it: nothing remains.
        if (sides.counts[SIDE_BACK] == 0 && FirstTriangleFaces(plane)) {
            return true;
        }
        Clear();
        return false;
    }
    if (sides.counts[SIDE_BACK] == 0) {
        return true;
    }

    EdgeSplits splits(edges.Num());
    const int numNew = splits.Find(edges, sides);
    nuList<nuDrawVert> newVerts;
    newVerts.Resize(numNew > 0 ? numNew : 1);
    splits.AppendVertices(edges, vertices, sides, newVerts);

    TriangleEmitter out(numVerts, numNew, (splits.withoutBack + 2 * numNew) * 2);
    const unsigned char* side = sides.side.Ptr();
    for (int i = 0; i + 2 < indexes.Num(); i += 3) {
        const int a = indexes[i + 0];
        const int b = indexes[i + 1];
        const int c = indexes[i + 2];
        const int ab = splits.newVertex[Abs(triEdges[i + 0])];
        const int bc = splits.newVertex[Abs(triEdges[i + 1])];
        const int ca = splits.newVertex[Abs(triEdges[i + 2])];
        const int sAB = NewCorner(ab);
        const int sBC = NewCorner(bc);
        const int sCA = NewCorner(ca);

        if (ab < 0 && bc < 0 && ca < 0) {
            if (side[a] == SIDE_BACK || side[b] == SIDE_BACK || side[c] == SIDE_BACK) {
                continue;
            }
            if (side[a] == SIDE_ON && side[b] == SIDE_ON && side[c] == SIDE_ON) {
                const nuVec3 normal =
                    TriangleNormal(vertices[a].position, vertices[b].position, vertices[c].position);
                if (keepOn && !std::signbit(normal * plane.Normal())) {
                    out.Emit(a, b, c);
                }
                continue;
            }
            out.Emit(a, b, c);
        } else if (ab >= 0 && bc < 0 && ca < 0) {
            if (side[a] == SIDE_BACK) {
                out.Emit(sAB, b, c);
            } else {
                out.Emit(a, sAB, c);
            }
        } else if (ab < 0 && bc >= 0 && ca < 0) {
            if (side[b] == SIDE_BACK) {
                out.Emit(sBC, c, a);
            } else {
                out.Emit(b, sBC, a);
            }
        } else if (ab >= 0 && bc >= 0 && ca < 0) {
            if (side[b] == SIDE_FRONT) {
                out.Emit(b, sBC, sAB);
            } else {
                out.Emit(a, sAB, sBC);
                out.Emit(sBC, c, a);
            }
        } else if (ab < 0 && bc < 0 && ca >= 0) {
            if (side[c] == SIDE_FRONT) {
                out.Emit(c, sCA, b);
            } else {
                out.Emit(sCA, a, b);
            }
        } else if (ab >= 0 && bc < 0 && ca >= 0) {
            if (side[a] == SIDE_FRONT) {
                out.Emit(a, sAB, sCA);
            } else {
                out.Emit(sAB, b, sCA);
                out.Emit(b, c, sCA);
            }
        } else if (ab < 0 && bc >= 0 && ca >= 0) {
            if (side[c] == SIDE_FRONT) {
                out.Emit(c, sCA, sBC);
            } else {
                out.Emit(sCA, b, sBC);
                out.Emit(a, b, sCA);
            }
        }
        // Three split edges would need corners alternating front and back: impossible.
    }

    nuList<nuDrawVert> newVertexList;
    out.BuildVertices(newVerts, vertices, newVertexList);
    vertices.Swap(newVertexList);
    indexes.Swap(out.indexes);
    BuildEdges();
    return true;
}

int nuSurface::Split(const nuPlane& plane, float epsilon, nuSurface** front, nuSurface** back,
                     int* frontOnPlaneEdges, int* backOnPlaneEdges) const {
    const int numVerts = vertices.Num();
    VertexSides sides(numVerts);
    sides.Classify(vertices, plane, epsilon);

    *front = nullptr;
    *back = nullptr;

    if (sides.counts[SIDE_FRONT] == 0 && sides.counts[SIDE_BACK] == 0) {
        if (FirstTriangleFaces(plane)) {
            *front = new nuSurface(*this);
            return SIDE_FRONT;
        }
        *back = new nuSurface(*this);
        return SIDE_BACK;
    }
    if (sides.counts[SIDE_FRONT] == 0) {
        *back = new nuSurface(*this);
        return SIDE_BACK;
    }
    if (sides.counts[SIDE_BACK] == 0) {
        *front = new nuSurface(*this);
        return SIDE_FRONT;
    }

    EdgeSplits splits(edges.Num());
    const int numNew = splits.Find(edges, sides);
    nuList<nuDrawVert> newVerts;
    newVerts.Resize(numNew > 0 ? numNew : 1);
    splits.AppendVertices(edges, vertices, sides, newVerts);

    // Index 0 is the front output, 1 the back one, as the side codes.
    TriangleEmitter frontOut(numVerts, numNew, (splits.withoutBack + splits.withOn + 2 * numNew) * 2);
    TriangleEmitter backOut(numVerts, numNew, (splits.withBack + splits.withOn + 2 * numNew) * 2);
    TriangleEmitter* outs[2] = {&frontOut, &backOut};
    nuList<int> onPlane[2];
    onPlane[0].Resize(4 * (sides.counts[SIDE_ON] + numNew) + 1);
    onPlane[1].Resize(4 * (sides.counts[SIDE_ON] + numNew) + 1);

    const unsigned char* side = sides.side.Ptr();
    // A split triangle: the first goes to the side of the named corner, the rest to the
    // other side. The first triangle each side gets starts with its edge in the plane.
    struct corners_t {
        int a, b, c;
    };
    const auto emitSplit = [&](int named, const corners_t& first, const corners_t* others, int numOthers) {
        const int s = side[named] == SIDE_BACK ? 1 : 0;
        onPlane[s].Append(outs[s]->Position());
        outs[s]->Emit(first.a, first.b, first.c);
        onPlane[1 - s].Append(outs[1 - s]->Position());
        for (int n = 0; n < numOthers; n++) {
            outs[1 - s]->Emit(others[n].a, others[n].b, others[n].c);
        }
    };

    for (int i = 0; i + 2 < indexes.Num(); i += 3) {
        const int a = indexes[i + 0];
        const int b = indexes[i + 1];
        const int c = indexes[i + 2];
        const int ab = splits.newVertex[Abs(triEdges[i + 0])];
        const int bc = splits.newVertex[Abs(triEdges[i + 1])];
        const int ca = splits.newVertex[Abs(triEdges[i + 2])];
        const int sAB = NewCorner(ab);
        const int sBC = NewCorner(bc);
        const int sCA = NewCorner(ca);

        if (ab < 0 && bc < 0 && ca < 0) {
            int s;
            if (side[a] == SIDE_ON && side[b] == SIDE_ON && side[c] == SIDE_ON) {
                const nuVec3 normal =
                    TriangleNormal(vertices[a].position, vertices[b].position, vertices[c].position);
                s = std::signbit(normal * plane.Normal()) ? 1 : 0;
            } else {
                s = (side[a] == SIDE_BACK || side[b] == SIDE_BACK || side[c] == SIDE_BACK) ? 1 : 0;
            }
            const int p = outs[s]->Position();
            outs[s]->Emit(a, b, c);
            if (side[a] == SIDE_ON && side[b] == SIDE_ON) {
                onPlane[s].Append(p);
            }
            if (side[b] == SIDE_ON && side[c] == SIDE_ON) {
                onPlane[s].Append(p + 1);
            }
            if (side[c] == SIDE_ON && side[a] == SIDE_ON) {
                onPlane[s].Append(p + 2);
            }
        } else if (ab >= 0 && bc < 0 && ca < 0) {
            const corners_t others[] = {{c, sAB, b}};
            emitSplit(a, {sAB, c, a}, others, 1);
        } else if (ab < 0 && bc >= 0 && ca < 0) {
            const corners_t others[] = {{a, sBC, c}};
            emitSplit(b, {sBC, a, b}, others, 1);
        } else if (ab >= 0 && bc >= 0 && ca < 0) {
            const corners_t others[] = {{sAB, sBC, a}, {sBC, c, a}};
            emitSplit(b, {sBC, sAB, b}, others, 2);
        } else if (ab < 0 && bc < 0 && ca >= 0) {
            const corners_t others[] = {{b, sCA, a}};
            emitSplit(c, {sCA, b, c}, others, 1);
        } else if (ab >= 0 && bc < 0 && ca >= 0) {
            const corners_t others[] = {{sCA, sAB, b}, {b, c, sCA}};
            emitSplit(a, {sAB, sCA, a}, others, 2);
        } else if (ab < 0 && bc >= 0 && ca >= 0) {
            const corners_t others[] = {{sBC, sCA, b}, {a, b, sCA}};
            emitSplit(c, {sCA, sBC, c}, others, 2);
        }
    }

    nuSurface* halves[2] = {new nuSurface, new nuSurface};
    for (int s = 0; s < 2; s++) {
        outs[s]->BuildVertices(newVerts, vertices, halves[s]->vertices);
        halves[s]->indexes.Swap(outs[s]->indexes);
        halves[s]->BuildEdges();
    }
    *front = halves[0];
    *back = halves[1];

    int* onPlaneOut[2] = {frontOnPlaneEdges, backOnPlaneEdges};
    for (int s = 0; s < 2; s++) {
        if (onPlaneOut[s] == nullptr) {
            continue;
        }
        for (int n = 0; n < onPlane[s].Num(); n++) {
            onPlaneOut[s][n] = onPlane[s][n];
        }
        onPlaneOut[s][onPlane[s].Num()] = -1;
    }
    return SIDE_CROSS;
}
