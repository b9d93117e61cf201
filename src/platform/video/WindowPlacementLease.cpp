// Window placement leases: the settings code's guarded reads, writes and commits of the
// stored placement. The lease only keeps the window's own tracking out of the way; what
// the placement holds is the settings' and the window's business.

#include "platform/video/WindowPlacementLease.h"

#include <cstdint>
#include <cstdio>

#include "engine/CVar.h"
#include "platform/video/SDLVideo.h"
#include "platform/system/SysCVars.h"
#include "platform/video/Video.h"
#include "platform/video/WindowPlacement.h"

namespace {

uint64_t leaseHolder = 0;

constexpr int DEFAULT_WINDOW_WIDTH = 1280;
constexpr int DEFAULT_WINDOW_HEIGHT = 720;

int32_t Clamp32(int64_t value) {
    return value < INT32_MIN ? INT32_MIN : (value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value));
}

bool Refuse(char* error, int errorSize, const char* text) {
    if (error != nullptr && errorSize > 0) {
        std::snprintf(error, static_cast<size_t>(errorSize), "%s", text);
    }
    return false;
}

bool Succeed(char* error, int errorSize) {
    if (error != nullptr && errorSize > 0) {
        error[0] = '\0';
    }
    return true;
}

bool Holds(uint64_t lease) {
    return lease != 0 && lease == leaseHolder;
}

windowPlacement_t CurrentPlacement() {
    const windowRestoreRect_t restore = Sys_GetNormalRestoreRect();
    windowPlacement_t current = {};
    current.frameX = win_xpos.GetInteger();
    current.frameY = win_ypos.GetInteger();
    current.normalWidth = Sys_WindowSettingInteger("r_windowWidth", DEFAULT_WINDOW_WIDTH);
    current.normalHeight = Sys_WindowSettingInteger("r_windowHeight", DEFAULT_WINDOW_HEIGHT);
    current.restoreX = restore.x;
    current.restoreY = restore.y;
    current.restoreWidth = restore.width;
    current.restoreHeight = restore.height;
    current.restoreValid = restore.valid;
    return current;
}

// Field by field; the requester's trailing bytes are not part of the placement.
bool SamePlacement(const windowPlacement_t& a, const windowPlacement_t& b) {
    return a.frameX == b.frameX && a.frameY == b.frameY && a.normalWidth == b.normalWidth &&
           a.normalHeight == b.normalHeight && a.restoreX == b.restoreX && a.restoreY == b.restoreY &&
           a.restoreWidth == b.restoreWidth && a.restoreHeight == b.restoreHeight &&
           a.restoreValid == b.restoreValid;
}

void SetIfChanged(nuCVar* var, int expected, int desired) {
    if (var != nullptr && desired != expected) {
        var->SetInteger(desired);
    }
}

} // namespace

bool Sys_LeaseWindowPlacement(uint64_t lease, windowPlacement_t* placement, char* error, int errorSize) {
    if (lease == 0 || placement == nullptr || leaseHolder != 0) {
        return Refuse(error, errorSize, "Window placement is already leased or the request is invalid");
    }
    leaseHolder = lease;
    *placement = CurrentPlacement();
    return Succeed(error, errorSize);
}

bool Sys_ReadWindowPlacement(uint64_t lease, windowPlacement_t* placement, char* error, int errorSize) {
    if (!Holds(lease) || placement == nullptr) {
        return Refuse(error, errorSize, "Window placement lease is unavailable");
    }
    *placement = CurrentPlacement();
    return Succeed(error, errorSize);
}

