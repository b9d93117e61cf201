// The game window's mode and placement: the tolerant mode change of the window services,
// the tracking of the stored placement, windowMetrics and the Shift-resize aspect lock.
// The strict transition (WindowTransition.cpp) and the placement leases
// (WindowPlacementLease.cpp) share the state kept here.

#include "platform/video/WindowPlacement.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "corelib/Lib.h"
#include "engine/CVarSystem.h"
#include "engine/Common.h"
#include "platform/console/ConsoleWindow.h"
#include "platform/video/Display.h"
#include "platform/video/SDLVideo.h"
#include "platform/system/SysCVars.h"
#include "platform/video/Video.h"
#include "platform/video/WindowPlacementLease.h"

nuCVar r_multiScreen("r_multiScreen", "0", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_INTEGER,
                     "multi-screen mode (0 = single display, 1 = span all displays)", 0.0f, 1.0f);

namespace {

struct placementState_t {
    bool transitionActive = false;
    windowRestoreRect_t restore = {0, 0, 0, 0, false};
    bool aspectLocked = false;
    float aspectRatio = 0.0f;
    bool waylandSpanNoticePrinted = false;
};
placementState_t placement;

constexpr int MIN_WINDOW_WIDTH = 320;
constexpr int MIN_WINDOW_HEIGHT = 240;
constexpr int MAX_WINDOW_SIZE = 16384;

int32_t Clamp32(int64_t value) {
    return value < INT32_MIN ? INT32_MIN : (value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value));
}

int ClampInt(int value, int low, int high) {
    return value < low ? low : (value > high ? high : value);
}

int ClampDouble(double value, int low, int high) {
    return value < low ? low : (value > high ? high : static_cast<int>(value));
}

void DPrintf(const char* fmt, const char* a, const char* b = nullptr) {
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->DPrintf(fmt, a, b);
    }
}

// Prints a failed SDL call with SDL's reason.
void PrintFailure(const char* fmt) {
    nuLib::Printf(fmt, SDL_GetError());
}

bool OnWayland() {
    return Sys_VideoDriverKind() == SYS_VIDEO_DRIVER_WAYLAND;
}

// The outer frame's position for a client position.
void FrameFromClient(int clientX, int clientY, int& frameX, int& frameY) {
    windowBorders_t borders;
    Sys_GetBorderSizes(borders);
    frameX = Clamp32(static_cast<int64_t>(clientX) - borders.left);
    frameY = Clamp32(static_cast<int64_t>(clientY) - borders.top);
}

// Tracks a window setting: the window's own movements are not a change of configuration.
void TrackSetting(nuCVar& var, int value) {
    var.SetInteger(value);
    var.ClearModified();
}

// Fits a normal window into the display's usable area (its bounds when it reports none),
// centring it when it lies outside and either r_screen names the display or the frame is
// on no display at all. Without an area only the size limits apply.
void FitNormalWindow(uint32_t display, int& x, int& y, int& w, int& h) {
    nuDisplaySource& source = Sys_Displays();
    sysRect_t area;
    if (display != 0 &&
        (source.GetDisplayUsableBounds(display, area) || source.GetDisplayBounds(display, area))) {
        const bool center = r_screen.GetInteger() >= 0 || !Sys_FrameVisibleOnAnyDisplay(x, y, w, h);
        Sys_FitWindowToArea(x, y, w, h, area, center);
    } else {
        w = ClampInt(w, MIN_WINDOW_WIDTH, MAX_WINDOW_SIZE);
        h = ClampInt(h, MIN_WINDOW_HEIGHT, MAX_WINDOW_SIZE);
    }
}

