#pragma once
// A classic GUI as the platform layer sees it: its own cursor and the caret of its
// focused edit window, in the 640 x 480 units of the virtual screen.

class nuUserInterface {
public:
    virtual ~nuUserInterface() = default;

    // The caret rectangle (x, y, width, height) and the caret offset of the focused edit
    // window; false when no edit window has the caret.
    virtual bool GetEditCaret(float rect[4], float& position) = 0;
    // Moves the GUI's own cursor.
    virtual void SetCursor(float x, float y) = 0;
    virtual float CursorX() = 0;
    virtual float CursorY() = 0;
};
