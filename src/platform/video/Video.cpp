// SDL video bring-up, the game window's creation and initial placement, its preservation
// across a renderer reload and its tear-down, and the few window queries of the engine.

#include "platform/video/Video.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "corelib/Lib.h"
#include "corelib/Str.h"
#include "engine/CVarSystem.h"
#include "engine/CmdSystem.h"
#include "engine/NativeRoute.h"
#include "platform/console/ConsoleWindow.h"
#include "platform/input/Controllers.h"
#include "platform/input/EventPump.h"
#include "platform/input/Input.h"
#include "platform/input/NativeInput.h"
#include "platform/system/Output.h"
#include "platform/system/SysCVars.h"
#include "platform/video/Display.h"
#include "platform/video/MainWindow.h"
#include "platform/video/SDLVideo.h"
#include "platform/video/WindowDevCommands.h"
#include "platform/video/WindowPlacement.h"

nuCVar
    com_steamDeckAutoFrameCap("com_steamDeckAutoFrameCap", "1", CVAR_SYSTEM | CVAR_ARCHIVE | CVAR_BOOL,
                              "apply a Steam Deck frame cap when com_maxfps is still at the global default");
nuCVar com_steamDeckFrameCap("com_steamDeckFrameCap", "0", CVAR_SYSTEM | CVAR_ARCHIVE | CVAR_INTEGER,
                             "Steam Deck frame cap override (0 = detected display refresh, clamped for Deck)",
                             0.0f, 1000.0f);

namespace {

constexpr int DRIVER_NAME_SIZE = 32;

struct sysVideoState_t {
    SDL_Window* window = nullptr;
    int api = WINDOW_API_OPENGL;
    bool initialized = false;
    bool metadataSet = false;
    char driverName[DRIVER_NAME_SIZE] = "unknown";
    sysVideoDriverKind_t driverKind = SYS_VIDEO_DRIVER_OTHER;
    // Once-flags: per process, except the graphics bridge line (per bring-up).
    bool driverReported = false;
    bool bridgeReported = false;
    bool commandsRegistered = false;
    bool displaysPrinted = false;
    bool preserveRequest = false;
    bool preserving = false;
    void* nativeWindow = nullptr;
    void* nativeDevice = nullptr;
    bool fullscreen = false;
    // Sys_GetDisplayRefreshRate's cache.
    float refreshRate = 0.0f;
    uint64_t refreshStamp = 0;
    // Sys_PumpEventsWhileBusy's guard and clock.
    bool inBusyPump = false;
    uint64_t lastBusyPump = 0;
};

sysVideoState_t video;

const sysVideoCommand_t videoCommands[SYS_VIDEO_COMMANDS] = {
    {"listDisplays", 2, "lists SDL3 displays and monitor indices", Sys_ListDisplays_f},
    {"listDisplayModes", 2, "lists SDL3 fullscreen display modes (optional display index)",
     Sys_ListDisplayModes_f},
    {"listControllers", 2, "lists SDL3 controller, sensor, touchpad, and battery diagnostics",
     Sys_ListControllers_f},
    {"sdl3MouseCaptureDiagnostics", 2,
     "toggles SDL3 mouse capture and prints backend state; optional repeat count is clamped to 1..8",
     Sys_MouseCaptureDiagnostics_f},
    {"windowMinimizeTest", 3,
     "development: minimize the game window, as leaving full screen does, so the frame cap of a window that "
     "shows "
     "nothing can be measured without input; requires cheats",
     Sys_WindowMinimizeTest_f},
    {"windowFocusTest", 3,
     "development: request foreground focus once for an already visible windowed game window, or use report "
     "to "
     "identify it without changing focus; requires cheats and separate permission when automated",
     Sys_WindowFocusTest_f},
    {"testLowMemoryNotice", 2,
     "pushes an operating-system low-memory event through SDL, as Android and iOS deliver one",
     Sys_TestLowMemoryNotice_f},
};

int32_t Clamp32(int64_t value) {
    return value < INT32_MIN ? INT32_MIN : (value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value));
}

int ClampInt(int value, int low, int high) {
    return value < low ? low : (value > high ? high : value);
}

void SetDefaultHint(const char* name, const char* value) {
    SDL_SetHintWithPriority(name, value, SDL_HINT_DEFAULT);
}

// SDL2 has no application metadata: the name and identifier go where its drivers look
// for them.
bool SetAppMetadata() {
    bool ok = SDL_SetHint(SDL_HINT_APP_NAME, "Kelvanor") == SDL_TRUE;
    ok = SDL_SetHint("SDL_VIDEO_X11_WMCLASS", "kelvanor") == SDL_TRUE && ok;
    ok = SDL_SetHint("SDL_VIDEO_WAYLAND_WMCLASS", "kelvanor") == SDL_TRUE && ok;
    return ok;
}

