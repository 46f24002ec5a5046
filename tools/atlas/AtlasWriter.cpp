#include "AtlasWriter.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace AtlasTool {

namespace {

void putInt(std::vector<uint8_t>& out, int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void putFloat(std::vector<uint8_t>& out, float value) {
    int32_t bits;
    memcpy(&bits, &value, sizeof bits);
    putInt(out, bits);
}

void putBytes(std::vector<uint8_t>& out, const void* bytes, size_t length) {
    const auto* p = static_cast<const uint8_t*>(bytes);
    out.insert(out.end(), p, p + length);
}

}  // namespace

bool decodePng(const std::vector<uint8_t>& bytes, Rgba& image, std::string& error) {
    png_image png;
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
    if (!png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr)) {
        error = png.message;
        png_image_free(&png);
        return false;
    }
    return true;
}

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
    if (!png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr)) return out;
    out.resize(size);
    if (!png_image_write_to_memory(&png, out.data(), &size, 0, image.pixels.data(), 0, nullptr)) out.clear();
    out.resize(size);
    return out;
}

Trim findTrim(const Rgba& image) {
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
        trim.bottom = std::max(0, image.height - 1);
        return trim;
    }
    trim.left = minX;
    trim.top = minY;
    trim.right = image.width - 1 - maxX;
    trim.bottom = image.height - 1 - maxY;
    return trim;
}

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
        putInt(out, e.pageIndex);
        putInt(out, f.width);
        putInt(out, f.height);
        for (float v : {f.u0, f.v0, f.u1, f.v1}) putFloat(out, v);
        putInt(out, f.flag ? 1 : 0);
        for (int v : {f.trimLeft, f.trimRight, f.trimTop, f.trimBottom}) putInt(out, v);
        putFloat(out, f.scale);
    }
    return out;
}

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

bool packPictures(const std::vector<Picture>& pictures, const PackOptions& options, PackedAtlas& atlas,
                  std::string& error) {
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
        if (item.width + options.padding > options.pageSize || item.height + options.padding > options.pageSize) {
            error = pictures[i].name + " (" + std::to_string(item.width) + " x " + std::to_string(item.height) +
                    " after trimming) does not fit a " + std::to_string(options.pageSize) + " page";
            return false;
        }
        items.push_back(item);
    }
    // Tallest first keeps the rows tight; ties by name keep the output stable.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.height > b.height; });

    std::vector<Rgba> pages;
    atlas.entries.assign(pictures.size(), ImageAtlasEntry());
    int x = 0, y = 0, rowHeight = 0;
    const int size = options.pageSize, pad = options.padding;
    for (const Item& item : items) {
        if (pages.empty() || x + item.width + pad > size) {
            x = 0;
            y += rowHeight;
            rowHeight = 0;
        }
        if (pages.empty() || y + item.height + pad > size) {
            Rgba page;
            page.width = page.height = size;
            page.pixels.assign(static_cast<size_t>(size) * size, 0);
            pages.push_back(std::move(page));
            x = y = rowHeight = 0;
        }
        Rgba& page = pages.back();
        const Rgba& source = pictures[item.index].image;
        for (int row = 0; row < item.height; ++row)
            for (int col = 0; col < item.width; ++col)
                page.pixels[static_cast<size_t>(y + row) * size + static_cast<size_t>(x + col)] =
                    source.at(item.trim.left + col, item.trim.top + row);

        ImageAtlasEntry& entry = atlas.entries[item.index];
        entry.name = pictures[item.index].name;
        entry.pageIndex = static_cast<int32_t>(pages.size() - 1);
        AtlasPictureFields& f = entry.fields;
        f.width = item.width;
        f.height = item.height;
        f.u0 = static_cast<float>(x) / size;
        f.v0 = static_cast<float>(y) / size;
        f.u1 = static_cast<float>(x + item.width) / size;
        f.v1 = static_cast<float>(y + item.height) / size;
        f.trimLeft = item.trim.left;
        f.trimRight = item.trim.right;
        f.trimTop = item.trim.top;
        f.trimBottom = item.trim.bottom;
        f.scale = 1.0f;
        x += item.width + pad;
        rowHeight = std::max(rowHeight, item.height + pad);
    }
    atlas.pages.clear();
    for (const Rgba& page : pages)
        atlas.pages.push_back(options.pageFormat == PageFormat::Dds ? encodeDds(page) : encodePng(page));
    return true;
}

std::string entryName(const std::string& prefix, const std::string& relativePath) {
    std::string name = prefix + relativePath;
    std::replace(name.begin(), name.end(), '/', '\\');
    return name;
}

std::vector<std::string> filesBelow(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> names;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string relative = fs::relative(it->path(), folder, ec).generic_string();
        if (relative.size() >= suffix.size() &&
            relative.compare(relative.size() - suffix.size(), suffix.size(), suffix) == 0)
            names.push_back(relative);
    }
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace AtlasTool