// SDL's closest fullscreen mode, over the display source: the smallest mode at least as
// large as asked (high-density modes only when allowed), and among modes of that size the
// rate nearest the one asked, or the desktop's when none is.
bool ClosestFullscreenMode(uint32_t display, int w, int h, float refreshRate, bool includeHighDensity,
                           sysDisplayMode_t& found) {
    nuDisplaySource& source = Sys_Displays();
    std::vector<sysDisplayMode_t> modes;
    if (!source.GetFullscreenDisplayModes(display, modes)) {
        return false;
    }
    if (refreshRate == 0.0f) {
        sysDisplayMode_t desktop;
        if (source.GetDesktopDisplayMode(display, desktop) && std::isfinite(desktop.refreshRate)) {
            refreshRate = desktop.refreshRate;
        }
    }
    const sysDisplayMode_t* closest = nullptr;
    for (const sysDisplayMode_t& mode : modes) {
        if (mode.w < w || mode.h < h || mode.w <= 0 || mode.h <= 0 || !std::isfinite(mode.refreshRate)) {
            continue;
        }
        if (mode.pixelDensity > 1.0f && !includeHighDensity) {
            continue;
        }
        if (closest == nullptr) {
            closest = &mode;
            continue;
        }
        const int64_t area = static_cast<int64_t>(mode.w) * mode.h;
        const int64_t closestArea = static_cast<int64_t>(closest->w) * closest->h;
        if (area < closestArea) {
            closest = &mode;
        } else if (mode.w == closest->w && mode.h == closest->h &&
                   std::fabs(mode.refreshRate - refreshRate) <
                       std::fabs(closest->refreshRate - refreshRate)) {
            closest = &mode;
        }
    }
    if (closest == nullptr) {
        Sys_SetVideoError("Couldn't find any matching video modes");
        return false;
    }
    found = *closest;
    return true;
}

// Step a of entering fullscreen: remember where the plain window was, so that leaving
// fullscreen can put it back.
void RecordPlainWindow(SDL_Window* window) {
    const uint64_t flags = sdlVideo::WindowFlags(window);
    if (Sys_IsFullscreenState() || OnWayland() ||
        (flags & (SYS_WINDOW_FULLSCREEN | SYS_WINDOW_BORDERLESS)) != 0 || Sys_WindowPlacementLeased()) {
        return;
    }
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    if (w <= 0 || h <= 0) {
        return;
    }
    int frameX = 0;
    int frameY = 0;
    FrameFromClient(x, y, frameX, frameY);
    placement.restore = {frameX, frameY, w, h, true};
}

