#pragma once
// nuRotation: a rotation by an angle in degrees about an axis line through `origin` with
// the unit direction `vec`. A point p turns to (p − origin) · M + origin, M being the
// 3x3 matrix of vec and angle. The matrix is built on first use and kept in the value
// (a cache filled by conversions on otherwise read-only objects), so a rotation is used
// by one thread at a time. Changing vec or angle drops the cache; the origin does not
// enter the matrix.

#include "corelib/math/Matrix.h"
#include "corelib/math/Vector.h"

class nuAngles;
class nuQuat;

class nuRotation {
public:
    // Leaves origin, vec and angle unset, the matrix unbuilt.
    nuRotation() : axisValid(false) {}
    nuRotation(const nuVec3& rotationOrigin, const nuVec3& rotationVec, float rotationAngle)
        : origin(rotationOrigin), vec(rotationVec), angle(rotationAngle), axisValid(false) {}

    void Set(const nuVec3& rotationOrigin, const nuVec3& rotationVec, float rotationAngle) {
        origin = rotationOrigin;
        vec = rotationVec;
        angle = rotationAngle;
        axisValid = false;
    }
    void SetOrigin(const nuVec3& rotationOrigin) { origin = rotationOrigin; }
    void SetVec(const nuVec3& rotationVec) {
        vec = rotationVec;
        axisValid = false;
    }
    void SetVec(float x, float y, float z) { SetVec(nuVec3(x, y, z)); }
    void SetAngle(float rotationAngle) {
        angle = rotationAngle;
        axisValid = false;
    }
    void Scale(float s) {
        angle *= s;
        axisValid = false;
    }

    const nuVec3& GetOrigin() const { return origin; }
    const nuVec3& GetVec() const { return vec; }
    float GetAngle() const { return angle; }
    // Whether the matrix is built for the current vec and angle.
    bool IsMatrixCached() const { return axisValid; }

    nuRotation operator-() const { return nuRotation(origin, vec, -angle); }
    // Same axis line, angle times s; the cache is not carried over.
    nuRotation operator*(float s) const { return nuRotation(origin, vec, angle * s); }
    nuRotation& operator*=(float s) {
        Scale(s);
        return *this;
    }

    // Brings the angle into (−180, 180] or [0, 360); whole turns give the same matrix, so
    // the cache stays.
    nuRotation& Normalize180();
    nuRotation& Normalize360();

    // The cached matrix, built first when needed.
    const nuMat3& ToMat3() const;
    nuMat4 ToMat4() const;
    nuQuat ToQuat() const;
    nuAngles ToAngles() const;
    // vec scaled by the angle in radians; vec is not normalised.
    nuVec3 ToAngularVelocity() const;

    // (p − origin) · M + origin.
    nuVec3 RotatePoint(const nuVec3& point) const;
    friend nuVec3 operator*(const nuVec3& point, const nuRotation& r) { return r.RotatePoint(point); }

private:
    friend class nuAngles;
    friend class nuQuat;
    friend class nuMat3;

    nuVec3 origin;
    nuVec3 vec;
    float angle;
    mutable nuMat3 axis;
    mutable bool axisValid;
};
