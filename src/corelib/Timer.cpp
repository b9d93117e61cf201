// Timers, the timer report and the per-frame category timings with their report file.

#include "corelib/Timer.h"

#include <climits>

#include "corelib/Dict.h"
#include "engine/FileSystem.h"

//
// nuTimer
//

double nuTimer::Milliseconds() const {
    const double ticksPerSecond = nuLib::hostSys != nullptr ? nuLib::hostSys->ClockTicksPerSecond() : 0.0;
    if (!(ticksPerSecond > 0.0)) {
        return 0.0;
    }
    return clockTicks / (ticksPerSecond * 0.001);
}

void nuTimer::MeasureOverhead() {
    // No overhead while measuring it, so that the pairs below read the raw clock.
    base = 0.0;
    nuTimer timer;
    double best = -1.0;
    for (int i = 0; i < 1000; i++) {
        timer.Clear();
        timer.Start();
        timer.Stop();
        if (best < 0.0 || timer.ClockTicks() < best) {
            best = timer.ClockTicks();
        }
    }
    base = best;
}

//
// nuTimerReport
//

nuTimerReport::nuTimerReport() : timers(16), names(16) {}

nuTimerReport::~nuTimerReport() {
    Clear();
}

void nuTimerReport::SetTitle(const char* title) {
    reportName = title != nullptr ? title : "Timer Report";
}

int nuTimerReport::AddEntry(const char* name) {
    if (name == nullptr || name[0] == '\0') {
        return -1;
    }
    names.Append(nuStr(name));
    return timers.Append(new nuTimer);
}

void nuTimerReport::AddTime(const char* name, const nuTimer& timer) {
    if (name == nullptr) {
        return;
    }
    for (int i = 0; i < names.Num(); i++) {
        if (nuStr::Icmp(names[i].c_str(), name) == 0) {
            *timers[i] += timer;
            return;
        }
    }
    const int index = AddEntry(name);
    if (index != -1) {
        *timers[index] += timer;
    }
}

void nuTimerReport::ResetAll() {
    for (nuTimer* timer : timers) {
        timer->Clear();
    }
}

void nuTimerReport::PrintTimings() const {
    nuLib::Printf("Timing Report for %s\n", reportName.c_str());
    nuLib::Printf("-------------------------------\n");
    float total = 0.0f;
    for (int i = 0; i < timers.Num(); i++) {
        const double milliseconds = timers[i]->Milliseconds();
        nuLib::Printf("%s consumed %5.2f seconds\n", names[i].c_str(), milliseconds * 0.001);
        total += static_cast<float>(milliseconds);
    }
    nuLib::Printf("Total time for report %s was %5.2f\n\n", reportName.c_str(),
                  static_cast<double>(total * 0.001f));
}

void nuTimerReport::Clear() {
    timers.DeleteContents(true);
    names.Clear();
    reportName.Empty();
}

//
// nuCategoryTimings
//

namespace {

// A frame time as the whole milliseconds it printed as, kept inside int32.
int WholeMilliseconds(double milliseconds) {
    if (!(milliseconds > -2147483648.0)) {
        return milliseconds != milliseconds ? 0 : INT_MIN;
    }
    if (milliseconds >= 2147483647.0) {
        return INT_MAX;
    }
    return static_cast<int>(milliseconds);
}

void WriteText(nuFile* file, const nuStr& text) {
    file->Write(text.c_str(), text.Length());
}

} // namespace

nuCategoryTimings::nuCategoryTimings()
    : entries(16), numNames(0), depth(0), frameCounter(0), active(0), totalFrames(0), refusedBegins(0),
      warnedDepth(false) {
    for (nameNode_t*& bucket : nameTable) {
        bucket = nullptr;
    }
}

nuCategoryTimings::~nuCategoryTimings() {
    ClearNames();
}

int nuCategoryTimings::NameHash(const char* name) {
    uint32_t hash = 0;
    for (uint32_t i = 0; name[i] != '\0'; i++) {
        hash += static_cast<uint32_t>(static_cast<byte>(name[i])) * (119u + i);
    }
    return static_cast<int>(hash & (NAME_HASH_SIZE - 1));
}

int nuCategoryTimings::FindOrAddCategory(const char* name) {
    // Chains are sorted, so a walk stops where the name would stand.
    nameNode_t** link = &nameTable[NameHash(name)];
    while (*link != nullptr && nuStr::Cmp((*link)->name.c_str(), name) < 0) {
        link = &(*link)->next;
    }
    if (*link != nullptr && nuStr::Cmp((*link)->name.c_str(), name) == 0) {
        return (*link)->index;
    }
    timingCategory_t category;
    category.name = name;
    const int index = entries.Append(category);
    *link = new nameNode_t{nuStr(name), index, *link};
    numNames++;
    return index;
}

const timingCategory_t* nuCategoryTimings::FindCategory(const char* name) const {
    if (name == nullptr) {
        return nullptr;
    }
    for (const nameNode_t* node = nameTable[NameHash(name)]; node != nullptr; node = node->next) {
        const int order = nuStr::Cmp(node->name.c_str(), name);
        if (order == 0) {
            return &entries[node->index];
        }
        if (order > 0) {
            break;
        }
    }
    return nullptr;
}

