/*
 * Turns PNG and DDS bytes held in memory into 32-bit ARGB pixels. A PNG is decoded in one call
 * through libpng. A DDS takes two steps: parseDds checks the header and describes the first
 * picture in a DdsLevel, then convertDds32 expands an uncompressed level, or decodeDxt the blocks
 * of a compressed one. pictureSizeFromHeader stands apart: it reads just the size, so it can
 * answer for data the decoders refuse. Nothing is kept between calls, and bad input is reported by
 * returning false.
 */
#include "graphics/ImageDecoders.h"

#include <png.h>

#include <bit>
#include <csetjmp>
#include <cstring>

#include "graphics/DxtPalette.h"

namespace {

// Assembling the words byte by byte works at any alignment and on any host byte order. The bytes
// 00 00 01 00 give 256 through be32 (PNG) and 65536 through le32 (DDS).
uint32_t be32(const uint8_t* p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; }
uint32_t le32(const uint8_t* p) { return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0]; }
uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[1] << 8 | p[0]); }

const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
const char kTgaFooter[18] = {'T', 'R', 'U', 'E', 'V', 'I', 'S', 'I', 'O', 'N', '-', 'X', 'F', 'I', 'L', 'E', '.', '\0'};

}  // namespace

bool isPng(const uint8_t* bytes, size_t length) {
    return bytes && length >= 8 && std::memcmp(bytes, kPngSignature, 8) == 0;
}

bool isDds(const uint8_t* bytes, size_t length) { return bytes && length >= 4 && std::memcmp(bytes, "DDS ", 4) == 0; }

