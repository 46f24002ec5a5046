// Vector-label throughput: full renders of a 30-character text at 24 px into
// a CPU surface, and Graphics::drawText of a text whose label is cached.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "graphics/Graphics.h"
#include "app/services/EngineServices.h"
#include "text/JLabel.h"
#include "text/TextResources.h"

namespace {

const char* kText = "The quick brown fox jumps over";  // 30 characters

void installContent() {
    static std::vector<uint8_t> font = [] {
        std::ifstream in(TW_BENCH_FONT, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    setTextResourceReader([](const String& name, std::vector<uint8_t>& bytes) {
        if (name != String("Sans")) return false;
        bytes = font;
        return true;
    });
}

void prepare(JLabel& label) {
    label.setTypeface("Sans");
    label.setFontSize(0.0f, 24.0f);
    label.setSize(400, 40);
    label.setText(kText);
}

// Layout, rasterising and upload of the whole text each time.
void BM_LabelRender(benchmark::State& state) {
    installContent();
    JLabel label;
    prepare(label);
    label.render(true);
    for (auto _ : state) {
        label.invalidate();
        benchmark::DoNotOptimize(label.render(true));
    }
    state.counters["labels/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LabelRender);

// The same with a fresh label each time (formatter made, styles looked up).
void BM_NewLabelRender(benchmark::State& state) {
    installContent();
    for (auto _ : state) {
        JLabel label;
        prepare(label);
        benchmark::DoNotOptimize(label.render(true));
    }
    state.counters["labels/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NewLabelRender);

// drawText of a text already held by one of the 50 cached labels, on the
// recording device (batching cost included, no GPU).
void BM_DrawTextCached(benchmark::State& state) {
    resetEngineServices();
    EngineServices services;
    services.vectorLabels = true;
    installEngineServices(services);
    auto graphics = std::make_unique<Graphics>();
    installContent();
    const String text(kText);
    graphics->drawText(text, 10.0f, 10.0f);
    for (auto _ : state) {
        graphics->drawText(text, 10.0f, 10.0f);
        if ((state.iterations() & 1023) == 0) Graphics::flush();
    }
    Graphics::flush();
}
BENCHMARK(BM_DrawTextCached);

}  // namespace

BENCHMARK_MAIN();
