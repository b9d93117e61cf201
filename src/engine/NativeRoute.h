#pragma once
// The native text route claim: one process-wide record that ties a route of the native
// text route registry to the game window. Any thread may ask for the claimed route to be
// invalidated (the window was created, destroyed, activated, the application went to the
// background...); the route itself belongs to its owner's thread, so off the main thread
// the request is only noted and carried out by the next main-thread call that reads the
// claim generation. The generation stops at 2^64 - 1 and then the claim is exhausted for
// good: the protocol fails closed instead of wrapping.

#include <cstdint>
#include <mutex>

#include "platform/system/MainThread.h"
#include "platform/input/NativeTextRoute.h"

// The registry's side of a claim (nuNativeRouteRegistry) lives with the registry in
// platform/input/NativeTextRoute.h: the registry confirms that the route matches its owner and
// window before it claims, and makes the route stale when the claim invalidates it.

struct nativeRouteClaim_t {
    std::mutex lock;
    nuNativeRouteRegistry* registry = nullptr; // null when nothing is claimed
    uint64_t routeIdentity = 0;
    uint64_t windowHandleWord = 0;
    uint64_t windowIdWord = 0;
    bool pending = false;
    bool flush = false;
    bool exhausted = false;
    // Starts at 1: 0 is what NativeRoute_Generation answers when there is no usable
    // generation, and route words are never 0.
    uint64_t generation = 1;
};

inline nativeRouteClaim_t nativeRouteClaim;

namespace nativeRoute_detail {

// Under the claim lock.
inline void InvalidateLocked(nativeRouteClaim_t& claim) {
    if (claim.registry == nullptr) {
        return;
    }
    if (Sys_IsMainThread()) {
        claim.registry->InvalidateRoute(claim.routeIdentity);
    } else {
        claim.pending = true;
        claim.flush = true;
    }
}

// On the main thread, under the claim lock: carries out an invalidation that arrived from
// another thread.
inline void FlushPendingLocked(nativeRouteClaim_t& claim) {
    if (!claim.pending) {
        return;
    }
    claim.flush = false;
    if (claim.registry != nullptr) {
        claim.registry->InvalidateRoute(claim.routeIdentity);
    }
    claim.pending = false;
}

} // namespace nativeRoute_detail

// On the main thread, with the claim idle and the record's generation word equal to the
// claim generation: records the claim.
inline bool NativeRoute_Claim(nuNativeRouteRegistry* registry, uint64_t routeIdentity,
                              uint64_t windowHandleWord, uint64_t windowIdWord, uint64_t recordGeneration) {
    std::lock_guard<std::mutex> guard(nativeRouteClaim.lock);
    nativeRouteClaim_t& claim = nativeRouteClaim;
    if (registry == nullptr || !Sys_IsMainThread() || claim.exhausted || claim.pending ||
        claim.registry != nullptr || recordGeneration != claim.generation) {
        return false;
    }
    claim.registry = registry;
    claim.routeIdentity = routeIdentity;
    claim.windowHandleWord = windowHandleWord;
    claim.windowIdWord = windowIdWord;
    return true;
}

// Drops the claim of this route (the registry unbinds it).
inline void NativeRoute_Release(nuNativeRouteRegistry* registry, uint64_t routeIdentity) {
    std::lock_guard<std::mutex> guard(nativeRouteClaim.lock);
    nativeRouteClaim_t& claim = nativeRouteClaim;
    if (claim.registry == registry && claim.routeIdentity == routeIdentity) {
        claim.registry = nullptr;
        claim.routeIdentity = 0;
        claim.windowHandleWord = 0;
        claim.windowIdWord = 0;
    }
}

// Claims a route of the registry, confirmed by the registry itself: the record must be the
// bound route (Route_RecordEquals), the owner's source must still show it (Route_Observe)
// and it must be freshly bound (state 1). The route's window handle and identifier are
// the claim's window words; its claim-generation word must equal the claim generation.
inline bool NativeRoute_Claim(nativeTextRouteRegistry_t* registry, uint64_t routeIdentity,
                              const nativeTextRoute_t& record) {
    // The registry calls its owner's source: not under the claim lock, which the source may take.
    if (registry == nullptr || !Sys_IsMainThread() || !Route_RecordEquals(*registry, routeIdentity, record)) {
        return false;
    }
    uint64_t observed[4] = {};
    if (!Route_Observe(*registry, observed) || observed[1] != routeIdentity ||
        Route_State(*registry) != ROUTE_BOUND) {
        return false;
    }
    return NativeRoute_Claim(static_cast<nuNativeRouteRegistry*>(registry), routeIdentity,
                             record.window.words[NATIVE_WINDOW_HANDLE], record.window.words[NATIVE_WINDOW_ID],
                             record.ownerWords[NATIVE_ROUTE_CLAIM_GENERATION]);
}

