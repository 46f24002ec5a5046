/*
 * Fills both handler sets with lambdas that forward to the image cache and the sound functions,
 * and gives the image cache a loader that calls the resource manager. Control therefore runs both
 * ways: finished bytes go out through the handlers, and requests for a name come back in through
 * the loader. Removal puts back empty sets and a null loader.
 */
#include "resources/ContentWiring.h"

#include "graphics/Image.h"
#include "resources/ContentHandlers.h"
#include "resources/ResourceManager.h"
#include "sound/Sound.h"

void installContentHandlers() {
    ImageHandlers images;
    images.registerFromBytes = [](const String& name, const uint8_t* bytes, int length) {
        ImageCache::registerImageFromBytes(name, bytes, static_cast<size_t>(length));
    };
    images.createPage = [](const uint8_t* bytes, int length) {
        return Image::fromBytes(bytes, static_cast<size_t>(length));
    };
    images.destroyPage = [](Image* page) { delete page; };
    images.createAtlasPicture = [](Image* page, const String& name, const AtlasPictureFields& f) {
        AtlasEntry entry;
        entry.atlas = page;
        entry.name = name;
        entry.storedWidth = f.width;
        entry.storedHeight = f.height;
        entry.u0 = f.u0;
        entry.v0 = f.v0;
        entry.u1 = f.u1;
        entry.v1 = f.v1;
        entry.flag = f.flag;
        entry.trimLeft = f.trimLeft;
        entry.trimRight = f.trimRight;
        entry.trimTop = f.trimTop;
        entry.trimBottom = f.trimBottom;
        entry.scale = f.scale;
        return ImageCache::createAtlasImage(entry);
    };
    images.unregister = [](const String& name) { ImageCache::remove(name); };
    images.destroyUnregistered = [](Image* picture) { delete picture; };
    ContentHandlers::setImageHandlers(images);

    SoundHandlers sounds;
    sounds.createIfMissing = [](const String& name, const std::function<void(const uint8_t*&, int&)>& readBytes,
                                bool streamed) {
        // Held across the lookup, the read and the creation, so two threads asking for the same
        // name cannot both find it missing and create it twice.
        SoundRegistryLock lock;
        if (findSound(name) >= 0) return true;
        const uint8_t* bytes = nullptr;
        int length = 0;
        readBytes(bytes, length);
        createSound(name, bytes, length, streamed);
        return false;
    };
    sounds.create = [](const String& name, const uint8_t* bytes, int length, bool streamed) {
        return createSound(name, bytes, length, streamed);
    };
    // The optional streamed-from-file and prepare handlers stay empty here, so code using this set
    // has to test them before a call.
    ContentHandlers::setSoundHandlers(sounds);

    ImageCache::setResourceLoader([](const String& name) {
        ResourceManager* manager = ResourceManager::getInstance(0);
        // The result is not used here and goes straight back to the manager, so the loader keeps
        // no hold on it.
        manager->release(manager->getResource(name, false, true));
    });
}

void removeContentHandlers() {
    ContentHandlers::setImageHandlers(ImageHandlers());
    ContentHandlers::setSoundHandlers(SoundHandlers());
    ImageCache::setResourceLoader(nullptr);
}
