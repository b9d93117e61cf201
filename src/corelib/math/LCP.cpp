// The bounded LCP solvers' shared part: the console variable, the factories and the
// pivoting loop that both factorizations plug into. Variables are pivoted in one at a
// time; each step moves the current force in the direction that drives its acceleration
// toward 0 until it, a clamped force or another acceleration meets a limit, and the
// clamped set changes by one variable.

#include "corelib/math/LCP.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "corelib/Lib.h"
#include "corelib/simd/SIMD.h"
#include "engine/CVar.h"

nuCVar lcp_showFailures("lcp_showFailures", "0", CVAR_BOOL | CVAR_SYSTEM, "show LCP solver failures");

namespace {

constexpr float LCP_BOUND_EPSILON = 1e-5f;       // a bound this close to 0 counts as 0
constexpr float LCP_ACCEL_EPSILON = 1e-5f;       // an acceleration this close to 0 counts as 0
constexpr float LCP_DELTA_ACCEL_EPSILON = 1e-9f; // smaller changes do not limit a step
constexpr float LCP_DELTA_FORCE_EPSILON = 1e-9f;
constexpr float LCP_INFINITY = nuLCP::INFINITY_BOUND;
constexpr int LCP_DEFAULT_MAX_ITERATIONS = 32;

// Working storage grows with n times the matrix's column count. Up to this size it comes
// from the stack of the solve; a problem beyond it would risk the thread's stack, so it
// takes one block from the engine heap instead.
constexpr size_t LCP_MAX_STACK_SCRATCH = 1024 * 1024;

constexpr size_t Align16(size_t bytes) {
    return (bytes + 15) & ~static_cast<size_t>(15);
}

// Hands out consecutive 16-byte aligned pieces of one block.
class ScratchCarver {
public:
    explicit ScratchCarver(char* block) : next(block) {}

    template <typename T>
    T* Take(size_t count) {
        T* piece = reinterpret_cast<T*>(next);
        next += Bytes<T>(count);
        return piece;
    }
    template <typename T>
    static size_t Bytes(size_t count) {
        return Align16(count * sizeof(T));
    }

private:
    char* next;
};

// Vector storage: the element count rounded up to whole blocks of four.
size_t VectorFloats(int n) {
    return static_cast<size_t>(VECX_STORAGE_COUNT(n));
}

} // namespace

//
// nuLCP
//

nuLCP::~nuLCP() = default;

nuLCP* nuLCP::CreateSquare() {
    nuLCP* lcp = new nuLCP_Square;
    lcp->SetMaxIterations(LCP_DEFAULT_MAX_ITERATIONS);
    return lcp;
}

nuLCP* nuLCP::CreateSymmetric() {
    nuLCP* lcp = new nuLCP_Symmetric;
    lcp->SetMaxIterations(LCP_DEFAULT_MAX_ITERATIONS);
    return lcp;
}

void nuLCP::SetMaxIterations(int max) {
    iterationLimit = max;
}

int nuLCP::GetMaxIterations() const {
    return iterationLimit;
}

//
// nuLCP_Pivoting
//

int nuLCP_Pivoting::ExtraScratchFloats(int) const {
    return 0;
}

void nuLCP_Pivoting::TakeScratch(float*, int) {}

// The pieces that SolveWithScratch carves, in its order: nine vectors (f, a, b, lo, hi,
// forceOffset, the two deltas, diagonal), the clamped matrix, the four update vectors,
// the derived solver's floats, then the row pointers and the integer arrays.
size_t nuLCP_Pivoting::ScratchBytes(int n, int columns, int extraFloats, bool boxed) {
    if (n <= 0) {
        return 0;
    }
    const size_t vector = ScratchCarver::Bytes<float>(VectorFloats(n));
    size_t bytes = 9 * vector;                                                            // f .. diagonal
    bytes += ScratchCarver::Bytes<float>(VectorFloats(n) * static_cast<size_t>(columns)); // clamped
    bytes += 4 * vector;                                                                  // updates
    bytes += ScratchCarver::Bytes<float>(static_cast<size_t>(extraFloats));
    bytes += ScratchCarver::Bytes<float*>(static_cast<size_t>(n));
    bytes += 2 * ScratchCarver::Bytes<int>(static_cast<size_t>(n));
    if (boxed) {
        bytes += ScratchCarver::Bytes<int>(static_cast<size_t>(n));
    }
    return bytes;
}

