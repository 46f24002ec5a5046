#pragma once

#include <cstdint>
#include <vector>

// Encodes 32-bit ARGB words (0xAARRGGBB, rows top down) as an 8-bit RGBA PNG.
// Empty on failure. Used for frame captures, content tools and test fixtures.
std::vector<uint8_t> encodePng(const uint32_t* argb, int width, int height);

// Writes the same PNG to a file. False when the file cannot be written.
bool writePngFile(const char* path, const uint32_t* argb, int width, int height);
