#pragma once
// Staged displays for the window tests: a list of displays with names, bounds, modes and
// orientations that SDL on a virtual X server cannot show. Installed for the lifetime of
// a ScopedDisplays.
//
//   ScopedDisplays displays;
//   displays.fake.Add("Left", {0, 0, 1920, 1080}).desktop = FakeDisplays::Mode(1920, 1080, 60.0f);

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/video/DisplaySource.h"

class FakeDisplays : public nuDisplaySource {
public:
    struct Display {
        uint32_t id = 0;
        std::string name;
        bool named = false;
        std::optional<sysRect_t> bounds;
        std::optional<sysRect_t> usable;
        float contentScale = 1.0f;
        sysOrientation_t natural = SYS_ORIENTATION_LANDSCAPE;
        sysOrientation_t current = SYS_ORIENTATION_LANDSCAPE;
        std::optional<sysDisplayMode_t> desktop;
        std::optional<sysDisplayMode_t> current_mode;
        // nullopt: the modes cannot be listed.
        std::optional<std::vector<sysDisplayMode_t>> modes = std::vector<sysDisplayMode_t>{};
    };

    static sysDisplayMode_t Mode(int w, int h, float hz, int numerator = 0, int denominator = 0,
                                 float density = 1.0f) {
        return sysDisplayMode_t{0, w, h, density, hz, numerator, denominator};
    }

    // Adds a display with the next identifier (100, 101, ...); the first is the primary.
    Display& Add(const char* name, std::optional<sysRect_t> bounds) {
        Display display;
        display.id = 100 + static_cast<uint32_t>(displays.size());
        if (name != nullptr) {
            display.name = name;
            display.named = true;
        }
        display.bounds = bounds;
        displays.push_back(display);
        if (displays.size() == 1) {
            primary = display.id;
        }
        return displays.back();
    }

    bool GetDisplays(std::vector<uint32_t>& list) override {
        list.clear();
        if (!listable) {
            Sys_SetVideoError("display list unavailable");
            return false;
        }
        for (const Display& display : displays) {
            list.push_back(display.id);
        }
        return true;
    }
    uint32_t GetPrimaryDisplay() override { return primary; }
    uint32_t GetDisplayForWindow(SDL_Window* window) override {
        if (window != nullptr && displayForWindow) {
            return displayForWindow(window);
        }
        return window != nullptr ? windowDisplay : 0;
    }
    const char* GetDisplayName(uint32_t id) override {
        const Display* display = Find(id);
        return display != nullptr && display->named ? display->name.c_str() : nullptr;
    }
    bool GetDisplayBounds(uint32_t id, sysRect_t& bounds) override {
        const Display* display = Find(id);
        if (display == nullptr || !display->bounds) {
            Sys_SetVideoError("no bounds for this display");
            return false;
        }
        bounds = *display->bounds;
        return true;
    }
    bool GetDisplayUsableBounds(uint32_t id, sysRect_t& bounds) override {
        const Display* display = Find(id);
        if (display == nullptr || !display->usable) {
            Sys_SetVideoError("no usable bounds for this display");
            return false;
        }
        bounds = *display->usable;
        return true;
    }
    float GetDisplayContentScale(uint32_t id) override {
        const Display* display = Find(id);
        return display != nullptr ? display->contentScale : 0.0f;
    }
    sysOrientation_t GetNaturalDisplayOrientation(uint32_t id) override {
        const Display* display = Find(id);
        return display != nullptr ? display->natural : SYS_ORIENTATION_UNKNOWN;
    }
    sysOrientation_t GetCurrentDisplayOrientation(uint32_t id) override {
        const Display* display = Find(id);
        return display != nullptr ? display->current : SYS_ORIENTATION_UNKNOWN;
    }
    bool GetDesktopDisplayMode(uint32_t id, sysDisplayMode_t& mode) override {
        const Display* display = Find(id);
        if (display == nullptr || !display->desktop) {
            Sys_SetVideoError("no desktop mode");
            return false;
        }
        mode = *display->desktop;
        mode.displayId = id;
        return true;
    }
    bool GetCurrentDisplayMode(uint32_t id, sysDisplayMode_t& mode) override {
        const Display* display = Find(id);
        if (display == nullptr || !(display->current_mode || display->desktop)) {
            Sys_SetVideoError("no current mode");
            return false;
        }
        mode = display->current_mode ? *display->current_mode : *display->desktop;
        mode.displayId = id;
        return true;
    }
    bool GetFullscreenDisplayModes(uint32_t id, std::vector<sysDisplayMode_t>& modes) override {
        modes.clear();
        const Display* display = Find(id);
        if (display == nullptr || !display->modes) {
            Sys_SetVideoError("mode list unavailable");
            return false;
        }
        modes = *display->modes;
        return true;
    }

    Display* Find(uint32_t id) {
        for (Display& display : displays) {
            if (display.id == id) {
                return &display;
            }
        }
        return nullptr;
    }

    std::vector<Display> displays;
    uint32_t primary = 0;
    // The display SDL would name for the game window; displayForWindow, when set, answers
    // instead (for a window that moves between staged displays).
    uint32_t windowDisplay = 0;
    std::function<uint32_t(SDL_Window*)> displayForWindow;
    bool listable = true;
};

// Installs a FakeDisplays as the display source and restores the previous one on exit.
class ScopedDisplays {
public:
    ScopedDisplays() : previous(Sys_SetDisplaySource(&fake)) {}
    ~ScopedDisplays() { Sys_SetDisplaySource(previous); }
    ScopedDisplays(const ScopedDisplays&) = delete;
    ScopedDisplays& operator=(const ScopedDisplays&) = delete;

    FakeDisplays fake;

private:
    nuDisplaySource* previous;
};
