// Image and sound atlases read from bundle entries, against a stand-in image
// store and sound registry: what is created, progress, clean-up and the
// refusal of damaged atlases.
#include <gtest/gtest.h>

#include <functional>

#include "AtlasWriter.h"
#include "BundleWriter.h"
#include "FakeContent.h"
#include "GameFolder.h"
#include "platform/Log.h"
#include "resources/Atlas.h"
#include "resources/ResourceManager.h"

using AtlasTool::ImageAtlasEntry;
using BundleTool::BundleWriter;
using BundleTool::Storage;

namespace {

// The trims come last and default to 0, in the order left, right, top, bottom. The texture
// corners, flag and scale are the same for every picture, and 0.25, 0.5, 0.75 and 1 all have exact
// float values, so they can be compared after encoding and parsing without rounding doubts.
AtlasPictureFields fields(int w, int h, int l = 0, int r = 0, int t = 0, int b = 0) {
    AtlasPictureFields f;
    f.width = w;
    f.height = h;
    f.u0 = 0.25f;
    f.v0 = 0.5f;
    f.u1 = 0.75f;
    f.v1 = 1.0f;
    f.flag = true;
    f.trimLeft = l;
    f.trimRight = r;
    f.trimTop = t;
    f.trimBottom = b;
    f.scale = 0.5f;
    return f;
}

// Puts the atlas bytes into a bundle and loads it through a manager.
struct LoadedAtlas {
    // Member order matters: members are destroyed in reverse, so the manager goes before the
    // content it still has pictures and pages in, and before the game folder.
    GameFolder game;
    FakeContent content;
    std::unique_ptr<ResourceManager> manager = std::make_unique<ResourceManager>();
    std::vector<std::string> log;

