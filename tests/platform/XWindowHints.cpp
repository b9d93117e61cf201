// Xlib access for the aspect-lock tests.

#include "XWindowHints.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>

namespace {

Window AsWindow(void* window) {
    return static_cast<Window>(reinterpret_cast<uintptr_t>(window));
}

} // namespace

bool ReadAspectHints(void* display, void* window, aspectHints_t& hints) {
    hints = aspectHints_t{false, 0, 0, 0, 0};
    if (display == nullptr || window == nullptr) {
        return false;
    }
    XSizeHints* size = XAllocSizeHints();
    long supplied = 0;
    const bool read =
        XGetWMNormalHints(static_cast<Display*>(display), AsWindow(window), size, &supplied) != 0;
    if (read && (size->flags & PAspect) != 0) {
        hints = {true, size->min_aspect.x, size->min_aspect.y, size->max_aspect.x, size->max_aspect.y};
    }
    XFree(size);
    return read;
}

void ClearAspectHints(void* display, void* window) {
    XSizeHints* size = XAllocSizeHints();
    long supplied = 0;
    if (XGetWMNormalHints(static_cast<Display*>(display), AsWindow(window), size, &supplied) != 0) {
        size->flags &= ~PAspect;
        XSetWMNormalHints(static_cast<Display*>(display), AsWindow(window), size);
        XSync(static_cast<Display*>(display), False);
    }
    XFree(size);
}
