// Bezier patch surface: sizing, the expanded working layout, control-grid normals, block
// sampling, and the fixed and adaptive tessellators.

#include "corelib/geometry/Surface_Patch.h"

#include <climits>
#include <cmath>
#include <cstdint>

#include "corelib/Lib.h"

namespace {

// The eight channels the patch operations compute: position x, y, z, normal x, y, z and
// texCoord s, t.
constexpr int NUM_CHANNELS = 8;

float& Channel(nuDrawVert& v, int k) {
    if (k < 3) {
        return v.position[k];
    }
    if (k < 6) {
        return v.normal[k - 3];
    }
    return v.texCoord[k - 6];
}

float Channel(const nuDrawVert& v, int k) {
    if (k < 3) {
        return v.position[k];
    }
    if (k < 6) {
        return v.normal[k - 3];
    }
    return v.texCoord[k - 6];
}

// Copies the channels the patch computes; the other fields of dst stay.
void CopyChannels(nuDrawVert& dst, const nuDrawVert& src) {
    dst.position = src.position;
    dst.normal = src.normal;
    dst.texCoord = src.texCoord;
}

// The midpoint V1 of a quadratic span moved onto the curve: the average of the two
// half-span midpoints.
void MoveMidpointOntoCurve(const nuDrawVert& before, nuDrawVert& mid, const nuDrawVert& after) {
    for (int k = 0; k < NUM_CHANNELS; k++) {
        const float v = Channel(mid, k);
        Channel(mid, k) = 0.5f * (0.5f * (Channel(before, k) + v) + 0.5f * (Channel(after, k) + v));
    }
}

// Does the span V0, V1, V2 need halving: a half longer than the limit (when there is one),
// or its midpoint further than the error from the curve's point there.
bool SpanNeedsSubdivision(const nuVec3& v0, const nuVec3& v1, const nuVec3& v2, float maxLength,
                          float maxLengthSqr, float maxErrorSqr) {
    if (maxLength > 0.0f && ((v1 - v0).LengthSqr() > maxLengthSqr || (v2 - v1).LengthSqr() > maxLengthSqr)) {
        return true;
    }
    const nuVec3 onCurve = (v0 + v1 * 2.0f + v2) * 0.25f;
    return (v1 - onCurve).LengthSqr() > maxErrorSqr;
}

} // namespace

nuSurface_Patch::nuSurface_Patch() : width(0), height(0), maxWidth(0), maxHeight(0), expanded(false) {}

nuSurface_Patch::nuSurface_Patch(int maxPatchWidth, int maxPatchHeight)
    : width(0), height(0), maxWidth(maxPatchWidth), maxHeight(maxPatchHeight), expanded(false) {
    const int64_t count = static_cast<int64_t>(maxWidth) * maxHeight;
    vertices.SetNum(count > 0 && count <= INT_MAX ? static_cast<int>(count) : 0);
}

void nuSurface_Patch::SetSize(int patchWidth, int patchHeight) {
    if (patchWidth < 1 || patchWidth > maxWidth) {
        nuLib::FatalError("nuSurface_Patch::SetSize: invalid patchWidth");
        return;
    }
    if (patchHeight < 1 || patchHeight > maxHeight) {
        nuLib::FatalError("nuSurface_Patch::SetSize: invalid patchHeight");
        return;
    }
    width = patchWidth;
    height = patchHeight;
    vertices.SetNum(width * height, false);
}

void nuSurface_Patch::Expand() {
    if (expanded) {
        nuLib::FatalError("nuSurface_Patch::Expand: patch alread expanded");
        return;
    }
    expanded = true;
    vertices.SetNum(maxWidth * maxHeight, false);
    if (width != maxWidth) {
        // From the last vertex backwards, so that no vertex is overwritten before it moves.
        for (int r = height - 1; r >= 0; r--) {
            for (int c = width - 1; c >= 0; c--) {
                vertices[r * maxWidth + c] = vertices[r * width + c];
            }
        }
    }
}

