// The clipboard as another X client sees it.

#include "XClipboardPeer.h"

#include <X11/Xlib.h>

XClipboardPeer::XClipboardPeer() : display(XOpenDisplay(nullptr)) {}

XClipboardPeer::~XClipboardPeer() {
    if (display != nullptr) {
        XCloseDisplay(static_cast<Display*>(display));
    }
}

bool XClipboardPeer::ClipboardHasOwner() {
    Display* x = static_cast<Display*>(display);
    return x != nullptr && XGetSelectionOwner(x, XInternAtom(x, "CLIPBOARD", False)) != None;
}
