// Start-up costs of the resource layer: opening every entry of a bundle of
// 2000 small gzip entries, and loading a 4-page image atlas.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "AtlasWriter.h"
#include "BundleWriter.h"
#include "GameFolder.h"
#include "graphics/Graphics.h"
#include "resources/BundleIndex.h"
#include "resources/Gzip.h"
#include "resources/ResourceManager.h"
#include "app/services/EngineServices.h"

namespace {

// Sizes the written bundle, the read loops and the rate counters alike, so a change here keeps all
// of them in step.
constexpr int entryCount = 2000;

// Puts 100 entries in a folder: i = 1234 gives levels/level12/item1234.xml. The writer and both
// ways of reading build names here, so they must agree on it.
std::string entryName(int i) { return "levels/level" + std::to_string(i / 100) + "/item" + std::to_string(i) + ".xml"; }

// The bench content is the bundle "res" beside the program of a throw-away
// game folder.
void writeBenchBundle(const GameFolder& folder, const BundleTool::BundleWriter& writer) {
    folder.writeBundle("res", writer);
    // Must follow the write: an index kept from before it would describe the old contents.
    BundleIndexCache::shared().clear();
}
std::string bundlePath(const GameFolder& folder) { return folder.bin() + "/res"; }

// Builds the bundle on the first call only and keeps the folder until the program ends. Callers
// call it ahead of their timed loops, so writing never counts in the figures.
GameFolder& smallEntries() {
    static GameFolder folder;
    static bool written = false;
    if (!written) {
        BundleTool::BundleWriter writer;
        for (int i = 0; i < entryCount; ++i) {
            // The products wrap to stay within 1280 x 960: i = 200 gives x = 1400 % 1280 = 120 and
            // y = 2600 % 960 = 680.
            std::string text = "<ITEM id=\"" + std::to_string(i) + "\" x=\"" + std::to_string(i * 7 % 1280) +
                               "\" y=\"" + std::to_string(i * 13 % 960) + "\" image=\"images\\item.png\"/>\n";
            text += text;
            writer.add(entryName(i), std::vector<uint8_t>(text.begin(), text.end()), BundleTool::Storage::gzip);
        }
        writeBenchBundle(folder, writer);
        written = true;
    }
    return folder;
}

// The cache switch belongs to the shared cache, not to this run, so it is set before the loop and
// turned back on afterwards for the benchmarks that follow.
void openEveryEntry(benchmark::State& state, bool cached) {
    smallEntries();
    BundleIndexCache::shared().setEnabled(cached);
    ResourceManager manager;
    manager.setBundle("res");
    int64_t bytes = 0;
    for (auto _ : state) {
        for (int i = 0; i < entryCount; ++i) {
            DataInputStream* stream = manager.getResource(entryName(i), false, false);
            bytes += stream->size();
            manager.release(stream);
        }
    }
    BundleIndexCache::shared().setEnabled(true);
    benchmark::DoNotOptimize(bytes);
    // One iteration opens all 2000 entries, so three iterations count as 6000 before the library
    // divides by the time.
    state.counters["entries/s"] =
        benchmark::Counter(double(entryCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OpenEveryEntry_IndexCached(benchmark::State& state) { openEveryEntry(state, true); }
// Every open scans the whole directory again.
void BM_OpenEveryEntry_RescanEachOpen(benchmark::State& state) { openEveryEntry(state, false); }

// The plain approach without any directory: read record headers from the
// start of the file until the first name that ends with the wanted one,
// then read and decode that entry.
void BM_OpenEveryEntry_LinearScanToMatch(benchmark::State& state) {
    const GameFolder& folder = smallEntries();
    int64_t bytes = 0;
    // Reads four bytes, highest first: 00 00 01 2C gives 300. A short read gives -1, which ends
    // the record loop below at the end of the file.
    auto readInt = [](FILE* f) {
        uint8_t b[4] = {0, 0, 0, 0};
        if (fread(b, 1, 4, f) != 4) return int32_t(-1);
        return int32_t(uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
    };
    for (auto _ : state) {
        for (int i = 0; i < entryCount; ++i) {
            const std::string wanted = entryName(i);
            // Reopening puts every search back at the first record. With records in the order they
            // were added, entry i skips i others, 1999000 skips for one pass over the bundle.
            FILE* f = fopen(bundlePath(folder).c_str(), "rb");
            std::string name;
            for (;;) {
                const int32_t nameLength = readInt(f);
                if (nameLength <= 0) break;
                name.resize(static_cast<size_t>(nameLength));
                if (fread(name.data(), 1, name.size(), f) != name.size()) break;
                const int32_t compression = readInt(f);
                const int32_t dataLength = readInt(f);
                // The length test has to come first, as the unsigned subtraction would wrap for a
                // name shorter than the wanted one.
                if (name.size() >= wanted.size() &&
                    name.compare(name.size() - wanted.size(), wanted.size(), wanted) == 0) {
                    std::vector<uint8_t> stored(static_cast<size_t>(dataLength)), out;
                    // Decoding runs only after a complete read of a record marked 1. Otherwise
                    // nothing is added to bytes, but the search still ends at this match.
                    if (fread(stored.data(), 1, stored.size(), f) == stored.size() && compression == 1 &&
                        Gzip::decode(stored.data(), dataLength, out) == Gzip::Result::ok)
                        bytes += static_cast<int64_t>(out.size());
                    break;
                }
                // Steps over the data of a record that did not match, leaving the file at the next
                // header.
                fseek(f, dataLength, SEEK_CUR);
            }
            fclose(f);
        }
    }
    benchmark::DoNotOptimize(bytes);
    state.counters["entries/s"] =
        benchmark::Counter(double(entryCount) * double(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_OpenEveryEntry_IndexCached)->Unit(benchmark::kMillisecond);
// Fixed at two passes, 4000 opens, instead of letting the library choose the count.
BENCHMARK(BM_OpenEveryEntry_RescanEachOpen)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_OpenEveryEntry_LinearScanToMatch)->Unit(benchmark::kMillisecond)->Iterations(2);

// A 4-page atlas of 512 x 512 pages holding 400 pictures, in a bundle.
GameFolder& fourPageAtlas() {
    static GameFolder folder;
    static bool written = false;
    if (!written) {
        std::vector<AtlasTool::Picture> pictures;
        for (int i = 0; i < 400; ++i) {
            AtlasTool::Picture picture;
            picture.name =
                AtlasTool::entryName("images\\", "set" + std::to_string(i % 8) + "/p" + std::to_string(i) + ".png");
            // Widths run from 40 to 56 and heights from 40 to 62. A pair of sizes comes back only
            // after 17 * 23 = 391 pictures.
            picture.image.width = 40 + i % 17;
            picture.image.height = 40 + i % 23;
            picture.image.pixels.assign(static_cast<size_t>(picture.image.width) * picture.image.height, 0);
            // Leaves a border of two zero pixels. Inside, x * 4 and y * 4 stay below 256, and the
            // ninth bit of i falls on a bit that y * 4 leaves clear: x = 10, y = 5, i = 300 gives
            // 0xFF28152C.
            for (int y = 2; y < picture.image.height - 2; ++y)
                for (int x = 2; x < picture.image.width - 2; ++x)
                    picture.image.pixels[static_cast<size_t>(y * picture.image.width + x)] =
                        0xff000000u | uint32_t(x * 4) << 16 | uint32_t(y * 4) << 8 | uint32_t(i);
            pictures.push_back(std::move(picture));
        }
        AtlasTool::PackOptions options;
        options.pageSize = 512;
        AtlasTool::PackedAtlas atlas;
        std::string error;
        AtlasTool::packPictures(pictures, options, atlas, error);
        BundleTool::BundleWriter writer;
        // Stored with gzip, so a load also pays for unpacking.
        writer.add("DXT1_ImgAtlas.iaf", atlas.encode(), BundleTool::Storage::gzip);
        writeBenchBundle(folder, writer);
        written = true;
    }
    return folder;
}

// The services, with the program folder that holds the bundle, are installed before Graphics is
// made and before any manager looks for "res".
void BM_LoadFourPageImageAtlas(benchmark::State& state) {
    EngineServices services;
    services.contentHandlers = true;
    services.programFolder = fourPageAtlas().bin();
    resetEngineServices();
    installEngineServices(services);
    auto graphics = std::make_unique<Graphics>();
    for (auto _ : state) {
        // Made anew inside the timed loop, so setting up and destroying the manager count in the
        // load time.
        ResourceManager manager;
        manager.setBundle("res");
        manager.release(manager.getResource("DXT1_ImgAtlas.iaf", false, true));
        // Assigned, not summed, so the report shows the counts of one load however many iterations
        // run.
        state.counters["pages"] = manager.atlasPageCount();
        state.counters["pictures"] = manager.atlasPictureCount();
    }
    resetEngineServices();
}
BENCHMARK(BM_LoadFourPageImageAtlas)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