// Gives 8 for 5, 8 for 8 and 1 for zero or less. The bound at 1 << 30 keeps the shift from
// overflowing int, so a larger n gets a result smaller than itself.
int nextPowerOfTwo(int n) {
    int p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

// Both sizes stay -1 whenever this returns false. A successful result is not checked against
// kMaxPictureSide and may be zero, so it does not promise that the picture decodes.
bool pictureSizeFromHeader(const uint8_t* bytes, size_t length, int& width, int& height) {
    width = height = -1;
    if (!bytes) return false;
    if (isPng(bytes, length)) {
        size_t offset = 8;
        while (offset + 8 <= length) {
            const uint32_t chunkLength = be32(bytes + offset);
            if (std::memcmp(bytes + offset + 4, "IHDR", 4) == 0) {
                // Eight bytes of chunk length and type, then four each for width and height; the
                // loop condition has covered just the first eight.
                if (offset + 16 > length) return false;
                const uint32_t w = be32(bytes + offset + 8), h = be32(bytes + offset + 12);
                if (w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
                width = static_cast<int>(w);
                height = static_cast<int>(h);
                return true;
            }
            // The 12 is the chunk's length, type and checksum fields around its data: 13 data
            // bytes at offset 8 lead to offset 33. The sum is 64-bit because a chunk length near 4
            // GB would wrap a 32-bit size_t and send the walk backwards.
            const uint64_t next = uint64_t(offset) + chunkLength + 12;
            if (next > length) return false;
            offset = static_cast<size_t>(next);
        }
        return false;
    }
    // TGA has no signature at its start, so it is recognised by the footer in its last 18 bytes.
    // That length also covers the header reads at 12 and 14.
    if (length >= 18 && std::memcmp(bytes + length - 18, kTgaFooter, 18) == 0) {
        width = le16(bytes + 12);
        height = le16(bytes + 14);
        return true;
    }
    if (isDds(bytes, length)) {
        // isDds vouches for four bytes only. The height is stored before the width and the width
        // ends at byte 20.
        if (length < 20) return false;
        const uint32_t w = le32(bytes + 16), h = le32(bytes + 12);
        if (w > 0x7FFFFFFFu || h > 0x7FFFFFFFu) return false;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
        return true;
    }
    return false;
}

// ---- PNG ----------------------------------------------------------------------

namespace {

// Read cursor over borrowed bytes. position never passes length, which keeps the subtraction in
// pngRead from wrapping.
struct PngSource {
    const uint8_t* bytes;
    size_t length;
    size_t position;
};

void pngRead(png_structp png, png_bytep out, png_size_t count) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    // png_error does not return: it ends up in pngError, so the copy below is not reached with too
    // few bytes left.
    if (count > source->length - source->position) png_error(png, "truncated");
    std::memcpy(out, source->bytes + source->position, count);
    source->position += count;
}

// Jumps back to the setjmp in decodePng, whose result is then 1, so the decoding branch is skipped
// and cleanup runs. The jump runs no destructors, so no object that needs one may be created
// inside that branch.
void pngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void pngWarning(png_structp, png_const_charp) {}

}  // namespace

// With powerOfTwoBuffer the picture sits at the top left of a larger zeroed buffer: 100 x 60 gets
// a stride of 128 and 64 rows, while width and height stay 100 and 60.
bool decodePng(const uint8_t* bytes, size_t length, DecodedPixels& out, bool powerOfTwoBuffer) {
    if (!isPng(bytes, length)) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    PngSource source{bytes, length, 0};
    // Row pointers into out.pixels; allocated before setjmp so the error
    // path can free them.
    std::vector<png_bytep>* pointers = new std::vector<png_bytep>();
    // Set to true only as the last step of the branch, so it is unchanged since setjmp at any jump
    // and its value is still defined there.
    bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &source, pngRead);
        // Must precede png_read_info, which then rejects larger pictures before their size is used
        // for casts and allocation.
        png_set_user_limits(png, kMaxPictureSide, kMaxPictureSide);
        png_read_info(png, info);
        const png_uint_32 w = png_get_image_width(png, info);
        const png_uint_32 h = png_get_image_height(png, info);
        const int colourType = png_get_color_type(png, info);
        const int bitDepth = png_get_bit_depth(png, info);
        // These steps bring each colour type to four 8-bit channels. Plain 8-bit grey goes from
        // one byte to three and gets a filler of 0xFF as opaque alpha; a palette with tRNS already
        // gains alpha from that chunk, so the filler is left out.
        if (bitDepth == 16) png_set_strip_16(png);
        if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
        if (colourType == PNG_COLOR_TYPE_GRAY && bitDepth < 8) png_set_expand_gray_1_2_4_to_8(png);
        if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
        if (!(colourType & PNG_COLOR_MASK_ALPHA) && !png_get_valid(png, info, PNG_INFO_tRNS))
            png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_set_bgr(png);  // B, G, R, A in memory: ARGB words on little-endian machines
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        // The row pointers below assume exactly four bytes per pixel; longer rows would write past
        // the end of the buffer.
        if (png_get_rowbytes(png, info) != size_t(w) * 4) png_error(png, "unexpected row size");
        const int width = static_cast<int>(w), height = static_cast<int>(h);
        const int stride = powerOfTwoBuffer ? nextPowerOfTwo(width) : width;
        const int rows = powerOfTwoBuffer ? nextPowerOfTwo(height) : height;
        // The size is cleared here and set after the last row, so a file that breaks off midway
        // leaves no size for a half-filled picture.
        out.width = out.height = out.stride = out.rows = 0;
        out.pixels.assign(size_t(stride) * size_t(rows), 0);
        pointers->resize(h);
        for (png_uint_32 y = 0; y < h; ++y)
            (*pointers)[y] = reinterpret_cast<png_bytep>(out.pixels.data() + size_t(y) * size_t(stride));
        png_read_image(png, pointers->data());
        out.width = width;
        out.height = height;
        out.stride = stride;
        out.rows = rows;
        ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    delete pointers;
    // Swapping with an empty vector gives the memory back, which clear() would not.
    if (!ok) std::vector<uint32_t>().swap(out.pixels);
    return ok;
}

// ---- DDS ----------------------------------------------------------------------

size_t dxtLevelSize(GfxFormat format, int width, int height) {
    // Partial blocks count as whole ones: 5 x 5 needs 2 x 2 blocks, 32 bytes in DXT1 and 64 in the
    // other formats.
    const size_t bw = static_cast<size_t>(width > 0 ? (width + 3) / 4 : 0);
    const size_t bh = static_cast<size_t>(height > 0 ? (height + 3) / 4 : 0);
    return bw * bh * (format == GfxFormat::DXT1 ? 8u : 16u);
}

