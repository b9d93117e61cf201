// Fixed-size matrices: inverses and determinants, products, the inertia-tensor transforms,
// the rotations of 3x3 matrices and the conversions of 3x3 rotation matrices into the
// other rotation forms.

#include "corelib/math/Matrix.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "corelib/Str.h"
#include "corelib/math/Angles.h"
#include "corelib/math/Math.h"
#include "corelib/math/Quat.h"
#include "corelib/math/Rotation.h"

namespace {

// NaN does not compare below the threshold, so it does not count as singular.
bool IsSingular(float det) {
    return static_cast<double>(std::fabs(det)) < MATRIX_INVERSE_EPSILON;
}

// Fills minors[mask], for every column set `mask` of at most numRows columns, with the
// determinant of the block made of those columns and the last popcount(mask) entries of
// `rows`. Each block is expanded along its first row, so the minors grow upward from the
// last rows: 1x1, then 2x2 of the last two rows, and so on. All in single precision.
template <int N>
void BuildMinors(const float* m, const int* rows, int numRows, float* minors) {
    minors[0] = 1.0f;
    for (unsigned mask = 1; mask < (1u << N); mask++) {
        const int size = std::popcount(mask);
        if (size > numRows) {
            continue;
        }
        const float* row = m + rows[numRows - size] * N;
        float sum = 0.0f;
        bool negate = false;
        for (int c = 0; c < N; c++) {
            if ((mask & (1u << c)) != 0) {
                const float term = row[c] * minors[mask & ~(1u << c)];
                sum = negate ? sum - term : sum + term;
                negate = !negate;
            }
        }
        minors[mask] = sum;
    }
}

// The row order of the minors: ascending builds them from the last rows upward; descending
// from the first rows downward. Reversing k rows changes a determinant's sign when
// k(k-1)/2 is odd.
template <int N>
int ListRows(int skip, bool descending, int* rows) {
    int count = 0;
    for (int i = 0; i < N; i++) {
        const int row = descending ? N - 1 - i : i;
        if (row != skip) {
            rows[count++] = row;
        }
    }
    const bool oddReversal = ((count * (count - 1) / 2) & 1) != 0;
    return descending && oddReversal ? -1 : 1;
}

template <int N>
float DeterminantOf(const float* m, bool descending) {
    int rows[N];
    const int sign = ListRows<N>(-1, descending, rows);
    float minors[1 << N];
    BuildMinors<N>(m, rows, N, minors);
    const float det = minors[(1 << N) - 1];
    return sign < 0 ? -det : det;
}

// Adjugate over determinant in place. The determinant is expanded along `expandRow` with
// the cofactors of that row; every cofactor is a single-precision minor, and each is
// multiplied by the double reciprocal of the determinant and rounded once.
template <int N>
bool InvertAdjugate(float* m, int expandRow, bool descending) {
    constexpr unsigned full = (1u << N) - 1;
    float cofactors[N * N];
    float minors[1 << N];
    for (int r = 0; r < N; r++) {
        int rows[N - 1];
        const int order = ListRows<N>(r, descending, rows);
        BuildMinors<N>(m, rows, N - 1, minors);
        for (int c = 0; c < N; c++) {
            const float minor = minors[full & ~(1u << c)];
            const float cofactor = ((r + c) & 1) != 0 ? -minor : minor;
            cofactors[r * N + c] = order < 0 ? -cofactor : cofactor;
        }
    }
    float det = 0.0f;
    for (int c = 0; c < N; c++) {
        det += m[expandRow * N + c] * cofactors[expandRow * N + c];
    }
    if (IsSingular(det)) {
        return false;
    }
    const double invDet = 1.0 / static_cast<double>(det);
    for (int r = 0; r < N; r++) {
        for (int c = 0; c < N; c++) {
            m[c * N + r] = static_cast<float>(static_cast<double>(cofactors[r * N + c]) * invDet);
        }
    }
    return true;
}

// Closed-form inverse of a 2x2 or 3x3 block in single precision, for the block form.
template <int K>
bool InvertBlock(const float* in, float* out);

template <>
bool InvertBlock<2>(const float* in, float* out) {
    const float det = in[3] * in[0] - in[2] * in[1];
    if (IsSingular(det)) {
        return false;
    }
    const float invDet = 1.0f / det;
    out[0] = in[3] * invDet;
    out[1] = -in[1] * invDet;
    out[2] = -in[2] * invDet;
    out[3] = in[0] * invDet;
    return true;
}

template <>
bool InvertBlock<3>(const float* in, float* out) {
    const float c00 = in[4] * in[8] - in[7] * in[5];
    const float c10 = in[6] * in[5] - in[8] * in[3];
    const float c20 = in[7] * in[3] - in[6] * in[4];
    const float det = in[0] * c00 + in[1] * c10 + in[2] * c20;
    if (IsSingular(det)) {
        return false;
    }
    const float invDet = 1.0f / det;
    out[0] = c00 * invDet;
    out[1] = (in[7] * in[2] - in[8] * in[1]) * invDet;
    out[2] = (in[5] * in[1] - in[4] * in[2]) * invDet;
    out[3] = c10 * invDet;
    out[4] = (in[8] * in[0] - in[6] * in[2]) * invDet;
    out[5] = (in[3] * in[2] - in[5] * in[0]) * invDet;
    out[6] = c20 * invDet;
    out[7] = (in[6] * in[1] - in[7] * in[0]) * invDet;
    out[8] = (in[4] * in[0] - in[3] * in[1]) * invDet;
    return true;
}

// out (rows x cols) = a (rows x inner) · b (inner x cols), sums left to right in float.
void MultiplyBlocks(const float* a, const float* b, float* out, int rows, int inner, int cols) {
    for (int i = 0; i < rows; i++) {
        for (int j = 0; j < cols; j++) {
            float sum = a[i * inner] * b[j];
            for (int k = 1; k < inner; k++) {
                sum += a[i * inner + k] * b[k * cols + j];
            }
            out[i * cols + j] = sum;
        }
    }
}

// Block inversion of [P Q; R S] with P the top-left K x K block, through the negated
// Schur complement T2 = R·P⁻¹·Q − S. Nothing is written before both pivot blocks have
// proven invertible.
template <int N, int K>
bool InvertByBlocks(float* m) {
    constexpr int L = N - K;
    float p[K * K], q[K * L], r[L * K], s[L * L];
    for (int i = 0; i < K; i++) {
        for (int j = 0; j < K; j++) {
            p[i * K + j] = m[i * N + j];
        }
        for (int j = 0; j < L; j++) {
            q[i * L + j] = m[i * N + K + j];
        }
    }
    for (int i = 0; i < L; i++) {
        for (int j = 0; j < K; j++) {
            r[i * K + j] = m[(K + i) * N + j];
        }
        for (int j = 0; j < L; j++) {
            s[i * L + j] = m[(K + i) * N + K + j];
        }
    }

    float pInv[K * K];
    if (!InvertBlock<K>(p, pInv)) {
        return false;
    }
    float t1[K * L];
    MultiplyBlocks(pInv, q, t1, K, K, L);
    float t2[L * L];
    MultiplyBlocks(r, t1, t2, L, K, L);
    for (int i = 0; i < L * L; i++) {
        t2[i] -= s[i];
    }
    float t2Inv[L * L];
    if (!InvertBlock<L>(t2, t2Inv)) {
        return false;
    }
    float t3[L * K];
    MultiplyBlocks(r, pInv, t3, L, K, K);

    float newR[L * K], newQ[K * L], t1R[K * K];
    MultiplyBlocks(t2Inv, t3, newR, L, L, K);
    MultiplyBlocks(t1, t2Inv, newQ, K, L, L);
    MultiplyBlocks(t1, newR, t1R, K, L, K);

    for (int i = 0; i < K; i++) {
        for (int j = 0; j < K; j++) {
            m[i * N + j] = pInv[i * K + j] - t1R[i * K + j];
        }
        for (int j = 0; j < L; j++) {
            m[i * N + K + j] = newQ[i * L + j];
        }
    }
    for (int i = 0; i < L; i++) {
        for (int j = 0; j < K; j++) {
            m[(K + i) * N + j] = newR[i * K + j];
        }
        for (int j = 0; j < L; j++) {
            m[(K + i) * N + K + j] = -t2Inv[i * L + j];
        }
    }
    return true;
}

template <int N>
void MultiplySquare(const float* a, const float* b, float* out) {
    MultiplyBlocks(a, b, out, N, N, N);
}

template <int N>
void TransposeSquare(float* m) {
    for (int i = 0; i < N; i++) {
        for (int j = i + 1; j < N; j++) {
            std::swap(m[i * N + j], m[j * N + i]);
        }
    }
}

template <int N>
void IdentitySquare(float* m) {
    for (int i = 0; i < N * N; i++) {
        m[i] = (i % (N + 1)) == 0 ? 1.0f : 0.0f;
    }
}

template <int N>
bool CompareSquare(const float* a, const float* b, float epsilon) {
    for (int i = 0; i < N * N; i++) {
        if (!(std::fabs(a[i] - b[i]) <= epsilon)) {
            return false;
        }
    }
    return true;
}

template <int N>
bool CompareSquareExact(const float* a, const float* b) {
    for (int i = 0; i < N * N; i++) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// The rotation about a principal axis by an angle in degrees; rows as listed for X, Y, Z.
nuMat3 PrincipalRotation(int axis, float angle) {
    const float radians = angle * nuMath::DEG2RAD;
    const float s = std::sin(radians);
    const float c = std::cos(radians);
    nuMat3 r = mat3_identity;
    switch (axis) {
    case 0:
        r[1][1] = c;
        r[1][2] = s;
        r[2][1] = -s;
        r[2][2] = c;
        break;
    case 1:
        r[0][0] = c;
        r[0][2] = -s;
        r[2][0] = s;
        r[2][2] = c;
        break;
    default:
        r[0][0] = c;
        r[0][1] = s;
        r[1][0] = -s;
        r[1][1] = c;
        break;
    }
    return r;
}

} // namespace

//===============================================================================
// nuMat2
//===============================================================================

bool nuMat2::InvertInPlace() {
    const float det = mat[1][1] * mat[0][0] - mat[1][0] * mat[0][1];
    if (IsSingular(det)) {
        return false;
    }
    const double invDet = 1.0 / static_cast<double>(det);
    const float m00 = mat[0][0];
    mat[0][0] = static_cast<float>(mat[1][1] * invDet);
    mat[0][1] = static_cast<float>(-mat[0][1] * invDet);
    mat[1][0] = static_cast<float>(-mat[1][0] * invDet);
    mat[1][1] = static_cast<float>(m00 * invDet);
    return true;
}

//===============================================================================
// nuMat3
//===============================================================================

nuMat3& nuMat3::TransposeSelf() {
    std::swap(mat[0][1], mat[1][0]);
    std::swap(mat[0][2], mat[2][0]);
    std::swap(mat[1][2], mat[2][1]);
    return *this;
}

float nuMat3::Determinant() const {
    return mat[0][0] * (mat[2][2] * mat[1][1] - mat[2][1] * mat[1][2]) -
           mat[0][1] * (mat[2][2] * mat[1][0] - mat[2][0] * mat[1][2]) +
           mat[0][2] * (mat[2][1] * mat[1][0] - mat[2][0] * mat[1][1]);
}

bool nuMat3::InvertInPlace() {
    const float c00 = mat[1][1] * mat[2][2] - mat[2][1] * mat[1][2];
    const float c10 = mat[2][0] * mat[1][2] - mat[2][2] * mat[1][0];
    const float c20 = mat[2][1] * mat[1][0] - mat[2][0] * mat[1][1];
    const float det = mat[0][0] * c00 + mat[0][1] * c10 + mat[0][2] * c20;
    if (IsSingular(det)) {
        return false;
    }
    const double invDet = 1.0 / static_cast<double>(det);
    const float cofactors[9] = {
        c00, mat[2][1] * mat[0][2] - mat[2][2] * mat[0][1], mat[1][2] * mat[0][1] - mat[1][1] * mat[0][2],
        c10, mat[2][2] * mat[0][0] - mat[2][0] * mat[0][2], mat[1][0] * mat[0][2] - mat[1][2] * mat[0][0],
        c20, mat[2][0] * mat[0][1] - mat[2][1] * mat[0][0], mat[1][1] * mat[0][0] - mat[1][0] * mat[0][1],
    };
    float* m = ToFloatPtr();
    for (int i = 0; i < 9; i++) {
        m[i] = static_cast<float>(static_cast<double>(cofactors[i]) * invDet);
    }
    return true;
}

nuMat3 nuMat3::Inverse() const {
    nuMat3 inverse = *this;
    inverse.InvertInPlace();
    return inverse;
}

nuMat3 nuMat3::InertiaRotate(const nuMat3& rotation) const {
    // U = Rᵀ · this, then U · R.
    nuMat3 u;
    for (int i = 0; i < 3; i++) {
        u[i] = mat[0] * rotation[0][i] + mat[1] * rotation[1][i] + mat[2] * rotation[2][i];
    }
    return u * rotation;
}

nuMat3& nuMat3::InertiaRotateSelf(const nuMat3& rotation) {
    *this = InertiaRotate(rotation);
    return *this;
}

// Parallel axis theorem: a mass m whose centre sits at c relative to the reference point
// adds m·(|c|²·E − c·cᵀ) to the tensor about its centre. Moving the centre from c to
// c' = c + t therefore adds the difference of that term at c' and at c, which keeps the
// moments positive for any translation.
nuMat3 nuMat3::InertiaTranslate(float mass, const nuVec3& centerOfMass, const nuVec3& translation) const {
    const nuVec3& c = centerOfMass;
    const nuVec3 n = centerOfMass + translation;
    nuMat3 t;
    t[0][0] = mass * ((n[1] * n[1] + n[2] * n[2]) - (c[1] * c[1] + c[2] * c[2]));
    t[1][1] = mass * ((n[0] * n[0] + n[2] * n[2]) - (c[0] * c[0] + c[2] * c[2]));
    t[2][2] = mass * ((n[0] * n[0] + n[1] * n[1]) - (c[0] * c[0] + c[1] * c[1]));
    t[0][1] = t[1][0] = mass * (c[0] * c[1] - n[0] * n[1]);
    t[1][2] = t[2][1] = mass * (c[1] * c[2] - n[1] * n[2]);
    t[0][2] = t[2][0] = mass * (c[0] * c[2] - n[0] * n[2]);
    return *this + t;
}

nuMat3& nuMat3::InertiaTranslateSelf(float mass, const nuVec3& centerOfMass, const nuVec3& translation) {
    *this = InertiaTranslate(mass, centerOfMass, translation);
    return *this;
}

void nuMat3::RotateAboutPrincipalAxis(int axis, float angle) {
    if (axis < 0 || axis > 2) {
        return;
    }
    const nuMat3 r = PrincipalRotation(axis, angle);
    for (nuVec3& row : mat) {
        row = row * r;
    }
}

void nuMat3::PreRotateAboutPrincipalAxis(int axis, float angle) {
    if (axis < 0 || axis > 2) {
        return;
    }
    *this = PrincipalRotation(axis, angle) * *this;
}

void nuMat3::RotateAboutAxis(const nuVec3& axis, float angle) {
    // The exact principal directions take the short way.
    static const struct {
        nuVec3 direction;
        int principal;
        float sign;
    } principals[] = {
        {nuVec3(1.0f, 0.0f, 0.0f), 0, 1.0f}, {nuVec3(-1.0f, 0.0f, 0.0f), 0, -1.0f},
        {nuVec3(0.0f, 1.0f, 0.0f), 1, 1.0f}, {nuVec3(0.0f, -1.0f, 0.0f), 1, -1.0f},
        {nuVec3(0.0f, 0.0f, 1.0f), 2, 1.0f}, {nuVec3(0.0f, 0.0f, -1.0f), 2, -1.0f},
    };
    for (const auto& p : principals) {
        if (axis == p.direction) {
            RotateAboutPrincipalAxis(p.principal, p.sign * angle);
            return;
        }
    }

    // Turn the axis onto Z (L about X, then V about Y), rotate about Z, turn back.
    const float x = axis.x;
    const float y = axis.y;
    const float z = axis.z;
    const float f = std::sqrt(y * y + z * z);
    const nuMat3 l(1.0f, 0.0f, 0.0f, 0.0f, z / f, y / f, 0.0f, -y / f, z / f);
    const nuMat3 v(f, 0.0f, x, 0.0f, 1.0f, 0.0f, -x, 0.0f, f);
    nuMat3 lInverse = l;
    nuMat3 vInverse = v;
    lInverse.InvertInPlace();
    vInverse.InvertInPlace();
    const nuMat3 g = l * v * PrincipalRotation(2, angle) * vInverse * lInverse;
    *this = *this * g;
}

nuAngles nuMat3::ToAngles() const {
    const float s = std::clamp(mat[0][2], -1.0f, 1.0f);
    const float theta = -std::asin(s);
    nuAngles angles;
    angles.pitch = static_cast<float>(static_cast<double>(nuMath::RAD2DEG) * static_cast<double>(theta));
    const float c = std::cos(theta);
    // 8192 float epsilons: closer to +-90 degrees of pitch, yaw and roll turn about the
    // same axis and only their difference is defined.
    if (static_cast<double>(c) > 0.0009765625) {
        angles.yaw = nuMath::RAD2DEG * std::atan2(mat[0][1], mat[0][0]);
        angles.roll = nuMath::RAD2DEG * std::atan2(mat[1][2], mat[2][2]);
    } else {
        angles.yaw = -nuMath::RAD2DEG * std::atan2(mat[1][0], mat[1][1]);
        angles.roll = 0.0f;
    }
    return angles;
}

nuQuat nuMat3::ToQuat() const {
    nuQuat q;
    const float trace = mat[0][0] + mat[1][1] + mat[2][2];
    if (trace > 0.0f) {
        const float t = trace + 1.0f;
        const float s = 0.5f / std::sqrt(t);
        q.w = s * t;
        q.x = (mat[2][1] - mat[1][2]) * s;
        q.y = (mat[0][2] - mat[2][0]) * s;
        q.z = (mat[1][0] - mat[0][1]) * s;
    } else {
        // Largest diagonal element first, for the best-conditioned square root.
        static const int next[3] = {1, 2, 0};
        int i = 0;
        if (mat[1][1] > mat[0][0]) {
            i = 1;
        }
        if (mat[2][2] > mat[i][i]) {
            i = 2;
        }
        const int j = next[i];
        const int k = next[j];
        const float t = mat[i][i] - (mat[j][j] + mat[k][k]) + 1.0f;
        const float s = 0.5f / std::sqrt(t);
        q[i] = s * t;
        q.w = (mat[k][j] - mat[j][k]) * s;
        q[j] = (mat[i][j] + mat[j][i]) * s;
        q[k] = (mat[i][k] + mat[k][i]) * s;
    }
    return q;
}

nuCQuat nuMat3::ToCQuat() const {
    const nuQuat q = ToQuat();
    if (q.w < 0.0f) {
        return nuCQuat(-q.x, -q.y, -q.z);
    }
    return nuCQuat(q.x, q.y, q.z);
}

nuRotation nuMat3::ToRotation() const {
    const nuQuat q = ToQuat();
    nuRotation r;
    nuVec3 v(q.x, q.y, q.z);
    float a;
    if (q.w <= -1.0f) {
        a = nuMath::PI;
    } else if (q.w >= 1.0f) {
        a = 0.0f;
    } else {
        a = std::acos(q.w);
    }
    if (std::fabs(a) < 1e-10f) {
        r.vec.Set(0.0f, 0.0f, 1.0f);
        r.angle = 0.0f;
    } else {
        v.Normalize();
        v.FixDegenerateNormal();
        r.vec = v;
        r.angle = a * (nuMath::RAD2DEG * 2.0f);
    }
    r.origin = vec3_zero;
    r.axis = *this;
    r.axisValid = true;
    return r;
}

nuVec3 nuMat3::ToAngularVelocity() const {
    const nuRotation r = ToRotation();
    return r.GetVec() * (r.GetAngle() * nuMath::DEG2RAD);
}

nuMat4 nuMat3::ToMat4() const {
    return nuMat4(mat[0][0], mat[1][0], mat[2][0], 0.0f, mat[0][1], mat[1][1], mat[2][1], 0.0f, mat[0][2],
                  mat[1][2], mat[2][2], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

//===============================================================================
// nuMat4
//===============================================================================

nuMat4 nuMat4::operator*(const nuMat4& a) const {
    nuMat4 result;
    MultiplySquare<4>(ToFloatPtr(), a.ToFloatPtr(), result.ToFloatPtr());
    return result;
}

bool nuMat4::Compare(const nuMat4& a) const {
    return CompareSquareExact<4>(ToFloatPtr(), a.ToFloatPtr());
}

bool nuMat4::Compare(const nuMat4& a, float epsilon) const {
    return CompareSquare<4>(ToFloatPtr(), a.ToFloatPtr(), epsilon);
}

nuMat4 nuMat4::Transpose() const {
    nuMat4 result = *this;
    return result.TransposeSelf();
}

nuMat4& nuMat4::TransposeSelf() {
    TransposeSquare<4>(ToFloatPtr());
    return *this;
}

// The 2x2 minors of rows 0 and 1 build the 3x3 minors of rows 0 to 2; the determinant
// expands along row 3.
float nuMat4::Determinant() const {
    return DeterminantOf<4>(ToFloatPtr(), true);
}

bool nuMat4::InvertInPlace() {
    return InvertAdjugate<4>(ToFloatPtr(), 3, true);
}

bool nuMat4::InvertInPlaceFast() {
    return InvertByBlocks<4, 2>(ToFloatPtr());
}

//===============================================================================
// nuMat5
//===============================================================================

void nuMat5::Identity() {
    IdentitySquare<5>(ToFloatPtr());
}

nuMat5 nuMat5::operator*(const nuMat5& a) const {
    nuMat5 result;
    MultiplySquare<5>(ToFloatPtr(), a.ToFloatPtr(), result.ToFloatPtr());
    return result;
}

bool nuMat5::Compare(const nuMat5& a) const {
    return CompareSquareExact<5>(ToFloatPtr(), a.ToFloatPtr());
}

bool nuMat5::Compare(const nuMat5& a, float epsilon) const {
    return CompareSquare<5>(ToFloatPtr(), a.ToFloatPtr(), epsilon);
}

nuMat5 nuMat5::Transpose() const {
    nuMat5 result = *this;
    return result.TransposeSelf();
}

nuMat5& nuMat5::TransposeSelf() {
    TransposeSquare<5>(ToFloatPtr());
    return *this;
}

// Minors built upward from the last two rows; expansion along row 0.
float nuMat5::Determinant() const {
    return DeterminantOf<5>(ToFloatPtr(), false);
}

bool nuMat5::InvertInPlace() {
    return InvertAdjugate<5>(ToFloatPtr(), 0, false);
}

bool nuMat5::InvertInPlaceFast() {
    return InvertByBlocks<5, 3>(ToFloatPtr());
}

//===============================================================================
// nuMat6
//===============================================================================

void nuMat6::Identity() {
    IdentitySquare<6>(ToFloatPtr());
}

nuMat6 nuMat6::operator*(const nuMat6& a) const {
    nuMat6 result;
    MultiplySquare<6>(ToFloatPtr(), a.ToFloatPtr(), result.ToFloatPtr());
    return result;
}

bool nuMat6::Compare(const nuMat6& a) const {
    return CompareSquareExact<6>(ToFloatPtr(), a.ToFloatPtr());
}

bool nuMat6::Compare(const nuMat6& a, float epsilon) const {
    return CompareSquare<6>(ToFloatPtr(), a.ToFloatPtr(), epsilon);
}

nuMat6 nuMat6::Transpose() const {
    nuMat6 result = *this;
    return result.TransposeSelf();
}

nuMat6& nuMat6::TransposeSelf() {
    TransposeSquare<6>(ToFloatPtr());
    return *this;
}

// Minors built upward from the last two rows; expansion along row 0.
float nuMat6::Determinant() const {
    return DeterminantOf<6>(ToFloatPtr(), false);
}

bool nuMat6::InvertInPlace() {
    return InvertAdjugate<6>(ToFloatPtr(), 0, false);
}

bool nuMat6::InvertInPlaceFast() {
    return InvertByBlocks<6, 3>(ToFloatPtr());
}

//===============================================================================
// Text
//===============================================================================

const char* nuMat2::ToString(int precision) const {
    return nuStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

const char* nuMat3::ToString(int precision) const {
    return nuStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

const char* nuMat4::ToString(int precision) const {
    return nuStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

const char* nuMat5::ToString(int precision) const {
    return nuStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}

const char* nuMat6::ToString(int precision) const {
    return nuStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}
