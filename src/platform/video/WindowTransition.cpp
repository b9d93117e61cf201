// The strict window transition: validate the whole request, apply it step by step, then
// observe the window again and accept nothing that differs from what was asked. It shares
// the transition flag, the aspect lock, the restore rectangle and the fullscreen state with
// the tolerant path and respects the placement lease.

#include "platform/video/WindowTransition.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/video/Display.h"
#include "platform/video/SDLVideo.h"
#include "platform/video/Video.h"
#include "platform/video/WindowPlacement.h"
#include "platform/video/WindowPlacementLease.h"

namespace {

constexpr int MIN_WIDTH = 320;
constexpr int MIN_HEIGHT = 240;
constexpr int MAX_SIZE = 16384;
constexpr int MAX_REFRESH = 1000;
constexpr size_t MAX_DISPLAYS = 1024;

int32_t Clamp32(int64_t value) {
    return value < INT32_MIN ? INT32_MIN : (value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value));
}

// Writes "message" or "message: SDL error" into the caller's buffer and answers false.
class errorText_t {
public:
    errorText_t(char* buffer, int size) : buffer(buffer), size(size) {}

    bool Fail(const char* message) const { return Write(message, nullptr); }
    bool FailWithSDL(const char* message) const { return Write(message, SDL_GetError()); }
    bool Succeed() const {
        if (buffer != nullptr && size > 0) {
            buffer[0] = '\0';
        }
        return true;
    }

private:
    bool Write(const char* message, const char* sdlError) const {
        if (buffer != nullptr && size > 0) {
            std::snprintf(buffer, static_cast<size_t>(size), "%s%s%s", message,
                          sdlError != nullptr ? ": " : "", sdlError != nullptr ? sdlError : "");
        }
        return false;
    }

    char* buffer;
    int size;
};

// Holds the transition flag for the rest of the transition, whichever way it ends.
class transitionScope_t {
public:
    transitionScope_t() { Sys_SetWindowTransitionActive(true); }
    ~transitionScope_t() { Sys_SetWindowTransitionActive(false); }
    transitionScope_t(const transitionScope_t&) = delete;
    transitionScope_t& operator=(const transitionScope_t&) = delete;
};

bool Valid(const windowTransition_t& request) {
    return request.width >= MIN_WIDTH && request.width <= MAX_SIZE && request.height >= MIN_HEIGHT &&
           request.height <= MAX_SIZE && request.refreshRate >= 0 && request.refreshRate <= MAX_REFRESH &&
           (request.displayId != 0 || request.displayIndex >= -1) &&
           !(request.hidden && (request.fullscreen || request.borderless));
}

// The union of every display's bounds, each of which must be known and not empty.
bool SpannedBounds(const std::vector<uint32_t>& displays, sysRect_t& bounds) {
    nuDisplaySource& source = Sys_Displays();
    int64_t x0 = INT64_MAX;
    int64_t y0 = INT64_MAX;
    int64_t x1 = INT64_MIN;
    int64_t y1 = INT64_MIN;
    for (uint32_t display : displays) {
        sysRect_t rect;
        if (!source.GetDisplayBounds(display, rect)) {
            return false;
        }
        if (rect.w < 1 || rect.h < 1) {
            Sys_SetVideoError("A display reports empty bounds");
            return false;
        }
        x0 = std::min<int64_t>(x0, rect.x);
        y0 = std::min<int64_t>(y0, rect.y);
        x1 = std::max<int64_t>(x1, static_cast<int64_t>(rect.x) + rect.w);
        y1 = std::max<int64_t>(y1, static_cast<int64_t>(rect.y) + rect.h);
    }
    if (x1 - x0 < 1 || x1 - x0 > MAX_SIZE || y1 - y0 < 1 || y1 - y0 > MAX_SIZE) {
        Sys_SetVideoError("The displays together measure more than 16384 in a direction");
        return false;
    }
    bounds = {Clamp32(x0), Clamp32(y0), Clamp32(x1 - x0), Clamp32(y1 - y0)};
    return true;
}

} // namespace

