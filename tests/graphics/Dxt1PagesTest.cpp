// Block-compressed atlas pages: the tool's DXT1 blocks decode, through the
// engine's own DDS reader, to the pictures they were made from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AtlasWriter.h"
#include "graphics/ImageDecoders.h"

namespace {

std::vector<uint32_t> decodeBlock(const uint8_t block[8]) {
    DecodedPixels out;
    EXPECT_TRUE(decodeDxt(GfxFormat::DXT1, block, 8, 4, 4, out));
    return out.pixels;
}

int channelError(uint32_t a, uint32_t b) {
    int worst = 0;
    for (int shift = 0; shift <= 16; shift += 8)
        worst = std::max(worst, std::abs(int(a >> shift & 255) - int(b >> shift & 255)));
    return worst;
}

TEST(Dxt1Blocks, DecodeCloseToTheirTexelsWithAlphaOnOrOff) {
    struct Case {
        const char* what;
        uint32_t texels[16];
        int tolerance;  // largest difference in any colour channel
    };
    auto gradient = [](uint32_t from, uint32_t to, uint32_t alphaMask) {
        Case c{"", {}, 0};
        for (int i = 0; i < 16; ++i) {
            uint32_t t = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int a = int(from >> shift & 255), b = int(to >> shift & 255);
                t |= uint32_t(a + (b - a) * i / 15) << shift;
            }
            c.texels[i] = t | ((alphaMask >> i & 1) ? 0u : 0xFF000000u);
        }
        return c;
    };
    std::vector<Case> cases;
    Case flat{"one colour a 5:6:5 value holds", {}, 0};
    for (uint32_t& t : flat.texels) t = 0xFF'84'82'21u;  // 5:6:5 values 16, 32, 4
    cases.push_back(flat);
    Case two{"two colours 5:6:5 values hold", {}, 0};
    for (int i = 0; i < 16; ++i) two.texels[i] = (i % 3) ? 0xFF'FF'00'00u : 0xFF'00'82'FFu;
    cases.push_back(two);
    Case ramp = gradient(0x203040, 0xE0C0A0, 0);
    ramp.what = "a smooth ramp";
    // Four colours spread evenly over a ramp of 192 leave up to 192 / 8 = 24,
    // plus the 5:6:5 rounding of the ends.
    ramp.tolerance = 28;
    cases.push_back(ramp);
    Case holes = gradient(0x102030, 0x80A0C0, 0x8421);
    holes.what = "a ramp with four transparent texels";
    holes.tolerance = 24;  // three colours (the fourth is transparent) over the
                           // twelve opaque steps of a ramp of up to 144
    cases.push_back(holes);
    // A flat slice of a smooth gradient whose colour lies between 5:6:5
    // values: both ends on the nearest value would be 4 off, and the
    // gradient would show as bands; ends on either side reach it through an
    // in-between colour.
    Case between{"one colour between 5:6:5 values", {}, 1};
    for (uint32_t& t : between.texels) t = 0xFF'2D'2D'2Du;
    cases.push_back(between);
    Case empty{"no opaque texel", {}, 0};
    cases.push_back(empty);
    Case odd{"one colour 5:6:5 cannot hold", {}, 0};
    for (uint32_t& t : odd.texels) t = 0xFF'7B'3D'C5u;
    odd.tolerance = 4;
    cases.push_back(odd);

    for (const Case& c : cases) {
        uint8_t block[8];
        AtlasTool::encodeDxt1Block(c.texels, block);
        const std::vector<uint32_t> decoded = decodeBlock(block);
        ASSERT_EQ(decoded.size(), 16u) << c.what;
        for (int i = 0; i < 16; ++i) {
            const bool opaque = (c.texels[i] >> 24) >= 128;
            EXPECT_EQ(decoded[size_t(i)] >> 24, opaque ? 255u : 0u) << c.what << ", texel " << i;
            if (opaque) {
                EXPECT_LE(channelError(decoded[size_t(i)], c.texels[i]), c.tolerance) << c.what << ", texel " << i;
            }
        }
    }
}

TEST(Dxt1Pages, PicturesStartOnBlocksAndDecodeThroughTheEnginesReader) {
    // Opaque pictures of odd sizes, each one flat colour a 5:6:5 value holds,
    // so a block that mixed two pictures would show up as a wrong colour.
    std::vector<AtlasTool::Picture> pictures;
    const uint32_t colours[] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFF00u, 0xFF848221u};
    for (int i = 0; i < 5; ++i) {
        AtlasTool::Rgba image;
        image.width = 9 + i * 5;
        image.height = 7 + i * 3;
        image.pixels.assign(size_t(image.width) * size_t(image.height), colours[i]);
        pictures.push_back({"p" + std::to_string(i), image});
    }
    AtlasTool::PackOptions options;
    options.pageSize = 64;
    options.pageFormat = AtlasTool::PageFormat::Dxt1;
    AtlasTool::PackedAtlas atlas;
    std::string error;
    ASSERT_TRUE(AtlasTool::packPictures(pictures, options, atlas, error)) << error;

    std::vector<DecodedPixels> pages(atlas.pages.size());
    for (size_t p = 0; p < pages.size(); ++p) {
        const std::vector<uint8_t>& file = atlas.pages[p];
        DdsLevel level;
        ASSERT_TRUE(parseDds(file.data(), file.size(), level));
        EXPECT_EQ(level.format, GfxFormat::DXT1);
        EXPECT_EQ(level.width, 64);
        EXPECT_EQ(file.size(), 128u + 64u * 64u / 2u) << "4 bits a pixel after the header";
        ASSERT_TRUE(decodeDxt(level.format, file.data() + level.offset, level.size, level.width, level.height,
                              pages[p]));
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        const AtlasPictureFields& f = atlas.entries[i].fields;
        const int x0 = int(f.u0 * 64), y0 = int(f.v0 * 64);
        EXPECT_EQ(x0 % 4, 0) << pictures[i].name;
        EXPECT_EQ(y0 % 4, 0) << pictures[i].name;
        const DecodedPixels& page = pages[size_t(atlas.entries[i].pageIndex)];
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                ASSERT_EQ(page.pixels[size_t(y0 + y) * 64 + size_t(x0 + x)], colours[i])
                    << pictures[i].name << " at " << x << "," << y;
        // The padding beside the picture stays transparent.
        if (x0 + f.width < 64) {
            EXPECT_EQ(page.pixels[size_t(y0) * 64 + size_t(x0 + f.width)] >> 24, 0u);
        }
    }
}

}  // namespace
