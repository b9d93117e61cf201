#pragma once
// Displays: which display the r_screen setting and the window select, the desktop size
// cache, the display list and fullscreen modes for the console, and the names of display
// events and orientations. Main thread only.

#include <cstdint>

#include "engine/CVar.h"
#include "platform/video/DisplaySource.h"

class nuCmdArgs;

// 0 or above: an index into the display list; below 0: automatic.
extern nuCVar r_screen;

// A display and its index in the display list; (0, -1) for none.
struct sysDisplaySelection_t {
    uint32_t display;
    int32_t index;
};

// The display that r_screen names, or the window's, the primary or the first display.
sysDisplaySelection_t Sys_SelectDisplay(bool withMessages);
// The selected display when r_screen names one, else the primary display, else the
// selected one.
uint32_t Sys_PreferredDisplay();
// The display's position in the list, -1 for 0 or a display not in the list.
int Sys_DisplayIndex(const std::vector<uint32_t>& displays, uint32_t display);
// Takes the desktop size of the selected display into the cache of Sys_GetDesktopSize.
void Sys_RefreshDesktopSize();
// The display list on the console.
void Sys_PrintDisplays();
// The mode's text ("unavailable" for none) in a buffer of at least size bytes.
constexpr int SYS_MODE_DESCRIPTION = 96;
void Sys_DescribeDisplayMode(const sysDisplayMode_t* mode, char* buffer, int size);

// Display events, in the order of SDL3's event types.
enum sysDisplayEvent_t : int32_t {
    SYS_DISPLAY_ORIENTATION,
    SYS_DISPLAY_ADDED,
    SYS_DISPLAY_REMOVED,
    SYS_DISPLAY_MOVED,
    SYS_DISPLAY_DESKTOP_MODE_CHANGED,
    SYS_DISPLAY_CURRENT_MODE_CHANGED,
    SYS_DISPLAY_CONTENT_SCALE_CHANGED,
    SYS_DISPLAY_USABLE_BOUNDS_CHANGED,
};
const char* Sys_DisplayEventName(int event);
const char* Sys_OrientationName(int orientation);

// Display changes seen since start-up; the event pump counts them.
uint32_t Sys_GetDisplayChangeCount();
void Sys_CountDisplayChange();

// The console commands "listDisplays" and "listDisplayModes" [index].
void Sys_ListDisplays_f(const nuCmdArgs& args);
void Sys_ListDisplayModes_f(const nuCmdArgs& args);
