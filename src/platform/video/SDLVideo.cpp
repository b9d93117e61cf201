// SDL3's video model over SDL2; see SDLVideo.h.

#include "platform/video/SDLVideo.h"

#include <SDL_syswm.h>
#include <pthread.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#endif

#include <cmath>

#include "platform/video/WindowServices.h"

namespace sdlVideo {

namespace {

pthread_t videoThread;
bool videoThreadKnown = false;

// The exclusive mode chosen for the game window (one window at a time).
struct fullscreenChoice_t {
    SDL_Window* window = nullptr;
    bool exclusive = false;
    sysDisplayMode_t mode = {};
};
fullscreenChoice_t choice;

// The SDL2 mode of the display that matches an SDL3-shaped one, so SDL2 gets its own
// record back (with its pixel format and driver data).
bool FindSDLMode(const sysDisplayMode_t& wanted, int displayIndex, SDL_DisplayMode& found) {
    const int count = SDL_GetNumDisplayModes(displayIndex);
    for (int i = 0; i < count; i++) {
        SDL_DisplayMode mode;
        if (SDL_GetDisplayMode(displayIndex, i, &mode) != 0) {
            continue;
        }
        if (mode.w == wanted.w && mode.h == wanted.h &&
            std::fabs(static_cast<float>(mode.refresh_rate) - wanted.refreshRate) < 0.5f) {
            found = mode;
            return true;
        }
    }
    return false;
}

sysOrientation_t OrientationFromSDL(SDL_DisplayOrientation orientation) {
    switch (orientation) {
    case SDL_ORIENTATION_LANDSCAPE:
        return SYS_ORIENTATION_LANDSCAPE;
    case SDL_ORIENTATION_LANDSCAPE_FLIPPED:
        return SYS_ORIENTATION_LANDSCAPE_FLIPPED;
    case SDL_ORIENTATION_PORTRAIT:
        return SYS_ORIENTATION_PORTRAIT;
    case SDL_ORIENTATION_PORTRAIT_FLIPPED:
        return SYS_ORIENTATION_PORTRAIT_FLIPPED;
    default:
        return SYS_ORIENTATION_UNKNOWN;
    }
}

class SDLDisplaySource final : public nuDisplaySource {
public:
    bool GetDisplays(std::vector<uint32_t>& displays) override {
        displays.clear();
        const int count = SDL_GetNumVideoDisplays();
        if (count < 0) {
            return false;
        }
        for (int i = 0; i < count; i++) {
            displays.push_back(IdFromIndex(i));
        }
        return true;
    }

    // SDL2 lists the primary display first.
    uint32_t GetPrimaryDisplay() override { return SDL_GetNumVideoDisplays() > 0 ? IdFromIndex(0) : 0; }

    uint32_t GetDisplayForWindow(SDL_Window* window) override {
        return window != nullptr ? IdFromIndex(SDL_GetWindowDisplayIndex(window)) : 0;
    }

    const char* GetDisplayName(uint32_t display) override { return SDL_GetDisplayName(IndexFromId(display)); }

    bool GetDisplayBounds(uint32_t display, sysRect_t& bounds) override {
        SDL_Rect rect;
        if (SDL_GetDisplayBounds(IndexFromId(display), &rect) != 0) {
            return false;
        }
        bounds = {rect.x, rect.y, rect.w, rect.h};
        return true;
    }

    bool GetDisplayUsableBounds(uint32_t display, sysRect_t& bounds) override {
        SDL_Rect rect;
        if (SDL_GetDisplayUsableBounds(IndexFromId(display), &rect) != 0) {
            return false;
        }
        bounds = {rect.x, rect.y, rect.w, rect.h};
        return true;
    }

    // SDL2 has no per-display content scale: desktops run unscaled.
    float GetDisplayContentScale(uint32_t display) override {
        return IndexFromId(display) >= 0 && IndexFromId(display) < SDL_GetNumVideoDisplays() ? 1.0f : 0.0f;
    }

    // SDL2 knows no natural orientation; a desktop's is the shape of its desktop mode.
    sysOrientation_t GetNaturalDisplayOrientation(uint32_t display) override {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(IndexFromId(display), &mode) != 0) {
            return SYS_ORIENTATION_UNKNOWN;
        }
        return mode.w >= mode.h ? SYS_ORIENTATION_LANDSCAPE : SYS_ORIENTATION_PORTRAIT;
    }

