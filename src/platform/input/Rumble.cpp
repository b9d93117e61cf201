#include "platform/input/Rumble.h"

#include "corelib/Lib.h"
#include "engine/CVar.h"
#include "engine/CVarSystem.h"
#include "platform/system/Clock.h"

// Read by name below, like the other input settings the mixer consults, so the mixer also
// runs under a host that brings its own variables.
nuCVar
    in_joystickRumbleLog("in_joystickRumbleLog", "0", CVAR_BOOL | CVAR_SYSTEM,
                         "print each gameplay rumble pulse and the mixed level it sends to the controller");

namespace {

struct rumbleMix_t {
    float pulseLow = 0.0f;
    float pulseHigh = 0.0f;
    int pulseEnd = 0;
    float soundLow = 0.0f;
    float soundHigh = 0.0f;
    int soundDuration = 0;
};

rumbleMix_t mix;

float Clamp01(float value) {
    // NaN fails the first test and becomes 0.
    if (!(value > 0.0f)) {
        return 0.0f;
    }
    return value > 1.0f ? 1.0f : value;
}

// Signed difference, so the 32-bit millisecond clock may wrap.
bool Before(int a, int b) {
    return static_cast<int>(static_cast<unsigned>(a) - static_cast<unsigned>(b)) < 0;
}

bool CVarBool(const char* name) {
    return nuLib::hostCVarSystem != nullptr && nuLib::hostCVarSystem->GetCVarBool(name);
}

} // namespace

void Sys_RumblePulseAt(float lowStrength, float highStrength, int durationMsec, int now) {
    const float low = Clamp01(lowStrength);
    const float high = Clamp01(highStrength);
    if (durationMsec <= 0 || (low <= 0.01f && high <= 0.01f)) {
        return;
    }
    const int end = static_cast<int>(static_cast<unsigned>(now) +
                                     static_cast<unsigned>(durationMsec < 2000 ? durationMsec : 2000));
    if (Before(now, mix.pulseEnd)) {
        mix.pulseLow = low > mix.pulseLow ? low : mix.pulseLow;
        mix.pulseHigh = high > mix.pulseHigh ? high : mix.pulseHigh;
        mix.pulseEnd = Before(mix.pulseEnd, end) ? end : mix.pulseEnd;
    } else {
        mix.pulseLow = low;
        mix.pulseHigh = high;
        mix.pulseEnd = end;
    }
    Sys_SendRumbleAt("pulse", now);
}

void Sys_SetSoundRumbleAt(float lowStrength, float highStrength, int durationMsec, int now) {
    if (durationMsec <= 0) {
        mix.soundLow = 0.0f;
        mix.soundHigh = 0.0f;
        mix.soundDuration = 0;
    } else {
        mix.soundLow = Clamp01(lowStrength);
        mix.soundHigh = Clamp01(highStrength);
        mix.soundDuration = durationMsec;
    }
    Sys_SendRumbleAt(nullptr, now);
}

void Sys_SendRumbleAt(const char* label, int now) {
    float low = mix.soundLow;
    float high = mix.soundHigh;
    int duration = mix.soundDuration;
    if (Before(now, mix.pulseEnd)) {
        const bool raised = mix.pulseLow > low || mix.pulseHigh > high;
        low = mix.pulseLow > low ? mix.pulseLow : low;
        high = mix.pulseHigh > high ? mix.pulseHigh : high;
        if (raised) {
            duration = static_cast<int>(static_cast<unsigned>(mix.pulseEnd) - static_cast<unsigned>(now));
        }
    }
    if ((low <= 0.01f && high <= 0.01f) || duration <= 0) {
        Sys_RumbleController(0.0f, 0.0f, 0);
        return;
    }
    const bool sent = Sys_RumbleController(low, high, duration);
    if (label != nullptr && CVarBool("in_joystickRumbleLog")) {
        const char* status = "sent";
        if (!sent) {
            status = (CVarBool("in_joystick") && CVarBool("in_joystickRumble")) ? "not sent, no controller"
                                                                                : "not sent, rumble is off";
        }
        nuLib::Printf("rumble: %s low %.2f high %.2f for %d ms (sound %.2f/%.2f), %s\n", label, low, high,
                      duration, mix.soundLow, mix.soundHigh, status);
    }
}

void Sys_RumblePulse(float lowStrength, float highStrength, int durationMsec) {
    Sys_RumblePulseAt(lowStrength, highStrength, durationMsec, Sys_Milliseconds());
}

void Sys_SetSoundRumble(float lowStrength, float highStrength, int durationMsec) {
    Sys_SetSoundRumbleAt(lowStrength, highStrength, durationMsec, Sys_Milliseconds());
}

void Sys_SendRumble(const char* label) {
    Sys_SendRumbleAt(label, Sys_Milliseconds());
}

void Sys_ClearRumbleMix() {
    mix = rumbleMix_t();
}
