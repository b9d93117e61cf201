// Threads, the registry, the wake event and the critical sections over pthreads.
//
// A started thread waits until its creator has filled its record and registered it, so
// that from its first instruction it can look itself up (Sys_CurrentThreadName,
// Sys_ThreadStopRequested) as a thread created running would after a moment.

#include "platform/system/Threads.h"

#include <semaphore.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "corelib/Lib.h"
#include "engine/Common.h"
#include "platform/system/Crash.h"
#include "platform/system/Output.h"

sysThreadRecord_t* sys_threads[SYS_MAX_THREADS];
int32_t sys_numThreads = 0;

namespace {

pthread_mutex_t criticalSections[SYS_CRITICAL_SECTIONS] = {
    PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP,
    PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP,
    PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP,
    PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP,
};

pthread_mutex_t wakeMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t wakeCondition = PTHREAD_COND_INITIALIZER;
bool wakeSignalled = false;
// Counts signals, so that every thread waiting when the event is signalled wakes, even
// when the first one to wake has reset the event already.
uint64_t wakeSignals = 0;

std::atomic<bool> priorityNoteShown{false};

// Handed from the creator to the new thread; the thread frees it.
struct threadStart_t {
    sysThreadFunc_t func = nullptr;
    void* parm = nullptr;
    uint32_t threadId = 0;
    sem_t started; // the thread has stored its identifier
    sem_t go;      // the creator has registered the record
};

void* ThreadTrampoline(void* arg) {
    threadStart_t* start = static_cast<threadStart_t*>(arg);
    start->threadId = Sys_GetCurrentThreadId();
    sem_post(&start->started);
    while (sem_wait(&start->go) != 0 && errno == EINTR) {
    }
    const sysThreadFunc_t func = start->func;
    void* const parm = start->parm;
    sem_destroy(&start->started);
    sem_destroy(&start->go);
    delete start;
    // A stack overflow on this thread is reported like one on the main thread.
    Sys_InstallCrashStackForThread();
    func(parm);
    Sys_RemoveCrashStackForThread();
    return nullptr;
}

// Windows priorities are relative to the process; the nice value of the thread is the
// nearest thing. Raising it needs privileges most users do not have.
void ApplyPriority(uint32_t threadId, int priority) {
    int niceValue;
    if (priority == THREAD_HIGHEST) {
        niceValue = -10;
    } else if (priority == THREAD_ABOVE_NORMAL) {
        niceValue = -5;
    } else {
        return;
    }
    if (setpriority(PRIO_PROCESS, static_cast<id_t>(threadId), niceValue) != 0) {
        Sys_DeveloperNoteOnce(priorityNoteShown,
                              "Sys_StartThread: raising a thread's priority needs privileges "
                              "here; threads run at normal priority\n");
    }
}

void RegisterThread(sysThreadRecord_t& record, sysThreadRecord_t** registry, int32_t* registryCount) {
    bool full = false;
    Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO);
    if (*registryCount < SYS_MAX_THREADS) {
        registry[*registryCount] = &record;
        (*registryCount)++;
    } else {
        full = true;
    }
    Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO);
    // Printing may take other locks: never while holding the registry's section.
    if (full && nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->DPrintf("WARNING: MAX_THREADS reached\n");
    }
}

// The registered record of the calling thread, under section 0 (the caller holds it).
int FindCurrentThread() {
    const uint32_t self = Sys_GetCurrentThreadId();
    for (int i = 0; i < sys_numThreads; i++) {
        if (sys_threads[i]->threadId == self) {
            return i;
        }
    }
    return -1;
}

bool ValidSection(int index, const char* operation) {
    if (index >= 0 && index < SYS_CRITICAL_SECTIONS) {
        return true;
    }
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->Warning("%s: no critical section %d", operation, index);
    }
    return false;
}

} // namespace

void Sys_SetCurrentThreadTimeCritical(bool on) {
    // One raise at a time: the self-test that asks for it runs on one thread.
    static thread_local bool raised = false;
    static thread_local int savedNice = 0;
    const id_t self = static_cast<id_t>(Sys_GetCurrentThreadId());
    if (on && !raised) {
        errno = 0;
        const int current = getpriority(PRIO_PROCESS, self);
        if (current == -1 && errno != 0) {
            return;
        }
        savedNice = current;
        raised = setpriority(PRIO_PROCESS, self, -20) == 0;
    } else if (!on && raised) {
        setpriority(PRIO_PROCESS, self, savedNice);
        raised = false;
    }
}

uint32_t Sys_GetCurrentThreadId() {
    return static_cast<uint32_t>(gettid());
}

