#pragma once
// Bounded linear complementarity solvers, the constraint-force solvers of the
// articulated-figure physics. Given M, b and per-variable bounds they find forces f with
// lo <= f <= hi such that, for a = M·f − b, every variable satisfies one of
//   f = lo and a >= 0,   f = hi and a <= 0,   lo < f < hi and a = 0
// (within 1e-5). A bound of exactly −1e30 or +1e30 is no bound on that side; a variable
// without either bound always ends with a = 0. A box-indexed variable i has its bounds
// scaled by the solved force s of variable boundIndex[i]: −|lo·s| and |hi·s|.
//
// Both solvers pivot one variable at a time (Dantzig's method for the boxed problem),
// keeping a factorization of the clamped sub-matrix up to date instead of refactoring:
// nuLCP_Square an LU factorization for any non-singular matrix, nuLCP_Symmetric an
// L·D·Lᵀ factorization for symmetric ones. A solve works on the caller's matrix through
// row pointers, swapping its columns in place and restoring them, and takes all its
// working storage from the stack: it allocates nothing.
//
// A solver holds the working state of one solve; use each object from one thread at a
// time. Sizes are preconditions, not tested: x, b, lo and hi have as many elements as M
// has rows, and boundIndex (when given) as many entries, each below that count;
// lo <= hi everywhere.

#include <cstddef>

#include "corelib/math/MatX.h"
#include "corelib/math/VecX.h"

class nuCVar;

// "lcp_showFailures": print the solvers' reports of ignored and unsolved variables.
extern nuCVar lcp_showFailures;

class nuLCP {
public:
    // The bound value that means "no bound".
    static constexpr float INFINITY_BOUND = 1e30f;

    // New solvers allow 32 pivoting steps per variable. The caller owns the object.
    static nuLCP* CreateSquare();
    static nuLCP* CreateSymmetric();

    nuLCP() = default;
    virtual ~nuLCP();

    nuLCP(const nuLCP&) = delete;
    nuLCP& operator=(const nuLCP&) = delete;

    // Solves the problem above into x, in the caller's order. M has n rows and n columns
    // (or n rounded up to a multiple of 4, the extra columns taking no part); it is only
    // borrowed: its columns move during the solve and are back in place when it returns.
    // boundIndex may be null; a negative entry means no box. A variable named by
    // a box index must not itself be box-indexed.
    // False only when the block of unbounded variables is singular (x untouched, M
    // restored). A variable that runs out of iterations leaves it
    // and every later variable at force 0; the result is still true.
    virtual bool Solve(const nuMatX& M, nuVecX& x, const nuVecX& b, const nuVecX& lo, const nuVecX& hi,
                       const int* boundIndex) = 0;
    // The most pivoting steps spent on one variable; not range-checked.
    virtual void SetMaxIterations(int max);
    virtual int GetMaxIterations() const;

protected:
    int iterationLimit = 0;
};

// The pivoting loop both solvers share, with the state of one solve. Between solves the
// members point at stack storage that no longer exists; nothing reads them then. The
// factorization of the clamped block is the derived solver's.
class nuLCP_Pivoting : public nuLCP {
public:
    bool Solve(const nuMatX& M, nuVecX& x, const nuVecX& rhs, const nuVecX& lower, const nuVecX& upper,
               const int* boxIndex) final;

protected:
    // Clamped-block operations of the derived solver. AddClamped makes position r (r >=
    // clampedCount) the next clamped variable; with useSolveCache the last SolveClamped
    // had row r as its right-hand side and may be reused. RemoveClamped takes position r
    // (r < clampedCount) out of the clamped set.
    virtual bool FactorClamped() = 0;
    virtual void SolveClamped(float* x, const float* rhs) = 0;
    virtual void AddClamped(int r, bool useSolveCache) = 0;
    virtual void RemoveClamped(int r) = 0;
    // forceDelta for a unit step of variable d in direction dir, the clamped forces
    // moving so that their accelerations stay 0.
    virtual void CalcForceDelta(int d, float dir) = 0;
    // Called before each variable is pivoted in.
    virtual void BeginVariable() {}
    // Floats of stack storage the derived solver needs beyond the shared state, for a
    // problem of n variables; handed to TakeScratch, 16-byte aligned, during each solve.
    virtual int ExtraScratchFloats(int n) const;
    virtual void TakeScratch(float* extra, int n);
    // "nuLCP_Square" or "nuLCP_Symmetric", for the reports.
    virtual const char* SolverName() const = 0;

