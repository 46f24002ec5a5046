#pragma once

// A test that draws on the recording graphics device: the engine's services
// on a fresh process state (the recording device plus whatever `services`
// asks for), a back-buffer Graphics for the design space in a window, and
// the device, to read what was drawn.

#include <gtest/gtest.h>

#include <memory>

#include "graphics/Graphics.h"
#include "platform/gfx/GfxRecordingDevice.h"
#include "app/services/EngineServices.h"

class RecordingGraphicsTest : public ::testing::Test {
protected:
    // The reset comes before the derived fixture's members are made, so a
    // member that sets state of its own (a game folder) keeps it.
    RecordingGraphicsTest() { resetEngineServices(); }

    // Fixtures that want more services set them before calling this.
    void SetUp() override {
        services.graphics = GfxBackend::Recording;
        installEngineServices(services);
        graphics = std::make_unique<Graphics>();
        device = static_cast<GfxRecordingDevice*>(Graphics::device());
        ASSERT_NE(device, nullptr);
        ASSERT_TRUE(graphics->isReady());
    }
    // Fixtures destroy what they made on the device before calling this.
    // Resource threads, images and labels go while the device exists; the
    // Graphics, and with it the device, last.
    void TearDown() override {
        resetEngineServices();
        graphics.reset();
    }

    EngineServices services;
    std::unique_ptr<Graphics> graphics;
    GfxRecordingDevice* device = nullptr;
};
