#pragma once
// Scalar helpers of the math library and its start-up flag.

class nuMath {
public:
    // Marks the math library ready; the library frame calls it during start-up.
    static void MarkInitialized();
    static bool IsInitialized();

private:
    static bool initialized;
};
