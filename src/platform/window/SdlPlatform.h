#pragma once

#include <memory>
#include <string>

#include "platform/window/NativePlatform.h"

// The line printed when the game cannot open a display.
extern const char* const kHeadlessHint;

// True when something says where to show a window: DISPLAY,
// WAYLAND_DISPLAY or an explicit SDL_VIDEODRIVER.
bool displayConfigured();

// Starts SDL video and returns the platform over it, or null (with the
// reason in error) when there is no usable display.
std::unique_ptr<NativePlatform> createSdlPlatform(std::string& error);

// The icon picture built into the program (resource 101): 32 x 32 ARGB,
// rows top down. Null for any other id.
const uint32_t* builtInIconPixels(int resourceId, int& width, int& height);