// The fullscreen half of Sys_ApplyWindowParms; false when SDL will not enter fullscreen.
bool EnterFullscreen(SDL_Window* window, const windowParms_t& wanted, uint32_t display, int displayIndex,
                     bool spanning) {
    RecordPlainWindow(window);
    if ((sdlVideo::WindowFlags(window) & SYS_WINDOW_BORDERLESS) != 0 &&
        !sdlVideo::SetWindowBordered(window, true)) {
        PrintFailure("SDL3: failed to restore window borders: %s\n");
    }
    nuDisplaySource& source = Sys_Displays();
    const bool desktop = Sys_FullscreenDesktopSetting();

    if (desktop && spanning) {
        // One borderless window over every display: SDL's fullscreen covers a single one.
        if (!sdlVideo::SetWindowFullscreen(window, false)) {
            PrintFailure("SDL3: failed to leave fullscreen before spanned desktop mode: %s\n");
        }
        if (!sdlVideo::SetWindowBordered(window, false)) {
            PrintFailure("SDL3: failed to disable window borders for spanned desktop mode: %s\n");
        }
        int w = wanted.width;
        int h = wanted.height;
        sysRect_t spanned;
        if (Sys_SpannedDisplayBounds(spanned)) {
            Sys_MoveWindowFrame(spanned.x, spanned.y, display, true, "place spanned desktop window");
            w = spanned.w;
            h = spanned.h;
        } else {
            Sys_MoveWindowFrame(0, 0, display, true, "place desktop window");
        }
        sdlVideo::SetWindowSize(window, w, h);
        return true;
    }

    if (desktop) {
        // SDL2 makes a window fullscreen on the display that holds it: move it there first.
        int x = 0;
        int y = 0;
        sysRect_t bounds;
        if (display != 0 && source.GetDisplayBounds(display, bounds)) {
            x = bounds.x;
            y = bounds.y;
        } else {
            Sys_ClampFramePosition(display, wanted.width, wanted.height, x, y);
        }
        Sys_MoveWindowFrame(x, y, display, true, "place desktop fullscreen window");
        if (!sdlVideo::SetWindowFullscreenMode(window, nullptr)) {
            PrintFailure("SDL3: failed to select desktop fullscreen mode: %s\n");
        }
    } else {
        sysDisplayMode_t mode = {};
        bool found = false;
        if (display != 0) {
            found =
                Sys_FindExactFullscreenMode(display, wanted.width, wanted.height, wanted.refreshRate, mode) ||
                ClosestFullscreenMode(display, wanted.width, wanted.height,
                                      wanted.refreshRate > 0 ? static_cast<float>(wanted.refreshRate) : 0.0f,
                                      false, mode);
            if (found && mode.displayId == 0) {
                mode.displayId = display;
            }
        }
        int x = 0;
        int y = 0;
        Sys_ClampFramePosition(display, found ? mode.w : wanted.width, found ? mode.h : wanted.height, x, y);
        Sys_MoveWindowFrame(x, y, display, true, "place fullscreen window");
        if (!found) {
            nuLib::Printf(
                "SDL3: no fullscreen mode matched %dx%d @ %.2f Hz on display %d; using desktop mode.\n",
                wanted.width, wanted.height, static_cast<double>(wanted.refreshRate), displayIndex);
            sdlVideo::SetWindowFullscreenMode(window, nullptr);
        } else if (!sdlVideo::SetWindowFullscreenMode(window, &mode)) {
            nuLib::Printf("SDL3: failed to set fullscreen mode %dx%d@%.2f: %s\n", mode.w, mode.h,
                          static_cast<double>(mode.refreshRate), SDL_GetError());
            sdlVideo::SetWindowFullscreenMode(window, nullptr);
        }
    }
    if (!sdlVideo::SetWindowFullscreen(window, true)) {
        PrintFailure("SDL3: failed to enter fullscreen: %s\n");
        return false;
    }
    return true;
}

// A borderless window outside fullscreen covers its display, or every display when
// spanning.
void PlaceBorderlessWindow(SDL_Window* window, const windowParms_t& wanted, uint32_t display, bool spanning) {
    sysRect_t rect;
    if (spanning && Sys_SpannedDisplayBounds(rect)) {
        if (!sdlVideo::SetWindowSize(window, rect.w, rect.h)) {
            PrintFailure("SDL3: failed to resize borderless spanned window: %s\n");
        }
        Sys_MoveWindowFrame(rect.x, rect.y, display, true, "place borderless spanned window");
    } else if (display != 0 && Sys_Displays().GetDisplayBounds(display, rect)) {
        if (!sdlVideo::SetWindowSize(window, rect.w, rect.h)) {
            PrintFailure("SDL3: failed to resize borderless window: %s\n");
        }
        Sys_MoveWindowFrame(rect.x, rect.y, display, true, "place borderless window");
    } else if (!sdlVideo::SetWindowSize(window, wanted.width, wanted.height)) {
        PrintFailure("SDL3: failed to resize window: %s\n");
    }
}

const float aspectRatios[] = {
    1.25f,      // 5:4
    1.3333334f, // 4:3
    1.5f,       // 3:2
    1.6f,       // 16:10
    1.7777778f, // 16:9
    2.3333333f, // 21:9
    3.5555556f, // 32:9
};

} // namespace

nuCVar* Sys_FindWindowSetting(const char* name) {
    nuCVarSystem* cvars = nuLib::hostCVarSystem;
    return cvars != nullptr && name != nullptr ? cvars->Find(name) : nullptr;
}

bool Sys_FullscreenDesktopSetting() {
    const nuCVar* var = Sys_FindWindowSetting("r_fullscreenDesktop");
    return var != nullptr ? var->GetBool() : true;
}

