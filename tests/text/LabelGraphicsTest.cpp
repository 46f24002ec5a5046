#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "RecordingGraphicsTest.h"
#include "TextTestSupport.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "platform/gfx/GfxRecordingDevice.h"

namespace {

const char* kDebugStyles =
    "<StyleTags><STYLE name=\"ROOT_DEFAULT\" typeface=\"Sans\" size=\"16\" colour=\"0xFFFFFF\"/></StyleTags>";

// Labels wired to Graphics on the recording device, whose textures keep
// their pixels, so uploads can be read back.
class LabelGraphics : public RecordingGraphicsTest {
protected:
    void SetUp() override {
        services.vectorLabels = true;
        RecordingGraphicsTest::SetUp();
        if (HasFatalFailure()) return;
        // Content from memory instead of resource manager 0.
        TestContent::install(kDebugStyles);
        device->clearRecords();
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

    // Device coordinates back to design pixels (y down).
    float designY(const GfxVertex& v) const { return static_cast<float>(graphics->targetHeight()) - (v.y - 0.5f); }

    // The first and last rows of a texture's top level that hold any ink,
    // over w x h; -1, -1 for none.
    std::pair<int, int> inkRows(GfxTexture* texture, int w, int h) {
        GfxLockedRect rect;
        if (!device->lockTexture(texture, rect, true)) return {-1, -1};
        int first = -1, last = -1;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (rect.bits[y * rect.pitch + x * 4 + 3] > 0) {
                    if (first < 0) first = y;
                    last = y;
                }
        device->unlockTexture(texture);
        return {first, last};
    }

    const GfxRecordingDevice::DrawCall* lastTexturedDraw() {
        Graphics::flush();
        const auto& calls = device->drawCalls();
        for (auto it = calls.rbegin(); it != calls.rend(); ++it)
            if (it->texture) return &*it;
        return nullptr;
    }
};

TEST_F(LabelGraphics, DrawTextUploadsTheLabelAndDrawsItAnchored) {
    graphics->drawText(String("Hello"), 300.0f, 200.0f, AnchorRight | AnchorBottom);
    const GfxRecordingDevice::DrawCall* call = lastTexturedDraw();
    ASSERT_NE(call, nullptr);
    ASSERT_EQ(call->vertices.size(), 6u);
    const int w = call->texture->width();
    const int h = call->texture->height();
    EXPECT_GT(w, 20);
    // As tall as the text, and a few rows for the tops of its tall letters.
    EXPECT_GE(h, 16);
    EXPECT_LE(h, 16 * 1.5);
    EXPECT_GT(inkIn(call->texture, w, h), 20);

    float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
    for (const GfxVertex& v : call->vertices) {
        minX = std::min(minX, v.x + 0.5f);
        maxX = std::max(maxX, v.x + 0.5f);
        minY = std::min(minY, designY(v));
        maxY = std::max(maxY, designY(v));
    }
    EXPECT_NEAR(maxX, 300.0f, 1.0f);
    EXPECT_NEAR(maxX - minX, static_cast<float>(w), 1.0f);
    EXPECT_NEAR(maxY, 200.0f, 1.0f);
    EXPECT_NEAR(maxY - minY, static_cast<float>(h), 1.0f);
}

TEST_F(LabelGraphics, TallLettersAreWholeAndStandWhereTheyStood) {
    // 40-pixel text: the tops of T, b, h, k, l and d rise above the first
    // baseline by more than the 0.72 of the line it sits below the text's
    // top. The picture holds them, and is drawn higher by the rows it gained,
    // so that the text stands where it stood for every anchor.
    TestContent::install(
        "<StyleTags><STYLE name=\"ROOT_DEFAULT\" typeface=\"Sans\" size=\"40\" colour=\"0xFFFFFF\"/></StyleTags>");
    struct Case {
        int anchor;
        float areaTop;  // the top of the 40-row text box the anchor places
    } cases[] = {{AnchorLeft | AnchorTop, 200.0f}, {AnchorBottom, 160.0f}, {AnchorVCentre, 180.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.anchor);
        device->clearRecords();
        graphics->drawText(String("Tblhkd"), 300.0f, 200.0f, c.anchor);
        const GfxRecordingDevice::DrawCall* call = lastTexturedDraw();
        ASSERT_NE(call, nullptr);
        const int w = call->texture->width(), h = call->texture->height();
        const auto [firstInk, lastInk] = inkRows(call->texture, w, h);
        ASSERT_GE(firstInk, 0);
        EXPECT_GE(firstInk, 2) << "clear rows above the tallest letters";
        float top = 1e9f;
        for (const GfxVertex& v : call->vertices) top = std::min(top, designY(v));
        // The letters stand on the baseline (b and d dip 0.6 below it).
        EXPECT_NEAR(top + static_cast<float>(lastInk), c.areaTop + 0.72f * 40.0f, 1.0f);
    }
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
