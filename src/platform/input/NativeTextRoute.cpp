// The native text route registry: binding a route, the source checks that keep it tied to
// its owner and window, activation, the approval of deliveries and the check the queues
// make before they hand an approved event over.

#include "platform/input/NativeTextRoute.h"

#include <atomic>
#include <cstring>
#include <new>

#include "engine/NativeRoute.h"
#include "platform/system/Threads.h"

namespace {

std::atomic<uint64_t> nextRouteIdentity{1};

// A bound route with the registry's own copy of its name.
struct storedRoute_t {
    nativeTextRoute_t route;
    char name[NATIVE_ROUTE_NAME_MAX];
};

constexpr uint64_t DELIVERY_PAYLOAD_MAX = 0x100000;
constexpr uint64_t RING_SLOTS_INPUT = 512;   // keyboard and mouse rings
constexpr uint64_t RING_SLOTS_EVENTS = 8192; // the event rings

bool OnOwnerThread(const nativeTextRouteRegistry_t& registry) {
    return Sys_GetCurrentThreadId() == registry.ownerThread;
}

void FreeRoute(nativeTextRouteRegistry_t& registry) {
    // The record is the first member of its storage.
    delete reinterpret_cast<storedRoute_t*>(registry.route);
    registry.route = nullptr;
}

// No approval stands any more, the generation moves on and a bound route has to be
// activated again. A spent generation poisons the registry instead.
bool Invalidate(nativeTextRouteRegistry_t& registry) {
    registry.issuedSerial = 0;
    if (registry.route != nullptr) {
        registry.stale = true;
        if (registry.state == ROUTE_BOUND || registry.state == ROUTE_ACTIVE) {
            registry.state = ROUTE_STALE;
        }
    }
    if (registry.generation == UINT64_MAX) {
        registry.stale = true;
        registry.poisoned = true;
        return false;
    }
    registry.generation++;
    return true;
}

// Holds the gate for the length of an operation.
class routeCall_t {
public:
    explicit routeCall_t(nativeTextRouteRegistry_t& registry)
        : registry(registry), entered(Route_Enter(registry)) {}
    ~routeCall_t() {
        if (entered) {
            Route_Leave(registry);
        }
    }
    routeCall_t(const routeCall_t&) = delete;
    routeCall_t& operator=(const routeCall_t&) = delete;

