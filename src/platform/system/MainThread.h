#pragma once
// Main-thread ownership and call tickets. Some queues accept work only from the engine's
// main thread, and only when the caller can show that it acts for the current owner and
// for the current state of the queues. The owner is recorded once; its token names the
// current ownership; the ticket generation advances whenever a queue drops or refuses
// work, which makes every ticket issued before stale. All counters stop at 2^64 - 1 and
// then refuse, so the protocol fails closed rather than wrapping.

#include <pthread.h>

#include <atomic>
#include <cstdint>

constexpr int SYS_TICKET_WORDS = 13;
// Word indexes: 2 to 10 are the issuer's identity words.
constexpr int SYS_TICKET_TOKEN = 0;      // main-thread token at issue
constexpr int SYS_TICKET_GENERATION = 1; // ticket generation at issue
constexpr int SYS_TICKET_DEPTH = 11;     // below SYS_TICKET_DEPTH_LIMIT
constexpr int SYS_TICKET_CLOSING = 12;   // closing identity word
constexpr uint64_t SYS_TICKET_DEPTH_LIMIT = 8192;

// The 104-byte ticket a caller presents with main-thread work. All thirteen words zero
// means "no ticket" (an untagged entry).
struct sysCallTicket_t {
    uint64_t words[SYS_TICKET_WORDS];
};
static_assert(sizeof(sysCallTicket_t) == 104, "the call ticket is 13 words");

// Words 0 to 10 and 12 are non-zero and the depth is below the limit.
bool Sys_IsTicketWellFormed(const sysCallTicket_t& ticket);
// Every word is zero: the entry carries no ticket.
bool Sys_IsTicketUntagged(const sysCallTicket_t& ticket);

// A generation counter: `next` is handed out and advanced; when the value handed out equals
// `last`, the counter becomes 0 for good.
struct sysSerialPair_t {
    uint64_t last;
    std::atomic<uint64_t> next;
};

// Advances the pair and answers the value before the call (0 once exhausted).
uint64_t Sys_AdvancePairSerial(sysSerialPair_t& pair);
// Advances the process's ticket generation; callers ignore the answer, the advance is the point.
uint64_t Sys_NextSerial();
// The current ticket generation.
uint64_t Sys_CurrentSerial();

// The record of which thread is the main thread. The process keeps one (behind the Sys_
// functions below); tests build their own to reach the exhausted counter.
class nuMainThreadOwner {
public:
    // `tokenCounter` is the number of tokens already handed out.
    explicit nuMainThreadOwner(uint64_t tokenCounter = 0);
    ~nuMainThreadOwner();

    nuMainThreadOwner(const nuMainThreadOwner&) = delete;
    nuMainThreadOwner& operator=(const nuMainThreadOwner&) = delete;

    uint64_t Claim();
    bool IsMainThread();
    uint64_t Token();
    bool ReleaseToken();

private:
    pthread_mutex_t mutex;
    uint32_t ownerThread = 0;
    bool claimed = false;
    uint64_t currentToken = 0;
    uint64_t tokenCounter;
};

// Makes the calling thread the main thread and answers a new token; 0 when another thread
// owns the main thread or the tokens are exhausted.
uint64_t Sys_ClaimMainThread();
// True when a thread has claimed and the caller is that thread.
bool Sys_IsMainThread();
// The current token on the claimed main thread, 0 anywhere else.
uint64_t Sys_MainThreadToken();
// On the main thread: drops the token (the thread stays the owner) and answers true.
bool Sys_ReleaseMainThreadToken();
// The ticket is well formed and carries the current token and the current generation.
bool Sys_CheckMainThreadTicket(const sysCallTicket_t& ticket);
