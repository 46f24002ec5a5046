/*
 * Turns encoded picture bytes, atlas entries and blank sizes into images backed by device
 * textures, and keeps the named ones in a process-wide cache. Encoded bytes are decoded to pixels,
 * uploaded to a texture and, on request, registered by name; a second picture of that name moves
 * into the object already cached, so pointers to it stay valid. A cache lookup falls back on the
 * installed loader and then on a placeholder. Code that needs both locks takes the graphics lock
 * before the image lock. Blank images stay listed, so their textures can be dropped and rebuilt
 * around a device reset.
 */
#include "graphics/Image.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "core/StringMap.h"
#include "graphics/Graphics.h"
#include "graphics/ImageDecoders.h"
#include "platform/Log.h"

// Owns one device texture for every image that shares it.
struct ImageTextureRef {
    GfxTexture* texture;
    // Device generation at creation, handed back on release because a texture of an older device
    // is already gone with it.
    uint64_t generation;
    ImageTextureRef(GfxTexture* t, uint64_t g) : texture(t), generation(g) {}
    ~ImageTextureRef() { Graphics::releaseTexture(texture, generation); }
};

namespace {

// The image lock guards the cache; the render-target list and pending
// placeholders are touched under the graphics lock.
struct CacheState {
    // Not recursive: code holding it must not call find(), get() or registerImage(), which lock it
    // again.
    std::mutex imageLock;
    StringMap<Image> images{false};  // owned by hand: deletion happens outside the lock
    // Copied under the image lock but called without it, since a loader delivers its result by
    // putting images into this cache.
    std::function<void(const String&, bool)> loader;
    // Every live image from createBlank(), mutable ones included. The pointers own nothing;
    // ~Image() takes its own entry out.
    std::vector<Image*> renderTargets;
    // Placeholders made off the device thread, waiting for paintPendingPlaceholders() to draw
    // them.
    std::vector<Image*> pendingPlaceholders;
};

// Never destroyed, so an image deleted late in process shutdown can still reach the lists in its
// destructor.
CacheState& cache() {
    static CacheState* s = new CacheState();  // lives until the process ends
    return *s;
}

// The memory categories an image accounts its pixels under.
constexpr const char* kImageMemory[] = {"IMMUT_IMG_MEM", "VIDEO_MEM"};

// A single pass with else-if, so an entry just changed from a to b is not changed back. With both
// listed they trade places; with one listed, its entry passes to the other image.
void swapPointerIn(std::vector<Image*>& list, Image* a, Image* b) {
    for (Image*& entry : list) {
        if (entry == a)
            entry = b;
        else if (entry == b)
            entry = a;
    }
}

// Returns null while there is no device. Callers hold the graphics lock.
GfxTexture* createDeviceTexture(int width, int height, GfxFormat format, GfxTextureKind kind) {
    GfxDevice* device = Graphics::device();
    return device ? device->createTexture(width, height, format, kind) : nullptr;
}

}  // namespace

// ---- creation -------------------------------------------------------------

void Image::setTexture(GfxTexture* texture) {
    // Drops this image's share of the old texture; the texture itself is released only when no
    // other image shares it.
    textureRef_.reset();
    texture_ = texture;
    if (texture) textureRef_ = std::make_shared<ImageTextureRef>(texture, Graphics::deviceGeneration());
}

// Limits the texture coordinates to the part the picture fills: a 100x50 picture in a 128x64
// texture gets u1 = 100/128 = 0.78125 and v1 = 50/64 = 0.78125. Without a valid size the
// coordinates stay as they were.
void Image::attachTexture(GfxTexture* texture, int width, int height) {
    setTexture(texture);
    if (width > 0 && height > 0) {
        u1_ = static_cast<float>(width) / static_cast<float>(texture->width());
        v1_ = static_cast<float>(height) / static_cast<float>(texture->height());
    }
}

Image* Image::fromBytes(const uint8_t* bytes, size_t length) { return decode(bytes, length, "(unnamed)"); }