void nuSurface_Patch::Collapse() {
    if (!expanded) {
        nuLib::FatalError("nuSurface_Patch::Collapse: patch not expanded");
        return;
    }
    expanded = false;
    if (width != maxWidth) {
        for (int r = 0; r < height; r++) {
            for (int c = 0; c < width; c++) {
                vertices[r * width + c] = vertices[r * maxWidth + c];
            }
        }
    }
    vertices.SetNum(width * height, false);
}

void nuSurface_Patch::GrowExpanded(int newHeight, int newWidth) {
    // Taking a dimension below the allocated one would lose rows or columns.
    if (newHeight < maxHeight) {
        newHeight = maxHeight;
    }
    if (newWidth < maxWidth) {
        newWidth = maxWidth;
    }
    if (newHeight == maxHeight && newWidth == maxWidth) {
        return;
    }
    if (newHeight * newWidth > maxWidth * maxHeight) {
        vertices.SetNum(newHeight * newWidth, false);
    }
    if (newWidth != maxWidth) {
        for (int r = maxHeight - 1; r >= 0; r--) {
            for (int c = maxWidth - 1; c >= 0; c--) {
                vertices[r * newWidth + c] = vertices[r * maxWidth + c];
            }
        }
    }
    maxHeight = newHeight;
    maxWidth = newWidth;
}

void nuSurface_Patch::MidpointVert(const nuDrawVert& a, const nuDrawVert& b, nuDrawVert& out) {
    out.position = (a.position + b.position) * 0.5f;
    out.normal = (a.normal + b.normal) * 0.5f;
    out.texCoord = (a.texCoord + b.texCoord) * 0.5f;
}

void nuSurface_Patch::ProjectPointOntoLine(const nuVec3& point, const nuVec3& lineStart,
                                           const nuVec3& lineEnd, nuVec3& projected) {
    nuVec3 dir = lineEnd - lineStart;
    dir.Normalize();
    projected = lineStart + dir * ((point - lineStart) * dir);
}

void nuSurface_Patch::BuildNormals() {
    if (width < 1 || height < 1) {
        return;
    }

    // A flat grid gets the normal of its plane everywhere.
    const nuVec3 base = Vert(0, 0).position;
    const nuVec3 e0 = Vert(0, width - 1).position - base;
    const nuVec3 e1 = Vert(height - 1, width - 1).position - base;
    const nuVec3 e2 = Vert(height - 1, 0).position - base;
    nuVec3 normal = e0.Cross(e1);
    if (normal.LengthSqr() == 0.0f) {
        normal = e0.Cross(e2);
        if (normal.LengthSqr() == 0.0f) {
            normal = e1.Cross(e2);
        }
    }
    if (normal.Normalize() != 0.0f) {
        const float baseDist = base * normal;
        bool flat = true;
        for (int r = 0; r < height && flat; r++) {
            for (int c = 0; c < width; c++) {
                if (std::fabs(Vert(r, c).position * normal - baseDist) > 0.1f) {
                    flat = false;
                    break;
                }
            }
        }
        if (flat) {
            for (int r = 0; r < height; r++) {
                for (int c = 0; c < width; c++) {
                    Vert(r, c).normal = normal;
                }
            }
            return;
        }
    }

    // A grid whose first and last column (row) meet, like a cylinder, is smoothed across
    // that seam.
    bool wrapWidth = true;
    for (int r = 0; r < height && wrapWidth; r++) {
        if ((Vert(r, 0).position - Vert(r, width - 1).position).LengthSqr() > 1.0f) {
            wrapWidth = false;
        }
    }
    bool wrapHeight = true;
    for (int c = 0; c < width && wrapHeight; c++) {
        if ((Vert(0, c).position - Vert(height - 1, c).position).LengthSqr() > 1.0f) {
            wrapHeight = false;
        }
    }

    static const int neighbours[8][2] = {{0, 1},  {1, 1},   {1, 0},  {1, -1},
                                         {0, -1}, {-1, -1}, {-1, 0}, {-1, 1}};
    for (int r = 0; r < height; r++) {
        for (int c = 0; c < width; c++) {
            const nuVec3& here = Vert(r, c).position;
            nuVec3 around[8];
            bool good[8];
            for (int k = 0; k < 8; k++) {
                good[k] = false;
                around[k].Zero();
                // The nearest of the next three grid points that does not coincide.
                for (int dist = 1; dist <= 3; dist++) {
                    int nc = c + neighbours[k][0] * dist;
                    int nr = r + neighbours[k][1] * dist;
                    if (wrapWidth) {
                        if (nc < 0) {
                            nc = nc + width - 1;
                        } else if (nc >= width) {
                            nc = nc + 1 - width;
                        }
                    }
                    if (wrapHeight) {
                        if (nr < 0) {
                            nr = nr + height - 1;
                        } else if (nr >= height) {
                            nr = nr + 1 - height;
                        }
                    }
                    if (nc < 0 || nc >= width || nr < 0 || nr >= height) {
                        break;
                    }
                    nuVec3 step = Vert(nr, nc).position - here;
                    if (step.Normalize() == 0.0f) {
                        continue;
                    }
                    around[k] = step;
                    good[k] = true;
                    break;
                }
            }

            nuVec3 sum(0.0f, 0.0f, 0.0f);
            for (int k = 0; k < 8; k++) {
                const int next = (k + 1) & 7;
                if (!good[k] || !good[next]) {
                    continue;
                }
                nuVec3 t = around[next].Cross(around[k]);
                if (t.Normalize() == 0.0f) {
                    continue;
                }
                sum += t;
            }
            sum.Normalize();
            Vert(r, c).normal = sum;
        }
    }
}

