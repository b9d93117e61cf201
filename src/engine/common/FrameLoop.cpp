// The frame loop and the asynchronous tick.

#include "engine/common/FrameLoop.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>

#include "corelib/Lib.h"
#include "corelib/simd/SIMD.h"
#include "engine/CVar.h"
#include "engine/CVarSystem.h"
#include "engine/Common.h"
#include "engine/common/BringUp.h"
#include "platform/system/Clock.h"
#include "platform/system/Threads.h"

namespace {

constexpr int32_t CVAR_NEVER_CHEAT = 0x4000;
// The ideal distance of two tics, for the jitter of the tick summary.
constexpr float IDEAL_TICK_MSEC = 16.666666f;

} // namespace

nuCVar com_speeds("com_speeds", "0", CVAR_BOOL | CVAR_SYSTEM | CVAR_NEVER_CHEAT, "show engine timings");
nuCVar com_preciseTic("com_preciseTic", "1", CVAR_BOOL | CVAR_SYSTEM,
                      "run one game tick every async thread update");
nuCVar timescale("timescale", "1", CVAR_FLOAT | CVAR_SYSTEM, "scales the time", 0.1f, 10.0f);
nuCVar com_asyncInput("com_asyncInput", "0", CVAR_BOOL | CVAR_SYSTEM, "sample input from the async thread");
nuCVar
    com_asyncSound("com_asyncSound", "1", CVAR_INTEGER | CVAR_SYSTEM,
                   "0: mix sound inline, 1: memory mapped async mix, 2: callback mixing, 3: write async mix",
                   0.0f, 1.0f);
nuCVar com_maxfps("com_maxfps", "240", CVAR_INTEGER | CVAR_SYSTEM | CVAR_NEVER_CHEAT | CVAR_ARCHIVE,
                  "presentation frame cap, 0 = uncapped", 0.0f, 1000.0f);
nuCVar
    com_presentationStallProbe("com_presentationStallProbe", "0", CVAR_INTEGER | CVAR_SYSTEM | CVAR_CHEAT,
                               "development probe: once a second, stall one frame this many milliseconds, so "
                               "hitch catch-up can be measured without a real hitch; requires cheats",
                               0.0f, 1000.0f);

nuFrameLoop frameLoop;

int nuFrameLoop::FrameToMsec(int frame) {
    if (frame <= 0) {
        return 0;
    }
    return static_cast<int>(static_cast<int64_t>(frame) * 1000 / GetGameFrameRate());
}

int nuFrameLoop::FrameDurationMsec(int frame) {
    return FrameToMsec(frame) - FrameToMsec(frame - 1);
}

int nuFrameLoop::Milliseconds() const {
    return hooks.milliseconds != nullptr ? hooks.milliseconds() : Sys_Milliseconds();
}

double nuFrameLoop::ClockMsec() const {
    if (hooks.clockMsec != nullptr) {
        return hooks.clockMsec();
    }
    const double ticks = Sys_GetClockTicks();
    const double perSecond = Sys_ClockTicksPerSecond();
    return ticks > 0.0 && perSecond > 0.0 ? ticks * 1000.0 / perSecond : 0.0;
}

void nuFrameLoop::Mark(int phase) {
    if (profile.Capturing()) {
        profile.Mark(phase, ClockMsec());
    }
}

bool nuFrameLoop::DedicatedTextServer() const {
    return net_serverDedicated.GetInteger() == 1;
}

void nuFrameLoop::SetGameSpeed(float speed) {
    if (!std::isfinite(speed)) {
        speed = 1.0f;
    }
    speed = std::clamp(speed, 0.01f, 1.0f);
    gameSpeed.store(speed);
    if (hooks.setSlowmoSpeed != nullptr) {
        hooks.setSlowmoSpeed(speed);
    }
}

void nuFrameLoop::AdvanceFrameBegin() {
    // The counter stops at its largest value rather than wrapping to a watermark of 0.
    if (frameBeginCount != UINT64_MAX) {
        frameBeginCount++;
    }
    if (hooks.advanceInputWatermark != nullptr) {
        hooks.advanceInputWatermark(frameBeginCount);
    }
}

void nuFrameLoop::BeginFrameTiming() {
    AdvanceFrameBegin();
    if (hooks.throttle != nullptr) {
        hooks.throttle(DedicatedTextServer() ? -1 : EffectiveMaxFps());
    }
    frameStartMsec = Milliseconds();
    frameStartTicks = Sys_GetClockTicks();
}