// Returns a new image owned by the caller even when the bytes are empty or do not decode; such an
// image simply has no texture.
Image* Image::decode(const uint8_t* bytes, size_t length, const char* name) {
    Image* image = new Image();
    if (!bytes || length == 0) {
        logWarning("image", "Picture %s is empty", name);
        return image;
    }
    // A side the header reader leaves unset stays at -1 and fails the > 0 tests below. Taking the
    // size from the header lets an image know its size even if its pixels fail to decode.
    int width = -1, height = -1;
    pictureSizeFromHeader(bytes, length, width, height);
    image->width_ = width;
    image->height_ = height;
    if (width > 0 && height > 0) {
        image->uPerPixel_ = 1.0f / static_cast<float>(width);
        image->vPerPixel_ = 1.0f / static_cast<float>(height);
    }

    // Decode outside every lock; only the texture creation takes the
    // graphics lock, once.
    const bool powerOfTwo = Graphics::texturesNeedPowerOfTwo();
    DecodedPixels pixels;
    GfxTexture* texture = nullptr;
    if (isDds(bytes, length)) {
        DdsLevel level;
        if (parseDds(bytes, length, level)) {
            GraphicsLock lock(graphicsLock());
            GfxDevice* device = Graphics::device();
            // Compressed blocks are uploaded as they are when the device knows their format;
            // otherwise they are unpacked to ARGB on the CPU. After a direct upload pixels stays
            // empty, which skips the second stage below.
            if (device && level.format != GfxFormat::ARGB8 && device->supportsFormat(level.format)) {
                texture = createDeviceTexture(level.width, level.height, level.format, GfxTextureKind::Managed);
                if (texture && !device->uploadTexture(texture, bytes + level.offset, level.size)) {
                    device->releaseTexture(texture);
                    texture = nullptr;
                }
                if (texture) image->attachTexture(texture, width, height);
            } else if (level.format == GfxFormat::ARGB8) {
                convertDds32(bytes, length, level, pixels);
            } else {
                decodeDxt(level.format, bytes + level.offset, level.size, level.width, level.height, pixels);
            }
        } else {
            logWarning("image", "Picture %s: DDS data does not decode", name);
        }
    } else if (!decodePng(bytes, length, pixels, powerOfTwo)) {
        logWarning("image", "Picture %s does not decode", name);
    }

    // Reached by PNGs and by DDS data converted to ARGB pixels.
    if (!texture && pixels.width > 0 && pixels.height > 0) {
        // Padded up to powers of two where the device needs them; the
        // padding stays transparent. A PNG arrives decoded into a buffer of
        // that size already.
        const int tw = powerOfTwo ? nextPowerOfTwo(pixels.width) : pixels.width;
        // With powers of two required, a 100x50 picture gets a 128x64 buffer.
        const int th = powerOfTwo ? nextPowerOfTwo(pixels.height) : pixels.height;
        std::vector<uint32_t> padded;
        // A buffer already laid out like the texture is moved over without a copy.
        if (pixels.stride == tw && pixels.rows == th) {
            padded.swap(pixels.pixels);
        } else {
            padded.assign(size_t(tw) * size_t(th), 0);
            // Copied row by row because source and target rows can differ in length. Only the
            // picture's own width is taken from each source row.
            for (int y = 0; y < pixels.height; ++y)
                std::memcpy(padded.data() + size_t(y) * size_t(tw),
                            pixels.pixels.data() + size_t(y) * size_t(pixels.stride), size_t(pixels.width) * 4);
            // Swapping with an empty vector frees the memory at once, so two full copies of the
            // picture are not held while waiting for the graphics lock.
            std::vector<uint32_t>().swap(pixels.pixels);
        }
        GraphicsLock lock(graphicsLock());
        texture = createDeviceTexture(tw, th, GfxFormat::ARGB8, GfxTextureKind::Managed);
        if (texture && !Graphics::device()->adoptTexturePixels(texture, std::move(padded))) {
            Graphics::device()->releaseTexture(texture);
            texture = nullptr;
        }
        if (texture) image->attachTexture(texture, width, height);
    }
    if (width > 0 && height > 0) {
        // Widened before multiplying, so large sides do not overflow int. The count follows the
        // picture's size, not the padded texture's: 100x50 accounts 20,000 bytes in each category.
        const int64_t bytesUsed = int64_t(width) * int64_t(height) * 4;
        for (const char* category : kImageMemory) image->addUsage(category, bytesUsed);
    }
    return image;
}

