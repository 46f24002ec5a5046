// Costs of the bitmap text block: wrapping a paragraph, placing its glyphs,
// advancing the appearing, and walking one page's glyph drawings (the part
// of paint() that is the block's own; the drawing is the device's).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "graphics/Image.h"
#include "text/BitmapTextBlock.h"
#include "text/GfxFont.h"

namespace {

// 95 printable characters, advances 14..23, line height 36.
std::unique_ptr<GfxFont> makeFont() {
    std::string chars, glyphs;
    for (int c = 33; c < 127; ++c) {
        // The characters end up inside a double-quoted attribute of the description, where a raw
        // quote, angle bracket or ampersand would break the markup, so those four become '~' but
        // keep their own glyph entry.
        chars += (c == '"' || c == '<' || c == '>' || c == '&') ? '~' : static_cast<char>(c);
        const int i = c - 33;
        ImageCache::registerImage(String("bench" + std::to_string(i) + ".png"), new Image());
        // Widths cycle through ten values and offsets through three, so neighbouring glyphs
        // differ: 'A' is 65, giving i = 32, width 14 + 2 = 16 and y = 2.
        glyphs += "<g width=\"" + std::to_string(14 + i % 10) + "\" y=\"" + std::to_string(i % 3) + "\"/>";
    }
    std::string description = "<f width=\"24\" height=\"36\" chars=\"" + chars + "\">" + glyphs + "</f>";
    return std::make_unique<GfxFont>(String("bench"), -2, 0, description.c_str());
}

// Built on the first call and shared by the benchmarks below; the static keeps ownership, so
// callers must not delete the result.
GfxFont* font() {
    static std::unique_ptr<GfxFont> f = makeFont();
    return f.get();
}

// About 300 characters: a dialogue box's worth.
const String kParagraph(
    "The ferry leaves at dawn. Bring the lantern, the map and whatever the old keeper left in the tower; "
    "we will not come back this way. Are you ready? The wind is turning and the tide will not wait for us! "
    "Keep close to the rocks, mind the fog, and count the bells as we pass the headland.");

void BM_Layout(benchmark::State& state) {
    BitmapTextBlock block;
    for (auto _ : state) {
        block.layout(font(), kParagraph, 600, 4, 20);
        benchmark::DoNotOptimize(block.lineCount());
    }
    // Counts characters as items, so the reported rate is characters per second and not layouts
    // per second.
    state.SetItemsProcessed(state.iterations() * kParagraph.length());
}
BENCHMARK(BM_Layout);

void BM_Place(benchmark::State& state) {
    BitmapTextBlock block;
    // Placing works on a block that is already laid out; doing that before the loop keeps wrapping
    // out of the timing.
    block.layout(font(), kParagraph, 600, 4, 20);
    for (auto _ : state) {
        block.place(640, 480, 5);
        benchmark::DoNotOptimize(block.placedCount());
    }
    state.SetItemsProcessed(state.iterations() * kParagraph.length());
}
BENCHMARK(BM_Place);

void BM_UpdateAppearing(benchmark::State& state) {
    BitmapTextBlock block;
    block.layout(font(), kParagraph, 600, 1000, 20);
    int frames = 0;
    for (auto _ : state) {
        block.update(1.0f / 60);
        // At a sixtieth of a second per update, page 0 is set again after 1000 updates, about 16.7
        // simulated seconds; that call is timed too, but its cost is spread over those updates.
        if (++frames == 1000) {
            block.setPage(0);
            frames = 0;
        }
    }
}
BENCHMARK(BM_UpdateAppearing);

void BM_WalkFullPage(benchmark::State& state) {
    BitmapTextBlock block;
    block.layout(font(), kParagraph, 600, 4, 0);
    block.place(640, 480, 5);
    int drawn = 0;
    for (auto _ : state) {
        block.forEachDrawnGlyph(1, 1, 1, [&](const BitmapTextBlock::GlyphDraw& d) { drawn += d.index > 0; });
        benchmark::DoNotOptimize(drawn);
    }
    // The count runs on over all iterations, so dividing gives glyphs per walk: 120000 counted in
    // 500 iterations would report 240.
    state.counters["glyphs"] = static_cast<double>(drawn) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_WalkFullPage);

}  // namespace

BENCHMARK_MAIN();
