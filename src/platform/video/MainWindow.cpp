// The main-window operations and the start-up busy cursor, over the game window of Video.h.

#include "platform/video/MainWindow.h"

#include "platform/input/EventPump.h"
#include "platform/video/SDLVideo.h"
#include "platform/video/Video.h"

namespace {

struct busyCursor_t {
    bool wanted = false;
    SDL_Cursor* wait = nullptr;
    SDL_Cursor* previous = nullptr;
};
busyCursor_t busyCursor;

// The game window when the caller may touch it.
SDL_Window* OwnedWindow() {
    return sdlVideo::IsMainThread() ? Sys_GameWindow() : nullptr;
}

} // namespace

void Sys_ShowMainWindow(bool show) {
    SDL_Window* window = OwnedWindow();
    if (window == nullptr) {
        return;
    }
    if (show) {
        sdlVideo::ShowWindow(window);
    } else {
        sdlVideo::HideWindow(window);
    }
}

bool Sys_IsMainWindowVisible() {
    SDL_Window* window = OwnedWindow();
    return window != nullptr && (sdlVideo::WindowFlags(window) & SYS_WINDOW_HIDDEN) == 0;
}

bool Sys_IsAppInForeground() {
    SDL_Window* window = OwnedWindow();
    if (window == nullptr || !sysPump.appActive) {
        return false;
    }
    const uint64_t flags = sdlVideo::WindowFlags(window);
    return (flags & SYS_WINDOW_HIDDEN) == 0 && (flags & SYS_WINDOW_INPUT_FOCUS) != 0;
}

void Sys_FocusGameWindow() {
    SDL_Window* window = OwnedWindow();
    if (window == nullptr ||
        (sdlVideo::WindowFlags(window) & (SYS_WINDOW_HIDDEN | SYS_WINDOW_MINIMIZED)) != 0) {
        return;
    }
    // A request: the window manager has the last word on focus.
    SDL_RaiseWindow(window);
}

void Sys_BeginStartupBusyCursor() {
    busyCursor.wanted = true;
    Sys_ShowPendingBusyCursor();
}

void Sys_EndStartupBusyCursor() {
    busyCursor.wanted = false;
    if (busyCursor.wait == nullptr || !sdlVideo::IsMainThread()) {
        return;
    }
    // Someone who set a cursor of their own since keeps it.
    if (SDL_GetCursor() == busyCursor.wait) {
        SDL_SetCursor(busyCursor.previous != nullptr ? busyCursor.previous : SDL_GetDefaultCursor());
    }
    SDL_FreeCursor(busyCursor.wait);
    busyCursor.wait = nullptr;
    busyCursor.previous = nullptr;
}

void Sys_ShowPendingBusyCursor() {
    if (!busyCursor.wanted || busyCursor.wait != nullptr || !sdlVideo::VideoWasInit() ||
        !sdlVideo::IsMainThread()) {
        return;
    }
    // As on Windows, a cursor that cannot be made is no reason to stop start-up.
    busyCursor.wait = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_WAIT);
    if (busyCursor.wait == nullptr) {
        return;
    }
    busyCursor.previous = SDL_GetCursor();
    SDL_SetCursor(busyCursor.wait);
}

void Sys_DropBusyCursor() {
    // SDL frees every cursor when video goes down; the request stays for the next bring-up.
    if (busyCursor.wait != nullptr && sdlVideo::IsMainThread()) {
        SDL_FreeCursor(busyCursor.wait);
    }
    busyCursor.wait = nullptr;
    busyCursor.previous = nullptr;
}

bool Sys_BusyCursorShown() {
    return busyCursor.wait != nullptr;
}
