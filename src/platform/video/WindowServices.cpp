// The window services table and the entries whose work is done here: native handles and
// the window's native identity, the OpenGL and Vulkan entries, the window-state query and
// the video retain and release.

#include "platform/video/WindowServices.h"

#include <SDL_vulkan.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "corelib/Lib.h"
#include "engine/Common.h"
#include "engine/NativeRoute.h"
#include "platform/video/Display.h"
#include "platform/input/EventPump.h"
#include "platform/input/Input.h"
#include "platform/video/SDLVideo.h"
#include "platform/system/SystemInfo.h"
#include "platform/video/Video.h"
#include "platform/video/WindowPlacement.h"
#include "platform/video/WindowTransition.h"

windowMetrics_t windowMetrics = {0, 0, 0, 0, 0, 0, false, 1.0f, 1.0f, 1.0f, 0, 0, 0, 0};

namespace {

nativeWindowIdentity_t identity = {};
uint64_t identityCounter = 0;
int windowCounter = 0;

bool GetDesktopSizeEntry(int* width, int* height) {
    if (width == nullptr || height == nullptr) {
        return false;
    }
    return Sys_GetDesktopSize(*width, *height);
}

const windowServices_t windowServices = {
    Sys_InitVideo,
    Sys_CreateGameWindow,
    Sys_DestroyGameWindow,
    Sys_ApplyWindowParms,
    Sys_RefreshNativeHandles,
    Sys_MarkWindowActive,
    Sys_ReleaseWindowState,
    Sys_ShutdownVideo,
    GetDesktopSizeEntry,
    Sys_GetGLTierNote,
    Sys_BumpWindowCounter,
    Sys_GL_CreateContext,
    Sys_GL_MakeCurrent,
    Sys_GL_DestroyContext,
    Sys_GL_IsContextCurrent,
    Sys_GL_SwapWindow,
    Sys_GL_SetSwapInterval,
    Sys_GL_GetSwapInterval,
    Sys_GL_GetAttribute,
    Sys_GL_GetProcAddress,
    Sys_GetVideoError,
    Sys_InitInput,
    Sys_ShutdownInput,
    Sys_GrabMouseCursor,
    Sys_Vulkan_GetInstanceExtensions,
    Sys_Vulkan_CreateSurface,
    Sys_GetWindowState,
    Sys_ApplyWindowTransition,
    Sys_RetainVideo,
    Sys_ReleaseVideo,
};

void Warn(const char* fmt, const char* text) {
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->Warning(fmt, text);
    }
}

void WarnText(const char* text) {
    if (nuLib::hostCommon != nullptr) {
        nuLib::hostCommon->Warning("%s", text);
    }
}

bool Fail(const char* text) {
    SDL_SetError("%s", text);
    return false;
}

int ClampInt(int value, int low, int high) {
    return value < low ? low : (value > high ? high : value);
}

} // namespace

const windowServices_t* Sys_GetWindowServices() {
    return &windowServices;
}

void Sys_FillWindowInfo(windowInfo_t* info) {
    if (info == nullptr) {
        return;
    }
    SDL_Window* window = Sys_GameWindow();
    info->exists = window != nullptr;
    info->nativeWindow = Sys_CachedNativeWindow();
    info->nativeDevice = Sys_CachedNativeDevice();
    info->window = window;
    info->drawableWidth = windowMetrics.drawableWidth;
    info->drawableHeight = windowMetrics.drawableHeight;
    info->visibleX = windowMetrics.visibleX;
    info->visibleY = windowMetrics.visibleY;
    info->visibleWidth = windowMetrics.visibleWidth;
    info->visibleHeight = windowMetrics.visibleHeight;
}

void Sys_RefreshNativeHandles(windowInfo_t* info) {
    NativeRoute_InvalidateClaim();
    identity.valid = false;
    Sys_SetCachedNativeHandles(nullptr, nullptr);

    void* nativeWindow = nullptr;
    void* nativeDevice = nullptr;
    uint32_t windowId = 0;
    SDL_Window* window = Sys_GameWindow();
    if (window != nullptr) {
        sdlVideo::GetNativeHandles(window, nativeWindow, nativeDevice);
        windowId = SDL_GetWindowID(window);
        Sys_SetCachedNativeHandles(nativeWindow, nativeDevice);
    }

    if (nativeWindow == nullptr || windowId == 0) {
        NativeRoute_InvalidateClaim();
    } else if (identity.generation != 0 && identity.nativeWindow == nativeWindow &&
               identity.windowId == windowId) {
        // The same window again: its identity and generation stand.
        identity.valid = !identity.exhausted;
    } else {
        NativeRoute_InvalidateClaim();
        if (identityCounter == UINT64_MAX) {
            identity.exhausted = true;
        } else {
            identity.leaseWord = 0;
            identity.leaseShort = 0;
            identity.nativeWindow = nativeWindow;
            identity.windowId = windowId;
            identity.generation = ++identityCounter;
            identity.revision = 1;
            identity.valid = !identity.exhausted;
        }
    }
    Sys_FillWindowInfo(info);
}