bool nuLCP_Pivoting::Solve(const nuMatX& M, nuVecX& x, const nuVecX& rhs, const nuVecX& lower,
                           const nuVecX& upper, const int* boxIndex) {
    const int n = M.GetNumRows();
    const size_t bytes = ScratchBytes(n, M.GetNumColumns(), ExtraScratchFloats(n), boxIndex != nullptr);
    if (bytes <= LCP_MAX_STACK_SCRATCH) {
        // The alignment is given in bits.
        char* scratch = static_cast<char*>(__builtin_alloca_with_align(bytes > 0 ? bytes : 16, 128));
        return SolveWithScratch(scratch, M, x, rhs, lower, upper, boxIndex);
    }
    char* scratch = static_cast<char*>(Mem_Alloc16(bytes, TAG_MATH));
    const bool result = SolveWithScratch(scratch, M, x, rhs, lower, upper, boxIndex);
    Mem_Free16(scratch);
    return result;
}

bool nuLCP_Pivoting::SolveWithScratch(char* scratch, const nuMatX& M, nuVecX& x, const nuVecX& rhs,
                                      const nuVecX& lower, const nuVecX& upper, const int* boxIndex) {
    const int n = M.GetNumRows();
    const int columns = M.GetNumColumns();

    // Working state on the scratch block; the matrix is only viewed.
    ScratchCarver carve(scratch);
    f.SetData(n, carve.Take<float>(VectorFloats(n)));
    a.SetData(n, carve.Take<float>(VectorFloats(n)));
    b.SetData(n, carve.Take<float>(VectorFloats(n)));
    lo.SetData(n, carve.Take<float>(VectorFloats(n)));
    hi.SetData(n, carve.Take<float>(VectorFloats(n)));
    forceOffset.SetData(n, carve.Take<float>(VectorFloats(n)));
    forceDelta.SetData(n, carve.Take<float>(VectorFloats(n)));
    accelDelta.SetData(n, carve.Take<float>(VectorFloats(n)));
    diagonal.SetData(n, carve.Take<float>(VectorFloats(n)));
    clamped.SetData(n, columns, carve.Take<float>(VectorFloats(n) * static_cast<size_t>(columns)));
    updateStride = static_cast<int>(VectorFloats(n));
    updateScratch = carve.Take<float>(4 * VectorFloats(n));
    const int extraFloats = ExtraScratchFloats(n);
    TakeScratch(carve.Take<float>(static_cast<size_t>(extraFloats)), n);
    rowPointers = carve.Take<float*>(static_cast<size_t>(n));
    side = carve.Take<int>(static_cast<size_t>(n));
    permuted = carve.Take<int>(static_cast<size_t>(n));
    boundIndex = boxIndex != nullptr ? carve.Take<int>(static_cast<size_t>(n)) : nullptr;

    m.SetData(n, columns, const_cast<float*>(M.ToFloatPtr()));
    f.Zero();
    a.Zero();
    // Not needed by a sound solve, but a failed factorization update leaves entries unset
    // that later steps read: zeros keep every solve reproducible.
    forceDelta.Zero();
    accelDelta.Zero();
    diagonal.Zero();
    currentSIMD->VecX_Copy(b.ToFloatPtr(), rhs.ToFloatPtr(), n);
    currentSIMD->VecX_Copy(lo.ToFloatPtr(), lower.ToFloatPtr(), n);
    currentSIMD->VecX_Copy(hi.ToFloatPtr(), upper.ToFloatPtr(), n);
    for (int i = 0; i < n; i++) {
        rowPointers[i] = m[i];
        permuted[i] = i;
        side[i] = 0;
    }
    if (boundIndex != nullptr) {
        std::memcpy(boundIndex, boxIndex, static_cast<size_t>(n) * sizeof(int));
    }

    // The pivoting starts every force at 0, which must lie within its bounds. A variable
    // whose bounds exclude 0 (and that has no box, whose scaled bounds always hold 0)
    // is solved for its distance from the nearer bound instead: f = f' + offset, with b
    // moved by M·offset and the bounds by the offset.
    forceOffset.Zero();
    for (int i = 0; i < n; i++) {
        if (boundIndex != nullptr && boundIndex[i] >= 0) {
            continue;
        }
        const float offset = lo[i] > 0.0f ? lo[i] : (hi[i] < 0.0f ? hi[i] : 0.0f);
        if (offset == 0.0f) {
            continue;
        }
        forceOffset[i] = offset;
        for (int j = 0; j < n; j++) {
            b[j] -= rowPointers[j][i] * offset;
        }
        if (lo[i] != -LCP_INFINITY) {
            lo[i] -= offset;
        }
        if (hi[i] != LCP_INFINITY) {
            hi[i] -= offset;
        }
    }

    // Unbounded variables first.
    unboundedCount = 0;
    for (int i = 0; i < n; i++) {
        if (lo[i] == -LCP_INFINITY && hi[i] == LCP_INFINITY) {
            if (unboundedCount != i) {
                Swap(unboundedCount, i);
            }
            unboundedCount++;
        }
    }

    // Box-indexed variables last, so that the forces they scale by are solved before them.
    int boxStart = n;
    if (boundIndex != nullptr) {
        for (int i = n - 1; i >= unboundedCount; i--) {
            if (boundIndex[i] >= 0) {
                boxStart--;
                if (boxStart != i) {
                    Swap(boxStart, i);
                }
            }
        }
    }

    clampedCount = unboundedCount;

    // The unbounded variables are always clamped: solve them together.
    if (unboundedCount > 0) {
        if (!FactorClamped()) {
            nuLib::Printf("%s::Solve: unbounded factorization failed\n", SolverName());
            // The caller's matrix is handed back as it came, even on failure.
            RestoreColumns();
            return false;
        }
        SolveClamped(f.ToFloatPtr(), b.ToFloatPtr());
        if (unboundedCount == n) {
            x = f;
            return true;
        }
    }

    int ignored = 0;
    bool failed = false;
    int i = unboundedCount;
    for (; i < n; i++) {
        BeginVariable();

        if (i == boxStart) {
            // The forces solved so far go to x, where the box scaling reads them.
            for (int j = 0; j < boxStart; j++) {
                x[permuted[j]] = f[j] + forceOffset[j];
            }
            for (int j = boxStart; j < n; j++) {
                const float s = x[boundIndex[j]];
                if (lo[j] != -LCP_INFINITY) {
                    lo[j] = -std::fabs(lo[j] * s);
                }
                if (hi[j] != LCP_INFINITY) {
                    hi[j] = std::fabs(hi[j] * s);
                }
            }
        }

        currentSIMD->Dot(a[i], rowPointers[i], f.ToFloatPtr(), i);
        a[i] -= b[i];

        if (lo[i] >= -LCP_BOUND_EPSILON && a[i] >= -LCP_ACCEL_EPSILON) {
            side[i] = -1;
            continue;
        }
        if (hi[i] <= LCP_BOUND_EPSILON && a[i] <= LCP_ACCEL_EPSILON) {
            side[i] = 1;
            continue;
        }
        if (std::fabs(a[i]) <= LCP_ACCEL_EPSILON) {
            side[i] = 0;
            AddClamped(i, false);
            continue;
        }

        int iteration = 0;
        for (; iteration < iterationLimit; iteration++) {
            const float dir = a[i] <= 0.0f ? 1.0f : -1.0f;
            CalcForceDelta(i, dir);
            CalcAccelDelta(i);
            float maxStep;
            int limit;
            int limitSide;
            GetMaxStep(i, dir, maxStep, limit, limitSide);

            if (maxStep <= 0.0f) {
                // No progress is possible: leave the variable out.
                lo[i] = 0.0f;
                hi[i] = 0.0f;
                f[i] = 0.0f;
                side[i] = -1;
                ignored++;
                break;
            }

            ChangeForce(i, maxStep);
            ChangeAccel(i, maxStep);

            side[limit] = limitSide;
            if (limitSide == 0) {
                a[limit] = 0.0f;
                AddClamped(limit, limit == i);
            } else if (limitSide == -1) {
                f[limit] = lo[limit];
                if (limit != i) {
                    RemoveClamped(limit);
                }
            } else {
                f[limit] = hi[limit];
                if (limit != i) {
                    RemoveClamped(limit);
                }
            }
            if (limit == i) {
                break;
            }
        }
        if (iteration >= iterationLimit) {
            failed = true;
            break;
        }
    }

    const bool showFailures = lcp_showFailures.GetBool();
    if (ignored > 0 && showFailures) {
        nuLib::Printf("%s::Solve: %d of %d bounded variables ignored\n", SolverName(), ignored,
                      n - unboundedCount);
    }
    if (failed) {
        if (showFailures) {
            nuLib::Printf("%s::Solve: max iterations %d (%d of %d bounded variables ignored)\n", SolverName(),
                          iterationLimit, n - i, n - unboundedCount);
        }
        for (int j = i; j < n; j++) {
            f[j] = 0.0f;
        }
    }

    for (int k = 0; k < n; k++) {
        x[permuted[k]] = f[k] + forceOffset[k];
    }

    RestoreColumns();
    return true;
}

