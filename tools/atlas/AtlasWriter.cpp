/*
 * Builds texture and sound atlases: it decodes PNG pictures, packs them onto pages, encodes the
 * pages and serialises the result to bytes. packPictures drives the picture path, trimming with
 * findTrim, placing the pictures in rows, shrinking the pages and then passing each to encodeDds,
 * encodeDxt1Dds or encodePng. Its pages and entries have the form encodeImageAtlas writes out, and
 * encodeSoundAtlas does the same job for sounds without any packing. Pixels are held throughout as
 * 0xAARRGGBB words. The atlas containers store numbers with the high byte first, while the DDS
 * pages inside them are little-endian.
 */
#include "AtlasWriter.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "graphics/DxtPalette.h"

namespace fs = std::filesystem;

namespace AtlasTool {

namespace {

// Writes the high byte first whatever the host's byte order, so 258 becomes 00 00 01 02. The
// unsigned copy keeps the shifts free of sign extension.
void putInt(std::vector<uint8_t>& out, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

// Stores the bit pattern and not a rounded number, so 1.0f becomes 3F 80 00 00. Copying with
// memcpy avoids the undefined behaviour of reading a float through an int pointer.
void putFloat(std::vector<uint8_t>& out, float value) {
    int32_t bits;
    memcpy(&bits, &value, sizeof bits);
    putInt(out, bits);
}

// Adds neither a length nor a terminator; where the size varies, the caller must write the length
// first so that a reader can find the end.
void putBytes(std::vector<uint8_t>& out, const void* bytes, size_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), p, p + length);
}

}  // namespace

// The image counts as valid only when this returns true. If the pixel data turns out to be damaged
// after a good header, the image already has its size and zeroed pixels, and error holds libpng's
// message.
bool decodePng(const std::vector<uint8_t>& bytes, Rgba& image, std::string& error) {
    png_image png;
    // libpng's simplified interface requires a zeroed struct with the version set before the first
    // call.
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
        error = png.message;
        return false;
    }
    png.format = PNG_FORMAT_BGRA;  // little-endian 0xAARRGGBB words
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.pixels.assign(static_cast<size_t>(png.width) * png.height, 0);
    // The format has to be chosen between the two read calls, and libpng converts other kinds of
    // PNG to it. A row stride of 0 means tightly packed rows, which matches the vector's size.
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

