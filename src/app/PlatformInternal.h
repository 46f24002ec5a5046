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
