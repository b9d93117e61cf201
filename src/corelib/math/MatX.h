#pragma once
// nuMatX: the variable-size single-precision matrix, row-major (element (r, c) at
// mat[r · numColumns + c]). Storage follows the rules of nuVecX: 16-byte aligned, a
// multiple of 4 floats with the floats behind the last element kept at zero, and one of
// three kinds (owned, caller-supplied, temporary). Temporaries come from a process-wide
// matrix scratch area of 1024 floats of their own; every assignment of a matrix resets
// that area. Assign a temporary into a matrix with its own storage before keeping it.
//
// Sizes, squareness and indexes are preconditions, not tested. The factorizations and
// solvers report failure only through a false result and leave the matrix partly
// transformed. One thread at a time, like nuVecX.

#include <cstdint>

#include "corelib/math/VecX.h"

class nuCmdArgs;

class nuMatX {
public:
    static constexpr int SCRATCH_FLOATS = 1024;

    nuMatX() : numRows(0), numColumns(0), alloced(0), mat(nullptr) {}
    nuMatX(int rows, int columns) : numRows(0), numColumns(0), alloced(0), mat(nullptr) {
        SetSize(rows, columns);
    }
    // Works on the caller's storage: 16-byte aligned and large enough for every shape
    // the matrix will be given.
    nuMatX(int rows, int columns, float* data) : numRows(0), numColumns(0), alloced(0), mat(nullptr) {
        SetData(rows, columns, data);
    }
    // A copy with storage of its own.
    nuMatX(const nuMatX& a);
    ~nuMatX();

    // Takes a's shape and elements, then frees the matrix scratch area for reuse.
    nuMatX& operator=(const nuMatX& a);

    // Row r.
    const float* operator[](int r) const { return mat + r * numColumns; }
    float* operator[](int r) { return mat + r * numColumns; }

    // A temporary holding this × a.
    nuMatX operator*(const nuMatX& a) const;
    // this = this × a (the product's shape).
    nuMatX& operator*=(const nuMatX& a);

    int GetNumRows() const { return numRows; }
    int GetNumColumns() const { return numColumns; }
    int ElementCount() const { return numRows * numColumns; }
    // Storage floats the matrix holds, or -1 for caller-supplied storage.
    int GetAllocated() const { return alloced; }

    // Storage and shape.
    void SetSize(int rows, int columns);
    void SetScratchSize(int rows, int columns);
    void SetData(int rows, int columns, float* data);
    // New shape keeping the overlapping top-left block; new elements are 0 with makeZero,
    // else whatever the storage held.
    void ChangeSize(int rows, int columns, bool makeZero = false);
    // SetSize, then every element 0.
    void Zero(int rows, int columns);
    void Identity(int rows, int columns);
    void Identity();
    // A square matrix with v on its diagonal.
    void SetDiagonal(const nuVecX& v);
    void ClearUpperTriangle();
    void ClearLowerTriangle();
    // The leading n × n block of m.
    void SetLeadingBlock(const nuMatX& m, int n);
    // SetSize, then elements from the sequence of nuVecX::FillRandom.
    void FillRandom(int rows, int columns, int seed, float lower, float upper);

    // True when no element differs from a's by more than epsilon; NaN differences pass.
    bool Compare(const nuMatX& a, float epsilon) const;

    // In-place row and column edits; storage is neither released nor cleared.
    nuMatX& SwapRows(int r1, int r2);
    // Exchanges columns c1 and c2 in every row.
    nuMatX& SwapColumns(int c1, int c2);
    nuMatX& DeleteRow(int r);
    nuMatX& DeleteColumn(int r);
    nuMatX& DeleteRowAndColumn(int r);

    // Transposition: a temporary, or in place (which resets the matrix scratch area).
    nuMatX Transpose() const;
    nuMatX& TransposeSelf();

    // dst = this · vec; dst must already hold numRows elements.
    void Multiply(nuVecX& dst, const nuVecX& vec) const;
    // dst = thisᵀ · a, dst already numColumns × a.numColumns; dst = thisᵀ · v, dst
    // already numColumns elements.
    void TransposeMultiply(nuMatX& dst, const nuMatX& a) const;
    void TransposeMultiply(nuVecX& dst, const nuVecX& v) const;

    // Tridiagonal matrices (square, non-zero only on the three central diagonals).
    void TriDiagonal_ClearTriangles();
    // Solves this · x = b by elimination without pivoting; false at an exact zero pivot.
    // x must already hold numRows elements.
    bool TriDiagonal_Solve(nuVecX& x, const nuVecX& b) const;
    void TriDiagonal_Inverse(nuMatX& inv) const;