// Use the returned pointer only: when the name is already cached, registration deletes the new
// image and returns the older object holding the new picture.
Image* Image::fromBytes(const String& name, const uint8_t* bytes, size_t length, bool registerIt) {
    Image* image = decode(bytes, length, name.c_str());
    image->name_ = name;
    return registerIt ? ImageCache::registerImage(name, image) : image;
}

Image* Image::fromAtlasEntry(const AtlasEntry& entry) {
    Image* image = new Image();
    if (entry.atlas) {
        image->atlas_ = entry.atlas;
        // Sharing the reference keeps the texture alive until the last image using it goes, even
        // if the atlas image is deleted first.
        image->textureRef_ = entry.atlas->textureRef_;
        image->texture_ = entry.atlas->texture_;
    }
    image->u0_ = entry.u0;
    image->v0_ = entry.v0;
    image->u1_ = entry.u1;
    image->v1_ = entry.v1;
    image->atlasFlag_ = entry.flag;
    image->trimLeft_ = entry.trimLeft;
    image->trimRight_ = entry.trimRight;
    image->trimTop_ = entry.trimTop;
    image->trimBottom_ = entry.trimBottom;
    // The full size puts the trimmed borders back: 60 stored pixels with 2 trimmed left and 3
    // right make a width of 65.
    image->width_ = entry.storedWidth + entry.trimLeft + entry.trimRight;
    image->height_ = entry.storedHeight + entry.trimTop + entry.trimBottom;
    image->scale_ = entry.scale;
    if (entry.atlas) {
        image->uPerPixel_ = entry.atlas->uPerPixel_ * entry.scale;
        image->vPerPixel_ = entry.atlas->vPerPixel_ * entry.scale;
    }
    // An unnamed entry stays out of the cache and belongs to the caller.
    if (entry.name.isEmpty()) return image;
    image->name_ = entry.name;
    return ImageCache::registerImage(entry.name, image);
}

// Serves both first creation and the rebuild after a device reset, so it relies only on the size
// and flags kept in the image. False means no texture could be made.
bool Image::makeBlankTexture() {
    GraphicsLock lock(graphicsLock());
    GfxTexture* texture = createDeviceTexture(width_, height_, GfxFormat::ARGB8,
                                              mutable_ ? GfxTextureKind::Dynamic : GfxTextureKind::RenderTarget);
    if (!texture) return false;
    setTexture(texture);
    if (mutable_) {
        GfxLockedRect rect;
        if (Graphics::device()->lockTexture(texture, rect, false)) {
            // Cleared by rows because the pitch, the distance between rows in bytes, may exceed
            // the width times 4.
            for (int y = 0; y < texture->height(); ++y)
                std::memset(rect.bits + size_t(y) * size_t(rect.pitch), 0, size_t(texture->width()) * 4);
            Graphics::device()->unlockTexture(texture);
        }
    } else if (Graphics* g = drawingSurface()) {
        // A render target is cleared to transparent black through its own Graphics, which
        // drawingSurface() makes only if isSurface_ was set beforehand.
        g->clear(nullptr, 0, GfxClearTarget | GfxClearDepth, 0x00000000u, 1.0f);
    }
    return true;
}

