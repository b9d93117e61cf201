// The frame-work profile. Measuring costs a few clock reads per frame; nothing is printed
// or allocated until the capture ends.

#include "engine/common/FrameWorkProfile.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdarg>
#include <cstring>

#include "corelib/CmdArgs.h"
#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "engine/Common.h"
#include "engine/FileSystem.h"
#include "engine/common/FrameLoop.h"

namespace {

constexpr const char* USAGE_LINE =
    "usage: profileFrameWork <1..60000> [relative csv path below the save path]\n";
constexpr const char* PHASE_NAMES[] = {"gap",      "wait",    "events", "configuration",
                                       "commands", "session", "draw",   "tail"};

void Print(const char* fmt, ...) NU_PRINTF_FORMAT(1, 2);
void Print(const char* fmt, ...) {
    if (nuLib::hostCommon == nullptr) {
        return;
    }
    va_list args;
    va_start(args, fmt);
    nuLib::hostCommon->VPrintf(fmt, args);
    va_end(args);
}

// A relative ".csv" path that stays below the save path.
bool SafeCsvPath(const char* path) {
    const size_t length = std::strlen(path);
    if (length < 5 || path[0] == '/' || path[0] == '\\' || std::strstr(path, "..") != nullptr ||
        std::strchr(path, ':') != nullptr) {
        return false;
    }
    return nuStr::Icmp(path + length - 4, ".csv") == 0;
}

// The leading integer of a text, 0 when it has none.
long long LeadingInteger(const char* text) {
    return std::strtoll(text, nullptr, 10);
}

// The value at the nearest rank ceil(n x p), counted from 1, of sorted samples.
double NearestRank(const std::vector<double>& sorted, double p) {
    size_t rank = static_cast<size_t>(std::ceil(static_cast<double>(sorted.size()) * p));
    rank = std::clamp<size_t>(rank, 1, sorted.size());
    return sorted[rank - 1];
}

} // namespace

void nuFrameWorkProfile::Start(double now) {
    recordValid = framesRemaining > 0 && std::isfinite(now);
    if (!recordValid) {
        return;
    }
    current = record_t{};
    current.startMsec = now;
    phaseIndex = 1;
    lastStamp = now;
    current.phases[0] = previousEnd >= 0.0 && now >= previousEnd ? now - previousEnd : 0.0;
}

void nuFrameWorkProfile::Mark(int phase, double now) {
    if (framesRemaining <= 0 || !recordValid) {
        return;
    }
    if (phase == phaseIndex && std::isfinite(now) && now >= lastStamp) {
        current.phases[phase] = now - lastStamp;
        phaseIndex = phase + 1;
        lastStamp = now;
    } else {
        Discard();
    }
}

void nuFrameWorkProfile::End(int frameNumber, double now) {
    if (framesRemaining <= 0 || !recordValid) {
        return;
    }
    if (phaseIndex == NUM_PHASES - 1 && std::isfinite(now) && now >= lastStamp) {
        current.phases[NUM_PHASES - 1] = now - lastStamp;
        phaseIndex = NUM_PHASES;
    } else {
        Discard();
        return;
    }
    current.frame = frameNumber;
    records.push_back(current);
    previousEnd = now;
    recordValid = false;
    if (--framesRemaining == 0) {
        Write();
    }
}

void nuFrameWorkProfile::Discard() {
    recordValid = false;
    previousEnd = -1.0;
}

void nuFrameWorkProfile::Command(const nuCmdArgs& args) {
    if (args.Argc() != 2 && args.Argc() != 3) {
        Print("usage: profileFrameWork <1..60000> [relative csv path below the save path]\n"
              "       profileFrameWork 0   (stop early and write the frames captured so far)\n");
        return;
    }
    const long long count = LeadingInteger(args.Argv(1));
    if (count == 0) {
        framesRemaining = 0;
        Discard();
        if (!records.empty()) {
            Write();
        } else {
            Print("Frame work profile: nothing captured\n");
        }
        return;
    }
    if (args.Argc() == 3 && !SafeCsvPath(args.Argv(2))) {
        Print("profileFrameWork: the trace path must be a relative .csv path below the save path\n");
        return;
    }
    if (count < 0 || count > MAX_FRAMES) {
        Print("%s", USAGE_LINE);
        return;
    }
    records.clear();
    records.reserve(static_cast<size_t>(count));
    previousEnd = -1.0;
    recordValid = false;
    framesRemaining = static_cast<int>(count);
    outputPath = args.Argc() == 3 ? args.Argv(2) : "diagnostics/frame-work.csv";
    Print("Frame work profile: requested %d complete frames -> %s\n", framesRemaining, outputPath.c_str());
}

void nuFrameWorkProfile::Write() {
    nuFileSystem* files = nuLib::hostFileSystem;
    nuFile* file = files != nullptr ? files->OpenFileWrite(outputPath.c_str(), "fs_savepath") : nullptr;
    if (file != nullptr) {
        // Plain line ends: the file is for spreadsheets and scripts, not for the console.
        std::string text =
            "frame,totalMs,gapMs,waitMs,eventsMs,configurationMs,commandsMs,sessionMs,drawMs,tailMs,"
            "startMs\n";
        char field[64];
        for (const record_t& record : records) {
            double total = 0.0;
            for (double phase : record.phases) {
                total += phase;
            }
            std::snprintf(field, sizeof(field), "%d,%.6f", record.frame, total);
            text += field;
            for (double phase : record.phases) {
                std::snprintf(field, sizeof(field), ",%.6f", phase);
                text += field;
            }
            std::snprintf(field, sizeof(field), ",%.6f\n", record.startMsec);
            text += field;
        }
        const bool written =
            file->Write(text.data(), static_cast<int32_t>(text.size())) == static_cast<int32_t>(text.size());
        files->CloseFile(file);
        if (!written) {
            file = nullptr;
        }
    }

    for (int column = -1; column < NUM_PHASES; column++) {
        std::vector<double> samples;
        samples.reserve(records.size());
        for (const record_t& record : records) {
            double value = 0.0;
            if (column < 0) {
                for (double phase : record.phases) {
                    value += phase;
                }
            } else {
                value = record.phases[column];
            }
            samples.push_back(value);
        }
        std::sort(samples.begin(), samples.end());
        double mean = 0.0;
        for (double sample : samples) {
            mean += sample;
        }
        const bool any = !samples.empty();
        mean = any ? mean / static_cast<double>(samples.size()) : 0.0;
        Print("Frame work phase=%s samples=%u mean_ms=%.6f p95_ms=%.6f p99_ms=%.6f max_ms=%.6f\n",
              column < 0 ? "total" : PHASE_NAMES[column], static_cast<unsigned>(samples.size()), mean,
              any ? NearestRank(samples, 0.95) : 0.0, any ? NearestRank(samples, 0.99) : 0.0,
              any ? samples.back() : 0.0);
    }
    Print("Frame work trace: %s\n", file != nullptr ? outputPath.c_str() : "file write unavailable");
}

void Com_ProfileFrameWork_f(const nuCmdArgs& args) {
    frameLoop.profile.Command(args);
}
