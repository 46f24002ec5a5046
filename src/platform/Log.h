#pragma once

// The debug log: one line per call, to stderr and to "debug.log" in the
// settings folder. Script errors, failed sound buffers and refused content
// go here; the player never sees it.
//
// Every line carries a level and the module that wrote it:
//     W [sound] CreateSoundBuffer Failed with error code: -2147024809
// Levels: D debug, I information, W warning (content refused, a fallback
// taken), E error (a subsystem could not start). Modules are short lower-case
// names: app, window, input, graphics, image, resources, sound, text, script,
// scene, game, telemetry.

#include <functional>
#include <string>
#include <vector>

enum class LogLevel { Debug, Info, Warning, Error };

void logMessage(LogLevel level, const char* module, const char* format, ...) __attribute__((format(printf, 3, 4)));

// Shorthands for the four levels.
void logDebug(const char* module, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logInfo(const char* module, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logWarning(const char* module, const char* format, ...) __attribute__((format(printf, 2, 3)));
void logError(const char* module, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The letter a level is written with (D, I, W, E).
char logLevelLetter(LogLevel level);

// Tests can silence stderr output and capture the lines instead.
void setLogEchoToStderr(bool echo);
// Directory of the log file; empty keeps the log on stderr only.
void setLogDirectory(const char* directory);

// The most recent warning and error lines ("W [module] text"), oldest
// first, at most `count` of them (the log keeps the last kRecentProblemLines),
// and how many such lines there have been since the process started.
constexpr size_t kRecentProblemLines = 16;
std::vector<std::string> recentLogProblems(size_t count);
unsigned long logProblemCount();

// Installs an extra receiver for every line (tests); pass nullptr to remove.
// It receives the message text alone, without level and module.
using LogSink = std::function<void(const std::string&)>;
void setLogSink(LogSink sink);
