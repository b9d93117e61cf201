#pragma once
// The strict window transition that the in-game settings use to change the display in
// place (window services entry 27). Unlike the tolerant path it checks a complete request
// first, stops at the first step that fails, and then observes the window again and
// refuses the result unless every observed property matches the request. Main thread only.

#include "platform/video/WindowServices.h"

// On failure the error buffer receives one text naming the step or property that failed;
// on success its first byte is set to 0 and state receives the observed window.
bool Sys_ApplyWindowTransition(const windowTransition_t* request, windowState_t* state, char* error,
                               int errorSize);
