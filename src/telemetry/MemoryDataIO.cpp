/*
 * Serves reads from one position shared by readLine and readExact, so a body can be read exactly
 * from where the last line ended. Running out of input returns false with hadError unset, which
 * separates it from a refused read.
 */
#include "telemetry/MemoryDataIO.h"

#include <cstring>

bool MemoryDataIO::readExact(void* bytes, int n) {
    error_ = false;
    if (n < 0) {
        error_ = true;
        return false;
    }
    // A short read copies nothing and uses up the input: asking for 10 with 4 left leaves 0.
    if (static_cast<size_t>(n) > remaining()) {
        position_ = length_;
        return false;
    }
    if (n > 0) std::memcpy(bytes, bytes_ + position_, static_cast<size_t>(n));
    position_ += static_cast<size_t>(n);
    return true;
}

bool MemoryDataIO::writeBytes(const void* bytes, int n) {
    if (n < 0) return false;
    written_.append(static_cast<const char*>(bytes), static_cast<size_t>(n));
    return true;
}

bool MemoryDataIO::readLine(std::string& line) {
    error_ = false;
    line.clear();
    if (position_ >= length_) return false;
    const void* found = std::memchr(bytes_ + position_, '\n', length_ - position_);
    // A last line without a newline is still delivered.
    size_t end = found ? static_cast<size_t>(static_cast<const uint8_t*>(found) - bytes_) : length_;
    if (end - position_ > static_cast<size_t>(kMaxLineLength)) {
        error_ = true;
        position_ = length_;
        return false;
    }
    line.assign(reinterpret_cast<const char*>(bytes_ + position_), end - position_);
    position_ = found ? end + 1 : end;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}
