#pragma once
// The console as the platform layer and the engine core see it: whether it is open, where
// the pointer or a touch last pointed in its 640 x 480 units, and the text printed to it.
// The console implements it.

class nuConsole {
public:
    virtual ~nuConsole() = default;

    // The console is open.
    virtual bool Active() = 0;
    // Stores a position in the console's 640 x 480 units and marks it set.
    virtual void SetCompletionAnchor(float x, float y) = 0;

    virtual void Init() {}
    virtual void Shutdown() {}
    // Adds printed text to the console's buffer.
    virtual void Print(const char* text) { (void)text; }
    virtual void ClearNotifyLines() {}
};

// The client's console; null until the console exists.
inline nuConsole* console = nullptr;
