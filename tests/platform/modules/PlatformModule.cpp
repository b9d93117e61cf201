// A stand-in module for the module-loading tests: one export that answers a value the
// test can recognise, and its own copy of the core library like every engine module.

#include "corelib/Defines.h"

extern "C" NU_EXPORT int PlatformModule_Answer() {
    return 4242;
}
