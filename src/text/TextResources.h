#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "core/String.h"

// Where the text subsystem reads its content (font files, the styles file):
// a function that fills `bytes` with the whole resource and answers whether
// it exists. The engine points it at the resource manager at start-up;
// tests point it at bytes in memory. Without a reader nothing is found.
using TextResourceReader = std::function<bool(const String& name, std::vector<uint8_t>& bytes)>;
void setTextResourceReader(TextResourceReader reader);
bool readTextResource(const String& name, std::vector<uint8_t>& bytes);
