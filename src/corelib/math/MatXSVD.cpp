// Singular value decomposition A = U·diag(w)·Vᵀ of an m × n dynamic matrix (m ≥ n) in
// place by the Golub-Reinsch method: Householder reduction to upper bidiagonal form, the
// accumulation of both transforms, and implicitly shifted QR sweeps on the bidiagonal.
// The arithmetic runs in double and stores floats; square roots are taken in float of
// the rounded value, and the negligibility tests add in float against the norm estimate.

#include <algorithm>
#include <cmath>

#include "corelib/math/MatX.h"
#include "corelib/simd/SIMD.h"

namespace {

// Below this a singular value counts as zero: the float epsilon, not relative to the
// largest value. Not-a-number fails the test too.
constexpr float SVD_EPSILON = 1.1920929e-07f;

// Negated when b is negative; zero counts as positive.
inline double WithSignOf(double a, double b) {
    return b >= 0.0 ? std::fabs(a) : -std::fabs(a);
}

inline bool Negligible(double value, float anorm) {
    return static_cast<float>(std::fabs(value)) + anorm == anorm;
}

} // namespace

float nuMatX::Hypot(float a, float b) {
    const double p = std::fabs(static_cast<double>(a));
    const double q = std::fabs(static_cast<double>(b));
    if (p > q) {
        const double r = q / p;
        return static_cast<float>(p * std::sqrt(static_cast<float>(1.0 + r * r)));
    }
    if (q == 0.0) {
        return 0.0f;
    }
    const double r = p / q;
    return static_cast<float>(q * std::sqrt(static_cast<float>(1.0 + r * r)));
}

void nuMatX::SVD_Bidiagonalize(nuVecX& w, nuVecX& e, float& anorm) {
    const int m = numRows;
    const int n = numColumns;
    double g = 0.0;
    double scale = 0.0;
    anorm = 0.0f;

    for (int i = 0; i < n; i++) {
        const int l = i + 1;
        e[i] = static_cast<float>(scale * g);

        // Column step: zero column i below the diagonal.
        scale = 0.0;
        g = 0.0;
        for (int k = i; k < m; k++) {
            scale += std::fabs((*this)[k][i]);
        }
        if (scale != 0.0) {
            double s = 0.0;
            for (int k = i; k < m; k++) {
                float& a = (*this)[k][i];
                a = static_cast<float>(a / scale);
                s += static_cast<double>(a) * a;
            }
            const double f = (*this)[i][i];
            const double root = std::sqrt(static_cast<float>(s));
            g = f >= 0.0 ? -root : root;
            const double h = f * g - s;
            (*this)[i][i] = static_cast<float>(f - g);
            for (int j = l; j < n; j++) {
                double sum = 0.0;
                for (int k = i; k < m; k++) {
                    sum += static_cast<double>((*this)[k][i]) * (*this)[k][j];
                }
                const double t = sum / h;
                for (int k = i; k < m; k++) {
                    (*this)[k][j] = static_cast<float>((*this)[k][j] + t * (*this)[k][i]);
                }
            }
            for (int k = i; k < m; k++) {
                (*this)[k][i] = static_cast<float>((*this)[k][i] * scale);
            }
        }
        w[i] = static_cast<float>(scale * g);

        // Row step: zero row i right of the superdiagonal.
        scale = 0.0;
        g = 0.0;
        if (i != n - 1) {
            float* rowI = (*this)[i];
            for (int k = l; k < n; k++) {
                scale += std::fabs(rowI[k]);
            }
            if (scale != 0.0) {
                double s = 0.0;
                for (int k = l; k < n; k++) {
                    rowI[k] = static_cast<float>(rowI[k] / scale);
                    s += static_cast<double>(rowI[k]) * rowI[k];
                }
                const double f = rowI[l];
                const double root = std::sqrt(static_cast<float>(s));
                g = f >= 0.0 ? -root : root;
                const double h = f * g - s;
                rowI[l] = static_cast<float>(f - g);
                const double invH = 1.0 / h;
                for (int k = l; k < n; k++) {
                    e[k] = static_cast<float>(rowI[k] * invH);
                }
                for (int j = l; j < m; j++) {
                    float* rowJ = (*this)[j];
                    double t = 0.0;
                    for (int k = l; k < n; k++) {
                        t += static_cast<double>(rowJ[k]) * rowI[k];
                    }
                    for (int k = l; k < n; k++) {
                        rowJ[k] = static_cast<float>(rowJ[k] + t * e[k]);
                    }
                }
                for (int k = l; k < n; k++) {
                    rowI[k] = static_cast<float>(rowI[k] * scale);
                }
            }
        }

        const float norm = std::fabs(w[i]) + std::fabs(e[i]);
        if (norm > anorm) {
            anorm = norm;
        }
    }
}