// Puts the caller's columns back in order; its rows never moved, only the row pointers
// did. Leaves `permuted` the identity.
void nuLCP_Pivoting::RestoreColumns() {
    const int n = m.GetNumRows();
    for (int col = 0; col < n; col++) {
        int j = 0;
        while (permuted[j] != col) {
            j++;
        }
        if (j != col) {
            m.SwapColumns(col, j);
            std::swap(permuted[col], permuted[j]);
        }
    }
}

void nuLCP_Pivoting::Swap(int i, int j) {
    if (i == j) {
        return;
    }
    std::swap(rowPointers[i], rowPointers[j]);
    m.SwapColumns(i, j);
    b.SwapElements(i, j);
    lo.SwapElements(i, j);
    hi.SwapElements(i, j);
    a.SwapElements(i, j);
    f.SwapElements(i, j);
    forceOffset.SwapElements(i, j);
    if (boundIndex != nullptr) {
        std::swap(boundIndex[i], boundIndex[j]);
    }
    std::swap(side[i], side[j]);
    std::swap(permuted[i], permuted[j]);
}

void nuLCP_Pivoting::CalcAccelDelta(int d) {
    const float* delta = forceDelta.ToFloatPtr();
    for (int j = clampedCount; j <= d; j++) {
        float dot;
        currentSIMD->Dot(dot, rowPointers[j], delta, clampedCount);
        accelDelta[j] = dot + rowPointers[j][d] * delta[d];
    }
}