    sysOrientation_t GetCurrentDisplayOrientation(uint32_t display) override {
        const sysOrientation_t current = OrientationFromSDL(SDL_GetDisplayOrientation(IndexFromId(display)));
        if (current != SYS_ORIENTATION_UNKNOWN) {
            return current;
        }
        SDL_DisplayMode mode;
        if (SDL_GetCurrentDisplayMode(IndexFromId(display), &mode) != 0) {
            return SYS_ORIENTATION_UNKNOWN;
        }
        return mode.w >= mode.h ? SYS_ORIENTATION_LANDSCAPE : SYS_ORIENTATION_PORTRAIT;
    }

    bool GetDesktopDisplayMode(uint32_t display, sysDisplayMode_t& mode) override {
        SDL_DisplayMode sdlMode;
        const int index = IndexFromId(display);
        if (SDL_GetDesktopDisplayMode(index, &sdlMode) != 0) {
            return false;
        }
        mode = ModeFromSDL(sdlMode, index);
        return true;
    }

    bool GetCurrentDisplayMode(uint32_t display, sysDisplayMode_t& mode) override {
        SDL_DisplayMode sdlMode;
        const int index = IndexFromId(display);
        if (SDL_GetCurrentDisplayMode(index, &sdlMode) != 0) {
            return false;
        }
        mode = ModeFromSDL(sdlMode, index);
        return true;
    }

    bool GetFullscreenDisplayModes(uint32_t display, std::vector<sysDisplayMode_t>& modes) override {
        modes.clear();
        const int index = IndexFromId(display);
        const int count = SDL_GetNumDisplayModes(index);
        if (count < 0) {
            return false;
        }
        for (int i = 0; i < count; i++) {
            SDL_DisplayMode sdlMode;
            if (SDL_GetDisplayMode(index, i, &sdlMode) == 0) {
                modes.push_back(ModeFromSDL(sdlMode, index));
            }
        }
        return true;
    }
};

SDLDisplaySource sdlDisplays;

} // namespace

bool InitVideo() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        return false;
    }
    videoThread = pthread_self();
    videoThreadKnown = true;
    return true;
}

void QuitVideo() {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool VideoWasInit() {
    return (SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO) != 0;
}

uint64_t WindowFlags(SDL_Window* window) {
    if (window == nullptr) {
        return 0;
    }
    const Uint32 flags = SDL_GetWindowFlags(window);
    // The low bits mean the same in both; SDL2's "shown" and the desktop-fullscreen bit have
    // no SDL3 counterpart, and the upper flags moved.
    uint64_t result = flags & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN |
                               SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE | SDL_WINDOW_MINIMIZED |
                               SDL_WINDOW_MAXIMIZED | SDL_WINDOW_MOUSE_GRABBED | SDL_WINDOW_INPUT_FOCUS |
                               SDL_WINDOW_MOUSE_FOCUS | SDL_WINDOW_FOREIGN | SDL_WINDOW_ALLOW_HIGHDPI |
                               SDL_WINDOW_MOUSE_CAPTURE | SDL_WINDOW_UTILITY | SDL_WINDOW_TOOLTIP |
                               SDL_WINDOW_POPUP_MENU | SDL_WINDOW_KEYBOARD_GRABBED | SDL_WINDOW_VULKAN);
    if ((flags & SDL_WINDOW_ALWAYS_ON_TOP) != 0) {
        result |= SYS_WINDOW_ALWAYS_ON_TOP;
    }
    return result;
}

bool SetWindowFullscreenMode(SDL_Window* window, const sysDisplayMode_t* mode) {
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    if (choice.window != window) {
        choice = fullscreenChoice_t{};
        choice.window = window;
    }
    if (mode == nullptr) {
        choice.exclusive = false;
    } else {
        int index = IndexFromId(mode->displayId);
        if (index < 0) {
            index = SDL_GetWindowDisplayIndex(window);
        }
        SDL_DisplayMode sdlMode;
        if (!FindSDLMode(*mode, index, sdlMode)) {
            SDL_SetError("The display has no %dx%d mode at %.2f Hz", mode->w, mode->h,
                         static_cast<double>(mode->refreshRate));
            return false;
        }
        if (SDL_SetWindowDisplayMode(window, &sdlMode) != 0) {
            return false;
        }
        choice.exclusive = true;
        choice.mode = ModeFromSDL(sdlMode, index);
    }
    // SDL2 picks the kind of fullscreen when entering it: switch a fullscreen window over.
    const Uint32 flags = SDL_GetWindowFlags(window);
    if ((flags & SDL_WINDOW_FULLSCREEN) != 0) {
        const Uint32 wanted = choice.exclusive ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
        if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != wanted &&
            SDL_SetWindowFullscreen(window, wanted) != 0) {
            return false;
        }
    }
    return true;
}

