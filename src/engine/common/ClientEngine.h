#pragma once
// The client program's wiring: the engine core's common object, command system and
// console-variable system become the library's hosts, and the common object's engine hooks
// drive the bring-up table, the frame loop and the asynchronous tick.

// Installs the hosts and the hooks; the client's main calls it before the platform's entry.
void Com_InstallClientEngine();
