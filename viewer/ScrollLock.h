// Whether Scroll Lock is on, which turns on the data view's crosshair. The display
// server's keyboard indicator answers where it can be asked (an X display) and follows
// the key; elsewhere the viewer keeps its own state, flipped by every Scroll Lock key
// press it sees.
#pragma once

#include <optional>

// True while Scroll Lock is on.
bool ScrollLockOn();

// A Scroll Lock key press reached the program: flips the state kept where the display
// server tells none.
void NoteScrollLockKey();

// Tests fix the answer (nullopt returns to the real state).
void SetScrollLockOverride(std::optional<bool> on);