// Drops whatever claim the registry holds (it is going away).
inline void NativeRoute_ReleaseRegistry(nuNativeRouteRegistry* registry) {
    std::lock_guard<std::mutex> guard(nativeRouteClaim.lock);
    nativeRouteClaim_t& claim = nativeRouteClaim;
    if (registry != nullptr && claim.registry == registry) {
        claim.registry = nullptr;
        claim.routeIdentity = 0;
        claim.windowHandleWord = 0;
        claim.windowIdWord = 0;
    }
}

// Invalidates the claimed route now on the main thread, later from anywhere else; nothing
// without a claim.
inline void NativeRoute_InvalidateClaim() {
    std::lock_guard<std::mutex> guard(nativeRouteClaim.lock);
    nativeRoute_detail::InvalidateLocked(nativeRouteClaim);
}

// The same, then advances the claim generation.
inline void NativeRoute_Invalidate() {
    std::lock_guard<std::mutex> guard(nativeRouteClaim.lock);
    nativeRouteClaim_t& claim = nativeRouteClaim;
    nativeRoute_detail::InvalidateLocked(claim);
    if (claim.generation == UINT64_MAX) {
        claim.exhausted = true;
    } else {
        ++claim.generation;
    }
}

inline void NativeRoute_InvalidateForSession() {
    NativeRoute_Invalidate();
}

// Invalidates only when the claimed route belongs to this window. A zero handle or
// identifier names no window: it must not match a route whose word happens to be 0.
inline void NativeRoute_InvalidateOwner(uint64_t windowHandle, uint64_t windowId) {
    std::lock_guard<std::mutex> guard(nativeRouteClaim.lock);
    nativeRouteClaim_t& claim = nativeRouteClaim;
    if (claim.registry != nullptr && ((windowHandle != 0 && windowHandle == claim.windowHandleWord) ||
                                      (windowId != 0 && windowId == claim.windowIdWord))) {
        nativeRoute_detail::InvalidateLocked(claim);
    }
}

// Invalidates the claimed route, whoever owns it; the generation stays.
inline void NativeRoute_InvalidateActive() {
    NativeRoute_InvalidateClaim();
}

// On the main thread: not exhausted, nothing pending, nothing claimed.
inline bool NativeRoute_IsIdle() {
    std::lock_guard<std::mutex> guard(nativeRouteClaim.lock);
    const nativeRouteClaim_t& claim = nativeRouteClaim;
    return Sys_IsMainThread() && !claim.exhausted && !claim.pending && claim.registry == nullptr;
}

// Whether a new route may be claimed now (the main thread, nothing pending or claimed).
inline bool NativeRoute_CanBegin() {
    return NativeRoute_IsIdle();
}

// On the main thread carries out a pending invalidation first. True when this route of
// this registry is the claimed one.
inline bool NativeRoute_IsActive(nuNativeRouteRegistry* registry, uint64_t routeIdentity) {
    std::lock_guard<std::mutex> guard(nativeRouteClaim.lock);
    nativeRouteClaim_t& claim = nativeRouteClaim;
    if (!Sys_IsMainThread()) {
        return false;
    }
    nativeRoute_detail::FlushPendingLocked(claim);
    return registry != nullptr && claim.registry == registry && claim.routeIdentity == routeIdentity;
}

// On the main thread carries out a pending invalidation first. The claim generation, or 0
// when exhausted or while an invalidation is still pending.
inline uint64_t NativeRoute_Generation() {
    std::lock_guard<std::mutex> guard(nativeRouteClaim.lock);
    nativeRouteClaim_t& claim = nativeRouteClaim;
    if (Sys_IsMainThread()) {
        nativeRoute_detail::FlushPendingLocked(claim);
    }
    if (claim.exhausted || claim.pending) {
        return 0;
    }
    return claim.generation;
}
