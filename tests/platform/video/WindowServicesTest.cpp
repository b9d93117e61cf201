// The window services that the renderer modules use, on real windows: OpenGL contexts on
// Mesa's llvmpipe, Vulkan surfaces on lavapipe, the native identity, the window state and
// the video references.

#include <vulkan/vulkan.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FakeDisplays.h"
#include "WindowFixture.h"

namespace {

TEST_F(WindowTest, AnOpenGLContextRunsThroughTheServices) {
    windowGLAttribs_t attribs = Attribs(WINDOW_API_OPENGL);
    attribs.versionRequested = true;
    attribs.majorVersion = 3;
    attribs.minorVersion = 3;
    attribs.coreProfile = true;
    const windowParms_t parms = Parms(640, 480);
    ASSERT_TRUE(Sys_CreateGameWindow(&attribs, &parms, nullptr, nullptr));
    const windowServices_t& services = *Sys_GetWindowServices();

    sysGLContext_t context = services.GL_CreateContext();
    ASSERT_NE(context, nullptr) << Sys_GetVideoError();
    ASSERT_TRUE(services.GL_MakeCurrent(context));
    EXPECT_TRUE(services.GL_IsContextCurrent(context));
    EXPECT_FALSE(services.GL_IsContextCurrent(nullptr));

    const std::pair<int, int> attributes[] = {{0, 3}, {1, 3}, {2, 1}, {3, 0}, {4, 0}, {6, 24}, {7, 8}};
    for (const auto& [index, expected] : attributes) {
        int value = -1;
        ASSERT_TRUE(services.GL_GetAttribute(index, &value)) << index;
        EXPECT_EQ(value, expected) << index;
    }
    int untouched = 77;
    EXPECT_FALSE(services.GL_GetAttribute(8, &untouched));
    EXPECT_FALSE(services.GL_GetAttribute(-1, &untouched));
    EXPECT_EQ(untouched, 77);

    EXPECT_NE(services.GL_GetProcAddress("glClear"), nullptr);
    // A virtual X server may offer no swap control: then the answer is false with a reason.
    const bool intervalSet = services.GL_SetSwapInterval(1);
    if (!intervalSet) {
        EXPECT_STRNE(Sys_GetVideoError(), "");
    }
    int interval = -5;
    ASSERT_TRUE(services.GL_GetSwapInterval(&interval));
    EXPECT_EQ(interval, intervalSet ? 1 : 0);
    EXPECT_FALSE(services.GL_GetSwapInterval(nullptr));
    EXPECT_TRUE(services.GL_SwapWindow());

    EXPECT_TRUE(services.GL_MakeCurrent(nullptr));
    EXPECT_FALSE(services.GL_IsContextCurrent(context));
    services.GL_DestroyContext(context);
    services.GL_DestroyContext(nullptr);
}

TEST_F(WindowTest, AnESContextReportsTheESProfile) {
    windowGLAttribs_t attribs = Attribs(WINDOW_API_OPENGL);
    attribs.es = true;
    attribs.majorVersion = 2;
    attribs.minorVersion = 0;
    const windowParms_t parms = Parms(320, 240);
    ASSERT_TRUE(Sys_CreateGameWindow(&attribs, &parms, nullptr, nullptr));
    sysGLContext_t context = Sys_GL_CreateContext();
    ASSERT_NE(context, nullptr) << Sys_GetVideoError();
    int value = 0;
    ASSERT_TRUE(Sys_GL_GetAttribute(2, &value));
    EXPECT_EQ(value, 3);
    ASSERT_TRUE(Sys_GL_GetAttribute(0, &value));
    EXPECT_EQ(value, 2);
    Sys_GL_MakeCurrent(nullptr);
    Sys_GL_DestroyContext(context);
}

TEST_F(WindowTest, AVulkanWindowGivesExtensionsAndASurface) {
    MakeWindow(WINDOW_API_VULKAN);
    const windowServices_t& services = *Sys_GetWindowServices();

    int count = -1;
    ASSERT_TRUE(services.Vulkan_GetInstanceExtensions(nullptr, 0, &count));
    ASSERT_GE(count, 2);
    std::vector<const char*> names(static_cast<size_t>(count), nullptr);
    int again = 0;
    ASSERT_TRUE(services.Vulkan_GetInstanceExtensions(names.data(), count, &again));
    EXPECT_EQ(again, count);
    bool hasSurface = false;
    for (const char* name : names) {
        ASSERT_NE(name, nullptr);
        hasSurface = hasSurface || std::strcmp(name, VK_KHR_SURFACE_EXTENSION_NAME) == 0;
    }
    EXPECT_TRUE(hasSurface);

    // A short array takes what fits; the count still says how many there are.
    const char* first[1] = {nullptr};
    int total = 0;
    ASSERT_TRUE(services.Vulkan_GetInstanceExtensions(first, 1, &total));
    EXPECT_EQ(total, count);
    EXPECT_STREQ(first[0], names[0]);

    VkApplicationInfo app = {};
    app.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    app.apiVersion = VK_API_VERSION_1_0;
    VkInstanceCreateInfo create = {};
    create.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    create.pApplicationInfo = &app;
    create.enabledExtensionCount = static_cast<uint32_t>(count);
    create.ppEnabledExtensionNames = names.data();
    VkInstance instance = VK_NULL_HANDLE;
    ASSERT_EQ(vkCreateInstance(&create, nullptr, &instance), VK_SUCCESS);

    VkSurfaceKHR surface = VK_NULL_HANDLE;
    EXPECT_FALSE(services.Vulkan_CreateSurface(nullptr, &surface));
    EXPECT_FALSE(services.Vulkan_CreateSurface(instance, nullptr));
    ASSERT_TRUE(services.Vulkan_CreateSurface(instance, &surface)) << Sys_GetVideoError();
    EXPECT_NE(surface, VK_NULL_HANDLE);
    EXPECT_TRUE(host.common.warnings.empty());

    vkDestroySurfaceKHR(instance, surface, nullptr);
    vkDestroyInstance(instance, nullptr);
}

TEST_F(WindowTest, AVulkanSurfaceNeedsAWindowMadeForVulkan) {
    MakeWindow(WINDOW_API_OPENGL);
    VkSurfaceKHR surface = reinterpret_cast<VkSurfaceKHR>(0x1234);
    EXPECT_FALSE(Sys_Vulkan_CreateSurface(reinterpret_cast<VkInstance>(0x5678), &surface));
    EXPECT_EQ(surface, VK_NULL_HANDLE);
    EXPECT_EQ(host.common.warnings,
              std::vector<std::string>{"SDL3: CreateVulkanSurface on a window not created for Vulkan"});
}

TEST_F(WindowTest, NativeHandlesKeepTheirIdentityUntilTheWindowChanges) {
    MakeWindow(WINDOW_API_OPENGL);
    windowInfo_t info = {};
    Sys_RefreshNativeHandles(&info);
    ASSERT_NE(info.nativeWindow, nullptr);
    EXPECT_NE(info.nativeDevice, nullptr);
    EXPECT_EQ(info.nativeWindow, Sys_CachedNativeWindow());
    EXPECT_EQ(info.window, Sys_GameWindow());
    const nativeWindowIdentity_t first = Sys_NativeWindowIdentity();
    EXPECT_TRUE(first.valid);
    EXPECT_EQ(first.revision, 1u);
    EXPECT_NE(first.generation, 0u);

    Sys_RefreshNativeHandles(nullptr);
    EXPECT_TRUE(Sys_NativeWindowIdentity().valid);
    EXPECT_EQ(Sys_NativeWindowIdentity().generation, first.generation);

    Sys_DestroyGameWindow();
    EXPECT_FALSE(Sys_NativeWindowIdentity().valid);
    EXPECT_EQ(Sys_CachedNativeWindow(), nullptr);
    // A new window hands out no handle of the old one before its own are read.
    MakeWindow(WINDOW_API_OPENGL);
    windowInfo_t created = {};
    Sys_FillWindowInfo(&created);
    EXPECT_EQ(created.nativeWindow, nullptr);
    Sys_RefreshNativeHandles(&info);
    EXPECT_TRUE(Sys_NativeWindowIdentity().valid);
    EXPECT_EQ(Sys_NativeWindowIdentity().generation, first.generation + 1);
    EXPECT_NE(Sys_NativeWindowIdentity().windowId, first.windowId);
}

TEST_F(WindowTest, ASpentIdentityCounterInvalidatesTheIdentityForGood) {
    Sys_ResetNativeWindowIdentity(UINT64_MAX);
    MakeWindow(WINDOW_API_OPENGL);
    windowInfo_t info = {};
    Sys_RefreshNativeHandles(&info);
    EXPECT_NE(info.nativeWindow, nullptr); // the handles are still cached
    EXPECT_FALSE(Sys_NativeWindowIdentity().valid);
    EXPECT_TRUE(Sys_NativeWindowIdentity().exhausted);
    Sys_RefreshNativeHandles(nullptr);
    EXPECT_FALSE(Sys_NativeWindowIdentity().valid);
    Sys_ResetNativeWindowIdentity(0);
}

TEST_F(WindowTest, MarkingTheWindowActiveOpensItForInput) {
    MakeWindow(WINDOW_API_OPENGL);
    sysPump.appActive = false;
    sysPump.inputReleased = true;
    Sys_BumpWindowCounter();
    Sys_MarkWindowActive();
    EXPECT_TRUE(sysPump.appActive);
    EXPECT_FALSE(sysPump.inputReleased);
    EXPECT_EQ(Sys_GetWindowCounter(), 0);
}

TEST_F(WindowTest, WindowStateDescribesAShownWindow) {
    ShowWindow(Parms(1024, 768));
    windowInfo_t info = {};
    Sys_RefreshNativeHandles(&info);
    EXPECT_EQ(info.drawableWidth, 1024);
    EXPECT_EQ(info.drawableHeight, 768);
    EXPECT_EQ(info.visibleWidth, 1024);

    const windowState_t state = State();
    EXPECT_EQ(state.displayId, 1u);
    EXPECT_EQ(state.displayIndex, 0);
    EXPECT_FALSE(state.hidden);
    EXPECT_FALSE(state.fullscreen);
    EXPECT_FALSE(state.desktopFullscreen);
    EXPECT_FALSE(state.minimized);
    EXPECT_TRUE(state.positionValid);
    EXPECT_EQ(state.width, 1024);
    EXPECT_EQ(state.height, 768);
    EXPECT_EQ(state.pixelWidth, 1024);
    EXPECT_EQ(state.pixelHeight, 768);
    EXPECT_EQ(state.displayScale, 1.0f);
    EXPECT_EQ(state.pixelRatioX, 1.0f);
    EXPECT_EQ(state.pixelRatioY, 1.0f);
    EXPECT_TRUE(state.modeValid);
    EXPECT_EQ(state.modeWidth, 2560);
    EXPECT_EQ(state.modeHeight, 1440);
    EXPECT_EQ(state.modePixelWidth, 2560);
    EXPECT_EQ(state.modePixelDensity, 1.0f);
    EXPECT_EQ(state.visibleX, 0);
    EXPECT_EQ(state.visibleY, 0);
    EXPECT_EQ(state.visibleWidth, 1024);
    EXPECT_EQ(state.visibleHeight, 768);

    windowParms_t fullscreen = Parms();
    fullscreen.fullscreen = true;
    ASSERT_TRUE(Sys_ApplyWindowParms(&fullscreen));
    const windowState_t full = State();
    EXPECT_TRUE(full.fullscreen);
    EXPECT_TRUE(full.desktopFullscreen);
    EXPECT_NE(full.flags & SYS_WINDOW_FULLSCREEN, 0u);
}

class StraddlingWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        displays.fake.Add("Left", sysRect_t{0, 0, 1920, 1080}).desktop =
            FakeDisplays::Mode(1920, 1080, 60.0f);
        displays.fake.Add("Right", sysRect_t{1920, 0, 1920, 1080}).desktop =
            FakeDisplays::Mode(1920, 1080, 75.0f);
        displays.fake.windowDisplay = 100;
        r_screen.SetInteger(-1);
        win_xpos.SetInteger(1600);
        win_ypos.SetInteger(100);
        ShowWindow(Parms(800, 600));
        ASSERT_TRUE(Sys_MoveWindowFrame(1600, 100, 100, false, "test"));
    }

    ScopedDisplays displays;
};