    // Edits of the matrix itself.
    void Update_RankOne(const nuVecX& v, const nuVecX& w, float alpha);
    void Update_RankOneSymmetric(const nuVecX& v, float alpha);
    void Update_RowColumn(const nuVecX& v, const nuVecX& w, int r);
    void Update_RowColumnSymmetric(const nuVecX& v, int r);
    void Update_Increment(const nuVecX& v, const nuVecX& w);
    void Update_IncrementSymmetric(const nuVecX& v);
    void Update_Decrement(int r);

    // Property tests within epsilon: a difference passes up to and including epsilon, a
    // value that must exceed epsilon fails at epsilon. None changes the matrix.
    bool IsSquare() const { return numRows == numColumns; }
    bool IsIdentity(float epsilon) const;
    bool IsSymmetric(float epsilon) const;
    // Every off-diagonal element at most epsilon (signed: negative ones of any size pass).
    bool IsOffDiagonalAtMost(float epsilon) const;
    // M · M is the identity; the second form also wants columns of unit length.
    bool IsSelfInverse(float epsilon) const;
    bool IsSelfInverseUnitColumns(float epsilon) const;
    // Leading element and both Schur complement paths, recursively: the cost doubles
    // with every row, so this is for small matrices.
    bool IsPositiveDefiniteRecursive(float epsilon) const;
    // Elimination on M + Mᵀ, so a matrix need not be symmetric to pass.
    bool IsPositiveDefinite(float epsilon) const;
    bool IsPositiveSemiDefinite(float epsilon) const;
    bool IsSymmetricPositiveDefinite(float epsilon) const;
    bool IsSymmetricPositiveSemiDefinite(float epsilon) const;

    // Inverses in place. InvertInPlace takes closed forms up to 2 × 2, the fixed-size
    // inverses from 3 × 3 to 6 × 6 and LU factorization beyond; it leaves the matrix
    // unchanged when it fails. Gauss-Jordan uses full pivoting and leaves a partly reduced
    // matrix on failure.
    bool InvertInPlace();
    bool InvertInPlaceByLU();
    bool Inverse_GaussJordan();
    // Updates of an inverse this matrix already holds, in O(n²): A⁻¹ becomes the inverse
    // of A + alpha·v·wᵀ; of A with v added to column r and w to row r (A[r][r] gets both
    // v[r] and w[r]); of A grown by the column v (n + 1 elements) and the row w (w[n]
    // adds to the corner too); of A without row and column r (v its column r, w its row
    // r). False when the changed matrix is singular; the inverse is then no longer valid.
    bool Inverse_UpdateRankOne(const nuVecX& v, const nuVecX& w, float alpha);
    bool Inverse_UpdateRowColumn(const nuVecX& v, const nuVecX& w, int r);
    bool Inverse_UpdateIncrement(const nuVecX& v, const nuVecX& w);
    bool Inverse_UpdateDecrement(const nuVecX& v, const nuVecX& w, int r);
    // Invert the lower (upper) triangle, diagonal included, in place; the other triangle
    // is neither read nor written. False at an exact zero on the diagonal.
    bool LowerTriangularInverse();
    bool UpperTriangularInverse();

    // LU factorization in place: L (unit diagonal, not stored) below the diagonal, U on
    // and above it. With an index array (numRows entries) rows are pivoted and index[i]
    // is the row of A now at row i; a null index means no pivoting in every LU routine.
    // False when a pivot is exactly zero. det, when asked for, only for square matrices.
    bool LU_Factor(int* index, float* det = nullptr);
    // Solves A·x = b; x must already hold numRows elements and must not be b.
    void LU_Solve(nuVecX& x, const nuVecX& b, const int* index) const;
    void LU_Inverse(nuMatX& inv, const int* index) const;
    // A rebuilt from the factors, rows in their unpivoted order.
    void LU_MultiplyFactors(nuMatX& m, const int* index) const;
    // The factors as full matrices, both numRows × numColumns, pivoting not applied.
    void LU_UnpackFactors(nuMatX& L, nuMatX& U) const;
    // Updates of the factors in O(n²), for A + alpha·v·wᵀ; A + v·e_rᵀ + e_r·wᵀ; A grown
    // by the column v (n + 1 elements, v[n] the new corner) and the row w (index, if any,
    // needs room for n + 1 entries); A without row and column r, where v is column r of
    // A, w row r and u row index[r] of A. False at an exact zero pivot; the factors then
    // describe no matrix and must be computed again.
    bool LU_UpdateRankOne(const nuVecX& v, const nuVecX& w, float alpha, const int* index);
    bool LU_UpdateRowColumn(const nuVecX& v, const nuVecX& w, int r, const int* index);
    bool LU_UpdateIncrement(const nuVecX& v, const nuVecX& w, int* index);
    bool LU_UpdateDecrement(const nuVecX& v, const nuVecX& w, const nuVecX& u, int r, int* index);
    // Determinant of a square matrix through LU factorization of a copy; 0 when the
    // factorization fails.
    float DeterminantByLU() const;

