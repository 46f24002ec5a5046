#pragma once

// The hidden OpenGL window of the real-pixel tests, opened as a test
// assertion: the set-up every real-pixel test shares.

#include <gtest/gtest.h>

#include <string>

#include "OpenGLWindow.h"
#include "graphics/Image.h"

class OpenGLTestWindow : public OpenGLWindow {
public:
    // Services beyond the OpenGL device (labels, ...) come in `services`.
    ::testing::AssertionResult open(const EngineServices& services = EngineServices()) {
        const std::string error = OpenGLWindow::open(Visibility::Hidden, services);
        if (!error.empty()) return ::testing::AssertionFailure() << error;
        return ::testing::AssertionSuccess();
    }
};
