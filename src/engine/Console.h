#pragma once
// The console as the platform layer sees it: whether it is open, and where the pointer
// or a touch last pointed in its 640 x 480 units. The console implements it.

class nuConsole {
public:
    virtual ~nuConsole() = default;

    // The console is open.
    virtual bool Active() = 0;
    // Stores a position in the console's 640 x 480 units and marks it set.
    virtual void SetCompletionAnchor(float x, float y) = 0;
};

// The client's console; null until the console exists.
inline nuConsole* console = nullptr;
