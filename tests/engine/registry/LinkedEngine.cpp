#include "LinkedEngine.h"

#include "engine/common/BringUp.h"
#include "engine/common/FrameLoop.h"
#include "engine/common/GameModule.h"

bool Registry_LinkEngineServices() {
    // Taking the objects' addresses is enough for the linker to keep their files.
    const void* objects[] = {&engineBringUp, &frameLoop, &gameModule};
    for (const void* object : objects) {
        if (object == nullptr) {
            return false;
        }
    }
    return true;
}
