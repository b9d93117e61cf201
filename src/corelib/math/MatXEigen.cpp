// Eigenvalues and eigenvectors of a square dynamic matrix, all in single precision. A
// general real matrix goes through Hessenberg reduction and the shifted double-step QR
// iteration to real Schur form with back-substitution; a symmetric one through
// Householder reduction to tridiagonal form and the implicit QL iteration, which also
// serves tridiagonal input directly. The matrix becomes its eigenvectors, one per column.

#include <algorithm>
#include <cmath>

#include "corelib/math/MatX.h"
#include "corelib/simd/SIMD.h"

namespace {

// Tolerance of the general solver: deliberately far below the float epsilon, so that a
// sub-diagonal element counts as negligible only when it is tiny beside its neighbours.
constexpr float EIGEN_EPSILON = 2e-16f;

// The QL iteration gives up on an eigenvalue after this many sweeps.
constexpr int QL_MAX_SWEEPS = 32;

// The QR iteration shifts exceptionally at 10 and 30 iterations on one eigenvalue; input
// that still has not converged far beyond that (values that are not numbers) is given up.
int MaxSchurIterations(int n) {
    return 30 * std::max(10, n);
}

} // namespace

void nuMatX::ComplexDivision(float xr, float xi, float yr, float yi, float& cr, float& ci) {
    if (std::fabs(yr) > std::fabs(yi)) {
        const float t = yi / yr;
        const float den = yr + t * yi;
        cr = (xr + t * xi) / den;
        ci = (xi - t * xr) / den;
    } else {
        const float t = yr / yi;
        const float den = yi + t * yr;
        cr = (t * xr + xi) / den;
        ci = (t * xi - xr) / den;
    }
}

bool nuMatX::Eigen_Solve(nuVecX& realEigenValues, nuVecX& imaginaryEigenValues) {
    const int n = numRows;
    realEigenValues.SetSize(n);
    imaginaryEigenValues.SetSize(n);
    nuMatX H;
    H = *this;
    HessenbergReduction(H);
    return HessenbergToRealSchur(H, realEigenValues, imaginaryEigenValues);
}

bool nuMatX::Eigen_SolveSymmetric(nuVecX& eigenValues) {
    const int n = numRows;
    eigenValues.SetSize(n);
    nuWorkVecX e(n);
    HouseholderReduction(eigenValues, e);
    return ImplicitQL(eigenValues, e);
}

bool nuMatX::Eigen_SolveSymmetricTriDiagonal(nuVecX& eigenValues) {
    const int n = numRows;
    nuWorkVecX e(n);
    eigenValues.SetSize(n);
    if (n == 0) {
        return true;
    }
    for (int k = 0; k < n - 1; k++) {
        eigenValues[k] = (*this)[k][k];
        e[k] = (*this)[k + 1][k];
    }
    eigenValues[n - 1] = (*this)[n - 1][n - 1];
    e[n - 1] = 0.0f;
    Identity();
    return ImplicitQL(eigenValues, e);
}

void nuMatX::Eigen_SortIncreasing(nuVecX& eigenValues) {
    const int n = numRows;
    for (int i = 0; i < n - 1; i++) {
        int k = i;
        for (int j = i + 1; j < n; j++) {
            if (eigenValues[j] < eigenValues[k]) {
                k = j;
            }
        }
        if (k != i) {
            std::swap(eigenValues[i], eigenValues[k]);
            SwapColumns(i, k);
        }
    }
}

void nuMatX::Eigen_SortDecreasing(nuVecX& eigenValues) {
    const int n = numRows;
    for (int i = 0; i < n - 1; i++) {
        int k = i;
        for (int j = i + 1; j < n; j++) {
            if (eigenValues[j] > eigenValues[k]) {
                k = j;
            }
        }
        if (k != i) {
            std::swap(eigenValues[i], eigenValues[k]);
            SwapColumns(i, k);
        }
    }
}

