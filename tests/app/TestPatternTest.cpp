#include <gtest/gtest.h>

#include "TestSupport.h"
#include "app/TestPatternEngine.h"
#include "graphics/Graphics.h"
#include "platform/Display.h"
#include "platform/gfx/GfxRecordingDevice.h"

namespace {

// The test-pattern engine draws through Graphics only: shapes, a texture it
// made itself, and the cursor where the mouse was reported.
TEST(TestPattern, DrawsShapesItsTextureAndTheCursor) {
    resetPlatformState();
    displayGeometry() = DisplayGeometry{};  // a 1280 x 960 window
    TestPatternEngine engine;
    engine.designWidth = 1280;
    engine.designHeight = 960;
    engine.startUp();
    auto* device = dynamic_cast<GfxRecordingDevice*>(Graphics::device());
    ASSERT_NE(device, nullptr);

    auto cursorDrawn = [&](float x, float y) {
        // The cursor's tip is a vertex at (x, y) of the design space; the
        // device's y axis points up from the bottom of the 960-row target,
        // and vertices sit half a pixel off to hit pixel centres.
        for (const auto& call : device->drawCalls())
            for (const GfxVertex& v : call.vertices)
                if (std::abs(v.x - (x - 0.5f)) < 0.01f && std::abs(v.y - (960.0f - y + 0.5f)) < 0.01f) return true;
        return false;
    };

    for (auto [x, y] : {std::pair{640, 480}, std::pair{100, 50}}) {
        if (x != 640) engine.onMouseMoved(x, y);
        device->clearRecords();
        int presents = device->presentCount();
        engine.renderFrame();
        const auto& calls = device->drawCalls();
        ASSERT_FALSE(calls.empty());
        int textured = 0, lines = 0;
        for (const auto& call : calls) {
            if (call.texture) ++textured;
            if (call.type == GfxPrimitive::LineList || call.type == GfxPrimitive::LineStrip) ++lines;
        }
        EXPECT_GE(textured, 1);
        EXPECT_GE(lines, 1);
        EXPECT_TRUE(cursorDrawn(static_cast<float>(x), static_cast<float>(y))) << x << "," << y;
        EXPECT_EQ(device->presentCount(), presents + 1);
    }
    resetPlatformState();
}

}  // namespace
