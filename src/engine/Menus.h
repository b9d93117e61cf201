#pragma once
// The menus as the platform layer sees them: which classic GUI receives input now. The
// menu code installs its chooser when it starts.

class nuUserInterface;

// Answers the menu GUI, a modal GUI or another session GUI, in the menu code's order of
// preference, or null.
inline nuUserInterface* (*menuActiveGuiHook)() = nullptr;

// The classic GUI that receives input, or null.
inline nuUserInterface* Menu_ActiveGui() {
    return menuActiveGuiHook != nullptr ? menuActiveGuiHook() : nullptr;
}