void nuMatX::HouseholderReduction(nuVecX& d, nuVecX& e) {
    const int n = numRows;
    nuMatX& a = *this;
    d.SetSize(n);
    e.SetSize(n);
    if (n == 0) {
        return;
    }

    for (int i = n - 1; i > 0; i--) {
        const int l = i - 1;
        float h = 0.0f;
        if (l > 0) {
            float scale = 0.0f;
            for (int k = 0; k <= l; k++) {
                scale += std::fabs(a[i][k]);
            }
            if (scale == 0.0f) {
                e[i] = a[i][l];
            } else {
                float g = 1.0f / scale;
                for (int k = 0; k <= l; k++) {
                    a[i][k] *= g;
                    h += a[i][k] * a[i][k];
                }
                float f = a[i][l];
                g = f > 0.0f ? -std::sqrt(h) : std::sqrt(h);
                e[i] = scale * g;
                h -= f * g;
                a[i][l] = f - g;
                const float invH = 1.0f / h;
                f = 0.0f;
                for (int j = 0; j <= l; j++) {
                    a[j][i] = a[i][j] * invH;
                    g = 0.0f;
                    for (int k = 0; k <= j; k++) {
                        g += a[j][k] * a[i][k];
                    }
                    for (int k = j + 1; k <= l; k++) {
                        g += a[k][j] * a[i][k];
                    }
                    e[j] = g * invH;
                    f += a[i][j] * e[j];
                }
                const float half = f * 0.5f * invH;
                for (int j = 0; j <= l; j++) {
                    f = a[i][j];
                    g = e[j] - half * f;
                    e[j] = g;
                    for (int k = 0; k <= j; k++) {
                        a[j][k] -= g * a[i][k] + f * e[k];
                    }
                }
            }
        } else {
            e[i] = a[i][l];
        }
        d[i] = h;
    }
    d[0] = 0.0f;
    e[0] = 0.0f;

    // Accumulate the transforms.
    for (int i = 0; i < n; i++) {
        const int l = i - 1;
        if (d[i] != 0.0f) {
            for (int j = 0; j <= l; j++) {
                float g = 0.0f;
                for (int k = 0; k <= l; k++) {
                    g += a[i][k] * a[k][j];
                }
                for (int k = 0; k <= l; k++) {
                    a[k][j] -= g * a[k][i];
                }
            }
        }
        d[i] = a[i][i];
        a[i][i] = 1.0f;
        for (int j = 0; j <= l; j++) {
            a[j][i] = 0.0f;
            a[i][j] = 0.0f;
        }
    }

    // e[k] couples k and k + 1, as the QL iteration expects.
    for (int i = 1; i < n; i++) {
        e[i - 1] = e[i];
    }
    e[n - 1] = 0.0f;
}

bool nuMatX::ImplicitQL(nuVecX& d, nuVecX& e) {
    const int n = numRows;
    nuMatX& z = *this;
    for (int l = 0; l < n; l++) {
        int sweeps = 0;
        for (;;) {
            // The first m from l on where the matrix splits: e[m] adds nothing to its
            // neighbours on the diagonal.
            int m = l;
            for (; m < n - 1; m++) {
                const float dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
                if (std::fabs(e[m]) + dd == dd) {
                    break;
                }
            }
            if (m == l) {
                break;
            }

            float g = (d[l + 1] - d[l]) / (2.0f * e[l]);
            float r = std::sqrt(g * g + 1.0f);
            g = d[m] - d[l] + e[l] / (g < 0.0f ? g - r : g + r);
            float s = 1.0f;
            float c = 1.0f;
            float p = 0.0f;
            for (int i = m - 1; i >= l; i--) {
                float f = s * e[i];
                const float b = c * e[i];
                if (std::fabs(f) >= std::fabs(g)) {
                    c = g / f;
                    r = std::sqrt(c * c + 1.0f);
                    e[i + 1] = f * r;
                    s = 1.0f / r;
                    c *= s;
                } else {
                    s = f / g;
                    r = std::sqrt(s * s + 1.0f);
                    e[i + 1] = g * r;
                    c = 1.0f / r;
                    s *= c;
                }
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2.0f * c * b;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - b;
                for (int k = 0; k < n; k++) {
                    f = z[k][i + 1];
                    z[k][i + 1] = s * z[k][i] + c * f;
                    z[k][i] = c * z[k][i] - s * f;
                }
            }
            d[l] -= p;
            e[l] = g;
            e[m] = 0.0f;
            if (++sweeps == QL_MAX_SWEEPS) {
                return false;
            }
        }
    }
    return true;
}

