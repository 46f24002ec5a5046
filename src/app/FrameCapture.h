#pragma once

#include <cstdint>

// Writes 32-bit ARGB pixels (rows top down) as an 8-bit RGBA PNG file.
// False when the file cannot be written.
bool writePngFile(const char* path, const uint32_t* pixels, int width, int height);