void nuSurface_Patch::BuildIndexes() {
    if (width < 2 || height < 2) {
        indexes.SetNum(0);
        BuildEdges();
        return;
    }
    indexes.SetNum((width - 1) * (height - 1) * 6);
    int n = 0;
    for (int c = 0; c < width - 1; c++) {
        for (int r = 0; r < height - 1; r++) {
            const int p = r * width + c;
            indexes[n++] = p;
            indexes[n++] = p + width + 1;
            indexes[n++] = p + 1;
            indexes[n++] = p;
            indexes[n++] = p + width;
            indexes[n++] = p + width + 1;
        }
    }
    BuildEdges();
}

void nuSurface_Patch::MoveOntoCurve() {
    for (int c = 0; c < width; c++) {
        for (int r = 1; r + 1 < height; r += 2) {
            MoveMidpointOntoCurve(Vert(r - 1, c), Vert(r, c), Vert(r + 1, c));
        }
    }
    for (int r = 0; r < height; r++) {
        for (int c = 1; c + 1 < width; c += 2) {
            MoveMidpointOntoCurve(Vert(r, c - 1), Vert(r, c), Vert(r, c + 1));
        }
    }
}

void nuSurface_Patch::RemoveStraightColumnsRows() {
    // 0.2 squared in single precision.
    const float limit = 0.2f * 0.2f;

    for (int j = 1; j < width - 1;) {
        float maxDeviation = 0.0f;
        for (int r = 0; r < height; r++) {
            nuVec3 projected;
            ProjectPointOntoLine(Vert(r, j).position, Vert(r, j - 1).position, Vert(r, j + 1).position,
                                 projected);
            const float deviation = (Vert(r, j).position - projected).LengthSqr();
            if (deviation > maxDeviation) {
                maxDeviation = deviation;
            }
        }
        if (maxDeviation >= limit) {
            j++;
            continue;
        }
        width--;
        for (int r = 0; r < height; r++) {
            for (int k = j; k < width; k++) {
                Vert(r, k) = Vert(r, k + 1);
            }
        }
    }

    for (int j = 1; j < height - 1;) {
        float maxDeviation = 0.0f;
        for (int c = 0; c < width; c++) {
            nuVec3 projected;
            ProjectPointOntoLine(Vert(j, c).position, Vert(j - 1, c).position, Vert(j + 1, c).position,
                                 projected);
            const float deviation = (Vert(j, c).position - projected).LengthSqr();
            if (deviation > maxDeviation) {
                maxDeviation = deviation;
            }
        }
        if (maxDeviation >= limit) {
            j++;
            continue;
        }
        height--;
        for (int k = j; k < height; k++) {
            for (int c = 0; c < width; c++) {
                Vert(k, c) = Vert(k + 1, c);
            }
        }
    }
}

