#pragma once
// STAND-IN, to be replaced by the engine core's own common object, cvar system and command
// system when they arrive: the least of each that lets the client program start, bring the
// engine up, run frames and quit. Nothing else may depend on this file.

// Points the library's host interfaces (and the command system's pointer) at the stand-in
// objects; the client's main calls it before the platform's entry.
void Com_InstallInterimEngine();