    nativeTextRouteRegistry_t& registry;
    const bool entered;
};

bool AllNonZero(const uint64_t* words, int count) {
    for (int i = 0; i < count; i++) {
        if (words[i] == 0) {
            return false;
        }
    }
    return true;
}

bool SameWindow(const nativeWindowDescriptor_t& a, const nativeWindowDescriptor_t& b) {
    return std::memcmp(a.words, b.words, sizeof(a.words)) == 0;
}

bool SameTicket(const sysCallTicket_t& a, const sysCallTicket_t& b) {
    return std::memcmp(a.words, b.words, sizeof(a.words)) == 0;
}

bool SameEventPart(const nativeEventPart_t& a, const nativeEventPart_t& b) {
    return a.evType == b.evType && a.evValue == b.evValue && a.evValue2 == b.evValue2 &&
           a.evPtrLength == b.evPtrLength && a.evPtr == b.evPtr && a.reserved == b.reserved;
}

bool SameDescription(const sysEventDescription_t& a, const sysEventDescription_t& b) {
    return a.source == b.source && a.serial == b.serial && a.slot == b.slot &&
           SameTicket(a.ticket, b.ticket) && SameEventPart(Route_EventPart(a), Route_EventPart(b));
}

bool SameRoute(const nativeTextRoute_t& a, const nativeTextRoute_t& b) {
    if (std::memcmp(a.words, b.words, sizeof(a.words)) != 0 ||
        std::memcmp(a.ownerWords, b.ownerWords, sizeof(a.ownerWords)) != 0 ||
        !SameWindow(a.window, b.window) || a.identity != b.identity || a.nameLength != b.nameLength) {
        return false;
    }
    if (a.nameLength == 0) {
        return true;
    }
    return a.name != nullptr && b.name != nullptr && std::memcmp(a.name, b.name, a.nameLength) == 0;
}

bool WellFormedRoute(const nativeTextRoute_t& route) {
    return AllNonZero(route.words, NATIVE_ROUTE_WORDS) && AllNonZero(route.ownerWords, 2) &&
           AllNonZero(route.window.words, NATIVE_WINDOW_WORDS) &&
           route.words[NATIVE_ROUTE_WINDOW_ID] == route.window.words[NATIVE_WINDOW_ID] &&
           route.name != nullptr && route.nameLength >= 1 && route.nameLength <= NATIVE_ROUTE_NAME_MAX &&
           std::memchr(route.name, 0, route.nameLength) == nullptr;
}

// The view of a source that still shows this route: every flag, and the route's words in
// the view's order.
bool ViewMatches(const nativeRouteView_t& view, const nativeTextRoute_t& route) {
    if (!view.valid || !view.ready[0] || !view.ready[1] || !view.ready[2]) {
        return false;
    }
    const uint64_t expected[NATIVE_ROUTE_VIEW_WORDS] = {
        route.words[NATIVE_ROUTE_OWNER],
        route.words[NATIVE_ROUTE_FIELD],
        route.words[1],
        route.words[NATIVE_ROUTE_TOKEN],
        route.words[NATIVE_ROUTE_GENERATION],
        route.window.words[0],
        route.window.words[1],
        route.window.words[2],
        route.window.words[3],
        route.window.words[4],
        route.window.words[5],
    };
    return std::memcmp(view.words, expected, sizeof(expected)) == 0;
}

// Inside a call, on a bound route: the source must still show the route, with nothing
// invalidated meanwhile. A view that no longer matches makes the route stale.
bool ObserveRoute(nativeTextRouteRegistry_t& registry, uint64_t generation) {
    nativeRouteView_t view = {};
    if (registry.source == nullptr || !registry.source->Observe(view)) {
        return false;
    }
    if (registry.poisoned || registry.generation != generation || registry.route == nullptr) {
        return false;
    }
    if (!ViewMatches(view, *registry.route)) {
        Invalidate(registry);
        return false;
    }
    return true;
}

bool ProbeRoute(nativeTextRouteRegistry_t& registry, uint64_t generation, nativeRouteProbe_t& answer) {
    if (!ObserveRoute(registry, generation)) {
        return false;
    }
    const nativeTextRoute_t& route = *registry.route;
    nativeRouteProbe_t probe = {};
    if (!registry.source->Probe(route.identity, route, probe)) {
        return false;
    }
    if (registry.poisoned || registry.generation != generation || registry.route == nullptr) {
        return false;
    }
    if (probe.identity != route.identity ||
        std::memcmp(probe.ownerWords, route.ownerWords, sizeof(probe.ownerWords)) != 0 ||
        !SameWindow(probe.window, route.window)) {
        return false;
    }
    answer = probe;
    return true;
}

bool ProbeReady(const nativeRouteProbe_t& probe) {
    return (probe.readiness[0] == NATIVE_ROUTE_READY || probe.readiness[0] == NATIVE_ROUTE_READY_OPEN) &&
           probe.readiness[1] == NATIVE_ROUTE_READY && probe.readiness[2] == NATIVE_ROUTE_READY;
}

bool ProbeReleased(const nativeRouteProbe_t& probe) {
    return probe.released[0] && probe.released[1] && probe.released[2];
}

bool DescriptionWellFormed(const sysEventDescription_t& description) {
    const uint64_t source = description.source;
    if (source > NATIVE_SOURCE_MOUSE || description.serial == 0) {
        return false;
    }
    const bool inputRing = source == NATIVE_SOURCE_KEYBOARD || source == NATIVE_SOURCE_MOUSE;
    if (description.slot >= (inputRing ? RING_SLOTS_INPUT : RING_SLOTS_EVENTS)) {
        return false;
    }
    if (!Sys_IsTicketWellFormed(description.ticket)) {
        return false;
    }
    if (description.evPtrLength < 0 ||
        static_cast<uint64_t>(description.evPtrLength) > DELIVERY_PAYLOAD_MAX ||
        (description.evPtr != nullptr) != (description.evPtrLength != 0)) {
        return false;
    }
    if (inputRing && description.evPtrLength != 0) {
        return false;
    }
    // The final word is free only for a keyboard entry's partner word, which must not be
    // the ticket's closing word.
    return description.reserved == 0 ||
           (source == NATIVE_SOURCE_KEYBOARD &&
            description.reserved != description.ticket.words[SYS_TICKET_CLOSING]);
}

// The ticket must have been issued for this route and its window.
bool DescriptionBelongs(const sysEventDescription_t& description, const nativeTextRoute_t& route) {
    const uint64_t* ticket = description.ticket.words;
    return ticket[SYS_TICKET_TOKEN] == route.words[NATIVE_ROUTE_TOKEN] &&
           ticket[SYS_TICKET_GENERATION] == route.words[NATIVE_ROUTE_GENERATION] &&
           ticket[2] == route.window.words[NATIVE_WINDOW_REVISION] && ticket[3] == route.identity &&
           ticket[4] == route.window.words[NATIVE_WINDOW_ID] &&
           ticket[5] == route.window.words[NATIVE_WINDOW_GENERATION];
}

// The source's event types are 1 to 5; 0, 6 and 7 never fit. Key entries are type 1 or 5,
// mouse entries 2 or 5, ring events any of them.
bool ClassFits(uint64_t source, int32_t eventClass, int32_t eventType) {
    switch (source) {
    case NATIVE_SOURCE_KEYBOARD:
        return eventClass == NATIVE_CLASS_KEYBOARD && (eventType == 1 || eventType == 5);
    case NATIVE_SOURCE_MOUSE:
        return eventClass == NATIVE_CLASS_MOUSE && (eventType == 2 || eventType == 5);
    case NATIVE_SOURCE_SYSTEM:
    case NATIVE_SOURCE_ENGINE:
        return eventClass == NATIVE_CLASS_EVENT && eventType >= 1 && eventType <= 5;
    default:
        return false;
    }
}

bool IssueAnswerFits(const nativeRouteIssueAnswer_t& answer, const sysEventDescription_t& request) {
    return SameTicket(answer.ticket, request.ticket) &&
           SameEventPart(answer.event, Route_EventPart(request)) && answer.accepted && !answer.refused[0] &&
           !answer.refused[1] && ClassFits(request.source, answer.eventClass, answer.eventType);
}

} // namespace

