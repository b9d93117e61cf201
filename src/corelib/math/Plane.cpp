// Plane fitting, the intersection line of two planes and the axial classification.

#include "corelib/math/Plane.h"

#include <cmath>

#include "corelib/Str.h"
#include "corelib/math/Matrix.h"

float nuPlane::Normalize(bool fixDegenerate) {
    nuVec3& normal = Normal();
    const float length = normal.Normalize();
    if (fixDegenerate) {
        normal.FixDegenerateNormal();
    }
    return length;
}

bool nuPlane::FromPoints(const nuVec3* points, int numPoints) {
    if (numPoints == 1) {
        a = 0.0f;
        b = 0.0f;
        c = 1.0f;
        d = -points[0].z;
        return true;
    }
    if (numPoints == 2) {
        const nuVec3 dir = points[1] - points[0];
        SetNormal(dir.Cross(nuVec3(0.0f, 0.0f, 1.0f)).Cross(dir));
        Normalize();
        d = -(Normal() * points[0]);
        return true;
    }
    // No points have no fit (the sums would all be 0).
    if (numPoints < 1) {
        return false;
    }

    const float inverseCount = 1.0f / static_cast<float>(numPoints);
    nuVec3 sum(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < numPoints; i++) {
        sum += points[i];
    }
    const nuVec3 mean(sum.x * inverseCount, sum.y * inverseCount, sum.z * inverseCount);

    float sxx = 0.0f;
    float sxy = 0.0f;
    float syy = 0.0f;
    float sxz = 0.0f;
    float syz = 0.0f;
    for (int i = 0; i < numPoints; i++) {
        const float dx = points[i].x - mean.x;
        const float dy = points[i].y - mean.y;
        const float dz = points[i].z - mean.z;
        sxx += dx * dx;
        sxy += dx * dy;
        syy += dy * dy;
        sxz += dx * dz;
        syz += dy * dz;
    }

    nuMat2 m(sxx, sxy, sxy, syy);
    if (!m.InvertInPlace()) {
        return false;
    }
    // z = z̄ + gx·(x − x̄) + gy·(y − ȳ) with (gx, gy) = M⁻¹·(Sxz, Syz); the normal is
    // (−gx, −gy, 1).
    const float nx = m[0][0] * -sxz - m[0][1] * syz;
    const float ny = m[1][0] * -sxz - m[1][1] * syz;
    a = nx;
    b = ny;
    c = 1.0f;
    const float s = nx * nx + ny * ny + 1.0f;
    if (s != 0.0f) {
        const float invLength = 1.0f / std::sqrt(s);
        a *= invLength;
        b *= invLength;
        c *= invLength;
    }
    Normal().FixDegenerateNormal();
    d = -(mean.y * b + mean.x * a + mean.z * c);
    return true;
}

bool nuPlane::PlaneIntersection(const nuPlane& plane, nuVec3& start, nuVec3& dir) const {
    const nuVec3& u = Normal();
    const nuVec3& w = plane.Normal();
    const double uu = u * u;
    const double ww = w * w;
    const double uw = u * w;
    const double det = ww * uu - uw * uw;
    if (std::fabs(static_cast<float>(det)) < 1e-6f) {
        return false;
    }
    dir = u.Cross(w);
    const float fw = static_cast<float>((d * uw - plane.d * uu) / det);
    const float fu = static_cast<float>((plane.d * uw - d * ww) / det);
    start = w * fw + u * fu;
    return true;
}

int nuPlane::Type() const {
    if (a == 0.0f) {
        if (b == 0.0f) {
            return c > 0.0f ? PLANETYPE_Z : PLANETYPE_NEGZ;
        }
        if (c == 0.0f) {
            return b > 0.0f ? PLANETYPE_Y : PLANETYPE_NEGY;
        }
        return PLANETYPE_ZEROX;
    }
    if (b == 0.0f) {
        if (c == 0.0f) {
            return a > 0.0f ? PLANETYPE_X : PLANETYPE_NEGX;
        }
        return PLANETYPE_ZEROY;
    }
    if (c == 0.0f) {
        return PLANETYPE_ZEROZ;
    }
    return PLANETYPE_NONAXIAL;
}

const char* nuPlane::ToString(int precision) const {
    return nuStr::FloatArrayToString(ToFloatPtr(), GetDimension(), precision);
}
