#include "platform/system/Watchdog.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <pthread.h>
#include <signal.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>

#include "platform/system/Clock.h"
#include "platform/system/Crash.h"
#include "platform/system/Symbols.h"
#include "platform/system/Threads.h"

namespace {

// The sampling signal: a real-time one, which queues and is used by nothing else here.
int SampleSignal() {
    return SIGRTMIN + 4;
}

// The slot the sampled thread fills from its signal handler. States: 0 idle, 1 asked,
// 2 being written, 3 written.
struct sampleSlot_t {
    std::atomic<int> state{0};
    stackSample_t sample;
};
sampleSlot_t slot;

void SampleSignalHandler(int, siginfo_t*, void* rawContext) {
    int asked = 1;
    if (!slot.state.compare_exchange_strong(asked, 2)) {
        return; // the sampler gave up on this request
    }
    const int savedErrno = errno;
    void* frames[STALL_MAX_FRAMES + 8];
    const int count = backtrace(frames, STALL_MAX_FRAMES + 8);
    // Start at the interrupted instruction; the frames above it are this handler's.
    const void* interrupted = nullptr;
#if defined(__x86_64__)
    interrupted =
        reinterpret_cast<const void*>(static_cast<const ucontext_t*>(rawContext)->uc_mcontext.gregs[REG_RIP]);
#else
    (void)rawContext;
#endif
    int first = 0;
    for (int i = 0; i < count; i++) {
        if (frames[i] == interrupted) {
            first = i;
            break;
        }
    }
    int stored = 0;
    for (int i = first; i < count && stored < STALL_MAX_FRAMES; i++) {
        const uint64_t address = reinterpret_cast<uintptr_t>(frames[i]);
        // A return address follows its call; the call names the right function.
        slot.sample.frames[stored++] = (i > first && address > 0) ? address - 1 : address;
    }
    slot.sample.frameCount = stored;
    errno = savedErrno;
    slot.state.store(3);
}

struct loadingStallWatchdog_t {
    std::mutex lock;
    std::thread sampler;
    std::atomic<bool> stop{false};
    std::atomic<double> heartbeat{0.0};
    pthread_t watchedThread{};
    uint32_t watchedThreadId = 0;
    double threshold = 5.0;
    double startTime = 0.0;
    std::vector<loadingStall_t> archived;
    loadingStall_t current;
    bool active = false;
};

std::unique_ptr<loadingStallWatchdog_t> watchdog;

// Asks the watched thread for its stack; false when it did not answer in time.
bool SampleWatchedThread(loadingStallWatchdog_t& dog, stackSample_t& sample) {
    slot.state.store(1);
    if (pthread_kill(dog.watchedThread, SampleSignal()) != 0) {
        slot.state.store(0);
        return false;
    }
    for (int wait = 0; wait < 200; wait++) {
        if (slot.state.load() == 3) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    int asked = 1;
    if (slot.state.compare_exchange_strong(asked, 0)) {
        return false; // the signal was not handled (blocked, or the thread is gone)
    }
    while (slot.state.load() != 3) {
        std::this_thread::yield(); // the handler is writing; it finishes at once
    }
    sample = slot.sample;
    slot.state.store(0);
    return sample.frameCount >= 1;
}

void CloseStall(loadingStallWatchdog_t& dog, double time) {
    if (!dog.active) {
        return;
    }
    dog.current.end = time;
    Sys_ArchiveLoadingStall(dog.archived, std::move(dog.current));
    dog.current = loadingStall_t();
    dog.active = false;
}

void SamplerThread(loadingStallWatchdog_t* dog) {
    Sys_InstallCrashStackForThread();
    while (!dog->stop.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const double now = Sys_SteadyMilliseconds();
        const double heartbeat = dog->heartbeat.load();
        if (now - heartbeat < dog->threshold) {
            continue;
        }
        {
            std::lock_guard<std::mutex> guard(dog->lock);
            if (dog->active && !dog->current.samples.empty() && now - dog->current.end < 4.0) {
                continue;
            }
        }
        stackSample_t sample;
        if (!SampleWatchedThread(*dog, sample)) {
            continue;
        }
        std::lock_guard<std::mutex> guard(dog->lock);
        if (dog->heartbeat.load() != heartbeat) {
            continue; // a frame came while sampling: the sample is not of a stall
        }
        if (!dog->active) {
            dog->active = true;
            dog->current.start = heartbeat;
        }
        dog->current.end = now;
        if (dog->current.samples.size() < STALL_MAX_SAMPLES) {
            dog->current.samples.push_back(sample);
        }
    }
    Sys_RemoveCrashStackForThread();
}

void InstallSampleHandler() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        void* warmUp[4];
        backtrace(warmUp, 4); // loads the unwinder outside any handler
        struct sigaction action {};
        action.sa_sigaction = SampleSignalHandler;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(SampleSignal(), &action, nullptr);
    });
}

// The file name after the last "/", without the part from its last ".".
std::string ModuleName(const char* path) {
    const char* slash = std::strrchr(path, '/');
    std::string name = slash != nullptr ? slash + 1 : path;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) {
        name.resize(dot);
    }
    return name;
}