const nativeWindowIdentity_t& Sys_NativeWindowIdentity() {
    return identity;
}

void Sys_InvalidateNativeWindowIdentity() {
    identity.valid = false;
    // A window that comes back with the same handles is a new window.
    identity.nativeWindow = nullptr;
    identity.windowId = 0;
}

void Sys_ResetNativeWindowIdentity(uint64_t generationCounter) {
    identity = nativeWindowIdentity_t{};
    identityCounter = generationCounter;
}

uint64_t Sys_NativeWindowGenerationCounter() {
    return identityCounter;
}

void Sys_MarkWindowActive() {
    NativeRoute_InvalidateClaim();
    sysPump.appActive = true;
    sysPump.inputReleased = false;
    windowCounter = 0;
}

void Sys_BumpWindowCounter() {
    windowCounter++;
}

int Sys_GetWindowCounter() {
    return windowCounter;
}

bool Sys_GetGLTierNote(const char** note) {
    if (note == nullptr) {
        return false;
    }
    switch (Sys_VideoDriverKind()) {
    case SYS_VIDEO_DRIVER_WAYLAND:
        *note = "SDL3: native Wayland r_glTier auto will try the unversioned compatibility fallback before "
                "explicit "
                "profile contexts.\n";
        return true;
    case SYS_VIDEO_DRIVER_COCOA:
        *note = "SDL3: macOS r_glTier auto will try the unversioned compatibility fallback before explicit "
                "profile "
                "contexts.\n";
        return true;
    default:
        return false;
    }
}

sysGLContext_t Sys_GL_CreateContext() {
    SDL_Window* window = Sys_GameWindow();
    return window != nullptr ? SDL_GL_CreateContext(window) : nullptr;
}

bool Sys_GL_MakeCurrent(sysGLContext_t context) {
    SDL_Window* window = Sys_GameWindow();
    return window != nullptr && SDL_GL_MakeCurrent(window, context) == 0;
}

void Sys_GL_DestroyContext(sysGLContext_t context) {
    if (context != nullptr) {
        SDL_GL_DeleteContext(context);
    }
}

bool Sys_GL_IsContextCurrent(sysGLContext_t context) {
    SDL_Window* window = Sys_GameWindow();
    return window != nullptr && context != nullptr && SDL_GL_GetCurrentWindow() == window &&
           SDL_GL_GetCurrentContext() == context;
}

bool Sys_GL_SwapWindow() {
    SDL_Window* window = Sys_GameWindow();
    if (window == nullptr) {
        return false;
    }
    SDL_GL_SwapWindow(window);
    return true;
}

bool Sys_GL_SetSwapInterval(int interval) {
    return SDL_GL_SetSwapInterval(interval) == 0;
}

bool Sys_GL_GetSwapInterval(int* interval) {
    if (interval == nullptr) {
        return false;
    }
    *interval = SDL_GL_GetSwapInterval();
    return true;
}

bool Sys_GL_GetAttribute(int index, int* value) {
    static const SDL_GLattr attributes[] = {
        SDL_GL_CONTEXT_MAJOR_VERSION,
        SDL_GL_CONTEXT_MINOR_VERSION,
        SDL_GL_CONTEXT_PROFILE_MASK,
        SDL_GL_CONTEXT_FLAGS,
        SDL_GL_MULTISAMPLEBUFFERS,
        SDL_GL_MULTISAMPLESAMPLES,
        SDL_GL_DEPTH_SIZE,
        SDL_GL_STENCIL_SIZE,
    };
    if (value == nullptr || index < 0 ||
        index >= static_cast<int>(sizeof(attributes) / sizeof(attributes[0]))) {
        return false;
    }
    int result = 0;
    if (SDL_GL_GetAttribute(attributes[index], &result) != 0) {
        return false;
    }
    if (index == 2) {
        switch (result) {
        case SDL_GL_CONTEXT_PROFILE_CORE:
            result = 1;
            break;
        case SDL_GL_CONTEXT_PROFILE_COMPATIBILITY:
            result = 2;
            break;
        case SDL_GL_CONTEXT_PROFILE_ES:
            result = 3;
            break;
        default:
            result = 0;
            break;
        }
    }
    *value = result;
    return true;
}