namespace {

// ---- DXT1 ----------------------------------------------------------------

struct Rgb {
    // Channels from 0 to 255, kept fractional so that rounding happens just once, in packRgb565.
    float r = 0, g = 0, b = 0;
};

// Rounds each channel to the nearest of its 32 or 64 levels. A grey of 200 gives 24, 49 and 24,
// which pack to 0xC638 with red in the top five bits.
uint16_t packRgb565(const Rgb& c) {
    auto q = [](float v, int levels) {
        const float scaled = v * static_cast<float>(levels) / 255.0f + 0.5f;
        return std::clamp(static_cast<int>(scaled), 0, levels);
    };
    return static_cast<uint16_t>(q(c.r, 31) << 11 | q(c.g, 63) << 5 | q(c.b, 31));
}

// The red, green and blue of an ARGB word.
struct Channels {
    int v[3];
};
Channels channels(uint32_t argb) { return {{int(argb >> 16 & 255), int(argb >> 8 & 255), int(argb & 255)}}; }

// A candidate encoding of one block. The indices hold two bits per texel with texel 0 in the
// lowest bits, and error is the summed squared channel difference, where 0 is an exact match and
// -1 means not computed.
struct Dxt1Choice {
    uint16_t c0 = 0, c1 = 0;
    uint32_t indices = 0;
    long error = -1;
};

// Indices for the given ends (already ordered for the mode) and the error
// they leave. Transparent texels take index 3 in the three-colour mode.
Dxt1Choice chooseIndices(uint16_t c0, uint16_t c1, const uint32_t texels[16], const bool transparent[16]) {
    Dxt1Choice choice;
    choice.c0 = c0;
    choice.c1 = c1;
    choice.error = 0;
    uint32_t argb[4];
    dxtColourPalette(c0, c1, true, argb);
    const Channels palette[4] = {channels(argb[0]), channels(argb[1]), channels(argb[2]), channels(argb[3])};
    // The order of the ends selects the mode. In the three-colour mode the fourth entry stands for
    // transparent, so opaque texels must not be matched against it.
    const int usable = c0 > c1 ? 4 : 3;
    for (int i = 0; i < 16; ++i) {
        uint32_t index = 3;
        if (!transparent[i]) {
            const Channels texel = channels(texels[i]);
            long best = -1;
            for (int k = 0; k < usable; ++k) {
                long e = 0;
                for (int ch = 0; ch < 3; ++ch) {
                    // A long is wide enough even at 32 bits: sixteen texels with three differences
                    // of 255 add up to 3121200.
                    const long d = texel.v[ch] - palette[k].v[ch];
                    e += d * d;
                }
                // The strict comparison lets the lowest index win a tie. With equal ends this
                // picks index 0 and so never needs the later entries.
                if (best < 0 || e < best) {
                    best = e;
                    index = uint32_t(k);
                }
            }
            // Transparent texels add nothing, so the error measures just the colours that will be
            // seen.
            choice.error += best;
        }
        // Texel 5, for example, lands in bits 10 and 11.
        choice.indices |= index << (2 * i);
    }
    return choice;
}

// Orders two 5:6:5 ends for the mode and picks the indices: four colours
// (c0 > c1) for an opaque block, three and transparent (c0 <= c1) for one
// with transparent texels. Equal ends in an opaque block fall to the
// three-colour order, whose first three entries are that colour.
Dxt1Choice encodeWithEnds(uint16_t a, uint16_t b, bool anyTransparent, const uint32_t texels[16],
                          const bool transparent[16]) {
    if (anyTransparent) return chooseIndices(std::min(a, b), std::max(a, b), texels, transparent);
    return chooseIndices(std::max(a, b), std::min(a, b), texels, transparent);
}

// Least-squares ends for the indices of a choice: the two colours whose
// blends, at each texel's palette weight, come closest to the texels.
bool refineEnds(const Dxt1Choice& choice, const uint32_t texels[16], const bool transparent[16], Rgb& e0, Rgb& e1) {
    // This must be the same test chooseIndices uses, since indices 2 and 3 mean different blends
    // in the two modes.
    const bool four = choice.c0 > choice.c1;
    // Sums for the normal equations, with a as the weight of the first end and b as that of the
    // second: aa*e0 + ab*e1 = ax and ab*e0 + bb*e1 = bx, solved for each channel.
    double aa = 0, ab = 0, bb = 0, ax[3] = {}, bx[3] = {};
    for (int i = 0; i < 16; ++i) {
        if (transparent[i]) continue;
        const uint32_t index = choice.indices >> (2 * i) & 3;
        // The share of the first end in the texel's colour. In the four-colour mode index 2 is two
        // thirds of it and index 3 one third; in the three-colour mode index 2 is an even mix, and
        // index 3 does not get here because transparent texels are skipped.
        double wa;
        if (index == 0)
            wa = 1;
        else if (index == 1)
            wa = 0;
        else if (four)
            wa = index == 2 ? 2.0 / 3.0 : 1.0 / 3.0;
        else
            wa = 0.5;
        const double wb = 1 - wa;
        const Channels texel = channels(texels[i]);
        aa += wa * wa;
        ab += wa * wb;
        bb += wb * wb;
        for (int ch = 0; ch < 3; ++ch) {
            ax[ch] += wa * texel.v[ch];
            bx[ch] += wb * texel.v[ch];
        }
    }
    // Zero when the texels share one weight, as when all sixteen use index 0: aa is 16, ab and bb
    // are 0, and the second end could be anything. The function then returns false and leaves e0
    // and e1 untouched.
    const double det = aa * bb - ab * ab;
    if (std::abs(det) < 1e-9) return false;
    float first[3], second[3];
    for (int ch = 0; ch < 3; ++ch) {
        // Cramer's rule. The best fit may lie outside the colour range, because the ends
        // extrapolate from the blends, so it is clamped before packing.
        first[ch] = static_cast<float>(std::clamp((ax[ch] * bb - bx[ch] * ab) / det, 0.0, 255.0));
        second[ch] = static_cast<float>(std::clamp((bx[ch] * aa - ax[ch] * ab) / det, 0.0, 255.0));
    }
    e0 = {first[0], first[1], first[2]};
    e1 = {second[0], second[1], second[2]};
    return true;
}

}  // namespace

