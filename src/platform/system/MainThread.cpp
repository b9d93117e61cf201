// Main-thread ownership and call tickets: the ownership record under its mutex and the
// lock-free ticket generation.

#include "platform/system/MainThread.h"

#include "platform/system/Threads.h"

namespace {

constexpr uint64_t LAST_VALUE = UINT64_MAX;

sysSerialPair_t ticketGeneration{LAST_VALUE, 1};

nuMainThreadOwner& ProcessOwner() {
    static nuMainThreadOwner owner;
    return owner;
}

// Holds the ownership mutex; `locked` is false when taking it failed.
class OwnerLock {
public:
    explicit OwnerLock(pthread_mutex_t& m) : mutex(m), locked(pthread_mutex_lock(&m) == 0) {}
    ~OwnerLock() {
        if (locked) {
            pthread_mutex_unlock(&mutex);
        }
    }
    OwnerLock(const OwnerLock&) = delete;
    OwnerLock& operator=(const OwnerLock&) = delete;

    pthread_mutex_t& mutex;
    const bool locked;
};

} // namespace

bool Sys_IsTicketWellFormed(const sysCallTicket_t& ticket) {
    for (int i = 0; i < SYS_TICKET_WORDS; i++) {
        if (i != SYS_TICKET_DEPTH && ticket.words[i] == 0) {
            return false;
        }
    }
    return ticket.words[SYS_TICKET_DEPTH] < SYS_TICKET_DEPTH_LIMIT;
}

bool Sys_IsTicketUntagged(const sysCallTicket_t& ticket) {
    for (int i = 0; i < SYS_TICKET_WORDS; i++) {
        if (ticket.words[i] != 0) {
            return false;
        }
    }
    return true;
}

uint64_t Sys_AdvancePairSerial(sysSerialPair_t& pair) {
    uint64_t current = pair.next.load();
    while (current != 0) {
        const uint64_t following = current == pair.last ? 0 : current + 1;
        // On contention compare_exchange reloads `current` and we try again with it.
        if (pair.next.compare_exchange_weak(current, following)) {
            break;
        }
    }
    return current;
}

uint64_t Sys_NextSerial() {
    return Sys_AdvancePairSerial(ticketGeneration);
}

uint64_t Sys_CurrentSerial() {
    return ticketGeneration.next.load();
}

//
// nuMainThreadOwner
//

nuMainThreadOwner::nuMainThreadOwner(uint64_t counter) : tokenCounter(counter) {
    pthread_mutex_init(&mutex, nullptr);
}

nuMainThreadOwner::~nuMainThreadOwner() {
    pthread_mutex_destroy(&mutex);
}

uint64_t nuMainThreadOwner::Claim() {
    OwnerLock lock(mutex);
    if (!lock.locked) {
        return 0;
    }
    const uint32_t caller = Sys_GetCurrentThreadId();
    if (claimed && caller != ownerThread) {
        return 0;
    }
    if (tokenCounter == LAST_VALUE) {
        // Out of tokens: the old token must not stay valid either.
        currentToken = 0;
        return 0;
    }
    ownerThread = caller;
    claimed = true;
    tokenCounter++;
    currentToken = tokenCounter;
    return currentToken;
}

bool nuMainThreadOwner::IsMainThread() {
    OwnerLock lock(mutex);
    return lock.locked && claimed && ownerThread == Sys_GetCurrentThreadId();
}

uint64_t nuMainThreadOwner::Token() {
    OwnerLock lock(mutex);
    if (!lock.locked || !claimed || ownerThread != Sys_GetCurrentThreadId()) {
        return 0;
    }
    return currentToken;
}

bool nuMainThreadOwner::ReleaseToken() {
    OwnerLock lock(mutex);
    if (!lock.locked || !claimed || ownerThread != Sys_GetCurrentThreadId()) {
        return false;
    }
    currentToken = 0;
    return true;
}

//
// The process's owner
//

uint64_t Sys_ClaimMainThread() {
    return ProcessOwner().Claim();
}

bool Sys_IsMainThread() {
    return ProcessOwner().IsMainThread();
}

uint64_t Sys_MainThreadToken() {
    return ProcessOwner().Token();
}

bool Sys_ReleaseMainThreadToken() {
    return ProcessOwner().ReleaseToken();
}

bool Sys_CheckMainThreadTicket(const sysCallTicket_t& ticket) {
    if (!Sys_IsTicketWellFormed(ticket)) {
        return false;
    }
    const uint64_t token = Sys_MainThreadToken();
    return token != 0 && ticket.words[SYS_TICKET_TOKEN] == token &&
           ticket.words[SYS_TICKET_GENERATION] == Sys_CurrentSerial();
}
