// The client program: the engine's objects become the library's hosts, then the platform's
// entry starts the engine and runs frames for the life of the process.

#include "engine/common/ClientEngine.h"
#include "platform/system/Main.h"

int main(int argc, char** argv) {
    Com_InstallClientEngine();
    return Sys_Main(argc, argv, Sys_PlatformEntryServices());
}
