#pragma once
// The window services that the platform layer lends the renderer modules. The modules link
// no SDL of their own: they bring video up, create, show and destroy the game window, run
// their OpenGL context or Vulkan surface and ask for the window's state through this one
// table of 30 routines, whose order and records are a contract between separately built
// modules. The client reads the window's geometry from windowMetrics.
//
// Window flags use SDL3's bit values whatever SDL the platform layer runs on, so that code
// outside the platform layer can test them without SDL.

#include <cstdint>

struct SDL_Window;
// Vulkan handles as the Vulkan headers declare them on 64-bit machines, so the table can
// name them without the headers.
typedef struct VkInstance_T* VkInstance;
typedef struct VkSurfaceKHR_T* VkSurfaceKHR;
// An OpenGL context.
typedef void* sysGLContext_t;

// The rendering API a window is created for.
enum windowAPI_t : int32_t {
    WINDOW_API_OPENGL = 0,
    WINDOW_API_VULKAN = 1,
};

// Window flags (windowState_t::flags).
constexpr uint64_t SYS_WINDOW_FULLSCREEN = 0x1;
constexpr uint64_t SYS_WINDOW_OPENGL = 0x2;
constexpr uint64_t SYS_WINDOW_OCCLUDED = 0x4;
constexpr uint64_t SYS_WINDOW_HIDDEN = 0x8;
constexpr uint64_t SYS_WINDOW_BORDERLESS = 0x10;
constexpr uint64_t SYS_WINDOW_RESIZABLE = 0x20;
constexpr uint64_t SYS_WINDOW_MINIMIZED = 0x40;
constexpr uint64_t SYS_WINDOW_MAXIMIZED = 0x80;
constexpr uint64_t SYS_WINDOW_MOUSE_GRABBED = 0x100;
constexpr uint64_t SYS_WINDOW_INPUT_FOCUS = 0x200;
constexpr uint64_t SYS_WINDOW_MOUSE_FOCUS = 0x400;
constexpr uint64_t SYS_WINDOW_EXTERNAL = 0x800;
constexpr uint64_t SYS_WINDOW_HIGH_PIXEL_DENSITY = 0x2000;
constexpr uint64_t SYS_WINDOW_MOUSE_CAPTURE = 0x4000;
constexpr uint64_t SYS_WINDOW_ALWAYS_ON_TOP = 0x10000;
constexpr uint64_t SYS_WINDOW_UTILITY = 0x20000;
constexpr uint64_t SYS_WINDOW_TOOLTIP = 0x40000;
constexpr uint64_t SYS_WINDOW_POPUP_MENU = 0x80000;
constexpr uint64_t SYS_WINDOW_KEYBOARD_GRABBED = 0x100000;
constexpr uint64_t SYS_WINDOW_VULKAN = 0x10000000;

// The context the module asks for; the platform layer only reads it.
struct windowGLAttribs_t {
    int32_t redBits;
    int32_t greenBits;
    int32_t blueBits;
    int32_t alphaBits;
    int32_t depthBits;
    int32_t stencilBits;
    bool doubleBuffer;
    bool stereo;
    int32_t multiSamples;
    bool versionRequested;
    int32_t majorVersion;
    int32_t minorVersion;
    bool coreProfile; // else compatibility
    bool debugContext;
    int32_t api; // windowAPI_t
    bool es;     // an OpenGL ES context
};

// The window the module wants. Sizes are logical units.
struct windowParms_t {
    int32_t width;
    int32_t height;
    bool fullscreen;
    bool borderless; // applies when not fullscreen
    bool hidden;
    bool stereo;          // the module's own
    int32_t refreshRate;  // Hz, 0 for any
    int32_t multiSamples; // the module's own
};

// What the module learns of its window. The native handles are the window system's: the
// X11 window and display, the Wayland surface and display, or a Win32 window and device
// context; null where the window system has none.
struct windowInfo_t {
    bool exists;
    void* nativeWindow;
    void* nativeDevice;
    SDL_Window* window;
    // Pixels, from windowMetrics at the time of the call.
    int32_t drawableWidth;
    int32_t drawableHeight;
    int32_t visibleX;
    int32_t visibleY;
    int32_t visibleWidth;
    int32_t visibleHeight;
};

