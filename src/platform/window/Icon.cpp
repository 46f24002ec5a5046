#include <cmath>
#include <cstdint>

#include "platform/window/SdlPlatform.h"

namespace {

constexpr int kIconSize = 32;
constexpr int kGameIconResource = 101;  // the one icon the program carries

// The game's icon: a round amber badge with a dark tower silhouette, drawn
// once into a pixel array so no file is needed at run time.
struct IconPicture {
    uint32_t pixels[kIconSize * kIconSize];
    IconPicture() {
        const float centre = (kIconSize - 1) / 2.0f;
        for (int y = 0; y < kIconSize; ++y) {
            for (int x = 0; x < kIconSize; ++x) {
                float dx = x - centre, dy = y - centre;
                float distance = std::sqrt(dx * dx + dy * dy);
                uint32_t pixel = 0;
                if (distance <= 15.5f) {
                    float shade = 1.0f - distance / 24.0f;
                    auto channel = [&](float base) { return static_cast<uint32_t>(base * shade); };
                    pixel = 0xFF000000u | (channel(250) << 16) | (channel(176) << 8) | channel(40);
                    if (distance > 14.0f) pixel = 0xFF5A3A10u;  // rim
                    bool tower = x >= 12 && x <= 19 && y >= 9 && y <= 25;
                    bool battlements =
                        y >= 6 && y <= 8 && (x == 11 || x == 12 || x == 15 || x == 16 || x == 19 || x == 20);
                    bool base = y >= 24 && y <= 26 && x >= 9 && x <= 22;
                    bool window = x >= 15 && x <= 16 && y >= 13 && y <= 16;
                    if ((tower || battlements || base) && !window) pixel = 0xFF2A1E14u;
                }
                pixels[y * kIconSize + x] = pixel;
            }
        }
    }
};

}  // namespace

const uint32_t* builtInIconPixels(int resourceId, int& width, int& height) {
    if (resourceId != kGameIconResource) return nullptr;
    static const IconPicture icon;
    width = kIconSize;
    height = kIconSize;
    return icon.pixels;
}