struct stallSymbolEntry_t {
    uint64_t functionAddress;
    std::string text;
};

std::mutex symbolLock;
std::unordered_map<uint64_t, std::unique_ptr<stallSymbolEntry_t>> symbolCache;

const stallSymbolEntry_t& SymbolEntry(uint64_t address) {
    std::lock_guard<std::mutex> guard(symbolLock);
    auto found = symbolCache.find(address);
    if (found != symbolCache.end()) {
        return *found->second;
    }
    auto entry = std::make_unique<stallSymbolEntry_t>();
    entry->functionAddress = address;
    char path[4096];
    uintptr_t base = 0;
    if (!Sys_FindModule(static_cast<uintptr_t>(address), path, sizeof(path), &base)) {
        char text[64];
        std::snprintf(text, sizeof(text), "?!+%llx", static_cast<unsigned long long>(address));
        entry->text = text;
    } else {
        entry->text = ModuleName(path) + "!";
        char symbol[1024];
        uintptr_t start = 0;
        if (Sys_LookupModuleSymbol(path, base, static_cast<uintptr_t>(address), symbol, sizeof(symbol),
                                   &start)) {
            int status = 0;
            char* demangled = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
            std::string name = (status == 0 && demangled != nullptr) ? demangled : symbol;
            std::free(demangled);
            if (name.size() > 72) {
                name = name.substr(0, 72) + "~";
            }
            entry->text += name;
            entry->functionAddress = start;
        } else {
            char offset[32];
            std::snprintf(offset, sizeof(offset), "+%llx", static_cast<unsigned long long>(address - base));
            entry->text += offset;
        }
    }
    const stallSymbolEntry_t& result = *entry;
    symbolCache.emplace(address, std::move(entry));
    return result;
}

// A sample's distinct functions with the index of their first (innermost) frame.
std::map<uint64_t, int> FunctionsOf(const stackSample_t& sample) {
    std::map<uint64_t, int> functions;
    for (int i = 0; i < sample.frameCount && i < STALL_MAX_FRAMES; i++) {
        functions.emplace(SymbolEntry(sample.frames[i]).functionAddress, i);
    }
    return functions;
}

std::string TextOf(uint64_t functionAddress, const std::unordered_map<uint64_t, std::string>& texts) {
    auto found = texts.find(functionAddress);
    return found != texts.end() ? found->second : std::string("?");
}

} // namespace

stallSymbol_t Sys_SymbolizeAddress(uint64_t address) {
    const stallSymbolEntry_t& entry = SymbolEntry(address);
    return stallSymbol_t{entry.functionAddress, entry.text.c_str()};
}

void Sys_ArchiveLoadingStall(std::vector<loadingStall_t>& archive, loadingStall_t&& stall) {
    if (archive.size() < STALL_MAX_ARCHIVED) {
        archive.push_back(std::move(stall));
        return;
    }
    auto shortest = std::min_element(archive.begin(), archive.end(), [](const auto& a, const auto& b) {
        return a.end - a.start < b.end - b.start;
    });
    if (stall.end - stall.start > shortest->end - shortest->start) {
        *shortest = std::move(stall);
    }
}

