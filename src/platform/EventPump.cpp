// The lifecycle event watch and the pump state it shares with the window code.

#include "platform/EventPump.h"

#include <SDL.h>

sysPumpState_t sysPump;

namespace {

SDL_atomic_t lifecycleFlags;

// May run on any thread, inside SDL: it only records what happened for the pump.
int Sys_LifecycleEventWatch(void*, SDL_Event* event) {
    if (event == nullptr) {
        return 1;
    }
    switch (event->type) {
    case SDL_APP_LOWMEMORY:
        Sys_SetLifecycleFlags(SYS_LIFECYCLE_LOW_MEMORY);
        break;
    case SDL_APP_WILLENTERFOREGROUND:
    case SDL_APP_DIDENTERFOREGROUND:
        Sys_SetLifecycleFlags(SYS_LIFECYCLE_FOREGROUND);
        break;
    case SDL_APP_TERMINATING:
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
        Sys_SetLifecycleFlags(SYS_LIFECYCLE_BACKGROUND);
        break;
    default:
        break;
    }
    return 1;
}

} // namespace

void Sys_SetLifecycleFlags(int bits) {
    for (;;) {
        const int old = SDL_AtomicGet(&lifecycleFlags);
        if ((old & bits) == bits || SDL_AtomicCAS(&lifecycleFlags, old, old | bits)) {
            return;
        }
    }
}

int Sys_GetLifecycleFlags() {
    return SDL_AtomicGet(&lifecycleFlags);
}

void Sys_ClearLifecycleFlags() {
    SDL_AtomicSet(&lifecycleFlags, 0);
}

bool Sys_InstallLifecycleWatch() {
    // SDL2's SDL_AddEventWatch cannot fail.
    SDL_AddEventWatch(Sys_LifecycleEventWatch, nullptr);
    return true;
}

void Sys_RemoveLifecycleWatch() {
    SDL_DelEventWatch(Sys_LifecycleEventWatch, nullptr);
}
