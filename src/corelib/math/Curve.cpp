// The curve templates compiled once for the engine's value types: positions and
// directions (nuVec3), angles over time (nuAngles) and the swept surfaces' profiles (nuVec4).

#include "corelib/math/Curve.h"

#define NU_CURVE_TEMPLATES(T)                                                                                \
    template class nuCurve<T>;                                                                               \
    template class nuCurve_Spline<T>;                                                                        \
    template class nuCurve_CatmullRomSpline<T>;                                                              \
    template class nuCurve_BSpline<T>;                                                                       \
    template class nuCurve_UniformCubicBSpline<T>;                                                           \
    template class nuCurve_NonUniformBSpline<T>;                                                             \
    template class nuCurve_NURBS<T>;
NU_CURVE_TEMPLATES(nuVec3)
NU_CURVE_TEMPLATES(nuAngles)
NU_CURVE_TEMPLATES(nuVec4)
