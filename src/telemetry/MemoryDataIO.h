#pragma once

#include <cstdint>
#include <string>

#include "telemetry/DataIO.h"

// DataIO over bytes held in memory: reads come from the given buffer
// (borrowed, not copied), writes are collected. Parses stored responses and
// drives the response reader without a socket.
class MemoryDataIO : public DataIO {
public:
    // Lines longer than this are refused, as on a socket connection.
    static constexpr int kMaxLineLength = 64 * 1024;

    MemoryDataIO(const uint8_t* bytes, size_t length) : bytes_(bytes), length_(bytes ? length : 0) {}

    bool readExact(void* bytes, int n) override;
    bool writeBytes(const void* bytes, int n) override;
    bool readLine(std::string& line) override;
    bool writeText(const std::string& text) override { return writeBytes(text.data(), static_cast<int>(text.size())); }
    bool hadError() const override { return error_; }

    const std::string& written() const { return written_; }
    size_t remaining() const { return length_ - position_; }

private:
    const uint8_t* bytes_;
    size_t length_;
    size_t position_ = 0;
    bool error_ = false;
    std::string written_;
};
