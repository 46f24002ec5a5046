#pragma once

#include <cstdlib>

// A uniform random value in [0, 1) for content effects (drawn ranges, spawn
// points, picked colours): rand() / 32767.01, the generator the content was
// tuned for. Only the low 15 bits of rand() are used, so the spread is the
// same whatever the C library's RAND_MAX (here far wider than 15 bits).
inline float veskRandomUnit() { return static_cast<float>((std::rand() & 0x7FFF) / 32767.01); }