    // Cholesky factorization of a symmetric positive definite matrix in place: L on and
    // below the diagonal, the upper triangle untouched. False at a pivot that is not
    // above zero. x may be b in Cholesky_Solve.
    bool Cholesky_Factor();
    void Cholesky_Solve(nuVecX& x, const nuVecX& b) const;
    void Cholesky_Inverse(nuMatX& inv) const;
    void Cholesky_MultiplyFactors(nuMatX& m) const;
    // Factor updates: A + alpha·v·vᵀ with v zero before offset; v added to row and column
    // r (v[r] once); A grown by the row and column v (v[n] the new corner); A without row
    // and column r (v its row r).
    bool Cholesky_UpdateRankOne(const nuVecX& v, float alpha, int offset);
    bool Cholesky_UpdateRowColumn(const nuVecX& v, int r);
    bool Cholesky_UpdateIncrement(const nuVecX& v);
    bool Cholesky_UpdateDecrement(const nuVecX& v, int r);

    // L·D·Lᵀ factorization of a symmetric matrix in place, without pivoting or square
    // roots: D on the diagonal, L (unit diagonal) below it, the upper triangle ignored.
    // False at an exact zero pivot. The updates mirror the Cholesky ones.
    bool LDLT_Factor();
    void LDLT_Solve(nuVecX& x, const nuVecX& b) const;
    void LDLT_Inverse(nuMatX& inv) const;
    void LDLT_MultiplyFactors(nuMatX& m) const;
    void LDLT_UnpackFactors(nuMatX& L, nuMatX& D) const;
    bool LDLT_UpdateRankOne(const nuVecX& v, float alpha, int offset);
    bool LDLT_UpdateRowColumn(const nuVecX& v, int r);
    bool LDLT_UpdateIncrement(const nuVecX& v);
    bool LDLT_UpdateDecrement(const nuVecX& v, int r);

    // Householder QR factorization of a square matrix in packed form: the reflection
    // vectors below and on the diagonal, R's strict upper triangle above it, c the
    // normalisers and d R's diagonal (both sized by the caller). False when A is
    // singular; the factorization is still carried through.
    bool QR_Factor(nuVecX& c, nuVecX& d);
    void QR_Solve(nuVecX& x, const nuVecX& b, const nuVecX& c, const nuVecX& d) const;
    void QR_Inverse(nuMatX& inv, const nuVecX& c, const nuVecX& d) const;
    void QR_MultiplyFactors(nuMatX& m, const nuVecX& c, const nuVecX& d) const;
    void QR_UnpackFactors(nuMatX& Q, nuMatX& R, const nuVecX& c, const nuVecX& d) const;
    // On the explicit factors (this matrix is Q): solves Q·R·x = b, turns rows i, i + 1 of
    // R and columns i, i + 1 of Q by the rotation of (a, b) keeping Q·R, and updates both
    // factors as the LU updates do. The updates always succeed.
    void QR_SolveUnpacked(nuVecX& x, const nuVecX& b, const nuMatX& R) const;
    void QR_ApplyGivens(nuMatX& R, int i, float a, float b);
    bool QR_UpdateRankOne(nuMatX& R, const nuVecX& v, const nuVecX& w, float alpha);
    bool QR_UpdateRowColumn(nuMatX& R, const nuVecX& v, const nuVecX& w, int r);
    bool QR_UpdateIncrement(nuMatX& R, const nuVecX& v, const nuVecX& w);
    bool QR_UpdateDecrement(nuMatX& R, const nuVecX& v, const nuVecX& w, int r);