// Encodes sixteen texels, given row by row, into eight bytes. It estimates the ends from the main
// direction of the colours, refits them to the chosen indices and finally tries single steps on
// each channel. A later stage replaces the result only if the error falls, so refinement cannot
// make a block worse.
void encodeDxt1Block(const uint32_t texels[16], uint8_t out[8]) {
    bool transparent[16];
    bool anyTransparent = false;
    int opaqueCount = 0;
    double mean[3] = {};
    for (int i = 0; i < 16; ++i) {
        // The format has no partial alpha here: below 128 a texel becomes fully transparent, from
        // 128 on it is opaque. The colour of a transparent texel is ignored from this point on.
        transparent[i] = (texels[i] >> 24) < 128;
        anyTransparent = anyTransparent || transparent[i];
        if (transparent[i]) continue;
        ++opaqueCount;
        for (int ch = 0; ch < 3; ++ch) mean[ch] += channels(texels[i]).v[ch];
    }
    Dxt1Choice best;
    if (opaqueCount == 0) {
        // Equal ends select the three-colour mode, in which index 3, set for each texel by the
        // all-ones word, means transparent.
        best.c0 = best.c1 = 0;
        best.indices = 0xFFFFFFFFu;  // every texel transparent
    } else {
        for (double& m : mean) m /= opaqueCount;
        auto offset = [&](int i, double d[3]) {
            const Channels texel = channels(texels[i]);
            for (int ch = 0; ch < 3; ++ch) d[ch] = texel.v[ch] - mean[ch];
        };
        // The line the colours spread along: the principal axis of their
        // covariance, by power iteration.
        double cov[3][3] = {};
        // The sums are not divided by the number of texels, because the axis is normalised and the
        // scale would cancel out.
        for (int i = 0; i < 16; ++i) {
            if (transparent[i]) continue;
            double d[3];
            offset(i, d);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) cov[r][c] += d[r] * d[c];
        }
        double axis[3] = {1, 1, 1};
        for (int iteration = 0; iteration < 8; ++iteration) {
            double next[3] = {};
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) next[r] += cov[r][c] * axis[c];
            const double length = std::sqrt(next[0] * next[0] + next[1] * next[1] + next[2] * next[2]);
            // A block of one colour has a zero covariance. Stopping here avoids a division by zero
            // and keeps the starting axis, which does no harm since each texel then projects to 0
            // and both ends become the mean.
            if (length < 1e-9) break;
            for (int k = 0; k < 3; ++k) axis[k] = next[k] / length;
        }
        double lowest = 0, highest = 0;
        for (int i = 0; i < 16; ++i) {
            if (transparent[i]) continue;
            double d[3];
            offset(i, d);
            // The signed distance from the mean along the axis; the extremes found here become the
            // two starting ends.
            const double t = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
            lowest = std::min(lowest, t);
            highest = std::max(highest, t);
        }
        auto along = [&](double t) {
            return Rgb{static_cast<float>(std::clamp(mean[0] + t * axis[0], 0.0, 255.0)),
                       static_cast<float>(std::clamp(mean[1] + t * axis[1], 0.0, 255.0)),
                       static_cast<float>(std::clamp(mean[2] + t * axis[2], 0.0, 255.0))};
        };
        best = encodeWithEnds(packRgb565(along(highest)), packRgb565(along(lowest)), anyTransparent, texels,
                              transparent);
        // A few rounds of fitting the ends to the chosen indices.
        for (int round = 0; round < 3 && best.error > 0; ++round) {
            Rgb e0, e1;
            if (!refineEnds(best, texels, transparent, e0, e1)) break;
            const Dxt1Choice next = encodeWithEnds(packRgb565(e0), packRgb565(e1), anyTransparent, texels, transparent);
            // Stops at the first round that brings no gain, keeping the earlier choice. Clamping,
            // rounding to 5:6:5 and picking new indices can all undo what the fit gained on paper.
            if (next.error >= best.error) break;
            best = next;
        }
        // Rounded to 5:6:5, both ends of a nearly flat block (a slice of a
        // smooth gradient) can land on one value, and the gradient shows as
        // bands four rows high. Nudging each end's channels one step at a
        // time, while the error falls, finds ends on either side whose
        // in-between colours follow the gradient.
        for (int pass = 0; pass < 8 && best.error > 0; ++pass) {
            bool improved = false;
            for (int end = 0; end < 2; ++end)
                for (const auto& [shift, top] : {std::pair{11, 31}, std::pair{5, 63}, std::pair{0, 31}})
                    for (int step : {-1, 1}) {
                        // The ends are taken afresh from the best choice for each trial, so a
                        // successful step is built on at once. encodeWithEnds may have swapped
                        // them, so the position and not the original colour decides which end is
                        // changed.
                        uint16_t ends[2] = {best.c0, best.c1};
                        const int value = (ends[end] >> shift & top) + step;
                        // Leaving the range would carry or borrow into the neighbouring channel's
                        // bits.
                        if (value < 0 || value > top) continue;
                        // Clears the channel's bits and inserts the new value. Taking green down
                        // one step in 0x07E0 changes 63 to 62 and gives 0x07C0.
                        ends[end] = static_cast<uint16_t>((ends[end] & ~(top << shift)) | value << shift);
                        const Dxt1Choice next = encodeWithEnds(ends[0], ends[1], anyTransparent, texels, transparent);
                        if (next.error < best.error) {
                            best = next;
                            improved = true;
                        }
                    }
            // A full pass tries twelve steps: two ends, three channels, two directions. If none of
            // them helps, another pass would repeat the same trials.
            if (!improved) break;
        }
    }
    // Both ends and the indices are stored low byte first. As the texels are numbered row by row,
    // each of the four index bytes describes one row of the block.
    out[0] = static_cast<uint8_t>(best.c0);
    out[1] = static_cast<uint8_t>(best.c0 >> 8);
    out[2] = static_cast<uint8_t>(best.c1);
    out[3] = static_cast<uint8_t>(best.c1 >> 8);
    for (int k = 0; k < 4; ++k) out[4 + k] = static_cast<uint8_t>(best.indices >> (8 * k));
}