void nuFrameLoop::BeginLoadingFrameTiming() {
    AdvanceFrameBegin();
    if (hooks.throttle != nullptr) {
        hooks.throttle(-1);
    }
    frameStartMsec = Milliseconds();
    frameStartTicks = Sys_GetClockTicks();
}

double nuFrameLoop::FrameStartMsec() const {
    const double perSecond = Sys_ClockTicksPerSecond();
    if (frameStartTicks <= 0.0 || perSecond <= 0.0) {
        return 0.0;
    }
    return frameStartTicks * 1000.0 / perSecond;
}

int nuFrameLoop::EffectiveMaxFps() const {
    if (hooks.vrSessionRunning != nullptr && hooks.vrSessionRunning()) {
        return 0;
    }
    const int maxFps = com_maxfps.GetInteger();
    if (hooks.windowVisible == nullptr || hooks.windowVisible()) {
        return std::max(maxFps, 0);
    }
    // Nobody sees a hidden window: no more than the game's own rate.
    return maxFps >= 1 && maxFps <= 60 ? maxFps : 60;
}

bool nuFrameLoop::NetworkActive() const {
    return hooks.networkActive != nullptr && hooks.networkActive();
}

bool nuFrameLoop::SlowMotionAllowed(float speed) const {
    return singlePlayerModule.load() && !NetworkActive() && speed < 0.999f;
}

void nuFrameLoop::Frame() {
    try {
        if (hooks.drainDeferredPrints != nullptr) {
            hooks.drainDeferredPrints();
        }
        if (profile.Capturing()) {
            profile.Start(ClockMsec());
        }
        BeginFrameTiming();

        const int probe = com_presentationStallProbe.GetInteger();
        if (probe > 0 && frameStartMsec - stallProbeTime >= 1000) {
            stallProbeTime = frameStartMsec;
            if (hooks.sleepMsec != nullptr) {
                hooks.sleepMsec(probe);
            } else {
                usleep(static_cast<useconds_t>(probe) * 1000);
            }
        }

        Mark(1);
        if (hooks.generateEvents != nullptr) {
            hooks.generateEvents();
        }

        Mark(2);
        if (hooks.settingsFrame != nullptr) {
            hooks.settingsFrame(true);
        }
        if (hooks.writeChangedConfiguration != nullptr) {
            hooks.writeChangedConfiguration();
        }
        if (com_forceGenericSIMD.IsModified()) {
            nuSIMD::InitProcessor("murkan", com_forceGenericSIMD.GetBool());
            com_forceGenericSIMD.ClearModified();
        }

        Mark(3);
        if (hooks.runEventLoop != nullptr) {
            hooks.runEventLoop(true);
        }
        gameTimeMsec = FrameToMsec(ticNumber.load());
        if (hooks.editorFrame != nullptr) {
            hooks.editorFrame();
        }
        if (hooks.networkFrame != nullptr) {
            hooks.networkFrame();
        }
        if (hooks.arenaFrame != nullptr) {
            hooks.arenaFrame();
        }
        if (hooks.updateClientFrame != nullptr) {
            hooks.updateClientFrame();
        }

        Mark(4);
        const bool networkPlay = hooks.networkActive != nullptr && hooks.networkActive();
        if (networkPlay) {
            if (DedicatedTextServer()) {
                Mark(5);
            } else {
                if (hooks.soundFrame != nullptr) {
                    hooks.soundFrame();
                }
                if (hooks.sessionGuiFrameEvents != nullptr) {
                    hooks.sessionGuiFrameEvents();
                }
                if (hooks.sessionNetworkTics != nullptr) {
                    hooks.sessionNetworkTics();
                }
                Mark(5);
                if (hooks.updateScreen != nullptr) {
                    hooks.updateScreen(false);
                }
            }
        } else {
            if (hooks.sessionFrame != nullptr) {
                hooks.sessionFrame();
            }
            Mark(5);
            if (hooks.updateScreen != nullptr) {
                hooks.updateScreen(false);
            }
        }
        Mark(6);

        if (com_speeds.GetBool() && nuLib::hostCommon != nullptr) {
            const int now = Milliseconds();
            nuLib::hostCommon->Printf("frame:%i all:%3i gfr:%3i rf:%3i bk:%3i\n", frameNumber,
                                      now - lastSpeedsPrint, timeGameFrame, timeFrontEnd, timeBackEnd);
            lastSpeedsPrint = now;
            timeGameFrame = 0;
            timeGameDraw = 0;
        }
        frameNumber++;
        if (profile.Capturing()) {
            profile.End(frameNumber - 1, ClockMsec());
        }
    } catch (const nuException&) {
        // The error was reported where it was raised; the next frame starts afresh, and
        // the profile forgets this one.
        profile.Discard();
    }
}