bool GetWindowFullscreenMode(SDL_Window* window, sysDisplayMode_t& mode) {
    if (window == nullptr) {
        return false;
    }
    const Uint32 flags = SDL_GetWindowFlags(window);
    if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN) {
        SDL_DisplayMode sdlMode;
        if (SDL_GetWindowDisplayMode(window, &sdlMode) == 0) {
            mode = ModeFromSDL(sdlMode, SDL_GetWindowDisplayIndex(window));
            return true;
        }
    }
    if ((flags & SDL_WINDOW_FULLSCREEN) == 0 && choice.window == window && choice.exclusive) {
        mode = choice.mode;
        return true;
    }
    return false;
}

bool SetWindowFullscreen(SDL_Window* window, bool fullscreen) {
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    Uint32 wanted = 0;
    if (fullscreen) {
        const bool exclusive = choice.window == window && choice.exclusive;
        wanted = exclusive ? SDL_WINDOW_FULLSCREEN : SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    return SDL_SetWindowFullscreen(window, wanted) == 0;
}

bool SyncWindow(SDL_Window* window) {
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    // SDL2 applies window changes as it makes them (its X11 calls wait for the server);
    // pumping lets the resulting events update the window's flags and geometry.
    SDL_PumpEvents();
    return true;
}

void ForgetWindow(SDL_Window* window) {
    if (choice.window == window) {
        choice = fullscreenChoice_t{};
    }
}

bool SetWindowPosition(SDL_Window* window, int x, int y) {
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    SDL_SetWindowPosition(window, x, y);
    return true;
}

bool SetWindowSize(SDL_Window* window, int w, int h) {
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    if (w <= 0 || h <= 0) {
        SDL_SetError("Parameter '%s' is invalid", w <= 0 ? "w" : "h");
        return false;
    }
    SDL_SetWindowSize(window, w, h);
    return true;
}

bool SetWindowBordered(SDL_Window* window, bool bordered) {
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    SDL_SetWindowBordered(window, bordered ? SDL_TRUE : SDL_FALSE);
    return true;
}

bool ShowWindow(SDL_Window* window) {
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    SDL_ShowWindow(window);
    return true;
}

bool HideWindow(SDL_Window* window) {
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    SDL_HideWindow(window);
    return true;
}

bool RestoreWindow(SDL_Window* window) {
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    SDL_RestoreWindow(window);
    return true;
}

bool MaximizeWindow(SDL_Window* window) {
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    SDL_MaximizeWindow(window);
    return true;
}

bool GetWindowBordersSize(SDL_Window* window, int& top, int& left, int& bottom, int& right) {
    top = left = bottom = right = 0;
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) {
        top = left = bottom = right = 0;
        return false;
    }
    return true;
}

bool SetWindowAspectRatio(SDL_Window* window, float minAspect, float maxAspect) {
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    if (!std::isfinite(minAspect) || !std::isfinite(maxAspect) || minAspect < 0.0f || maxAspect < 0.0f) {
        SDL_SetError("Parameter 'aspect' is invalid");
        return false;
    }
    const bool unlock = minAspect == 0.0f && maxAspect == 0.0f;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) {
        return false;
    }
