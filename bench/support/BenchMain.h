#pragma once

// The start of every drawing benchmark: the OpenGL window shown, the
// engine's services for it and a Graphics on it; the benchmark runs with
// that Graphics, and then everything closes in order.

#include <cstdio>
#include <functional>
#include <string>

#include "OpenGLWindow.h"

// Answers the process's exit status: 0 once `body` has run, 1 (with the
// reason on stderr) when there is no window or no OpenGL device.
inline int runInOpenGLWindow(const std::function<void(Graphics& graphics)>& body) {
    OpenGLWindow window;
    const std::string error = window.open(OpenGLWindow::Visibility::Shown);
    if (!error.empty()) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    body(*window.graphics);
    return 0;
}