void Sys_EmitStallReport(std::vector<loadingStall_t> stalls, double watchdogStart, int maxStalls,
                         const char* focus, stallEmit_t emit, void* context) {
    if (stalls.empty() || emit == nullptr) {
        return;
    }
    std::stable_sort(stalls.begin(), stalls.end(),
                     [](const auto& a, const auto& b) { return a.end - a.start > b.end - b.start; });
    const bool focused = focus != nullptr && focus[0] != '\0';

    // Function texts of every frame, resolved once.
    std::unordered_map<uint64_t, std::string> texts;
    for (const auto& stall : stalls) {
        for (const auto& sample : stall.samples) {
            for (int i = 0; i < sample.frameCount && i < STALL_MAX_FRAMES; i++) {
                const stallSymbolEntry_t& entry = SymbolEntry(sample.frames[i]);
                texts.emplace(entry.functionAddress, entry.text);
            }
        }
    }

    // The summary over every stall.
    std::map<uint64_t, int> counts;
    int counted = 0;
    for (const auto& stall : stalls) {
        for (const auto& sample : stall.samples) {
            const std::map<uint64_t, int> functions = FunctionsOf(sample);
            if (focused) {
                bool inFocus = false;
                for (int i = 0; i < sample.frameCount && !inFocus; i++) {
                    inFocus = SymbolEntry(sample.frames[i]).text.find(focus) != std::string::npos;
                }
                if (!inFocus) {
                    continue;
                }
            }
            counted++;
            for (const auto& function : functions) {
                counts[function.first]++;
            }
        }
    }
    std::vector<std::pair<uint64_t, int>> entries;
    for (const auto& count : counts) {
        // Functions in more than half the samples (main, the load loop) say nothing of the hot spots.
        if (!focused && count.second * 2 > counted) {
            continue;
        }
        entries.push_back(count);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first > b.first;
    });
    const size_t listed = focused ? 48 : 24;
    if (entries.size() > listed) {
        entries.resize(listed);
    }
    std::string line =
        focused ? std::string("LOADING_STALL_FOCUS focus=") + focus : std::string("LOADING_STALL_HOT");
    line += " samples=" + std::to_string(counted) + " top=";
    for (size_t i = 0; i < entries.size(); i++) {
        line += (i > 0 ? ", " : "") + TextOf(entries[i].first, texts) + " " +
                std::to_string(counted > 0 ? entries[i].second * 100 / counted : 0) + "%";
    }
    line += "\n";
    emit(line.c_str(), context);

    // The longest stalls, each with its call path and its innermost functions.
    if (maxStalls >= 0 && stalls.size() > static_cast<size_t>(maxStalls)) {
        stalls.resize(static_cast<size_t>(maxStalls));
    }
    for (const auto& stall : stalls) {
        std::map<uint64_t, std::pair<int, long long>> presence; // samples holding it, depth sum
        std::map<uint64_t, int> leaves;
        for (const auto& sample : stall.samples) {
            for (const auto& function : FunctionsOf(sample)) {
                auto& entry = presence[function.first];
                entry.first++;
                entry.second += sample.frameCount - function.second;
            }
            if (sample.frameCount > 0) {
                leaves[SymbolEntry(sample.frames[0]).functionAddress]++;
            }
        }
        const int samples = static_cast<int>(stall.samples.size());
        std::vector<std::pair<double, uint64_t>> path;
        for (const auto& entry : presence) {
            if (entry.second.first * 2 >= samples) {
                path.emplace_back(static_cast<double>(entry.second.second) / entry.second.first, entry.first);
            }
        }
        // Outer callers (few frames below them) first, inner functions last.
        std::stable_sort(path.begin(), path.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        char head[128];
        std::snprintf(head, sizeof(head),
                      "LOADING_STALL msec=%.1f at=+%.0f samples=%zu path=", stall.end - stall.start,
                      stall.start - watchdogStart, stall.samples.size());
        std::string text = head;
        const size_t from = path.size() > 9 ? path.size() - 9 : 0;
        for (size_t i = from; i < path.size(); i++) {
            text += (i > from ? " > " : "") + TextOf(path[i].second, texts);
        }
        std::vector<std::pair<uint64_t, int>> leafList(leaves.begin(), leaves.end());
        std::sort(leafList.begin(), leafList.end(), [](const auto& a, const auto& b) {
            return a.second != b.second ? a.second > b.second : a.first > b.first;
        });
        text += " | leaf=";
        for (size_t i = 0; i < leafList.size() && i < 2; i++) {
            text += (i > 0 ? ", " : "") + TextOf(leafList[i].first, texts) + " " +
                    std::to_string(samples > 0 ? leafList[i].second * 100 / samples : 0) + "%";
        }
        text += "\n";
        emit(text.c_str(), context);
    }
}

bool Sys_LoadingStallSamplerSupported() {
    return true;
}

void Sys_StopLoadingStallWatchdog() {
    if (!watchdog) {
        return;
    }
    watchdog->stop.store(true);
    if (watchdog->sampler.joinable()) {
        watchdog->sampler.join(); // from the sampler itself: std::system_error (deadlock)
    }
}

void Sys_StartLoadingStallWatchdog(double thresholdMsec) {
    Sys_StopLoadingStallWatchdog();
    watchdog.reset();

    InstallSampleHandler();
    auto dog = std::make_unique<loadingStallWatchdog_t>();
    dog->threshold = (std::isnan(thresholdMsec) || thresholdMsec < 5.0) ? 5.0 : thresholdMsec;
    dog->startTime = Sys_SteadyMilliseconds();
    dog->heartbeat.store(dog->startTime);
    dog->watchedThread = pthread_self();
    dog->watchedThreadId = Sys_GetCurrentThreadId();
    dog->sampler = std::thread(SamplerThread, dog.get());
    watchdog = std::move(dog);
}

void Sys_LoadingStallHeartbeat() {
    if (!watchdog || watchdog->watchedThreadId != Sys_GetCurrentThreadId()) {
        return;
    }
    const double now = Sys_SteadyMilliseconds();
    std::lock_guard<std::mutex> guard(watchdog->lock);
    CloseStall(*watchdog, now);
    watchdog->heartbeat.store(now);
}

void Sys_ReportLoadingStalls(int maxStalls, const char* focus, stallEmit_t emit, void* context) {
    if (!watchdog) {
        return;
    }
    Sys_StopLoadingStallWatchdog();
    std::vector<loadingStall_t> stalls;
    double start = 0.0;
    {
        std::lock_guard<std::mutex> guard(watchdog->lock);
        CloseStall(*watchdog, Sys_SteadyMilliseconds());
        stalls = std::move(watchdog->archived);
        start = watchdog->startTime;
    }
    watchdog.reset();
    Sys_EmitStallReport(std::move(stalls), start, maxStalls, focus, emit, context);
}
