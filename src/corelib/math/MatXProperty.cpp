// Read-only property tests of the dynamic matrix within a caller's epsilon. A closeness
// test fails only on a difference greater than epsilon, so a difference that is not a
// number passes; a value that must exceed epsilon fails at epsilon. The definiteness
// tests eliminate on copies in working storage.

#include <cmath>

#include "corelib/math/MatX.h"

namespace {

// S = M + Mᵀ, which has the same quadratic form as M.
void SymmetricPart(const nuMatX& m, nuMatX& s) {
    const int n = m.GetNumRows();
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            s[i][j] = m[i][j] + m[j][i];
        }
    }
}

// Clears column i below the pivot S[i][i].
void EliminateBelow(nuMatX& s, int i) {
    const int n = s.GetNumRows();
    const float invPivot = 1.0f / s[i][i];
    for (int k = i + 1; k < n; k++) {
        const float f = s[k][i];
        s[k][i] = 0.0f;
        for (int j = i + 1; j < n; j++) {
            s[k][j] -= invPivot * f * s[i][j];
        }
    }
}

// Element (i, j) of M · M minus the identity's.
float SelfProductOffIdentity(const nuMatX& m, int i, int j) {
    const int n = m.GetNumRows();
    float s = m[i][0] * m[0][j] - (i == j ? 1.0f : 0.0f);
    for (int k = 1; k < n; k++) {
        s += m[i][k] * m[k][j];
    }
    return s;
}

} // namespace

bool nuMatX::IsIdentity(float epsilon) const {
    for (int i = 0; i < numRows; i++) {
        for (int j = 0; j < numColumns; j++) {
            if (std::fabs((*this)[i][j] - (i == j ? 1.0f : 0.0f)) > epsilon) {
                return false;
            }
        }
    }
    return true;
}

bool nuMatX::IsSymmetric(float epsilon) const {
    if (!IsSquare()) {
        return false;
    }
    for (int i = 0; i < numRows; i++) {
        for (int j = 0; j < numColumns; j++) {
            if (std::fabs((*this)[i][j] - (*this)[j][i]) > epsilon) {
                return false;
            }
        }
    }
    return true;
}

bool nuMatX::IsOffDiagonalAtMost(float epsilon) const {
    if (!IsSquare()) {
        return false;
    }
    for (int i = 0; i < numRows; i++) {
        for (int j = 0; j < numColumns; j++) {
            if (i != j && (*this)[i][j] > epsilon) {
                return false;
            }
        }
    }
    return true;
}

bool nuMatX::IsSelfInverse(float epsilon) const {
    if (!IsSquare()) {
        return false;
    }
    for (int i = 0; i < numRows; i++) {
        for (int j = 0; j < numColumns; j++) {
            if (std::fabs(SelfProductOffIdentity(*this, i, j)) > epsilon) {
                return false;
            }
        }
    }
    return true;
}

bool nuMatX::IsSelfInverseUnitColumns(float epsilon) const {
    if (!IsSquare()) {
        return false;
    }
    const int n = numRows;
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            if (std::fabs(SelfProductOffIdentity(*this, i, j)) > epsilon) {
                return false;
            }
        }
        float t = (*this)[0][i] * (*this)[0][i] - 1.0f;
        for (int k = 1; k < n; k++) {
            t += (*this)[k][i] * (*this)[k][i];
        }
        if (std::fabs(t) > epsilon) {
            return false;
        }
    }
    return true;
}

bool nuMatX::IsPositiveDefiniteRecursive(float epsilon) const {
    if (!IsSquare()) {
        return false;
    }
    const int n = numRows;
    if (n == 0) {
        return true;
    }
    const float pivot = (*this)[0][0];
    if (!(pivot > epsilon)) {
        return false;
    }
    if (n == 1) {
        return true;
    }

    nuWorkMatX s(n - 1, n - 1);
    for (int j = 1; j < n; j++) {
        for (int k = 1; k < n; k++) {
            s[j - 1][k - 1] = (*this)[j][k];
        }
    }
    if (!s.IsPositiveDefiniteRecursive(epsilon)) {
        return false;
    }
    // The Schur complement of the leading element.
    for (int j = 1; j < n; j++) {
        for (int k = 1; k < n; k++) {
            s[j - 1][k - 1] = (*this)[j][k] - ((*this)[j][0] / pivot) * (*this)[0][k];
        }
    }
    return s.IsPositiveDefiniteRecursive(epsilon);
}

bool nuMatX::IsPositiveDefinite(float epsilon) const {
    if (!IsSquare()) {
        return false;
    }
    const int n = numRows;
    nuWorkMatX s(n, n);
    SymmetricPart(*this, s);
    for (int i = 0; i < n; i++) {
        for (int k = i; k < n; k++) {
            if (!(s[k][k] > epsilon)) {
                return false;
            }
        }
        EliminateBelow(s, i);
    }
    return true;
}

bool nuMatX::IsPositiveSemiDefinite(float epsilon) const {
    if (!IsSquare()) {
        return false;
    }
    const int n = numRows;
    nuWorkMatX s(n, n);
    SymmetricPart(*this, s);
    for (int i = 0; i < n; i++) {
        for (int k = i; k < n; k++) {
            const float d = s[k][k];
            if (d < -epsilon) {
                return false;
            }
            if (d > epsilon) {
                continue;
            }
            // A diagonal element within epsilon of zero needs its row and column zero too.
            for (int j = 0; j < n; j++) {
                if (std::fabs(s[k][j]) > epsilon || std::fabs(s[j][k]) > epsilon) {
                    return false;
                }
            }
        }
        if (s[i][i] > epsilon) {
            EliminateBelow(s, i);
        }
    }
    return true;
}

bool nuMatX::IsSymmetricPositiveDefinite(float epsilon) const {
    if (!IsSymmetric(epsilon)) {
        return false;
    }
    nuWorkMatX copy(numRows, numColumns);
    copy = *this;
    return copy.Cholesky_Factor();
}

bool nuMatX::IsSymmetricPositiveSemiDefinite(float epsilon) const {
    return IsSymmetric(epsilon) && IsPositiveSemiDefinite(epsilon);
}