nativeTextRouteRegistry_t::nativeTextRouteRegistry_t(nativeRouteSource* source)
    : source(source), ownerThread(Sys_GetCurrentThreadId()) {}

nativeTextRouteRegistry_t::~nativeTextRouteRegistry_t() {
    // The claim must not outlive the registry it points at.
    NativeRoute_ReleaseRegistry(this);
    FreeRoute(*this);
}

bool nativeTextRouteRegistry_t::CheckDelivery(const void* claim, const sysEventDescription_t& description) {
    if (claim == nullptr) {
        return false;
    }
    return Route_CheckDelivery(*this, *static_cast<const nativePendingDelivery_t*>(claim), description);
}

bool nativeTextRouteRegistry_t::InvalidateRoute(uint64_t routeIdentity) {
    return Route_Invalidate(*this, routeIdentity);
}

bool Route_Enter(nativeTextRouteRegistry_t& registry) {
    if (!OnOwnerThread(registry) || registry.poisoned) {
        return false;
    }
    if (registry.inCall) {
        // Called back from inside an operation: whatever that operation checked no longer holds.
        Invalidate(registry);
        return false;
    }
    registry.inCall = true;
    return true;
}

void Route_Leave(nativeTextRouteRegistry_t& registry) {
    if (OnOwnerThread(registry)) {
        registry.inCall = false;
    }
}