// Shared with the Async thread, which registers its record the same way.
void Sys_RegisterThread(sysThreadRecord_t& record, sysThreadRecord_t** registry, int32_t* registryCount) {
    RegisterThread(record, registry, registryCount);
}

bool Sys_StartThread(sysThreadFunc_t func, void* parm, int priority, sysThreadRecord_t& record,
                     const char* name, sysThreadRecord_t** registry, int32_t* registryCount) {
    threadStart_t* start = new threadStart_t;
    start->func = func;
    start->parm = parm;
    sem_init(&start->started, 0, 0);
    sem_init(&start->go, 0, 0);

    pthread_t handle;
    const int result = pthread_create(&handle, nullptr, ThreadTrampoline, start);
    if (result != 0) {
        sem_destroy(&start->started);
        sem_destroy(&start->go);
        delete start;
        if (nuLib::hostCommon != nullptr) {
            nuLib::hostCommon->Warning("Sys_StartThread: couldn't start thread '%s': %s",
                                       name != nullptr ? name : "", std::strerror(result));
        }
        return false;
    }
    while (sem_wait(&start->started) != 0 && errno == EINTR) {
    }

    record.handle = handle;
    record.threadId = start->threadId;
    record.stopRequested = 0;
    ApplyPriority(record.threadId, priority);
    record.name = name;
    if (name != nullptr) {
        // The system keeps 15 characters of a thread's name.
        char shortName[16];
        std::strncpy(shortName, name, sizeof(shortName) - 1);
        shortName[sizeof(shortName) - 1] = '\0';
        pthread_setname_np(handle, shortName);
    }
    RegisterThread(record, registry, registryCount);

    sem_post(&start->go);
    return true;
}

void Sys_StopThread(sysThreadRecord_t& record) {
    Sys_RequestThreadStop(record);
    if (record.threadId != 0) {
        if (record.threadId == Sys_GetCurrentThreadId()) {
            // A thread cannot wait for itself; let it end on its own.
            pthread_detach(record.handle);
        } else {
            pthread_join(record.handle, nullptr);
        }
    }
    record.handle = pthread_t{};
    record.threadId = 0;
    record.stopRequested = 0;
    Sys_UnregisterThread(record);
}

void Sys_UnregisterThread(sysThreadRecord_t& record) {
    Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO);
    for (int i = 0; i < sys_numThreads; i++) {
        if (sys_threads[i] == &record) {
            for (int j = i; j < sys_numThreads - 1; j++) {
                sys_threads[j] = sys_threads[j + 1];
            }
            sys_numThreads--;
            sys_threads[sys_numThreads] = nullptr;
            break;
        }
    }
    Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO);
}

void Sys_RequestThreadStop(sysThreadRecord_t& record) {
    record.stopRequested = 1;
    Sys_TriggerWakeEvent();
}

bool Sys_ThreadStopRequested() {
    Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO);
    const int index = FindCurrentThread();
    const bool requested = index >= 0 && sys_threads[index]->stopRequested != 0;
    Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO);
    return requested;
}

const char* Sys_CurrentThreadName(int* index) {
    Sys_EnterCriticalSection(CRITICAL_SECTION_ZERO);
    const int found = FindCurrentThread();
    const char* name = found >= 0 ? sys_threads[found]->name : "main";
    Sys_LeaveCriticalSection(CRITICAL_SECTION_ZERO);
    if (index != nullptr) {
        *index = found;
    }
    return name != nullptr ? name : "";
}

void Sys_TriggerWakeEvent() {
    pthread_mutex_lock(&wakeMutex);
    wakeSignalled = true;
    wakeSignals++;
    pthread_cond_broadcast(&wakeCondition);
    pthread_mutex_unlock(&wakeMutex);
}

void Sys_WaitWakeEvent() {
    pthread_mutex_lock(&wakeMutex);
    if (!wakeSignalled) {
        const uint64_t seen = wakeSignals;
        while (wakeSignals == seen) {
            pthread_cond_wait(&wakeCondition, &wakeMutex);
        }
    }
    wakeSignalled = false;
    pthread_mutex_unlock(&wakeMutex);
}

void Sys_InitCriticalSections() {
    // Statically initialized recursive mutexes: nothing is left to create.
}

void Sys_EnterCriticalSection(int index) {
    if (!ValidSection(index, "Sys_EnterCriticalSection")) {
        return;
    }
    // An uncontended entry never waits.
    if (pthread_mutex_trylock(&criticalSections[index]) != 0) {
        pthread_mutex_lock(&criticalSections[index]);
    }
}

void Sys_LeaveCriticalSection(int index) {
    if (!ValidSection(index, "Sys_LeaveCriticalSection")) {
        return;
    }
    pthread_mutex_unlock(&criticalSections[index]);
}
