#pragma once

#include "app/Platform.h"

// What the shell's own source files share and nobody else uses.

// The sound hooks installed with setSoundHooks (each may be null).
const SoundHooks& installedSoundHooks();

// Remembers the window's outer top-left as the window position: 0, 0 in
// fullscreen, and a top above the screen as 0.
void rememberWindowPosition(NativePlatform& native);

// Remembers a console window's rectangle, when the process has one; the
// console fields keep their values otherwise.
void rememberConsolePlacement(NativePlatform& native);

// Gives the window a title that another thread set (setWindowTitle); the
// frame loop calls it on the main thread once per iteration.
void applyPendingTitle();

// Gives the captured cursor back to the system where it is, without moving
// it: for when the window loses the focus.
void releaseMouseInPlace();
