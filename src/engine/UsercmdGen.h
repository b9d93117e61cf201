#pragma once
// The user-command generator as the command system sees it: the impulses that command names
// stand for. The session implements it; the pointer stays null until it exists.

class nuUsercmdGen {
public:
    virtual ~nuUsercmdGen() = default;

    // The impulse 0 to 127 of a name "_impulse" or "impulse_" followed by the number; -1
    // for any other name.
    virtual int ImpulseForName(const char* name) = 0;
    // Queues the impulse for the next user command while a map is loaded.
    virtual void QueueImpulse(int impulse) = 0;
};

// The client's user-command generator; null while none exists.
inline nuUsercmdGen* usercmdGen = nullptr;