bool Sys_BorderlessSetting() {
    const nuCVar* var = Sys_FindWindowSetting("r_borderless");
    return var != nullptr && var->GetBool();
}

int Sys_WindowSettingInteger(const char* name, int fallback) {
    const nuCVar* var = Sys_FindWindowSetting(name);
    return var != nullptr ? var->GetInteger() : fallback;
}

bool Sys_ModePixelSize(const sysDisplayMode_t* mode, int& pixelWidth, int& pixelHeight) {
    if (mode == nullptr || mode->w <= 0 || mode->h <= 0 || !std::isfinite(mode->pixelDensity) ||
        !(mode->pixelDensity > 0.0f)) {
        return false;
    }
    const double w = std::floor(static_cast<double>(mode->w) * mode->pixelDensity + 0.5);
    const double h = std::floor(static_cast<double>(mode->h) * mode->pixelDensity + 0.5);
    if (!std::isfinite(w) || !std::isfinite(h) || w < 1.0 || h < 1.0 || w > 2147483647.0 ||
        h > 2147483647.0) {
        return false;
    }
    pixelWidth = static_cast<int>(w);
    pixelHeight = static_cast<int>(h);
    return true;
}

bool Sys_FindExactFullscreenMode(uint32_t display, int pixelWidth, int pixelHeight, int refreshHz,
                                 sysDisplayMode_t& mode) {
    nuDisplaySource& source = Sys_Displays();
    sysDisplayMode_t desktop;
    if (!source.GetDesktopDisplayMode(display, desktop) || !std::isfinite(desktop.refreshRate) ||
        desktop.refreshRate < 0.0f) {
        return false;
    }
    std::vector<sysDisplayMode_t> modes;
    if (!source.GetFullscreenDisplayModes(display, modes)) {
        return false;
    }
    const double target = desktop.refreshRate;
    const sysDisplayMode_t* best = nullptr;
    for (const sysDisplayMode_t& candidate : modes) {
        if (candidate.displayId != 0 && candidate.displayId != display) {
            continue;
        }
        int w = 0;
        int h = 0;
        if (!Sys_ModePixelSize(&candidate, w, h) || w != pixelWidth || h != pixelHeight) {
            continue;
        }
        if (!std::isfinite(candidate.refreshRate) || candidate.refreshRate < 0.0f) {
            continue;
        }
        if (refreshHz > 0) {
            if (std::floor(static_cast<double>(candidate.refreshRate) + 0.5) !=
                static_cast<double>(refreshHz)) {
                continue;
            }
            if (best == nullptr || candidate.refreshRate > best->refreshRate) {
                best = &candidate;
            }
            continue;
        }
        // Any rate: the one nearest the desktop's, the lower of two as near.
        if (best == nullptr) {
            best = &candidate;
            continue;
        }
        const double distance = std::fabs(candidate.refreshRate - target);
        const double bestDistance = std::fabs(best->refreshRate - target);
        if (distance < bestDistance ||
            (distance == bestDistance && candidate.refreshRate < best->refreshRate)) {
            best = &candidate;
        }
    }
    if (best == nullptr) {
        return false;
    }
    mode = *best;
    mode.displayId = display;
    return true;
}

bool Sys_SpannedDisplayBounds(sysRect_t& bounds) {
    nuDisplaySource& source = Sys_Displays();
    std::vector<uint32_t> displays;
    if (!source.GetDisplays(displays) || displays.empty()) {
        return false;
    }
    bool any = false;
    int64_t x0 = 0;
    int64_t y0 = 0;
    int64_t x1 = 0;
    int64_t y1 = 0;
    for (uint32_t display : displays) {
        sysRect_t rect;
        // An empty rectangle adds nothing to the union.
        if (!source.GetDisplayBounds(display, rect) || rect.w <= 0 || rect.h <= 0) {
            continue;
        }
        const int64_t right = static_cast<int64_t>(rect.x) + rect.w;
        const int64_t bottom = static_cast<int64_t>(rect.y) + rect.h;
        if (!any) {
            x0 = rect.x;
            y0 = rect.y;
            x1 = right;
            y1 = bottom;
            any = true;
            continue;
        }
        x0 = std::min<int64_t>(x0, rect.x);
        y0 = std::min<int64_t>(y0, rect.y);
        x1 = std::max(x1, right);
        y1 = std::max(y1, bottom);
    }
    if (!any) {
        return false;
    }
    bounds = {Clamp32(x0), Clamp32(y0), Clamp32(x1 - x0), Clamp32(y1 - y0)};
    return true;
}

