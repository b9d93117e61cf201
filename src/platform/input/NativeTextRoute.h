#pragma once
// Native text routes. A route ties one text-input owner (a text field and the native
// window it lives in) to the input queues, so that the key and mouse events the native
// input driver emits reach that owner and nobody else. The registry is the gatekeeper: it
// lives on the owner's thread, holds at most one route, keeps checking through the owner's
// source that the route still matches its owner and window, and approves every delivery
// by issuing a pending delivery that the queue must later present unchanged.
//
// Everything fails closed. A call from another thread is refused without side effects; a
// call made while another registry call runs (from inside the source's callbacks)
// invalidates the route; an invalidation advances the registry's generation, and an
// operation that sees the generation move under it refuses. Counters stop at 2^64 - 1: a
// spent generation poisons the registry for good, a spent issue counter invalidates the
// route, a spent identity counter refuses new binds.

#include <cstdint>

#include "platform/system/EventQueue.h"
#include "platform/system/MainThread.h"

// The native window a route belongs to; the same six words as a native window lease.
constexpr int NATIVE_WINDOW_WORDS = 6;
constexpr int NATIVE_WINDOW_HANDLE = 0;
constexpr int NATIVE_WINDOW_ID = 1;
constexpr int NATIVE_WINDOW_GENERATION = 2;
constexpr int NATIVE_WINDOW_REVISION = 3;
constexpr int NATIVE_WINDOW_FIRST_LEASE = 4;
constexpr int NATIVE_WINDOW_SECOND_LEASE = 5;

struct nativeWindowDescriptor_t {
    uint64_t words[NATIVE_WINDOW_WORDS];
};

// The identity words of a route; index = byte offset / 8 in the driver's record. Their
// meaning is the owner's; the registry copies and compares them.
constexpr int NATIVE_ROUTE_WORDS = 11;
constexpr int NATIVE_ROUTE_OWNER = 0;      // offset 0
constexpr int NATIVE_ROUTE_TOKEN = 2;      // offset 16: main-thread token of the route's tickets
constexpr int NATIVE_ROUTE_GENERATION = 3; // offset 24: ticket generation of the route's tickets
constexpr int NATIVE_ROUTE_FIELD = 4;      // offset 32
constexpr int NATIVE_ROUTE_WINDOW_ID = 8;  // offset 64: equals the window's NATIVE_WINDOW_ID
// The two owner words (offsets 120 and 128). The first is the route claim generation the
// owner built the route for.
constexpr int NATIVE_ROUTE_CLAIM_GENERATION = 0;
constexpr int NATIVE_ROUTE_NAME_MAX = 128;

struct nativeTextRoute_t {
    uint64_t words[NATIVE_ROUTE_WORDS];
    // The display name: 1 to NATIVE_ROUTE_NAME_MAX bytes, no NUL among them, no terminator
    // needed. A bound route's name is the registry's own copy.
    const char* name;
    uint32_t nameLength;
    uint64_t ownerWords[2];
    nativeWindowDescriptor_t window;
    // Given by the registry at bind; ignored in a bind request.
    uint64_t identity;
};

// What the owner's source sees now: the words a matching route reproduces (route words
// 0, 32, 8, 16 and 24, then the six window words) and its flags.
constexpr int NATIVE_ROUTE_VIEW_WORDS = 11;
struct nativeRouteView_t {
    uint64_t words[NATIVE_ROUTE_VIEW_WORDS];
    uint8_t valid;
    // All three must be set to bind or observe; the window match needs only the last.
    uint8_t ready[3];
};

// The source's readiness report for the bound route.
constexpr uint32_t NATIVE_ROUTE_READY = 2;
constexpr uint32_t NATIVE_ROUTE_READY_OPEN = 3; // accepted for the first state only
struct nativeRouteProbe_t {
    uint64_t identity;
    uint64_t ownerWords[2];
    nativeWindowDescriptor_t window;
    uint32_t readiness[3];
    // All set when the owner has let go of what the route held (unbinding needs them).
    uint8_t released[3];
};

// The event part of an event description: type, values, payload length and pointer and
// the final word (0, or a keyboard entry's partner word).
struct nativeEventPart_t {
    int32_t evType;
    int32_t evValue;
    int32_t evValue2;
    int64_t evPtrLength;
    void* evPtr;
    uint64_t reserved;
};
static_assert(sizeof(nativeEventPart_t) == 40, "the event part is 40 bytes");

// The classes the source's issue answer gives an event.
enum nativeRouteClass_t : int32_t {
    NATIVE_CLASS_EVENT = 0,    // system and engine ring events
    NATIVE_CLASS_KEYBOARD = 1, // keyboard ring entries
    NATIVE_CLASS_MOUSE = 2,    // mouse ring entries
};

// The sources of an event description.
enum nativeRouteSourceRing_t : uint64_t {
    NATIVE_SOURCE_SYSTEM = 0,
    NATIVE_SOURCE_ENGINE = 1,
    NATIVE_SOURCE_KEYBOARD = 2,
    NATIVE_SOURCE_MOUSE = 3,
};

// The source's answer when asked to issue an event: it repeats the request, classifies it
// and accepts or refuses it.
struct nativeRouteIssueAnswer_t {
    sysCallTicket_t ticket;
    int32_t eventClass;
    int32_t eventType;
    nativeEventPart_t event;
    uint8_t accepted;
    uint8_t refused[2];
};

// One approved delivery: the route, the serial of the approval and the description of the
// event it approves. The queue presents it unchanged when it hands that event over.
struct nativePendingDelivery_t {
    uint64_t routeIdentity;
    uint64_t issuedSerial;
    sysEventDescription_t description;
};
static_assert(sizeof(nativePendingDelivery_t) == 184, "the pending delivery is 184 bytes");