void nuFrameLoop::PumpFrame(bool runCommandBuffer, bool runNetwork) {
    if (hooks.drainDeferredPrints != nullptr) {
        hooks.drainDeferredPrints();
    }
    BeginFrameTiming();
    if (hooks.generateEvents != nullptr) {
        hooks.generateEvents();
    }
    if (hooks.settingsFrame != nullptr) {
        hooks.settingsFrame(false);
    }
    if (hooks.runEventLoop != nullptr) {
        hooks.runEventLoop(runCommandBuffer);
    }
    gameTimeMsec = FrameToMsec(ticNumber.load());
    if (runNetwork && hooks.networkFrame != nullptr) {
        hooks.networkFrame();
    }
    if (hooks.sessionFrame != nullptr) {
        hooks.sessionFrame();
    }
    if (hooks.updateScreen != nullptr) {
        hooks.updateScreen(false);
    }
}

void nuFrameLoop::Async() {
    if (shuttingDown.load()) {
        return;
    }
    const double now = static_cast<double>(Milliseconds());
    const double idealStep = static_cast<double>(1000.0f / static_cast<float>(GetGameFrameRate()));
    if (!asyncBaseSet) {
        nextTickTime = now - idealStep;
        asyncBaseSet = true;
    }
    if (!com_preciseTic.GetBool()) {
        AsyncTick();
        return;
    }

    double step = idealStep;
    const float scale = gameSpeed.load() * timescale.GetFloat();
    const bool networkPlay = hooks.networkActive != nullptr && hooks.networkActive();
    bool catchUpLimit = true;
    if (singlePlayerModule.load() && !networkPlay && scale < 0.999f) {
        // Single-player slow motion slows the game through its speed; the tics keep
        // their real-time rate.
    } else if (scale != 1.0f) {
        step = std::max(1.0, step / static_cast<double>(scale));
        catchUpLimit = false;
    }

    const double window = static_cast<double>(10.0f * (1000.0f / static_cast<float>(GetGameFrameRate())));
    if (nextTickTime - window > now) {
        // The clock went back: start again from now.
        nextTickTime = now - step;
    }
    if (catchUpLimit && now > nextTickTime + window) {
        // After a stall, at most ten tics catch up.
        nextTickTime = now - window;
    }
    while (now >= nextTickTime + step) {
        AsyncTick();
        nextTickTime += step;
    }
}

void nuFrameLoop::AsyncTick() {
    Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO);
    const int tic = ticNumber.load();
    tickRecord_t& record = ticks[tic % TICK_RECORDS];
    record = tickRecord_t{};
    record.start = Milliseconds();
    record.delta = record.start - ticks[(tic - 1 + TICK_RECORDS) % TICK_RECORDS].start;
    if (hooks.buildTicCmd != nullptr && com_asyncInput.GetBool()) {
        hooks.buildTicCmd();
    }
    ticNumber.store(tic + 1);
    record.taken = Milliseconds() - record.start;
    Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO);
}

void nuFrameLoop::GetAsyncTickStats(asyncTickStats_t& stats, int count) {
    stats = asyncTickStats_t{};
    if (count <= 0) {
        return;
    }
    Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO);
    const int tics = ticNumber.load();
    count = std::min({count, tics, TICK_RECORDS});
    int64_t deltaSum = 0;
    int64_t takenSum = 0;
    double jitterSum = 0.0;
    for (int i = 0; i < count; i++) {
        const tickRecord_t& record = ticks[(tics - 1 - i) % TICK_RECORDS];
        if (record.start <= 0) {
            break;
        }
        if (stats.count == 0) {
            stats.firstDelta = record.delta;
            stats.minDelta = record.delta;
            stats.maxDelta = record.delta;
        }
        stats.minDelta = std::min(stats.minDelta, record.delta);
        stats.maxDelta = std::max(stats.maxDelta, record.delta);
        deltaSum += record.delta;
        takenSum += record.taken;
        jitterSum += std::fabs(static_cast<float>(record.delta) - IDEAL_TICK_MSEC);
        stats.count++;
    }
    Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO);
    if (stats.count > 0) {
        stats.valid = true;
        stats.meanDelta = static_cast<float>(static_cast<double>(deltaSum) / stats.count);
        stats.tickRate = stats.meanDelta != 0.0f ? 1000.0f / stats.meanDelta : 0.0f;
        stats.meanTaken = static_cast<float>(static_cast<double>(takenSum) / stats.count);
        stats.meanJitter = static_cast<float>(jitterSum / stats.count);
    }
}