    explicit LoadedAtlas(const std::vector<uint8_t>& atlas, Storage storage = Storage::gzip) {
        BundleWriter writer;
        writer.add("Atlas.iaf", atlas, storage);
        game.writeBundle("res", writer);
        manager->setBundle("res");
        setLogEchoToStderr(false);
        // The sink captures this object, so it is installed only around the load and removed
        // before the constructor ends. Lines logged later, such as during the manager's clean-up,
        // never reach `log`. The echo is off meanwhile, which keeps the expected refusal messages
        // out of the test output.
        setLogSink([this](const std::string& line) { log.push_back(line); });
        // The whole load happens within this statement: no test using this struct calls
        // processResource itself, and the returned stream is handed straight back to the manager.
        manager->release(manager->getResource("Atlas.iaf", false, true));
        setLogSink(nullptr);
        setLogEchoToStderr(true);
    }
};

TEST(ImageAtlas, OnePageAndTwoEntriesMakeThreeImages) {
    const std::vector<uint8_t> page = {'P', 'N', 'G', '!'};
    LoadedAtlas loaded(AtlasTool::encodeImageAtlas(
        {page}, {{"images\\a.png", 0, fields(10, 20, 1, 2, 3, 4)}, {"images\\b.png", 0, fields(5, 6)}}));

    ASSERT_EQ(loaded.content.pages.size(), 1u);
    EXPECT_EQ(loaded.content.pageBytes[0], page);
    ASSERT_EQ(loaded.content.pictures.size(), 2u);
    EXPECT_EQ(loaded.content.registered, (std::vector<std::string>{"images\\a.png", "images\\b.png"}));
    const AtlasPictureFields& a = loaded.content.pictures[0]->fields;
    EXPECT_EQ(loaded.content.pictures[0]->pageId, 0);
    EXPECT_EQ(loaded.content.pictures[1]->pageId, 0);
    // The full size is the stored size plus the trims on both sides: 10 + 1 + 2 = 13 across and 20
    // + 3 + 4 = 27 down.
    EXPECT_EQ(a.fullWidth(), 13);
    EXPECT_EQ(a.fullHeight(), 27);
    EXPECT_FLOAT_EQ(a.u0, 0.25f);
    EXPECT_FLOAT_EQ(a.v1, 1.0f);
    EXPECT_FLOAT_EQ(a.scale, 0.5f);
    EXPECT_TRUE(a.flag);
    EXPECT_EQ(loaded.manager->atlasPageCount(), 1);
    EXPECT_EQ(loaded.manager->atlasPictureCount(), 2);
    EXPECT_TRUE(loaded.log.empty());
}

TEST(ImageAtlas, FlagIsTrueOnlyAboveZero) {
    // A single entry makes its fields the last bytes of the atlas, so the flag can be found by
    // counting back from the end, whatever the page and name lengths.
    std::vector<uint8_t> bytes = AtlasTool::encodeImageAtlas({{'p'}}, {{"x", 0, fields(1, 1)}});
    // The flag is the 4 bytes before the four trims and the scale.
    const size_t flagAt = bytes.size() - 4 * 6;
    for (int32_t value : {-1, 0, 1, 7}) {
        // Writes the value high byte first, all four bytes each time, so nothing is left from the
        // previous pass: 7 becomes 00 00 00 07 and -1 becomes FF FF FF FF. The cast to unsigned
        // comes before the shift so that negative values give plain bit patterns.
        for (int i = 0; i < 4; ++i) bytes[flagAt + i] = static_cast<uint8_t>(uint32_t(value) >> (24 - 8 * i));
        Atlas::ImageLayout layout;
        std::string error;
        ASSERT_TRUE(Atlas::parseImageAtlas(bytes.data(), static_cast<int>(bytes.size()), layout, error));
        EXPECT_EQ(layout.entries[0].fields.flag, value > 0) << value;
    }
}

TEST(ImageAtlas, UnnamedPicturesAreKeptButNotRegistered) {
    LoadedAtlas loaded(
        AtlasTool::encodeImageAtlas({{'p'}, {'q'}}, {{"", 1, fields(4, 4)}, {"named", 0, fields(2, 2)}}));
    ASSERT_EQ(loaded.content.pictures.size(), 2u);
    // The unnamed entry points at the second page, so a loader that ignored the index and used
    // page 0 would fail here.
    EXPECT_EQ(loaded.content.pictures[0]->pageId, 1);
    EXPECT_EQ(loaded.content.registered, (std::vector<std::string>{"named"}));
    EXPECT_EQ(loaded.manager->atlasPictureCount(), 2);

    // The manager's clean-up removes the named picture by name, destroys the
    // unnamed one and every page.
    FakeContent& content = loaded.content;
    // Destroys the manager early while the fake content stays alive, so its records can still be
    // read below.
    loaded.manager.reset();
    EXPECT_EQ(content.unregistered, (std::vector<std::string>{"named"}));
    EXPECT_FALSE(content.pictures[0]->alive);
    EXPECT_FALSE(content.pages[0]->alive);
    EXPECT_FALSE(content.pages[1]->alive);
}

TEST(ImageAtlas, ZeroEntriesCreateOnlyPages) {
    LoadedAtlas loaded(AtlasTool::encodeImageAtlas({{'a'}, {'b'}, {'c'}}, {}));
    EXPECT_EQ(loaded.content.pages.size(), 3u);
    EXPECT_TRUE(loaded.content.pictures.empty());
}

TEST(ImageAtlas, ProgressGrowsByHalfForPagesAndHalfForPictures) {
    GameFolder game;
    FakeContent content;
    BundleWriter writer;
    writer.add("A.iaf",
               AtlasTool::encodeImageAtlas({{'a'}, {'b'}, {'c'}, {'d'}},
                                           {{"1", 0, fields(1, 1)}, {"2", 3, fields(1, 1)}, {"3", 2, fields(1, 1)}}),
               Storage::stored);
    game.writeBundle("res", writer);
    ResourceManager manager;
    manager.setBundle("res");
    // With false as the last argument the stream comes back unprocessed, which lets the test call
    // processResource with its own progress variable. The earlier struct passes true instead.
    DataInputStream* stream = manager.getResource("A.iaf", false, false);
    float progress = 0.0f;
    EXPECT_TRUE(manager.processResource("A.iaf", stream, &progress));
    // Only the final sum is checked, not the steps. The tolerance is there because a share divided
    // among three pictures has no exact float value.
    EXPECT_NEAR(progress, 1.0f, 1e-6);
    // Processing closes the stream but does not give it up: it is still read here and must be
    // released afterwards.
    EXPECT_FALSE(stream->isOpen());
    manager.release(stream);
}

TEST(ImageAtlas, ALooseAtlasFileLoadsNothing) {
    GameFolder game;
    FakeContent content;
    // The atlas itself is well formed and no bundle is set, so the empty result comes from where
    // the file lies and not from damaged bytes.
    game.write("bin/A.iaf", AtlasTool::encodeImageAtlas({{'a'}}, {{"x", 0, fields(1, 1)}}));
    ResourceManager manager;
    manager.release(manager.getResource("A.iaf", false, true));
    EXPECT_TRUE(content.pages.empty());
    EXPECT_TRUE(content.pictures.empty());
}

// Damaged atlases: every case is refused whole, with one log line, and
// nothing is created.
struct DamageCase {
    // Becomes part of the test's name, so it must be unique within the suite and hold only
    // characters GoogleTest accepts there, which rules out spaces.
    const char* label;
    std::function<std::vector<uint8_t>()> bytes;
};

// Overwrites four bytes at `at`, high byte first, in its own copy, so one good atlas can serve
// many cases. The caller must keep at + 4 within the size; it isn't checked.
std::vector<uint8_t> withInt(std::vector<uint8_t> bytes, size_t at, int32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(uint32_t(value) >> (24 - 8 * i));
    return bytes;
}

// The offsets below hold only for this two-byte page and one-letter first name. A third page byte,
// for example, would move entryCount from 15 to 16 and everything after it too.
std::vector<uint8_t> goodAtlas() {
    return AtlasTool::encodeImageAtlas({{'p', 'g'}}, {{"a", 0, fields(1, 1)}, {"b", 0, fields(1, 1)}});
}
// Offsets in goodAtlas(): magic 0..4, pageCount 5, pageLength 9, page 13..14,
// entryCount 15, first entry's nameLength 19, its name 23, its pageIndex 24.
constexpr size_t pageCountAt = 5, pageLengthAt = 9, entryCountAt = 15, nameLengthAt = 19, pageIndexAt = 24;

class DamagedImageAtlas : public ::testing::TestWithParam<DamageCase> {};

// A count or length can be wrong after valid data: with an entry count of 3, the page and both
// real entries read well before the data runs out. Expecting no pages at all therefore means the
// atlas must be checked to its end before anything is created.
TEST_P(DamagedImageAtlas, IsRefusedWhole) {
    LoadedAtlas loaded(GetParam().bytes(), Storage::stored);
    EXPECT_TRUE(loaded.content.pages.empty());
    EXPECT_TRUE(loaded.content.pictures.empty());
    EXPECT_EQ(loaded.log.size(), 1u);
    EXPECT_EQ(loaded.manager->atlasPageCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedImageAtlas,
    ::testing::Values(DamageCase{"PageIndexPastTheLastPage", [] { return withInt(goodAtlas(), pageIndexAt, 1); }},
                      DamageCase{"NegativePageIndex", [] { return withInt(goodAtlas(), pageIndexAt, -1); }},
                      DamageCase{"NegativePageCount", [] { return withInt(goodAtlas(), pageCountAt, -2); }},
                      DamageCase{"HugePageCount", [] { return withInt(goodAtlas(), pageCountAt, 0x10000000); }},
                      DamageCase{"PageLongerThanTheAtlas", [] { return withInt(goodAtlas(), pageLengthAt, 5000); }},
                      DamageCase{"NegativePageLength", [] { return withInt(goodAtlas(), pageLengthAt, -1); }},
                      DamageCase{"EntryCountBeyondTheData", [] { return withInt(goodAtlas(), entryCountAt, 3); }},
                      DamageCase{"NegativeEntryCount", [] { return withInt(goodAtlas(), entryCountAt, -1); }},
                      DamageCase{"NameLongerThanTheAtlas", [] { return withInt(goodAtlas(), nameLengthAt, 1 << 30); }},
                      DamageCase{"CutInsideTheLastEntry",
                                 [] {
                                     // The last field is the four-byte scale, so cutting three
                                     // bytes leaves one byte of it.
                                     auto b = goodAtlas();
                                     b.resize(b.size() - 3);
                                     return b;
                                 }},
                      DamageCase{"OnlyTheMagic",
                                 [] {
                                     // Five bytes end exactly where the page count would start.
                                     return std::vector<uint8_t>{'A', 'T', 'L', 'A', 'S'};
                                 }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(SoundAtlas, SoundsFollowAtlasOrderIncludingUnnamed) {
    // The sounds are one, two and three bytes long with different contents, so a swapped, skipped
    // or wrongly sized sound shows up. The unnamed one keeps its place in the order.
    std::vector<AtlasTool::SoundAtlasEntry> sounds = {
        {"sounds\\one.ogg", {'1'}}, {"", {'2', '2'}}, {"sounds\\three.ogg", {'3', '3', '3'}}};
    LoadedAtlas loaded(AtlasTool::encodeSoundAtlas(sounds));
    ASSERT_EQ(loaded.content.sounds.size(), 3u);
    for (size_t i = 0; i < sounds.size(); ++i) {
        EXPECT_EQ(loaded.content.sounds[i].name, sounds[i].name);
        EXPECT_EQ(loaded.content.sounds[i].bytes, sounds[i].data);
        EXPECT_FALSE(loaded.content.sounds[i].streamed);
    }
}

TEST(SoundAtlas, DamagedCountsAndLengthsAreRefused) {
    // The good atlas is 32 bytes: 8 of magic, 4 of count, then 10 for each sound (two lengths, a
    // one-byte name and one data byte). Lengths of 1000 and 100 thus run past the end, and a count
    // of 3 fails only after two valid sounds, which must not be created either.
    const std::vector<uint8_t> good = AtlasTool::encodeSoundAtlas({{"a", {'x'}}, {"b", {'y'}}});
    // Offsets: magic 0..7, soundCount 8, first nameLength 12, name 16,
    // dataLength 17.
    const std::vector<std::vector<uint8_t>> damaged = {withInt(good, 8, -1),         withInt(good, 8, 3),
                                                       withInt(good, 8, 0x7fffffff), withInt(good, 12, 1000),
                                                       withInt(good, 17, -4),        withInt(good, 17, 100)};
    // Each pass builds a new manager, content and log, so the count of one line belongs to that
    // case alone; the index in the message tells which one failed.
    for (size_t i = 0; i < damaged.size(); ++i) {
        LoadedAtlas loaded(damaged[i], Storage::stored);
        EXPECT_TRUE(loaded.content.sounds.empty()) << "case " << i;
        EXPECT_EQ(loaded.log.size(), 1u) << "case " << i;
    }
}

}  // namespace
