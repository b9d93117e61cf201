// The ODE integrators: steps of known problems, the times and states the derivative is
// asked for, and the adaptive integrator's exits.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "corelib/math/ODE.h"

namespace {

// What the derivative saw, kept in the user data.
struct probe_t {
    int calls = 0;
    std::vector<float> times;
    float constant = 0.0f;
};

void Record(float time, const void* userData, float*) {
    probe_t* probe = const_cast<probe_t*>(static_cast<const probe_t*>(userData));
    probe->calls++;
    probe->times.push_back(time);
}

// dx/dt = c for every component.
void ConstantDerive(float time, const void* userData, const float*, float* derivatives) {
    Record(time, userData, derivatives);
    const probe_t* probe = static_cast<const probe_t*>(userData);
    for (int i = 0; i < 3; i++) {
        derivatives[i] = probe->constant * static_cast<float>(i + 1);
    }
}

// dx/dt = −x, one component.
void DecayDerive(float time, const void* userData, const float* state, float* derivatives) {
    Record(time, userData, derivatives);
    derivatives[0] = -state[0];
}

// dx/dt jumps from 0 at the start time 0 to 1 after it: no step is ever accurate enough.
void StepDerive(float time, const void* userData, const float*, float* derivatives) {
    Record(time, userData, derivatives);
    derivatives[0] = time > 0.0f ? 1.0f : 0.0f;
}

void NoDerive(float time, const void* userData, const float*, float* derivatives) {
    Record(time, userData, derivatives);
}

enum integrator_t { EULER, MIDPOINT, RK4, RK4_ADAPTIVE };

std::unique_ptr<nuODE> Make(integrator_t kind, int dimension, odeDerive_t derive, const probe_t* probe) {
    switch (kind) {
    case EULER:
        return std::make_unique<nuODE_Euler>(dimension, derive, probe);
    case MIDPOINT:
        return std::make_unique<nuODE_Midpoint>(dimension, derive, probe);
    case RK4:
        return std::make_unique<nuODE_RK4>(dimension, derive, probe);
    case RK4_ADAPTIVE:
        break;
    }
    return std::make_unique<nuODE_RK4Adaptive>(dimension, derive, probe);
}

const integrator_t ALL[] = {EULER, MIDPOINT, RK4, RK4_ADAPTIVE};

} // namespace

TEST(ODETest, ConstantDerivativeMovesEveryIntegratorAlike) {
    for (integrator_t kind : ALL) {
        probe_t probe;
        probe.constant = 2.0f;
        auto ode = Make(kind, 3, ConstantDerive, &probe);
        const float state[3] = {1.0f, -1.0f, 0.5f};
        float newState[3];
        const float result = ode->Evaluate(state, newState, 1.0f, 1.5f);
        EXPECT_EQ(result, kind == RK4_ADAPTIVE ? 2.0f : 0.5f) << kind;
        for (int i = 0; i < 3; i++) {
            EXPECT_FLOAT_EQ(newState[i], state[i] + 0.5f * 2.0f * static_cast<float>(i + 1)) << kind;
        }
        // One, two, four and eleven derivatives per step.
        const int calls[] = {1, 2, 4, 11};
        EXPECT_EQ(probe.calls, calls[kind]);
    }
}

TEST(ODETest, ZeroIntervalCopiesTheState) {
    for (integrator_t kind : ALL) {
        probe_t probe;
        probe.constant = 3.0f;
        auto ode = Make(kind, 3, ConstantDerive, &probe);
        const float state[3] = {0.1f, 0.2f, 0.3f};
        float newState[3];
        EXPECT_EQ(ode->Evaluate(state, newState, 4.0f, 4.0f), 0.0f) << kind;
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(newState[i], state[i]) << kind;
        }
    }
}

TEST(ODETest, ZeroDimensionStillCallsTheDerivative) {
    for (integrator_t kind : ALL) {
        probe_t probe;
        auto ode = Make(kind, 0, NoDerive, &probe);
        EXPECT_EQ(ode->Evaluate(nullptr, nullptr, 0.0f, 0.25f), kind == RK4_ADAPTIVE ? 1.0f : 0.25f) << kind;
        EXPECT_GT(probe.calls, 0) << kind;
    }
}

