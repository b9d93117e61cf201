#pragma once
// The engine's key states as the input layer sees them. The key code implements it.

class nuKeyInput {
public:
    virtual ~nuKeyInput() = default;

    // Releases every engine key.
    virtual void ClearStates() = 0;
    // Whether the latest pointer input came from a touch screen (true) or the mouse; the
    // retained UI host reads it back.
    virtual void SetPointerSource(bool touch) = 0;
};

// The client's key input; null until the key code exists.
inline nuKeyInput* keyInput = nullptr;
