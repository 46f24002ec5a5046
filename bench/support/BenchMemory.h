#pragma once

// Memory figures of the benchmark programs, read from /proc.

#include <cstdlib>
#include <fstream>
#include <string>

// The most resident memory the process has had so far, in kB (-1 when unknown).
inline long peakResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}
