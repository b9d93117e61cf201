#pragma once
// The frame-work profile: on request, the duration of each phase of the next N frames,
// written as a CSV file under the save path with a summary of each phase. The frame loop
// marks the phases; "profileFrameWork" starts and stops a capture.

#include <string>
#include <vector>

class nuCmdArgs;

class nuFrameWorkProfile {
public:
    static constexpr int NUM_PHASES = 8; // gap, wait, events, configuration, commands, session, draw, tail
    static constexpr int MAX_FRAMES = 60000;

    struct record_t {
        int frame = 0;
        double startMsec = 0.0;
        double phases[NUM_PHASES] = {};
    };

    // The frame loop's marks; `now` is the clock in milliseconds. Nothing happens while no
    // capture runs.
    void Start(double now);
    void Mark(int phase, double now);
    void End(int frameNumber, double now);
    // A frame that ended in an error is not recorded, and the next one has no gap.
    void Discard();

    // The command: "profileFrameWork <count> [path]".
    void Command(const nuCmdArgs& args);
    // Writes the records and prints the summary.
    void Write();

    bool Capturing() const { return framesRemaining > 0; }
    const std::vector<record_t>& Records() const { return records; }
    const std::string& OutputPath() const { return outputPath; }

private:
    std::vector<record_t> records;
    record_t current;
    int framesRemaining = 0;
    int phaseIndex = 0;
    bool recordValid = false;
    double lastStamp = 0.0;
    double previousEnd = -1.0;
    std::string outputPath = "diagnostics/frame-work.csv";
};

// The command handler over the frame loop's profile.
void Com_ProfileFrameWork_f(const nuCmdArgs& args);