void nuMatX::SVD_AccumulateTransforms(const nuVecX& w, nuMatX& V, const nuVecX& e) {
    const int m = numRows;
    const int n = numColumns;

    // Right transforms into V.
    double g = 0.0;
    for (int i = n - 1; i >= 0; i--) {
        const int l = i + 1;
        if (i < n - 1) {
            const float* rowI = (*this)[i];
            if (g != 0.0) {
                // Two divisions, so that a tiny A[i][l] does not overflow the quotient.
                for (int j = l; j < n; j++) {
                    V[j][i] = static_cast<float>((static_cast<double>(rowI[j]) / rowI[l]) / g);
                }
                for (int j = l; j < n; j++) {
                    double t = 0.0;
                    for (int k = l; k < n; k++) {
                        t += static_cast<double>(rowI[k]) * V[k][j];
                    }
                    for (int k = l; k < n; k++) {
                        V[k][j] = static_cast<float>(V[k][j] + t * V[k][i]);
                    }
                }
            }
            for (int j = l; j < n; j++) {
                V[i][j] = 0.0f;
                V[j][i] = 0.0f;
            }
        }
        V[i][i] = 1.0f;
        g = e[i];
    }

    // Left transforms: A becomes U.
    for (int i = n - 1; i >= 0; i--) {
        const int l = i + 1;
        g = w[i];
        for (int j = l; j < n; j++) {
            (*this)[i][j] = 0.0f;
        }
        if (g != 0.0) {
            const double gi = 1.0 / g;
            for (int j = l; j < n; j++) {
                double sum = 0.0;
                for (int k = l; k < m; k++) {
                    sum += static_cast<double>((*this)[k][i]) * (*this)[k][j];
                }
                const double t = sum / (*this)[i][i] * gi;
                for (int k = i; k < m; k++) {
                    (*this)[k][j] = static_cast<float>((*this)[k][j] + t * (*this)[k][i]);
                }
            }
            for (int j = i; j < m; j++) {
                (*this)[j][i] = static_cast<float>((*this)[j][i] * gi);
            }
        } else {
            for (int j = i; j < m; j++) {
                (*this)[j][i] = 0.0f;
            }
        }
        (*this)[i][i] += 1.0f;
    }
}