// Use out only after true, since fields are filled in as the checks proceed. The masks are written
// for the uncompressed format only.
bool parseDds(const uint8_t* bytes, size_t length, DdsLevel& out) {
    constexpr size_t kHeaderEnd = 128;
    if (!isDds(bytes, length) || length < kHeaderEnd) return false;
    if (le32(bytes + 4) != 124) return false;
    const uint32_t h = le32(bytes + 12), w = le32(bytes + 16);
    if (w == 0 || h == 0 || w > uint32_t(kMaxPictureSide) || h > uint32_t(kMaxPictureSide)) return false;
    out.width = static_cast<int>(w);
    out.height = static_cast<int>(h);
    out.offset = kHeaderEnd;
    const uint32_t pfFlags = le32(bytes + 80);
    const uint8_t* fourCC = bytes + 84;
    if (pfFlags & 0x4) {  // four-character code
        if (std::memcmp(fourCC, "DXT1", 4) == 0)
            out.format = GfxFormat::DXT1;
        else if (std::memcmp(fourCC, "DXT3", 4) == 0)
            out.format = GfxFormat::DXT3;
        else if (std::memcmp(fourCC, "DXT5", 4) == 0)
            out.format = GfxFormat::DXT5;
        else
            return false;
        out.size = dxtLevelSize(out.format, out.width, out.height);
    } else if ((pfFlags & 0x40) && le32(bytes + 88) == 32) {  // uncompressed RGB
        out.format = GfxFormat::ARGB8;
        out.redMask = le32(bytes + 92);
        out.greenMask = le32(bytes + 96);
        out.blueMask = le32(bytes + 100);
        // Without the alpha flag the mask field is ignored; a mask of 0 tells convertDds32 to make
        // the picture opaque.
        out.alphaMask = (pfFlags & 0x1) ? le32(bytes + 104) : 0;
        out.size = size_t(w) * h * 4;
    } else {
        return false;
    }
    // Bytes left over are accepted, as smaller mip levels may follow the first. The subtraction
    // cannot wrap because length was checked against the header size.
    return out.size <= length - out.offset;
}

namespace {

// Four colours of a DXT colour block (ARGB); the fourth is transparent in the
// three-colour mode of DXT1.
void colourPalette(const uint8_t* block, bool allowThreeColour, uint32_t palette[4]) {
    // The two endpoint colours open the block; decodeDxt reads the indices behind them.
    // Three-colour mode is allowed for DXT1 only, as DXT3 and DXT5 store alpha separately.
    dxtColourPalette(le16(block), le16(block + 2), allowThreeColour, palette);
}

}  // namespace

// One colour channel of an uncompressed DDS pixel: its mask's shift and
// width are worked out once per picture, not per pixel.
class DdsChannel {
public:
    // Mask 0x7C00 gives shift_ 10 and bits_ 31, so bits_ is the channel's largest value, not a bit
    // count. A zero mask returns early because the loop would never meet a set bit.
    explicit DdsChannel(uint32_t mask) : mask_(mask) {
        if (mask == 0) return;
        while (!((mask >> shift_) & 1)) ++shift_;
        bits_ = mask >> shift_;
    }
    uint32_t operator()(uint32_t value) const {
        if (mask_ == 0) return 0;
        const uint32_t v = (value & mask_) >> shift_;
        // Scales to 0..255 with rounding: for a 5-bit channel 16 becomes (4080 + 15) / 31 = 132,
        // and 31 becomes 255.
        return bits_ == 0xFF ? v : (v * 255u + bits_ / 2) / bits_;
    }

private:
    uint32_t mask_ = 0;
    int shift_ = 0;
    uint32_t bits_ = 0;
};

// Expects level as parseDds filled it: the bounds check uses level.size, but the amount read
// follows from width and height.
bool convertDds32(const uint8_t* bytes, size_t length, const DdsLevel& level, DecodedPixels& out) {
    if (level.format != GfxFormat::ARGB8 || level.offset > length || level.size > length - level.offset) return false;
    out.width = out.stride = level.width;
    out.height = out.rows = level.height;
    out.pixels.resize(size_t(level.width) * size_t(level.height));
    const uint8_t* p = bytes + level.offset;
    const size_t count = out.pixels.size();
    // The usual layout is already the engine's: each little-endian word
    // reads as 0xAARRGGBB.
    if (level.alphaMask == 0xFF000000u && level.redMask == 0x00FF0000u && level.greenMask == 0x0000FF00u &&
        level.blueMask == 0x000000FFu) {
        if constexpr (std::endian::native == std::endian::little)
            std::memcpy(out.pixels.data(), p, count * 4);
        else
            for (size_t i = 0; i < count; ++i) out.pixels[i] = le32(p + i * 4);
        return true;
    }
    const DdsChannel alpha(level.alphaMask), red(level.redMask), green(level.greenMask), blue(level.blueMask);
    const bool hasAlpha = level.alphaMask != 0;
    for (size_t i = 0; i < count; ++i) {
        const uint32_t v = le32(p + i * 4);
        // A channel with mask 0 yields 0, which would make the whole picture transparent.
        const uint32_t a = hasAlpha ? alpha(v) : 255u;
        out.pixels[i] = a << 24 | red(v) << 16 | green(v) << 8 | blue(v);
    }
    return true;
}

