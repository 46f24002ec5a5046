#pragma once

#include <cstdint>
#include <vector>

// Decoding of one gzip member held in memory (header, deflate data, CRC-32
// and ISIZE trailer). The output is sized from the ISIZE trailer and never
// grows past it. The deflate data must fill the space up to the trailer, so
// a second member or stray bytes are refused, not silently dropped.
namespace Gzip {

enum class Result { ok, badHeader, badData, sizeMismatch, crcMismatch, tooLarge, trailingData };

// The uncompressed size that the trailer announces, or -1 when the member
// is too short to have one or announces more than a resource may hold.
int64_t announcedSize(const uint8_t* member, int64_t length);

// Decodes into out (resized to the announced size). On any failure out is
// emptied.
Result decode(const uint8_t* member, int64_t length, std::vector<uint8_t>& out);
// Decodes into a buffer of exactly announcedSize() bytes.
Result decodeInto(const uint8_t* member, int64_t length, uint8_t* out, int64_t outSize);

const char* describe(Result result);

}  // namespace Gzip