std::vector<uint8_t> encodeDxt1Dds(const Rgba& image) {
    // The four bytes of the magic word plus the 124-byte header.
    constexpr size_t kHeaderSize = 128;
    // Partly filled blocks count as whole ones, so a picture 5 wide takes two blocks across. The
    // header still records the true width and height.
    const int blocksWide = (image.width + 3) / 4, blocksHigh = (image.height + 3) / 4;
    const size_t levelSize = static_cast<size_t>(blocksWide) * static_cast<size_t>(blocksHigh) * 8;
    std::vector<uint8_t> out(kHeaderSize + levelSize, 0);
    auto put32 = [&out](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    std::memcpy(out.data(), "DDS ", 4);
    put32(4, 124);                                 // header size
    put32(8, 0x1 | 0x2 | 0x4 | 0x1000 | 0x80000);  // caps, height, width, pixel format, linear size
    put32(12, static_cast<uint32_t>(image.height));
    put32(16, static_cast<uint32_t>(image.width));
    put32(20, static_cast<uint32_t>(levelSize));  // bytes of the level
    put32(76, 32);                                // pixel format size
    put32(80, 0x4);                               // a four-character code
    std::memcpy(out.data() + 84, "DXT1", 4);
    put32(108, 0x1000);  // a texture
    // Blocks follow one another from left to right, then from top to bottom, and the pointer moves
    // on by eight bytes for each.
    uint8_t* block = out.data() + kHeaderSize;
    for (int by = 0; by < blocksHigh; ++by)
        for (int bx = 0; bx < blocksWide; ++bx, block += 8) {
            // Texels past the picture's edge repeat its last row and column.
            uint32_t texels[16];
            // For a picture 5 wide, the second block reads column 4 four times. Repeating edge
            // colours keeps the unseen texels from pulling the block's ends away from the visible
            // ones.
            for (int y = 0; y < 4; ++y)
                for (int x = 0; x < 4; ++x)
                    texels[y * 4 + x] = image.at(std::min(bx * 4 + x, image.width - 1),
                                                 std::min(by * 4 + y, image.height - 1));
            encodeDxt1Block(texels, block);
        }
    return out;
}

// Writes the pixels uncompressed at four bytes each, so the header gives a row pitch and channel
// masks instead of a four-character code and the size of the level.
std::vector<uint8_t> encodeDds(const Rgba& image) {
    constexpr size_t kHeaderSize = 128;
    const size_t pixelCount = static_cast<size_t>(image.width) * static_cast<size_t>(image.height);
    std::vector<uint8_t> out(kHeaderSize + pixelCount * 4, 0);
    auto put32 = [&out](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) out[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
    };
    out[0] = 'D';
    out[1] = 'D';
    out[2] = 'S';
    out[3] = ' ';
    put32(4, 124);                             // header size
    put32(8, 0x1 | 0x2 | 0x4 | 0x8 | 0x1000);  // caps, height, width, pitch, pixel format
    put32(12, static_cast<uint32_t>(image.height));
    put32(16, static_cast<uint32_t>(image.width));
    put32(20, static_cast<uint32_t>(image.width) * 4);  // bytes per row
    put32(76, 32);                                      // pixel format size
    put32(80, 0x40 | 0x1);                              // RGB with alpha
    put32(88, 32);                                      // bits per pixel
    put32(92, 0x00FF0000);                              // red, green, blue, alpha masks
    put32(96, 0x0000FF00);
    put32(100, 0x000000FF);
    put32(104, 0xFF000000);
    put32(108, 0x1000);  // a texture
    // Writing each word low byte first yields blue, green, red, alpha, which is what the masks
    // describe. If the picture holds fewer pixels than its size calls for, the rest stay zero.
    for (size_t i = 0; i < pixelCount && i < image.pixels.size(); ++i) put32(kHeaderSize + i * 4, image.pixels[i]);
    return out;
}

std::vector<uint8_t> encodePng(const Rgba& image) {
    png_image png;
    memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(image.width);
    png.height = static_cast<png_uint_32>(image.height);
    png.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    std::vector<uint8_t> out;
    // libpng is called twice: with a null buffer this first call just reports the size needed, and
    // the second call fills a buffer of that size.
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr)) return out;
    out.resize(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, nullptr)) out.clear();
    out.resize(size);
    return out;
}

