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

    // What the engine core asks of the session; a session without the feature does nothing.
    // Updates the loading screen when one is up, at most at its own rate.
    virtual void UpdateLoadingScreen() {}
    // Ends the running game or demo.
    virtual void Stop() {}
    // The asynchronous server or client runs.
    virtual bool IsMultiplayer() { return false; }
    // Opens the main menu.
    virtual void StartMenu(bool playIntro) { (void)playIntro; }
    // The performance-preset check takes over the screen at start-up.
    virtual bool ShowPresetCheck() { return false; }
    // Appends a text to the session's log.
    virtual void PrintLog(const char* text) { (void)text; }
    // Finishes pending background work (saves) before shutdown.
    virtual void FinishBackgroundWork() {}
};

// The saved game being read; non-null while a restore is in progress.
inline const void* Session_RestoreRecord = nullptr;

// The client's session; null while no session exists.
inline nuSession* session = nullptr;
