#pragma once
// The main loop's frame and the game's clock. The main thread runs one frame after another;
// the "Async" thread, woken every millisecond, advances the tic counter at the game's fixed
// 60 tics per second and may build the player's command for each tic. Game time is the tic
// counter in milliseconds, taken once per frame.
//
// The phases of a frame call services of other subsystems through frameLoopHooks_t; a
// service that does not exist yet leaves its hook null and the phase does nothing. The
// common object forwards its Frame, PumpFrame and Async to the one loop, frameLoop.

#include <atomic>
#include <cstdint>

#include "engine/common/FrameWorkProfile.h"

class nuCVar;

extern nuCVar com_speeds;
extern nuCVar com_preciseTic;
extern nuCVar timescale;
extern nuCVar com_asyncInput;
extern nuCVar com_asyncSound;
extern nuCVar com_maxfps;
extern nuCVar com_presentationStallProbe;
extern nuCVar com_forceGenericSIMD;

// Services a frame calls, in the order the frame calls them; null skips the step.
struct frameLoopHooks_t {
    // Prints other threads queued since the last frame.
    void (*drainDeferredPrints)() = nullptr;
    // Hands the frame-begin counter to the native input path as its watermark.
    void (*advanceInputWatermark)(uint64_t frameBegin) = nullptr;
    // Waits until the frame is due under a cap of this many frames per second (0: none),
    // or, on a text dedicated server, only clears its state (the argument is -1 then).
    void (*throttle)(int maxFps) = nullptr;
    // The platform turns window and input messages into engine events.
    void (*generateEvents)() = nullptr;
    // The settings and display host's per-frame work; true in a full frame.
    void (*settingsFrame)(bool fullFrame) = nullptr;
    // Writes the configuration when an archived variable changed.
    void (*writeChangedConfiguration)() = nullptr;
    // Dispatches the queued events; runs the command buffer when asked.
    void (*runEventLoop)(bool runCommands) = nullptr;
    // The level editor, network, arena-ladder and update-client frames.
    void (*editorFrame)() = nullptr;
    void (*networkFrame)() = nullptr;
    void (*arenaFrame)() = nullptr;
    void (*updateClientFrame)() = nullptr;
    // Network play: whether a server or client runs.
    bool (*networkActive)() = nullptr;
    void (*soundFrame)() = nullptr;
    void (*sessionGuiFrameEvents)() = nullptr;
    void (*sessionNetworkTics)() = nullptr;
    void (*sessionFrame)() = nullptr;
    void (*updateScreen)(bool outOfSequence) = nullptr;
    // Builds the user command of the next tic (on the "Async" thread).
    void (*buildTicCmd)() = nullptr;
    // The playing sound world's slow-motion speed.
    void (*setSlowmoSpeed)(float speed) = nullptr;
    // The millisecond clock; the platform's when null. Tests drive the tick with their own.
    int (*milliseconds)() = nullptr;
    // Sleeps the main thread (the stall probe); the platform's when null.
    void (*sleepMsec)(int msec) = nullptr;
    // Whether a VR session runs and whether the game window can be seen, for the frame cap.
    bool (*vrSessionRunning)() = nullptr;
    bool (*windowVisible)() = nullptr;
    // The high-resolution clock in milliseconds for the frame-work profile; the
    // platform's when null.
    double (*clockMsec)() = nullptr;
};

// The summary of the last ticks that the session reads.
struct asyncTickStats_t {
    bool valid;
    int32_t count;
    int32_t firstDelta;
    int32_t minDelta;
    int32_t maxDelta;
    float meanDelta;
    float tickRate;
    float meanTaken;
    float meanJitter; // mean distance of a delta from 16.666666 ms
};

class nuFrameLoop {
public:
    static constexpr int GAME_FRAME_RATE = 60;
    static constexpr int TICK_RECORDS = 1024;

    static int GetGameFrameRate() { return GAME_FRAME_RATE; }
    static int GetGameFrameMsec() { return 1000 / GAME_FRAME_RATE; }
    // Milliseconds from the start to the start of a game frame, truncated; 0 for frames
    // at or below 0.
    static int FrameToMsec(int frame);
    // The length of one frame, 16 or 17, so that consecutive frames add up exactly.
    static int FrameDurationMsec(int frame);