void Sys_ClampFramePosition(uint32_t display, int width, int height, int& frameX, int& frameY) {
    frameX = win_xpos.GetInteger();
    frameY = win_ypos.GetInteger();
    sysRect_t bounds;
    if (display == 0 || r_screen.GetInteger() < 0 || !Sys_Displays().GetDisplayBounds(display, bounds)) {
        return;
    }
    const auto clamp = [](int& position, int start, int size, int extent) {
        const int64_t last = static_cast<int64_t>(start) + size - extent;
        if (last < start) {
            position = start;
            return;
        }
        position = static_cast<int>(std::clamp<int64_t>(position, start, last));
    };
    clamp(frameX, bounds.x, bounds.w, width);
    clamp(frameY, bounds.y, bounds.h, height);
}

bool Sys_LeaveFullscreen() {
    SDL_Window* window = Sys_GameWindow();
    if (window == nullptr || (sdlVideo::WindowFlags(window) & SYS_WINDOW_FULLSCREEN) == 0) {
        return true;
    }
    if (!sdlVideo::SetWindowFullscreenMode(window, nullptr)) {
        PrintFailure("SDL3: failed to set desktop fullscreen mode before exit: %s\n");
    }
    if (!sdlVideo::SetWindowFullscreen(window, false)) {
        PrintFailure("SDL3: failed to leave fullscreen: %s\n");
        return false;
    }
    if (!sdlVideo::SyncWindow(window)) {
        PrintFailure("SDL3: failed to synchronize window after leaving fullscreen: %s\n");
    }
    return true;
}

bool Sys_SetWindowBordered(bool bordered) {
    SDL_Window* window = Sys_GameWindow();
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    const bool borderless = (sdlVideo::WindowFlags(window) & SYS_WINDOW_BORDERLESS) != 0;
    if (borderless != bordered) {
        return true;
    }
    return sdlVideo::SetWindowBordered(window, bordered);
}

void Sys_SyncWindowAfter(const char* context) {
    SDL_Window* window = Sys_GameWindow();
    if (window != nullptr && !sdlVideo::SyncWindow(window)) {
        DPrintf("SDL3: failed to synchronize window after %s: %s\n",
                context != nullptr && context[0] != '\0' ? context : "screen change", SDL_GetError());
    }
}

void Sys_LogWaylandWindowState(const char* context) {
    if (!OnWayland()) {
        return;
    }
    SDL_Window* window = Sys_GameWindow();
    // SDL2's queries cannot fail for a window; without one nothing is reported.
    const bool reported = window != nullptr;
    int x = 0;
    int y = 0;
    int w = 0;
    int h = 0;
    int pw = 0;
    int ph = 0;
    if (window != nullptr) {
        SDL_GetWindowPosition(window, &x, &y);
        SDL_GetWindowSize(window, &w, &h);
        SDL_GetWindowSizeInPixels(window, &pw, &ph);
    }
    const char* unreported = reported ? "" : "<unreported> ";
    nuDisplaySource& source = Sys_Displays();
    const uint32_t display = window != nullptr ? source.GetDisplayForWindow(window) : 0;
    std::vector<uint32_t> displays;
    const int index = source.GetDisplays(displays) ? Sys_DisplayIndex(displays, display) : -1;
    const char* name = index >= 0 ? source.GetDisplayName(display) : nullptr;
    nuLib::Printf("SDL3: native Wayland window state after %s: pos=%s%d,%d size=%s%dx%d pixels=%s%dx%d "
                  "pixelDensity=%.2f displayScale=%.2f fullscreen=%s display=%d (%s)\n",
                  context != nullptr && context[0] != '\0' ? context : "screen change", unreported, x, y,
                  unreported, w, h, unreported, pw, ph,
                  static_cast<double>(sdlVideo::WindowPixelDensity(window)),
                  static_cast<double>(sdlVideo::WindowDisplayScale(window)),
                  (sdlVideo::WindowFlags(window) & SYS_WINDOW_FULLSCREEN) != 0 ? "yes" : "no", index,
                  name != nullptr && name[0] != '\0' ? name : "<unknown>");
}

