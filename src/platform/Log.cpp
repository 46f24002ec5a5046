/*
 * Formats each message once and passes it to stderr, the log file, a ring of recent problems and
 * an extra sink. All the public logging functions end in writeLine. One mutex guards the outputs,
 * the ring and the settings, so lines from several threads do not mix and settings can change
 * while others log.
 */
#include "platform/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

namespace {
std::mutex logMutex;
bool echoToStderr = true;
FILE* logFile = nullptr;
LogSink extraSink;
// The last warning and error lines, in a ring; problemCount counts all.
std::string recentProblems[kRecentProblemLines];
unsigned long problemCount = 0;

void writeLine(LogLevel level, const char* module, const char* format, va_list args) {
    // Longer messages are cut to 2047 characters. Formatting comes before the lock, so other
    // threads wait only for the output.
    char buffer[2048];
    vsnprintf(buffer, sizeof buffer, format, args);
    const char letter = logLevelLetter(level);
    const char* name = module && *module ? module : "-";

    std::lock_guard<std::mutex> lock(logMutex);
    if (echoToStderr) fprintf(stderr, "%c [%s] %s\n", letter, name, buffer);
    if (logFile) {
        fprintf(logFile, "%c [%s] %s\n", letter, name, buffer);
        // Flushed per line, so the file is current even if the process dies.
        fflush(logFile);
    }
    if (level == LogLevel::Warning || level == LogLevel::Error) {
        char line[sizeof buffer + 64];
        snprintf(line, sizeof line, "%c [%s] %s", letter, name, buffer);
        // With 16 slots, the 17th problem (count 16) lands in slot 0 and replaces the oldest.
        recentProblems[problemCount % kRecentProblemLines] = line;
        ++problemCount;
    }
    // Runs with logMutex held, and that mutex is not recursive: a sink must not log or call the
    // other functions that lock it.
    if (extraSink) extraSink(buffer);
}
}  // namespace

char logLevelLetter(LogLevel level) {
    switch (level) {
    case LogLevel::Debug: return 'D';
    case LogLevel::Info: return 'I';
    case LogLevel::Warning: return 'W';
    case LogLevel::Error: return 'E';
    }
    return '?';
}

void setLogEchoToStderr(bool echo) {
    std::lock_guard<std::mutex> lock(logMutex);
    echoToStderr = echo;
}

void setLogDirectory(const char* directory) {
    std::lock_guard<std::mutex> lock(logMutex);
    if (logFile) {
        fclose(logFile);
        logFile = nullptr;
    }
    if (directory && *directory) {
        std::string path = std::string(directory) + "/debug.log";
        // Mode "w" empties an earlier log. If opening fails, logFile stays null and the other
        // outputs carry on.
        logFile = fopen(path.c_str(), "w");
    }
}

std::vector<std::string> recentLogProblems(size_t count) {
    std::lock_guard<std::mutex> lock(logMutex);
    const unsigned long kept = problemCount < kRecentProblemLines ? problemCount : kRecentProblemLines;
    if (count > kept) count = kept;
    std::vector<std::string> lines;
    // With 20 problems so far and 3 wanted, i runs from 17 to 19 and reads slots 1, 2 and 3,
    // oldest first.
    for (unsigned long i = problemCount - count; i < problemCount; ++i)
        lines.push_back(recentProblems[i % kRecentProblemLines]);
    return lines;
}

unsigned long logProblemCount() {
    std::lock_guard<std::mutex> lock(logMutex);
    return problemCount;
}

void setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(logMutex);
    extraSink = std::move(sink);
}

void logMessage(LogLevel level, const char* module, const char* format, ...) {
    va_list args;
    va_start(args, format);
    writeLine(level, module, format, args);
    va_end(args);
}

// Variadic arguments cannot be passed on to logMessage, so each shorthand opens its own va_list
// for writeLine.
#define TW_LOG_SHORTHAND(function, level)                        \
    void function(const char* module, const char* format, ...) { \
        va_list args;                                            \
        va_start(args, format);                                  \
        writeLine(level, module, format, args);                  \
        va_end(args);                                            \
    }

TW_LOG_SHORTHAND(logDebug, LogLevel::Debug)
TW_LOG_SHORTHAND(logInfo, LogLevel::Info)
TW_LOG_SHORTHAND(logWarning, LogLevel::Warning)
TW_LOG_SHORTHAND(logError, LogLevel::Error)
#undef TW_LOG_SHORTHAND
