// Feeds arbitrary bitmap font descriptions to the font reader, then lays a
// text out with the font (wrapping, pages, appearing letters) and walks every
// glyph it would draw.

#include <cstdint>
#include <string>
#include <vector>

#include "app/services/EngineServices.h"
#include "graphics/Graphics.h"
#include "platform/Log.h"
#include "text/BitmapTextBlock.h"
#include "text/GfxFont.h"

namespace {

void startOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    setLogEchoToStderr(false);
    installEngineServices(EngineServices());
    new Graphics();  // the recording device the glyph pictures are made on
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 32 * 1024) return 0;
    startOnce();
    const std::string description(reinterpret_cast<const char*>(data), size);
    GfxFont font("f", -2, -4, description.c_str());
    for (int wrap : {0, 60, 400}) {
        BitmapTextBlock block;
        block.layout(&font, "Hello, World! The quick brown fox\njumps over 13 lazy dogs.", wrap, 2, 30.0f);
        block.place(100, 100, 0);
        block.update(0.2f);
        block.nextPage();
        block.update(5.0f);
        block.forEachDrawnGlyph(1.0f, 1.0f, 1.0f, [](const BitmapTextBlock::GlyphDraw&) {});
        (void)block.shownHeight();
        (void)block.widestLine();
    }
    (void)font.scaledLineHeight();
    return 0;
}
