// The lease on the game window's native identity.

#include "platform/input/NativeWindowLease.h"

#include "engine/NativeRoute.h"
#include "platform/input/EventPump.h"
#include "platform/system/MainThread.h"
#include "platform/video/Video.h"
#include "platform/video/WindowServices.h"

namespace {

// The lease last opened. Closing clears its serials and flags and keeps the window it
// was for, whose revision a new lease on the same window keeps.
nativeWindowLease_t lease = {};
uint64_t leaseCounter = 0;

bool LeaseOpen() {
    return lease.firstSerial != 0;
}

bool IdentityUsable(const nativeWindowIdentity_t& identity) {
    return identity.valid && !identity.exhausted && identity.nativeWindow != nullptr &&
           identity.windowId != 0 && identity.generation != 0;
}

} // namespace

bool Sys_OpenNativeWindowLease(nativeWindowLease_t* out) {
    if (out == nullptr || !Sys_IsMainThread() || Sys_MainThreadToken() == 0) {
        return false;
    }
    if (!NativeRoute_IsIdle() || LeaseOpen()) {
        return false;
    }
    const nativeWindowIdentity_t& identity = Sys_NativeWindowIdentity();
    if (!IdentityUsable(identity) || Sys_GameWindow() == nullptr || !sysPump.appActive) {
        return false;
    }
    if (leaseCounter > UINT64_MAX - 2) {
        return false;
    }
    const bool sameWindow = lease.revision != 0 && lease.windowHandle == identity.nativeWindow &&
                            lease.windowId == identity.windowId && lease.generation == identity.generation;
    const uint64_t revision = sameWindow ? lease.revision : identity.revision;

    NativeRoute_InvalidateClaim();
    lease = nativeWindowLease_t{};
    lease.windowHandle = identity.nativeWindow;
    lease.windowId = identity.windowId;
    lease.leaseWord = identity.leaseWord;
    lease.generation = identity.generation;
    lease.revision = revision;
    lease.firstSerial = leaseCounter + 1;
    lease.secondSerial = leaseCounter + 2;
    lease.readyForText = true;
    lease.open = true;
    lease.leaseShort = identity.leaseShort;
    leaseCounter += 2;
    *out = lease;
    return true;
}

bool Sys_QueryNativeWindowLease(nativeWindowLease_t* out) {
    if (out == nullptr || !Sys_IsMainThread()) {
        return false;
    }
    const nativeWindowIdentity_t& identity = Sys_NativeWindowIdentity();
    nativeWindowLease_t answer = {};
    if (IdentityUsable(identity)) {
        answer.windowHandle = identity.nativeWindow;
        answer.windowId = identity.windowId;
        answer.leaseWord = identity.leaseWord;
        answer.generation = identity.generation;
        answer.revision = identity.revision;
        answer.leaseShort = identity.leaseShort;
        answer.readyForText = Sys_GameWindow() != nullptr && sysPump.appActive;
    }
    answer.firstSerial = lease.firstSerial;
    answer.secondSerial = lease.secondSerial;
    answer.open = LeaseOpen();
    *out = answer;
    return true;
}

bool Sys_CloseNativeWindowLease(const nativeWindowLease_t* presented) {
    if (presented == nullptr || !Sys_IsMainThread() || !LeaseOpen()) {
        return false;
    }
    if (presented->windowHandle != lease.windowHandle || presented->windowId != lease.windowId ||
        presented->generation != lease.generation || presented->revision != lease.revision ||
        presented->firstSerial != lease.firstSerial || presented->secondSerial != lease.secondSerial) {
        return false;
    }
    NativeRoute_InvalidateClaim();
    lease.firstSerial = 0;
    lease.secondSerial = 0;
    lease.readyForText = false;
    lease.open = false;
    return true;
}

nativeWindowDescriptor_t Sys_NativeWindowLeaseDescriptor(const nativeWindowLease_t& from) {
    nativeWindowDescriptor_t descriptor = {};
    descriptor.words[NATIVE_WINDOW_HANDLE] = reinterpret_cast<uintptr_t>(from.windowHandle);
    descriptor.words[NATIVE_WINDOW_ID] = from.windowId;
    descriptor.words[NATIVE_WINDOW_GENERATION] = from.generation;
    descriptor.words[NATIVE_WINDOW_REVISION] = from.revision;
    descriptor.words[NATIVE_WINDOW_FIRST_LEASE] = from.firstSerial;
    descriptor.words[NATIVE_WINDOW_SECOND_LEASE] = from.secondSerial;
    return descriptor;
}

void Sys_ResetNativeWindowLease(uint64_t serialCounter) {
    lease = nativeWindowLease_t{};
    leaseCounter = serialCounter;
}