void nuMatX::HessenbergReduction(nuMatX& H) {
    const int n = numRows;
    const int high = n - 1;
    nuMatX& V = *this;
    nuWorkVecX ort(n);
    currentSIMD->VecX_Zero(ort.ToFloatPtr(), n);

    for (int m = 1; m <= high - 1; m++) {
        float scale = 0.0f;
        for (int i = m; i <= high; i++) {
            scale += std::fabs(H[i][m - 1]);
        }
        // A scale that is not a number goes on like any other that is not zero.
        if (scale == 0.0f) {
            continue;
        }
        float h = 0.0f;
        for (int i = high; i >= m; i--) {
            ort[i] = H[i][m - 1] / scale;
            h += ort[i] * ort[i];
        }
        float g = std::sqrt(h);
        if (ort[m] > 0.0f) {
            g = -g;
        }
        h -= ort[m] * g;
        ort[m] -= g;

        for (int j = m; j < n; j++) {
            float f = 0.0f;
            for (int i = high; i >= m; i--) {
                f += ort[i] * H[i][j];
            }
            f /= h;
            for (int i = m; i <= high; i++) {
                H[i][j] -= f * ort[i];
            }
        }
        for (int i = 0; i <= high; i++) {
            float f = 0.0f;
            for (int j = high; j >= m; j--) {
                f += ort[j] * H[i][j];
            }
            f /= h;
            for (int j = m; j <= high; j++) {
                H[i][j] -= f * ort[j];
            }
        }
        ort[m] = scale * ort[m];
        H[m][m - 1] = scale * g;
    }

    V.Identity();
    for (int m = high - 1; m >= 1; m--) {
        if (H[m][m - 1] == 0.0f) {
            continue;
        }
        for (int i = m + 1; i <= high; i++) {
            ort[i] = H[i][m - 1];
        }
        for (int j = m; j <= high; j++) {
            float g = 0.0f;
            for (int i = m; i <= high; i++) {
                g += ort[i] * V[i][j];
            }
            g = (g / ort[m]) / H[m][m - 1];
            for (int i = m; i <= high; i++) {
                V[i][j] += g * ort[i];
            }
        }
    }
}

