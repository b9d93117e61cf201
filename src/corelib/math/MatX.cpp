// The dynamic matrix: storage kinds, the scratch area of temporaries, resizing with the
// content kept, the product, and the small row and column edits the factorizations
// lean on.

#include "corelib/math/MatX.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "corelib/Str.h"
#include "corelib/simd/SIMD.h"

alignas(16) float nuMatX::scratch[nuMatX::SCRATCH_FLOATS];
int nuMatX::scratchIndex = 0;

nuMatX::nuMatX(const nuMatX& a) : numRows(0), numColumns(0), alloced(0), mat(nullptr) {
    SetSize(a.numRows, a.numColumns);
    currentSIMD->VecX_Copy(mat, a.mat, a.numRows * a.numColumns);
}

nuMatX::~nuMatX() {
    FreeOwned();
}

// From the area's first float up to and including the position just behind its last.
bool nuMatX::InScratch() const {
    return mat >= scratch && mat <= scratch + SCRATCH_FLOATS;
}

void nuMatX::FreeOwned() {
    if (mat != nullptr && alloced != -1 && !InScratch()) {
        Mem_Free16(mat);
    }
}

void nuMatX::ClearPadding() {
    const int count = numRows * numColumns;
    const int storage = VECX_STORAGE_COUNT(count);
    for (int i = count; i < storage; i++) {
        mat[i] = 0.0f;
    }
}

nuMatX& nuMatX::operator=(const nuMatX& a) {
    if (this != &a) {
        SetSize(a.numRows, a.numColumns);
        currentSIMD->VecX_Copy(mat, a.mat, a.numRows * a.numColumns);
    }
    scratchIndex = 0;
    return *this;
}

void nuMatX::SetSize(int rows, int columns) {
    const int storage = VECX_STORAGE_COUNT(rows * columns);
    if (alloced != -1 && alloced < storage) {
        FreeOwned();
        mat = static_cast<float*>(Mem_Alloc16(static_cast<size_t>(storage) * sizeof(float), TAG_MATH));
        alloced = storage;
    }
    numRows = rows;
    numColumns = columns;
    ClearPadding();
}

void nuMatX::SetScratchSize(int rows, int columns) {
    const int storage = VECX_STORAGE_COUNT(rows * columns);
    FreeOwned();
    if (storage > SCRATCH_FLOATS) {
        // Too large for the area: owned storage, released by the destructor.
        mat = static_cast<float*>(Mem_Alloc16(static_cast<size_t>(storage) * sizeof(float), TAG_MATH));
    } else {
        if (scratchIndex + storage > SCRATCH_FLOATS) {
            scratchIndex = 0;
        }
        mat = scratch + scratchIndex;
        scratchIndex += storage;
    }
    alloced = storage;
    numRows = rows;
    numColumns = columns;
    ClearPadding();
}

void nuMatX::SetData(int rows, int columns, float* data) {
    FreeOwned();
    mat = data;
    alloced = -1;
    numRows = rows;
    numColumns = columns;
    ClearPadding();
}

void nuMatX::ChangeSize(int rows, int columns, bool makeZero) {
    const int storage = VECX_STORAGE_COUNT(rows * columns);
    const int oldRows = numRows;
    const int oldColumns = numColumns;
    const int keptRows = std::min(oldRows, rows);
    const int keptColumns = std::min(oldColumns, columns);

    if (alloced == -1 || alloced >= storage) {
        if (columns < oldColumns) {
            // Forward: a row never lands on what is still to be read.
            for (int j = 0; j < keptRows; j++) {
                for (int c = 0; c < columns; c++) {
                    mat[j * columns + c] = mat[j * oldColumns + c];
                }
            }
        } else if (columns > oldColumns) {
            // Backward, for the same reason.
            for (int j = keptRows - 1; j >= 0; j--) {
                if (makeZero) {
                    for (int c = columns - 1; c >= oldColumns; c--) {
                        mat[j * columns + c] = 0.0f;
                    }
                }
                for (int c = oldColumns - 1; c >= 0; c--) {
                    mat[j * columns + c] = mat[j * oldColumns + c];
                }
            }
        }
        if (makeZero && rows > oldRows) {
            for (int i = oldRows * columns; i < rows * columns; i++) {
                mat[i] = 0.0f;
            }
        }
    } else {
        float* newMat =
            static_cast<float*>(Mem_Alloc16(static_cast<size_t>(storage) * sizeof(float), TAG_MATH));
        if (makeZero) {
            std::memset(newMat, 0, static_cast<size_t>(storage) * sizeof(float));
        }
        if (mat != nullptr) {
            for (int j = 0; j < keptRows; j++) {
                for (int c = 0; c < keptColumns; c++) {
                    newMat[j * columns + c] = mat[j * oldColumns + c];
                }
            }
            FreeOwned();
        }
        mat = newMat;
        alloced = storage;
    }
    numRows = rows;
    numColumns = columns;
    ClearPadding();
}