void nuSurface_Patch::SampleBlockPoint(const nuDrawVert ctrl[3][3], float u, float v, nuDrawVert& out) {
    for (int k = 0; k < NUM_CHANNELS; k++) {
        // Along each control row at u, then down the three results at v.
        float w[3];
        for (int j = 0; j < 3; j++) {
            const float a = Channel(ctrl[0][j], k);
            const float b = Channel(ctrl[1][j], k);
            const float d = Channel(ctrl[2][j], k);
            w[j] = (a - 2.0f * b + d) * u * u + (2.0f * b - 2.0f * a) * u + a;
        }
        Channel(out, k) = (w[0] - 2.0f * w[1] + w[2]) * v * v + (2.0f * w[1] - 2.0f * w[0]) * v + w[0];
    }
}

void nuSurface_Patch::SampleBlock(const nuDrawVert ctrl[3][3], int baseColumn, int baseRow, int outWidth,
                                  int horzSubdivisions, int vertSubdivisions, nuDrawVert* out) {
    for (int i = 0; i <= horzSubdivisions; i++) {
        const float u = static_cast<float>(i) / static_cast<float>(horzSubdivisions);
        for (int j = 0; j <= vertSubdivisions; j++) {
            const float v = static_cast<float>(j) / static_cast<float>(vertSubdivisions);
            SampleBlockPoint(ctrl, u, v, out[(baseRow + j) * outWidth + baseColumn + i]);
        }
    }
}

void nuSurface_Patch::NormalizeNormals() {
    for (int i = 0; i < vertices.Num(); i++) {
        vertices[i].normal.Normalize();
    }
}

void nuSurface_Patch::SubdivideByCount(int horzSubdivisions, int vertSubdivisions, bool genNormals,
                                       bool removeLinear) {
    if (expanded) {
        Collapse();
    }
    // At least one step per block; fewer would divide by zero.
    const int h = horzSubdivisions > 1 ? horzSubdivisions : 1;
    const int n = vertSubdivisions > 1 ? vertSubdivisions : 1;

    if (width < 3 || height < 3) {
        // No whole block: the control grid is the mesh.
        vertices.SetNum(width * height, false);
        maxWidth = width;
        maxHeight = height;
        if (genNormals) {
            BuildNormals();
            NormalizeNormals();
        }
        BuildIndexes();
        return;
    }

    const int64_t outWidth = static_cast<int64_t>(h) * ((width - 1) / 2) + 1;
    const int64_t outHeight = static_cast<int64_t>(n) * ((height - 1) / 2) + 1;
    // The index count, six per grid cell, must stay within the lists' int32 counts.
    if (outWidth * outHeight * 6 > INT_MAX) {
        nuLib::Error(
            "nuSurface_Patch::SubdivideByCount: %d x %d subdivisions of a %d x %d patch are too many",
            horzSubdivisions, vertSubdivisions, width, height);
        return;
    }
    const int outW = static_cast<int>(outWidth);
    const int outH = static_cast<int>(outHeight);

    if (genNormals) {
        BuildNormals();
    }

    nuList<nuDrawVert> out;
    out.SetNum(outW * outH);
    for (int i = 0; i + 2 < width; i += 2) {
        for (int j = 0; j + 2 < height; j += 2) {
            nuDrawVert ctrl[3][3];
            for (int k = 0; k < 3; k++) {
                for (int l = 0; l < 3; l++) {
                    ctrl[k][l] = Vert(j + l, i + k);
                }
            }
            SampleBlock(ctrl, (i / 2) * h, (j / 2) * n, outW, h, n, out.Ptr());
        }
    }
    vertices.Swap(out);

    width = maxWidth = outW;
    height = maxHeight = outH;
    expanded = false;

    if (removeLinear) {
        Expand();
        RemoveStraightColumnsRows();
        Collapse();
    }
    if (genNormals) {
        NormalizeNormals();
    }
    BuildIndexes();
}