    // Singular value decomposition of an m × n matrix with m ≥ n in place: this matrix
    // becomes U (m × n), w the n singular values (non-negative, unsorted) and V (n × n).
    // False when m < n (nothing changed) or a value does not converge in 29 sweeps.
    // Values below the float epsilon count as zero in the solver, the pseudo-inverse
    // and the product.
    bool SVD_Factor(nuVecX& w, nuMatX& V);
    void SVD_Bidiagonalize(nuVecX& w, nuVecX& e, float& anorm);
    void SVD_AccumulateTransforms(const nuVecX& w, nuMatX& V, const nuVecX& e);
    void SVD_Solve(nuVecX& x, const nuVecX& b, const nuVecX& w, const nuMatX& V) const;
    // The pseudo-inverse, numColumns × numRows.
    void SVD_Inverse(nuMatX& inv, const nuVecX& w, const nuMatX& V) const;
    void SVD_MultiplyFactors(nuMatX& m, const nuVecX& w, const nuMatX& V) const;
    // √(a² + b²) without overflow or underflow of the squares.
    static float Hypot(float a, float b);

    // Eigen solvers: the matrix becomes its eigenvectors, one per column. The general
    // solver gives real and imaginary parts; a complex pair at j, j + 1 keeps the real
    // part of the eigenvector in column j and the imaginary part in column j + 1. It
    // fails for the zero matrix and for input it cannot converge on (not-a-number
    // elements). The symmetric solvers fail when the QL iteration does not converge.
    bool Eigen_Solve(nuVecX& realEigenValues, nuVecX& imaginaryEigenValues);
    bool Eigen_SolveSymmetric(nuVecX& eigenValues);
    // Reads only the diagonal and the first sub-diagonal.
    bool Eigen_SolveSymmetricTriDiagonal(nuVecX& eigenValues);
    // Sort the values, moving the eigenvector columns along; the first of equal values
    // stays first.
    void Eigen_SortIncreasing(nuVecX& eigenValues);
    void Eigen_SortDecreasing(nuVecX& eigenValues);
    // The steps of the solvers: tridiagonal reduction of a symmetric matrix (d the
    // diagonal, e the off-diagonal shifted down, this the transform); Hessenberg reduction
    // of H (this the transform); the QR iteration to real Schur form with the eigenvectors
    // into this matrix; the implicit QL iteration on a tridiagonal matrix with its
    // rotations applied to the columns of this matrix.
    void HouseholderReduction(nuVecX& d, nuVecX& e);
    void HessenbergReduction(nuMatX& H);
    bool HessenbergToRealSchur(nuMatX& H, nuVecX& realEigenValues, nuVecX& imaginaryEigenValues);
    bool ImplicitQL(nuVecX& d, nuVecX& e);
    // (cr + i·ci) = (xr + i·xi) / (yr + i·yi), scaled so that nothing overflows needlessly.
    static void ComplexDivision(float xr, float xi, float yr, float yi, float& cr, float& ci);

    // Text of the elements row after row, through nuStr::FloatArrayToString (valid until
    // four further calls); empty for an empty matrix.
    const char* ToString(int precision = 2) const;

    const float* ToFloatPtr() const { return mat; }
    float* ToFloatPtr() { return mat; }

    // Checks every inverse, factorization, update and eigen solver against an independent
    // computation on a fixed symmetric positive definite matrix; each disagreement is one
    // warning naming the operation. Prints nothing when everything agrees.
    static void Test();
    // Console command: runs Test and closes with a line saying how many checks failed.
    static void Test_f(const nuCmdArgs& args);

    // Resets the matrix scratch area, as an assignment does.
    static void ResetScratch() { scratchIndex = 0; }

private:
    int numRows;
    int numColumns;
    int alloced; // storage floats owned (a multiple of 4), or -1 for caller storage
    float* mat;  // 16-byte aligned

    bool InScratch() const;
    void FreeOwned();
    void ClearPadding();

    alignas(16) static float scratch[SCRATCH_FLOATS];
    static int scratchIndex;
};

// A matrix on working storage for the length of one call (the caller-supplied kind), on
// the stack for the sizes that fit. Holds every shape up to `capacity` elements.
class nuWorkMatX : public nuMatX {
public:
    nuWorkMatX(int rows, int columns, int capacity) : storage(VECX_STORAGE_COUNT(capacity)) {
        SetData(rows, columns, storage.Ptr());
    }
    nuWorkMatX(int rows, int columns) : nuWorkMatX(rows, columns, rows * columns) {}

    using nuMatX::operator=;
    nuWorkMatX& operator=(const nuWorkMatX& a) {
        nuMatX::operator=(a);
        return *this;
    }

private:
    nuWorkArray<float> storage;
};
