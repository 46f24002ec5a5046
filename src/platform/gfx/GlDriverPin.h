#pragma once

// Keeps the OpenGL driver's shared objects mapped until the process ends.
// The window layer unloads the driver when it shuts down; the memory the
// driver still holds is then reached from nowhere, and the leak checker
// reports it at exit with frames in modules that no longer exist. Pinned,
// the driver's own data keeps pointing at its memory, so only leaks of the
// engine's code are reported. Builds with the address sanitizer call this
// after creating a context; elsewhere it does nothing.
void pinGraphicsDriverModules();