void* Sys_GL_GetProcAddress(const char* name) {
    return name != nullptr ? SDL_GL_GetProcAddress(name) : nullptr;
}

const char* Sys_GetVideoError() {
    return SDL_GetError();
}

bool Sys_Vulkan_GetInstanceExtensions(const char** names, int capacity, int* count) {
    if (count != nullptr) {
        *count = 0;
    }
    SDL_Window* window = Sys_GameWindow();
    unsigned int available = 0;
    if (!SDL_Vulkan_GetInstanceExtensions(window, &available, nullptr)) {
        Warn("SDL3: SDL_Vulkan_GetInstanceExtensions failed: %s", SDL_GetError());
        return false;
    }
    std::vector<const char*> all(available);
    if (available > 0 && !SDL_Vulkan_GetInstanceExtensions(window, &available, all.data())) {
        Warn("SDL3: SDL_Vulkan_GetInstanceExtensions failed: %s", SDL_GetError());
        return false;
    }
    if (count != nullptr) {
        *count = static_cast<int>(available);
    }
    if (names != nullptr && capacity > 0) {
        const unsigned int copied = available < static_cast<unsigned int>(capacity) ? available : capacity;
        for (unsigned int i = 0; i < copied; i++) {
            names[i] = all[i];
        }
    }
    return true;
}

bool Sys_Vulkan_CreateSurface(VkInstance instance, VkSurfaceKHR* surface) {
    if (surface != nullptr) {
        *surface = nullptr;
    }
    SDL_Window* window = Sys_GameWindow();
    if (window == nullptr || instance == nullptr || surface == nullptr) {
        return false;
    }
    if (Sys_GameWindowAPI() != WINDOW_API_VULKAN) {
        WarnText("SDL3: CreateVulkanSurface on a window not created for Vulkan");
        return false;
    }
    if (!SDL_Vulkan_CreateSurface(window, instance, surface)) {
        *surface = nullptr;
        Warn("SDL3: SDL_Vulkan_CreateSurface failed: %s", SDL_GetError());
        return false;
    }
    return true;
}

void Sys_VisibleRectangle(int x, int y, int width, int height, int pixelWidth, int pixelHeight,
                          int32_t visible[4]) {
    visible[0] = 0;
    visible[1] = 0;
    visible[2] = pixelWidth;
    visible[3] = pixelHeight;
    if (width <= 0 || height <= 0 || pixelWidth <= 0 || pixelHeight <= 0) {
        return;
    }
    nuDisplaySource& source = Sys_Displays();
    uint32_t reference = Sys_SelectDisplay(false).display;
    if (r_screen.GetInteger() < 0 || reference == 0) {
        const uint32_t primary = source.GetPrimaryDisplay();
        if (primary != 0) {
            reference = primary;
        }
    }
    sysRect_t bounds;
    if (reference == 0 || !source.GetDisplayBounds(reference, bounds) || bounds.w <= 0 || bounds.h <= 0) {
        return;
    }
    const int64_t ix0 = x > bounds.x ? x : bounds.x;
    const int64_t iy0 = y > bounds.y ? y : bounds.y;
    const int64_t ix1 =
        std::min<int64_t>(static_cast<int64_t>(x) + width, static_cast<int64_t>(bounds.x) + bounds.w);
    const int64_t iy1 =
        std::min<int64_t>(static_cast<int64_t>(y) + height, static_cast<int64_t>(bounds.y) + bounds.h);
    if (ix1 <= ix0 || iy1 <= iy0) {
        return;
    }
    const double sx = static_cast<double>(pixelWidth) / width;
    const double sy = static_cast<double>(pixelHeight) / height;
    const int left = ClampInt(static_cast<int>(std::floor((ix0 - x) * sx)), 0, pixelWidth);
    const int top = ClampInt(static_cast<int>(std::floor((iy0 - y) * sy)), 0, pixelHeight);
    const int right = ClampInt(static_cast<int>(std::ceil((ix1 - x) * sx)), left, pixelWidth);
    const int bottom = ClampInt(static_cast<int>(std::ceil((iy1 - y) * sy)), top, pixelHeight);
    if (right > left && bottom > top) {
        visible[0] = left;
        visible[1] = top;
        visible[2] = right - left;
        visible[3] = bottom - top;
    }
}

