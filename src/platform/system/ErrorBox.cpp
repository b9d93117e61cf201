#include "platform/system/ErrorBox.h"

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>

namespace {

bool ShowSDLMessageBox(const char* title, const char* text) {
    // SDL's simple message box needs no video subsystem and no window of ours.
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, nullptr) == 0;
}

sysErrorBoxFunc_t errorBoxFunc = ShowSDLMessageBox;

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

} // namespace

bool Sys_ErrorBoxWanted() {
    if (IsSet("KELVANOR_NO_ERROR_BOX") || isatty(STDERR_FILENO)) {
        return false;
    }
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY");
}

bool Sys_ShowErrorBox(const char* title, const char* text) {
    if (!Sys_ErrorBoxWanted()) {
        return false;
    }
    return errorBoxFunc(title != nullptr ? title : "", text != nullptr ? text : "");
}

void Sys_SetErrorBoxFunc(sysErrorBoxFunc_t func) {
    errorBoxFunc = func != nullptr ? func : ShowSDLMessageBox;
}
