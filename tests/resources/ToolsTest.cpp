// The packing tools: a packed folder reads back through the resource
// manager, damaged bundles fail verification, unsafe names are not
// extracted, and picture packing trims and places pictures correctly.
#include <gtest/gtest.h>

#include <filesystem>

#include "AtlasWriter.h"
#include "BundleWriter.h"
#include "GameFolder.h"
#include "resources/Atlas.h"
#include "resources/ResourceManager.h"

namespace fs = std::filesystem;
using BundleTool::BundleWriter;
using BundleTool::Storage;

namespace {

// Reads in binary mode so that line endings are not translated and byte comparisons hold. A file
// that cannot be opened gives an empty string, not an error.
std::string readFileText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(BundlePacking, FolderRoundTripsThroughListVerifyExtractAndTheManager) {
    GameFolder game;
    game.write("src/b.txt", "bee");
    game.write("src/images/a.png", "picture bytes");
    game.write("src/scripts/deep/c.lua", std::string(3000, 'c'));
    BundleTool::PackOptions options;
    // Files with a listed suffix are stored as they are (compression 0) and the others are gzipped
    // (compression 1), which the listing below confirms.
    options.storedSuffixes = {".png"};
    size_t count = 0;
    std::string error;
    ASSERT_TRUE(BundleTool::packFolder(game.root() + "/src", game.bin() + "/res", options, count, error)) << error;
    EXPECT_EQ(count, 3u);

    std::vector<BundleTool::ListedEntry> listed;
    ASSERT_TRUE(BundleTool::listBundle(game.bin() + "/res", listed, error)) << error;
    ASSERT_EQ(listed.size(), 3u);
    // Entries are listed in path order, with forward slashes relative to the packed folder. The
    // checks by index below depend on that order.
    EXPECT_EQ(listed[0].name, "b.txt");
    EXPECT_EQ(listed[1].name, "images/a.png");
    EXPECT_EQ(listed[2].name, "scripts/deep/c.lua");
    EXPECT_EQ(listed[0].compression, 1);
    EXPECT_EQ(listed[1].compression, 0);
    EXPECT_LT(listed[2].storedLength, 3000) << "gzip shrinks a run of one byte";

    std::vector<std::string> problems;
    EXPECT_TRUE(BundleTool::verifyBundle(game.bin() + "/res", problems));
    EXPECT_TRUE(problems.empty());

    // Extraction has to create the folders in the entry names, here out/images and
    // out/scripts/deep, before it can write the files.
    ASSERT_TRUE(BundleTool::extractBundle(game.bin() + "/res", game.root() + "/out", error)) << error;
    EXPECT_EQ(readFileText(game.root() + "/out/scripts/deep/c.lua"), std::string(3000, 'c'));
    EXPECT_EQ(readFileText(game.root() + "/out/images/a.png"), "picture bytes");

    // The game's own reader must agree with the tools: the manager finds the packed entries by the
    // same relative names, gzipped or not.
    ResourceManager manager;
    manager.setBundle("res");
    EXPECT_EQ(manager.readText("scripts/deep/c.lua").str(), std::string(3000, 'c'));
    EXPECT_EQ(manager.readText("b.txt").str(), "bee");
}

TEST(BundlePacking, OutputDependsOnlyOnTheInput) {
    GameFolder game;
    game.write("src/z.txt", "last");
    game.write("src/a.txt", "first");
    size_t count = 0;
    std::string error;
    ASSERT_TRUE(BundleTool::packFolder(game.root() + "/src", game.root() + "/one", {}, count, error));
    ASSERT_TRUE(BundleTool::packFolder(game.root() + "/src", game.root() + "/two", {}, count, error));
    // The two bundles are compared byte for byte. They were written to different paths, so a trace
    // of the output name in the file would make them differ.
    EXPECT_EQ(readFileText(game.root() + "/one"), readFileText(game.root() + "/two"));
}

TEST(BundlePacking, BadInputIsReported) {
    GameFolder game;
    size_t count = 0;
    std::string error;
    EXPECT_FALSE(BundleTool::packFolder(game.root() + "/missing", game.root() + "/out", {}, count, error));
    EXPECT_NE(error.find("not a folder"), std::string::npos);

    BundleWriter damaged;
    damaged.add("ok.txt", bytesOf("fine"), Storage::gzip);
    std::vector<uint8_t> member = BundleTool::gzipMember(reinterpret_cast<const uint8_t*>("text"), 4);
    // A gzip member ends with a four-byte CRC and a four-byte length, so the eighth byte from the
    // end is the first of the CRC. Flipping one bit there leaves the compressed data and the
    // length intact, and the checksum alone is wrong.
    member[member.size() - 8] ^= 1;
    damaged.addRaw("bad.txt", 1, member);
    // This entry claims 50 bytes but holds five. It is added last so that no later entry supplies
    // the missing 45 bytes.
    damaged.addRaw("cut.txt", 0, 50, bytesOf("short"));
    game.writeBundle("damaged", damaged);
    std::vector<std::string> problems;
    EXPECT_FALSE(BundleTool::verifyBundle(game.bin() + "/damaged", problems));
    // The intact ok.txt must not add a line, so the count is one for the scan plus two. ASSERT is
    // needed because the checks below index the vector.
    ASSERT_EQ(problems.size(), 3u);  // the scan damage, then one line per bad entry
    EXPECT_NE(problems[1].find("bad.txt"), std::string::npos);
    EXPECT_NE(problems[1].find("CRC"), std::string::npos);
    EXPECT_NE(problems[2].find("cut.txt"), std::string::npos);
}

TEST(BundleExtraction, NamesThatLeaveTheFolderAreRefused) {
    // Both slash and backslash separate folders. The path a/../../x goes down one level and up
    // two, so it leaves the folder, while a..b is an ordinary name because the dots are not a
    // whole component. Names starting with a separator or a drive letter are refused too.
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {{"a/b.txt", true},    {"images\\x.png", true}, {"./a", true},     {"..", false},  {"../x", false},
                 {"a/../../x", false}, {"a\\..\\..\\x", false}, {"/etc/x", false}, {"\\x", false}, {"C:x", false},
                 {"", false},          {"a..b/c", true}};
    for (const Case& c : cases) EXPECT_EQ(BundleTool::isSafeEntryName(c.name), c.safe) << c.name;

    GameFolder game;
    BundleWriter writer;
    writer.add("../escape.txt", bytesOf("x"), Storage::stored);
    game.writeBundle("evil", writer);
    std::string error;
    EXPECT_FALSE(BundleTool::extractBundle(game.bin() + "/evil", game.root() + "/out", error));
    // Joined to the output folder root/out, the name ../escape.txt would land in root/escape.txt,
    // so that is where the test looks for a leak.
    EXPECT_FALSE(fs::exists(game.root() + "/escape.txt"));
    EXPECT_NE(error.find("refusing"), std::string::npos);
}

// Makes a fully transparent picture, all pixels zero, for the tests to draw on. The width is
// widened to size_t before the multiplication so that the product is not computed in int.
AtlasTool::Rgba canvas(int w, int h) {
    AtlasTool::Rgba image;
    image.width = w;
    image.height = h;
    image.pixels.assign(static_cast<size_t>(w) * h, 0);
    return image;
}

// The margins are left, right, top, bottom. In the 10 x 20 case the opaque columns run from 1 to 7
// and the rows from 3 to 15, so the right margin is 10 - 1 - 7 = 2 and the bottom margin is 20 - 1
// - 15 = 4.
TEST(PicturePacking, TrimsTransparentMargins) {
    struct Case {
        int w, h;
        std::vector<std::pair<int, int>> opaque;
        AtlasTool::Trim expected;
    } cases[] = {
        {10, 20, {{1, 3}, {7, 15}}, {1, 2, 3, 4}},
        {4, 4, {{0, 0}, {3, 3}}, {0, 0, 0, 0}},
        {5, 6, {}, {0, 4, 0, 5}},  // fully transparent keeps one pixel
        {3, 3, {{1, 1}}, {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        AtlasTool::Rgba image = canvas(c.w, c.h);
        // The alpha is in the top byte and is set to 1, the smallest value above transparent: a
        // barely visible pixel must still stop the trimming. Pixels are stored row by row, hence y
        // * w + x.
        for (auto [x, y] : c.opaque) image.pixels[static_cast<size_t>(y * c.w + x)] = 0x01000000;
        const AtlasTool::Trim t = AtlasTool::findTrim(image);
        EXPECT_EQ(t.left, c.expected.left) << c.w << "x" << c.h;
        EXPECT_EQ(t.right, c.expected.right) << c.w << "x" << c.h;
        EXPECT_EQ(t.top, c.expected.top) << c.w << "x" << c.h;
        EXPECT_EQ(t.bottom, c.expected.bottom) << c.w << "x" << c.h;
    }
}

TEST(PicturePacking, PlacesPicturesWithoutOverlapAndKeepsTheirPixels) {
    std::vector<AtlasTool::Picture> pictures;
    for (int i = 0; i < 12; ++i) {
        // The sizes run from 10 x 30 to 43 x 19, so the packer has to cope with wide and tall
        // pictures and none repeats a size.
        AtlasTool::Rgba image = canvas(10 + i * 3, 30 - i);
        // A one-pixel transparent frame around a solid body of a colour per
        // picture.
        for (int y = 1; y < image.height - 1; ++y)
            for (int x = 1; x < image.width - 1; ++x)
                image.pixels[static_cast<size_t>(y * image.width + x)] = 0xff000000u | uint32_t(i + 1);
        // entryName() puts the prefix in front and turns slashes into backslashes, so set/p3.png
        // becomes the name checked below.
        pictures.push_back({AtlasTool::entryName("images\\", "set/p" + std::to_string(i) + ".png"), image});
    }
    AtlasTool::PackOptions options;
    options.pageSize = 64;
    AtlasTool::PackedAtlas atlas;
    std::string error;
    ASSERT_TRUE(AtlasTool::packPictures(pictures, options, atlas, error)) << error;
    // Without their frames the pictures cover 6186 pixels in total, and one page has 4096.
    ASSERT_GE(atlas.pages.size(), 2u) << "twelve pictures need more than one 64 x 64 page";
    EXPECT_EQ(atlas.entries[3].name, "images\\set\\p3.png");

    std::vector<AtlasTool::Rgba> pages(atlas.pages.size());
    for (size_t p = 0; p < pages.size(); ++p) ASSERT_TRUE(AtlasTool::decodePng(atlas.pages[p], pages[p], error));
    for (size_t i = 0; i < pictures.size(); ++i) {
        // Entries keep the order of the input pictures, whatever page each one lands on, so index
        // i means the same picture in both lists.
        const AtlasPictureFields& f = atlas.entries[i].fields;
        // The full size is the trimmed size plus the margins: picture 0 is stored 8 wide with a
        // margin of 1 on each side, which makes 10 again.
        EXPECT_EQ(f.fullWidth(), pictures[i].image.width);
        EXPECT_EQ(f.fullHeight(), pictures[i].image.height);
        EXPECT_EQ(f.trimLeft, 1);
        EXPECT_EQ(f.trimBottom, 1);
        const AtlasTool::Rgba& page = pages[static_cast<size_t>(atlas.entries[i].pageIndex)];
        // Texture coordinates are fractions of the page, so multiplying by the page size gives
        // pixels. Page sides are powers of two, which keeps these fractions exact, and the cast to
        // int does not drop a pixel.
        const int x0 = static_cast<int>(f.u0 * page.width), y0 = static_cast<int>(f.v0 * page.height);
        EXPECT_EQ(static_cast<int>(f.u1 * page.width) - x0, f.width);
        // Every pixel of the placed rectangle is this picture's colour, so no
        // other picture overlaps it.
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                ASSERT_EQ(page.at(x0 + x, y0 + y), 0xff000000u | uint32_t(i + 1)) << "picture " << i;
    }

    Atlas::ImageLayout layout;
    const std::vector<uint8_t> encoded = atlas.encode();
    // The parser used by the game must accept what the tool encodes, with the same number of pages
    // and pictures.
    ASSERT_TRUE(Atlas::parseImageAtlas(encoded.data(), static_cast<int>(encoded.size()), layout, error)) << error;
    EXPECT_EQ(layout.pages.size(), atlas.pages.size());
    EXPECT_EQ(layout.entries.size(), pictures.size());
}

TEST(PicturePacking, APageThePicturesDoNotFillShrinksToThePowersOfTwoTheyNeed) {
    // Each picture takes one extra pixel to the right and below, and the total is rounded up to a
    // power of two. In the first case 17 x 7 becomes 32 x 8; in the second 64 x 21 becomes 64 x
    // 32; in the last 62 x 41 becomes 64 x 64.
    struct Case {
        std::vector<std::pair<int, int>> sizes;
        int pageWidth, pageHeight;
    } cases[] = {
        {{{10, 6}, {5, 5}}, 32, 8},   // one row: 10 + 1 + 5 + 1 wide, 6 + 1 high
        {{{63, 20}}, 64, 32},         // as wide as the page: only the height shrinks
        {{{2, 2}}, 4, 4},             // never below one compression block
        {{{30, 40}, {30, 40}}, 64, 64},  // 62 x 41 with padding: it stays
    };
    for (const Case& c : cases) {
        std::vector<AtlasTool::Picture> pictures;
        for (size_t i = 0; i < c.sizes.size(); ++i) {
            AtlasTool::Rgba image = canvas(c.sizes[i].first, c.sizes[i].second);
            // The pictures are opaque to the edge, so nothing is trimmed and the sizes in the
            // table are the sizes that get packed.
            for (auto& p : image.pixels) p = 0xff000000u | uint32_t(i + 1);
            pictures.push_back({"p" + std::to_string(i), image});
        }
        AtlasTool::PackOptions options;
        options.pageSize = 64;
        AtlasTool::PackedAtlas atlas;
        std::string error;
        ASSERT_TRUE(AtlasTool::packPictures(pictures, options, atlas, error)) << error;
        ASSERT_EQ(atlas.pages.size(), 1u);
        AtlasTool::Rgba page;
        ASSERT_TRUE(AtlasTool::decodePng(atlas.pages[0], page, error));
        EXPECT_EQ(page.width, c.pageWidth) << c.sizes.size() << " pictures, first " << c.sizes[0].first;
        EXPECT_EQ(page.height, c.pageHeight) << c.sizes.size() << " pictures, first " << c.sizes[0].first;
        // The coordinates are the page's own: they still land on each
        // picture's pixels.
        for (size_t i = 0; i < pictures.size(); ++i) {
            const AtlasPictureFields& f = atlas.entries[i].fields;
            const float x0 = f.u0 * float(page.width), y0 = f.v0 * float(page.height);
            // The coordinates must be computed from the shrunken page. Fractions of the original
            // 64 would give a wrong width here, for example 5 instead of 10 on a page 32 wide.
            EXPECT_FLOAT_EQ(f.u1 * float(page.width) - x0, float(f.width));
            EXPECT_FLOAT_EQ(f.v1 * float(page.height) - y0, float(f.height));
            EXPECT_EQ(page.at(int(x0), int(y0)), 0xff000000u | uint32_t(i + 1));
            // The opposite corner, minus one because x0 + width is already outside the picture.
            // Together the two corners catch a shift in either direction.
            EXPECT_EQ(page.at(int(x0) + f.width - 1, int(y0) + f.height - 1), 0xff000000u | uint32_t(i + 1));
        }
    }
}

TEST(PicturePacking, APictureLargerThanAPageIsRefused) {
    AtlasTool::Rgba big = canvas(70, 10);
    // Opaque pixels matter here: a transparent picture would be trimmed to a single pixel and fit.
    // At 70 wide, this one is too large for a 64 page although it is only 10 high.
    for (auto& p : big.pixels) p = 0xffffffffu;
    AtlasTool::PackOptions options;
    options.pageSize = 64;
    AtlasTool::PackedAtlas atlas;
    std::string error;
    EXPECT_FALSE(AtlasTool::packPictures({{"big", big}}, options, atlas, error));
    EXPECT_NE(error.find("does not fit"), std::string::npos);
}

}  // namespace
