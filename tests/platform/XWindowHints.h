#pragma once
// Reads and clears the aspect range of an X11 window's size hints, the constraint a window
// manager applies to the user's resizing. Kept apart so that Xlib's macros stay out of the
// test sources.

struct aspectHints_t {
    bool set;
    int minX;
    int minY;
    int maxX;
    int maxY;
};

// display and window are the native handles of the window services (an X11 Display* and
// Window); false when the hints cannot be read.
bool ReadAspectHints(void* display, void* window, aspectHints_t& hints);
void ClearAspectHints(void* display, void* window);