// Returns null for a side outside 1..kMaxPictureSide or when no texture can be made. The caller
// owns the image; it is not cached.
Image* Image::createBlank(int width, int height, bool isMutable) {
    if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide) return nullptr;
    GraphicsLock lock(graphicsLock());
    Image* image = new Image();
    image->width_ = width;
    image->height_ = height;
    image->uPerPixel_ = 1.0f / static_cast<float>(width);
    image->vPerPixel_ = 1.0f / static_cast<float>(height);
    image->mutable_ = isMutable;
    // A mutable image is filled through uploadPixels() and has no drawing surface; any other blank
    // image is drawn into.
    image->isSurface_ = !isMutable;
    if (!image->makeBlankTexture()) {
        delete image;
        return nullptr;
    }
    // Listed only once it has a texture. The flag spares other images a search of the list on
    // deletion.
    cache().renderTargets.push_back(image);
    image->onTargetList_ = true;
    return image;
}

// Starts at 0x0 and gets its size from computeTiledSize(). Look the name up first: registering
// under a cached name would replace that object's picture with this empty one.
Image* Image::createContainer(const String& name) {
    Image* image = new Image();
    image->width_ = image->height_ = 0;
    image->name_ = name;
    return name.isEmpty() ? image : ImageCache::registerImage(name, image);
}

