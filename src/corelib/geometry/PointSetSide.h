#pragma once
// Side and distance of a set of points against a plane or a 2D line, from the points'
// signed distances. Shared by windings and triangle surfaces, which differ only in where
// their points are and how a distance is measured.

#include <cmath>

#include "corelib/math/Plane.h"

// SIDE_FRONT, SIDE_BACK or SIDE_ON when every point lies within epsilon of that side,
// SIDE_CROSS as soon as points lie beyond epsilon on both.
template <typename DistanceOf>
int PointSet_PlaneSide(int numPoints, DistanceOf distanceOf, float epsilon) {
    bool front = false;
    bool back = false;
    for (int i = 0; i < numPoints; i++) {
        const float d = distanceOf(i);
        if (d < -epsilon) {
            if (front) {
                return SIDE_CROSS;
            }
            back = true;
        } else if (d > epsilon) {
            if (back) {
                return SIDE_CROSS;
            }
            front = true;
        }
    }
    if (back) {
        return SIDE_BACK;
    }
    if (front) {
        return SIDE_FRONT;
    }
    return SIDE_ON;
}

// The nearest distance when every point is on one side, 0 when they straddle. Sign bits
// decide throughout, so a distance of −0 counts as behind.
template <typename DistanceOf>
float PointSet_PlaneDistance(int numPoints, DistanceOf distanceOf) {
    float min = 1e30f;
    float max = -1e30f;
    for (int i = 0; i < numPoints; i++) {
        const float d = distanceOf(i);
        if (d < min) {
            if (std::signbit(d) && !std::signbit(max)) {
                return 0.0f;
            }
            min = d;
        }
        if (d > max) {
            if (!std::signbit(d) && std::signbit(min)) {
                return 0.0f;
            }
            max = d;
        }
    }
    if (!std::signbit(min)) {
        return min;
    }
    if (std::signbit(max)) {
        return max;
    }
    return 0.0f;
}
