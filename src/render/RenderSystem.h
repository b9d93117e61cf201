#pragma once
// The render system as the engine core sees it before a renderer module exists: whether its
// device runs. The bound renderer module implements it; the pointer is null until one is
// bound, and every caller tests it.

class nuRenderSystem {
public:
    virtual ~nuRenderSystem() = default;

    // The graphics device is up.
    virtual bool IsDeviceRunning() = 0;
};

// The bound renderer module's render system; null while none is bound.
inline nuRenderSystem* renderSystem = nullptr;
