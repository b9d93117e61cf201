#pragma once
// The sound system's memory trim as the platform layer asks for it when the operating
// system runs low on memory. The sound system installs the trim when it starts.

// Releases the idle samples and their CPU copies and reports what was freed.
inline void (*soundTrimAudioMemoryHook)(const char* reason) = nullptr;

inline void Sound_TrimAudioMemory(const char* reason) {
    if (soundTrimAudioMemoryHook != nullptr) {
        soundTrimAudioMemoryHook(reason);
    }
}