bool Route_Bind(nativeTextRouteRegistry_t& registry, const nativeTextRoute_t& request, uint64_t* identity,
                const char** error) {
    auto refuse = [error](const char* text) {
        if (error != nullptr) {
            *error = text;
        }
        return false;
    };
    routeCall_t call(registry);
    if (!call.entered) {
        return refuse("Native route is reentrant or on another thread");
    }
    if (registry.route != nullptr || registry.state != ROUTE_UNBOUND || registry.stale ||
        registry.issueCounter == UINT64_MAX || !WellFormedRoute(request)) {
        return refuse("Native route slot or binding is unavailable");
    }
    const uint64_t newIdentity = Route_NextIdentity();
    if (newIdentity == 0) {
        return refuse("Native route identities exhausted");
    }
    nativeTextRoute_t record = request;
    record.identity = newIdentity;

    const uint64_t generation = registry.generation;
    nativeRouteView_t view = {};
    if (registry.source == nullptr || !registry.source->Observe(view) || registry.poisoned ||
        registry.generation != generation || !view.valid) {
        return refuse("Native route source is unavailable");
    }
    if (!ViewMatches(view, record)) {
        return refuse("Native route no longer matches its original owner or window");
    }

    storedRoute_t* stored = new (std::nothrow) storedRoute_t;
    if (stored == nullptr) {
        return refuse("Native route allocation failed");
    }
    stored->route = record;
    std::memcpy(stored->name, request.name, request.nameLength);
    stored->route.name = stored->name;
    FreeRoute(registry);
    registry.route = &stored->route;
    registry.state = ROUTE_BOUND;
    if (identity != nullptr) {
        *identity = newIdentity;
    }
    if (error != nullptr) {
        *error = "";
    }
    return true;
}

bool Route_Observe(nativeTextRouteRegistry_t& registry, uint64_t words[4]) {
    routeCall_t call(registry);
    if (!call.entered) {
        return false;
    }
    if (registry.route == nullptr || registry.stale ||
        (registry.state != ROUTE_BOUND && registry.state != ROUTE_ACTIVE)) {
        return false;
    }
    if (!ObserveRoute(registry, registry.generation)) {
        return false;
    }
    if (words != nullptr) {
        const nativeTextRoute_t& route = *registry.route;
        words[0] = route.words[NATIVE_ROUTE_OWNER];
        words[1] = route.identity;
        words[2] = route.words[NATIVE_ROUTE_FIELD];
        words[3] = route.window.words[NATIVE_WINDOW_ID];
    }
    return true;
}

bool Route_Probe(nativeTextRouteRegistry_t& registry, nativeRouteProbe_t* answer) {
    routeCall_t call(registry);
    if (!call.entered || registry.route == nullptr) {
        return false;
    }
    nativeRouteProbe_t probe;
    if (!ProbeRoute(registry, registry.generation, probe)) {
        return false;
    }
    if (answer != nullptr) {
        *answer = probe;
    }
    return true;
}

bool Route_Activate(nativeTextRouteRegistry_t& registry, uint64_t routeIdentity) {
    routeCall_t call(registry);
    if (!call.entered || registry.route == nullptr || registry.state != ROUTE_STALE ||
        registry.route->identity != routeIdentity) {
        return false;
    }
    nativeRouteProbe_t probe;
    if (!ProbeRoute(registry, registry.generation, probe) || !ProbeReady(probe)) {
        return false;
    }
    registry.state = ROUTE_ACTIVE;
    registry.stale = false;
    return true;
}

bool Route_Issue(nativeTextRouteRegistry_t& registry, const sysEventDescription_t& description,
                 nativePendingDelivery_t* pending) {
    routeCall_t call(registry);
    if (!call.entered) {
        return false;
    }
    registry.issuedSerial = 0;
    if (pending == nullptr || registry.route == nullptr || registry.state != ROUTE_ACTIVE) {
        return false;
    }
    if (!DescriptionWellFormed(description) || !DescriptionBelongs(description, *registry.route)) {
        return false;
    }
    const uint64_t generation = registry.generation;
    nativeRouteProbe_t probe;
    if (!ProbeRoute(registry, generation, probe) || !ProbeReady(probe)) {
        return false;
    }
    nativeRouteIssueAnswer_t answer = {};
    if (!registry.source->Issue(registry.route->identity, *registry.route, description, answer)) {
        return false;
    }
    if (registry.poisoned || registry.generation != generation || !IssueAnswerFits(answer, description)) {
        return false;
    }
    if (!ProbeRoute(registry, generation, probe)) {
        return false;
    }
    if (registry.issueCounter == UINT64_MAX) {
        Invalidate(registry);
        return false;
    }
    registry.issuedSerial = ++registry.issueCounter;
    registry.approved = description;
    pending->routeIdentity = registry.route->identity;
    pending->issuedSerial = registry.issuedSerial;
    pending->description = description;
    return true;
}