// The observed state of the game window. Every field is zero unless set.
struct windowState_t {
    uint32_t displayId;   // 0 for none
    int32_t displayIndex; // in the display list, -1 for none
    uint64_t flags;       // SYS_WINDOW_*
    bool fullscreen;
    bool desktopFullscreen; // fullscreen without an exclusive mode
    bool borderless;
    bool hidden;
    bool minimized;
    bool maximized;
    bool inputFocus;
    int32_t x; // client position and size, logical
    int32_t y;
    int32_t width;
    int32_t height;
    int32_t pixelWidth;
    int32_t pixelHeight;
    bool positionValid;
    bool modeValid;
    int32_t modeWidth; // logical
    int32_t modeHeight;
    int32_t modePixelWidth;
    int32_t modePixelHeight;
    float modeRefreshRate;
    float modePixelDensity;
    float displayScale;
    float pixelRatioX; // pixel width / width
    float pixelRatioY;
    int32_t visibleX; // pixels
    int32_t visibleY;
    int32_t visibleWidth;
    int32_t visibleHeight;
};

// A strict window change that the settings code asks for.
struct windowTransition_t {
    int32_t width; // logical for windows, pixels for exclusive fullscreen
    int32_t height;
    bool fullscreen;
    bool borderless;
    bool hidden;
    int32_t refreshRate;  // Hz, 0 for any
    uint32_t displayId;   // 0 to choose by index
    int32_t displayIndex; // -1 for the window's current display
    bool desktopFullscreen;
    bool spanAllDisplays;
    bool explicitPosition;
    int32_t x;
    int32_t y;
    bool maximized;
};

// The game window's geometry as the rest of the client reads it. Pixels unless said.
struct windowMetrics_t {
    int32_t drawableWidth;
    int32_t drawableHeight;
    int32_t visibleX;
    int32_t visibleY;
    int32_t visibleWidth;
    int32_t visibleHeight;
    bool fullscreen;
    float displayScale;
    float pixelRatioX;
    float pixelRatioY;
    int32_t safeAreaLeft;
    int32_t safeAreaTop;
    int32_t safeAreaRight;
    int32_t safeAreaBottom;
};

// The one record; written by the platform layer on the main thread.
extern windowMetrics_t windowMetrics;

// The table, in its fixed order. Every entry runs on the main thread; entries 11-19 are
// for a window created for OpenGL, 24-25 for one created for Vulkan.
struct windowServices_t {
    bool (*InitVideo)();                                                                   // 0
    bool (*CreateGameWindow)(const windowGLAttribs_t* attribs, const windowParms_t* parms, // 1
                             windowInfo_t* info, bool* reused);
    void (*DestroyGameWindow)();                                           // 2
    bool (*ApplyWindowParms)(const windowParms_t* parms);                  // 3
    void (*RefreshNativeHandles)(windowInfo_t* info);                      // 4
    void (*MarkWindowActive)();                                            // 5
    void (*ReleaseWindowState)();                                          // 6
    void (*ShutdownVideo)();                                               // 7
    bool (*GetDesktopSize)(int* width, int* height);                       // 8
    bool (*GetGLTierNote)(const char** note);                              // 9
    void (*BumpWindowCounter)();                                           // 10
    sysGLContext_t (*GL_CreateContext)();                                  // 11
    bool (*GL_MakeCurrent)(sysGLContext_t context);                        // 12
    void (*GL_DestroyContext)(sysGLContext_t context);                     // 13
    bool (*GL_IsContextCurrent)(sysGLContext_t context);                   // 14
    bool (*GL_SwapWindow)();                                               // 15
    bool (*GL_SetSwapInterval)(int interval);                              // 16
    bool (*GL_GetSwapInterval)(int* interval);                             // 17
    bool (*GL_GetAttribute)(int index, int* value);                        // 18
    void* (*GL_GetProcAddress)(const char* name);                          // 19
    const char* (*GetVideoError)();                                        // 20
    void (*InputStartUp)();                                                // 21
    void (*InputShutDown)();                                               // 22
    void (*GrabMouseCursor)(bool grab);                                    // 23
    bool (*Vulkan_GetInstanceExtensions)(const char** names, int capacity, // 24
                                         int* count);
    bool (*Vulkan_CreateSurface)(VkInstance instance, VkSurfaceKHR* surface); // 25
    bool (*GetWindowState)(windowState_t* state);                             // 26
    bool (*ApplyWindowTransition)(const windowTransition_t* request,          // 27
                                  windowState_t* state, char* error, int errorSize);
    bool (*RetainVideo)();  // 28
    void (*ReleaseVideo)(); // 29
};
static_assert(sizeof(windowServices_t) == 30 * sizeof(void*), "the window services are 30 routines");

