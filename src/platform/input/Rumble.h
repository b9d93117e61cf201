#pragma once
// Controller rumble as the game and the sound system ask for it: short gameplay pulses
// mixed with the rumble of the sounds playing, the stronger of the two on each motor, sent
// to the controller layer. The mixing state belongs to the main thread.

// Adds a pulse: strengths clamped to [0, 1], at most 2000 ms; during a running pulse each
// motor keeps the stronger strength and the later end.
void Sys_RumblePulse(float lowStrength, float highStrength, int durationMsec);
// The rumble the sounds now playing ask for; a duration of 0 or less clears it.
void Sys_SetSoundRumble(float lowStrength, float highStrength, int durationMsec);
// Sends the mix to the controller; with a label and in_joystickRumbleLog set, prints it.
void Sys_SendRumble(const char* label);

// The same at a given time on the Sys_Milliseconds clock.
void Sys_RumblePulseAt(float lowStrength, float highStrength, int durationMsec, int now);
void Sys_SetSoundRumbleAt(float lowStrength, float highStrength, int durationMsec, int now);
void Sys_SendRumbleAt(const char* label, int now);
// Forgets pulse and sound rumble.
void Sys_ClearRumbleMix();

// The controller layer's rumble entry: answers whether the controller rumbles as asked
// (false when rumble is off, no controller is open or SDL refused). Strengths of 0 stop it.
bool Sys_RumbleController(float lowStrength, float highStrength, int durationMsec);
// The same at a given time on the Sys_Milliseconds clock.
bool Sys_RumbleControllerAt(float lowStrength, float highStrength, int durationMsec, int now);
// Stops the rumble of the open controller.
void Sys_StopRumble();
