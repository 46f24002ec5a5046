// Atlases and loose content handed to the real image cache and sound module
// (recording graphics device, no audio device).
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "AtlasWriter.h"
#include "BundleWriter.h"
#include "GameFolder.h"
#include "RecordingGraphicsTest.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageDecoders.h"
#include "platform/Log.h"
#include "resources/ResourceManager.h"
#include "sound/Sound.h"

using BundleTool::BundleWriter;
using BundleTool::Storage;

namespace {

// Fixture for tests that need the real content handlers. Googletest builds a new object for each
// test, so each one gets its own game folder, and it outlives the managers declared in the test
// bodies.
class Wired : public RecordingGraphicsTest {
protected:
    void SetUp() override {
        // Set before the base class runs its SetUp(), so that the base already finds the flag when
        // it sets up the services.
        services.contentHandlers = true;
        RecordingGraphicsTest::SetUp();
    }
    static std::vector<uint8_t> png(int w, int h) {
        AtlasTool::Rgba image;
        image.width = w;
        image.height = h;
        image.pixels.assign(static_cast<size_t>(w) * h, 0xff204080u);
        return AtlasTool::encodePng(image);
    }
    // Builds the atlas fields by hand. The width and height are those of the trimmed picture, and
    // the margins follow in the order left, right, top, bottom. Both far texture coordinates are
    // fixed at 0.5, since these tests do not compare the drawn area.
    static AtlasPictureFields picture(int w, int h, int l, int r, int t, int b) {
        AtlasPictureFields f;
        f.width = w;
        f.height = h;
        f.u1 = f.v1 = 0.5f;
        f.trimLeft = l;
        f.trimRight = r;
        f.trimTop = t;
        f.trimBottom = b;
        return f;
    }
    GameFolder game;
};

TEST_F(Wired, AtlasPicturesShareTheirPageTextureAndLeaveWithTheManager) {
    BundleWriter writer;
    writer.add("DXT1_ImgAtlas.iaf",
               AtlasTool::encodeImageAtlas({png(64, 64)}, {{"images\\a.png", 0, picture(10, 20, 1, 2, 3, 4)},
                                                           {"images\\b.png", 0, picture(8, 8, 0, 0, 0, 0)}}),
               Storage::gzip);
    game.writeBundle("res", writer);
    // The image cache is shared by the whole program, so the checks compare against the count at
    // the start and do not assume it is empty.
    const int before = ImageCache::count();
    {
        // The manager lives in an inner block so that its destructor has run before the checks
        // after the block, which expect both pictures to be gone. The pointers a and b must not be
        // used beyond it.
        ResourceManager manager;
        manager.setBundle("res");
        // The request is queued before start(), and the pictures are looked up after isBusy() has
        // turned false. A lookup before that could miss them.
        manager.queueRequest("DXT1_ImgAtlas.iaf");
        manager.start();
        while (manager.isBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(2));

        EXPECT_EQ(manager.atlasPageCount(), 1);
        Image* a = ImageCache::find("images\\a.png");
        Image* b = ImageCache::find("images\\b.png");
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(ImageCache::count(), before + 2) << "the page itself is not registered";
        ASSERT_NE(a->atlas(), nullptr);
        EXPECT_EQ(a->atlas(), b->atlas());
        EXPECT_NE(a->texture(), nullptr);
        // Both pictures refer to the one texture of their page and have no copies of their own.
        EXPECT_EQ(a->texture(), a->atlas()->texture());
        EXPECT_EQ(a->texture(), b->texture());
        // The image reports its size before trimming: 10 + 1 + 2 = 13 wide and 20 + 3 + 4 = 27
        // high.
        EXPECT_EQ(a->width(), 13);
        EXPECT_EQ(a->height(), 27);
    }
    EXPECT_EQ(ImageCache::find("images\\a.png"), nullptr);
    EXPECT_EQ(ImageCache::find("images\\b.png"), nullptr);
    EXPECT_EQ(ImageCache::count(), before);
}

TEST_F(Wired, DdsAtlasPagesHoldThePixelsOfPngPagesAndLoad) {
    // Pictures with straight, translucent and transparent pixels, packed
    // twice: once onto PNG pages, once onto DDS pages.
    std::vector<AtlasTool::Picture> pictures;
    const uint32_t colours[] = {0xff204080u, 0x80ff8000u, 0x01fffffeu, 0xffffffffu};
    for (int i = 0; i < 4; ++i) {
        AtlasTool::Rgba image;
        image.width = 9 + 5 * i;
        image.height = 20 - 3 * i;
        image.pixels.assign(static_cast<size_t>(image.width) * image.height, colours[i]);
        // One pixel that differs from the rest of the picture makes a mirrored or shifted page
        // show up in the comparison, which a plain colour could hide.
        image.pixels[0] = 0xff000000u | static_cast<uint32_t>(i);  // a corner of its own
        pictures.push_back({"images\\p" + std::to_string(i) + ".png", image});
    }
    AtlasTool::PackOptions options;
    // With one pixel of padding the four pictures need 1080 pixels, and a 32 x 32 page has 1024,
    // so at least two pages are made and the loop below compares more than the first.
    options.pageSize = 32;
    AtlasTool::PackedAtlas asPng, asDds;
    std::string error;
    ASSERT_TRUE(AtlasTool::packPictures(pictures, options, asPng, error)) << error;
    // Nothing but the page format changes between the two runs, so the pictures must land in the
    // same places and the pages can be compared index by index.
    options.pageFormat = AtlasTool::PageFormat::Dds;
    ASSERT_TRUE(AtlasTool::packPictures(pictures, options, asDds, error)) << error;
    ASSERT_EQ(asDds.pages.size(), asPng.pages.size());
    ASSERT_GE(asDds.pages.size(), 2u);
    for (size_t p = 0; p < asDds.pages.size(); ++p) {
        SCOPED_TRACE(p);
        const std::vector<uint8_t>& dds = asDds.pages[p];
        // The steps build on each other: parseDds() fills in the level that convertDds32() needs
        // to find the pixels. ASSERT stops the test before a later step uses a result that was not
        // produced.
        ASSERT_TRUE(isDds(dds.data(), dds.size()));
        DdsLevel level;
        ASSERT_TRUE(parseDds(dds.data(), dds.size(), level));
        DecodedPixels fromDds;
        ASSERT_TRUE(convertDds32(dds.data(), dds.size(), level, fromDds));
        AtlasTool::Rgba fromPng;
        ASSERT_TRUE(AtlasTool::decodePng(asPng.pages[p], fromPng, error)) << error;
        EXPECT_EQ(fromDds.width, fromPng.width);
        EXPECT_EQ(fromDds.height, fromPng.height);
        // An exact comparison, including the pixels with an alpha of 1 and the transparent gaps,
        // so the DDS pages may not lose any precision in colour or alpha.
        EXPECT_EQ(fromDds.pixels, fromPng.pixels);
    }

    // The resource manager makes pages and pictures of the DDS atlas.
    BundleWriter writer;
    writer.add("DXT1_ImgAtlas.iaf", asDds.encode(), Storage::stored);
    game.writeBundle("res", writer);
    ResourceManager manager;
    manager.setBundle("res");
    manager.queueRequest("DXT1_ImgAtlas.iaf");
    manager.start();
    while (manager.isBusy()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_EQ(manager.atlasPageCount(), static_cast<int>(asDds.pages.size()));
    for (const AtlasTool::Picture& picture : pictures) {
        Image* image = ImageCache::find(picture.name.c_str());
        ASSERT_NE(image, nullptr) << picture.name;
        EXPECT_NE(image->texture(), nullptr) << picture.name;
        // The picture is found under the name it was packed with, backslash included, and has the
        // width of the source picture, not of the page.
        EXPECT_EQ(image->width(), picture.image.width);
    }
}

TEST_F(Wired, SoundAtlasIdsContinueAfterLooseSounds) {
    for (int i = 0; i < 5; ++i) game.write("bin/s" + std::to_string(i) + ".ogg", "not really ogg");
    BundleWriter writer;
    writer.add("SndAtlas.saf", AtlasTool::encodeSoundAtlas({{"x.ogg", {'1'}}, {"", {'2'}}, {"z.ogg", {'3'}}}),
               Storage::gzip);
    game.writeBundle("mainbundle.bar", writer);
    ResourceManager manager;
    for (int i = 0; i < 5; ++i) manager.getResource("s" + std::to_string(i) + ".ogg", false, true);
    manager.getResource("s0.ogg", false, true);  // already registered: no second sound
    EXPECT_EQ(soundCount(), 5);
    // Ids are handed out in order of registration. The five loose sounds hold 0 to 4, so the three
    // clips of the atlas get 5, 6 and 7, and z.ogg as the third gets 7.
    manager.release(manager.getResource("SndAtlas.saf", false, true));
    EXPECT_EQ(soundCount(), 8);
    EXPECT_EQ(findSound("x.ogg"), 5);
    EXPECT_EQ(findSound("z.ogg"), 7);
}

// Scripts number the sounds by load order: an empty clip keeps its place,
// silent, and is reported by name.
TEST_F(Wired, AnEmptySoundKeepsItsIdAndIsLogged) {
    game.write("bin/a.ogg", "not really ogg");
    game.write("bin/b.ogg", "");
    game.write("bin/c.ogg", "not really ogg");
    std::vector<std::string> log;
    setLogEchoToStderr(false);
    // The sink keeps a reference to the local vector, so it has to be removed before the test
    // returns. The echo to stderr is global as well and is switched back on for the tests that
    // follow.
    setLogSink([&](const std::string& line) { log.push_back(line); });
    ResourceManager manager;
    for (const char* name : {"a.ogg", "b.ogg", "c.ogg"}) manager.release(manager.getResource(name, false, true));
    setLogSink(nullptr);
    setLogEchoToStderr(true);
    EXPECT_EQ(soundCount(), 3);
    EXPECT_EQ(findSound("b.ogg"), 1);
    // If the empty b.ogg were skipped, c.ogg would move up to 1 and scripts would play the wrong
    // sound.
    EXPECT_EQ(findSound("c.ogg"), 2);
    bool named = false;
    for (const std::string& line : log) named |= line.find("b.ogg") != std::string::npos;
    EXPECT_TRUE(named);
}

TEST_F(Wired, ImageCacheLoadsMissingPicturesThroughInstanceZero) {
    game.write("bin/images/p.png", png(100, 60));
    // No manager is created here: the cache itself has the missing file loaded. A file that does
    // not exist gives a null pointer, as the second request shows.
    Image* image = ImageCache::get("images/p.png", false);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width(), 100);
    EXPECT_EQ(ImageCache::get("images/none.png", false), nullptr);
    // The instance used by the cache is not a local variable and would outlast the test. It is
    // destroyed here, while the game folder still exists, so that the next test starts without it.
    ResourceManager::destroyInstances();
}

}  // namespace