bool Sys_WriteWindowPlacement(uint64_t lease, const windowPlacement_t* expected,
                              const windowPlacement_t* desired, char* error, int errorSize) {
    if (!Holds(lease) || expected == nullptr || desired == nullptr) {
        return Refuse(error, errorSize, "Window placement lease is unavailable");
    }
    if (!SamePlacement(*expected, CurrentPlacement())) {
        return Refuse(error, errorSize, "Window placement changed outside the settings attempt");
    }
    if (desired->restoreValid && (desired->restoreWidth <= 0 || desired->restoreHeight <= 0)) {
        return Refuse(error, errorSize, "The normal window restore rectangle is invalid");
    }
    nuCVar* width = Sys_FindWindowSetting("r_windowWidth");
    nuCVar* height = Sys_FindWindowSetting("r_windowHeight");
    SetIfChanged(&win_xpos, expected->frameX, desired->frameX);
    SetIfChanged(&win_ypos, expected->frameY, desired->frameY);
    SetIfChanged(width, expected->normalWidth, desired->normalWidth);
    SetIfChanged(height, expected->normalHeight, desired->normalHeight);
    const windowPlacement_t stored = CurrentPlacement();
    if (stored.frameX != desired->frameX || stored.frameY != desired->frameY ||
        stored.normalWidth != desired->normalWidth || stored.normalHeight != desired->normalHeight) {
        return Refuse(error, errorSize, "Window placement write was refused or normalized");
    }
    Sys_SetNormalRestoreRect({desired->restoreX, desired->restoreY, desired->restoreWidth,
                              desired->restoreHeight, desired->restoreValid});
    return Succeed(error, errorSize);
}

bool Sys_FinishWindowPlacement(uint64_t lease, const windowPlacement_t* expected,
                               const windowPlacement_t* desired, char* error, int errorSize) {
    if (!Sys_WriteWindowPlacement(lease, expected, desired, error, errorSize)) {
        return false;
    }
    leaseHolder = 0;
    return true;
}

bool Sys_CommitWindowPlacement(uint64_t lease, const windowPlacement_t* expected,
                               const windowState_t* observed, windowPlacement_t* result, char* error,
                               int errorSize) {
    SDL_Window* window = Sys_GameWindow();
    if (!Holds(lease) || window == nullptr || expected == nullptr || observed == nullptr ||
        result == nullptr) {
        return Refuse(error, errorSize, "Window placement commit requires a live lease and window");
    }
    if (!SamePlacement(*expected, CurrentPlacement())) {
        return Refuse(error, errorSize, "Window placement changed outside the settings attempt");
    }
    if (observed->width < 1 || observed->height < 1 || observed->minimized) {
        return Refuse(error, errorSize, "Window placement commit requires valid actual dimensions");
    }
    windowPlacement_t committed = *expected;
    if (observed->fullscreen || observed->borderless || observed->hidden || observed->maximized) {
        // Not a normal window: the placement it would return to stands.
    } else if (!observed->positionValid || Sys_VideoDriverKind() == SYS_VIDEO_DRIVER_WAYLAND) {
        committed.normalWidth = observed->width;
        committed.normalHeight = observed->height;
    } else {
        int top = 0;
        int left = 0;
        int bottom = 0;
        int right = 0;
        const auto inRange = [](int value) { return value >= 0 && value <= 16384; };
        if (!sdlVideo::GetWindowBordersSize(window, top, left, bottom, right) || !inRange(top) ||
            !inRange(left) || !inRange(bottom) || !inRange(right)) {
            return Refuse(error, errorSize, "Actual window frame offsets are unavailable");
        }
        committed.frameX = Clamp32(static_cast<int64_t>(observed->x) - left);
        committed.frameY = Clamp32(static_cast<int64_t>(observed->y) - top);
        committed.normalWidth = observed->width;
        committed.normalHeight = observed->height;
        committed.restoreX = committed.frameX;
        committed.restoreY = committed.frameY;
        committed.restoreWidth = observed->width;
        committed.restoreHeight = observed->height;
        committed.restoreValid = true;
    }
    *result = committed;
    return Succeed(error, errorSize);
}

bool Sys_WindowPlacementLeased() {
    return leaseHolder != 0;
}

uint64_t Sys_WindowPlacementLeaseHolder() {
    return leaseHolder;
}
