#pragma once

#include <string>

// Byte and line input/output over a connection.
class DataIO {
public:
    virtual ~DataIO() = default;
    // True when exactly n bytes were read.
    virtual bool readExact(void* bytes, int n) = 0;
    // Writes and flushes; true when all n bytes went out.
    virtual bool writeBytes(const void* bytes, int n) = 0;
    // One line without its line ending ("\n" or "\r\n"); false when no
    // line could be read (end of data or a failure, see hadError).
    virtual bool readLine(std::string& line) = 0;
    // Writes and flushes the text.
    virtual bool writeText(const std::string& text) = 0;
    // True when the last false result came from a failure (time-out,
    // over-long line, broken connection) rather than a clean end of data.
    virtual bool hadError() const = 0;
};
