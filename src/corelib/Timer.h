#pragma once
// Timers and timing reports. nuTimer accumulates intervals of the system's high-resolution
// counter, less the cost of an empty start and stop, which is measured once per process
// at the first Stop. nuTimerReport is a named list of accumulated timers printed to the
// console; nuCategoryTimings times nested named scopes frame by frame, keeps per-frame
// peaks and how often the frames passed their limits, prints the busy scopes every tenth
// frame and writes the whole table to "Timings/output.txt".
//
// The clock comes through the library's host system (nuLib::hostSys): the core library
// does not link the platform layer. Without a host the clock reads 0.

#include <cstdint>

#include "corelib/Lib.h"
#include "corelib/List.h"
#include "corelib/Str.h"
#include "platform/system/Sys.h"

class nuDict;

class nuTimer {
public:
    nuTimer() = default;

    void Start() {
        state = TS_STARTED;
        start = Now();
    }
    void Stop() {
        clockTicks += Now() - start;
        if (base < 0.0) {
            MeasureOverhead();
        }
        // Intervals no longer than the overhead are kept as they are.
        if (clockTicks > base) {
            clockTicks -= base;
        }
        state = TS_STOPPED;
    }
    void Clear() { clockTicks = 0.0; }

    bool IsStarted() const { return state == TS_STARTED; }
    double ClockTicks() const { return clockTicks; }
    // 0 while the clock's frequency is unknown.
    double Milliseconds() const;

    nuTimer& operator+=(const nuTimer& other) {
        clockTicks += other.clockTicks;
        return *this;
    }

    // Sets the process's overhead to the cheapest of 1000 empty start/stop pairs.
    static void MeasureOverhead();
    // The overhead in ticks; negative until it has been measured.
    static double OverheadTicks() { return base; }

private:
    enum : int32_t { TS_STARTED = 0, TS_STOPPED = 1 };

    static double Now() { return nuLib::hostSys != nullptr ? nuLib::hostSys->GetClockTicks() : 0.0; }

    int32_t state = TS_STOPPED;
    double start = 0.0;
    double clockTicks = 0.0;

    // Written once, by the first Stop of the process.
    static inline double base = -1.0;
};

// A titled list of timers, each accumulated under a name and printed in seconds.
class nuTimerReport {
public:
    nuTimerReport();
    ~nuTimerReport();

    nuTimerReport(const nuTimerReport&) = delete;
    nuTimerReport& operator=(const nuTimerReport&) = delete;

    // The report's name; null gives "Timer Report".
    void SetTitle(const char* title);
    // A new stopped timer under the name; -1 for a null or empty name.
    int AddEntry(const char* name);
    // Adds the timer's ticks to the entry of that name (any case), made when missing.
    void AddTime(const char* name, const nuTimer& timer);
    void ResetAll();
    void PrintTimings() const;
    // Deletes every timer and empties the names and the title.
    void Clear();

    int NumEntries() const { return timers.Num(); }
    const char* GetName(int index) const { return names[index].c_str(); }
    const nuTimer& GetTimer(int index) const { return *timers[index]; }

private:
    nuList<nuTimer*> timers;
    nuStrList names;
    nuStr reportName;
};

// What nuCategoryTimings keeps for each scope name.
struct timingCategory_t {
    int32_t calls = 0;      // completed scopes
    double frameTime = 0.0; // milliseconds in the current frame
    double total = 0.0;     // milliseconds in all frames
    double peak = 0.0;      // the largest frame time seen
    double limit = 0.0;     // milliseconds allowed per frame; 0 or less for none
    int32_t exceeded = 0;   // frames above the limit
    int32_t exceeded5x = 0; // frames above five times the limit
    int32_t level = 0;      // nesting level, 0 for an outermost scope
    nuStr name;
    nuStr parent; // the enclosing scope at the latest begin
    nuStr startFile;
    int32_t startLine = 0;
    nuStr endFile;
    int32_t endLine = 0;
};

class nuCategoryTimings {
public:
    // Levels of the scope stack. Level 0 stands for "no scope", so scopes nest at most
    // MAX_LEVELS - 1 deep; deeper ones, and ends without a begin, are not timed.
    static constexpr int MAX_LEVELS = 16;
    static constexpr int NAME_HASH_SIZE = 256;
    // The frames between two prints of the busy scopes.
    static constexpr int PRINT_FRAMES = 10;

    nuCategoryTimings();
    ~nuCategoryTimings();

    nuCategoryTimings(const nuCategoryTimings&) = delete;
    nuCategoryTimings& operator=(const nuCategoryTimings&) = delete;

    // Scopes are timed only while the owner reports active frames.
    void BeginTiming(const char* name, const char* file, int line);
    void EndTiming(double limit, const char* file, int line);
    // Closes a frame: counts it and its peaks and limits, prints every tenth one when
    // `print` is set; the first inactive frame after active ones writes the report when
    // `write` is set.
    void EndFrame(bool active, bool print, bool write);
    void PrintFrame() const;
    void WriteReport() const;
    // Sets dict[name] to "frame time<TAB>total<TAB>" for every category.
    void ExportToDict(nuDict& dict) const;
    void Clear();

    bool IsActive() const { return active != 0; }
    int Depth() const { return depth; }
    int TotalFrames() const { return totalFrames; }
    int NumCategories() const { return entries.Num(); }
    const timingCategory_t& GetCategory(int index) const { return entries[index]; }
    // The category of that name (case counts), or null.
    const timingCategory_t* FindCategory(const char* name) const;

private:
    struct nameNode_t {
        nuStr name;
        int32_t index;
        nameNode_t* next;
    };

    static int NameHash(const char* name);
    int FindOrAddCategory(const char* name);
    void ClearNames();

    nuTimer timerStack[MAX_LEVELS];
    nuStr nameStack[MAX_LEVELS];
    nuList<timingCategory_t> entries;
    nameNode_t* nameTable[NAME_HASH_SIZE];
    int32_t numNames;
    int32_t depth;
    int32_t frameCounter;
    int32_t active;
    int32_t totalFrames;
    // Begins refused for depth whose ends are still to come; those ends are ignored too.
    int32_t refusedBegins;
    bool warnedDepth;
};
