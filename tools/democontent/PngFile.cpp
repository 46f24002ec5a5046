/*
 * Draws soft-edged shapes into RGBA pixels in memory and saves them as PNG. The shapes share one
 * scheme: walk a bounding box, take the distance from each pixel centre to the edge, turn it into
 * coverage over a ramp one pixel wide, and hand that to blend. Since blend clips, shapes may reach
 * outside the picture. The gradient instead overwrites pixels directly and leaves them opaque.
 */
#include "PngFile.h"

#include <png.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

namespace {

float clamp01(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace

// Source-over mixing with straight alpha, so the colour sum is divided by the resulting alpha.
// White at 0.5 over an empty pixel stays 255 in colour and gets alpha 128, with no darkening from
// the empty pixel's black.
void Picture::blend(int x, int y, uint32_t colour, float alpha) {
    if (x < 0 || y < 0 || x >= width || y >= height || alpha <= 0) return;
    alpha = clamp01(alpha);
    uint8_t* p = at(x, y);
    const float src[3] = {static_cast<float>((colour >> 16) & 255), static_cast<float>((colour >> 8) & 255),
                          static_cast<float>(colour & 255)};
    const float dstA = p[3] / 255.0f;
    const float outA = alpha + dstA * (1 - alpha);
    for (int c = 0; c < 3; ++c) {
        const float mixed = outA > 0 ? (src[c] * alpha + p[c] * dstA * (1 - alpha)) / outA : 0;
        p[c] = static_cast<uint8_t>(std::lround(std::min(255.0f, mixed)));
    }
    p[3] = static_cast<uint8_t>(std::lround(outA * 255));
}

void Picture::fill(uint32_t colour, float alpha) {
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) blend(x, y, colour, alpha);
}

void Picture::verticalGradient(uint32_t top, uint32_t bottom) {
    for (int y = 0; y < height; ++y) {
        // The last row reaches exactly 1; a picture one row high takes the top colour instead of
        // dividing by zero.
        const float t = height > 1 ? static_cast<float>(y) / (height - 1) : 0;
        uint32_t c = 0;
        // Each channel is mixed apart so that none carries into its neighbour.
        for (int shift = 0; shift <= 16; shift += 8) {
            const float a = (top >> shift) & 255, b = (bottom >> shift) & 255;
            c |= static_cast<uint32_t>(std::lround(a + (b - a) * t)) << shift;
        }
        for (int x = 0; x < width; ++x) {
            uint8_t* p = at(x, y);
            p[0] = (c >> 16) & 255;
            p[1] = (c >> 8) & 255;
            p[2] = c & 255;
            p[3] = 255;
        }
    }
}

void Picture::fillCircle(float cx, float cy, float radius, uint32_t colour, float alpha) {
    // The extra pixel on each side leaves room for the soft edge.
    const int x0 = static_cast<int>(std::floor(cx - radius - 1)), x1 = static_cast<int>(std::ceil(cx + radius + 1));
    const int y0 = static_cast<int>(std::floor(cy - radius - 1)), y1 = static_cast<int>(std::ceil(cy + radius + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const float d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
            // With radius 10, a distance of 9.5 gives full coverage, 10 gives half and 10.5 gives
            // none.
            blend(x, y, colour, alpha * clamp01(radius - d + 0.5f));
        }
}

void Picture::fillRoundRect(float rx, float ry, float w, float h, float radius, uint32_t colour, float alpha) {
    for (int y = static_cast<int>(ry) - 1; y <= static_cast<int>(ry + h) + 1; ++y)
        for (int x = static_cast<int>(rx) - 1; x <= static_cast<int>(rx + w) + 1; ++x) {
            // Signed distance to a rounded rectangle.
            const float px = x + 0.5f - (rx + w / 2), py = y + 0.5f - (ry + h / 2);
            // Offsets from an inner rectangle whose corners are the centres of the corner arcs;
            // negative means within it on that axis.
            const float qx = std::fabs(px) - (w / 2 - radius), qy = std::fabs(py) - (h / 2 - radius);
            const float outside = std::hypot(std::max(qx, 0.0f), std::max(qy, 0.0f));
            // The min term counts only inside the inner rectangle. For a 20 x 20 shape with radius
            // 5, a point 9.5 right of the centre has qx 4.5 and d -0.5, so it is fully covered.
            const float d = outside + std::min(std::max(qx, qy), 0.0f) - radius;
            blend(x, y, colour, alpha * clamp01(0.5f - d));
        }
}

void Picture::fillTriangle(float x0, float y0, float x1, float y1, float x2, float y2, uint32_t colour, float alpha) {
    const int minX = static_cast<int>(std::floor(std::min({x0, x1, x2}))),
              maxX = static_cast<int>(std::ceil(std::max({x0, x1, x2})));
    const int minY = static_cast<int>(std::floor(std::min({y0, y1, y2}))),
              maxY = static_cast<int>(std::ceil(std::max({y0, y1, y2})));
    // Signed distance in pixels from the line a-b, as cross product over length; an edge of no
    // length gives 0.
    auto edge = [](float ax, float ay, float bx, float by, float px, float py) {
        const float len = std::hypot(bx - ax, by - ay);
        return len > 0 ? ((bx - ax) * (py - ay) - (by - ay) * (px - ax)) / len : 0.0f;
    };
    // Makes the inside positive for either winding: (0,0) (10,0) (0,10) gives +1, and swapping the
    // last two corners gives -1.
    const float orientation = edge(x0, y0, x1, y1, x2, y2) >= 0 ? 1.0f : -1.0f;
    for (int y = minY; y <= maxY; ++y)
        for (int x = minX; x <= maxX; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // The nearest edge decides, so the smallest distance is negative outside the triangle.
            const float d =
                std::min({orientation * edge(x0, y0, x1, y1, px, py), orientation * edge(x1, y1, x2, y2, px, py),
                          orientation * edge(x2, y2, x0, y0, px, py)});
            blend(x, y, colour, alpha * clamp01(d + 0.5f));
        }
}

bool writePng(const std::string& path, const Picture& picture) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With no error handlers set, libpng jumps back here when a later call fails, and setjmp then
    // returns non-zero. The order of the tests keeps setjmp from touching a null png.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::fprintf(stderr, "PNG encoding failed for %s\n", path.c_str());
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y)
        png_write_row(png, const_cast<png_bytep>(&picture.rgba[static_cast<size_t>(y) * picture.width * 4]));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(file) == 0;
}

bool makeFolders(const std::string& path) {
    // Starting at 1 keeps a leading slash from yielding an empty part. "out/loose" makes "out",
    // then "out/loose"; an empty path makes nothing and succeeds.
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '/') {
            const std::string part = path.substr(0, i);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    return true;
}