void nuMatX::Zero(int rows, int columns) {
    SetSize(rows, columns);
    currentSIMD->VecX_Zero(mat, rows * columns);
}

void nuMatX::Identity(int rows, int columns) {
    SetSize(rows, columns);
    Identity();
}

void nuMatX::Identity() {
    currentSIMD->VecX_Zero(mat, numRows * numColumns);
    for (int i = 0; i < numRows; i++) {
        mat[i * numColumns + i] = 1.0f;
    }
}

void nuMatX::SetDiagonal(const nuVecX& v) {
    const int n = v.GetSize();
    SetSize(n, n);
    currentSIMD->VecX_Zero(mat, n * n);
    for (int i = 0; i < n; i++) {
        mat[i * n + i] = v[i];
    }
}

void nuMatX::ClearUpperTriangle() {
    for (int i = numRows - 2; i >= 0; i--) {
        for (int c = i + 1; c < numColumns; c++) {
            mat[i * numColumns + c] = 0.0f;
        }
    }
}

void nuMatX::ClearLowerTriangle() {
    for (int i = 1; i < numRows; i++) {
        for (int c = 0; c < i; c++) {
            mat[i * numColumns + c] = 0.0f;
        }
    }
}

void nuMatX::SetLeadingBlock(const nuMatX& m, int n) {
    if (&m == this) {
        ChangeSize(n, n);
        return;
    }
    SetSize(n, n);
    for (int j = 0; j < n; j++) {
        for (int c = 0; c < n; c++) {
            mat[j * n + c] = m[j][c];
        }
    }
}

void nuMatX::FillRandom(int rows, int columns, int seed, float lower, float upper) {
    SetSize(rows, columns);
    const float range = upper - lower;
    uint32_t state = static_cast<uint32_t>(seed);
    const int count = rows * columns;
    for (int i = 0; i < count; i++) {
        state = state * 69069u + 1u;
        mat[i] = (static_cast<float>(state & 0x7fff) * (1.0f / 32768.0f)) * range + lower;
    }
}

bool nuMatX::Compare(const nuMatX& a, float epsilon) const {
    const int count = numRows * numColumns;
    for (int i = 0; i < count; i++) {
        if (std::fabs(mat[i] - a.mat[i]) > epsilon) {
            return false;
        }
    }
    return true;
}

nuMatX nuMatX::operator*(const nuMatX& a) const {
    nuMatX product;
    product.SetScratchSize(numRows, a.numColumns);
    currentSIMD->MatX_MultiplyMatX(product, *this, a);
    return product;
}

nuMatX& nuMatX::operator*=(const nuMatX& a) {
    *this = *this * a;
    scratchIndex = 0;
    return *this;
}

nuMatX& nuMatX::SwapRows(int r1, int r2) {
    if (r1 != r2) {
        std::swap_ranges(mat + r1 * numColumns, mat + (r1 + 1) * numColumns, mat + r2 * numColumns);
    }
    return *this;
}

nuMatX& nuMatX::SwapColumns(int c1, int c2) {
    if (c1 != c2) {
        for (float* row = mat; row < mat + numRows * numColumns; row += numColumns) {
            std::swap(row[c1], row[c2]);
        }
    }
    return *this;
}

nuMatX& nuMatX::DeleteRow(int r) {
    numRows--;
    const int moved = (numRows - r) * numColumns;
    if (moved > 0) {
        std::memmove(mat + r * numColumns, mat + (r + 1) * numColumns,
                     static_cast<size_t>(moved) * sizeof(float));
    }
    return *this;
}

nuMatX& nuMatX::DeleteColumn(int r) {
    const int oldColumns = numColumns;
    numColumns--;
    // Forward, one block of the new row length at a time; the ranges overlap.
    for (int i = 0; i < numRows; i++) {
        float* dst = mat + i * numColumns;
        const float* src = mat + i * oldColumns;
        std::memmove(dst, src, static_cast<size_t>(r) * sizeof(float));
        std::memmove(dst + r, src + r + 1, static_cast<size_t>(numColumns - r) * sizeof(float));
    }
    return *this;
}

nuMatX& nuMatX::DeleteRowAndColumn(int r) {
    const int oldColumns = numColumns;
    numRows--;
    numColumns--;
    // One forward pass: every source lies at or after its destination.
    for (int i = 0; i < numRows; i++) {
        const int si = i < r ? i : i + 1;
        for (int j = 0; j < numColumns; j++) {
            const int sj = j < r ? j : j + 1;
            mat[i * numColumns + j] = mat[si * oldColumns + sj];
        }
    }
    return *this;
}

void nuMatX::Multiply(nuVecX& dst, const nuVecX& vec) const {
    currentSIMD->MatX_MultiplyVecX(dst, *this, vec);
}

const char* nuMatX::ToString(int precision) const {
    // An empty matrix prints nothing rather than whatever its storage's first float holds.
    const int count = numRows * numColumns;
    return nuStr::FloatArrayToString(count > 0 ? mat : nullptr, count, precision);
}
