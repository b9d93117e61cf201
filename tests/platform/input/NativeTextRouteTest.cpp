// The native text route registry: binding and its refusals, the route's life from bound to
// active and back, the approval of deliveries and the check the queues make, reentry from
// the owner's callbacks, other threads, the counters at their ends, and the route claim
// that invalidates a route from outside.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <thread>

#include "engine/NativeRoute.h"
#include "platform/system/EventQueue.h"
#include "platform/input/InputBatches.h"
#include "platform/system/MainThread.h"
#include "platform/input/NativeTextRoute.h"

namespace {

nativeRouteView_t ViewOf(const nativeTextRoute_t& route) {
    nativeRouteView_t view = {};
    const uint64_t words[NATIVE_ROUTE_VIEW_WORDS] = {
        route.words[0],        route.words[4],        route.words[1],        route.words[2],
        route.words[3],        route.window.words[0], route.window.words[1], route.window.words[2],
        route.window.words[3], route.window.words[4], route.window.words[5],
    };
    std::memcpy(view.words, words, sizeof(words));
    view.valid = 1;
    view.ready[0] = view.ready[1] = view.ready[2] = 1;
    return view;
}

// The owner's side, answering as the test tells it and able to call back into the registry.
class FakeSource : public nativeRouteSource {
public:
    bool Observe(nativeRouteView_t& view) override {
        observes++;
        if (onObserve) {
            onObserve();
        }
        view = ViewOf(shown);
        if (tamperView) {
            tamperView(view);
        }
        return observeAnswer;
    }

    bool Probe(uint64_t identity, const nativeTextRoute_t& route, nativeRouteProbe_t& answer) override {
        probes++;
        if (onProbe) {
            onProbe();
        }
        answer.identity = identity;
        std::memcpy(answer.ownerWords, route.ownerWords, sizeof(answer.ownerWords));
        answer.window = route.window;
        std::memcpy(answer.readiness, readiness, sizeof(readiness));
        std::memcpy(answer.released, released, sizeof(released));
        if (tamperProbe) {
            tamperProbe(answer);
        }
        return probeAnswer;
    }

    bool Issue(uint64_t, const nativeTextRoute_t&, const sysEventDescription_t& request,
               nativeRouteIssueAnswer_t& answer) override {
        issues++;
        if (onIssue) {
            onIssue();
        }
        answer.ticket = request.ticket;
        answer.event = Route_EventPart(request);
        answer.eventClass = request.source == NATIVE_SOURCE_KEYBOARD ? NATIVE_CLASS_KEYBOARD
                            : request.source == NATIVE_SOURCE_MOUSE  ? NATIVE_CLASS_MOUSE
                                                                     : NATIVE_CLASS_EVENT;
        answer.eventType = request.source == NATIVE_SOURCE_MOUSE ? 2 : 1;
        answer.accepted = 1;
        if (tamperIssue) {
            tamperIssue(answer);
        }
        return issueAnswer;
    }

    // The route whose words the view carries.
    nativeTextRoute_t shown = {};
    bool observeAnswer = true;
    bool probeAnswer = true;
    bool issueAnswer = true;
    uint32_t readiness[3] = {NATIVE_ROUTE_READY, NATIVE_ROUTE_READY, NATIVE_ROUTE_READY};
    uint8_t released[3] = {1, 1, 1};
    std::function<void(nativeRouteView_t&)> tamperView;
    std::function<void(nativeRouteProbe_t&)> tamperProbe;
    std::function<void(nativeRouteIssueAnswer_t&)> tamperIssue;
    std::function<void()> onObserve;
    std::function<void()> onProbe;
    std::function<void()> onIssue;
    int observes = 0;
    int probes = 0;
    int issues = 0;
};

constexpr char ROUTE_NAME[] = "Chat field";

nativeTextRoute_t Request() {
    nativeTextRoute_t route = {};
    route.window.words[NATIVE_WINDOW_HANDLE] = 0x5000;
    route.window.words[NATIVE_WINDOW_ID] = 7;
    route.window.words[NATIVE_WINDOW_GENERATION] = 3;
    route.window.words[NATIVE_WINDOW_REVISION] = 1;
    route.window.words[NATIVE_WINDOW_FIRST_LEASE] = 11;
    route.window.words[NATIVE_WINDOW_SECOND_LEASE] = 12;
    for (int i = 0; i < NATIVE_ROUTE_WORDS; i++) {
        route.words[i] = 0x100 + static_cast<uint64_t>(i);
    }
    route.words[NATIVE_ROUTE_WINDOW_ID] = route.window.words[NATIVE_WINDOW_ID];
    route.ownerWords[0] = 1;
    route.ownerWords[1] = 0x77;
    route.name = ROUTE_NAME;
    route.nameLength = sizeof(ROUTE_NAME) - 1;
    return route;
}

// A description of a key event whose ticket was issued for the route.
sysEventDescription_t Description(const nativeTextRoute_t& route, uint64_t source = NATIVE_SOURCE_SYSTEM) {
    sysEventDescription_t description = {};
    description.source = source;
    description.serial = 41;
    description.slot = 5;
    uint64_t* ticket = description.ticket.words;
    ticket[SYS_TICKET_TOKEN] = route.words[NATIVE_ROUTE_TOKEN];
    ticket[SYS_TICKET_GENERATION] = route.words[NATIVE_ROUTE_GENERATION];
    ticket[2] = route.window.words[NATIVE_WINDOW_REVISION];
    ticket[3] = route.identity;
    ticket[4] = route.window.words[NATIVE_WINDOW_ID];
    ticket[5] = route.window.words[NATIVE_WINDOW_GENERATION];
    for (int i = 6; i <= 10; i++) {
        ticket[i] = 0x600 + static_cast<uint64_t>(i);
    }
    ticket[SYS_TICKET_DEPTH] = 2;
    ticket[SYS_TICKET_CLOSING] = 0xC1;
    description.evType = SE_KEY;
    description.evValue = 'a';
    description.evValue2 = 1;
    return description;
}

template <typename Func>
auto OnOtherThread(Func func) {
    decltype(func()) result{};
    std::thread([&] { result = func(); }).join();
    return result;
}

class NativeTextRouteTest : public ::testing::Test {
protected:
    NativeTextRouteTest() : request(Request()) { source.shown = request; }