sysVideoDriverKind_t ClassifyDriver(const char* name) {
    if (nuStr::Icmp(name, "wayland") == 0) {
        return SYS_VIDEO_DRIVER_WAYLAND;
    }
    if (nuStr::Icmp(name, "x11") == 0) {
        return SYS_VIDEO_DRIVER_X11;
    }
    if (nuStr::Icmp(name, "windows") == 0) {
        return SYS_VIDEO_DRIVER_WINDOWS;
    }
    if (nuStr::Icmp(name, "cocoa") == 0) {
        return SYS_VIDEO_DRIVER_COCOA;
    }
    return SYS_VIDEO_DRIVER_OTHER;
}

void ReportDrivers() {
    nuLib::Printf("SDL3: current video driver: %s\n", video.driverName);
    nuLib::Printf("SDL3: available video drivers:");
    const int count = SDL_GetNumVideoDrivers();
    for (int i = 0; i < count; i++) {
        const char* name = SDL_GetVideoDriver(i);
        nuLib::Printf(" %s", name != nullptr && name[0] != '\0' ? name : "<unknown>");
    }
    nuLib::Printf("\n");
}

void ApplyGLAttributes(const windowGLAttribs_t& attribs) {
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, attribs.redBits);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, attribs.greenBits);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, attribs.blueBits);
    SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, attribs.alphaBits);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, attribs.depthBits);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, attribs.stencilBits);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, attribs.doubleBuffer ? 1 : 0);
    if (attribs.stereo) {
        SDL_GL_SetAttribute(SDL_GL_STEREO, 1);
    }
    if (attribs.multiSamples > 1) {
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 1);
        SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, attribs.multiSamples);
    }
    if (attribs.es) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, attribs.majorVersion);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, attribs.minorVersion);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    } else if (attribs.versionRequested) {
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, attribs.majorVersion);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, attribs.minorVersion);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, attribs.coreProfile
                                                             ? SDL_GL_CONTEXT_PROFILE_CORE
                                                             : SDL_GL_CONTEXT_PROFILE_COMPATIBILITY);
    }
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, attribs.debugContext ? SDL_GL_CONTEXT_DEBUG_FLAG : 0);
}

// Lets the window go: its route claim and identity first, as their owners expect. Its
// cached handles go with it, so that nobody is handed the handle of a destroyed window.
void DestroyWindow() {
    NativeRoute_InvalidateClaim();
    Sys_InvalidateNativeWindowIdentity();
    Sys_SetConsoleParent(nullptr);
    sdlVideo::ForgetWindow(video.window);
    SDL_DestroyWindow(video.window);
    video.window = nullptr;
    video.nativeWindow = nullptr;
    video.nativeDevice = nullptr;
}

// Initial placement of a new window: on the selected display, inside its usable area.
void PlaceInitialWindow(int width, int height) {
    int x = win_xpos.GetInteger();
    int y = win_ypos.GetInteger();
    int w = width;
    int h = height;
    const uint32_t display = Sys_SelectDisplay(false).display;
    if (display == 0) {
        return;
    }
    nuDisplaySource& source = Sys_Displays();
    sysRect_t area;
    if (!source.GetDisplayUsableBounds(display, area) && !source.GetDisplayBounds(display, area)) {
        return;
    }
    const bool keepSavedFrame = r_screen.GetInteger() < 0 && Sys_FrameVisibleOnAnyDisplay(x, y, w, h);
    Sys_FitWindowToArea(x, y, w, h, area, !keepSavedFrame);
    SDL_SetWindowSize(video.window, w, h);
    Sys_MoveWindowFrame(x, y, display, r_screen.GetInteger() >= 0, "place initial window");
}

} // namespace

