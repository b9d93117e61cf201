// Display selection, the desktop size cache, and the display listings of the console.

#include "platform/video/Display.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "corelib/CmdArgs.h"
#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "platform/system/SystemInfo.h"
#include "platform/video/Video.h"
#include "platform/video/WindowServices.h"

nuCVar r_screen("r_screen", "-1", CVAR_RENDERER | CVAR_ARCHIVE | CVAR_INTEGER,
                "SDL3 display index to target (-1 = auto/current display)");

namespace {

uint32_t displayChangeCount = 0;

const char* NameOrUnnamed(const char* name) {
    return name != nullptr && name[0] != '\0' ? name : "<unnamed>";
}

} // namespace

int Sys_DisplayIndex(const std::vector<uint32_t>& displays, uint32_t display) {
    if (display == 0) {
        return -1;
    }
    for (size_t i = 0; i < displays.size(); i++) {
        if (displays[i] == display) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

sysDisplaySelection_t Sys_SelectDisplay(bool withMessages) {
    nuDisplaySource& source = Sys_Displays();
    const int screen = r_screen.GetInteger();
    SDL_Window* window = Sys_GameWindow();
    const uint32_t windowDisplay = window != nullptr ? source.GetDisplayForWindow(window) : 0;
    const uint32_t primary = source.GetPrimaryDisplay();
    std::vector<uint32_t> displays;
    if (!source.GetDisplays(displays) || displays.empty()) {
        if (withMessages) {
            nuLib::Printf("SDL3: could not enumerate displays; falling back to primary display.\n");
        }
        return {primary, -1};
    }
    const int count = static_cast<int>(displays.size());
    if (screen >= 0 && screen < count) {
        return {displays[screen], screen};
    }
    if (screen >= count) {
        const uint32_t fallback = primary != 0 ? primary : displays[0];
        const int index = Sys_DisplayIndex(displays, fallback);
        if (withMessages) {
            nuLib::Printf("SDL3: r_screen %d is out of range for %d display(s); using display %d.\n", screen,
                          count, index);
        }
        return {fallback, index};
    }
    if (windowDisplay != 0) {
        return {windowDisplay, Sys_DisplayIndex(displays, windowDisplay)};
    }
    if (primary != 0) {
        return {primary, Sys_DisplayIndex(displays, primary)};
    }
    return {displays[0], 0};
}

uint32_t Sys_PreferredDisplay() {
    const sysDisplaySelection_t selected = Sys_SelectDisplay(false);
    if (r_screen.GetInteger() >= 0 && selected.display != 0) {
        return selected.display;
    }
    const uint32_t primary = Sys_Displays().GetPrimaryDisplay();
    return primary != 0 ? primary : selected.display;
}

void Sys_RefreshDesktopSize() {
    nuDisplaySource& source = Sys_Displays();
    uint32_t display = Sys_SelectDisplay(false).display;
    if (display == 0) {
        display = source.GetPrimaryDisplay();
    }
    sysDisplayMode_t mode;
    if (display != 0 && source.GetDesktopDisplayMode(display, mode)) {
        Sys_SetDesktopSize(mode.w, mode.h);
    } else {
        Sys_SetDesktopSize(1920, 1080);
    }
}

void Sys_DescribeDisplayMode(const sysDisplayMode_t* mode, char* buffer, int size) {
    if (buffer == nullptr || size <= 0) {
        return;
    }
    if (mode == nullptr || mode->w <= 0 || mode->h <= 0) {
        std::snprintf(buffer, static_cast<size_t>(size), "unavailable");
        return;
    }
    if (mode->refreshNumerator > 0 && mode->refreshDenominator > 0) {
        std::snprintf(buffer, static_cast<size_t>(size), "%dx%d @ %.2f Hz (%d/%d) pd=%.2f", mode->w, mode->h,
                      static_cast<double>(mode->refreshRate), mode->refreshNumerator,
                      mode->refreshDenominator, static_cast<double>(mode->pixelDensity));
    } else {
        std::snprintf(buffer, static_cast<size_t>(size), "%dx%d @ %.2f Hz pd=%.2f", mode->w, mode->h,
                      static_cast<double>(mode->refreshRate), static_cast<double>(mode->pixelDensity));
    }
}

void Sys_PrintDisplays() {
    nuDisplaySource& source = Sys_Displays();
    std::vector<uint32_t> displays;
    if (!source.GetDisplays(displays) || displays.empty()) {
        nuLib::Printf("SDL3: no displays detected (%s)\n", Sys_GetVideoError());
        return;
    }
    const uint32_t primary = source.GetPrimaryDisplay();
    nuLib::Printf("SDL3: detected %d display(s):\n", static_cast<int>(displays.size()));
    for (size_t i = 0; i < displays.size(); i++) {
        const uint32_t display = displays[i];
        const char* name = NameOrUnnamed(source.GetDisplayName(display));
        const double contentScale = source.GetDisplayContentScale(display);
        const char* natural = Sys_OrientationName(source.GetNaturalDisplayOrientation(display));
        const char* current = Sys_OrientationName(source.GetCurrentDisplayOrientation(display));
        sysDisplayMode_t mode;
        char desktopText[SYS_MODE_DESCRIPTION];
        char currentText[SYS_MODE_DESCRIPTION];
        Sys_DescribeDisplayMode(source.GetDesktopDisplayMode(display, mode) ? &mode : nullptr, desktopText,
                                sizeof(desktopText));
        Sys_DescribeDisplayMode(source.GetCurrentDisplayMode(display, mode) ? &mode : nullptr, currentText,
                                sizeof(currentText));
        const char* marker = display == primary ? " *" : "";
        sysRect_t bounds;
        if (source.GetDisplayBounds(display, bounds)) {
            nuLib::Printf(
                "  [%d]%s %s (%dx%d @ %d,%d, contentScale %.2f, orientation %s/%s, desktop %s, current %s)\n",
                static_cast<int>(i), marker, name, bounds.w, bounds.h, bounds.x, bounds.y, contentScale,
                natural, current, desktopText, currentText);
        } else {
            nuLib::Printf(
                "  [%d]%s %s (bounds unavailable: %s, contentScale %.2f, orientation %s/%s, desktop %s, "
                "current %s)\n",
                static_cast<int>(i), marker, name, Sys_GetVideoError(), contentScale, natural, current,
                desktopText, currentText);
        }
    }
}

const char* Sys_DisplayEventName(int event) {
    switch (event) {
    case SYS_DISPLAY_ORIENTATION:
        return "orientation changed";
    case SYS_DISPLAY_ADDED:
        return "added";
    case SYS_DISPLAY_REMOVED:
        return "removed";
    case SYS_DISPLAY_MOVED:
        return "moved";
    case SYS_DISPLAY_DESKTOP_MODE_CHANGED:
        return "desktop mode changed";
    case SYS_DISPLAY_CURRENT_MODE_CHANGED:
        return "current mode changed";
    case SYS_DISPLAY_CONTENT_SCALE_CHANGED:
        return "content scale changed";
    case SYS_DISPLAY_USABLE_BOUNDS_CHANGED:
        return "usable bounds changed";
    default:
        return "state changed";
    }
}

const char* Sys_OrientationName(int orientation) {
    switch (orientation) {
    case SYS_ORIENTATION_LANDSCAPE:
        return "landscape";
    case SYS_ORIENTATION_LANDSCAPE_FLIPPED:
        return "landscape-flipped";
    case SYS_ORIENTATION_PORTRAIT:
        return "portrait";
    case SYS_ORIENTATION_PORTRAIT_FLIPPED:
        return "portrait-flipped";
    default:
        return "unknown";
    }
}

uint32_t Sys_GetDisplayChangeCount() {
    return displayChangeCount;
}

void Sys_CountDisplayChange() {
    displayChangeCount++;
}

void Sys_ListDisplays_f(const nuCmdArgs&) {
    Sys_PrintDisplays();
    const sysDisplaySelection_t selected = Sys_SelectDisplay(false);
    const char* name = selected.display != 0 ? Sys_Displays().GetDisplayName(selected.display) : nullptr;
    nuLib::Printf("SDL3: r_screen = %d, selected display = %d (%s)\n", r_screen.GetInteger(), selected.index,
                  NameOrUnnamed(name));
}

void Sys_ListDisplayModes_f(const nuCmdArgs& args) {
    nuDisplaySource& source = Sys_Displays();
    sysDisplaySelection_t selected = Sys_SelectDisplay(true);
    if (args.Argc() > 1 && nuStr::IsNumeric(args.Argv(1))) {
        const int requested = std::atoi(args.Argv(1));
        std::vector<uint32_t> displays;
        if (source.GetDisplays(displays) && requested >= 0 && requested < static_cast<int>(displays.size())) {
            selected = {displays[requested], requested};
        }
    }
    if (selected.display == 0) {
        selected = {source.GetPrimaryDisplay(), -1};
        if (selected.display == 0) {
            nuLib::Printf("SDL3: no valid display found for mode listing.\n");
            return;
        }
    }
    const char* name = NameOrUnnamed(source.GetDisplayName(selected.display));
    std::vector<sysDisplayMode_t> modes;
    if (!source.GetFullscreenDisplayModes(selected.display, modes) || modes.empty()) {
        nuLib::Printf("SDL3: no fullscreen modes reported for display %d (%s): %s\n", selected.index, name,
                      Sys_GetVideoError());
        return;
    }
    nuLib::Printf("SDL3: fullscreen modes for display %d (%s, contentScale %.2f):\n", selected.index, name,
                  static_cast<double>(source.GetDisplayContentScale(selected.display)));
    for (size_t i = 0; i < modes.size(); i++) {
        if (modes[i].w <= 0 || modes[i].h <= 0) {
            continue;
        }
        char text[SYS_MODE_DESCRIPTION];
        Sys_DescribeDisplayMode(&modes[i], text, sizeof(text));
        nuLib::Printf("  [%d] %s\n", static_cast<int>(i), text);
    }
}