    uint64_t Bind() {
        uint64_t identity = 0;
        const char* error = nullptr;
        EXPECT_TRUE(Route_Bind(registry, request, &identity, &error)) << error;
        return identity;
    }

    // Bound, invalidated and activated again: ready to issue.
    uint64_t BindActive() {
        const uint64_t identity = Bind();
        EXPECT_TRUE(Route_Invalidate(registry, identity));
        EXPECT_TRUE(Route_Activate(registry, identity));
        EXPECT_EQ(Route_State(registry), ROUTE_ACTIVE);
        return identity;
    }

    nativeTextRoute_t Bound(uint64_t identity) const {
        nativeTextRoute_t route = request;
        route.identity = identity;
        return route;
    }

    std::string BindError(const nativeTextRoute_t& route) {
        const char* error = nullptr;
        uint64_t identity = 0;
        EXPECT_FALSE(Route_Bind(registry, route, &identity, &error));
        EXPECT_EQ(identity, 0u);
        return error == nullptr ? "(none)" : error;
    }

    FakeSource source;
    nativeTextRouteRegistry_t registry{&source};
    nativeTextRoute_t request;
};

TEST_F(NativeTextRouteTest, BindGivesAFreshIdentityAndHoldsOneRoute) {
    const char* error = "untouched";
    uint64_t first = 0;
    ASSERT_TRUE(Route_Bind(registry, request, &first, &error));
    EXPECT_STREQ(error, "");
    EXPECT_NE(first, 0u);
    EXPECT_EQ(Route_State(registry), ROUTE_BOUND);
    EXPECT_TRUE(Route_RecordEquals(registry, first, Bound(first)));
    // The registry keeps its own copy of the name.
    EXPECT_NE(registry.route->name, request.name);

    EXPECT_EQ(BindError(request), "Native route slot or binding is unavailable");
    EXPECT_EQ(Route_State(registry), ROUTE_BOUND);
    EXPECT_TRUE(Route_RecordEquals(registry, first, Bound(first)));

    ASSERT_TRUE(Route_Invalidate(registry, first));
    ASSERT_TRUE(Route_Unbind(registry, first));
    EXPECT_EQ(Route_State(registry), ROUTE_UNBOUND);
    const uint64_t second = Bind();
    EXPECT_GT(second, first);
}

TEST_F(NativeTextRouteTest, MalformedRequestsAreRefusedAndChangeNothing) {
    char withNul[] = "Chat\0field";
    std::string longest(NATIVE_ROUTE_NAME_MAX, 'n');
    std::string tooLong(NATIVE_ROUTE_NAME_MAX + 1, 'n');
    struct malformed_t {
        const char* what;
        std::function<void(nativeTextRoute_t&)> spoil;
    };
    const malformed_t cases[] = {
        {"identity word", [](nativeTextRoute_t& r) { r.words[5] = 0; }},
        {"token word", [](nativeTextRoute_t& r) { r.words[NATIVE_ROUTE_TOKEN] = 0; }},
        {"owner word", [](nativeTextRoute_t& r) { r.ownerWords[1] = 0; }},
        {"window word", [](nativeTextRoute_t& r) { r.window.words[NATIVE_WINDOW_SECOND_LEASE] = 0; }},
        {"window id twin", [](nativeTextRoute_t& r) { r.words[NATIVE_ROUTE_WINDOW_ID] = 8; }},
        {"empty name", [](nativeTextRoute_t& r) { r.nameLength = 0; }},
        {"no name", [](nativeTextRoute_t& r) { r.name = nullptr; }},
        {"name of 129 bytes",
         [&](nativeTextRoute_t& r) {
             r.name = tooLong.data();
             r.nameLength = static_cast<uint32_t>(tooLong.size());
         }},
        {"name with a NUL byte",
         [&](nativeTextRoute_t& r) {
             r.name = withNul;
             r.nameLength = sizeof(withNul) - 1;
         }},
    };
    for (const malformed_t& c : cases) {
        nativeTextRoute_t route = request;
        c.spoil(route);
        EXPECT_EQ(BindError(route), "Native route slot or binding is unavailable") << c.what;
        EXPECT_EQ(Route_State(registry), ROUTE_UNBOUND) << c.what;
        EXPECT_EQ(registry.generation, 0u) << c.what;
    }
    EXPECT_EQ(source.observes, 0);

    request.name = longest.data();
    request.nameLength = static_cast<uint32_t>(longest.size());
    source.shown = request;
    const uint64_t identity = Bind();
    EXPECT_TRUE(Route_RecordEquals(registry, identity, Bound(identity)));
}

TEST_F(NativeTextRouteTest, BindNeedsTheSourceToShowTheRequestedRoute) {
    struct sourceCase_t {
        const char* what;
        std::function<void(FakeSource&)> set;
        const char* error;
    };
    const sourceCase_t cases[] = {
        {"observe fails", [](FakeSource& s) { s.observeAnswer = false; },
         "Native route source is unavailable"},
        {"view not valid", [](FakeSource& s) { s.tamperView = [](nativeRouteView_t& v) { v.valid = 0; }; },
         "Native route source is unavailable"},
        {"first ready flag",
         [](FakeSource& s) { s.tamperView = [](nativeRouteView_t& v) { v.ready[0] = 0; }; },
         "Native route no longer matches its original owner or window"},
        {"last ready flag",
         [](FakeSource& s) { s.tamperView = [](nativeRouteView_t& v) { v.ready[2] = 0; }; },
         "Native route no longer matches its original owner or window"},
        {"other owner", [](FakeSource& s) { s.shown.words[NATIVE_ROUTE_FIELD]++; },
         "Native route no longer matches its original owner or window"},
        {"other window", [](FakeSource& s) { s.shown.window.words[NATIVE_WINDOW_REVISION]++; },
         "Native route no longer matches its original owner or window"},
    };
    for (const sourceCase_t& c : cases) {
        source = FakeSource();
        source.shown = request;
        c.set(source);
        EXPECT_EQ(BindError(request), c.error) << c.what;
        EXPECT_EQ(Route_State(registry), ROUTE_UNBOUND) << c.what;
        EXPECT_EQ(registry.route, nullptr) << c.what;
    }
}

TEST_F(NativeTextRouteTest, SpentIdentitiesRefuseNewBinds) {
    Route_SetNextIdentity(UINT64_MAX - 1);
    EXPECT_EQ(Bind(), UINT64_MAX - 1);
    ASSERT_TRUE(Route_Invalidate(registry, UINT64_MAX - 1));
    ASSERT_TRUE(Route_Unbind(registry, UINT64_MAX - 1));
    EXPECT_EQ(BindError(request), "Native route identities exhausted");
    EXPECT_EQ(Route_NextIdentity(), 0u);
    EXPECT_EQ(Route_State(registry), ROUTE_UNBOUND);
    // Start again far beyond anything handed out in this process.
    Route_SetNextIdentity(uint64_t{1} << 40);
}

TEST_F(NativeTextRouteTest, ARouteIsActivatedOnlyAfterAnInvalidationAndAGoodProbe) {
    const uint64_t identity = Bind();
    EXPECT_FALSE(Route_Activate(registry, identity)); // still freshly bound
    EXPECT_FALSE(Route_Unbind(registry, identity));   // bound routes stay until made stale

    uint64_t words[4] = {};
    ASSERT_TRUE(Route_Observe(registry, words));
    EXPECT_EQ(words[0], request.words[NATIVE_ROUTE_OWNER]);
    EXPECT_EQ(words[1], identity);
    EXPECT_EQ(words[2], request.words[NATIVE_ROUTE_FIELD]);
    EXPECT_EQ(words[3], request.window.words[NATIVE_WINDOW_ID]);

    EXPECT_FALSE(Route_Invalidate(registry, identity + 1));
    EXPECT_EQ(registry.generation, 0u);
    ASSERT_TRUE(Route_Invalidate(registry, identity));
    EXPECT_EQ(Route_State(registry), ROUTE_STALE);
    EXPECT_EQ(registry.generation, 1u);
    EXPECT_FALSE(Route_Observe(registry, words)); // a stale route is not confirmed

    EXPECT_FALSE(Route_Activate(registry, identity + 1));
    const uint32_t notReady[][3] = {{1, 2, 2}, {2, 3, 2}, {2, 2, 3}, {4, 2, 2}, {0, 0, 0}};
    for (const auto& readiness : notReady) {
        std::memcpy(source.readiness, readiness, sizeof(readiness));
        EXPECT_FALSE(Route_Activate(registry, identity)) << readiness[0] << readiness[1] << readiness[2];
        EXPECT_EQ(Route_State(registry), ROUTE_STALE);
    }
    source.tamperProbe = [](nativeRouteProbe_t& p) { p.ownerWords[0]++; };
    source.readiness[0] = NATIVE_ROUTE_READY_OPEN;
    source.readiness[1] = source.readiness[2] = NATIVE_ROUTE_READY;
    EXPECT_FALSE(Route_Activate(registry, identity)); // the probe must repeat the route
    source.tamperProbe = nullptr;
    ASSERT_TRUE(Route_Activate(registry, identity));
    EXPECT_EQ(Route_State(registry), ROUTE_ACTIVE);
    EXPECT_TRUE(Route_Observe(registry, words));
    EXPECT_TRUE(Route_Probe(registry, nullptr));

    // Unbinding needs the owner to have let go of everything.
    source.released[1] = 0;
    EXPECT_FALSE(Route_Unbind(registry, identity));
    EXPECT_EQ(Route_State(registry), ROUTE_ACTIVE);
    source.released[1] = 1;
    EXPECT_FALSE(Route_Unbind(registry, identity + 1));
    ASSERT_TRUE(Route_Unbind(registry, identity));
    EXPECT_EQ(Route_State(registry), ROUTE_UNBOUND);
    EXPECT_EQ(registry.route, nullptr);
    EXPECT_FALSE(Route_Probe(registry, nullptr));
}

TEST_F(NativeTextRouteTest, AViewThatNoLongerMatchesMakesTheRouteStale) {
    const uint64_t identity = BindActive();
    const uint64_t generation = registry.generation;
    source.shown.window.words[NATIVE_WINDOW_HANDLE] = 0x6000; // the owner moved to another window
    uint64_t words[4] = {};
    EXPECT_FALSE(Route_Observe(registry, words));
    EXPECT_EQ(Route_State(registry), ROUTE_STALE);
    EXPECT_EQ(registry.generation, generation + 1);
    EXPECT_FALSE(Route_Activate(registry, identity)); // the probe observes the same mismatch

    source.shown = request;
    EXPECT_TRUE(Route_Activate(registry, identity));
}

TEST_F(NativeTextRouteTest, MatchesWindowNeedsTheRoutesWindowInTheSourcesView) {
    Bind();
    EXPECT_TRUE(Route_MatchesWindow(registry, request.window));
    nativeWindowDescriptor_t other = request.window;
    other.words[NATIVE_WINDOW_GENERATION]++;
    EXPECT_FALSE(Route_MatchesWindow(registry, other));

    // Only the view's validity and its last readiness flag count here.
    source.tamperView = [](nativeRouteView_t& v) { v.ready[0] = v.ready[1] = 0; };
    EXPECT_TRUE(Route_MatchesWindow(registry, request.window));
    source.tamperView = [](nativeRouteView_t& v) { v.ready[2] = 0; };
    EXPECT_FALSE(Route_MatchesWindow(registry, request.window));
    source.tamperView = nullptr;
    source.shown.window.words[NATIVE_WINDOW_FIRST_LEASE]++;
    EXPECT_FALSE(Route_MatchesWindow(registry, request.window));
    EXPECT_EQ(Route_State(registry), ROUTE_BOUND); // no invalidation
}

TEST_F(NativeTextRouteTest, RecordEqualsComparesEveryWordAndTheName) {
    const uint64_t identity = Bind();
    EXPECT_FALSE(Route_RecordEquals(registry, identity + 1, Bound(identity)));
    nativeTextRoute_t record = Bound(identity);
    char name[] = "Chat fielD";
    record.name = name;
    EXPECT_FALSE(Route_RecordEquals(registry, identity, record));
    record = Bound(identity);
    record.ownerWords[1]++;
    EXPECT_FALSE(Route_RecordEquals(registry, identity, record));
    record = Bound(identity);
    record.nameLength--;
    EXPECT_FALSE(Route_RecordEquals(registry, identity, record));
}

class NativeTextRouteIssueTest : public NativeTextRouteTest {
protected:
    void SetUp() override {
        identity = BindActive();
        route = Bound(identity);
    }

