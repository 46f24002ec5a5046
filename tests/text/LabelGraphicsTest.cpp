#include <gtest/gtest.h>

#include <memory>

#include "TextTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "platform/Display.h"
#include "platform/gfx/GfxRecordingDevice.h"
#include "text/GraphicsLabels.h"

namespace {

const char* kDebugStyles =
    "<StyleTags><STYLE name=\"ROOT_DEFAULT\" typeface=\"Sans\" size=\"16\" colour=\"0xFFFFFF\"/></StyleTags>";

// Labels wired to Graphics on the recording device, whose textures keep
// their pixels, so uploads can be read back.
class LabelGraphics : public ::testing::Test {
protected:
    void SetUp() override {
        selectGfxBackend(GfxBackend::Recording);
        displayGeometry() = DisplayGeometry{};
        graphics = std::make_unique<Graphics>();
        device = static_cast<GfxRecordingDevice*>(Graphics::device());
        ASSERT_NE(device, nullptr);
        installVectorLabels();
        // Content from memory instead of resource manager 0.
        TestContent::install(kDebugStyles);
        device->clearRecords();
    }
    void TearDown() override {
        ImageCache::clear();
        graphics.reset();
        displayGeometry() = DisplayGeometry{};
    }

    // Opaque-ish pixels in a texture's top level, over w x h.
    int inkIn(GfxTexture* texture, int w, int h) {
        GfxLockedRect rect;
        if (!device->lockTexture(texture, rect, true)) return -1;
        int count = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (rect.bits[y * rect.pitch + x * 4 + 3] > 128) ++count;
        device->unlockTexture(texture);
        return count;
    }

    const GfxRecordingDevice::DrawCall* lastTexturedDraw() {
        Graphics::flush();
        const auto& calls = device->drawCalls();
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->texture) return &*it;
        return nullptr;
    }

    std::unique_ptr<Graphics> graphics;
    GfxRecordingDevice* device = nullptr;
};

TEST_F(LabelGraphics, DrawTextUploadsTheLabelAndDrawsItAnchored) {
    graphics->drawText(String("Hello"), 300.0f, 200.0f, AnchorRight | AnchorBottom);
    const GfxRecordingDevice::DrawCall* call = lastTexturedDraw();
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->vertices.size(), 6u);
    const int w = call->texture->width();
    const int h = call->texture->height();
    EXPECT_GT(w, 20);
    EXPECT_NEAR(h, 16, 1);
    EXPECT_GT(inkIn(call->texture, w, h), 20);

    float minX = 1e9f, maxX = -1e9f;
    for (const GfxVertex& v : call->vertices) {
        minX = std::min(minX, v.x + 0.5f);
        maxX = std::max(maxX, v.x + 0.5f);
    }
    EXPECT_NEAR(maxX, 300.0f, 1.0f);
    EXPECT_NEAR(maxX - minX, static_cast<float>(w), 1.0f);
}

TEST_F(LabelGraphics, TheSameTextReusesItsLabel) {
    graphics->drawText(String("cached"), 10.0f, 10.0f);
    Graphics::flush();
    const int textures = device->liveTextures();
    for (int i = 0; i < 5; ++i) graphics->drawText(String("cached"), 10.0f, 10.0f);
    graphics->drawText(7, 10.0f, 30.0f);
    Graphics::flush();
    EXPECT_EQ(device->liveTextures(), textures + 1);  // only the "7" label is new
}

TEST_F(LabelGraphics, MissingPictureShowsItsNameOnThePlaceholder) {
    device->clearRecords();
    Image* placeholder = ImageCache::get(String("images/nothing_here.png"), true);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->width(), 200);
    EXPECT_EQ(placeholder->height(), 50);
    // The name was drawn into the placeholder from a label texture with ink.
    bool drewName = false;
    for (const auto& call : device->drawCalls())
        if (call.texture && call.target && call.target->texture() == placeholder->texture() &&
            inkIn(call.texture, call.texture->width(), call.texture->height()) > 50)
            drewName = true;
    EXPECT_TRUE(drewName);
}

TEST_F(LabelGraphics, LabelsRenderAgainAfterADeviceReset) {
    JLabel label;
    label.setText("reset");
    label.render(true);
    ASSERT_NE(label.image(), nullptr);
    ASSERT_TRUE(label.isValid());
    graphics->resetDevice();
    JLabel::invalidateAll();
    EXPECT_FALSE(label.isValid());
    label.render(true);
    EXPECT_GT(inkIn(label.image()->texture(), label.labelWidth(), label.pictureHeight()), 10);
}

}  // namespace
