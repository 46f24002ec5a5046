/*
 * Converts 32-bit values to and from four bytes by shifting, so the result does not depend on the
 * host's byte order.
 */
#pragma once

#include <cstdint>

// Big-endian 32-bit numbers as the telemetry wire carries them.
inline void writeBigEndian32(uint8_t* out, uint32_t value) {
    out[0] = static_cast<uint8_t>(value >> 24);
    out[1] = static_cast<uint8_t>(value >> 16);
    out[2] = static_cast<uint8_t>(value >> 8);
    out[3] = static_cast<uint8_t>(value);
}

inline uint32_t readBigEndian32(const uint8_t* in) {
    // Widening each byte first keeps the shift by 24 out of signed int.
    return (static_cast<uint32_t>(in[0]) << 24) | (static_cast<uint32_t>(in[1]) << 16) |
           (static_cast<uint32_t>(in[2]) << 8) | static_cast<uint32_t>(in[3]);
}