    bool Issue(const sysEventDescription_t& description) {
        pending = nativePendingDelivery_t{};
        return Route_Issue(registry, description, &pending);
    }

    uint64_t identity = 0;
    nativeTextRoute_t route = {};
    nativePendingDelivery_t pending = {};
};

TEST_F(NativeTextRouteIssueTest, AnApprovedDeliveryPassesOnlyWithTheEventItApproved) {
    const sysEventDescription_t description = Description(route);
    ASSERT_TRUE(Issue(description));
    EXPECT_EQ(pending.routeIdentity, identity);
    EXPECT_NE(pending.issuedSerial, 0u);
    EXPECT_EQ(registry.issuedSerial, pending.issuedSerial);
    EXPECT_TRUE(Route_CheckDelivery(registry, pending, description));
    EXPECT_TRUE(registry.CheckDelivery(&pending, description));
    EXPECT_FALSE(registry.CheckDelivery(nullptr, description));

    struct changed_t {
        const char* what;
        std::function<void(sysEventDescription_t&)> change;
    };
    int payloadByte = 0;
    const changed_t changes[] = {
        {"source", [](sysEventDescription_t& d) { d.source = NATIVE_SOURCE_ENGINE; }},
        {"serial", [](sysEventDescription_t& d) { d.serial++; }},
        {"slot", [](sysEventDescription_t& d) { d.slot++; }},
        {"ticket identity word", [](sysEventDescription_t& d) { d.ticket.words[7]++; }},
        {"ticket depth", [](sysEventDescription_t& d) { d.ticket.words[SYS_TICKET_DEPTH]++; }},
        {"type", [](sysEventDescription_t& d) { d.evType = SE_CHAR; }},
        {"value", [](sysEventDescription_t& d) { d.evValue = 'b'; }},
        {"value2", [](sysEventDescription_t& d) { d.evValue2 = 0; }},
        {"payload",
         [&](sysEventDescription_t& d) {
             d.evPtr = &payloadByte;
             d.evPtrLength = 1;
         }},
        {"final word", [](sysEventDescription_t& d) { d.reserved = 9; }},
    };
    for (const changed_t& c : changes) {
        sysEventDescription_t other = description;
        c.change(other);
        EXPECT_FALSE(Route_CheckDelivery(registry, pending, other)) << c.what;
    }
    nativePendingDelivery_t forged = pending;
    forged.issuedSerial++;
    EXPECT_FALSE(Route_CheckDelivery(registry, forged, description));
    forged = pending;
    forged.routeIdentity++;
    EXPECT_FALSE(Route_CheckDelivery(registry, forged, description));
    forged = pending;
    forged.description.evValue = 'z'; // edited to approve another event
    EXPECT_FALSE(Route_CheckDelivery(registry, forged, forged.description));
    EXPECT_TRUE(Route_CheckDelivery(registry, pending, description));

    // Only the approval issued last stands.
    const nativePendingDelivery_t first = pending;
    sysEventDescription_t next = description;
    next.serial++;
    ASSERT_TRUE(Issue(next));
    EXPECT_GT(pending.issuedSerial, first.issuedSerial);
    EXPECT_FALSE(Route_CheckDelivery(registry, first, description));
    EXPECT_TRUE(Route_CheckDelivery(registry, pending, next));
}

TEST_F(NativeTextRouteIssueTest, AnInvalidationVoidsTheApprovalAndNeedsANewActivation) {
    const sysEventDescription_t description = Description(route);
    ASSERT_TRUE(Issue(description));
    ASSERT_TRUE(Route_Invalidate(registry, identity));
    EXPECT_EQ(registry.issuedSerial, 0u);
    EXPECT_FALSE(Route_CheckDelivery(registry, pending, description));
    EXPECT_FALSE(Issue(description)); // stale
    ASSERT_TRUE(Route_Activate(registry, identity));
    // A new activation does not bring the old approval back.
    EXPECT_FALSE(Route_CheckDelivery(registry, pending, description));
    EXPECT_TRUE(Issue(description));
}

TEST_F(NativeTextRouteIssueTest, IssueRefusesDescriptionsThatAreMalformedOrNotTheRoutes) {
    int payloadByte = 0;
    struct descriptionCase_t {
        const char* what;
        uint64_t source;
        std::function<void(sysEventDescription_t&)> change;
        bool accepted;
    };
    const descriptionCase_t cases[] = {
        {"a key event", NATIVE_SOURCE_SYSTEM, nullptr, true},
        {"an engine ring event", NATIVE_SOURCE_ENGINE, nullptr, true},
        {"a keyboard entry", NATIVE_SOURCE_KEYBOARD, nullptr, true},
        {"a mouse entry", NATIVE_SOURCE_MOUSE, nullptr, true},
        {"unknown source", 4, nullptr, false},
        {"no serial", NATIVE_SOURCE_SYSTEM, [](sysEventDescription_t& d) { d.serial = 0; }, false},
        {"ring slot 8191", NATIVE_SOURCE_SYSTEM, [](sysEventDescription_t& d) { d.slot = 8191; }, true},
        {"ring slot 8192", NATIVE_SOURCE_ENGINE, [](sysEventDescription_t& d) { d.slot = 8192; }, false},
        {"keyboard slot 511", NATIVE_SOURCE_KEYBOARD, [](sysEventDescription_t& d) { d.slot = 511; }, true},
        {"keyboard slot 512", NATIVE_SOURCE_KEYBOARD, [](sysEventDescription_t& d) { d.slot = 512; }, false},
        {"mouse slot 512", NATIVE_SOURCE_MOUSE, [](sysEventDescription_t& d) { d.slot = 512; }, false},
        {"zero ticket word", NATIVE_SOURCE_SYSTEM, [](sysEventDescription_t& d) { d.ticket.words[9] = 0; },
         false},
        {"closing word", NATIVE_SOURCE_SYSTEM,
         [](sysEventDescription_t& d) { d.ticket.words[SYS_TICKET_CLOSING] = 0; }, false},
        {"depth 0", NATIVE_SOURCE_SYSTEM,
         [](sysEventDescription_t& d) { d.ticket.words[SYS_TICKET_DEPTH] = 0; }, true},
        {"depth 8192", NATIVE_SOURCE_SYSTEM,
         [](sysEventDescription_t& d) { d.ticket.words[SYS_TICKET_DEPTH] = 8192; }, false},
        {"payload", NATIVE_SOURCE_SYSTEM,
         [&](sysEventDescription_t& d) {
             d.evPtr = &payloadByte;
             d.evPtrLength = 0x100000;
         },
         true},
        {"payload of 0x100001", NATIVE_SOURCE_SYSTEM,
         [&](sysEventDescription_t& d) {
             d.evPtr = &payloadByte;
             d.evPtrLength = 0x100001;
         },
         false},
        {"negative length", NATIVE_SOURCE_SYSTEM,
         [&](sysEventDescription_t& d) {
             d.evPtr = &payloadByte;
             d.evPtrLength = -1;
         },
         false},
        {"length without payload", NATIVE_SOURCE_SYSTEM, [](sysEventDescription_t& d) { d.evPtrLength = 4; },
         false},
        {"payload without length", NATIVE_SOURCE_SYSTEM,
         [&](sysEventDescription_t& d) { d.evPtr = &payloadByte; }, false},
        {"payload on a mouse entry", NATIVE_SOURCE_MOUSE,
         [&](sysEventDescription_t& d) {
             d.evPtr = &payloadByte;
             d.evPtrLength = 1;
         },
         false},
        {"partner word of a key", NATIVE_SOURCE_KEYBOARD, [](sysEventDescription_t& d) { d.reserved = 0x99; },
         true},
        {"partner word equal to the closing word", NATIVE_SOURCE_KEYBOARD,
         [](sysEventDescription_t& d) { d.reserved = d.ticket.words[SYS_TICKET_CLOSING]; }, false},
        {"final word on a ring event", NATIVE_SOURCE_SYSTEM,
         [](sysEventDescription_t& d) { d.reserved = 0x99; }, false},
        {"final word on a mouse entry", NATIVE_SOURCE_MOUSE,
         [](sysEventDescription_t& d) { d.reserved = 0x99; }, false},
        {"other token", NATIVE_SOURCE_SYSTEM, [](sysEventDescription_t& d) { d.ticket.words[0]++; }, false},
        {"other generation", NATIVE_SOURCE_SYSTEM, [](sysEventDescription_t& d) { d.ticket.words[1]++; },
         false},
        {"other revision", NATIVE_SOURCE_SYSTEM, [](sysEventDescription_t& d) { d.ticket.words[2]++; },
         false},
        {"other route", NATIVE_SOURCE_SYSTEM, [](sysEventDescription_t& d) { d.ticket.words[3]++; }, false},
        {"other window", NATIVE_SOURCE_SYSTEM, [](sysEventDescription_t& d) { d.ticket.words[4]++; }, false},
        {"other window generation", NATIVE_SOURCE_SYSTEM,
         [](sysEventDescription_t& d) { d.ticket.words[5]++; }, false},
    };
    for (const descriptionCase_t& c : cases) {
        sysEventDescription_t description = Description(route, c.source);
        if (c.change) {
            c.change(description);
        }
        EXPECT_EQ(Issue(description), c.accepted) << c.what;
        EXPECT_EQ(registry.issuedSerial != 0, c.accepted) << c.what;
        EXPECT_EQ(Route_State(registry), ROUTE_ACTIVE) << c.what;
    }
}

TEST_F(NativeTextRouteIssueTest, IssueNeedsTheSourceToRepeatAcceptAndClassifyTheEvent) {
    struct answerCase_t {
        const char* what;
        uint64_t source;
        std::function<void(nativeRouteIssueAnswer_t&)> change;
        bool accepted;
    };
    const answerCase_t cases[] = {
        {"ticket word", NATIVE_SOURCE_SYSTEM, [](nativeRouteIssueAnswer_t& a) { a.ticket.words[8]++; },
         false},
        {"event value", NATIVE_SOURCE_SYSTEM, [](nativeRouteIssueAnswer_t& a) { a.event.evValue++; }, false},
        {"final word", NATIVE_SOURCE_SYSTEM, [](nativeRouteIssueAnswer_t& a) { a.event.reserved = 1; },
         false},
        {"not accepted", NATIVE_SOURCE_SYSTEM, [](nativeRouteIssueAnswer_t& a) { a.accepted = 0; }, false},
        {"first refusal", NATIVE_SOURCE_SYSTEM, [](nativeRouteIssueAnswer_t& a) { a.refused[0] = 1; }, false},
        {"second refusal", NATIVE_SOURCE_SYSTEM, [](nativeRouteIssueAnswer_t& a) { a.refused[1] = 1; },
         false},
        {"ring event type 5", NATIVE_SOURCE_ENGINE, [](nativeRouteIssueAnswer_t& a) { a.eventType = 5; },
         true},
        {"ring event type 0", NATIVE_SOURCE_SYSTEM, [](nativeRouteIssueAnswer_t& a) { a.eventType = 0; },
         false},
        {"ring event type 6", NATIVE_SOURCE_SYSTEM, [](nativeRouteIssueAnswer_t& a) { a.eventType = 6; },
         false},
        {"ring event as keyboard", NATIVE_SOURCE_SYSTEM,
         [](nativeRouteIssueAnswer_t& a) { a.eventClass = NATIVE_CLASS_KEYBOARD; }, false},
        {"key type 5", NATIVE_SOURCE_KEYBOARD, [](nativeRouteIssueAnswer_t& a) { a.eventType = 5; }, true},
        {"key type 2", NATIVE_SOURCE_KEYBOARD, [](nativeRouteIssueAnswer_t& a) { a.eventType = 2; }, false},
        {"key as mouse", NATIVE_SOURCE_KEYBOARD,
         [](nativeRouteIssueAnswer_t& a) { a.eventClass = NATIVE_CLASS_MOUSE; }, false},
        {"mouse type 5", NATIVE_SOURCE_MOUSE, [](nativeRouteIssueAnswer_t& a) { a.eventType = 5; }, true},
        {"mouse type 1", NATIVE_SOURCE_MOUSE, [](nativeRouteIssueAnswer_t& a) { a.eventType = 1; }, false},
        {"mouse type 7", NATIVE_SOURCE_MOUSE, [](nativeRouteIssueAnswer_t& a) { a.eventType = 7; }, false},
    };
    for (const answerCase_t& c : cases) {
        source.tamperIssue = c.change;
        EXPECT_EQ(Issue(Description(route, c.source)), c.accepted) << c.what;
        EXPECT_EQ(registry.issuedSerial != 0, c.accepted) << c.what;
    }

    source.tamperIssue = nullptr;
    source.issueAnswer = false;
    EXPECT_FALSE(Issue(Description(route)));
    source.issueAnswer = true;
    source.readiness[2] = 1;
    EXPECT_FALSE(Issue(Description(route)));
    EXPECT_EQ(source.issues, static_cast<int>(std::size(cases)) + 1); // not asked when not ready
    source.readiness[2] = NATIVE_ROUTE_READY;
    EXPECT_FALSE(Route_Issue(registry, Description(route), nullptr));
    EXPECT_TRUE(Issue(Description(route)));
}

TEST_F(NativeTextRouteIssueTest, ASpentIssueCounterInvalidatesTheRouteForGood) {
    registry.issueCounter = UINT64_MAX - 1;
    const sysEventDescription_t description = Description(route);
    ASSERT_TRUE(Issue(description));
    EXPECT_EQ(pending.issuedSerial, UINT64_MAX);
    EXPECT_TRUE(Route_CheckDelivery(registry, pending, description));

    EXPECT_FALSE(Issue(description));
    EXPECT_EQ(Route_State(registry), ROUTE_STALE);
    EXPECT_FALSE(Route_CheckDelivery(registry, pending, description));
    ASSERT_TRUE(Route_Unbind(registry, identity));
    EXPECT_EQ(BindError(request), "Native route slot or binding is unavailable");
}

TEST_F(NativeTextRouteIssueTest, ASpentGenerationPoisonsTheRegistry) {
    registry.generation = UINT64_MAX;
    EXPECT_FALSE(Route_Invalidate(registry, identity));
    EXPECT_TRUE(registry.poisoned);
    EXPECT_TRUE(registry.stale);
    EXPECT_EQ(registry.issuedSerial, 0u);

    const sysEventDescription_t description = Description(route);
    const int sourceCalls = source.observes + source.probes + source.issues;
    uint64_t words[4] = {};
    EXPECT_FALSE(Issue(description));
    EXPECT_FALSE(Route_Observe(registry, words));
    EXPECT_FALSE(Route_Probe(registry, nullptr));
    EXPECT_FALSE(Route_Activate(registry, identity));
    EXPECT_FALSE(Route_Unbind(registry, identity));
    EXPECT_FALSE(Route_MatchesWindow(registry, route.window));
    EXPECT_FALSE(Route_RecordEquals(registry, identity, route));
    EXPECT_FALSE(Route_CheckDelivery(registry, pending, description));
    EXPECT_FALSE(Route_Enter(registry));
    EXPECT_EQ(BindError(request), "Native route is reentrant or on another thread");
    EXPECT_EQ(source.observes + source.probes + source.issues, sourceCalls);
}

// Every registry operation made from inside the source's callbacks.
TEST_F(NativeTextRouteIssueTest, CallingBackIntoTheRegistryInvalidatesTheRoute) {
    const sysEventDescription_t description = Description(route);
    struct innerCall_t {
        const char* what;
        std::function<bool()> call;
    };
    const innerCall_t inner[] = {
        {"Observe", [&] { return Route_Observe(registry, nullptr); }},
        {"Probe", [&] { return Route_Probe(registry, nullptr); }},
        {"Invalidate", [&] { return Route_Invalidate(registry, identity); }},
        {"Activate", [&] { return Route_Activate(registry, identity); }},
        {"Unbind", [&] { return Route_Unbind(registry, identity); }},
        {"CheckDelivery", [&] { return Route_CheckDelivery(registry, pending, description); }},
        {"Issue",
         [&] {
             nativePendingDelivery_t other = {};
             return Route_Issue(registry, description, &other);
         }},
        {"Bind", [&] { return Route_Bind(registry, request, nullptr, nullptr); }},
        {"MatchesWindow", [&] { return Route_MatchesWindow(registry, route.window); }},
    };
    for (int callback = 0; callback < 3; callback++) {
        for (const innerCall_t& c : inner) {
            const std::string what = std::string(c.what) + " from " +
                                     (callback == 0   ? "Observe"
                                      : callback == 1 ? "Probe"
                                                      : "Issue");
            ASSERT_TRUE(Route_Activate(registry, identity) || Route_State(registry) == ROUTE_ACTIVE) << what;
            ASSERT_TRUE(Issue(description)) << what;
            const nativePendingDelivery_t approved = pending;
            const uint64_t generation = registry.generation;

            bool innerAnswer = true;
            bool recordSeen = true;
            std::function<void()> reenter = [&] {
                innerAnswer = c.call();
                recordSeen = Route_RecordEquals(registry, identity, route); // outside a call only
            };
            source.onObserve = callback == 0 ? reenter : nullptr;
            source.onProbe = callback == 1 ? reenter : nullptr;
            source.onIssue = callback == 2 ? reenter : nullptr;
            EXPECT_FALSE(Issue(description)) << what;
            source.onObserve = source.onProbe = source.onIssue = nullptr;

            EXPECT_FALSE(innerAnswer) << what;
            EXPECT_FALSE(recordSeen) << what;
            EXPECT_EQ(Route_State(registry), ROUTE_STALE) << what;
            EXPECT_EQ(registry.generation, generation + 1) << what;
            EXPECT_FALSE(registry.inCall) << what;
            EXPECT_FALSE(Route_CheckDelivery(registry, approved, description)) << what;
            EXPECT_TRUE(Route_RecordEquals(registry, identity, route)) << what;
        }
    }
}

TEST_F(NativeTextRouteTest, OtherThreadsAreRefusedWithoutSideEffects) {
    const uint64_t identity = Bind();
    const sysEventDescription_t description = Description(Bound(identity));
    const nativePendingDelivery_t pending = {};
    const uint64_t generation = registry.generation;
    EXPECT_EQ(OnOtherThread([&] { return Route_State(registry); }), ROUTE_OTHER_THREAD);
    EXPECT_FALSE(OnOtherThread([&] { return Route_Enter(registry); }));
    EXPECT_FALSE(OnOtherThread([&] { return Route_Observe(registry, nullptr); }));
    EXPECT_FALSE(OnOtherThread([&] { return Route_Invalidate(registry, identity); }));
    EXPECT_FALSE(OnOtherThread([&] { return Route_RecordEquals(registry, identity, Bound(identity)); }));
    EXPECT_FALSE(OnOtherThread([&] { return Route_CheckDelivery(registry, pending, description); }));
    const std::string error = OnOtherThread([&] {
        const char* text = nullptr;
        Route_Bind(registry, request, nullptr, &text);
        return std::string(text == nullptr ? "" : text);
    });
    EXPECT_EQ(error, "Native route is reentrant or on another thread");
    EXPECT_EQ(Route_State(registry), ROUTE_BOUND);
    EXPECT_EQ(registry.generation, generation);
    EXPECT_FALSE(registry.inCall);
    EXPECT_EQ(source.observes, 1); // the bind's own
}

// The system event ring hands a ticketed event to the route holder only with its approval.
TEST_F(NativeTextRouteTest, TheEventRingTakesAnApprovedEventOnly) {
    ASSERT_NE(Sys_ClaimMainThread(), 0u);
    request.words[NATIVE_ROUTE_TOKEN] = Sys_MainThreadToken();
    request.words[NATIVE_ROUTE_GENERATION] = Sys_CurrentSerial();
    source.shown = request;
    const uint64_t identity = BindActive();
    const nativeTextRoute_t route = Bound(identity);

    nuSysEventRing ring;
    for (int value : {'a', 'b'}) {
        sysEvent_t event = {SE_KEY, value, 1, 0, nullptr};
        sysCallTicket_t ticket = Description(route).ticket;
        ASSERT_TRUE(ring.QueTicketed(event, ticket));
    }
    sysEventDescription_t description = {};
    ASSERT_EQ(ring.Describe(description), GATE_DONE);
    nativePendingDelivery_t pending = {};
    ASSERT_TRUE(Route_Issue(registry, description, &pending));

    sysEvent_t taken = {};
    sysCallTicket_t ticket = {};
    ASSERT_EQ(ring.TakeClaimed(registry, &pending, taken, ticket), GATE_DONE);
    EXPECT_EQ(taken.evValue, 'a');
    EXPECT_EQ(ticket.words[3], identity);
    // The same approval does not take the next event.
    EXPECT_EQ(ring.TakeClaimed(registry, &pending, taken, ticket), GATE_REFUSED);
    ASSERT_EQ(ring.Describe(description), GATE_DONE);
    ASSERT_TRUE(Route_Issue(registry, description, &pending));
    ASSERT_EQ(ring.TakeClaimed(registry, &pending, taken, ticket), GATE_DONE);
    EXPECT_EQ(taken.evValue, 'b');
}

// The keyboard and mouse rings hand a tagged entry to the route holder only with its
// approval, from the ring and from a collected batch alike.
TEST_F(NativeTextRouteTest, TheInputRingsTakeAnApprovedEntryOnly) {
    ASSERT_NE(Sys_ClaimMainThread(), 0u);
    Sys_ClearInputRings();
    request.words[NATIVE_ROUTE_TOKEN] = Sys_MainThreadToken();
    request.words[NATIVE_ROUTE_GENERATION] = Sys_CurrentSerial();
    source.shown = request;
    const uint64_t identity = BindActive();
    const nativeTextRoute_t route = Bound(identity);

    for (uint32_t key : {'a', 'b', 'c'}) {
        sysKeyboardTransfer_t transfer = {};
        transfer.entry.key = key;
        transfer.entry.down = 1;
        transfer.entry.time = static_cast<int32_t>(key);
        transfer.side.ticket = Description(route, NATIVE_SOURCE_KEYBOARD).ticket;
        ASSERT_TRUE(Sys_QueTicketedKeyEvent(transfer));
    }
    sysKeyboardTransfer_t taken = {};
    nativePendingDelivery_t pending = {};
    EXPECT_EQ(Sys_TakeClaimedKeyboardEvent(registry, pending, taken), GATE_REFUSED) << "nothing approved";

    sysEventDescription_t description = {};
    ASSERT_EQ(Sys_DescribeNextKeyboardEvent(description), GATE_DONE);
    ASSERT_TRUE(Route_Issue(registry, description, &pending));
    ASSERT_EQ(Sys_TakeClaimedKeyboardEvent(registry, pending, taken), GATE_DONE);
    EXPECT_EQ(taken.entry.key, static_cast<uint32_t>('a'));
    EXPECT_EQ(taken.entry.time, 'a');
    EXPECT_EQ(taken.side.ticket.words[3], identity);
    EXPECT_EQ(Sys_TakeClaimedKeyboardEvent(registry, pending, taken), GATE_REFUSED)
        << "one approval takes one entry";

    // The next entry, taken from a batch: the description names the batch.
    sysInputBatch_t batch = {};
    ASSERT_TRUE(Sys_CollectKeyboardBatch(batch));
    ASSERT_EQ(Sys_DescribeNextKeyboardEvent(description), GATE_DONE);
    EXPECT_EQ(description.serial, batch.serial);
    EXPECT_EQ(description.slot, 0u);
    ASSERT_TRUE(Route_Issue(registry, description, &pending));
    ASSERT_EQ(Sys_TakeClaimedKeyboardEvent(registry, pending, taken), GATE_DONE);
    EXPECT_EQ(taken.entry.key, static_cast<uint32_t>('b'));
    EXPECT_EQ(sysInputRings.keyboard.batch.cursor, 1);

    // The mouse ring the same way.
    sysMouseTransfer_t mouse = {};
    mouse.entry = sysMouseEntry_t{MOUSE_ACTION_DELTA_X, 4, 9};
    mouse.ticket = Description(route, NATIVE_SOURCE_MOUSE).ticket;
    ASSERT_TRUE(Sys_QueTicketedMouseEvent(mouse));
    ASSERT_EQ(Sys_DescribeNextMouseEvent(description), GATE_DONE);
    ASSERT_TRUE(Route_Issue(registry, description, &pending));
    sysMouseTransfer_t takenMouse = {};
    ASSERT_EQ(Sys_TakeClaimedMouseEvent(registry, pending, takenMouse), GATE_DONE);
    EXPECT_EQ(takenMouse.entry.value, 4);
    EXPECT_EQ(Sys_TakeClaimedMouseEvent(registry, pending, takenMouse), GATE_EMPTY);
    Sys_ClearInputRings();
}

class NativeTextRouteClaimTest : public NativeTextRouteTest {
protected:
    NativeTextRouteClaimTest() {
        EXPECT_NE(Sys_ClaimMainThread(), 0u);
        ResetClaim(5);
        request.ownerWords[NATIVE_ROUTE_CLAIM_GENERATION] = 5;
        source.shown = request;
    }
    ~NativeTextRouteClaimTest() override { ResetClaim(1); }

