#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "core/String.h"
#include "resources/ResourceConsumer.h"

class Graphics;
class GfxTexture;

// One entry of a texture atlas, as the atlas reader hands it over: the
// picture is a rectangle of the atlas page's texture.
struct AtlasEntry {
    class Image* atlas = nullptr;  // the page picture whose texture is shared
    String name;                   // registered under this name when not empty
    int storedWidth = 0, storedHeight = 0;
    float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    bool flag = false;
    int trimLeft = 0, trimRight = 0, trimTop = 0, trimBottom = 0;
    float scale = 1.0f;
};

// A picture that can be drawn: a texture (or a rectangle of an atlas page's
// texture), the picture's own size, its texture rectangle, the margins a
// trimmed atlas picture leaves out, and optionally four quarter tiles that
// together form one large picture.
class Image : public ResourceConsumer {
public:
    Image() = default;
    ~Image() override;

    // ---- creation ---------------------------------------------------------
    // Decodes PNG or DDS bytes into a texture. Never null: bytes that do not
    // decode give an image without texture (size from the header when it
    // could be read, else -1 x -1).
    static Image* fromBytes(const uint8_t* bytes, size_t length);
    // Same, naming the image; register puts it into the cache (see
    // ImageCache::registerImage) and returns the cached object.
    static Image* fromBytes(const String& name, const uint8_t* bytes, size_t length, bool registerIt);
    // A picture sharing an atlas page's texture; registered when named,
    // returning the cached object.
    static Image* fromAtlasEntry(const AtlasEntry& entry);
    // A blank 32-bit texture of exactly width x height, cleared to
    // transparent black: a render target (mutable false) or a CPU-written
    // dynamic texture (mutable true). Null when the texture can't be made.
    // Recreated (blank again) after a device reset.
    static Image* createBlank(int width, int height, bool isMutable);
    // A picture without texture for tiles; registered when named, returning
    // the cached object.
    static Image* createContainer(const String& name);

    // ---- fields -----------------------------------------------------------
    const String& name() const { return name_; }
    int width() const { return width_; }
    int height() const { return height_; }
    int trimLeft() const { return trimLeft_; }
    int trimRight() const { return trimRight_; }
    int trimTop() const { return trimTop_; }
    int trimBottom() const { return trimBottom_; }
    int pitchPixels() const { return pitchPixels_; }
    int rows() const { return rows_; }
    float u0() const { return u0_; }
    float u1() const { return u1_; }
    float v0() const { return v0_; }
    float v1() const { return v1_; }
    float scale() const { return scale_; }
    float uPerPixel() const { return uPerPixel_; }
    float vPerPixel() const { return vPerPixel_; }
    bool atlasFlag() const { return atlasFlag_; }
    bool isSurface() const { return isSurface_; }
    bool isMutable() const { return mutable_; }
    Image* atlas() const { return atlas_; }
    GfxTexture* texture() const { return texture_; }
    bool isTiled() const { return tiles_[0] || tiles_[1] || tiles_[2] || tiles_[3]; }
    Image* tile(int i) const { return i >= 0 && i < 4 ? tiles_[i] : nullptr; }
    void setTile(int i, Image* tile);
    void setSize(int width, int height) {
        width_ = width;
        height_ = height;
    }
    // Recomputes width and height of a tiled picture from its tiles.
    void computeTiledSize();

    // The Graphics bound to the texture; null unless isSurface.
    Graphics* drawingSurface();
    // Writes rows x pitch pixels (32-bit ARGB) into the texture; false when
    // the texture can't be locked. `pixelCount` bounds the read from pixels.
    bool uploadPixels(const uint32_t* pixels, size_t pixelCount);
    // Row pitch of the texture in bytes; 0 without texture.
    int lockPitch();
    float scaledWidth() const { return static_cast<float>(width_); }
    float scaledHeight() const { return static_cast<float>(height_); }

    // Device reset support for blank images (called by Graphics).
    static void releaseRenderTargets();
    static void restoreRenderTargets();
    // Placeholders made on a loading thread are painted by the drawing
    // thread at the start of its next scene.
    static void paintPendingPlaceholders();

private:
    // fromBytes, naming the picture in the warning when it does not decode.
    static Image* decode(const uint8_t* bytes, size_t length, const char* name);
    friend class ImageCache;
    bool makeBlankTexture();
    void releaseTexture();
    void paintPlaceholder();
    void setTexture(GfxTexture* texture);
    // setTexture for a decoded picture of width x height: its texture
    // coordinates end where the picture does. Under the graphics lock.
    void attachTexture(GfxTexture* texture, int width, int height);
    // Exchanges everything that makes up the picture (size, texture, surface,
    // atlas, tiles, memory accounting, render-target and placeholder list
    // entries) with other; the name stays. Under the graphics lock.
    void swapPictureWith(Image& other);

    String name_;
    int width_ = -1, height_ = -1;
    int trimLeft_ = 0, trimRight_ = 0, trimTop_ = 0, trimBottom_ = 0;
    int pitchPixels_ = 0, rows_ = 0;
    float u0_ = 0, u1_ = 1, v0_ = 0, v1_ = 1;
    float scale_ = 1.0f;
    float uPerPixel_ = 0, vPerPixel_ = 0;
    bool atlasFlag_ = false;
    bool isSurface_ = false;
    bool mutable_ = false;
    bool onTargetList_ = false;
    Graphics* surface_ = nullptr;
    Image* atlas_ = nullptr;
    GfxTexture* texture_ = nullptr;
    // Shared by an atlas page and its pictures; the texture is released
    // when the last of them goes.
    std::shared_ptr<struct ImageTextureRef> textureRef_;
    Image* tiles_[4] = {nullptr, nullptr, nullptr, nullptr};
    bool ownsTiles_[4] = {false, false, false, false};
};

// The process-wide image cache keyed by resource name. It owns the images
// registered in it. All operations take the image lock; thread-safe.
class ImageCache {
public:
    static Image* find(const String& name);
    static bool exists(const String& name);
    // find; else ask the resource loader to load the name now and find
    // again; else, with placeholder, a 200 x 50 magenta picture with the
    // name written on it (registered under the name); else null.
    static Image* get(const String& name, bool placeholder);
    // Registers image under name and returns the cached object. When another
    // image is cached under that name it may be held (a placeholder handed
    // out before its atlas was read, a tile, an atlas page): that object
    // stays in the cache, at its position, and takes image's picture over;
    // image is deleted with the older picture and must not be used again.
    static Image* registerImage(const String& name, Image* image);
    // The entry point for the resource manager's ".png"/".dds" loader.
    static Image* registerImageFromBytes(const String& name, const uint8_t* bytes, size_t length) {
        return Image::fromBytes(name, bytes, length, true);
    }
    // The entry point for the atlas reader.
    static Image* createAtlasImage(const AtlasEntry& entry) { return Image::fromAtlasEntry(entry); }
    // Builds the tiled pictures from "QUAD_" tiles in the cache.
    static void assembleQuadImages();
    static int count();
    static Image* at(int index);
    // Deletes every cached image (tests, shutdown).
    static void clear();
    // Removes and deletes the image registered under name; false if none.
    static bool remove(const String& name);

    // Loads a resource by name on the calling thread (which registers the
    // image when the file exists). Installed by the resource module. The
    // flag says whether a missing file is worth a log line: it is not when
    // the caller has its own answer for it (get without a placeholder).
    static void setResourceLoader(std::function<void(const String& name, bool reportMissing)> loader);
    // The placeholder's name is written with Graphics::drawText, which draws
    // once the vector-label module installed its label factory.
};