// The owner's side of a route. The registry calls it on the owner's thread from inside its
// own operations; any registry call made from here invalidates the route.
class nativeRouteSource {
public:
    virtual ~nativeRouteSource() = default;
    virtual bool Observe(nativeRouteView_t& view) = 0;
    virtual bool Probe(uint64_t routeIdentity, const nativeTextRoute_t& route,
                       nativeRouteProbe_t& answer) = 0;
    virtual bool Issue(uint64_t routeIdentity, const nativeTextRoute_t& route,
                       const sysEventDescription_t& request, nativeRouteIssueAnswer_t& answer) = 0;
};

// What the route claim (engine/NativeRoute.h) needs of a registry: to make the claimed
// route stale.
class nuNativeRouteRegistry {
public:
    virtual bool InvalidateRoute(uint64_t routeIdentity) = 0;

protected:
    ~nuNativeRouteRegistry() = default;
};

// Route states.
enum nativeRouteState_t : int {
    ROUTE_UNBOUND = 0,
    ROUTE_BOUND = 1,
    ROUTE_STALE = 2, // must be activated again
    ROUTE_ACTIVE = 3,
    ROUTE_OTHER_THREAD = 4, // what Route_State answers off the owner's thread
};

// The registry. One per driver instance, made on the owner's thread, which it then
// belongs to. The counters are public so that tests can start them near their ends.
struct nativeTextRouteRegistry_t final : public nuEventClaimHolder, public nuNativeRouteRegistry {
    explicit nativeTextRouteRegistry_t(nativeRouteSource* source);
    // Frees the route and drops any claim on it. On the owner's thread.
    ~nativeTextRouteRegistry_t() override;
    nativeTextRouteRegistry_t(const nativeTextRouteRegistry_t&) = delete;
    nativeTextRouteRegistry_t& operator=(const nativeTextRouteRegistry_t&) = delete;

    // The queues' delivery check: `claim` is a nativePendingDelivery_t.
    bool CheckDelivery(const void* claim, const sysEventDescription_t& description) override;
    bool InvalidateRoute(uint64_t routeIdentity) override;

    nativeRouteSource* source;
    uint32_t ownerThread;
    nativeTextRoute_t* route = nullptr;
    int state = ROUTE_UNBOUND;
    bool inCall = false;
    bool stale = false;
    bool poisoned = false;
    uint64_t generation = 0;
    uint64_t issuedSerial = 0; // 0: nothing approved
    uint64_t issueCounter = 0; // UINT64_MAX: spent
    // The event approved last, which a pending delivery must still describe: the holder
    // of a pending delivery cannot turn it into an approval of another event.
    sysEventDescription_t approved = {};
};

// The gate every operation passes first: false off the owner's thread or once poisoned;
// during another call it invalidates the route and answers false. An operation that got
// through must Route_Leave before it returns.
bool Route_Enter(nativeTextRouteRegistry_t& registry);
void Route_Leave(nativeTextRouteRegistry_t& registry);

// Binds the requested route and answers its new identity. On refusal `error` (when given)
// receives the reason; on success it becomes "".
bool Route_Bind(nativeTextRouteRegistry_t& registry, const nativeTextRoute_t& request, uint64_t* identity,
                const char** error);
// On a bound route in state 1 or 3: the source's view must still match the route. Answers
// route word 0, the route identity, route word 32 and the window identifier. A view that
// no longer matches makes the route stale.
bool Route_Observe(nativeTextRouteRegistry_t& registry, uint64_t words[4]);
// Observes, then asks the source to probe; the answer must repeat the route.
bool Route_Probe(nativeTextRouteRegistry_t& registry, nativeRouteProbe_t* answer);
// A stale route whose probe reports it ready becomes active.
bool Route_Activate(nativeTextRouteRegistry_t& registry, uint64_t routeIdentity);
// Approves one event of an active route for delivery.
bool Route_Issue(nativeTextRouteRegistry_t& registry, const sysEventDescription_t& description,
                 nativePendingDelivery_t* pending);
// True only for the delivery approved last, presented with exactly the event it approved.
bool Route_CheckDelivery(nativeTextRouteRegistry_t& registry, const nativePendingDelivery_t& pending,
                         const sysEventDescription_t& description);
// Makes the route stale and every approval void.
bool Route_Invalidate(nativeTextRouteRegistry_t& registry, uint64_t routeIdentity);
// Removes a stale or active route once its probe reports it ready and released.
bool Route_Unbind(nativeTextRouteRegistry_t& registry, uint64_t routeIdentity);
// The state on the owner's thread; ROUTE_OTHER_THREAD elsewhere.
int Route_State(const nativeTextRouteRegistry_t& registry);
// On the owner's thread, outside a call: the bound route has this identity and equals the
// record, name included.
bool Route_RecordEquals(const nativeTextRouteRegistry_t& registry, uint64_t routeIdentity,
                        const nativeTextRoute_t& record);
// The route is for this window, and the source still shows it.
bool Route_MatchesWindow(nativeTextRouteRegistry_t& registry, const nativeWindowDescriptor_t& window);

// The process-wide route identities: 1, 2, ... up to 2^64 - 2, then 0 for good.
uint64_t Route_NextIdentity();
// Sets the identity handed out next; UINT64_MAX is spent (tests reach the end with it).
void Route_SetNextIdentity(uint64_t next);

// The event part of a description.
nativeEventPart_t Route_EventPart(const sysEventDescription_t& description);
