#pragma once
// The box that shows a fatal error to a user who started the client without a terminal
// (from a desktop menu or a file manager), where a message on standard error would never
// be seen. The box waits for the user, so it is shown only when standard error is not a
// terminal and a display is there; automated runs turn it off with the environment
// variable KELVANOR_NO_ERROR_BOX (any non-empty value), and tests can put their own
// function in the place of SDL's box.

// Shows the box: false when it could not be shown.
typedef bool (*sysErrorBoxFunc_t)(const char* title, const char* text);

// Whether a fatal error should be shown in a box now.
bool Sys_ErrorBoxWanted();
// Shows the text in the box when Sys_ErrorBoxWanted says so; true when it was shown.
bool Sys_ShowErrorBox(const char* title, const char* text);
// Replaces SDL's message box; null puts it back.
void Sys_SetErrorBoxFunc(sysErrorBoxFunc_t func);