TEST(ODETest, DecayStepsMatchEachMethodsSeries) {
    // For dx/dt = −x one step of size h multiplies x by the method's truncated series.
    const double h = 0.1;
    struct {
        integrator_t kind;
        double factor;
        std::vector<float> times;
    } cases[] = {
        {EULER, 1.0 - h, {2.0f}},
        {MIDPOINT, 1.0 - h + h * h / 2.0, {2.0f, 2.05f}},
        {RK4, 1.0 - h + h * h / 2.0 - h * h * h / 6.0 + h * h * h * h / 24.0, {2.0f, 2.05f, 2.05f, 2.1f}},
    };
    for (const auto& c : cases) {
        probe_t probe;
        auto ode = Make(c.kind, 1, DecayDerive, &probe);
        float x = 3.0f;
        // In place: newState may be state.
        ode->Evaluate(&x, &x, 2.0f, 2.1f);
        EXPECT_NEAR(x, 3.0 * c.factor, 1e-6) << c.kind;
        ASSERT_EQ(probe.times.size(), c.times.size()) << c.kind;
        for (size_t i = 0; i < c.times.size(); i++) {
            EXPECT_FLOAT_EQ(probe.times[i], c.times[i]) << c.kind << " call " << i;
        }
    }
}

TEST(ODETest, AdaptiveAcceptsAnAccurateStepAndSuggestsFourTimesIt) {
    probe_t probe;
    nuODE_RK4Adaptive ode(1, DecayDerive, &probe);
    EXPECT_EQ(ode.GetErrorTolerance(), 0.01f);
    const float state = 1.0f;
    float newState;
    EXPECT_FLOAT_EQ(ode.Evaluate(&state, &newState, 0.0f, 0.1f), 0.4f);
    EXPECT_NEAR(newState, std::exp(-0.1), 1e-6);
    EXPECT_EQ(probe.calls, 11);
    // The two half steps ask at the quarter points; the full step at the half and the end.
    const float expected[] = {0.0f, 0.025f, 0.025f, 0.05f, 0.05f, 0.075f, 0.075f, 0.1f, 0.05f, 0.05f, 0.1f};
    for (int i = 0; i < 11; i++) {
        EXPECT_FLOAT_EQ(probe.times[i], expected[i]) << i;
    }
}

TEST(ODETest, AdaptiveGivesUpAfterFourQuarteredSteps) {
    probe_t probe;
    nuODE_RK4Adaptive ode(1, StepDerive, &probe);
    const float state = 0.0f;
    float newState;
    // 1, 1/4, 1/16 and 1/64 are tried; the result is the untried 1/256, and newState holds
    // the last attempt over 1/64 (two half steps: 11/12 of it).
    EXPECT_EQ(ode.Evaluate(&state, &newState, 0.0f, 1.0f), 1.0f / 256.0f);
    EXPECT_EQ(probe.calls, 44);
    EXPECT_FLOAT_EQ(newState, 11.0f / 12.0f / 64.0f);
}

TEST(ODETest, AdaptiveStopsShrinkingAtTheSmallestStep) {
    probe_t probe;
    nuODE_RK4Adaptive ode(1, StepDerive, &probe);
    const float state = 0.0f;
    float newState;
    // 1e-7f is a little above 1e-7, so one quartered attempt follows, and that step is
    // at the limit: it is returned and newState covers it.
    const float delta = 1e-7f;
    const float result = ode.Evaluate(&state, &newState, 0.0f, delta);
    EXPECT_EQ(result, static_cast<float>(static_cast<double>(delta) * 0.25));
    EXPECT_EQ(probe.calls, 22);
    EXPECT_FLOAT_EQ(newState, 11.0f / 12.0f * result);
}

TEST(ODETest, ToleranceMustBePositive) {
    nuODE_RK4Adaptive ode(1, DecayDerive, nullptr);
    ode.SetErrorTolerance(0.0f);
    EXPECT_EQ(ode.GetErrorTolerance(), 0.01f);
    ode.SetErrorTolerance(-1.0f);
    EXPECT_EQ(ode.GetErrorTolerance(), 0.01f);
    ode.SetErrorTolerance(1e-5f);
    EXPECT_EQ(ode.GetErrorTolerance(), 1e-5f);

    // A looser tolerance accepts a step the default refuses.
    probe_t probe;
    nuODE_RK4Adaptive loose(1, DecayDerive, &probe);
    const float state = 1.0f;
    float newState;
    EXPECT_LT(loose.Evaluate(&state, &newState, 0.0f, 8.0f), 32.0f);
    loose.SetErrorTolerance(1e6f);
    EXPECT_EQ(loose.Evaluate(&state, &newState, 0.0f, 8.0f), 32.0f);
}
