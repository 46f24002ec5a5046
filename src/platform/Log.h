#pragma once

// The debug log: one line per call, to stderr and to "debug.log" in the
// settings folder. Script errors, failed sound buffers and refused content
// go here; the player never sees it.
void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Tests can silence stderr output and capture the lines instead.
void setLogEchoToStderr(bool echo);
// Directory of the log file; empty keeps the log on stderr only.
void setLogDirectory(const char* directory);

#include <functional>
#include <string>
using LogSink = std::function<void(const std::string&)>;
// Installs an extra receiver for every line (tests); pass nullptr to remove.
void setLogSink(LogSink sink);