bool Route_CheckDelivery(nativeTextRouteRegistry_t& registry, const nativePendingDelivery_t& pending,
                         const sysEventDescription_t& description) {
    routeCall_t call(registry);
    if (!call.entered) {
        return false;
    }
    return registry.route != nullptr && !registry.poisoned && registry.state == ROUTE_ACTIVE &&
           pending.issuedSerial != 0 && pending.issuedSerial == registry.issuedSerial &&
           pending.routeIdentity == registry.route->identity &&
           SameDescription(pending.description, registry.approved) &&
           SameDescription(pending.description, description);
}

bool Route_Invalidate(nativeTextRouteRegistry_t& registry, uint64_t routeIdentity) {
    routeCall_t call(registry);
    if (!call.entered || registry.route == nullptr || registry.route->identity != routeIdentity) {
        return false;
    }
    return Invalidate(registry);
}

bool Route_Unbind(nativeTextRouteRegistry_t& registry, uint64_t routeIdentity) {
    routeCall_t call(registry);
    if (!call.entered || registry.route == nullptr || registry.route->identity != routeIdentity ||
        registry.state == ROUTE_BOUND) {
        return false;
    }
    nativeRouteProbe_t probe;
    if (!ProbeRoute(registry, registry.generation, probe) || !ProbeReady(probe) || !ProbeReleased(probe)) {
        return false;
    }
    NativeRoute_Release(&registry, routeIdentity);
    FreeRoute(registry);
    registry.state = ROUTE_UNBOUND;
    registry.stale = false;
    registry.issuedSerial = 0;
    return true;
}

int Route_State(const nativeTextRouteRegistry_t& registry) {
    return OnOwnerThread(registry) ? registry.state : ROUTE_OTHER_THREAD;
}

bool Route_RecordEquals(const nativeTextRouteRegistry_t& registry, uint64_t routeIdentity,
                        const nativeTextRoute_t& record) {
    if (!OnOwnerThread(registry) || registry.inCall || registry.poisoned || registry.route == nullptr) {
        return false;
    }
    return registry.route->identity == routeIdentity && SameRoute(*registry.route, record);
}

bool Route_MatchesWindow(nativeTextRouteRegistry_t& registry, const nativeWindowDescriptor_t& window) {
    routeCall_t call(registry);
    if (!call.entered || registry.route == nullptr || !SameWindow(registry.route->window, window) ||
        registry.source == nullptr) {
        return false;
    }
    const uint64_t generation = registry.generation;
    nativeRouteView_t view = {};
    if (!registry.source->Observe(view) || registry.poisoned || registry.generation != generation ||
        registry.route == nullptr) {
        return false;
    }
    constexpr int windowStart = NATIVE_ROUTE_VIEW_WORDS - NATIVE_WINDOW_WORDS;
    return view.valid && view.ready[2] &&
           std::memcmp(view.words + windowStart, registry.route->window.words, sizeof(window.words)) == 0;
}

uint64_t Route_NextIdentity() {
    uint64_t next = nextRouteIdentity.load();
    do {
        if (next == UINT64_MAX) {
            return 0;
        }
    } while (!nextRouteIdentity.compare_exchange_weak(next, next + 1));
    return next;
}

void Route_SetNextIdentity(uint64_t next) {
    nextRouteIdentity.store(next);
}

nativeEventPart_t Route_EventPart(const sysEventDescription_t& description) {
    nativeEventPart_t part = {};
    part.evType = description.evType;
    part.evValue = description.evValue;
    part.evValue2 = description.evValue2;
    part.evPtrLength = description.evPtrLength;
    part.evPtr = description.evPtr;
    part.reserved = description.reserved;
    return part;
}
