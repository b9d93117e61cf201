#pragma once
// The SDL video calls as the window code uses them. The window code is written against
// SDL3's model (opaque display identifiers, an exclusive fullscreen mode chosen apart from
// entering fullscreen, 64-bit window flags, window synchronization); this layer gives that
// model over the SDL2 that Debian packages. Only src/platform includes this header.

#include <SDL.h>

#include <cstdint>

#include "platform/video/DisplaySource.h"

namespace sdlVideo {

// SDL2 names displays by index: identifier = index + 1, so that 0 stays "none".
inline uint32_t IdFromIndex(int index) {
    return index >= 0 ? static_cast<uint32_t>(index) + 1u : 0u;
}
inline int IndexFromId(uint32_t display) {
    return display > 0 && display <= 0x7fffffffu ? static_cast<int>(display - 1u) : -1;
}

// SDL_InitSubSystem / SDL_QuitSubSystem of the video subsystem.
bool InitVideo();
void QuitVideo();
bool VideoWasInit();

// The window's flags with SDL3's bit values (SYS_WINDOW_*).
uint64_t WindowFlags(SDL_Window* window);

// The exclusive fullscreen mode chosen for the window, or desktop fullscreen (null).
// SetWindowFullscreenMode takes effect at once when the window is fullscreen already.
bool SetWindowFullscreenMode(SDL_Window* window, const sysDisplayMode_t* mode);
// True with the mode when an exclusive mode is chosen; false for desktop fullscreen.
bool GetWindowFullscreenMode(SDL_Window* window, sysDisplayMode_t& mode);
bool SetWindowFullscreen(SDL_Window* window, bool fullscreen);
// Lets pending window changes take effect.
bool SyncWindow(SDL_Window* window);
// Forgets what was chosen for a window that goes away.
void ForgetWindow(SDL_Window* window);

// SDL3's window calls that report failure; SDL2's versions return nothing, so these check
// what SDL3 would refuse (no window, an empty size) and otherwise answer true.
bool SetWindowPosition(SDL_Window* window, int x, int y);
bool SetWindowSize(SDL_Window* window, int w, int h);
bool SetWindowBordered(SDL_Window* window, bool bordered);
bool ShowWindow(SDL_Window* window);
bool HideWindow(SDL_Window* window);
bool RestoreWindow(SDL_Window* window);
bool MaximizeWindow(SDL_Window* window);
// The frame's extents around the client area; false when the window system gives none.
bool GetWindowBordersSize(SDL_Window* window, int& top, int& left, int& bottom, int& right);
// Locks resizing to aspect ratios between min and max (width / height); 0, 0 unlocks.
bool SetWindowAspectRatio(SDL_Window* window, float minAspect, float maxAspect);
// The part of the window, in logical units, that no notch or rounded corner covers.
bool GetWindowSafeArea(SDL_Window* window, sysRect_t& area);
// Whether either Shift key is held.
bool ShiftHeld();

// The window system's handles of the window, null when it has none.
void GetNativeHandles(SDL_Window* window, void*& nativeWindow, void*& nativeDevice);
// Pixel size over logical size; 0 when unknown.
float WindowPixelDensity(SDL_Window* window);
// The window's display scale (content scale times pixel density); 0 when unknown.
float WindowDisplayScale(SDL_Window* window);
// SDL_WINDOWPOS_CENTERED_DISPLAY for a display identifier.
int WindowPosCenteredDisplay(uint32_t display);
// Whether the calling thread is the one that brought video up.
bool IsMainThread();

// Converts an SDL2 mode of the display at this index.
sysDisplayMode_t ModeFromSDL(const SDL_DisplayMode& mode, int displayIndex);

// SDL's displays.
nuDisplaySource& SDLDisplays();

} // namespace sdlVideo
