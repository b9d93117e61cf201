#pragma once
// Integrators of dx/dt = f(t, x) over a fixed-length float state: explicit Euler,
// midpoint, classic fourth-order Runge-Kutta, and Runge-Kutta with step doubling and error
// control. An integrator keeps no time or state between calls: the owner passes the state
// in and gets the advanced state out. The arrays of each object are scratch space
// allocated once, so one object runs Evaluate on one thread at a time.

// Writes the dimension derivatives of `state` at `time`; userData is the owner's value,
// passed through untouched.
typedef void (*odeDerive_t)(float time, const void* userData, const float* state, float* derivatives);

class nuODE {
public:
    virtual ~nuODE() = default;
    // Advances state at t0 to newState at t1 (dimension floats each). The result is the
    // step taken: t1 − t0 for the fixed-step integrators; see nuODE_RK4Adaptive.
    virtual float Evaluate(const float* state, float* newState, float t0, float t1) = 0;
};

// One derivative per step. newState may be state.
class nuODE_Euler : public nuODE {
public:
    nuODE_Euler(int dimension, odeDerive_t derive, const void* userData);
    ~nuODE_Euler() override;
    nuODE_Euler(const nuODE_Euler&) = delete;
    nuODE_Euler& operator=(const nuODE_Euler&) = delete;

    float Evaluate(const float* state, float* newState, float t0, float t1) override;

protected:
    int dimension;
    odeDerive_t derive;
    const void* userData;
    float* derivatives;
};

// Two derivatives per step, the second at the middle of the interval. newState may be state.
class nuODE_Midpoint : public nuODE {
public:
    nuODE_Midpoint(int dimension, odeDerive_t derive, const void* userData);
    ~nuODE_Midpoint() override;
    nuODE_Midpoint(const nuODE_Midpoint&) = delete;
    nuODE_Midpoint& operator=(const nuODE_Midpoint&) = delete;

    float Evaluate(const float* state, float* newState, float t0, float t1) override;

protected:
    int dimension;
    odeDerive_t derive;
    const void* userData;
    float* scratchState;
    float* derivatives;
};

// Four derivatives per step. newState may be state.
class nuODE_RK4 : public nuODE {
public:
    nuODE_RK4(int dimension, odeDerive_t derive, const void* userData);
    ~nuODE_RK4() override;
    nuODE_RK4(const nuODE_RK4&) = delete;
    nuODE_RK4& operator=(const nuODE_RK4&) = delete;

    float Evaluate(const float* state, float* newState, float t0, float t1) override;

protected:
    int dimension;
    odeDerive_t derive;
    const void* userData;
    float* scratchState;
    float* k1;
    float* k2;
    float* k3;
    float* k4;
};

// Compares two half steps with one full step and shrinks the step to a quarter until
// their relative difference is within the tolerance, at most four times. newState must
// not be state.
//
// The result says how far newState got and suggests the next step: after a success it is
// four times the step taken; when the step had fallen to 1e-7 or below it is that step;
// after four failures it is a quarter of the last step tried (newState then covers four
// times the result).
class nuODE_RK4Adaptive : public nuODE {
public:
    nuODE_RK4Adaptive(int dimension, odeDerive_t derive, const void* userData);
    ~nuODE_RK4Adaptive() override;
    nuODE_RK4Adaptive(const nuODE_RK4Adaptive&) = delete;
    nuODE_RK4Adaptive& operator=(const nuODE_RK4Adaptive&) = delete;

    float Evaluate(const float* state, float* newState, float t0, float t1) override;
    // Values of 0 and below are ignored.
    void SetErrorTolerance(float tolerance);
    float GetErrorTolerance() const { return errorTolerance; }

protected:
    int dimension;
    odeDerive_t derive;
    const void* userData;
    float errorTolerance;
    float* scratchState;
    float* k1;
    float* k1Half;
    float* k2;
    float* k3;
    float* k4;
};