    // Exchanges the variables at positions i and j: row pointers, matrix columns and
    // every permuted array (not the deltas).
    void Swap(int i, int j);
    // Four stack vectors of n floats for the factorization updates.
    float* UpdateScratch(int which) { return updateScratch + which * updateStride; }

    nuMatX m;                      // view of the caller's matrix
    nuVecX b;                      // right-hand side, permuted
    nuVecX lo, hi;                 // bounds, permuted, rescaled for box-indexed variables
    nuVecX f;                      // forces, permuted
    nuVecX a;                      // accelerations M·f − b, permuted
    nuVecX forceOffset;            // what f counts from: 0 unless the bounds exclude 0
    nuVecX forceDelta;             // change of the forces per unit step of this pivoting step
    nuVecX accelDelta;             // change of the accelerations, the same
    nuMatX clamped;                // factors of the clamped block (leading clampedCount²)
    nuVecX diagonal;               // reciprocals of the factors' diagonal
    int unboundedCount = 0;        // positions 0 .. unboundedCount-1
    int clampedCount = 0;          // positions 0 .. clampedCount-1, the unbounded ones included
    float** rowPointers = nullptr; // row i of the permuted matrix M'
    int* boundIndex = nullptr;     // the caller's box indices, permuted; null when none
    int* side = nullptr;           // -1 at lo, +1 at hi, 0 clamped
    int* permuted = nullptr;       // the caller's index of the variable at each position

private:
    // The solve proper, on the scratch block that Solve took from its stack.
    bool SolveWithScratch(char* scratch, const nuMatX& M, nuVecX& x, const nuVecX& rhs, const nuVecX& lower,
                          const nuVecX& upper, const int* boxIndex);
    static size_t ScratchBytes(int n, int columns, int extraFloats, bool boxed);

    void RestoreColumns();
    void CalcAccelDelta(int d);
    void ChangeForce(int d, float step);
    void ChangeAccel(int d, float step);
    void GetMaxStep(int d, float dir, float& maxStep, int& limit, int& limitSide) const;

    float* updateScratch = nullptr;
    int updateStride = 0;
};

// Any non-singular matrix: LU factors of the clamped block (L with unit diagonal below,
// U on and above the diagonal), grown by a row and column per added variable and
// corrected by a rank-2 update per removed one.
class nuLCP_Square : public nuLCP_Pivoting {
protected:
    bool FactorClamped() override;
    void SolveClamped(float* x, const float* rhs) override;
    void AddClamped(int r, bool useSolveCache) override;
    void RemoveClamped(int r) override;
    void CalcForceDelta(int d, float dir) override;
    const char* SolverName() const override { return "nuLCP_Square"; }
};

// Symmetric matrices: L·D·Lᵀ factors of the clamped block through the SIMD processor's
// triangular kernels. The forward solve of the current variable's row is cached between
// its pivoting steps: only the rows of L that changed since are solved again.
class nuLCP_Symmetric : public nuLCP_Pivoting {
protected:
    bool FactorClamped() override;
    void SolveClamped(float* x, const float* rhs) override;
    void AddClamped(int r, bool useSolveCache) override;
    void RemoveClamped(int r) override;
    void CalcForceDelta(int d, float dir) override;
    void BeginVariable() override { firstChangedClamped = 0; }
    int ExtraScratchFloats(int n) const override;
    void TakeScratch(float* extra, int n) override;
    const char* SolverName() const override { return "nuLCP_Symmetric"; }

private:
    nuVecX lowerSolveCache;      // L⁻¹ times the last right-hand side
    nuVecX scaledSolveCache;     // lowerSolveCache / D, element by element
    int firstChangedClamped = 0; // first row of L changed since the last SolveClamped
};