bool nuMatX::SVD_Factor(nuVecX& w, nuMatX& V) {
    const int m = numRows;
    const int n = numColumns;
    if (m < n) {
        return false;
    }

    nuWorkVecX e(n);
    currentSIMD->VecX_Zero(e.ToFloatPtr(), n);
    w.Zero(n);
    V.Zero(n, n);

    float anorm;
    SVD_Bidiagonalize(w, e, anorm);
    SVD_AccumulateTransforms(w, V, e);

    for (int k = n - 1; k >= 0; k--) {
        for (int its = 1;; its++) {
            // Find the start l of the unreduced block ending at k, and whether e[l] must be
            // cancelled first because w[l − 1] is negligible. l = 0 always splits: e[0]
            // is zero, and a value that is not a number must not reach w[−1].
            int l = k;
            bool cancel = false;
            for (; l >= 0; l--) {
                if (l == 0 || Negligible(e[l], anorm)) {
                    break;
                }
                if (Negligible(w[l - 1], anorm)) {
                    cancel = true;
                    break;
                }
            }

            if (cancel) {
                double c = 0.0;
                double s = 1.0;
                for (int i = l; i <= k; i++) {
                    const double f = s * e[i];
                    e[i] = static_cast<float>(c * e[i]);
                    if (Negligible(f, anorm)) {
                        break;
                    }
                    const double g = w[i];
                    const double h = Hypot(static_cast<float>(f), static_cast<float>(g));
                    w[i] = static_cast<float>(h);
                    c = g / h;
                    s = -f / h;
                    for (int j = 0; j < m; j++) {
                        float* row = (*this)[j];
                        const double y = row[l - 1];
                        const double z = row[i];
                        row[l - 1] = static_cast<float>(y * c + z * s);
                        row[i] = static_cast<float>(z * c - y * s);
                    }
                }
            }

            double z = w[k];
            if (l == k) {
                // Converged; the value is made non-negative together with its column of V.
                if (z < 0.0) {
                    w[k] = static_cast<float>(-z);
                    for (int j = 0; j < n; j++) {
                        V[j][k] = -V[j][k];
                    }
                }
                break;
            }
            if (its == 30) {
                return false;
            }

            // Shift from the trailing 2 × 2 block.
            double x = w[l];
            double y = w[k - 1];
            double g = e[k - 1];
            double h = e[k];
            double f = ((y - z) * (y + z) + (g - h) * (g + h)) / (2.0 * h * y);
            g = Hypot(static_cast<float>(f), 1.0f);
            f = ((x - z) * (x + z) + h * ((y / (f + WithSignOf(g, f))) - h)) / x;

            // One implicitly shifted QR sweep.
            double c = 1.0;
            double s = 1.0;
            for (int j = l; j < k; j++) {
                const int i = j + 1;
                g = e[i];
                y = w[i];
                h = s * g;
                g = c * g;
                z = Hypot(static_cast<float>(f), static_cast<float>(h));
                e[j] = static_cast<float>(z);
                c = f / z;
                s = h / z;
                f = x * c + g * s;
                g = g * c - x * s;
                h = y * s;
                y = y * c;
                for (int r = 0; r < n; r++) {
                    float* row = V[r];
                    const double p = row[j];
                    const double q = row[i];
                    row[j] = static_cast<float>(p * c + q * s);
                    row[i] = static_cast<float>(q * c - p * s);
                }
                z = Hypot(static_cast<float>(f), static_cast<float>(h));
                w[j] = static_cast<float>(z);
                if (z != 0.0) {
                    c = f / z;
                    s = h / z;
                }
                f = c * g + s * y;
                x = c * y - s * g;
                for (int r = 0; r < m; r++) {
                    float* row = (*this)[r];
                    const double p = row[j];
                    const double q = row[i];
                    row[j] = static_cast<float>(p * c + q * s);
                    row[i] = static_cast<float>(q * c - p * s);
                }
            }
            e[l] = 0.0f;
            e[k] = static_cast<float>(f);
            w[k] = static_cast<float>(x);
        }
    }
    return true;
}

void nuMatX::SVD_Solve(nuVecX& x, const nuVecX& b, const nuVecX& w, const nuMatX& V) const {
    const int m = numRows;
    const int n = numColumns;
    nuWorkArray<float> t(n);
    for (int j = 0; j < n; j++) {
        if (w[j] >= SVD_EPSILON) {
            double sum = 0.0;
            for (int i = 0; i < m; i++) {
                sum += static_cast<double>((*this)[i][j]) * b[i];
            }
            t[j] = static_cast<float>(sum / w[j]);
        } else {
            t[j] = 0.0f;
        }
    }
    for (int k = 0; k < n; k++) {
        double sum = 0.0;
        for (int j = 0; j < n; j++) {
            sum += static_cast<double>(V[k][j]) * t[j];
        }
        x[k] = static_cast<float>(sum);
    }
}

void nuMatX::SVD_Inverse(nuMatX& inv, const nuVecX& w, const nuMatX& V) const {
    const int m = numRows;
    const int n = numColumns;
    nuMatX s;
    s = V;
    for (int j = 0; j < n; j++) {
        const float scale = w[j] >= SVD_EPSILON ? 1.0f / w[j] : 0.0f;
        for (int k = 0; k < n; k++) {
            s[k][j] *= scale;
        }
    }
    inv.SetSize(n, m);
    for (int k = 0; k < n; k++) {
        for (int l = 0; l < m; l++) {
            double sum = 0.0;
            for (int j = 0; j < n; j++) {
                sum += static_cast<double>(s[k][j]) * (*this)[l][j];
            }
            inv[k][l] = static_cast<float>(sum);
        }
    }
}

void nuMatX::SVD_MultiplyFactors(nuMatX& m, const nuVecX& w, const nuMatX& V) const {
    const int rows = numRows;
    const int n = numColumns;
    const int vRows = V.GetNumRows();
    m.SetSize(rows, vRows);
    for (int i = 0; i < rows; i++) {
        for (int k = 0; k < vRows; k++) {
            double sum = 0.0;
            for (int j = 0; j < n; j++) {
                if (w[j] >= SVD_EPSILON) {
                    sum += static_cast<double>((*this)[i][j]) * w[j] * V[k][j];
                }
            }
            m[i][k] = static_cast<float>(sum);
        }
    }
}