bool Sys_InitVideo() {
    SetDefaultHint("SDL_MOUSE_RELATIVE_MODE_CENTER", "1");
    SetDefaultHint("SDL_MOUSE_RELATIVE_SYSTEM_SCALE", "0");
    SetDefaultHint("SDL_MOUSE_RELATIVE_WARP_MOTION", "0");
    SetDefaultHint("SDL_MOUSE_TOUCH_EVENTS", "0");
    SetDefaultHint("SDL_TOUCH_MOUSE_EVENTS", "0");
    if (!video.metadataSet) {
        video.metadataSet = true;
        if (!SetAppMetadata()) {
            Sys_EchoPrint("SDL3: failed to set application metadata: %s\n", SDL_GetError());
        }
    }
    SetDefaultHint("SDL_IME_IMPLEMENTED_UI", "none");

    if (!video.initialized) {
        if (!sdlVideo::InitVideo()) {
            nuLib::Printf("SDL3: failed to initialize video subsystem: %s\n", SDL_GetError());
            return false;
        }
        NativeRoute_InvalidateClaim();
        video.initialized = true;
    }
    if (!sysPump.lifecycleWatchInstalled) {
        Sys_ClearLifecycleFlags();
        if (Sys_InstallLifecycleWatch()) {
            sysPump.lifecycleWatchInstalled = true;
        } else {
            nuLib::Printf("SDL3: could not install lifecycle event watch: %s\n", SDL_GetError());
        }
    }

    const char* driver = SDL_GetCurrentVideoDriver();
    nuStr::Copynz(video.driverName, driver != nullptr && driver[0] != '\0' ? driver : "unknown",
                  sizeof(video.driverName));
    video.driverKind = ClassifyDriver(video.driverName);
    if (!video.driverReported) {
        video.driverReported = true;
        ReportDrivers();
    }
    if (!video.bridgeReported) {
        video.bridgeReported = true;
        nuLib::Printf("SDL3: graphics bridge: %s\n", "OpenGL");
    }

    Sys_ApplySteamDeckFrameCap();

    // A renderer reload brings video up again; the commands are registered the first time only.
    if (!video.commandsRegistered && cmdSystem != nullptr) {
        for (const sysVideoCommand_t& command : videoCommands) {
            cmdSystem->AddCommand(command.name, command.handler, command.flags, command.description);
        }
        video.commandsRegistered = true;
    }
    if (!video.displaysPrinted) {
        video.displaysPrinted = true;
        Sys_PrintDisplays();
    }
    Sys_RefreshDesktopSize();
    Sys_ShowPendingBusyCursor();
    return true;
}

void Sys_ApplySteamDeckFrameCap() {
    nuCVarSystem* cvars = nuLib::hostCVarSystem;
    if (cvars == nullptr || !cvars->IsInitialized()) {
        return;
    }
    const char* profile = cvars->GetCVarString("com_platformProfile");
    if (profile == nullptr || nuStr::Icmp(profile, "steamdeck") != 0 ||
        !com_steamDeckAutoFrameCap.GetBool()) {
        return;
    }
    nuCVar* maxfps = cvars->Find("com_maxfps");
    if (maxfps == nullptr) {
        return;
    }
    if (maxfps->GetInteger() != 240) {
        nuLib::Printf("Steam Deck performance defaults: preserving configured com_maxfps %d.\n",
                      maxfps->GetInteger());
        return;
    }
    int cap = com_steamDeckFrameCap.GetInteger();
    if (cap > 1000) {
        cap = 1000;
    }
    if (cap <= 0) {
        cap = 60;
        nuDisplaySource& source = Sys_Displays();
        uint32_t display = Sys_SelectDisplay(false).display;
        if (display == 0) {
            display = source.GetPrimaryDisplay();
        }
        sysDisplayMode_t mode;
        if (display != 0 && source.GetDesktopDisplayMode(display, mode) && mode.refreshRate > 1.0f) {
            const double rounded = std::floor(static_cast<double>(mode.refreshRate) + 0.5);
            cap = rounded < 40.0 ? 40 : (rounded > 90.0 ? 90 : static_cast<int>(rounded));
        }
    }
    maxfps->SetInteger(cap);
    nuLib::Printf("Steam Deck performance defaults: setting com_maxfps to %d.\n", cap);
}

bool Sys_CreateGameWindow(const windowGLAttribs_t* attribs, const windowParms_t* parms, windowInfo_t* info,
                          bool* reused) {
    if (reused != nullptr) {
        *reused = false;
    }
    if (attribs == nullptr || parms == nullptr) {
        SDL_SetError("No window attributes or parameters");
        return false;
    }
    const int api = attribs->api == WINDOW_API_VULKAN ? WINDOW_API_VULKAN : WINDOW_API_OPENGL;
    if (api == WINDOW_API_OPENGL) {
        ApplyGLAttributes(*attribs);
    }

    if (video.window != nullptr && video.api != api) {
        nuLib::Printf("SDL3: preserved window is for a different rendering API; recreating\n");
        DestroyWindow();
    }
    if (video.window != nullptr) {
        if (reused != nullptr) {
            *reused = true;
        }
        nuLib::Printf("SDL3: reusing preserved %s window\n",
                      video.api == WINDOW_API_VULKAN ? "Vulkan" : "OpenGL");
        Sys_FillWindowInfo(info);
        return true;
    }

    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    flags |= api == WINDOW_API_VULKAN ? SDL_WINDOW_VULKAN : SDL_WINDOW_OPENGL;
    if (parms->borderless && !parms->fullscreen) {
        flags |= SDL_WINDOW_BORDERLESS;
    }
    video.window = SDL_CreateWindow(SYS_GAME_WINDOW_TITLE, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                    parms->width, parms->height, flags);
    if (video.window == nullptr) {
        return false;
    }
    video.api = api;
    if (!parms->fullscreen && !parms->hidden) {
        PlaceInitialWindow(parms->width, parms->height);
    }
    Sys_FillWindowInfo(info);
    return true;
}

