#pragma once
// nuSurface_Patch: a grid of control vertices describing biquadratic bezier blocks (3 × 3
// control points each, neighbouring blocks sharing a row or column), and the tessellators
// that turn the grid into the triangles of the underlying surface. The map file's patch
// primitive fills the grid; collision and the map compilers tessellate it.
//
// The grid lives in `vertices`. Collapsed (the normal state), vertex (row r, column c) is
// vertices[r · width + c]; expanded, only inside a tessellation, rows are maxWidth apart.
// A usable grid has odd width and height of at least 3. The tessellators compute position,
// normal and texCoord of the vertices they make; other fields are not defined by them.

#include "corelib/geometry/Surface.h"

class nuSurface_Patch : public nuSurface {
public:
    // Empty lists, every size 0, collapsed.
    nuSurface_Patch();
    // Room for a grid of maxPatchWidth × maxPatchHeight vertices; width and height stay 0
    // until SetSize.
    nuSurface_Patch(int maxPatchWidth, int maxPatchHeight);

    // Sets the grid size, 1 to the maximum in each direction (anything else is a fatal
    // error); the vertex list grows to width × height when smaller and keeps its vertices.
    void SetSize(int patchWidth, int patchHeight);
    int GetWidth() const { return width; }
    int GetHeight() const { return height; }

    // Adaptive tessellation: spans are halved until the curve bends away from its chord by
    // no more than the errors and (when maxLength > 0) no span is longer than maxLength.
    void SubdivideByError(float maxHorizontalError, float maxVerticalError, float maxLength,
                          bool genNormals = false);
    // Fixed tessellation: every block sampled at horzSubdivisions × vertSubdivisions steps.
    void SubdivideByCount(int horzSubdivisions, int vertSubdivisions, bool genNormals = false,
                          bool removeLinear = false);

    // The steps of the tessellators.
    void Expand();
    void Collapse();
    // Enlarges the allocated grid of an expanded patch, keeping every vertex at its row and
    // column; a dimension never shrinks.
    void GrowExpanded(int newHeight, int newWidth);
    void BuildNormals();
    void BuildIndexes();
    void MoveOntoCurve();
    void RemoveStraightColumnsRows();

    // ctrl[i][j]: column offset i, row offset j of one block. Writes the (h + 1) × (n + 1)
    // samples at u = i / h, v = j / n into out[(baseRow + j) · outWidth + baseColumn + i].
    static void SampleBlock(const nuDrawVert ctrl[3][3], int baseColumn, int baseRow, int outWidth,
                            int horzSubdivisions, int vertSubdivisions, nuDrawVert* out);
    // Writes position, normal and texCoord of the block at (u, v) into out.
    static void SampleBlockPoint(const nuDrawVert ctrl[3][3], float u, float v, nuDrawVert& out);
    // Position, normal and texCoord of out become the average of a and b.
    static void MidpointVert(const nuDrawVert& a, const nuDrawVert& b, nuDrawVert& out);
    static void ProjectPointOntoLine(const nuVec3& point, const nuVec3& lineStart, const nuVec3& lineEnd,
                                     nuVec3& projected);

    // The most columns or rows adaptive tessellation makes. Curves whose error the
    // requested tolerance cannot reach in floats would otherwise subdivide without end.
    static constexpr int MAX_SUBDIVIDED_AXIS = 2048;

    int width;     // columns in use
    int height;    // rows in use
    int maxWidth;  // allocated columns
    int maxHeight; // allocated rows
    bool expanded; // rows maxWidth apart instead of width

private:
    nuDrawVert& Vert(int row, int column) { return vertices[row * (expanded ? maxWidth : width) + column]; }
    const nuDrawVert& Vert(int row, int column) const {
        return vertices[row * (expanded ? maxWidth : width) + column];
    }
    void NormalizeNormals();
};