bool Sys_GetWindowState(windowState_t* state) {
    SDL_Window* window = Sys_GameWindow();
    if (state == nullptr || window == nullptr) {
        return Fail("No SDL window or window-state output");
    }
    nuDisplaySource& source = Sys_Displays();
    windowState_t observed = {};
    observed.displayId = source.GetDisplayForWindow(window);
    std::vector<uint32_t> displays;
    observed.displayIndex = -1;
    if (source.GetDisplays(displays) && !displays.empty() && displays.size() <= 1024) {
        observed.displayIndex = Sys_DisplayIndex(displays, observed.displayId);
    }
    if (observed.displayId == 0 || observed.displayIndex == -1) {
        return Fail("The SDL window display is unavailable");
    }

    observed.flags = sdlVideo::WindowFlags(window);
    observed.fullscreen = (observed.flags & SYS_WINDOW_FULLSCREEN) != 0;
    sysDisplayMode_t exclusiveMode;
    const bool exclusive = sdlVideo::GetWindowFullscreenMode(window, exclusiveMode);
    observed.desktopFullscreen = observed.fullscreen && !exclusive;
    observed.borderless = (observed.flags & SYS_WINDOW_BORDERLESS) != 0;
    observed.hidden = (observed.flags & SYS_WINDOW_HIDDEN) != 0;
    observed.minimized = (observed.flags & SYS_WINDOW_MINIMIZED) != 0;
    observed.maximized = (observed.flags & SYS_WINDOW_MAXIMIZED) != 0;
    observed.inputFocus = (observed.flags & SYS_WINDOW_INPUT_FOCUS) != 0;

    const bool wayland = Sys_VideoDriverKind() == SYS_VIDEO_DRIVER_WAYLAND;
    if (!wayland) {
        SDL_GetWindowPosition(window, &observed.x, &observed.y);
        observed.positionValid = true;
    }
    SDL_GetWindowSize(window, &observed.width, &observed.height);
    SDL_GetWindowSizeInPixels(window, &observed.pixelWidth, &observed.pixelHeight);
    if (observed.width <= 0 || observed.height <= 0 || observed.pixelWidth <= 0 ||
        observed.pixelHeight <= 0) {
        return Fail("The SDL window dimensions are unavailable or invalid");
    }
    observed.displayScale = sdlVideo::WindowDisplayScale(window);
    if (!std::isfinite(observed.displayScale) || !(observed.displayScale > 0.0f)) {
        return Fail("The SDL window display scale is invalid");
    }
    observed.pixelRatioX = static_cast<float>(observed.pixelWidth) / static_cast<float>(observed.width);
    observed.pixelRatioY = static_cast<float>(observed.pixelHeight) / static_cast<float>(observed.height);

    sysDisplayMode_t mode;
    bool haveMode = false;
    if (wayland && observed.fullscreen && exclusive &&
        (exclusiveMode.displayId == 0 || exclusiveMode.displayId == observed.displayId)) {
        mode = exclusiveMode;
        haveMode = true;
    } else {
        haveMode = source.GetCurrentDisplayMode(observed.displayId, mode);
    }
    int modePixelWidth = 0;
    int modePixelHeight = 0;
    if (haveMode && Sys_ModePixelSize(&mode, modePixelWidth, modePixelHeight)) {
        observed.modePixelWidth = modePixelWidth;
        observed.modePixelHeight = modePixelHeight;
        if (std::isfinite(mode.refreshRate) && mode.refreshRate >= 0.0f) {
            observed.modeValid = true;
            observed.modeWidth = mode.w;
            observed.modeHeight = mode.h;
            observed.modeRefreshRate = mode.refreshRate;
            observed.modePixelDensity = mode.pixelDensity;
        }
    }

    int32_t visible[4] = {0, 0, observed.pixelWidth, observed.pixelHeight};
    if (observed.positionValid) {
        Sys_VisibleRectangle(observed.x, observed.y, observed.width, observed.height, observed.pixelWidth,
                             observed.pixelHeight, visible);
    }
    observed.visibleX = visible[0];
    observed.visibleY = visible[1];
    observed.visibleWidth = visible[2];
    observed.visibleHeight = visible[3];
    *state = observed;
    return true;
}

bool Sys_RetainVideo() {
    if (!sdlVideo::VideoWasInit()) {
        return Fail("Cannot retain an inactive SDL video system");
    }
    return sdlVideo::InitVideo();
}

void Sys_ReleaseVideo() {
    sdlVideo::QuitVideo();
}
