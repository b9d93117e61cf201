#pragma once
// Another client of the X display, on a connection of its own, that asks whether anyone
// owns the clipboard. Kept apart so that Xlib's macros stay out of the test sources.

class XClipboardPeer {
public:
    XClipboardPeer();
    ~XClipboardPeer();
    XClipboardPeer(const XClipboardPeer&) = delete;
    XClipboardPeer& operator=(const XClipboardPeer&) = delete;

    bool Connected() const { return display != nullptr; }
    // Asks the server now: no event of ours has to run for the answer.
    bool ClipboardHasOwner();

private:
    void* display;
};