// Measures the margins that are fully transparent. A texel with any alpha above 0 counts as
// visible, a lower bar than the 128 used for block compression, so faint edges are not cut off.
Trim findTrim(const Rgba& image) {
    // The limits start out crossed, so the first visible pixel sets all four, and a maxX still at
    // -1 means there was none.
    int minX = image.width, minY = image.height, maxX = -1, maxY = -1;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) >> 24) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    Trim trim;
    if (maxX < 0) {
        // Nothing visible: keep one pixel so the picture still has a place.
        trim.right = std::max(0, image.width - 1);
        // The max keeps the margin at 0 instead of -1 when the picture has no rows at all.
        trim.bottom = std::max(0, image.height - 1);
        return trim;
    }
    trim.left = minX;
    trim.top = minY;
    // With a width of 10 and visible columns 2 to 6, left is 2 and right is 10 - 1 - 6 = 3,
    // leaving five columns.
    trim.right = image.width - 1 - maxX;
    trim.bottom = image.height - 1 - maxY;
    return trim;
}

// Writes the pages first and then the entries, each list led by its count and each variable-length
// item by its byte length. The fields carry no tags, so their order here is the format, and a
// reader has to follow it exactly.
std::vector<uint8_t> encodeImageAtlas(const std::vector<std::vector<uint8_t>>& pages,
                                      const std::vector<ImageAtlasEntry>& entries) {
    std::vector<uint8_t> out;
    putBytes(out, "ATLAS", 5);
    putInt(out, static_cast<int32_t>(pages.size()));
    for (const auto& page : pages) {
        putInt(out, static_cast<int32_t>(page.size()));
        putBytes(out, page.data(), page.size());
    }
    putInt(out, static_cast<int32_t>(entries.size()));
    for (const ImageAtlasEntry& e : entries) {
        putInt(out, static_cast<int32_t>(e.name.size()));
        putBytes(out, e.name.data(), e.name.size());
        const AtlasPictureFields& f = e.fields;
        // Counts from 0 in the order the pages were written above.
        putInt(out, e.pageIndex);
        putInt(out, f.width);
        putInt(out, f.height);
        for (float v : {f.u0, f.v0, f.u1, f.v1}) putFloat(out, v);
        // The flag takes a full four-byte integer, like the fields around it.
        putInt(out, f.flag ? 1 : 0);
        for (int v : {f.trimLeft, f.trimRight, f.trimTop, f.trimBottom}) putInt(out, v);
        putFloat(out, f.scale);
    }
    return out;
}