void nuCategoryTimings::BeginTiming(const char* name, const char* file, int line) {
    if (active == 0) {
        return;
    }
    if (depth >= MAX_LEVELS - 1 || refusedBegins > 0) {
        // Too deep for the stacks: this scope and its end are left out.
        refusedBegins++;
        if (!warnedDepth) {
            warnedDepth = true;
            nuLib::Warning(
                "nuCategoryTimings::BeginTiming: scopes nested deeper than %d levels are not timed",
                MAX_LEVELS - 1);
        }
        return;
    }
    depth++;
    nameStack[depth] = name != nullptr ? name : "";
    timingCategory_t& category = entries[FindOrAddCategory(nameStack[depth].c_str())];
    category.parent = nameStack[depth - 1];
    category.startFile = file != nullptr ? file : "";
    category.startLine = line;
    category.level = depth - 1;
    timerStack[depth].Clear();
    timerStack[depth].Start();
}

void nuCategoryTimings::EndTiming(double limit, const char* file, int line) {
    if (active == 0) {
        return;
    }
    if (refusedBegins > 0) {
        refusedBegins--;
        return;
    }
    if (depth <= 0) {
        // An end without a begin has no timer to stop.
        return;
    }
    nuTimer& timer = timerStack[depth];
    timer.Stop();
    timingCategory_t& category = entries[FindOrAddCategory(nameStack[depth].c_str())];
    category.endFile = file != nullptr ? file : "";
    category.limit = limit;
    category.endLine = line;
    category.calls++;
    const double milliseconds = timer.Milliseconds();
    category.frameTime += milliseconds;
    category.total += milliseconds;
    depth--;
}

void nuCategoryTimings::EndFrame(bool frameActive, bool print, bool write) {
    if (!frameActive) {
        if (active != 0 && write) {
            WriteReport();
        }
        active = 0;
        return;
    }
    frameCounter++;
    totalFrames++;
    active = 1;
    if (frameCounter >= PRINT_FRAMES && print) {
        // This frame's times go on into the next one.
        PrintFrame();
        frameCounter = 0;
        return;
    }
    for (timingCategory_t& category : entries) {
        if (category.frameTime > category.peak) {
            category.peak = category.frameTime;
        }
        if (category.limit > 0.0 && category.frameTime > category.limit) {
            category.exceeded++;
        }
        if (category.limit > 0.0 && category.frameTime > category.limit * 5.0) {
            category.exceeded5x++;
        }
        category.frameTime = 0.0;
    }
}

void nuCategoryTimings::PrintFrame() const {
    nuLib::Printf("Timer: \n");
    for (const timingCategory_t& category : entries) {
        const int milliseconds = WholeMilliseconds(category.frameTime);
        if (milliseconds != 0) {
            nuLib::Printf("\t%s %3i\n", category.name.c_str(), milliseconds);
        }
    }
}

void nuCategoryTimings::WriteReport() const {
    if (nuLib::hostFileSystem == nullptr) {
        return;
    }
    nuFile* file = nuLib::hostFileSystem->OpenFileWrite("Timings/output.txt", "fs_savepath");
    if (file == nullptr) {
        return;
    }
    file->Printf("Total frames = %d\n\n", totalFrames);
    file->Printf("%-36s %-9s %-9s %-9s %-9s %-9s %-9s %-9s\n\n", "Name", "Total", "Average", "Peak", "Limit",
                 "Exceeded", "Exceed*5", "Calls");
    const float perFrame = totalFrames > 0 ? 1.0f / static_cast<float>(totalFrames) : 0.0f;
    nuStr text;
    for (int i = 0; i < entries.Num(); i++) {
        const timingCategory_t& category = entries[i];
        nuStr name;
        for (int level = 0; level < category.level; level++) {
            name += "**";
        }
        name += category.name;
        nuStr::Format(text, "%-36s %-9.3f %-9.3f %-9.3f %-9.3f %-9i %-9i %-9.3f\n", name.c_str(),
                      category.total, category.total * perFrame, category.peak, category.limit,
                      category.exceeded, category.exceeded5x,
                      static_cast<double>(static_cast<float>(category.calls) * perFrame));
        WriteText(file, text);
        if (i % 3 == 2) {
            file->Printf("\n");
        }
    }
    file->Printf("\n\nInformation about categories\n\n");
    for (const timingCategory_t& category : entries) {
        nuStr::Format(text, "Name: %s\nParent: %s\n", category.name.c_str(), category.parent.c_str());
        WriteText(file, text);
        nuStr::Format(text, "Starting at %s(%d)\nEnding at %s(%d)\n\n", category.startFile.c_str(),
                      category.startLine, category.endFile.c_str(), category.endLine);
        WriteText(file, text);
    }
    nuLib::hostFileSystem->CloseFile(file);
}

void nuCategoryTimings::ExportToDict(nuDict& dict) const {
    if (active == 0) {
        return;
    }
    for (const timingCategory_t& category : entries) {
        dict.Set(category.name.c_str(), Str_TempFormat("%0.3g\t%0.3g\t", category.frameTime, category.total));
    }
}

void nuCategoryTimings::ClearNames() {
    for (nameNode_t*& bucket : nameTable) {
        while (bucket != nullptr) {
            nameNode_t* next = bucket->next;
            delete bucket;
            bucket = next;
        }
    }
    numNames = 0;
}

void nuCategoryTimings::Clear() {
    depth = 0;
    frameCounter = 0;
    active = 0;
    totalFrames = 0;
    refusedBegins = 0;
    entries.Clear();
    ClearNames();
}