void Sys_ClearAspectLock() {
    if (!placement.aspectLocked) {
        return;
    }
    SDL_Window* window = Sys_GameWindow();
    if (window != nullptr && !sdlVideo::SetWindowAspectRatio(window, 0.0f, 0.0f)) {
        PrintFailure("SDL3: failed to clear aspect ratio lock: %s\n");
    }
    placement.aspectLocked = false;
    placement.aspectRatio = 0.0f;
}

bool Sys_LiftAspectLock() {
    if (!placement.aspectLocked) {
        return true;
    }
    SDL_Window* window = Sys_GameWindow();
    if (window != nullptr && !sdlVideo::SetWindowAspectRatio(window, 0.0f, 0.0f)) {
        return false;
    }
    placement.aspectLocked = false;
    placement.aspectRatio = 0.0f;
    return true;
}

void Sys_ApplyAspectLock() {
    SDL_Window* window = Sys_GameWindow();
    if (window == nullptr || Sys_IsFullscreenState() || Sys_BorderlessSetting()) {
        return;
    }
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (w <= 0 || h <= 0) {
        return;
    }
    const double actual = static_cast<double>(w) / h;
    float ratio = aspectRatios[0];
    double nearest = std::fabs(actual - ratio);
    for (float candidate : aspectRatios) {
        // Strictly nearer only: of two as near, the smaller ratio (listed first) stays.
        const double distance = std::fabs(actual - candidate);
        if (distance < nearest) {
            ratio = candidate;
            nearest = distance;
        }
    }
    if (placement.aspectLocked && std::fabs(placement.aspectRatio - ratio) <= 0.0005f) {
        return;
    }
    // A lock SDL refused is not remembered, so the next resize tries again.
    if (!sdlVideo::SetWindowAspectRatio(window, ratio, ratio)) {
        PrintFailure("SDL3: failed to set aspect ratio lock: %s\n");
        return;
    }
    placement.aspectLocked = true;
    placement.aspectRatio = ratio;
}

void Sys_UpdateAspectLock(bool resized) {
    if (Sys_GameWindow() == nullptr || Sys_IsFullscreenState() || Sys_BorderlessSetting() ||
        !sdlVideo::ShiftHeld()) {
        Sys_ClearAspectLock();
        return;
    }
    if (resized) {
        Sys_ApplyAspectLock();
    }
}

bool Sys_IsAspectLocked() {
    return placement.aspectLocked;
}

float Sys_LockedAspectRatio() {
    return placement.aspectRatio;
}

bool Sys_IsWindowTransitionActive() {
    return placement.transitionActive;
}

void Sys_SetWindowTransitionActive(bool active) {
    placement.transitionActive = active;
}

windowRestoreRect_t Sys_GetNormalRestoreRect() {
    return placement.restore;
}

void Sys_SetNormalRestoreRect(const windowRestoreRect_t& rect) {
    placement.restore = rect;
}

void Sys_ResetWindowPlacementState() {
    placement = placementState_t{};
}