// The one static table.
const windowServices_t* Sys_GetWindowServices();

// Entries whose work is done here.
void Sys_RefreshNativeHandles(windowInfo_t* info);
void Sys_MarkWindowActive();
bool Sys_GetGLTierNote(const char** note);
void Sys_BumpWindowCounter();
// The counter Sys_BumpWindowCounter adds to and Sys_MarkWindowActive resets.
int Sys_GetWindowCounter();
sysGLContext_t Sys_GL_CreateContext();
bool Sys_GL_MakeCurrent(sysGLContext_t context);
void Sys_GL_DestroyContext(sysGLContext_t context);
bool Sys_GL_IsContextCurrent(sysGLContext_t context);
bool Sys_GL_SwapWindow();
bool Sys_GL_SetSwapInterval(int interval);
bool Sys_GL_GetSwapInterval(int* interval);
// Index 0 major version, 1 minor version, 2 profile (1 core, 2 compatibility, 3 ES, 0
// other), 3 context flags, 4 multisample buffers, 5 multisample samples, 6 depth bits,
// 7 stencil bits.
bool Sys_GL_GetAttribute(int index, int* value);
void* Sys_GL_GetProcAddress(const char* name);
const char* Sys_GetVideoError();
bool Sys_Vulkan_GetInstanceExtensions(const char** names, int capacity, int* count);
bool Sys_Vulkan_CreateSurface(VkInstance instance, VkSurfaceKHR* surface);
bool Sys_GetWindowState(windowState_t* state);
bool Sys_RetainVideo();
void Sys_ReleaseVideo();

// Fills the record from the window, its cached native handles and windowMetrics; null is
// ignored.
void Sys_FillWindowInfo(windowInfo_t* info);
// The part of a window at client position (x, y) with the given logical and pixel sizes
// that lies on the reference display, in pixels of the drawable: visible[] = x, y, width,
// height. It stays the whole drawable when the window is off that display.
void Sys_VisibleRectangle(int x, int y, int width, int height, int pixelWidth, int pixelHeight,
                          int32_t visible[4]);

// The game window's native identity, which the native window lease and the input gates
// read. A new identity takes a fresh generation from a process-wide counter; when that
// counter is spent the identity is exhausted and stays invalid for good.
struct nativeWindowIdentity_t {
    bool valid;
    bool exhausted;
    void* nativeWindow;
    uint32_t windowId;
    uint64_t generation;
    uint64_t revision;
    uint32_t leaseWord;
    uint16_t leaseShort;
};
const nativeWindowIdentity_t& Sys_NativeWindowIdentity();
// Marks the identity invalid (the window goes away or changes).
void Sys_InvalidateNativeWindowIdentity();
// Sets the process-wide generation counter, and forgets the identity with its exhaustion:
// tests reach the spent counter with it and start afresh after.
void Sys_ResetNativeWindowIdentity(uint64_t generationCounter);
// The counter's current value.
uint64_t Sys_NativeWindowGenerationCounter();
