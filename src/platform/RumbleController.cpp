// The controller layer's rumble entry until the SDL controller layer arrives: no device
// can be open, so nothing is ever sent.

#include "platform/Rumble.h"

bool Sys_RumbleController(float, float, int) {
    return false;
}

void Sys_StopRumble() {}