bool nuMatX::HessenbergToRealSchur(nuMatX& H, nuVecX& d, nuVecX& e) {
    const int nn = numRows;
    nuMatX& V = *this;
    const float eps = EIGEN_EPSILON;
    float exshift = 0.0f;
    float p = 0.0f, q = 0.0f, r = 0.0f, s = 0.0f, z = 0.0f;
    float t = 0.0f, w = 0.0f, x = 0.0f, y = 0.0f;

    currentSIMD->VecX_Zero(d.ToFloatPtr(), nn);
    currentSIMD->VecX_Zero(e.ToFloatPtr(), nn);

    float norm = 0.0f;
    for (int i = 0; i < nn; i++) {
        for (int j = std::max(i - 1, 0); j < nn; j++) {
            norm += std::fabs(H[i][j]);
        }
    }
    if (norm == 0.0f) {
        return false;
    }

    const int maxIterations = MaxSchurIterations(nn);
    int n = nn - 1;
    int iter = 0;
    while (n >= 0) {
        // A single small sub-diagonal element.
        int l = n;
        while (l > 0) {
            s = std::fabs(H[l - 1][l - 1]) + std::fabs(H[l][l]);
            if (s == 0.0f) {
                s = norm;
            }
            if (std::fabs(H[l][l - 1]) < eps * s) {
                break;
            }
            l--;
        }

        if (l == n) {
            // One root.
            H[n][n] = H[n][n] + exshift;
            d[n] = H[n][n];
            e[n] = 0.0f;
            n--;
            iter = 0;
        } else if (l == n - 1) {
            // Two roots.
            w = H[n][n - 1] * H[n - 1][n];
            p = (H[n - 1][n - 1] - H[n][n]) * 0.5f;
            q = p * p + w;
            z = std::sqrt(std::fabs(q));
            H[n][n] = H[n][n] + exshift;
            H[n - 1][n - 1] = H[n - 1][n - 1] + exshift;
            x = H[n][n];

            if (q >= 0.0f) {
                // A real pair.
                z = p >= 0.0f ? p + z : p - z;
                d[n - 1] = x + z;
                d[n] = d[n - 1];
                if (z != 0.0f) {
                    d[n] = x - w / z;
                }
                e[n - 1] = 0.0f;
                e[n] = 0.0f;
                x = H[n][n - 1];
                s = std::fabs(x) + std::fabs(z);
                p = x / s;
                q = z / s;
                r = std::sqrt(p * p + q * q);
                p = p / r;
                q = q / r;
                for (int j = n - 1; j < nn; j++) {
                    z = H[n - 1][j];
                    H[n - 1][j] = q * z + p * H[n][j];
                    H[n][j] = q * H[n][j] - p * z;
                }
                for (int i = 0; i <= n; i++) {
                    z = H[i][n - 1];
                    H[i][n - 1] = q * z + p * H[i][n];
                    H[i][n] = q * H[i][n] - p * z;
                }
                for (int i = 0; i < nn; i++) {
                    z = V[i][n - 1];
                    V[i][n - 1] = q * z + p * V[i][n];
                    V[i][n] = q * V[i][n] - p * z;
                }
            } else {
                // A complex pair.
                d[n - 1] = x + p;
                d[n] = x + p;
                e[n - 1] = z;
                e[n] = -z;
            }
            n -= 2;
            iter = 0;
        } else {
            // No convergence yet: form the shift.
            if (iter >= maxIterations) {
                return false;
            }
            x = H[n][n];
            y = 0.0f;
            w = 0.0f;
            if (l < n) {
                y = H[n - 1][n - 1];
                w = H[n][n - 1] * H[n - 1][n];
            }
            if (iter == 10) {
                // The first exceptional shift.
                exshift += x;
                for (int i = 0; i <= n; i++) {
                    H[i][i] -= x;
                }
                s = std::fabs(H[n][n - 1]) + std::fabs(H[n - 1][n - 2]);
                x = y = 0.75f * s;
                w = -0.4375f * s * s;
            }
            if (iter == 30) {
                // The second exceptional shift.
                s = (y - x) * 0.5f;
                s = s * s + w;
                if (s > 0.0f) {
                    s = std::sqrt(s);
                    if (y < x) {
                        s = -s;
                    }
                    s = x - w / ((y - x) * 0.5f + s);
                    for (int i = 0; i <= n; i++) {
                        H[i][i] -= s;
                    }
                    exshift += s;
                    x = y = w = 0.964f;
                }
            }

            // Two consecutive small sub-diagonal elements.
            int m = n - 2;
            while (m >= l) {
                z = H[m][m];
                r = x - z;
                s = y - z;
                p = (r * s - w) / H[m + 1][m] + H[m][m + 1];
                q = H[m + 1][m + 1] - z - r - s;
                r = H[m + 2][m + 1];
                s = std::fabs(p) + std::fabs(q) + std::fabs(r);
                p = p / s;
                q = q / s;
                r = r / s;
                if (m == l) {
                    break;
                }
                if (std::fabs(H[m][m - 1]) * (std::fabs(q) + std::fabs(r)) <
                    eps * (std::fabs(p) *
                           (std::fabs(H[m - 1][m - 1]) + std::fabs(z) + std::fabs(H[m + 1][m + 1])))) {
                    break;
                }
                m--;
            }
            for (int i = m + 2; i <= n; i++) {
                H[i][i - 2] = 0.0f;
                if (i > m + 2) {
                    H[i][i - 3] = 0.0f;
                }
            }

            // The double QR step on rows l to n and columns m to n.
            for (int k = m; k <= n - 1; k++) {
                const bool notlast = k != n - 1;
                if (k != m) {
                    p = H[k][k - 1];
                    q = H[k + 1][k - 1];
                    r = notlast ? H[k + 2][k - 1] : 0.0f;
                    x = std::fabs(p) + std::fabs(q) + std::fabs(r);
                    if (x != 0.0f) {
                        p = p / x;
                        q = q / x;
                        r = r / x;
                    }
                }
                if (x == 0.0f) {
                    break;
                }
                s = std::sqrt(p * p + q * q + r * r);
                if (p < 0.0f) {
                    s = -s;
                }
                if (s == 0.0f) {
                    continue;
                }
                if (k != m) {
                    H[k][k - 1] = -s * x;
                } else if (l != m) {
                    H[k][k - 1] = -H[k][k - 1];
                }
                p = p + s;
                x = p / s;
                y = q / s;
                z = r / s;
                q = q / p;
                r = r / p;

                for (int j = k; j < nn; j++) {
                    p = H[k][j] + q * H[k + 1][j];
                    if (notlast) {
                        p = p + r * H[k + 2][j];
                        H[k + 2][j] = H[k + 2][j] - p * z;
                    }
                    H[k][j] = H[k][j] - p * x;
                    H[k + 1][j] = H[k + 1][j] - p * y;
                }
                const int lastRow = std::min(n, k + 3);
                for (int i = 0; i <= lastRow; i++) {
                    p = x * H[i][k] + y * H[i][k + 1];
                    if (notlast) {
                        p = p + z * H[i][k + 2];
                        H[i][k + 2] = H[i][k + 2] - p * r;
                    }
                    H[i][k] = H[i][k] - p;
                    H[i][k + 1] = H[i][k + 1] - p * q;
                }
                for (int i = 0; i < nn; i++) {
                    p = x * V[i][k] + y * V[i][k + 1];
                    if (notlast) {
                        p = p + z * V[i][k + 2];
                        V[i][k + 2] = V[i][k + 2] - p * r;
                    }
                    V[i][k] = V[i][k] - p;
                    V[i][k + 1] = V[i][k + 1] - p * q;
                }
            }
            iter++;
        }
    }

    // Back-substitution: the eigenvectors of the upper triangular (quasi-triangular) H.
    for (n = nn - 1; n >= 0; n--) {
        p = d[n];
        q = e[n];
        if (q == 0.0f) {
            // A real vector.
            int l = n;
            H[n][n] = 1.0f;
            for (int i = n - 1; i >= 0; i--) {
                w = H[i][i] - p;
                r = 0.0f;
                for (int j = l; j <= n; j++) {
                    r = r + H[i][j] * H[j][n];
                }
                if (e[i] < 0.0f) {
                    z = w;
                    s = r;
                } else {
                    l = i;
                    if (e[i] == 0.0f) {
                        H[i][n] = w != 0.0f ? -r / w : -r / (eps * norm);
                    } else {
                        x = H[i][i + 1];
                        y = H[i + 1][i];
                        q = (d[i] - p) * (d[i] - p) + e[i] * e[i];
                        t = (x * s - z * r) / q;
                        H[i][n] = t;
                        H[i + 1][n] = std::fabs(x) > std::fabs(z) ? (-r - w * t) / x : (-s - y * t) / z;
                    }
                    // Overflow control.
                    t = std::fabs(H[i][n]);
                    if ((eps * t) * t > 1.0f) {
                        for (int j = i; j <= n; j++) {
                            H[j][n] = H[j][n] / t;
                        }
                    }
                }
            }
        } else if (q < 0.0f) {
            // A complex vector in columns n − 1 (real part) and n (imaginary part).
            int l = n - 1;
            if (std::fabs(H[n][n - 1]) > std::fabs(H[n - 1][n])) {
                H[n - 1][n - 1] = q / H[n][n - 1];
                H[n - 1][n] = -(H[n][n] - p) / H[n][n - 1];
            } else {
                ComplexDivision(0.0f, -H[n - 1][n], H[n - 1][n - 1] - p, q, H[n - 1][n - 1], H[n - 1][n]);
            }
            H[n][n - 1] = 0.0f;
            H[n][n] = 1.0f;
            for (int i = n - 2; i >= 0; i--) {
                float ra = 0.0f;
                float sa = 0.0f;
                for (int j = l; j <= n; j++) {
                    ra = ra + H[i][j] * H[j][n - 1];
                    sa = sa + H[i][j] * H[j][n];
                }
                w = H[i][i] - p;
                if (e[i] < 0.0f) {
                    z = w;
                    r = ra;
                    s = sa;
                } else {
                    l = i;
                    if (e[i] == 0.0f) {
                        ComplexDivision(-ra, -sa, w, q, H[i][n - 1], H[i][n]);
                    } else {
                        x = H[i][i + 1];
                        y = H[i + 1][i];
                        float vr = (d[i] - p) * (d[i] - p) + e[i] * e[i] - q * q;
                        const float vi = (d[i] - p) * 2.0f * q;
                        if (vr == 0.0f && vi == 0.0f) {
                            vr = eps * norm *
                                 (std::fabs(w) + std::fabs(q) + std::fabs(x) + std::fabs(y) + std::fabs(z));
                        }
                        ComplexDivision(x * r - z * ra + q * sa, x * s - z * sa - q * ra, vr, vi, H[i][n - 1],
                                        H[i][n]);
                        if (std::fabs(x) > std::fabs(z) + std::fabs(q)) {
                            H[i + 1][n - 1] = (-ra - w * H[i][n - 1] + q * H[i][n]) / x;
                            H[i + 1][n] = (-sa - w * H[i][n] - q * H[i][n - 1]) / x;
                        } else {
                            ComplexDivision(-r - y * H[i][n - 1], -s - y * H[i][n], z, q, H[i + 1][n - 1],
                                            H[i + 1][n]);
                        }
                    }
                    // Overflow control.
                    t = std::max(std::fabs(H[i][n - 1]), std::fabs(H[i][n]));
                    if ((eps * t) * t > 1.0f) {
                        for (int j = i; j <= n; j++) {
                            H[j][n - 1] = H[j][n - 1] / t;
                            H[j][n] = H[j][n] / t;
                        }
                    }
                }
            }
        }
    }

    // Back to the eigenvectors of the original matrix.
    for (int j = nn - 1; j >= 0; j--) {
        for (int i = 0; i < nn; i++) {
            z = 0.0f;
            for (int k = 0; k <= j; k++) {
                z = z + V[i][k] * H[k][j];
            }
            V[i][j] = z;
        }
    }
    return true;
}
