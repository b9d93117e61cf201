#pragma once
// The retained UI host as the input layer sees it: whether it has the input, and the
// generation of its input that every input record carries. The host installs itself
// when it starts; without it the retained UI never has the input.

#include <cstdint>

class nuRetainedInputHost {
public:
    virtual ~nuRetainedInputHost() = default;

    // The retained UI currently has the input.
    virtual bool PreviewActive() = 0;
    // The current input generation; the host treats a record of an older one as stale.
    virtual uint32_t InputGeneration() = 0;
};

inline nuRetainedInputHost* retainedInputHost = nullptr;

inline bool UI_RetainedPreviewActive() {
    return retainedInputHost != nullptr && retainedInputHost->PreviewActive();
}

inline uint32_t UI_RetainedInputGeneration() {
    return retainedInputHost != nullptr ? retainedInputHost->InputGeneration() : 0;
}
