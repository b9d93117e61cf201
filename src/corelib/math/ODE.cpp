// The ODE integrators. Stage states and the final combinations are formed in double and
// rounded to float once, when stored; so are the times handed to the derivative.

#include "corelib/math/ODE.h"

namespace {

constexpr double ONE_SIXTH = 1.0 / 6.0;

float TimeAt(float t0, double offset) {
    return static_cast<float>(t0 + offset);
}

// out = x + factor · k, element by element.
void Stage(float* out, const float* x, double factor, const float* k, int dimension) {
    for (int i = 0; i < dimension; i++) {
        out[i] = static_cast<float>(x[i] + factor * k[i]);
    }
}

// out = x + (h / 6) · (ka + 2 · (kb + kc) + kd), kb + kc added in float. out may be x.
void Combine(float* out, const float* x, double h, const float* ka, const float* kb, const float* kc,
             const float* kd, int dimension) {
    const double sixth = h * ONE_SIXTH;
    for (int i = 0; i < dimension; i++) {
        const float middle = kb[i] + kc[i];
        out[i] = static_cast<float>(x[i] + sixth * (ka[i] + 2.0 * middle + kd[i]));
    }
}

} // namespace

//
// Explicit Euler
//

nuODE_Euler::nuODE_Euler(int dimension_, odeDerive_t derive_, const void* userData_)
    : dimension(dimension_), derive(derive_), userData(userData_), derivatives(new float[dimension_]) {}

nuODE_Euler::~nuODE_Euler() {
    delete[] derivatives;
}

float nuODE_Euler::Evaluate(const float* state, float* newState, float t0, float t1) {
    const float delta = t1 - t0;
    derive(t0, userData, state, derivatives);
    for (int i = 0; i < dimension; i++) {
        newState[i] = state[i] + delta * derivatives[i];
    }
    return delta;
}

//
// Midpoint
//

nuODE_Midpoint::nuODE_Midpoint(int dimension_, odeDerive_t derive_, const void* userData_)
    : dimension(dimension_), derive(derive_), userData(userData_), scratchState(new float[dimension_]),
      derivatives(new float[dimension_]) {}

nuODE_Midpoint::~nuODE_Midpoint() {
    delete[] scratchState;
    delete[] derivatives;
}

float nuODE_Midpoint::Evaluate(const float* state, float* newState, float t0, float t1) {
    const float delta = t1 - t0;
    const double half = delta * 0.5;
    derive(t0, userData, state, derivatives);
    Stage(scratchState, state, half, derivatives, dimension);
    derive(TimeAt(t0, half), userData, scratchState, derivatives);
    Stage(newState, state, delta, derivatives, dimension);
    return delta;
}

//
// Classic fourth-order Runge-Kutta
//

nuODE_RK4::nuODE_RK4(int dimension_, odeDerive_t derive_, const void* userData_)
    : dimension(dimension_), derive(derive_), userData(userData_), scratchState(new float[dimension_]),
      k1(new float[dimension_]), k2(new float[dimension_]), k3(new float[dimension_]),
      k4(new float[dimension_]) {}

nuODE_RK4::~nuODE_RK4() {
    delete[] scratchState;
    delete[] k1;
    delete[] k2;
    delete[] k3;
    delete[] k4;
}

float nuODE_RK4::Evaluate(const float* state, float* newState, float t0, float t1) {
    const float delta = t1 - t0;
    const double half = delta * 0.5;
    const float tHalf = TimeAt(t0, half);
    derive(t0, userData, state, k1);
    Stage(scratchState, state, half, k1, dimension);
    derive(tHalf, userData, scratchState, k2);
    Stage(scratchState, state, half, k2, dimension);
    derive(tHalf, userData, scratchState, k3);
    Stage(scratchState, state, delta, k3, dimension);
    derive(TimeAt(t0, delta), userData, scratchState, k4);
    Combine(newState, state, delta, k1, k2, k3, k4, dimension);
    return delta;
}

//
// Runge-Kutta with step doubling
//

nuODE_RK4Adaptive::nuODE_RK4Adaptive(int dimension_, odeDerive_t derive_, const void* userData_)
    : dimension(dimension_), derive(derive_), userData(userData_), errorTolerance(0.01f),
      scratchState(new float[dimension_]), k1(new float[dimension_]), k1Half(new float[dimension_]),
      k2(new float[dimension_]), k3(new float[dimension_]), k4(new float[dimension_]) {}

nuODE_RK4Adaptive::~nuODE_RK4Adaptive() {
    delete[] scratchState;
    delete[] k1;
    delete[] k1Half;
    delete[] k2;
    delete[] k3;
    delete[] k4;
}

void nuODE_RK4Adaptive::SetErrorTolerance(float tolerance) {
    if (tolerance > 0.0f) {
        errorTolerance = tolerance;
    }
}

float nuODE_RK4Adaptive::Evaluate(const float* state, float* newState, float t0, float t1) {
    const float delta = t1 - t0;
    double step = delta;
    for (int attempt = 0;;) {
        const double half = step * 0.5;
        const double quarter = step * 0.25;

        // First half step; its end, the middle state, is kept in newState.
        derive(t0, userData, state, k1);
        Stage(scratchState, state, quarter, k1, dimension);
        derive(TimeAt(t0, quarter), userData, scratchState, k2);
        Stage(scratchState, state, quarter, k2, dimension);
        derive(TimeAt(t0, quarter), userData, scratchState, k3);
        Stage(scratchState, state, half, k3, dimension);
        derive(TimeAt(t0, half), userData, scratchState, k4);
        Combine(newState, state, half, k1, k2, k3, k4, dimension);

        // Second half step, from the middle state.
        const float tThreeQuarters = static_cast<float>(t0 + half + quarter);
        derive(TimeAt(t0, half), userData, newState, k1Half);
        Stage(scratchState, newState, quarter, k1Half, dimension);
        derive(tThreeQuarters, userData, scratchState, k2);
        Stage(scratchState, newState, quarter, k2, dimension);
        derive(tThreeQuarters, userData, scratchState, k3);
        Stage(scratchState, newState, half, k3, dimension);
        derive(TimeAt(t0, step), userData, scratchState, k4);
        Combine(newState, newState, half, k1Half, k2, k3, k4, dimension);

        // One full step, reusing the first derivative.
        Stage(scratchState, state, half, k1, dimension);
        derive(TimeAt(t0, half), userData, scratchState, k2);
        Stage(scratchState, state, half, k2, dimension);
        derive(TimeAt(t0, half), userData, scratchState, k3);
        Stage(scratchState, state, step, k3, dimension);
        derive(TimeAt(t0, step), userData, scratchState, k4);
        Combine(scratchState, state, step, k1, k2, k3, k4, dimension);

        // The largest difference relative to the step's first-order change. The divisor
        // keeps its sign.
        float error = 0.0f;
        for (int i = 0; i < dimension; i++) {
            const float difference = newState[i] - scratchState[i];
            const float relative = static_cast<float>(difference / (k1[i] * step + 1e-10));
            const float e = relative < 0.0f ? -relative : relative;
            if (e > error) {
                error = e;
            }
        }

        if (error / errorTolerance <= 1.0f) {
            return static_cast<float>(step * 4.0);
        }
        if (step <= 1e-7) {
            return static_cast<float>(step);
        }
        step = quarter;
        if (++attempt >= 4) {
            return static_cast<float>(step);
        }
    }
}