bool Sys_ApplyWindowParms(const windowParms_t* parms) {
    SDL_Window* window = Sys_GameWindow();
    if (window == nullptr || parms == nullptr) {
        return false;
    }
    windowParms_t wanted = *parms;
    // A hidden window is never fullscreen.
    if (wanted.hidden) {
        wanted.fullscreen = false;
    }
    placement.transitionActive = true;
    Sys_ClearAspectLock();

    const sysDisplaySelection_t selected = Sys_SelectDisplay(true);
    const uint32_t display = selected.display != 0 ? selected.display : Sys_Displays().GetPrimaryDisplay();
    const bool wayland = OnWayland();
    bool spanning = r_multiScreen.GetInteger() == 1;
    if (spanning && wayland) {
        spanning = false;
        if (!placement.waylandSpanNoticePrinted) {
            placement.waylandSpanNoticePrinted = true;
            nuLib::Printf(
                "SDL3: native Wayland does not expose absolute multi-display window placement; using the "
                "selected display instead of r_multiScreen spanning.\n");
        }
    }
    const char* context = wanted.fullscreen ? "fullscreen change" : "windowed change";

    // A normal window's fitted placement, applied again once its borders are known.
    bool normalWindow = false;
    int normalX = 0;
    int normalY = 0;
    int normalW = 0;
    int normalH = 0;
    if (wanted.fullscreen) {
        if (!EnterFullscreen(window, wanted, display, selected.index, spanning)) {
            placement.transitionActive = false;
            return false;
        }
    } else {
        if (!Sys_LeaveFullscreen()) {
            placement.transitionActive = false;
            return false;
        }
        sdlVideo::SetWindowFullscreenMode(window, nullptr);
        if (!Sys_SetWindowBordered(!wanted.borderless)) {
            PrintFailure("SDL3: failed to set border mode: %s\n");
        }
        if (!wanted.borderless) {
            normalWindow = true;
            if (placement.restore.valid) {
                normalX = placement.restore.x;
                normalY = placement.restore.y;
                normalW = placement.restore.width;
                normalH = placement.restore.height;
            } else {
                normalX = win_xpos.GetInteger();
                normalY = win_ypos.GetInteger();
                normalW = wanted.width;
                normalH = wanted.height;
            }
            FitNormalWindow(display, normalX, normalY, normalW, normalH);
            if (!sdlVideo::SetWindowSize(window, normalW, normalH)) {
                PrintFailure("SDL3: failed to resize window: %s\n");
            }
            Sys_MoveWindowFrame(normalX, normalY, display, r_screen.GetInteger() >= 0, "move window");
        } else {
            PlaceBorderlessWindow(window, wanted, display, spanning);
        }
    }

    Sys_SetFullscreenState(wanted.fullscreen);
    if (!wanted.hidden) {
        if (!sdlVideo::ShowWindow(window)) {
            DPrintf("SDL3: failed to show render window: %s\n", SDL_GetError());
        }
        void* nativeWindow = nullptr;
        void* nativeDevice = nullptr;
        sdlVideo::GetNativeHandles(window, nativeWindow, nativeDevice);
        Sys_SetConsoleParent(nativeWindow);
        Sys_PumpEventsWhileBusy();
        Sys_SyncWindowAfter(context);
    } else if (!sdlVideo::HideWindow(window)) {
        DPrintf("SDL3: failed to hide render window: %s\n", SDL_GetError());
    }

    // Only a shown window has borders to measure; Wayland places windows itself.
    if (normalWindow && !wanted.hidden && !wayland) {
        FitNormalWindow(display, normalX, normalY, normalW, normalH);
        if (!sdlVideo::SetWindowSize(window, normalW, normalH)) {
            PrintFailure("SDL3: failed to apply chrome-aware client size: %s\n");
        }
        Sys_MoveWindowFrame(normalX, normalY, display, false, "apply chrome-aware window placement");
        Sys_SyncWindowAfter("chrome-aware window placement");
    }

    placement.transitionActive = false;
    Sys_RefreshWindowGeometry();
    Sys_LogWaylandWindowState(context);
    return true;
}

