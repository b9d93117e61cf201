#pragma once
// The SDL input calls as the input layer uses them, with SDL3's model over the SDL2 that
// Debian packages: events in SDL3's shape (sysSDLEvent_t), keycodes looked up with a
// modifier state, text input, relative mode and grab per window, float pointer positions.
// Only src/platform sources include this header.

#include <SDL.h>

#include "platform/input/InputEvent.h"

namespace sdlInput {

// Takes SDL's next event that has an SDL3 counterpart, in SDL3's shape; false when the
// queue is empty. SDL2 reports no fullscreen transitions: once the queue is empty, a change
// of the window's fullscreen flag since the last call comes out as SDL3's enter or leave
// event for it.
bool PollEvent(SDL_Window* window, sysSDLEvent_t& event);
// One SDL2 event in SDL3's shape; false when SDL3 has no counterpart the layer reads.
bool TranslateEvent(const SDL_Event& in, sysSDLEvent_t& out);

// The keycode of the scancode under the modifier state (shift alone is honoured; SDL2
// knows only the unshifted keymap, so a shifted key that is not a letter is unknown).
SDL_Keycode KeyFromScancode(SDL_Scancode scancode, uint16_t mods);
// Stands in for the layout (tests): answers in place of SDL's keymap; null restores it.
typedef SDL_Keycode (*keymap_t)(SDL_Scancode scancode, uint16_t mods);
void SetKeymap(keymap_t keymap);

// Text input on the window. SDL2's text input is global and cannot fail.
bool StartTextInput(SDL_Window* window);
void StopTextInput(SDL_Window* window);
void ClearComposition(SDL_Window* window);
bool TextInputActive(SDL_Window* window);
// SDL2 has no cursor offset: the candidate rectangle begins at the cursor instead.
bool SetTextInputArea(SDL_Window* window, const SDL_Rect& rect, int cursor);

// Relative mode is global in SDL2; the window is checked only for presence.
bool SetWindowRelativeMouseMode(SDL_Window* window, bool enabled);
bool GetWindowRelativeMouseMode(SDL_Window* window);
// SDL2 remembers the grab and applies it while the window has the focus, as SDL3 does;
// GetWindowMouseGrab answers whether it is asked for.
bool SetWindowMouseGrab(SDL_Window* window, bool grabbed);
bool GetWindowMouseGrab(SDL_Window* window);
void ShowCursor();
void HideCursor();
bool CursorVisible();
void WarpMouseInWindow(SDL_Window* window, float x, float y);
// The pointer in the focused window's coordinates.
void GetMouseState(float& x, float& y);
// Forgets the relative motion gathered so far.
void DiscardRelativeMouseState();

bool GetWindowSize(SDL_Window* window, int& w, int& h);
bool GetWindowSizeInPixels(SDL_Window* window, int& w, int& h);
bool MinimizeWindow(SDL_Window* window);
uint16_t ModState();

} // namespace sdlInput