bool decodeDxt(GfxFormat format, const uint8_t* data, size_t size, int width, int height, DecodedPixels& out) {
    if (format == GfxFormat::ARGB8 || width <= 0 || height <= 0 || !data) return false;
    // This one check covers every block read below, including partly used blocks at the edges.
    if (size < dxtLevelSize(format, width, height)) return false;
    out.width = out.stride = width;
    out.height = out.rows = height;
    out.pixels.assign(size_t(width) * size_t(height), 0);
    const size_t blockBytes = format == GfxFormat::DXT1 ? 8 : 16;
    const int bw = (width + 3) / 4, bh = (height + 3) / 4;
    for (int by = 0; by < bh; ++by)
        for (int bx = 0; bx < bw; ++bx) {
            const uint8_t* block = data + (size_t(by) * size_t(bw) + size_t(bx)) * blockBytes;
            // DXT3 and DXT5 blocks hold eight bytes of alpha first, then a colour block laid out
            // like DXT1's.
            const uint8_t* colourBlock = format == GfxFormat::DXT1 ? block : block + 8;
            uint32_t palette[4];
            colourPalette(colourBlock, format == GfxFormat::DXT1, palette);
            uint32_t alphas[8] = {};
            if (format == GfxFormat::DXT5) {
                const uint32_t a0 = block[0], a1 = block[1];
                alphas[0] = a0;
                alphas[1] = a1;
                // The order of the endpoints selects the mode. 255 and 0 give six steps between
                // them, the first (6 * 255) / 7 = 218; 100 and 200 give four, the first (400 +
                // 200) / 5 = 120, plus fixed 0 and 255.
                if (a0 > a1) {
                    for (int i = 1; i < 7; ++i) alphas[i + 1] = ((7 - i) * a0 + i * a1) / 7;
                } else {
                    for (int i = 1; i < 5; ++i) alphas[i + 1] = ((5 - i) * a0 + i * a1) / 5;
                    alphas[6] = 0;
                    alphas[7] = 255;
                }
            }
            const uint32_t indices = le32(colourBlock + 4);
            // Sixteen 3-bit indices fill 48 bits and can straddle bytes (pixel 2 uses bits 6 to
            // 8), so they are gathered into one word first.
            uint64_t alphaBits = 0;
            if (format == GfxFormat::DXT5)
                for (int i = 0; i < 6; ++i) alphaBits |= uint64_t(block[2 + i]) << (8 * i);
            for (int py = 0; py < 4; ++py)
                for (int px = 0; px < 4; ++px) {
                    const int x = bx * 4 + px, y = by * 4 + py;
                    // Edge blocks reach past the picture: at width 5 the second block spans x 4 to
                    // 7 and only x = 4 is stored.
                    if (x >= width || y >= height) continue;
                    const int i = py * 4 + px;
                    uint32_t c = palette[(indices >> (2 * i)) & 3];
                    if (format == GfxFormat::DXT3) {
                        // Two pixels share a byte, the low half first: pixel 5 is the high half of
                        // byte 2. Multiplying by 17 maps 15 to 255 and 8 to 136.
                        const uint32_t a4 = (block[i / 2] >> ((i & 1) * 4)) & 15;
                        c = (c & 0xFFFFFFu) | (a4 * 17u) << 24;
                    } else if (format == GfxFormat::DXT5) {
                        c = (c & 0xFFFFFFu) | alphas[(alphaBits >> (3 * i)) & 7] << 24;
                    }
                    out.pixels[size_t(y) * size_t(width) + size_t(x)] = c;
                }
        }
    return true;
}
