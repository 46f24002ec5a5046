#pragma once

// Command-line numbers of the benchmark programs: a bad or missing value is
// refused with the program's usage line instead of running with 0.

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

// Reads a whole decimal number in [min, max] from text.
inline bool readBenchNumber(const char* text, long min, long max, int& out) {
    if (!text || !*text) return false;
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (errno != 0 || *end != '\0' || value < min || value > max) return false;
    out = static_cast<int>(value);
    return true;
}

// Prints "usage: <program> <arguments>" to stderr; the caller exits with 2.
inline int benchUsage(const char* program, const char* arguments) {
    std::fprintf(stderr, "usage: %s %s\n", program, arguments);
    return 2;
}