    static void ResetClaim(uint64_t generation) {
        std::lock_guard<std::mutex> guard(nativeRouteClaim.lock);
        nativeRouteClaim.registry = nullptr;
        nativeRouteClaim.routeIdentity = 0;
        nativeRouteClaim.windowHandleWord = 0;
        nativeRouteClaim.windowIdWord = 0;
        nativeRouteClaim.pending = false;
        nativeRouteClaim.flush = false;
        nativeRouteClaim.exhausted = false;
        nativeRouteClaim.generation = generation;
    }
};

TEST_F(NativeTextRouteClaimTest, TheRegistryConfirmsTheRouteItClaims) {
    const uint64_t identity = Bind();
    nativeTextRoute_t record = Bound(identity);
    record.ownerWords[1]++;
    EXPECT_FALSE(NativeRoute_Claim(&registry, identity, record)); // not the bound route
    EXPECT_FALSE(NativeRoute_Claim(&registry, identity + 1, Bound(identity)));
    EXPECT_FALSE(NativeRoute_Claim(nullptr, identity, Bound(identity)));
    EXPECT_FALSE(OnOtherThread([&] { return NativeRoute_Claim(&registry, identity, Bound(identity)); }));
    EXPECT_TRUE(NativeRoute_IsIdle());

    // The claim generation moved on since the route was built.
    NativeRoute_Invalidate();
    EXPECT_FALSE(NativeRoute_Claim(&registry, identity, Bound(identity)));
    ResetClaim(5);

    ASSERT_TRUE(NativeRoute_Claim(&registry, identity, Bound(identity)));
    EXPECT_EQ(nativeRouteClaim.windowHandleWord, request.window.words[NATIVE_WINDOW_HANDLE]);
    EXPECT_EQ(nativeRouteClaim.windowIdWord, request.window.words[NATIVE_WINDOW_ID]);

    // The window going away makes the claimed route stale.
    NativeRoute_InvalidateOwner(0x9999, request.window.words[NATIVE_WINDOW_ID]);
    EXPECT_EQ(Route_State(registry), ROUTE_STALE);
    // Unbinding drops the claim.
    ASSERT_TRUE(Route_Activate(registry, identity));
    ASSERT_TRUE(Route_Unbind(registry, identity));
    EXPECT_TRUE(NativeRoute_IsIdle());
}

TEST_F(NativeTextRouteClaimTest, OnlyAFreshlyBoundRouteThatStillMatchesIsClaimed) {
    const uint64_t identity = Bind();
    source.shown.words[NATIVE_ROUTE_OWNER]++;
    EXPECT_FALSE(NativeRoute_Claim(&registry, identity, Bound(identity)));
    EXPECT_EQ(Route_State(registry), ROUTE_STALE); // the failed observation made it stale
    source.shown = request;
    ASSERT_TRUE(Route_Activate(registry, identity));
    EXPECT_FALSE(NativeRoute_Claim(&registry, identity, Bound(identity))); // active, not bound
    EXPECT_TRUE(NativeRoute_IsIdle());
}

TEST_F(NativeTextRouteClaimTest, AnInvalidationFromAnotherThreadWaitsForTheMainThread) {
    const uint64_t identity = Bind();
    ASSERT_TRUE(NativeRoute_Claim(&registry, identity, Bound(identity)));
    OnOtherThread([] {
        NativeRoute_InvalidateClaim();
        return true;
    });
    EXPECT_EQ(Route_State(registry), ROUTE_BOUND);
    EXPECT_EQ(NativeRoute_Generation(), 5u); // carries the invalidation out
    EXPECT_EQ(Route_State(registry), ROUTE_STALE);
}

TEST_F(NativeTextRouteClaimTest, ARegistryThatGoesAwayTakesItsClaimWithIt) {
    {
        FakeSource otherSource;
        otherSource.shown = request;
        nativeTextRouteRegistry_t other(&otherSource);
        uint64_t identity = 0;
        ASSERT_TRUE(Route_Bind(other, request, &identity, nullptr));
        ASSERT_TRUE(NativeRoute_Claim(&other, identity, Bound(identity)));
        EXPECT_FALSE(NativeRoute_IsIdle());
    }
    EXPECT_TRUE(NativeRoute_IsIdle());
    NativeRoute_InvalidateClaim(); // nothing left to reach
}

} // namespace