void Sys_DestroyGameWindow() {
    if (video.window != nullptr) {
        DestroyWindow();
    }
}

void Sys_ReleaseWindowState() {
    video.preserving = video.preserveRequest && video.window != nullptr;
    Sys_ClearAspectLock();
    // The mouse and the controllers let go with their own state.
    Sys_ReleaseWindowInput();
    NativeRoute_InvalidateClaim();
    sysPump.inBackground = false;
    if (!video.preserving) {
        Sys_LeaveFullscreen();
    }
    Sys_StopTextInput();
}

void Sys_ShutdownVideo() {
    if (!video.preserving && video.window != nullptr) {
        DestroyWindow();
    }
    if (video.initialized && !video.preserving) {
        if (sysPump.lifecycleWatchInstalled) {
            Sys_RemoveLifecycleWatch();
            sysPump.lifecycleWatchInstalled = false;
        }
        Sys_ClearLifecycleFlags();
        Sys_DropBusyCursor();
        sdlVideo::QuitVideo();
        NativeRoute_InvalidateClaim();
        video.initialized = false;
        video.driverKind = SYS_VIDEO_DRIVER_OTHER;
        nuStr::Copynz(video.driverName, "unknown", sizeof(video.driverName));
        video.bridgeReported = false;
    }
    if (!video.preserving) {
        video.nativeWindow = nullptr;
        Sys_SetFullscreenState(false);
    }
    video.nativeDevice = nullptr;
    Sys_ResetInput();
    video.preserving = false;
}

void Sys_SetPreserveWindow(bool preserve) {
    video.preserveRequest = preserve;
}

float Sys_GetDisplayRefreshRate() {
    if (!video.initialized || video.window == nullptr) {
        video.refreshRate = 0.0f;
        video.refreshStamp = 0;
        return 0.0f;
    }
    const uint64_t now = SDL_GetTicks64();
    if (video.refreshStamp == 0 || now - video.refreshStamp >= 500) {
        video.refreshRate = 0.0f;
        video.refreshStamp = now != 0 ? now : 1;
        nuDisplaySource& source = Sys_Displays();
        sysDisplayMode_t mode;
        if (source.GetCurrentDisplayMode(source.GetDisplayForWindow(video.window), mode) &&
            mode.refreshRate > 0.0f) {
            video.refreshRate = mode.refreshRate;
        }
    }
    return video.refreshRate;
}

bool Sys_WindowHasFocus() {
    if (sysPump.inBackground || !video.initialized || video.window == nullptr) {
        return false;
    }
    const uint64_t flags = sdlVideo::WindowFlags(video.window);
    return (flags & SYS_WINDOW_INPUT_FOCUS) != 0 && (flags & (SYS_WINDOW_MINIMIZED | SYS_WINDOW_HIDDEN)) == 0;
}

bool Sys_WindowIsShown() {
    if (sysPump.inBackground || !video.initialized || video.window == nullptr) {
        return false;
    }
    return (sdlVideo::WindowFlags(video.window) & (SYS_WINDOW_MINIMIZED | SYS_WINDOW_HIDDEN)) == 0;
}

void Sys_PumpEventsWhileBusy() {
    if (video.inBusyPump || !video.initialized || video.window == nullptr || !sdlVideo::IsMainThread() ||
        Sys_NativeInputFlagsSet()) {
        return;
    }
    const uint64_t now = SDL_GetTicks64();
    if (video.lastBusyPump != 0 && now - video.lastBusyPump < 50) {
        return;
    }
    video.lastBusyPump = now != 0 ? now : 1;
    video.inBusyPump = true;
    SDL_PumpEvents();
    video.inBusyPump = false;
}

