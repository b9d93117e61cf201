#pragma once
// The session as the platform layer and the engine core see it: its screen update, whether
// one of its GUIs is up, the choice of the sound world that plays and whether a multiplayer
// game runs.

class nuSession {
public:
    virtual ~nuSession() = default;

    // Draws one frame outside the normal loop; guarded against re-entry.
    virtual void UpdateScreen(bool outOfSequence) = 0;
    // A session GUI or message box is up, or a retained preview is active.
    virtual bool IsGuiActive() = 0;
    // Selects the game or the menu sound world from the current GUI state.
    virtual void SetPlayingSoundWorld() = 0;
    // True while the multiplayer server or client runs.
    virtual bool IsMultiplayer() { return false; }
};

// The client's session; null while no session exists.
inline nuSession* session = nullptr;
