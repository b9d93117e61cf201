#pragma once
// The native input driver's hand-over queries. The driver takes keyboard and mouse input
// over from SDL on Windows; Linux has none, so SDL keeps the input and the pump.

// A driver instance is installed, or one was retired.
inline bool Sys_NativeInputHoldsPump() {
    return false;
}
// Either of the driver's two hand-over flags is set.
inline bool Sys_NativeInputFlagsSet() {
    return false;
}
// The driver owns keyboard and mouse input.
inline bool NativeInput_Active() {
    return false;
}
