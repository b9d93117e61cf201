#pragma once
// SDL video and the game window. The client has exactly one game window, which the
// platform layer owns; the renderer modules bring video up, create the window for their
// API (OpenGL or Vulkan) and let it go again through the window services. Around a module
// reload the engine asks for the window to be preserved, and the next module reuses it
// when it renders with the same API. Everything here runs on the main thread.

#include <cstdint>

#include "engine/CVar.h"
#include "platform/video/DisplaySource.h"
#include "platform/video/WindowServices.h"

class nuCmdArgs;

extern nuCVar com_steamDeckAutoFrameCap;
extern nuCVar com_steamDeckFrameCap;

// The game window's title.
#define SYS_GAME_WINDOW_TITLE "Kelvanor - Version: 0.15.0 (2026-11-22)"

// What the video driver is.
enum sysVideoDriverKind_t : int32_t {
    SYS_VIDEO_DRIVER_OTHER = 0,
    SYS_VIDEO_DRIVER_WAYLAND = 1,
    SYS_VIDEO_DRIVER_X11 = 2,
    SYS_VIDEO_DRIVER_WINDOWS = 3,
    SYS_VIDEO_DRIVER_COCOA = 4,
};

// Window services entries 0, 1, 2, 6 and 7.
// Brings SDL video up (again after a shutdown); false only when the video subsystem
// cannot be initialized.
bool Sys_InitVideo();
// Creates the hidden game window for the attributes' API, or reuses the preserved one.
bool Sys_CreateGameWindow(const windowGLAttribs_t* attribs, const windowParms_t* parms, windowInfo_t* info,
                          bool* reused);
void Sys_DestroyGameWindow();
// The renderer's shutdown in two halves: input and window state first, then the window
// and SDL video, both kept when the window is preserved.
void Sys_ReleaseWindowState();
void Sys_ShutdownVideo();

// The engine's calls.
void Sys_SetPreserveWindow(bool preserve);
// Hz of the window's display, 0 when unknown; queried at most every 500 ms.
float Sys_GetDisplayRefreshRate();
bool Sys_WindowHasFocus();
bool Sys_WindowIsShown();
// Lets SDL pump events during long main-thread work, at most every 50 ms.
void Sys_PumpEventsWhileBusy();

// Window geometry, in screen coordinates.
struct windowBorders_t {
    int32_t top;
    int32_t left;
    int32_t bottom;
    int32_t right;
};
windowBorders_t& Sys_GetBorderSizes(windowBorders_t& borders);
// Whether the frame at (x, y) around a client area of w x h overlaps any display.
bool Sys_FrameVisibleOnAnyDisplay(int x, int y, int w, int h);
// Fits a frame position and client size into an area; centres a frame that lies outside
// it when asked.
void Sys_FitWindowToArea(int& x, int& y, int& w, int& h, const sysRect_t& area, bool centerIfOutside);
// Moves the window's outer frame; on Wayland, which places windows itself, only centres it
// on the display when asked.
bool Sys_MoveWindowFrame(int x, int y, uint32_t display, bool centerOnWayland, const char* context);

// On the Steam Deck profile, caps com_maxfps for the display unless it was configured.
void Sys_ApplySteamDeckFrameCap();

// The video state.
SDL_Window* Sys_GameWindow();
// The API the window was created for (windowAPI_t).
int Sys_GameWindowAPI();
bool Sys_VideoInitialized();
const char* Sys_VideoDriverName();
sysVideoDriverKind_t Sys_VideoDriverKind();
// Stands in for another window system (tests).
void Sys_SetVideoDriverKind(sysVideoDriverKind_t kind);
// The window's fullscreen state (mirrored into windowMetrics).
bool Sys_IsFullscreenState();
void Sys_SetFullscreenState(bool fullscreen);
// The window system's handles of the window, cached by Sys_RefreshNativeHandles.
void* Sys_CachedNativeWindow();
void* Sys_CachedNativeDevice();
void Sys_SetCachedNativeHandles(void* nativeWindow, void* nativeDevice);

// The console commands that video bring-up offers, for the command system to register. A
// null handler belongs to an input command whose code is not in this build.
struct sysVideoCommand_t {
    const char* name;
    int flags; // 1 cheat, 2 system
    const char* description;
    void (*handler)(const nuCmdArgs& args);
};
constexpr int SYS_VIDEO_COMMANDS = 7;
const sysVideoCommand_t* Sys_VideoCommands();
