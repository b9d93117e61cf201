#pragma once
// The lease on the game window's native identity. The native input driver leases the
// window before it routes text to it: the lease records which window (handle, SDL window
// identifier, generation and revision) and two serials that only this lease carries, and
// closing it needs all of them back. Opening and closing invalidate any claimed native
// text route, so no route outlives the lease it was made under. Main thread only.

#include <cstdint>

#include "platform/input/NativeTextRoute.h"

struct nativeWindowLease_t {
    void* windowHandle;
    uint32_t windowId;
    uint32_t leaseWord; // the window identity's 32-bit lease value
    uint64_t generation;
    uint64_t revision;
    uint64_t firstSerial; // 0: no lease
    uint64_t secondSerial;
    // Set in an opened lease; in a query: the window is ready for text input, and a lease
    // is open.
    bool readyForText;
    bool open;
    uint16_t leaseShort; // the window identity's 16-bit lease value
};
static_assert(sizeof(nativeWindowLease_t) == 56, "the lease record is 56 bytes");

// Opens the lease when the route claim is idle, no lease is open, the main thread holds a
// live token, the window's native identity is valid with a handle, identifier and
// generation, the game window exists and the application is active.
bool Sys_OpenNativeWindowLease(nativeWindowLease_t* lease);
// The window's current identity and the open lease, if any.
bool Sys_QueryNativeWindowLease(nativeWindowLease_t* lease);
// Closes the open lease; the caller presents it as it was opened.
bool Sys_CloseNativeWindowLease(const nativeWindowLease_t* lease);

// The six window words of a lease, as a route carries them.
nativeWindowDescriptor_t Sys_NativeWindowLeaseDescriptor(const nativeWindowLease_t& lease);

// Forgets the lease and sets the number of serials already handed out (tests reach the
// end of the counter with it).
void Sys_ResetNativeWindowLease(uint64_t serialCounter);
