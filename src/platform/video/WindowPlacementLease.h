#pragma once
// Window placement leases. The settings code changes the window's stored placement as part
// of a settings attempt that it can confirm or roll back. While it holds the lease the
// window's own tracking stops writing the placement, and every write checks that the
// placement is still the one the settings code last saw, so neither side overwrites the
// other unnoticed. Every operation takes an error buffer: on failure it receives the
// reason, on success its first byte is set to 0. Main thread only.

#include <cstdint>

#include "platform/video/WindowServices.h"

// The stored placement: the frame position (win_xpos, win_ypos), the normal client size
// (r_windowWidth, r_windowHeight) and the normal restore rectangle.
struct windowPlacement_t {
    int32_t frameX;
    int32_t frameY;
    int32_t normalWidth;
    int32_t normalHeight;
    int32_t restoreX;
    int32_t restoreY;
    int32_t restoreWidth;
    int32_t restoreHeight;
    bool restoreValid;
    // The requester's: zeroed when the platform layer fills a record, copied through by a
    // commit.
    uint8_t reserved[3];
};

// Takes the lease (a non-zero identifier) and answers the current placement.
bool Sys_LeaseWindowPlacement(uint64_t lease, windowPlacement_t* placement, char* error, int errorSize);
bool Sys_ReadWindowPlacement(uint64_t lease, windowPlacement_t* placement, char* error, int errorSize);
// Stores desired when the current placement still equals expected. A write that fails
// part-way leaves the settings it already stored.
bool Sys_WriteWindowPlacement(uint64_t lease, const windowPlacement_t* expected,
                              const windowPlacement_t* desired, char* error, int errorSize);
// A write that also ends the lease; a failed one keeps it.
bool Sys_FinishWindowPlacement(uint64_t lease, const windowPlacement_t* expected,
                               const windowPlacement_t* desired, char* error, int errorSize);
// The placement that the observed window stands for, to be stored with a write; the
// expected one unchanged for a window that is fullscreen, borderless, hidden or maximized.
bool Sys_CommitWindowPlacement(uint64_t lease, const windowPlacement_t* expected,
                               const windowState_t* observed, windowPlacement_t* result, char* error,
                               int errorSize);

// Whether a lease is held, and by whom (0 for none).
bool Sys_WindowPlacementLeased();
uint64_t Sys_WindowPlacementLeaseHolder();
