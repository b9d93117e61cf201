#pragma once
// Where the window code learns about displays: the display list, each display's name,
// bounds, orientation and modes. SDL answers by default. The queries sit behind one
// interface so that tests can stage displays that a virtual X server cannot show (several
// monitors, refresh rates, displays without bounds).
//
// A display is named by a non-zero identifier; the list gives them in SDL's order and an
// index is a position in that list. Failed queries leave their reason in the video error
// text (Sys_GetVideoError).

#include <cstdint>
#include <vector>

struct SDL_Window;

struct sysRect_t {
    int32_t x;
    int32_t y;
    int32_t w;
    int32_t h;
};

// A display mode. Sizes are logical; the pixel size is the size times the pixel density.
// The refresh rate's numerator and denominator are 0 when the driver does not give them.
struct sysDisplayMode_t {
    uint32_t displayId;
    int32_t w;
    int32_t h;
    float pixelDensity;
    float refreshRate;
    int32_t refreshNumerator;
    int32_t refreshDenominator;
};

enum sysOrientation_t : int32_t {
    SYS_ORIENTATION_UNKNOWN = 0,
    SYS_ORIENTATION_LANDSCAPE = 1,
    SYS_ORIENTATION_LANDSCAPE_FLIPPED = 2,
    SYS_ORIENTATION_PORTRAIT = 3,
    SYS_ORIENTATION_PORTRAIT_FLIPPED = 4,
};

class nuDisplaySource {
public:
    virtual ~nuDisplaySource() = default;

    // The displays in order; false when they cannot be listed (an empty list answers true).
    virtual bool GetDisplays(std::vector<uint32_t>& displays) = 0;
    // 0 when there is none.
    virtual uint32_t GetPrimaryDisplay() = 0;
    // The display that holds most of the window; 0 without one.
    virtual uint32_t GetDisplayForWindow(SDL_Window* window) = 0;
    // Null when the display has no name.
    virtual const char* GetDisplayName(uint32_t display) = 0;
    virtual bool GetDisplayBounds(uint32_t display, sysRect_t& bounds) = 0;
    // The bounds less task bars and docks.
    virtual bool GetDisplayUsableBounds(uint32_t display, sysRect_t& bounds) = 0;
    // 0 when unknown.
    virtual float GetDisplayContentScale(uint32_t display) = 0;
    virtual sysOrientation_t GetNaturalDisplayOrientation(uint32_t display) = 0;
    virtual sysOrientation_t GetCurrentDisplayOrientation(uint32_t display) = 0;
    virtual bool GetDesktopDisplayMode(uint32_t display, sysDisplayMode_t& mode) = 0;
    virtual bool GetCurrentDisplayMode(uint32_t display, sysDisplayMode_t& mode) = 0;
    // The exclusive fullscreen modes, largest first; false when they cannot be listed.
    virtual bool GetFullscreenDisplayModes(uint32_t display, std::vector<sysDisplayMode_t>& modes) = 0;
};

// The source in use; SDL's unless a test installed another.
nuDisplaySource& Sys_Displays();
// Installs a source (null restores SDL's) and answers the previous one.
nuDisplaySource* Sys_SetDisplaySource(nuDisplaySource* source);
// Sets the video error text that Sys_GetVideoError reads.
void Sys_SetVideoError(const char* text);