windowBorders_t& Sys_GetBorderSizes(windowBorders_t& borders) {
    borders = windowBorders_t{};
    if (video.window == nullptr || (sdlVideo::WindowFlags(video.window) & SYS_WINDOW_BORDERLESS) != 0) {
        return borders;
    }
    int top = 0;
    int left = 0;
    int bottom = 0;
    int right = 0;
    if (SDL_GetWindowBordersSize(video.window, &top, &left, &bottom, &right) != 0) {
        top = left = bottom = right = 0;
    }
    borders.top = ClampInt(top, 0, 16384);
    borders.left = ClampInt(left, 0, 16384);
    borders.bottom = ClampInt(bottom, 0, 16384);
    borders.right = ClampInt(right, 0, 16384);
    return borders;
}

bool Sys_FrameVisibleOnAnyDisplay(int x, int y, int w, int h) {
    if (w <= 0 || h <= 0) {
        return false;
    }
    nuDisplaySource& source = Sys_Displays();
    std::vector<uint32_t> displays;
    if (!source.GetDisplays(displays)) {
        return false;
    }
    windowBorders_t borders;
    Sys_GetBorderSizes(borders);
    const int64_t frameW = Clamp32(static_cast<int64_t>(w) + borders.left + borders.right);
    const int64_t frameH = Clamp32(static_cast<int64_t>(h) + borders.top + borders.bottom);
    for (uint32_t display : displays) {
        sysRect_t bounds;
        if (!source.GetDisplayBounds(display, bounds)) {
            continue;
        }
        if (x < static_cast<int64_t>(bounds.x) + bounds.w && bounds.x < x + frameW &&
            y < static_cast<int64_t>(bounds.y) + bounds.h && bounds.y < y + frameH) {
            return true;
        }
    }
    return false;
}

void Sys_FitWindowToArea(int& x, int& y, int& w, int& h, const sysRect_t& area, bool centerIfOutside) {
    windowBorders_t borders;
    Sys_GetBorderSizes(borders);
    const auto fit = [centerIfOutside](int& position, int& size, int areaStart, int areaSize, int before,
                                       int after, int minimum) {
        int available = Clamp32(static_cast<int64_t>(areaSize) - before - after);
        if (available < 1) {
            available = 1;
        }
        const int low = minimum < available ? minimum : available;
        size = ClampInt(size, low, available);
        const int first = areaStart;
        const int last = Clamp32(static_cast<int64_t>(areaStart) + available - size);
        if (last < first) {
            position = first;
            return;
        }
        if (centerIfOutside && (position < first || position > last)) {
            position = Clamp32(static_cast<int64_t>(areaStart) + (available - size) / 2);
        }
        position = ClampInt(position, first, last);
    };
    fit(x, w, area.x, area.w, borders.left, borders.right, 320);
    fit(y, h, area.y, area.h, borders.top, borders.bottom, 240);
}

bool Sys_MoveWindowFrame(int x, int y, uint32_t display, bool centerOnWayland, const char* context) {
    if (video.window == nullptr) {
        return false;
    }
    if (video.driverKind != SYS_VIDEO_DRIVER_WAYLAND) {
        windowBorders_t borders;
        Sys_GetBorderSizes(borders);
        // SDL2 cannot report a failed move: the window system has the last word anyway.
        SDL_SetWindowPosition(video.window, Clamp32(static_cast<int64_t>(x) + borders.left),
                              Clamp32(static_cast<int64_t>(y) + borders.top));
        return true;
    }
    if (centerOnWayland && display != 0) {
        const int centered = sdlVideo::WindowPosCenteredDisplay(display);
        SDL_SetWindowPosition(video.window, centered, centered);
    }
    (void)context;
    return true;
}

SDL_Window* Sys_GameWindow() {
    return video.window;
}

int Sys_GameWindowAPI() {
    return video.api;
}

bool Sys_VideoInitialized() {
    return video.initialized;
}

const char* Sys_VideoDriverName() {
    return video.driverName;
}

sysVideoDriverKind_t Sys_VideoDriverKind() {
    return video.driverKind;
}

void Sys_SetVideoDriverKind(sysVideoDriverKind_t kind) {
    video.driverKind = kind;
}

bool Sys_IsFullscreenState() {
    return video.fullscreen;
}

void Sys_SetFullscreenState(bool fullscreen) {
    video.fullscreen = fullscreen;
    windowMetrics.fullscreen = fullscreen;
}

void* Sys_CachedNativeWindow() {
    return video.nativeWindow;
}

void* Sys_CachedNativeDevice() {
    return video.nativeDevice;
}

void Sys_SetCachedNativeHandles(void* nativeWindow, void* nativeDevice) {
    video.nativeWindow = nativeWindow;
    video.nativeDevice = nativeDevice;
}

const sysVideoCommand_t* Sys_VideoCommands() {
    return videoCommands;
}
