#pragma once

#include <string>
#include <vector>

// Encodes interleaved float samples (-1..1) as an Ogg Vorbis file.
bool writeOgg(const std::string& path, const std::vector<float>& interleaved, int channels, int rate, float quality);
