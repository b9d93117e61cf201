// The engine core's service objects and version texts, made by static initialization so that
// every global pointer to a service is valid before the first line of start-up runs. They
// are destroyed at exit in the reverse order of construction; the orderly shutdown of the
// services is the common object's.

#include "engine/common/StaticGlobals.h"

#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "engine/CmdSystem.h"

namespace {

const char ENGINE_VERSION[] = "Kelvanor 0.15.0";
const char BUILD_PLATFORM[] = "win-x64";

struct versionTexts_t {
    char shortVersion[256];
    char longVersion[256];
    versionTexts_t() {
        nuStr::snPrintf(shortVersion, sizeof(shortVersion), "%s", ENGINE_VERSION);
        nuStr::snPrintf(longVersion, sizeof(longVersion), "%s (%s, %s %s)", ENGINE_VERSION, BUILD_PLATFORM,
                        __DATE__, __TIME__);
    }
};

const versionTexts_t versionTexts;

} // namespace

nuCommonLocal commonLocal;
nuCmdSystemLocal cmdSystemLocal;

namespace {

// The library's host pointers and the command-system pointer name the client's objects
// unless the program (or a test host) installed others first.
struct bindServices_t {
    bindServices_t() {
        if (nuLib::hostCommon == nullptr) {
            nuLib::hostCommon = &commonLocal;
        }
        if (cmdSystem == nullptr) {
            cmdSystem = &cmdSystemLocal;
        }
    }
};

const bindServices_t bindServices;

} // namespace

const char* Common_ShortVersion() {
    return versionTexts.shortVersion;
}

const char* Common_LongVersion() {
    return versionTexts.longVersion;
}
