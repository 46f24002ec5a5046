#pragma once

#include <cstdint>
#include <vector>

// Ogg Vorbis clips made at test time, and an independent decoder to compare
// the engine's output with.

struct SineClip {
    double frequency = 440.0;
    double seconds = 1.0;
    int rate = 44100;
    int channels = 2;
    float amplitude = 0.5f;  // of full scale
    // 0: variable bitrate at quality 0.4; otherwise a constant bitrate in
    // bits per second (used to make large files from simple signals).
    long bitrate = 0;
};

std::vector<unsigned char> encodeSineOgg(const SineClip& clip, int serial = 12345);
// Encodes interleaved float samples in -1..1. Parts of a chained file need
// serial numbers of their own.
std::vector<unsigned char> encodeOgg(const std::vector<float>& samples, int rate, int channels, long bitrate = 0,
                                     int serial = 12345);

struct DecodedClip {
    bool ok = false;
    int channels = 0;
    int rate = 0;
    std::vector<int16_t> samples;  // interleaved
    int frames() const { return channels ? int(samples.size()) / channels : 0; }
};
DecodedClip decodeOgg(const std::vector<unsigned char>& data);
