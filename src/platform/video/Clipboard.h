#pragma once
// The system clipboard, through SDL's (on Linux the X11 or Wayland clipboard). SDL's
// clipboard belongs to the thread that brought SDL video up: called from any other thread
// these operations fail without touching SDL.
//
// Two families: the console's plain form, which fails silently and hands out a heap
// block, and the checked form of the user-interface code, which carries UTF-8 under the
// retained UI's transport rule and says why it failed.

#include "corelib/Str.h"

// The clipboard's text up to its first line break: cut at the first "\n", "\r" or "\b"
// that follows other text (leading ones stay). A block from Mem_Alloc that the caller
// frees with Mem_Free; null when there is no text or it cannot be read.
char* Sys_ReadClipboardText();
// Puts the text on the clipboard; a null text, or one of more than 2147483646 bytes, does
// nothing. Failures are not reported.
void Sys_WriteClipboardText(const char* text);

// The clipboard's text, whole. On failure false with the reason in `error` ("Clipboard
// access requires the SDL main thread", "SDL clipboard read failed: ...", "Clipboard
// exceeds the UTF-8 transport limit" past 65536 bytes, or the transport rule's message),
// and `text` as it was; on success `error` is emptied.
bool Sys_GetClipboardText(nuStr& text, nuStr& error);
// Puts a text that obeys the transport rule on the clipboard; a null text clears it. On
// failure false with the reason ("Clipboard access requires the SDL main thread", the
// transport rule's message or "SDL clipboard write failed: ..."); on success `error` is
// emptied.
bool Sys_SetClipboardText(const char* text, nuStr& error);

// "prefix: SDL's error" into `output` (the prefix alone when SDL said nothing), with at
// most the first 512 bytes of SDL's text, never cutting a UTF-8 sequence. Answers false,
// so failure paths can return it.
bool Sys_FormatSdlFailure(nuStr& output, const char* prefix, const char* sdlError);