// Uses the same layout rules as the picture atlas: a marker without a terminator, a count, then a
// length-prefixed name and data for each sound. The sound data is copied through as it is.
std::vector<uint8_t> encodeSoundAtlas(const std::vector<SoundAtlasEntry>& sounds) {
    std::vector<uint8_t> out;
    putBytes(out, "SNDATLAS", 8);
    putInt(out, static_cast<int32_t>(sounds.size()));
    for (const SoundAtlasEntry& s : sounds) {
        putInt(out, static_cast<int32_t>(s.name.size()));
        putBytes(out, s.name.data(), s.name.size());
        putInt(out, static_cast<int32_t>(s.data.size()));
        putBytes(out, s.data.data(), s.data.size());
    }
    return out;
}

// Packs in two phases: placing the pictures on full-size pages, then shrinking the pages and
// working out texture coordinates. Entries come out in the order of the input pictures, whatever
// order they were placed in. If a picture is too large, it returns false before the atlas has been
// touched.
bool packPictures(const std::vector<Picture>& pictures, const PackOptions& options, PackedAtlas& atlas,
                  std::string& error) {
    // The index leads back to the input picture, because sorting changes the order of the items
    // while entries and placed positions stay in input order.
    struct Item {
        size_t index;
        Trim trim;
        int width, height;
    };
    std::vector<Item> items;
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Rgba& image = pictures[i].image;
        const Trim trim = findTrim(image);
        Item item{i, trim, image.width - trim.left - trim.right, image.height - trim.top - trim.bottom};
        // Padding is reserved on the right and at the bottom, so a trimmed width of 100 with
        // padding 2 needs a page of at least 102. Passing this check guarantees that an empty page
        // can take the picture, so the placing loop never has to retry.
        if (item.width + options.padding > options.pageSize || item.height + options.padding > options.pageSize) {
            error = pictures[i].name + " (" + std::to_string(item.width) + " x " + std::to_string(item.height) +
                    " after trimming) does not fit a " + std::to_string(options.pageSize) + " page";
            return false;
        }
        items.push_back(item);
    }
    // Tallest first keeps the rows tight; ties by name keep the output stable.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.height > b.height; });

    // Pictures go onto pages of the full size first; where each landed is
    // kept in pixels, and the texture coordinates are worked out once every
    // page has its final size.
    struct Placed {
        // The page number and the top left corner of the trimmed picture, in pixels.
        int page, x, y;
    };
    std::vector<Rgba> pages;
    std::vector<Placed> placed(pictures.size(), Placed{0, 0, 0});
    atlas.entries.assign(pictures.size(), ImageAtlasEntry());
    // The place for the next picture on the current page, and the height of the row being filled.
    int x = 0, y = 0, rowHeight = 0;
    const int size = options.pageSize, pad = options.padding;
    const int align = options.pageFormat == PageFormat::Dxt1 ? 4 : 1;
    // With a step of 4, a width of 13 plus padding 2 goes from 15 to 16; a step of 1 leaves the
    // value alone.
    auto roundUp = [](int value, int step) { return (value + step - 1) / step * step; };
    for (const Item& item : items) {
        // Starts a new row below the current one when the picture does not fit across.
        if (pages.empty() || x + item.width + pad > size) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        // Tested after the row change, since moving down may be what pushes the picture off the
        // page. Earlier pages are not revisited, so gaps left on them stay empty.
        if (pages.empty() || y + item.height + pad > size) {
            Rgba page;
            page.width = page.height = size;
            // Zero is fully transparent, so padding and unused space stay invisible.
            page.pixels.assign(static_cast<size_t>(size) * size, 0);
            pages.push_back(std::move(page));
            x = y = rowHeight = 0;
        }
        // Taken after a page may have been added, because push_back can move the pages and leave
        // an older reference dangling.
        Rgba& page = pages.back();
        const Rgba& source = pictures[item.index].image;
        for (int row = 0; row < item.height; ++row)
            for (int col = 0; col < item.width; ++col)
                page.pixels[static_cast<size_t>(y + row) * size + static_cast<size_t>(x + col)] =
                    source.at(item.trim.left + col, item.trim.top + row);

        placed[item.index] = Placed{static_cast<int>(pages.size() - 1), x, y};
        ImageAtlasEntry& entry = atlas.entries[item.index];
        entry.name = pictures[item.index].name;
        entry.pageIndex = static_cast<int32_t>(pages.size() - 1);
        AtlasPictureFields& f = entry.fields;
        // The entry holds the trimmed size; the original size is this plus the margins on both
        // sides.
        f.width = item.width;
        f.height = item.height;
        f.trimLeft = item.trim.left;
        f.trimRight = item.trim.right;
        f.trimTop = item.trim.top;
        f.trimBottom = item.trim.bottom;
        f.scale = 1.0f;
        // On block-compressed pages every picture starts on a block, so no
        // block mixes two pictures' colours.
        x += roundUp(item.width + pad, align);
        // The height is rounded too, so that the next row also starts on a block boundary.
        rowHeight = std::max(rowHeight, roundUp(item.height + pad, align));
    }

    // A page that is not full (most often the last) shrinks to the smallest
    // power-of-two width and height that still hold its pictures and their
    // padding: texture memory is spent on what is drawn.
    std::vector<int> usedWidth(pages.size(), 1), usedHeight(pages.size(), 1);
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Placed& at = placed[i];
        const AtlasPictureFields& f = atlas.entries[i].fields;
        // The padding is included, so shrinking the page cannot cut away the gap beside the
        // outermost picture.
        usedWidth[size_t(at.page)] = std::max(usedWidth[size_t(at.page)], std::min(size, at.x + f.width + pad));
        usedHeight[size_t(at.page)] = std::max(usedHeight[size_t(at.page)], std::min(size, at.y + f.height + pad));
    }
    auto powerOfTwoAtLeast = [](int n) {
        int p = 4;  // whole compression blocks
        while (p < n) p *= 2;
        return p;
    };
    for (size_t p = 0; p < pages.size(); ++p) {
        // A width of 300 becomes 512. The cap matters when the page size is not a power of two: on
        // a page of 1000, a used width of 600 would go to 1024 and is held at 1000.
        const int w = std::min(size, powerOfTwoAtLeast(usedWidth[p]));
        const int h = std::min(size, powerOfTwoAtLeast(usedHeight[p]));
        if (w == size && h == size) continue;
        Rgba shrunk;
        shrunk.width = w;
        shrunk.height = h;
        // The rows have to be copied one by one because their stride changes from the full page
        // size to the new width. Pictures keep their pixel positions, so the recorded places stay
        // valid.
        shrunk.pixels.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
        for (int row = 0; row < h; ++row)
            std::copy_n(pages[p].pixels.begin() + static_cast<ptrdiff_t>(row) * size, w,
                        shrunk.pixels.begin() + static_cast<ptrdiff_t>(row) * w);
        pages[p] = std::move(shrunk);
    }
    for (size_t i = 0; i < pictures.size(); ++i) {
        const Placed& at = placed[i];
        const Rgba& page = pages[size_t(at.page)];
        AtlasPictureFields& f = atlas.entries[i].fields;
        // Dividing by the final size is why this waits until after shrinking: x = 128 is 0.25 on a
        // page 512 wide but would be 0.125 on one of 1024. The far edges leave out the padding.
        const float pw = static_cast<float>(page.width), ph = static_cast<float>(page.height);
        f.u0 = static_cast<float>(at.x) / pw;
        f.v0 = static_cast<float>(at.y) / ph;
        f.u1 = static_cast<float>(at.x + f.width) / pw;
        f.v1 = static_cast<float>(at.y + f.height) / ph;
    }
    // The pages are encoded in the order they were created, which keeps each entry's page index
    // valid.
    atlas.pages.clear();
    for (const Rgba& page : pages)
        atlas.pages.push_back(options.pageFormat == PageFormat::Dds    ? encodeDds(page)
                              : options.pageFormat == PageFormat::Dxt1 ? encodeDxt1Dds(page)
                                                                       : encodePng(page));
    return true;
}

// Joins the two parts without adding a separator, so the prefix must bring its own. Slashes in the
// prefix are converted as well: "ui/" and "a/b.png" give "ui\a\b.png".
std::string entryName(const std::string& prefix, const std::string& relativePath) {
    std::string name = prefix + relativePath;
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

// Returns paths relative to the folder, with forward slashes, for the regular files whose names
// end in the suffix; case matters. A folder that cannot be opened sets the error code, so the loop
// does not run and the list is empty.
std::vector<std::string> filesBelow(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string relative = fs::relative(it->path(), folder, ec).generic_string();
        // The length is checked first because the subtraction is unsigned and would wrap around
        // for a path shorter than the suffix.
        if (relative.size() >= suffix.size() &&
            relative.compare(relative.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(relative);
    }
    // Directory iteration has no defined order; sorting makes the list the same on each run and
    // each machine.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace AtlasTool