#if defined(SDL_VIDEO_DRIVER_X11)
    // SDL2 has no aspect constraint of its own. On X11 the constraint is the aspect range of
    // the window's normal hints, which the window manager applies to the user's resizing
    // (SDL2 edits the other hint fields and keeps these). Ratios are kept to 1/10000.
    if (info.subsystem == SDL_SYSWM_X11) {
        XSizeHints* hints = XAllocSizeHints();
        if (hints == nullptr) {
            SDL_OutOfMemory();
            return false;
        }
        long supplied = 0;
        if (XGetWMNormalHints(info.info.x11.display, info.info.x11.window, hints, &supplied) == 0) {
            hints->flags = 0;
        }
        if (unlock) {
            hints->flags &= ~PAspect;
        } else {
            constexpr double scale = 10000.0;
            hints->flags |= PAspect;
            hints->min_aspect.x = static_cast<int>(std::lround(minAspect * scale));
            hints->min_aspect.y = static_cast<int>(scale);
            if (maxAspect > 0.0f) {
                hints->max_aspect.x = static_cast<int>(std::lround(std::fmin(maxAspect, 200000.0f) * scale));
                hints->max_aspect.y = static_cast<int>(scale);
            } else {
                hints->max_aspect.x = 0x7fffffff;
                hints->max_aspect.y = 1;
            }
        }
        XSetWMNormalHints(info.info.x11.display, info.info.x11.window, hints);
        XFree(hints);
        XFlush(info.info.x11.display);
        return true;
    }
#endif
    if (unlock) {
        return true; // nothing was locked
    }
    SDL_SetError("The %s video driver cannot constrain a window's aspect ratio", SDL_GetCurrentVideoDriver());
    return false;
}

bool GetWindowSafeArea(SDL_Window* window, sysRect_t& area) {
    area = {0, 0, 0, 0};
    if (window == nullptr) {
        SDL_SetError("Invalid window");
        return false;
    }
    // SDL2 knows no safe area; on a desktop all of the window is safe, as SDL3 reports it.
    int w = 0;
    int h = 0;
    SDL_GetWindowSize(window, &w, &h);
    area = {0, 0, w, h};
    return true;
}

bool ShiftHeld() {
    return (SDL_GetModState() & KMOD_SHIFT) != 0;
}

void GetNativeHandles(SDL_Window* window, void*& nativeWindow, void*& nativeDevice) {
    nativeWindow = nullptr;
    nativeDevice = nullptr;
    if (window == nullptr) {
        return;
    }
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info)) {
        return;
    }
    switch (info.subsystem) {
#if defined(SDL_VIDEO_DRIVER_X11)
    case SDL_SYSWM_X11:
        nativeWindow = reinterpret_cast<void*>(static_cast<uintptr_t>(info.info.x11.window));
        nativeDevice = info.info.x11.display;
        break;
#endif
#if defined(SDL_VIDEO_DRIVER_WAYLAND)
    case SDL_SYSWM_WAYLAND:
        nativeWindow = info.info.wl.surface;
        nativeDevice = info.info.wl.display;
        break;
#endif
    default:
        break;
    }
}

float WindowPixelDensity(SDL_Window* window) {
    if (window == nullptr) {
        return 0.0f;
    }
    int w = 0;
    int h = 0;
    int pw = 0;
    int ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GetWindowSizeInPixels(window, &pw, &ph);
    if (w <= 0 || pw <= 0) {
        return 0.0f;
    }
    return static_cast<float>(pw) / static_cast<float>(w);
}

float WindowDisplayScale(SDL_Window* window) {
    // Without content scales in SDL2, the display scale is the pixel density.
    return WindowPixelDensity(window);
}

int WindowPosCenteredDisplay(uint32_t display) {
    const int index = IndexFromId(display);
    return static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(index >= 0 ? index : 0));
}

bool IsMainThread() {
    return videoThreadKnown && pthread_equal(videoThread, pthread_self()) != 0;
}

sysDisplayMode_t ModeFromSDL(const SDL_DisplayMode& mode, int displayIndex) {
    sysDisplayMode_t result = {};
    result.displayId = IdFromIndex(displayIndex);
    result.w = mode.w;
    result.h = mode.h;
    result.pixelDensity = 1.0f;
    result.refreshRate = static_cast<float>(mode.refresh_rate);
    // SDL2 rounds the rate to whole hertz and keeps no fraction.
    result.refreshNumerator = 0;
    result.refreshDenominator = 0;
    return result;
}

nuDisplaySource& SDLDisplays() {
    return sdlDisplays;
}

} // namespace sdlVideo

namespace {
nuDisplaySource* displaySource = nullptr;
}

nuDisplaySource& Sys_Displays() {
    return displaySource != nullptr ? *displaySource : sdlVideo::SDLDisplays();
}

nuDisplaySource* Sys_SetDisplaySource(nuDisplaySource* source) {
    nuDisplaySource* previous = displaySource;
    displaySource = source;
    return previous;
}

void Sys_SetVideoError(const char* text) {
    SDL_SetError("%s", text != nullptr ? text : "");
}