void nuLCP_Pivoting::ChangeForce(int d, float step) {
    currentSIMD->MulAdd(f.ToFloatPtr(), step, forceDelta.ToFloatPtr(), clampedCount);
    f[d] += step * forceDelta[d];
}

void nuLCP_Pivoting::ChangeAccel(int d, float step) {
    currentSIMD->MulAdd(a.ToFloatPtr() + clampedCount, step, accelDelta.ToFloatPtr() + clampedCount,
                        d - clampedCount + 1);
}

// The largest step of variable d in direction dir before something meets a limit, the
// position of what does (limit) and how (limitSide: -1 at lo, +1 at hi, 0 its
// acceleration reaches 0). Strict comparisons: on ties the earliest candidate wins.
void nuLCP_Pivoting::GetMaxStep(int d, float dir, float& maxStep, int& limit, int& limitSide) const {
    // The current variable's acceleration reaching 0.
    maxStep = std::fabs(accelDelta[d]) > LCP_DELTA_ACCEL_EPSILON ? -a[d] / accelDelta[d] : 0.0f;
    limit = d;
    limitSide = 0;

    // The current variable's own bound.
    if (dir < 0.0f) {
        if (lo[d] != -LCP_INFINITY) {
            const float s = (lo[d] - f[d]) / dir;
            if (s < maxStep) {
                maxStep = s;
                limitSide = -1;
            }
        }
    } else if (hi[d] != LCP_INFINITY) {
        const float s = (hi[d] - f[d]) / dir;
        if (s < maxStep) {
            maxStep = s;
            limitSide = 1;
        }
    }

    // Clamped bounded forces reaching a bound.
    for (int k = unboundedCount; k < clampedCount; k++) {
        float s;
        int candidateSide;
        if (forceDelta[k] < -LCP_DELTA_FORCE_EPSILON && lo[k] != -LCP_INFINITY) {
            s = (lo[k] - f[k]) / forceDelta[k];
            candidateSide = -1;
        } else if (forceDelta[k] > LCP_DELTA_FORCE_EPSILON && hi[k] != LCP_INFINITY) {
            s = (hi[k] - f[k]) / forceDelta[k];
            candidateSide = 1;
        } else {
            continue;
        }
        if (s < maxStep) {
            maxStep = s;
            limit = k;
            limitSide = candidateSide;
        }
    }

    // Forces at a bound whose acceleration is driven to 0.
    for (int k = clampedCount; k < d; k++) {
        if (side[k] == -1) {
            if (accelDelta[k] >= -LCP_DELTA_ACCEL_EPSILON) {
                continue;
            }
        } else if (side[k] == 1) {
            if (accelDelta[k] <= LCP_DELTA_ACCEL_EPSILON) {
                continue;
            }
        } else {
            continue;
        }
        // No room for a force between the bounds.
        if (lo[k] >= -LCP_BOUND_EPSILON && hi[k] <= LCP_BOUND_EPSILON) {
            continue;
        }
        const float s = -a[k] / accelDelta[k];
        if (s < maxStep) {
            maxStep = s;
            limit = k;
            limitSide = 0;
        }
    }
}