bool Sys_ApplyWindowTransition(const windowTransition_t* request, windowState_t* state, char* error,
                               int errorSize) {
    const errorText_t result(error, errorSize);
    SDL_Window* window = Sys_GameWindow();
    if (window == nullptr || request == nullptr || state == nullptr) {
        return result.Fail("No SDL window, request or result");
    }
    const windowTransition_t wanted = *request;
    if (!Valid(wanted)) {
        return result.Fail("Invalid strict window dimensions, display or hidden-window policy");
    }
    if (Sys_IsWindowTransitionActive()) {
        return result.Fail("A window transition is already active");
    }
    const bool wayland = Sys_VideoDriverKind() == SYS_VIDEO_DRIVER_WAYLAND;
    if (wanted.explicitPosition && wayland) {
        return result.Fail("Absolute restore placement is unavailable on this window system");
    }

    nuDisplaySource& source = Sys_Displays();
    std::vector<uint32_t> displays;
    if (!source.GetDisplays(displays)) {
        return result.FailWithSDL("Display enumeration failed");
    }
    if (displays.empty() || displays.size() > MAX_DISPLAYS) {
        Sys_SetVideoError(displays.empty() ? "No displays are connected" : "Too many displays");
        return result.FailWithSDL("Display enumeration failed");
    }

    uint32_t target = wanted.displayId;
    if (target == 0 && wanted.displayIndex >= 0) {
        if (wanted.displayIndex >= static_cast<int>(displays.size())) {
            return result.Fail("Requested display index is unavailable");
        }
        target = displays[static_cast<size_t>(wanted.displayIndex)];
    } else if (target == 0) {
        target = source.GetDisplayForWindow(window);
        if (Sys_DisplayIndex(displays, target) < 0) {
            target = source.GetPrimaryDisplay();
        }
    }
    if (Sys_DisplayIndex(displays, target) < 0) {
        return result.Fail("Requested display identity is unavailable");
    }

    // The shape. Borderless means a window outside fullscreen, as in the window parameters,
    // so a request for an exclusive mode stays one whatever its other flags say.
    const bool spanned = wanted.spanAllDisplays && ((wanted.fullscreen && wanted.desktopFullscreen) ||
                                                    (wanted.borderless && !wanted.fullscreen));
    const bool bounded = spanned || (wanted.borderless && !wanted.fullscreen);
    const bool realFullscreen = wanted.fullscreen && !spanned;
    const bool exclusive = realFullscreen && !wanted.desktopFullscreen;
    const bool desktopFullscreen = realFullscreen && wanted.desktopFullscreen;
    sysRect_t bounding = {0, 0, 0, 0};
    sysRect_t targetBounds = {0, 0, 0, 0};
    if (spanned) {
        if (wayland) {
            return result.Fail("Spanned windows are unavailable on this window system");
        }
        if (!SpannedBounds(displays, bounding)) {
            return result.FailWithSDL("Requested display bounds are unavailable");
        }
    } else {
        if (!source.GetDisplayBounds(target, targetBounds)) {
            return result.FailWithSDL("Requested display bounds are unavailable");
        }
        if (targetBounds.w < 1 || targetBounds.h < 1) {
            Sys_SetVideoError("The display reports empty bounds");
            return result.FailWithSDL("Requested display bounds are unavailable");
        }
        bounding = targetBounds;
    }

    sysDisplayMode_t exclusiveMode = {};
    int expectedPixelWidth = 0;
    int expectedPixelHeight = 0;
    if (exclusive && !Sys_FindExactFullscreenMode(target, wanted.width, wanted.height, wanted.refreshRate,
                                                  exclusiveMode)) {
        return result.Fail("No exact fullscreen pixel mode and refresh matches the request");
    }
    if (desktopFullscreen) {
        sysDisplayMode_t desktop;
        if (!source.GetDesktopDisplayMode(target, desktop) ||
            !Sys_ModePixelSize(&desktop, expectedPixelWidth, expectedPixelHeight)) {
            return result.Fail("The requested desktop fullscreen mode is unavailable");
        }
    }

    windowState_t before;
    if (!Sys_GetWindowState(&before)) {
        return result.FailWithSDL("Cannot observe the existing window");
    }
    const int targetWidth = bounded ? bounding.w : wanted.width;
    const int targetHeight = bounded ? bounding.h : wanted.height;
    if (targetWidth > MAX_SIZE || targetHeight > MAX_SIZE) {
        return result.Fail("Requested window exceeds supported dimensions");
    }

    const transitionScope_t scope;
    if (!Sys_LiftAspectLock()) {
        return result.FailWithSDL("Cannot clear the window aspect constraint");
    }
    if (before.fullscreen &&
        (!sdlVideo::SetWindowFullscreen(window, false) || !sdlVideo::SyncWindow(window))) {
        return result.FailWithSDL("Cannot leave the previous fullscreen mode");
    }
    if ((before.maximized || before.minimized) &&
        (!sdlVideo::RestoreWindow(window) || !sdlVideo::SyncWindow(window))) {
        return result.FailWithSDL("Cannot restore the previous window state");
    }
    if (!sdlVideo::SetWindowFullscreenMode(window, exclusive ? &exclusiveMode : nullptr)) {
        return result.FailWithSDL("Cannot select the requested fullscreen mode");
    }
    if (!Sys_SetWindowBordered(!bounded)) {
        return result.FailWithSDL("Cannot apply window borders");
    }

    int x = 0;
    int y = 0;
    if (bounded || realFullscreen) {
        x = bounding.x;
        y = bounding.y;
    } else if (before.positionValid && before.displayId == target) {
        x = before.x;
        y = before.y;
    } else {
        x = Clamp32(static_cast<int64_t>(targetBounds.x) +
                    (static_cast<int64_t>(targetBounds.w) - targetWidth) / 2);
        y = Clamp32(static_cast<int64_t>(targetBounds.y) +
                    (static_cast<int64_t>(targetBounds.h) - targetHeight) / 2);
    }
    if (wanted.explicitPosition) {
        x = wanted.x;
        y = wanted.y;
    } else if (wayland) {
        x = y = sdlVideo::WindowPosCenteredDisplay(target);
    }
    // Wayland may decline placement: the window system places windows there.
    if (!sdlVideo::SetWindowPosition(window, x, y) && !wayland) {
        return result.FailWithSDL("Cannot place the window on the requested display");
    }

    if (realFullscreen) {
        if (!sdlVideo::SetWindowFullscreen(window, true)) {
            return result.FailWithSDL("Cannot enter the requested fullscreen mode");
        }
    } else if (!sdlVideo::SetWindowSize(window, targetWidth, targetHeight)) {
        return result.FailWithSDL("Cannot apply the requested logical window size");
    }
    if (!(wanted.hidden ? sdlVideo::HideWindow(window) : sdlVideo::ShowWindow(window))) {
        return result.FailWithSDL("Cannot apply window visibility");
    }
    if (wanted.maximized && !sdlVideo::MaximizeWindow(window)) {
        return result.FailWithSDL("Cannot restore the maximized window state");
    }
    if (!sdlVideo::SyncWindow(window)) {
        return result.FailWithSDL("Requested window transition did not synchronize");
    }

    windowState_t after;
    if (!Sys_GetWindowState(&after)) {
        return result.FailWithSDL("Cannot observe the applied window");
    }
    bool flagsMatch = after.fullscreen == realFullscreen;
    if (realFullscreen) {
        flagsMatch = flagsMatch && after.desktopFullscreen == wanted.desktopFullscreen;
    } else {
        flagsMatch = flagsMatch && after.borderless == bounded;
    }
    flagsMatch = flagsMatch && after.hidden == wanted.hidden && !after.minimized &&
                 after.maximized == wanted.maximized && (spanned || after.displayId == target);
    if (!flagsMatch) {
        return result.Fail("Observed window flags or display do not match the request");
    }
    if (!realFullscreen && (after.width != targetWidth || after.height != targetHeight)) {
        return result.Fail("Observed logical window dimensions do not match the request");
    }
    if (wanted.explicitPosition && (!after.positionValid || after.x != wanted.x || after.y != wanted.y)) {
        return result.Fail("Observed window placement does not match the explicit restore coordinates");
    }
    if (bounded && !wayland && (!after.positionValid || after.x != bounding.x || after.y != bounding.y)) {
        return result.Fail("Observed borderless placement does not match the requested bounds");
    }
    if (exclusive &&
        (!after.modeValid || after.modePixelWidth != wanted.width || after.modePixelHeight != wanted.height ||
         after.pixelWidth != wanted.width || after.pixelHeight != wanted.height ||
         (wanted.refreshRate > 0 && std::floor(static_cast<double>(after.modeRefreshRate) + 0.5) !=
                                        static_cast<double>(wanted.refreshRate)))) {
        return result.Fail("Observed exclusive display mode does not match the request");
    }
    if (desktopFullscreen &&
        (!after.modeValid || after.modePixelWidth != expectedPixelWidth ||
         after.modePixelHeight != expectedPixelHeight || after.pixelWidth != expectedPixelWidth ||
         after.pixelHeight != expectedPixelHeight)) {
        return result.Fail("Observed desktop fullscreen mode does not match the display");
    }

    Sys_SetFullscreenState(wanted.fullscreen);
    windowMetrics.drawableWidth = after.pixelWidth;
    windowMetrics.drawableHeight = after.pixelHeight;
    windowMetrics.visibleX = after.visibleX;
    windowMetrics.visibleY = after.visibleY;
    windowMetrics.visibleWidth = after.visibleWidth;
    windowMetrics.visibleHeight = after.visibleHeight;
    windowMetrics.displayScale = after.displayScale;
    windowMetrics.pixelRatioX = after.pixelRatioX;
    windowMetrics.pixelRatioY = after.pixelRatioY;
    Sys_UpdateSafeAreaInsets();
    if (!wanted.fullscreen && !bounded && !wanted.hidden && !after.maximized && after.positionValid &&
        !Sys_WindowPlacementLeased()) {
        windowBorders_t borders;
        Sys_GetBorderSizes(borders);
        Sys_SetNormalRestoreRect({Clamp32(static_cast<int64_t>(after.x) - borders.left),
                                  Clamp32(static_cast<int64_t>(after.y) - borders.top), after.width,
                                  after.height, true});
    }
    *state = after;
    return result.Succeed();
}
