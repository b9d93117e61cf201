// The window's mode and geometry. This holds what the window code itself needs: entering
// and leaving desktop fullscreen, borders, showing and hiding, and the geometry refresh.
// Placement on a chosen display, exclusive modes, spanning and tracking the stored
// placement build on these.

#include "platform/WindowPlacement.h"

#include <cmath>

#include "corelib/Lib.h"
#include "engine/CVarSystem.h"
#include "engine/Common.h"
#include "platform/ConsoleWindow.h"
#include "platform/SDLVideo.h"
#include "platform/Video.h"

namespace {

bool transitionActive = false;

struct aspectLock_t {
    bool locked = false;
    float ratio = 0.0f;
};
aspectLock_t aspectLock;

void DPrintf(const char* fmt, const char* a, const char* b) {
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->DPrintf(fmt, a, b);
    }
}

} // namespace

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

bool Sys_LeaveFullscreen() {
    SDL_Window* window = Sys_GameWindow();
    if (window == nullptr || (sdlVideo::WindowFlags(window) & SYS_WINDOW_FULLSCREEN) == 0) {
        return true;
    }
    if (!sdlVideo::SetWindowFullscreenMode(window, nullptr)) {
        nuLib::Printf("SDL3: failed to set desktop fullscreen mode before exit: %s\n", SDL_GetError());
    }
    if (!sdlVideo::SetWindowFullscreen(window, false)) {
        nuLib::Printf("SDL3: failed to leave fullscreen: %s\n", SDL_GetError());
        return false;
    }
    if (!sdlVideo::SyncWindow(window)) {
        nuLib::Printf("SDL3: failed to synchronize window after leaving fullscreen: %s\n", SDL_GetError());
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
    SDL_SetWindowBordered(window, bordered ? SDL_TRUE : SDL_FALSE);
    return true;
}

void Sys_SyncWindowAfter(const char* context) {
    SDL_Window* window = Sys_GameWindow();
    if (window != nullptr && !sdlVideo::SyncWindow(window)) {
        DPrintf("SDL3: failed to synchronize window after %s: %s\n",
                context != nullptr && context[0] != '\0' ? context : "screen change", SDL_GetError());
    }
}

void Sys_ClearAspectLock() {
    // SDL2 keeps no aspect constraint of its own, so forgetting the lock releases it.
    aspectLock = aspectLock_t{};
}

void Sys_UpdateAspectLock(bool resized) {
    (void)resized;
    const bool shiftHeld = (SDL_GetModState() & KMOD_SHIFT) != 0;
    const nuCVarSystem* cvars = nuLib::hostCVarSystem;
    const bool borderless = cvars != nullptr && cvars->GetCVarBool("r_borderless");
    if (Sys_GameWindow() == nullptr || Sys_IsFullscreenState() || borderless || !shiftHeld) {
        Sys_ClearAspectLock();
    }
    // Locking the ratio of a Shift-resize comes with the placement code's lock itself.
}

bool Sys_IsWindowTransitionActive() {
    return transitionActive;
}

void Sys_SetWindowTransitionActive(bool active) {
    transitionActive = active;
}

bool Sys_ApplyWindowParms(const windowParms_t* parms) {
    SDL_Window* window = Sys_GameWindow();
    if (window == nullptr || parms == nullptr) {
        return false;
    }
    windowParms_t wanted = *parms;
    if (wanted.hidden) {
        wanted.fullscreen = false;
    }
    transitionActive = true;
    Sys_ClearAspectLock();

    if (wanted.fullscreen) {
        if (!Sys_SetWindowBordered(true)) {
            nuLib::Printf("SDL3: failed to restore window borders: %s\n", SDL_GetError());
        }
        if (!sdlVideo::SetWindowFullscreenMode(window, nullptr)) {
            nuLib::Printf("SDL3: failed to select desktop fullscreen mode: %s\n", SDL_GetError());
        }
        if (!sdlVideo::SetWindowFullscreen(window, true)) {
            nuLib::Printf("SDL3: failed to enter fullscreen: %s\n", SDL_GetError());
            transitionActive = false;
            return false;
        }
    } else {
        if (!Sys_LeaveFullscreen()) {
            transitionActive = false;
            return false;
        }
        sdlVideo::SetWindowFullscreenMode(window, nullptr);
        if (!Sys_SetWindowBordered(!wanted.borderless)) {
            nuLib::Printf("SDL3: failed to set border mode: %s\n", SDL_GetError());
        }
        if (wanted.width > 0 && wanted.height > 0) {
            SDL_SetWindowSize(window, wanted.width, wanted.height);
        }
    }

    Sys_SetFullscreenState(wanted.fullscreen);
    if (!wanted.hidden) {
        SDL_ShowWindow(window);
        void* nativeWindow = nullptr;
        void* nativeDevice = nullptr;
        sdlVideo::GetNativeHandles(window, nativeWindow, nativeDevice);
        Sys_SetConsoleParent(nativeWindow);
        Sys_PumpEventsWhileBusy();
        Sys_SyncWindowAfter(wanted.fullscreen ? "fullscreen change" : "windowed change");
    } else {
        SDL_HideWindow(window);
    }
    transitionActive = false;
    Sys_RefreshWindowGeometry();
    return true;
}

void Sys_RefreshWindowGeometry() {
    SDL_Window* window = Sys_GameWindow();
    if (window == nullptr) {
        return;
    }
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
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
    const bool sizesValid = w > 0 && h > 0 && pw > 0 && ph > 0;
    windowMetrics.pixelRatioX = sizesValid ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
    windowMetrics.pixelRatioY = sizesValid ? static_cast<float>(ph) / static_cast<float>(h) : 1.0f;

    int32_t visible[4] = {0, 0, windowMetrics.drawableWidth, windowMetrics.drawableHeight};
    if (Sys_VideoDriverKind() != SYS_VIDEO_DRIVER_WAYLAND && sizesValid) {
        int x = 0;
        int y = 0;
        SDL_GetWindowPosition(window, &x, &y);
        Sys_VisibleRectangle(x, y, w, h, pw, ph, visible);
    }
    windowMetrics.visibleX = visible[0];
    windowMetrics.visibleY = visible[1];
    windowMetrics.visibleWidth = visible[2];
    windowMetrics.visibleHeight = visible[3];
    Sys_UpdateSafeAreaInsets();
}

void Sys_UpdateSafeAreaInsets() {
    // SDL2 reports no safe area: the whole window is safe.
    windowMetrics.safeAreaLeft = 0;
    windowMetrics.safeAreaTop = 0;
    windowMetrics.safeAreaRight = 0;
    windowMetrics.safeAreaBottom = 0;
}