    // One frame of the main loop; a recoverable error ends the frame there.
    void Frame();
    // The reduced frame of modal waits.
    void PumpFrame(bool runCommandBuffer, bool runNetwork);
    // Called by the "Async" thread after every wake-up of its timer.
    void Async();
    // One tic: under critical section 0, records it and advances the tic counter.
    void AsyncTick();
    // The summary of the last `count` ticks.
    void GetAsyncTickStats(asyncTickStats_t& stats, int count);

    // The frame begin while a level loads: no throttle wait, only its state cleared.
    void BeginLoadingFrameTiming();
    // The frame's start on the high-resolution clock in milliseconds; 0 when the clock
    // cannot be read.
    double FrameStartMsec() const;
    // The frame cap: none in VR, com_maxfps while the window shows (negative counts as
    // none), and at most 60 while it is hidden.
    int EffectiveMaxFps() const;
    // Slow motion slows only a single-player game outside network play.
    bool SlowMotionAllowed(float speed) const;
    // The session's flag around its loading waits.
    bool LevelLoadWait() const { return levelLoadWait; }
    void SetLevelLoadWait(bool waiting) { levelLoadWait = waiting; }

    int GetGameTimeMsec() const { return gameTimeMsec; }
    // Clamped to 0.01 .. 1; NaN and infinities count as 1.
    void SetGameSpeed(float speed);
    float GetGameSpeed() const { return gameSpeed.load(); }
    bool SinglePlayerModule() const { return singlePlayerModule.load(); }
    void SetSinglePlayerModule(bool active) { singlePlayerModule.store(active); }
    // The "Async" thread does nothing once this is set.
    void SetShuttingDown(bool down) { shuttingDown.store(down); }

    int GetFrameNumber() const { return frameNumber; }
    int GetTicNumber() const { return ticNumber.load(); }
    uint64_t GetFrameBeginCount() const { return frameBeginCount; }
    int GetFrameStartMsec() const { return frameStartMsec; }
    double GetFrameStartTicks() const { return frameStartTicks; }

    // Engine timings the game, the session and the render system fill while com_speeds is
    // set: game frame, game draw, renderer front end, renderer back end.
    int timeGameFrame = 0;
    int timeGameDraw = 0;
    int timeFrontEnd = 0;
    int timeBackEnd = 0;

    frameLoopHooks_t hooks;
    nuFrameWorkProfile profile;

private:
    struct tickRecord_t {
        int32_t start;
        int32_t delta;
        int32_t taken;
    };

    void BeginFrameTiming();
    void AdvanceFrameBegin();
    bool NetworkActive() const;
    int Milliseconds() const;
    double ClockMsec() const;
    void Mark(int phase);
    bool DedicatedTextServer() const;

    uint64_t frameBeginCount = 0;
    int frameNumber = 0;
    std::atomic<int> ticNumber{0};
    int gameTimeMsec = 0;
    int frameStartMsec = 0;
    double frameStartTicks = 0.0;
    int lastSpeedsPrint = 0;
    bool levelLoadWait = false;
    int stallProbeTime = 0;
    std::atomic<float> gameSpeed{1.0f};
    std::atomic<bool> singlePlayerModule{false};
    std::atomic<bool> shuttingDown{false};
    // The "Async" thread's own clock.
    bool asyncBaseSet = false;
    double nextTickTime = 0.0;
    tickRecord_t ticks[TICK_RECORDS] = {};
};

// The client's one frame loop.
extern nuFrameLoop frameLoop;

// The common object's hooks: its Frame, PumpFrame and Async forward here.
inline void Com_RunFrame() {
    frameLoop.Frame();
}
inline void Com_RunPumpFrame(bool runCommandBuffer, bool runNetwork) {
    frameLoop.PumpFrame(runCommandBuffer, runNetwork);
}
inline void Com_RunAsync() {
    frameLoop.Async();
}
