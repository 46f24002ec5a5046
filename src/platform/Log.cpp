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
}  // namespace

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
        logFile = fopen(path.c_str(), "w");
    }
}

void setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(logMutex);
    extraSink = std::move(sink);
}

void logLine(const char* format, ...) {
    char buffer[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);

    std::lock_guard<std::mutex> lock(logMutex);
    if (echoToStderr) fprintf(stderr, "%s\n", buffer);
    if (logFile) {
        fprintf(logFile, "%s\n", buffer);
        fflush(logFile);
    }
    if (extraSink) extraSink(buffer);
}