// Takes the graphics lock, so an image must not be deleted under the image lock alone: the drawing
// thread could hold the first while waiting for the second.
Image::~Image() {
    GraphicsLock lock(graphicsLock());
    if (onTargetList_) {
        auto& list = cache().renderTargets;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
    auto& pending = cache().pendingPlaceholders;
    pending.erase(std::remove(pending.begin(), pending.end(), this), pending.end());
    releaseTexture();
    // Only nested containers made by assembleQuadImages() are owned; tiles set through setTile()
    // belong to someone else.
    for (int i = 0; i < 4; ++i)
        if (ownsTiles_[i]) delete tiles_[i];
}

// Exchanges everything that makes up the picture but not name_, so the cached object keeps its
// identity and the other one carries the old picture away for deletion. Both locks are held by the
// caller.
void Image::swapPictureWith(Image& other) {
    std::swap(width_, other.width_);
    std::swap(height_, other.height_);
    std::swap(trimLeft_, other.trimLeft_);
    std::swap(trimRight_, other.trimRight_);
    std::swap(trimTop_, other.trimTop_);
    std::swap(trimBottom_, other.trimBottom_);
    std::swap(pitchPixels_, other.pitchPixels_);
    std::swap(rows_, other.rows_);
    std::swap(u0_, other.u0_);
    std::swap(u1_, other.u1_);
    std::swap(v0_, other.v0_);
    std::swap(v1_, other.v1_);
    std::swap(scale_, other.scale_);
    std::swap(uPerPixel_, other.uPerPixel_);
    std::swap(vPerPixel_, other.vPerPixel_);
    std::swap(atlasFlag_, other.atlasFlag_);
    std::swap(isSurface_, other.isSurface_);
    std::swap(mutable_, other.mutable_);
    std::swap(onTargetList_, other.onTargetList_);
    std::swap(surface_, other.surface_);
    std::swap(atlas_, other.atlas_);
    std::swap(texture_, other.texture_);
    std::swap(textureRef_, other.textureRef_);
    std::swap(tiles_, other.tiles_);
    std::swap(ownsTiles_, other.ownsTiles_);
    for (const char* category : kImageMemory) {
        // Both amounts are read before either is released; afterwards they would be gone.
        const int64_t mine = usage(category), theirs = other.usage(category);
        releaseUsage(category);
        other.releaseUsage(category);
        addUsage(category, theirs);
        other.addUsage(category, mine);
    }
    // A blank picture is recreated after a device reset, and a placeholder
    // made on a loading thread waits to be painted: those entries follow the
    // picture to its new object.
    swapPointerIn(cache().renderTargets, this, &other);
    swapPointerIn(cache().pendingPlaceholders, this, &other);
}

// The Graphics goes first because it draws into the texture's surface. Size and flags stay, so
// makeBlankTexture() can rebuild the image.
void Image::releaseTexture() {
    delete surface_;
    surface_ = nullptr;
    textureRef_.reset();
    texture_ = nullptr;
}

// ---- per image ------------------------------------------------------------

void Image::setTile(int i, Image* tile) {
    if (i < 0 || i >= 4) return;
    // An owned container is freed when another tile replaces it, but not when the same pointer is
    // set again.
    if (ownsTiles_[i] && tiles_[i] != tile) delete tiles_[i];
    tiles_[i] = tile;
    ownsTiles_[i] = false;
}

void Image::computeTiledSize() {
    if (!isTiled()) return;
    // Nested containers first, since their sizes feed the sums below.
    for (Image* t : tiles_)
        if (t) t->computeTiledSize();
    // Slots 0 and 1 form the top row, and slot 2 lies below slot 0. Tiles of 256x256, 44x256 and
    // 256x44 in slots 0 to 2 give 300x300; slot 3 does not count.
    width_ = (tiles_[0] ? tiles_[0]->width_ : 0) + (tiles_[1] ? tiles_[1]->width_ : 0);
    height_ = (tiles_[0] ? tiles_[0]->height_ : 0) + (tiles_[2] ? tiles_[2]->height_ : 0);
}

// Made on first use and owned by the image until releaseTexture(). Null for an image that is not a
// surface or has no texture.
Graphics* Image::drawingSurface() {
    if (!isSurface_ || !texture_) return nullptr;
    if (!surface_) {
        GraphicsLock lock(graphicsLock());
        // Tested again under the lock, as another thread may have made the Graphics while this one
        // waited.
        if (!surface_ && texture_->surface()) surface_ = new Graphics(texture_->surface());
    }
    return surface_;
}

// Expects rows spaced at the texture's pitch, as lockPitch() reports it, not at the picture's
// width, because the block is copied in one piece.
bool Image::uploadPixels(const uint32_t* pixels, size_t pixelCount) {
    GraphicsLock lock(graphicsLock());
    GfxDevice* device = Graphics::device();
    if (!texture_ || !device || !pixels) return false;
    GfxLockedRect rect;
    if (!device->lockTexture(texture_, rect, false)) return false;
    pitchPixels_ = rect.pitch / 4;
    rows_ = std::min(height_, texture_->height());
    // A pitch of 512 bytes is 128 pixels, so 50 rows want 6400. The smaller of this and pixelCount
    // is copied, which keeps the read inside the caller's buffer.
    const size_t wanted = size_t(std::max(rows_, 0)) * size_t(pitchPixels_);
    std::memcpy(rect.bits, pixels, std::min(wanted, pixelCount) * 4);
    device->unlockTexture(texture_);
    return true;
}

// Locks and unlocks only to learn the row pitch in bytes; 0 means there is no texture or device,
// or the lock failed.
int Image::lockPitch() {
    GraphicsLock lock(graphicsLock());
    GfxDevice* device = Graphics::device();
    if (!texture_ || !device) return 0;
    GfxLockedRect rect;
    if (!device->lockTexture(texture_, rect, true)) return 0;
    device->unlockTexture(texture_);
    return rect.pitch;
}

// Images stay on the list without a texture until restoreRenderTargets() rebuilds them.
void Image::releaseRenderTargets() {
    GraphicsLock lock(graphicsLock());
    for (Image* image : cache().renderTargets) image->releaseTexture();
}

// The textures come back blank; what had been drawn or uploaded is not restored.
void Image::restoreRenderTargets() {
    GraphicsLock lock(graphicsLock());
    for (Image* image : cache().renderTargets) image->makeBlankTexture();
}

// Paints a magenta box over the 200x50 placeholder and writes the missing name in white. Does
// nothing without a drawing surface.
void Image::paintPlaceholder() {
    Graphics* g = drawingSurface();
    if (!g) return;
    g->setAlpha(1.0f);
    g->setColour(255, 0, 255);
    g->fillRect(0, 0, 200, 50);
    g->setColour(255, 255, 255);
    g->drawText(name_, 5, 0, 0);
    // Sends the shared batch now, so the picture is painted before something else draws with it.
    Graphics::flush();
}

void Image::paintPendingPlaceholders() {
    GraphicsLock lock(graphicsLock());
    auto& pending = cache().pendingPlaceholders;
    while (!pending.empty()) {
        Image* image = pending.back();
        // Taken off before painting, so the loop ends even if an image has no surface to paint.
        pending.pop_back();
        image->paintPlaceholder();
    }
}

// ---- cache ------------------------------------------------------------------

Image* ImageCache::find(const String& name) {
    // The lock covers the lookup only: the returned pointer is valid until remove() or clear()
    // deletes the image.
    std::lock_guard<std::mutex> lock(cache().imageLock);
    return cache().images.get(name);
}

bool ImageCache::exists(const String& name) { return find(name) != nullptr; }

// Hands the image to the cache; callers go on with the returned pointer. A free name needs only
// the image lock, so loading threads need not wait for the frame to finish. A taken name goes on
// to the slower path with both locks.
Image* ImageCache::registerImage(const String& name, Image* image) {
    if (!image) return nullptr;
    // Looks up the image cached under name; a new name (or the same object
    // again) is simply put into the cache. Returns the other cached image.
    auto putUnlessTaken = [&]() -> Image* {
        // Must run with the image lock held.
        auto& images = cache().images;
        const int index = images.indexOf(name);
        if (index >= 0 && images.valueAt(index) != image) return images.valueAt(index);
        image->name_ = name;
        images.put(name, image);
        return nullptr;
    };
    {
        std::lock_guard<std::mutex> lock(cache().imageLock);
        if (!putUnlessTaken()) return image;
    }
    // The cached object may be held anywhere, so it stays and takes the new
    // picture over. The swap happens under the graphics lock, taken before
    // the image lock as the drawing thread does, so no frame sees half of it.
    Image* kept = nullptr;
    {
        GraphicsLock graphics(graphicsLock());
        std::lock_guard<std::mutex> lock(cache().imageLock);
        // Checked again because the image lock was let go in between, and the cached object may
        // have been removed.
        kept = putUnlessTaken();
        if (!kept) return image;  // removed meanwhile: image took the free name
        kept->swapPictureWith(*image);
    }
    // Deleted outside the image lock: releasing a texture takes the graphics
    // lock, which the drawing thread holds while it looks images up.
    delete image;
    // Same address as before, now showing the new picture.
    return kept;
}

// Can return null even when a placeholder is wanted, if its texture cannot be made.
Image* ImageCache::get(const String& name, bool placeholder) {
    if (Image* image = find(name)) return image;
    std::function<void(const String&, bool)> loader;
    {
        std::lock_guard<std::mutex> lock(cache().imageLock);
        loader = cache().loader;
    }
    if (loader) {
        loader(name, placeholder);
        if (Image* image = find(name)) return image;
    }
    if (!placeholder) return nullptr;

    GraphicsLock graphics(graphicsLock());
    Image* image = Image::createBlank(200, 50, false);
    if (!find(name)) logWarning("image", "Picture %s not found; a placeholder stands in", name.c_str());
    if (!image) return nullptr;
    image->name_ = name;
    {
        std::lock_guard<std::mutex> lock(cache().imageLock);
        // Looking and putting happen under one hold of the lock, so two threads cannot both add
        // the name. The spare may be deleted here because this thread already has the graphics
        // lock.
        if (Image* existing = cache().images.get(name)) {
            // Another thread got there first; keep its picture.
            delete image;
            return existing;
        }
        cache().images.put(name, image);
    }
    // Only the device thread paints. Other threads queue the image, still under the graphics lock
    // that guards the list.
    if (Graphics::onDeviceThread())
        image->paintPlaceholder();
    else
        cache().pendingPlaceholders.push_back(image);
    return image;
}

int ImageCache::count() {
    std::lock_guard<std::mutex> lock(cache().imageLock);
    return cache().images.size();
}

// An index stands for the same image only while nothing is added or removed, so a loop from 0 to
// count() needs the cache to stay unchanged.
Image* ImageCache::at(int index) {
    std::lock_guard<std::mutex> lock(cache().imageLock);
    return cache().images.valueAt(index);
}

void ImageCache::clear() {
    std::vector<Image*> doomed;
    {
        std::lock_guard<std::mutex> lock(cache().imageLock);
        for (int i = 0; i < cache().images.size(); ++i) doomed.push_back(cache().images.valueAt(i));
        // Emptied before the images are deleted, so a lookup made meanwhile finds nothing rather
        // than a dying object.
        cache().images.clear();
    }
    for (Image* image : doomed) delete image;
}

// False when the name is not cached. Otherwise the object is deleted, and pointers to it
// elsewhere, such as a container's tiles, must no longer be used.
bool ImageCache::remove(const String& name) {
    Image* doomed = nullptr;
    {
        std::lock_guard<std::mutex> lock(cache().imageLock);
        const int index = cache().images.indexOf(name);
        if (index < 0) return false;
        doomed = cache().images.valueAt(index);
        cache().images.removeAt(index);  // the map does not own its values
    }
    delete doomed;  // outside the image lock, as in registerImage
    return true;
}

// An empty function turns loading off. A get() already under way keeps the copy it took.
void ImageCache::setResourceLoader(std::function<void(const String&, bool)> loader) {
    std::lock_guard<std::mutex> lock(cache().imageLock);
    cache().loader = std::move(loader);
}

// Builds large pictures from tiles named by position. The base name QUAD_map.BC gives the logical
// name map and the position BC: slot 1 of the parent becomes a nested container, and the tile goes
// into slot 2 of that container.
void ImageCache::assembleQuadImages() {
    // Snapshot the names first: creating containers registers new images.
    std::vector<String> names;
    {
        std::lock_guard<std::mutex> lock(cache().imageLock);
        for (int i = 0; i < cache().images.size(); ++i) names.push_back(cache().images.keyAt(i));
    }
    constexpr int kMaxNewParents = 200;
    std::vector<Image*> newParents;
    const String prefix("QUAD_");
    for (const String& name : names) {
        const String base = name.baseName();
        if (!base.startsWith(prefix)) continue;
        // Looked up again, since the image may have been removed after the snapshot.
        Image* tileImage = find(name);
        if (!tileImage) continue;
        const int dot = base.indexOf(".");
        if (dot < 0) continue;
        const String logical = base.substring(prefix.length(), dot - prefix.length());
        const String position = base.substring(dot + 1);
        bool placeable = position.length() > 0;
        for (int i = 0; i < position.length(); ++i)
            if (position.charAt(i) < 'A' || position.charAt(i) > 'D') placeable = false;
        if (!placeable) continue;
        String parentName = name.directory();
        parentName.append(logical);
        parentName.append(name.extension());

        // Finds the container an earlier tile of the same picture registered, so each new parent
        // is made and listed once.
        Image* parent = get(parentName, false);
        if (!parent) {
            parent = Image::createContainer(parentName);
            if (static_cast<int>(newParents.size()) < kMaxNewParents) newParents.push_back(parent);
        }
        // Walk the letters; every letter but the last selects (or makes) a
        // nested container.
        Image* node = parent;
        for (int i = 0; i < position.length() && node; ++i) {
            const int slot = position.charAt(i) - 'A';
            if (i == position.length() - 1) {
                // A tile placed in itself would make computeTiledSize() recurse without end.
                if (node != tileImage) node->setTile(slot, tileImage);
            } else {
                // Positions with the same leading letters, such as BA and BC, share one nested
                // container.
                if (!node->tiles_[slot]) {
                    node->tiles_[slot] = new Image();
                    node->tiles_[slot]->width_ = node->tiles_[slot]->height_ = 0;
                    // Nested containers are not in the cache, so the parent has to delete them.
                    node->ownsTiles_[slot] = true;
                }
                node = node->tiles_[slot];
            }
        }
    }
    // Sized only after every tile is placed, because the names come in no particular order.
    for (Image* parent : newParents) parent->computeTiledSize();
}