void nuSurface_Patch::SubdivideByError(float maxHorizontalError, float maxVerticalError, float maxLength,
                                       bool genNormals) {
    if (genNormals) {
        BuildNormals();
    }
    Expand();

    const float maxLengthSqr = maxLength * maxLength;

    // Columns: halve every span in which some row needs it, then look at the same span again.
    const float horizontalErrorSqr = maxHorizontalError * maxHorizontalError;
    for (int j = 0; j + 2 < width;) {
        bool subdivide = false;
        if (width + 2 <= MAX_SUBDIVIDED_AXIS) {
            for (int r = 0; r < height && !subdivide; r++) {
                subdivide = SpanNeedsSubdivision(Vert(r, j).position, Vert(r, j + 1).position,
                                                 Vert(r, j + 2).position, maxLength, maxLengthSqr,
                                                 horizontalErrorSqr);
            }
        }
        if (!subdivide) {
            j += 2;
            continue;
        }
        if (width + 2 >= maxWidth) {
            GrowExpanded(maxHeight, maxWidth + 4);
        }
        width += 2;
        for (int r = 0; r < height; r++) {
            nuDrawVert prev;
            nuDrawVert next;
            nuDrawVert mid;
            MidpointVert(Vert(r, j), Vert(r, j + 1), prev);
            MidpointVert(Vert(r, j + 1), Vert(r, j + 2), next);
            MidpointVert(prev, next, mid);
            for (int k = width - 1; k > j + 3; k--) {
                Vert(r, k) = Vert(r, k - 2);
            }
            CopyChannels(Vert(r, j + 1), prev);
            CopyChannels(Vert(r, j + 2), mid);
            CopyChannels(Vert(r, j + 3), next);
        }
    }

    // Rows, the same way.
    const float verticalErrorSqr = maxVerticalError * maxVerticalError;
    for (int k = 0; k + 2 < height;) {
        bool subdivide = false;
        if (height + 2 <= MAX_SUBDIVIDED_AXIS) {
            for (int c = 0; c < width && !subdivide; c++) {
                subdivide =
                    SpanNeedsSubdivision(Vert(k, c).position, Vert(k + 1, c).position,
                                         Vert(k + 2, c).position, maxLength, maxLengthSqr, verticalErrorSqr);
            }
        }
        if (!subdivide) {
            k += 2;
            continue;
        }
        if (height + 2 >= maxHeight) {
            GrowExpanded(maxHeight + 4, maxWidth);
        }
        height += 2;
        for (int c = 0; c < width; c++) {
            nuDrawVert prev;
            nuDrawVert next;
            nuDrawVert mid;
            MidpointVert(Vert(k, c), Vert(k + 1, c), prev);
            MidpointVert(Vert(k + 1, c), Vert(k + 2, c), next);
            MidpointVert(prev, next, mid);
            for (int r = height - 1; r > k + 3; r--) {
                Vert(r, c) = Vert(r - 2, c);
            }
            CopyChannels(Vert(k + 1, c), prev);
            CopyChannels(Vert(k + 2, c), mid);
            CopyChannels(Vert(k + 3, c), next);
        }
    }

    MoveOntoCurve();
    RemoveStraightColumnsRows();
    Collapse();
    if (genNormals) {
        NormalizeNormals();
    }
    BuildIndexes();
}