void Sys_RefreshWindowGeometry() {
    SDL_Window* window = Sys_GameWindow();
    if (window == nullptr) {
        return;
    }
    const uint64_t flags = sdlVideo::WindowFlags(window);
    const bool leased = Sys_WindowPlacementLeased();
    const bool wayland = OnWayland();
    // The intermediate steps of a mode change, fullscreen and a lease are not the user's
    // placement.
    const bool tracking = (flags & (SYS_WINDOW_FULLSCREEN | SYS_WINDOW_HIDDEN)) == 0 &&
                          !Sys_IsFullscreenState() && !placement.transitionActive && !leased;

    int clientX = 0;
    int clientY = 0;
    int frameX = 0;
    int frameY = 0;
    bool havePosition = false;
    if (!wayland) {
        SDL_GetWindowPosition(window, &clientX, &clientY);
        havePosition = true;
        FrameFromClient(clientX, clientY, frameX, frameY);
        if (tracking) {
            TrackSetting(win_xpos, frameX);
            TrackSetting(win_ypos, frameY);
        }
    }

    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    if (tracking && (flags & SYS_WINDOW_BORDERLESS) == 0 && w > 0 && h > 0) {
        if (nuCVar* width = Sys_FindWindowSetting("r_windowWidth")) {
            TrackSetting(*width, w);
        }
        if (nuCVar* height = Sys_FindWindowSetting("r_windowHeight")) {
            TrackSetting(*height, h);
        }
        if (havePosition) {
            placement.restore = {frameX, frameY, w, h, true};
        }
    }

    int pw = 0;
    int ph = 0;
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    if (pw <= 0 || ph <= 0) {
        pw = w;
        ph = h;
    }
    if (pw > 0 && ph > 0) {
        windowMetrics.drawableWidth = pw;
        windowMetrics.drawableHeight = ph;
    }
    const float scale = sdlVideo::WindowDisplayScale(window);
    windowMetrics.displayScale = std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
    windowMetrics.pixelRatioX = pw > 0 && w > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
    windowMetrics.pixelRatioY = ph > 0 && h > 0 ? static_cast<float>(ph) / static_cast<float>(h) : 1.0f;

    int32_t visible[4] = {0, 0, windowMetrics.drawableWidth, windowMetrics.drawableHeight};
    if (!wayland) {
        Sys_UpdateSafeAreaInsets();
        if (w > 0 && h > 0 && pw > 0 && ph > 0) {
            Sys_VisibleRectangle(clientX, clientY, w, h, pw, ph, visible);
        }
    }
    windowMetrics.visibleX = visible[0];
    windowMetrics.visibleY = visible[1];
    windowMetrics.visibleWidth = visible[2];
    windowMetrics.visibleHeight = visible[3];
    Sys_UpdateSafeAreaInsets();
}

void Sys_UpdateSafeAreaInsets() {
    windowMetrics.safeAreaLeft = 0;
    windowMetrics.safeAreaTop = 0;
    windowMetrics.safeAreaRight = 0;
    windowMetrics.safeAreaBottom = 0;
    SDL_Window* window = Sys_GameWindow();
    if (window == nullptr) {
        return;
    }
    int w = 0;
    int h = 0;
    int pw = 0;
    int ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    sysRect_t safe;
    if (w <= 0 || h <= 0 || pw <= 0 || ph <= 0 || !sdlVideo::GetWindowSafeArea(window, safe) || safe.w <= 0 ||
        safe.h <= 0) {
        return;
    }
    const double sx = static_cast<double>(pw) / w;
    const double sy = static_cast<double>(ph) / h;
    windowMetrics.safeAreaLeft = ClampDouble(std::ceil(safe.x * sx), 0, pw);
    windowMetrics.safeAreaTop = ClampDouble(std::ceil(safe.y * sy), 0, ph);
    windowMetrics.safeAreaRight =
        ClampDouble(pw - std::floor((static_cast<double>(safe.x) + safe.w) * sx), 0, pw);
    windowMetrics.safeAreaBottom =
        ClampDouble(ph - std::floor((static_cast<double>(safe.y) + safe.h) * sy), 0, ph);
}
