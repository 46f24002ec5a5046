/*
 * Checks how picture files become textures, down to the single pixel, and how the image cache
 * hands pictures out by name. Test files are built in memory, loaded through Image or decoded
 * directly, and the results are read back by locking textures on the recording device. The cache
 * tests follow a name through its life: asked for, given a placeholder, replaced by the real
 * picture, shared through an atlas or assembled from tiles. Cache and device are shared by
 * everything in a test, so texture and memory counts are compared with a value taken beforehand.
 * Some tests use a second thread, because pictures may be registered on one thread while another
 * draws.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "RecordingGraphicsTest.h"
#include "TestPictures.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/ImageDecoders.h"
#include "platform/Log.h"
#include "platform/gfx/GfxRecordingDevice.h"

namespace {

using ImageFixture = RecordingGraphicsTest;

// Each side grows to the next power of two, so 100 x 60 goes into 128 x 64 and 1 x 3 into 1 x 4.
// The picture then ends at u 100 / 128 = 0.78125 and v 60 / 64 = 0.9375, or at v 3 / 4 for the
// last case. Sides that already are powers of two stay as they are.
TEST_F(ImageFixture, PngIsPaddedToPowersOfTwoWhereTheDeviceNeedsThemAndShowsOnlyItsOwnPixels) {
    ASSERT_TRUE(device->needsPowerOfTwoTextures());
    struct Case {
        int w, h, tw, th;
        float u1, v1;
    } cases[] = {{100, 60, 128, 64, 0.78125f, 0.9375f}, {64, 32, 64, 32, 1.0f, 1.0f}, {1, 3, 1, 4, 1.0f, 0.75f}};
    for (const Case& c : cases) {
        const auto png = makeSolidPng(c.w, c.h, 0xFF336699u);
        const int64_t before = ResourceConsumer::totalUsage("IMMUT_IMG_MEM");
        std::unique_ptr<Image> image(Image::fromBytes(png.data(), png.size()));
        ASSERT_NE(image->texture(), nullptr) << c.w << "x" << c.h;
        EXPECT_EQ(image->width(), c.w);
        EXPECT_EQ(image->height(), c.h);
        EXPECT_EQ(image->texture()->width(), c.tw);
        EXPECT_EQ(image->texture()->height(), c.th);
        EXPECT_FLOAT_EQ(image->u0(), 0.0f);
        EXPECT_FLOAT_EQ(image->u1(), c.u1);
        EXPECT_FLOAT_EQ(image->v1(), c.v1);
        EXPECT_FLOAT_EQ(image->uPerPixel(), 1.0f / static_cast<float>(c.w));
        // Memory is counted by the picture's own size, not the padded texture: 100 x 60 x 4 =
        // 24000 bytes, where the texture's 128 x 64 would give 32768.
        EXPECT_EQ(ResourceConsumer::totalUsage("IMMUT_IMG_MEM") - before, int64_t(c.w) * c.h * 4);
        EXPECT_EQ(image->usage("VIDEO_MEM"), int64_t(c.w) * c.h * 4);
    }
}

// Three pixels are padded to a row of four, hence the pitch of 16 bytes and the zero in row[3].
// Colours are not multiplied by alpha: the fully transparent green pixel keeps its green.
TEST_F(ImageFixture, PngPixelsArriveAsArgbWithTransparentPadding) {
    std::vector<uint32_t> argb = {0xFF0000FFu, 0x80FF0000u, 0x0000FF00u};
    const auto png = makePng(3, 1, argb);
    std::unique_ptr<Image> image(Image::fromBytes(png.data(), png.size()));
    ASSERT_NE(image->texture(), nullptr);
    GfxLockedRect rect;
    ASSERT_TRUE(device->lockTexture(image->texture(), rect, true));
    const auto* row = reinterpret_cast<const uint32_t*>(rect.bits);
    EXPECT_EQ(row[0], 0xFF0000FFu);
    EXPECT_EQ(row[1], 0x80FF0000u);
    EXPECT_EQ(row[2], 0x0000FF00u);
    EXPECT_EQ(row[3], 0u);
    EXPECT_EQ(image->lockPitch(), 16);
    device->unlockTexture(image->texture());
}

TEST_F(ImageFixture, SizeComesFromTheFileHeader) {
    // DDS: width at offset 16, height at 12.
    const auto dds = makeDds(256, 128, "DXT1", dxtLevelSize(GfxFormat::DXT1, 256, 128));
    std::unique_ptr<Image> image(Image::fromBytes(dds.data(), dds.size()));
    EXPECT_EQ(image->width(), 256);
    EXPECT_EQ(image->height(), 128);
    ASSERT_NE(image->texture(), nullptr);
    // The blocks go to the device still compressed; they are not unpacked into 32-bit pixels on
    // the way.
    EXPECT_EQ(image->texture()->format(), GfxFormat::DXT1);

    // TGA with a version-2 footer: 16-bit sizes at 12 and 14.
    std::vector<uint8_t> tga(64, 0);
    // The low byte comes first: 0x2C + 0x01 x 256 = 44 + 256 = 300.
    tga[12] = 0x2C;
    tga[13] = 0x01;  // 300
    tga[14] = 0x07;  // 7
    const char footer[18] = {'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', '\0'};
    tga.insert(tga.end(), footer, footer + 18);
    int w = 0, h = 0;
    EXPECT_TRUE(pictureSizeFromHeader(tga.data(), tga.size(), w, h));
    EXPECT_EQ(w, 300);
    EXPECT_EQ(h, 7);

    // A PNG whose IHDR is not the first chunk is still found.
    auto png = makeSolidPng(5, 9, 0xFFFFFFFFu);
    const uint8_t extra[12] = {0, 0, 0, 0, 't', 'E', 'X', 't', 1, 2, 3, 4};
    // The extra chunk goes in right after the 8-byte PNG signature: a zero length, the type and 4
    // bytes in the place of the checksum. Those 4 bytes are made up, so the search for the size
    // cannot depend on checksums.
    png.insert(png.begin() + 8, extra, extra + 12);
    EXPECT_TRUE(pictureSizeFromHeader(png.data(), png.size(), w, h));
    EXPECT_EQ(w, 5);
    EXPECT_EQ(h, 9);

    const uint8_t junk[] = {'G', 'I', 'F', '8', '9', 'a', 0, 0};
    EXPECT_FALSE(pictureSizeFromHeader(junk, sizeof junk, w, h));
    // An unknown format sets the size to -1. The 5 from the PNG above is still in w, so this also
    // shows that a failed call overwrites old values.
    EXPECT_EQ(w, -1);
    // Loading junk still gives an Image object, one without a texture, so callers have to look at
    // the texture and not just at the pointer.
    std::unique_ptr<Image> unknown(Image::fromBytes(junk, sizeof junk));
    EXPECT_EQ(unknown->width(), -1);
    EXPECT_EQ(unknown->texture(), nullptr);
}

// A damaged file has to end as an Image without a texture, whatever part of it is damaged: cut
// short, too little data for its header, or a size nobody could allocate.
TEST_F(ImageFixture, DamagedFilesGiveNoTextureAndStayInsideTheirBuffer) {
    const auto png = makeSolidPng(100, 60, 0xFF00FF00u);
    const auto dxt = makeDds(64, 32, "DXT5", dxtLevelSize(GfxFormat::DXT5, 64, 32), 0x55);
    const auto raw = makeDds(8, 4, nullptr, 8 * 4 * 4, 0x77);
    setLogEchoToStderr(false);
    // Every truncation of each file, each copied into a buffer of exactly
    // that length so the sanitizers see any read past it.
    for (const auto* file : {&png, &dxt, &raw}) {
        // Every length up to 200 is tried, which covers the headers, and then every 37th to keep
        // the test quick. The full length is left out because that file would load.
        for (size_t n = 0; n < file->size(); n += (n < 200 ? 1 : 37)) {
            std::vector<uint8_t> cut(file->begin(), file->begin() + static_cast<long>(n));
            // Length 0 is passed as a null pointer, so the loader has to check the length before
            // it reads anything.
            std::unique_ptr<Image> image(Image::fromBytes(cut.empty() ? nullptr : cut.data(), n));
            EXPECT_EQ(image->texture(), nullptr) << "length " << n;
        }
    }
    // A header that lies about the size: data for 16 x 16, header says 1024 x 1024.
    auto lying = makeDds(16, 16, "DXT1", dxtLevelSize(GfxFormat::DXT1, 16, 16));
    // Height is at offset 12 and width at 16, both with the low byte first.
    putLe32(lying, 12, 1024);
    putLe32(lying, 16, 1024);
    std::unique_ptr<Image> image(Image::fromBytes(lying.data(), lying.size()));
    EXPECT_EQ(image->texture(), nullptr);
    EXPECT_EQ(image->width(), 1024) << "the header's size is still the picture's size";

    // A PNG that claims a huge size in its header.
    auto huge = makeSolidPng(4, 4, 0xFFFFFFFFu);
    // Offset 16 is the highest byte of the PNG width, after 8 bytes of signature, 4 of length and
    // 4 of chunk type. The width becomes 0x7F000004, over two thousand million pixels.
    huge[16] = 0x7F;
    std::unique_ptr<Image> hugeImage(Image::fromBytes(huge.data(), huge.size()));
    EXPECT_EQ(hugeImage->texture(), nullptr);
    // The echo setting outlives the test, so it is switched back on for the others.
    setLogEchoToStderr(true);
}

// The device takes over a caller's pixel buffer. These checks fix the terms: the format has to be
// 32-bit, the buffer has to hold at least width x height words, and a refusal changes nothing on
// either side.
TEST_F(ImageFixture, AdoptedPixelBuffersBecomeTheTextureOrAreRefused) {
    GfxTexture* texture = device->createTexture(4, 2, GfxFormat::ARGB8, GfxTextureKind::Managed);
    ASSERT_NE(texture, nullptr);
    // Copies the 8 texels out before unlocking, because the locked pointer is not to be used after
    // that.
    auto readTexels = [&] {
        GfxLockedRect rect;
        EXPECT_TRUE(device->lockTexture(texture, rect, true));
        const auto* p = reinterpret_cast<const uint32_t*>(rect.bits);
        std::vector<uint32_t> texels(p, p + 8);
        device->unlockTexture(texture);
        return texels;
    };
    // Words past width x height are dropped.
    std::vector<uint32_t> longer = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    ASSERT_TRUE(device->adoptTexturePixels(texture, std::move(longer)));
    EXPECT_EQ(readTexels(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Too short: refused, and the texture and the buffer are as they were.
    std::vector<uint32_t> shorter = {9, 9, 9};
    EXPECT_FALSE(device->adoptTexturePixels(texture, std::move(shorter)));
    // Using the vector after std::move is meant here: the move only offers the buffer, and a
    // refused call has to leave it with its owner.
    EXPECT_EQ(shorter.size(), 3u);
    EXPECT_EQ(readTexels(), (std::vector<uint32_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // While a lock is out, its pointer stays valid and shows the new pixels.
    GfxLockedRect held;
    ASSERT_TRUE(device->lockTexture(texture, held, true));
    std::vector<uint32_t> next = {11, 12, 13, 14, 15, 16, 17, 18};
    ASSERT_TRUE(device->adoptTexturePixels(texture, std::move(next)));
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(held.bits)[7], 18u);
    device->unlockTexture(texture);
    // Compressed textures take no 32-bit buffer.
    GfxTexture* blocks = device->createTexture(4, 4, GfxFormat::DXT1, GfxTextureKind::Managed);
    ASSERT_NE(blocks, nullptr);
    // 16 words are exactly 4 x 4, so the refusal can only come from the format and not from the
    // length.
    std::vector<uint32_t> words(16, 7);
    EXPECT_FALSE(device->adoptTexturePixels(blocks, std::move(words)));
    device->releaseTexture(blocks);
    device->releaseTexture(texture);
}

// With the last argument set, the decoder writes straight into a buffer of texture size, so the
// result needs no second copy into padded rows. For 5 x 3 that is a stride of 8 and 4 rows: pixel
// (0, 1) is at index 8 and not 5, and everything outside the picture is 0.
TEST(ImageDecoders, PngDecodedIntoATextureSizedBufferKeepsItsRowsAndZeroPadding) {
    struct Case {
        int w, h, stride, rows;
    } cases[] = {{5, 3, 8, 4}, {4, 4, 4, 4}, {1, 1, 1, 1}, {17, 2, 32, 2}, {2, 9, 2, 16}};
    for (const Case& c : cases) {
        // Every pixel distinct, alpha included, so a row put at the wrong
        // stride or a shifted pixel shows.
        std::vector<uint32_t> argb(size_t(c.w) * c.h);
        // Pixel 0 is 0x01000000 and pixel 1 is 0x02010203. The largest case has 34 pixels, so no
        // byte overflows into its neighbour. Alpha is at least 1, so a real pixel cannot be
        // mistaken for the zero padding.
        for (size_t i = 0; i < argb.size(); ++i) argb[i] = 0x01000000u * uint32_t(1 + i) | uint32_t(i * 0x010203u);
        const auto png = makePng(c.w, c.h, argb);
        DecodedPixels plain, padded;
        ASSERT_TRUE(decodePng(png.data(), png.size(), plain));
        ASSERT_TRUE(decodePng(png.data(), png.size(), padded, true));
        EXPECT_EQ(plain.stride, c.w);
        EXPECT_EQ(plain.rows, c.h);
        EXPECT_EQ(plain.pixels, argb);
        ASSERT_EQ(padded.width, c.w);
        ASSERT_EQ(padded.height, c.h);
        ASSERT_EQ(padded.stride, c.stride);
        ASSERT_EQ(padded.rows, c.rows);
        ASSERT_EQ(padded.pixels.size(), size_t(c.stride) * c.rows);
        for (int y = 0; y < c.rows; ++y)
            for (int x = 0; x < c.stride; ++x) {
                const uint32_t want = x < c.w && y < c.h ? argb[size_t(y) * c.w + x] : 0u;
                ASSERT_EQ(padded.pixels[size_t(y) * c.stride + x], want)
                    << c.w << "x" << c.h << " at " << x << "," << y;
            }
    }
    // A failed decode leaves no picture behind, padded or not.
    auto cut = makeSolidPng(5, 3, 0xFF102030u);
    // The closing chunk of a PNG takes 12 bytes, so cutting 20 also takes 8 bytes from the chunk
    // before it.
    cut.resize(cut.size() - 20);
    DecodedPixels failed;
    EXPECT_FALSE(decodePng(cut.data(), cut.size(), failed, true));
    EXPECT_EQ(failed.width, 0);
    EXPECT_TRUE(failed.pixels.empty());
}

// Pixel indices 0, 4, 8 and 12 are the first of each row, and each row uses one palette entry. The
// two mixed entries are weighted thirds: 255 x 2 / 3 = 170 = 0xAA and 255 / 3 = 85 = 0x55.
TEST(ImageDecoders, DxtBlocksDecodeToTheirColours) {
    // One 4x4 block: colour 0 pure red (0xF800), colour 1 pure blue (0x001F);
    // indices: row 0 all 0, row 1 all 1, row 2 all 2, row 3 all 3.
    const uint8_t colourBlock[8] = {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF};
    // One result object serves all the calls below, so each decode has to replace the size and
    // pixels of the one before.
    DecodedPixels out;
    ASSERT_TRUE(decodeDxt(GfxFormat::DXT1, colourBlock, 8, 4, 4, out));
    EXPECT_EQ(out.pixels[0], 0xFFFF0000u);
    EXPECT_EQ(out.pixels[4], 0xFF0000FFu);
    EXPECT_EQ(out.pixels[8], 0xFFAA0055u);  // 2/3 red + 1/3 blue
    EXPECT_EQ(out.pixels[12], 0xFF5500AAu);

    // Three-colour mode (c0 <= c1): index 3 is transparent black.
    const uint8_t threeColour[8] = {0x1F, 0x00, 0x00, 0xF8, 0xFF, 0xFF, 0xFF, 0xFF};
    // The same two colours in the opposite order, which is what switches the mode. All indices are
    // 3, so the whole block comes out as 0.
    ASSERT_TRUE(decodeDxt(GfxFormat::DXT1, threeColour, 8, 4, 4, out));
    EXPECT_EQ(out.pixels[0], 0u);

    // DXT3: explicit 4-bit alpha, first pixel 0xF, second 0x0.
    uint8_t dxt3[16] = {0x0F, 0, 0, 0, 0, 0, 0, 0};
    // In DXT3 and DXT5 the 8 alpha bytes come first and the colour block follows at offset 8.
    std::memcpy(dxt3 + 8, colourBlock, 8);
    ASSERT_TRUE(decodeDxt(GfxFormat::DXT3, dxt3, 16, 4, 4, out));
    // The low half of a byte belongs to the first pixel. Four bits are widened to eight by
    // repeating them, so 0xF becomes 0xFF.
    EXPECT_EQ(out.pixels[0] >> 24, 0xFFu);
    EXPECT_EQ(out.pixels[1] >> 24, 0u);

    // DXT5: alpha 255 and 0, pixel 0 index 0 (255), pixel 1 index 1 (0),
    // pixel 2 index 2 (6/7 * 255 = 218).
    uint8_t dxt5[16] = {255, 0, 0x08 | (2 << 6), 0, 0, 0, 0, 0};
    // The alpha indices are 3 bits each, lowest bits first: index 1 of pixel 1 is 1 << 3 = 0x08,
    // and index 2 of pixel 2 is 2 << 6 = 0x80. The mixed value 6 x 255 / 7 = 218.57 is cut off to
    // 218.
    std::memcpy(dxt5 + 8, colourBlock, 8);
    ASSERT_TRUE(decodeDxt(GfxFormat::DXT5, dxt5, 16, 4, 4, out));
    EXPECT_EQ(out.pixels[0] >> 24, 255u);
    EXPECT_EQ(out.pixels[1] >> 24, 0u);
    EXPECT_EQ(out.pixels[2] >> 24, 218u);

    // A picture smaller than a block and data too short for its size.
    ASSERT_TRUE(decodeDxt(GfxFormat::DXT1, colourBlock, 8, 2, 3, out));
    // 2 x 3 still needs one whole 8-byte block, but only the 6 pixels inside the picture are kept.
    EXPECT_EQ(out.pixels.size(), 6u);
    // 8 x 4 is two blocks and needs 16 bytes, so 8 are refused.
    EXPECT_FALSE(decodeDxt(GfxFormat::DXT1, colourBlock, 8, 8, 4, out));
}

// Two uncompressed pixels have to reach the texture byte for byte. The bytes 11 22 33 44 are blue,
// green, red, alpha, which read as a word with the low byte first is 0x44332211, the texture's own
// layout.
TEST_F(ImageFixture, DevicesWithoutCompressedTexturesGetDecodedPixels) {
    // 32-bit DDS: BGRA bytes with the usual masks.
    auto raw = makeDds(2, 1, nullptr, 8);
    const uint8_t px[8] = {0x11, 0x22, 0x33, 0x44, 0xAA, 0xBB, 0xCC, 0xDD};
    // Pixel data starts at 128, after the 4-byte magic and the 124-byte header.
    std::memcpy(raw.data() + 128, px, 8);
    std::unique_ptr<Image> image(Image::fromBytes(raw.data(), raw.size()));
    ASSERT_NE(image->texture(), nullptr);
    GfxLockedRect rect;
    ASSERT_TRUE(device->lockTexture(image->texture(), rect, true));
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(rect.bits)[0], 0x44332211u);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(rect.bits)[1], 0xDDCCBBAAu);
    device->unlockTexture(image->texture());
}

// Each mask picks a channel out of the word, which is then moved down and scaled to 8 bits with
// rounding: ten-bit red 67 gives 67 x 255 / 1023 = 16.7 and so 0x11, and two-bit alpha 1 gives 85
// = 0x55. An alpha mask of 0 means the picture has no alpha, so it comes out opaque.
TEST(DdsPixels, OtherChannelLayoutsAreMovedAndScaledToArgb) {
    // One pixel: bytes 0x11 0x22 0x33 0x44, read as the word 0x44332211.
    const uint8_t bytes[4] = {0x11, 0x22, 0x33, 0x44};
    struct Case {
        const char* layout;
        uint32_t red, green, blue, alpha, expected;
    } cases[] = {
        {"usual", 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 0x44332211u},
        {"red first, no alpha", 0x000000FF, 0x0000FF00, 0x00FF0000, 0, 0xFF112233u},
        // 2-bit alpha and 10-bit colours: 1, 67, 200 and 529 of 3 and 1023.
        {"ten-bit", 0x3FF00000, 0x000FFC00, 0x000003FF, 0xC0000000, 0x55113284u},
    };
    for (const Case& c : cases) {
        DdsLevel level;
        level.format = GfxFormat::ARGB8;
        level.width = level.height = 1;
        level.offset = 0;
        level.size = 4;
        level.redMask = c.red;
        level.greenMask = c.green;
        level.blueMask = c.blue;
        level.alphaMask = c.alpha;
        DecodedPixels out;
        ASSERT_TRUE(convertDds32(bytes, sizeof bytes, level, out)) << c.layout;
        ASSERT_EQ(out.pixels.size(), 1u);
        EXPECT_EQ(out.pixels[0], c.expected) << c.layout << std::hex << " got 0x" << out.pixels[0];
    }
}

// The cache owns what is registered in it. Registering a name again deletes the older picture, so
// after the second registration the pointer first must not be followed any more.
TEST_F(ImageFixture, RegisteringUnderAnExistingNameReplacesTheOlderPicture) {
    const auto png = makeSolidPng(4, 4, 0xFFFFFFFFu);
    const int texturesBefore = device->liveTextures();
    // The last argument registers the picture under its name at once; b takes the other way,
    // loaded without a name and registered by a separate call.
    Image* first = Image::fromBytes(String("images\\a.png"), png.data(), png.size(), true);
    ImageCache::registerImage("images\\b.png", Image::fromBytes(png.data(), png.size()));
    EXPECT_EQ(ImageCache::find("images\\a.png"), first);
    EXPECT_EQ(device->liveTextures(), texturesBefore + 2);
    Image* second = ImageCache::registerImageFromBytes("images\\a.png", png.data(), png.size());
    EXPECT_EQ(ImageCache::find("images\\a.png"), second);
    // One texture was added for the new picture and one freed with the old, so the count stays at
    // two more than at the start.
    EXPECT_EQ(device->liveTextures(), texturesBefore + 2) << "the older picture and its texture are gone";
    EXPECT_EQ(ImageCache::count(), 2);
    EXPECT_EQ(ImageCache::at(0), second) << "the replacement keeps the position";
    EXPECT_TRUE(ImageCache::exists("images\\b.png"));
    EXPECT_FALSE(ImageCache::exists("images\\c.png"));
}

// Pictures cut from a page have no texture of their own; they hold on to the page's. The texture
// may go only when its last user goes, in whatever order page and pictures are removed.
TEST_F(ImageFixture, AtlasPicturesShareThePageTexture) {
    const auto png = makeSolidPng(64, 64, 0xFFFFFFFFu);
    const int texturesBefore = device->liveTextures();
    Image* page = Image::fromBytes(String("DXT1_page0"), png.data(), png.size(), true);
    AtlasEntry entry;
    entry.atlas = page;
    entry.name = "images\\icon.png";
    entry.storedWidth = 16;
    entry.storedHeight = 8;
    entry.scale = 2.0f;
    Image* picture = ImageCache::createAtlasImage(entry);
    EXPECT_EQ(ImageCache::find("images\\icon.png"), picture);
    EXPECT_EQ(picture->texture(), page->texture());
    // The stored picture is scaled by 2, so one picture pixel covers two of the page's 64 texels.
    EXPECT_FLOAT_EQ(picture->uPerPixel(), 2.0f / 64.0f);
    // The page may go first: the texture lives while a picture uses it.
    ImageCache::registerImage("DXT1_page0", Image::createContainer(""));
    EXPECT_EQ(device->liveTextures(), texturesBefore + 1);
    ImageCache::registerImage("images\\icon.png", Image::createContainer(""));
    EXPECT_EQ(device->liveTextures(), texturesBefore);
}

// A scene asks for a picture before its atlas has been read and keeps the
// placeholder it gets; the atlas then registers the real picture under that
// name. The holder's pointer must stay valid and show the real picture.
TEST_F(ImageFixture, APictureRegisteredOverAHeldPlaceholderReachesItsHolder) {
    // The two ways leave the placeholder in different states: on the drawing thread it is painted
    // at once, on another thread it waits for the next scene. Taking it over has to work from
    // both.
    for (bool paintedAtOnce : {true, false}) {
        SCOPED_TRACE(paintedAtOnce ? "placeholder made on the drawing thread" : "placeholder made on a loading thread");
        Image* held = nullptr;
        if (paintedAtOnce) {
            held = ImageCache::get("images\\late.png", true);
        } else {
            std::thread loader([&] { held = ImageCache::get("images\\late.png", true); });
            // The join comes before held is read, so the loading thread's write is finished and
            // visible here.
            loader.join();
        }
        ASSERT_NE(held, nullptr);
        ASSERT_TRUE(held->isSurface());
        const int texturesWithPlaceholder = device->liveTextures();

        const auto png = makeSolidPng(64, 64, 0xFFFFFFFFu);
        std::unique_ptr<Image> page(Image::fromBytes(png.data(), png.size()));
        AtlasEntry entry;
        entry.atlas = page.get();
        entry.name = "images\\late.png";
        // The stored 16 pixels and the left trim of 2 give the width of 18 expected below. On the
        // 64 x 64 page, u1 is 16 / 64 and v1 is 8 / 64.
        entry.storedWidth = 16;
        entry.storedHeight = 8;
        entry.trimLeft = 2;
        entry.u1 = 0.25f;
        entry.v1 = 0.125f;
        Image* arrived = ImageCache::createAtlasImage(entry);

        // The placeholder takes on the atlas picture's content in place. Deleting it and caching a
        // new object would leave the scene with a dangling pointer.
        EXPECT_EQ(arrived, held) << "the object handed out stays the cached one";
        EXPECT_EQ(ImageCache::find("images\\late.png"), held);
        EXPECT_EQ(held->width(), 18);
        EXPECT_EQ(held->height(), 8);
        EXPECT_EQ(held->trimLeft(), 2);
        EXPECT_FLOAT_EQ(held->u1(), 0.25f);
        EXPECT_EQ(held->texture(), page->texture());
        EXPECT_EQ(held->atlas(), page.get());
        EXPECT_FALSE(held->isSurface());
        EXPECT_EQ(held->drawingSurface(), nullptr);
        EXPECT_EQ(device->liveTextures(), texturesWithPlaceholder) << "placeholder texture gone, page texture added";

        // No longer a render target or a pending placeholder: a device reset
        // and the next scene leave the atlas picture alone, and drawing it
        // binds the page texture.
        Image::releaseRenderTargets();
        Image::restoreRenderTargets();
        EXPECT_EQ(held->texture(), page->texture());
        device->clearRecords();
        graphics->beginScene();
        graphics->drawImage(held, 0, 0);
        graphics->endScene();
        // Points into the device's own list of records, so the list must not be cleared while it
        // is in use.
        const GfxRecordingDevice::DrawCall* pageCall = nullptr;
        for (const auto& call : device->drawCalls())
            if (call.texture == page->texture()) pageCall = &call;
        ASSERT_NE(pageCall, nullptr);
        // If the old placeholder were still waiting to be painted, this scene would contain a call
        // into another target than the one the picture was drawn to.
        for (const auto& call : device->drawCalls())
            EXPECT_EQ(call.target, pageCall->target) << "no placeholder is painted into a surface";
        // Empties the cache so that the second round gets a new placeholder, and does so while the
        // page is still alive.
        ImageCache::clear();
    }
}

// The letters after the dot say where a tile goes: A to D are slots 0 to 3, and each further
// letter goes one container deeper. QUAD_big.A to D become big.png, 64 + 16 = 80 wide and 32 + 8 =
// 40 high.
TEST_F(ImageFixture, QuadTilesAssembleIntoTheirParent) {
    auto tile = [](int w, int h) { return makeSolidPng(w, h, 0xFFFFFFFFu); };
    const auto a = tile(64, 32), b = tile(16, 32), c = tile(64, 8), d = tile(16, 8), x = tile(4, 4);
    Image* ta = Image::fromBytes(String("images\\QUAD_big.A.png"), a.data(), a.size(), true);
    Image* tb = Image::fromBytes(String("images\\QUAD_big.B.png"), b.data(), b.size(), true);
    Image::fromBytes(String("images\\QUAD_big.C.png"), c.data(), c.size(), true);
    Image::fromBytes(String("images\\QUAD_big.D.png"), d.data(), d.size(), true);
    Image* nested = Image::fromBytes(String("images\\QUAD_deep.AD.png"), x.data(), x.size(), true);
    Image::fromBytes(String("images\\QUAD_odd.AE.png"), x.data(), x.size(), true);
    Image::fromBytes(String("images/QUAD_slash.A.png"), x.data(), x.size(), true);

    // Works on what is registered by now, so all tiles have to be loaded before it is called.
    ImageCache::assembleQuadImages();

    Image* big = ImageCache::find("images\\big.png");
    ASSERT_NE(big, nullptr);
    EXPECT_TRUE(big->isTiled());
    EXPECT_EQ(big->tile(0), ta);
    EXPECT_EQ(big->tile(1), tb);
    EXPECT_EQ(big->width(), 80);
    EXPECT_EQ(big->height(), 40);

    Image* deep = ImageCache::find("images\\deep.png");
    ASSERT_NE(deep, nullptr);
    ASSERT_NE(deep->tile(0), nullptr);
    EXPECT_EQ(deep->tile(0)->tile(3), nested) << "AD: slot 3 of the container in slot 0";
    EXPECT_EQ(deep->tile(0)->name(), String()) << "the nested container is unnamed";
    // Sizes follow the tile rule: a container's width is that of its slots
    // 0 and 1, so a lone slot-3 tile adds nothing.
    EXPECT_EQ(deep->width(), 0);
    EXPECT_EQ(deep->height(), 0);

    // A letter outside A..D places nothing; forward-slash names keep their
    // extension in the position, which places nothing.
    Image* odd = ImageCache::find("images\\odd.png");
    // Either outcome is accepted, no parent at all or one without tiles; what must not happen is
    // that the tile is placed.
    EXPECT_TRUE(odd == nullptr || !odd->isTiled());
    EXPECT_FALSE(ImageCache::exists("images/slash.png"));
    for (int i = 0; i < ImageCache::count(); ++i) {
        Image* image = ImageCache::at(i);
        if (image->name().str().find("slash") != std::string::npos) {
            EXPECT_FALSE(image->isTiled());
        }
    }

    // An existing parent of that name is used, not replaced.
    ImageCache::clear();
    // A container made with a name is found in the cache without a separate registration, while
    // the unnamed ones in other tests are owned by their caller.
    Image* existing = Image::createContainer("images\\pre.png");
    Image::fromBytes(String("images\\QUAD_pre.C.png"), c.data(), c.size(), true);
    ImageCache::assembleQuadImages();
    EXPECT_EQ(ImageCache::find("images\\pre.png"), existing);
    // The letter C is slot 2.
    EXPECT_NE(existing->tile(2), nullptr);
}

// A lookup goes through three steps: the cache, then the loader, then a placeholder if the caller
// asked for one. Without that request a missing picture gives null and nothing is cached, so the
// next lookup asks the loader again.
TEST_F(ImageFixture, MissingPicturesAskTheLoaderThenGetThePlaceholder) {
    const auto png = makeSolidPng(4, 4, 0xFFFFFFFFu);
    std::vector<String> asked;
    std::vector<bool> reported;  // whether each ask wanted a missing file logged
    ImageCache::setResourceLoader([&](const String& name, bool reportMissing) {
        asked.push_back(name);
        reported.push_back(reportMissing);
        // The loader returns nothing. It answers by registering the picture, which get then has to
        // look up again.
        if (name == String("images\\there.png")) ImageCache::registerImageFromBytes(name, png.data(), png.size());
    });
    Image* there = ImageCache::get("images\\there.png", false);
    ASSERT_NE(there, nullptr);
    EXPECT_EQ(there->width(), 4);
    EXPECT_EQ(ImageCache::get("images\\missing.png", false), nullptr);

    device->clearRecords();
    Image* placeholder = ImageCache::get("images\\missing.png", true);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->width(), 200);
    EXPECT_EQ(placeholder->height(), 50);
    EXPECT_EQ(ImageCache::find("images\\missing.png"), placeholder);
    // The placeholder is cached under the missing name, so this lookup finds it and does not
    // trouble the loader.
    EXPECT_EQ(ImageCache::get("images\\missing.png", true), placeholder);
    // The picture was filled magenta through its own surface.
    bool magenta = false;
    for (const auto& call : device->drawCalls())
        if (call.target == placeholder->texture()->surface())
            for (const auto& v : call.vertices) magenta = magenta || v.colour == 0xFFFF00FFu;
    EXPECT_TRUE(magenta);
    // One ask for the picture that exists and two for the missing one, first without and then with
    // a placeholder. The fourth lookup was answered from the cache.
    EXPECT_EQ(asked.size(), 3u);
    // Only the ask that ends in a placeholder wants the missing file logged.
    EXPECT_EQ(reported, (std::vector<bool>{false, false, true}));
}

// Content that cannot be shown is reported with the picture's name: once
// when a placeholder stands in, and for every file that does not decode.
TEST_F(ImageFixture, PicturesThatCannotBeShownAreLoggedByName) {
    // Each log line is kept as one entry, so the size of the list is the number of messages.
    std::vector<std::string> log;
    setLogEchoToStderr(false);
    setLogSink([&](const std::string& line) { log.push_back(line); });
    const auto png = makeSolidPng(8, 8, 0xFFFFFFFFu);
    // 40 bytes hold the signature and the whole 25-byte header chunk, 33 together, so the size can
    // still be read but the pixels cannot.
    const std::vector<uint8_t> cut(png.begin(), png.begin() + 40);
    const auto dds = makeDds(16, 16, "DXT1", dxtLevelSize(GfxFormat::DXT1, 16, 16));
    // 140 bytes are the 128-byte header and 12 bytes of data, where 16 blocks of 8 would need 128.
    const std::vector<uint8_t> cutDds(dds.begin(), dds.begin() + 140);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* logged;
    } cases[] = {
        {"images\\cut.png", cut, "Picture images\\cut.png does not decode"},
        {"images\\cut.dds", cutDds, "Picture images\\cut.dds: DDS data does not decode"},
        {"images\\empty.png", {}, "Picture images\\empty.png is empty"},
    };
    for (const Case& c : cases) {
        log.clear();
        ImageCache::registerImageFromBytes(c.name, c.bytes.data(), c.bytes.size());
        ASSERT_EQ(log.size(), 1u) << c.name;
        EXPECT_NE(log[0].find(c.logged), std::string::npos) << log[0];
    }
    log.clear();
    ImageCache::get("images\\gone.png", true);
    // The second lookup finds the placeholder made by the first, so it adds no second message.
    ImageCache::get("images\\gone.png", true);
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("Picture images\\gone.png not found"), std::string::npos) << log[0];
    // The sink writes into a local list, so it has to be taken out before the list is destroyed.
    setLogSink(nullptr);
    setLogEchoToStderr(true);
}

// A placeholder is painted by drawing into its surface, which belongs to the drawing thread. One
// made elsewhere is put off until the drawing thread next runs a scene, even a scene that draws
// nothing itself.
TEST_F(ImageFixture, PlaceholdersFromLoadingThreadsArePaintedByTheDrawingThread) {
    Image* placeholder = nullptr;
    std::thread loader([&] { placeholder = ImageCache::get("images\\late.png", true); });
    loader.join();
    ASSERT_NE(placeholder, nullptr);
    // Cleared only after the loading thread has finished, so a call recorded below must come from
    // the scene.
    device->clearRecords();
    graphics->beginScene();
    graphics->endScene();
    bool painted = false;
    for (const auto& call : device->drawCalls()) painted = painted || call.target == placeholder->texture()->surface();
    EXPECT_TRUE(painted);
}

// One thread adds pictures while the other looks them up and draws them. The test passes when the
// loop ends with all pictures found and nothing has crashed, hung or gone missing on the way.
TEST_F(ImageFixture, LoadingThreadRegistersWhileTheDrawingThreadDraws) {
    const auto png = makeSolidPng(8, 8, 0xFFFFFFFFu);
    constexpr int kImages = 200;
    std::thread loader([&] {
        for (int i = 0; i < kImages; ++i) {
            const String name(("images\\t" + std::to_string(i) + ".png").c_str());
            ImageCache::registerImageFromBytes(name, png.data(), png.size());
        }
    });
    // One more than the highest picture found so far. The loader registers in ascending order, so
    // once the last is found the others are there too and the loop can end.
    int drawn = 0;
    while (drawn < kImages) {
        // Held for the whole frame and released at the end of each pass, so a picture found in
        // this frame is drawn under the same lock and the loader gets its turn between frames.
        GraphicsLock frame(graphicsLock());
        graphics->beginScene();
        for (int i = 0; i < kImages; ++i) {
            const String name(("images\\t" + std::to_string(i) + ".png").c_str());
            if (Image* image = ImageCache::find(name)) {
                graphics->drawImage(image, 0, 0);
                if (i + 1 > drawn) drawn = i + 1;
            }
        }
        graphics->endScene();
    }
    loader.join();
    EXPECT_EQ(ImageCache::count(), kImages);
}

// The blank picture is 3 x 2 and is not padded, so its pitch is 3 x 4 = 12 bytes. Five source
// pixels fill the first row and two of the second; the sixth stays 0 because the copy stops where
// the source ends.
TEST_F(ImageFixture, UploadPixelsCopiesWholeRowsByPitchAndNeverPastTheSource) {
    std::unique_ptr<Image> image(Image::createBlank(3, 2, true));
    ASSERT_NE(image, nullptr);
    EXPECT_FALSE(image->isSurface());
    EXPECT_EQ(image->drawingSurface(), nullptr);
    EXPECT_EQ(image->lockPitch(), 12);
    const std::vector<uint32_t> pixels = {1, 2, 3, 4, 5};  // one short of 2 rows
    ASSERT_TRUE(image->uploadPixels(pixels.data(), pixels.size()));
    EXPECT_EQ(image->pitchPixels(), 3);
    EXPECT_EQ(image->rows(), 2);
    GfxLockedRect rect;
    ASSERT_TRUE(device->lockTexture(image->texture(), rect, true));
    const auto* p = reinterpret_cast<const uint32_t*>(rect.bits);
    EXPECT_EQ(p[4], 5u);
    EXPECT_EQ(p[5], 0u);
    device->unlockTexture(image->texture());

    std::unique_ptr<Image> container(Image::createContainer(""));
    // A container has no texture to fill, so the upload is refused and its pitch is 0.
    EXPECT_FALSE(container->uploadPixels(pixels.data(), pixels.size()));
    EXPECT_EQ(container->lockPitch(), 0);

    // An empty size and a texture the device cannot create both give a null pointer, unlike
    // fromBytes above, which returns an Image without a texture.
    EXPECT_EQ(Image::createBlank(0, 10, false), nullptr);
    device->failTextureCreation(true);
    EXPECT_EQ(Image::createBlank(10, 10, false), nullptr);
    // Creation is allowed again so that nothing after this point meets a device that refuses
    // textures.
    device->failTextureCreation(false);
}

}  // namespace