TEST_F(StraddlingWindowTest, OnlyThePartOnTheReferenceDisplayIsVisible) {
    windowState_t state = State();
    ASSERT_EQ(state.x, 1600);
    EXPECT_EQ(state.displayId, 100u);
    EXPECT_EQ(state.modeRefreshRate, 60.0f);
    EXPECT_EQ(state.visibleX, 0);
    EXPECT_EQ(state.visibleY, 0);
    EXPECT_EQ(state.visibleWidth, 320);
    EXPECT_EQ(state.visibleHeight, 600);

    // Naming the right display makes it the reference.
    r_screen.SetInteger(1);
    state = State();
    EXPECT_EQ(state.visibleX, 320);
    EXPECT_EQ(state.visibleWidth, 480);
    EXPECT_EQ(state.visibleHeight, 600);

    Sys_RefreshWindowGeometry();
    EXPECT_EQ(windowMetrics.visibleX, 320);
    EXPECT_EQ(windowMetrics.visibleWidth, 480);
    EXPECT_EQ(windowMetrics.drawableWidth, 800);
}

TEST_F(StraddlingWindowTest, OnWaylandThePositionIsUnknownAndAllOfTheWindowCounts) {
    Sys_SetVideoDriverKind(SYS_VIDEO_DRIVER_WAYLAND);
    const windowState_t state = State();
    Sys_SetVideoDriverKind(SYS_VIDEO_DRIVER_X11);
    EXPECT_FALSE(state.positionValid);
    EXPECT_EQ(state.x, 0);
    EXPECT_EQ(state.visibleX, 0);
    EXPECT_EQ(state.visibleWidth, 800);
    EXPECT_EQ(state.visibleHeight, 600);
}

TEST_F(StraddlingWindowTest, AWindowWithoutADisplayHasNoState) {
    displays.fake.windowDisplay = 0;
    windowState_t state;
    EXPECT_FALSE(Sys_GetWindowState(&state));
    EXPECT_STREQ(Sys_GetVideoError(), "The SDL window display is unavailable");
    displays.fake.windowDisplay = 555; // not in the list
    EXPECT_FALSE(Sys_GetWindowState(&state));
    EXPECT_FALSE(Sys_GetWindowState(nullptr));
    EXPECT_STREQ(Sys_GetVideoError(), "No SDL window or window-state output");
}

TEST_F(WindowTest, RetainingVideoKeepsItUpUntilReleased) {
    ASSERT_TRUE(Sys_RetainVideo());
    Sys_ShutdownVideo();
    EXPECT_FALSE(Sys_VideoInitialized());
    // The retained reference holds SDL video up under the shut-down window code.
    ASSERT_TRUE(Sys_RetainVideo());
    Sys_ReleaseVideo();
    Sys_ReleaseVideo();
    EXPECT_FALSE(Sys_RetainVideo());
    EXPECT_STREQ(Sys_GetVideoError(), "Cannot retain an inactive SDL video system");
}

} // namespace
