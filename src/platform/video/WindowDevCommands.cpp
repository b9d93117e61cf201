// The window development commands. Each prints what it did, or why it refused, and a
// refusal leaves the window as it was.

#include "platform/video/WindowDevCommands.h"

#include <cstring>

#include "corelib/CmdArgs.h"
#include "corelib/Lib.h"
#include "platform/video/SDLVideo.h"
#include "platform/video/Video.h"

void Sys_WindowMinimizeTest_f(const nuCmdArgs&) {
    SDL_Window* window = Sys_GameWindow();
    if (window == nullptr) {
        nuLib::Printf("windowMinimizeTest: no game window\n");
        return;
    }
    // SDL2's minimize reports no failure; the window manager decides.
    SDL_MinimizeWindow(window);
    sdlVideo::SyncWindow(window);
    const bool minimized = (sdlVideo::WindowFlags(window) & SYS_WINDOW_MINIMIZED) != 0;
    nuLib::Printf("windowMinimizeTest: minimized=%d shown=%d\n", minimized ? 1 : 0,
                  Sys_WindowIsShown() ? 1 : 0);
}

void Sys_WindowFocusTest_f(const nuCmdArgs& args) {
    SDL_Window* window = Sys_GameWindow();
    const bool report = args.Argc() == 2 && std::strcmp(args.Argv(1), "report") == 0;
    if (window == nullptr || (args.Argc() > 1 && !report)) {
        nuLib::Printf("windowFocusTest: requires an existing visible windowed game window\n");
        return;
    }
    if ((sdlVideo::WindowFlags(window) &
         (SYS_WINDOW_FULLSCREEN | SYS_WINDOW_HIDDEN | SYS_WINDOW_MINIMIZED)) != 0) {
        nuLib::Printf("windowFocusTest: hidden, minimized or fullscreen window refused\n");
        return;
    }
    nuLib::Printf("windowFocusTest: nativeWindow=%p\n", Sys_CachedNativeWindow());
    if (report) {
        return;
    }
    // SDL2's raise reports no failure, so the request always counts as accepted.
    SDL_RaiseWindow(window);
    const bool focused = (sdlVideo::WindowFlags(window) & SYS_WINDOW_INPUT_FOCUS) != 0;
    nuLib::Printf("windowFocusTest: requestAccepted=%d focused=%d\n", 1, focused ? 1 : 0);
}

void Sys_TestLowMemoryNotice_f(const nuCmdArgs&) {
    SDL_Event event;
    std::memset(&event, 0, sizeof(event));
    event.type = SDL_APP_LOWMEMORY;
    event.common.timestamp = SDL_GetTicks();
    if (SDL_PushEvent(&event) == 1) {
        nuLib::Printf("testLowMemoryNotice: low-memory event pushed\n");
    } else {
        nuLib::Printf("testLowMemoryNotice: %s\n", SDL_GetError());
    }
}
