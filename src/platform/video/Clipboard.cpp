// The system clipboard through SDL. SDL hands out UTF-8 and an empty text when the
// clipboard holds none; it reports failures only through its error text, so every call
// clears that first and reads it afterwards.

#include "platform/video/Clipboard.h"

#include <cstring>
#include <string>

#include "corelib/Heap.h"
#include "platform/video/SDLVideo.h"
#include "retained-ui/host/adapter/TextInput.h"

namespace {

constexpr const char* MAIN_THREAD_ONLY = "Clipboard access requires the SDL main thread";
// The largest block the plain form hands out, terminator included.
constexpr size_t PLAIN_BLOCK_LIMIT = 2147483646;
constexpr size_t SDL_ERROR_LIMIT = 512;

// Frees SDL's copy of the clipboard on every path.
struct sdlClipboardText_t {
    explicit sdlClipboardText_t(char* text) : text(text) {}
    ~sdlClipboardText_t() { SDL_free(text); }
    sdlClipboardText_t(const sdlClipboardText_t&) = delete;
    sdlClipboardText_t& operator=(const sdlClipboardText_t&) = delete;
    char* text;
};

// SDL's clipboard text, or null when SDL failed (no text object, or an error said).
char* ReadSDLClipboard(const char*& sdlError) {
    SDL_ClearError();
    char* text = SDL_GetClipboardText();
    sdlError = SDL_GetError();
    if (text != nullptr && sdlError[0] != '\0') {
        SDL_free(text);
        return nullptr;
    }
    return text;
}

// SDL's X11 clipboard queues its claim on the selection without sending it, so another
// program could still find the former owner (or none) until the next event pump. A
// question about the clipboard goes to the server behind the claim and sends it along.
void DeliverClaim() {
    SDL_HasClipboardText();
}

} // namespace

char* Sys_ReadClipboardText() {
    if (!sdlVideo::IsMainThread()) {
        return nullptr;
    }
    const char* sdlError = nullptr;
    const sdlClipboardText_t clip(ReadSDLClipboard(sdlError));
    if (clip.text == nullptr) {
        return nullptr;
    }
    const size_t length = std::strlen(clip.text);
    // SDL cannot tell an empty clipboard from an empty text: both are no text.
    if (length == 0 || length + 1 > PLAIN_BLOCK_LIMIT) {
        return nullptr;
    }
    char* block = static_cast<char*>(Mem_Alloc(length + 1, TAG_STRING));
    if (block == nullptr) {
        return nullptr;
    }
    std::memcpy(block, clip.text, length + 1);
    // Only the first line: pasting must not run the rest as further commands.
    static constexpr const char* breaks = "\n\r\b";
    const size_t start = std::strspn(block, breaks);
    block[start + std::strcspn(block + start, breaks)] = '\0';
    return block;
}

void Sys_WriteClipboardText(const char* text) {
    if (text == nullptr || strnlen(text, PLAIN_BLOCK_LIMIT + 1) > PLAIN_BLOCK_LIMIT) {
        return;
    }
    if (!sdlVideo::IsMainThread()) {
        return;
    }
    if (SDL_SetClipboardText(text) == 0) {
        DeliverClaim();
    }
}

bool Sys_GetClipboardText(nuStr& text, nuStr& error) {
    if (!sdlVideo::IsMainThread()) {
        error = MAIN_THREAD_ONLY;
        return false;
    }
    const char* sdlError = nullptr;
    const sdlClipboardText_t clip(ReadSDLClipboard(sdlError));
    if (clip.text == nullptr) {
        return Sys_FormatSdlFailure(error, "SDL clipboard read failed", sdlError);
    }
    const size_t length = std::strlen(clip.text);
    if (length > UI_TRANSPORT_TEXT_LIMIT) {
        error = "Clipboard exceeds the UTF-8 transport limit";
        return false;
    }
    std::string reason;
    if (!UI_ValidateTransportText(clip.text, length, reason)) {
        error = reason.c_str();
        return false;
    }
    text = clip.text;
    error.Empty();
    return true;
}

bool Sys_SetClipboardText(const char* text, nuStr& error) {
    if (!sdlVideo::IsMainThread()) {
        error = MAIN_THREAD_ONLY;
        return false;
    }
    if (text == nullptr) {
        text = "";
    }
    // Bounded: a text past the limit is refused without measuring all of it.
    const size_t length = strnlen(text, UI_TRANSPORT_TEXT_LIMIT + 1);
    std::string reason;
    if (!UI_ValidateTransportText(text, length, reason)) {
        error = reason.c_str();
        return false;
    }
    SDL_ClearError();
    if (SDL_SetClipboardText(text) != 0) {
        return Sys_FormatSdlFailure(error, "SDL clipboard write failed", SDL_GetError());
    }
    DeliverClaim();
    error.Empty();
    return true;
}

bool Sys_FormatSdlFailure(nuStr& output, const char* prefix, const char* sdlError) {
    output = prefix != nullptr ? prefix : "";
    if (sdlError != nullptr && sdlError[0] != '\0') {
        size_t length = strnlen(sdlError, SDL_ERROR_LIMIT + 1);
        if (length > SDL_ERROR_LIMIT) {
            length = SDL_ERROR_LIMIT;
            // A cut inside a sequence leaves out the whole sequence.
            size_t lead = length;
            while (lead > 0 && length - lead < 3 &&
                   (static_cast<unsigned char>(sdlError[lead]) & 0xc0) == 0x80) {
                lead--;
            }
            if (lead < length && static_cast<unsigned char>(sdlError[lead]) >= 0xc0) {
                length = lead;
            }
        }
        output.Append(": ");
        output.Append(sdlError, static_cast<int>(length));
    }
    return false;
}
