/*
 * Connects the resource, image, sound, text and graphics modules to each other through replaceable
 * hooks, and takes those connections apart again. installEngineServices acts on the choices in an
 * EngineServices value, with game() giving the set for the real program. Most of what it installs
 * is callbacks that run later, so they look up managers and windows when called.
 * stopEngineServices only drops the resource managers and the event loggers' clients, while
 * resetEngineServices starts with that and goes on to undo the module-wide state.
 */
#include "app/services/EngineServices.h"

#include <functional>

#include "app/DezozeduVaviva.h"
#include "app/Platform.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "platform/Display.h"
#include "platform/gfx/GfxDevice.h"
#include "resources/BundleIndex.h"
#include "resources/ContentHandlers.h"
#include "resources/DataInputStream.h"
#include "resources/ResourceManager.h"
#include "resources/ResourcePaths.h"
#include "sound/Sound.h"
#include "telemetry/EventLogger.h"
#include "text/GraphicsLabels.h"
#include "text/LabelPicture.h"
#include "text/TextResources.h"
#include "text/VectorFonts.h"
#include "vesk/VeskComponent.h"
#include "vesk/components/VeskBehaviour.h"

namespace {

// Pictures and atlas pages go to the image cache, sounds to the sound
// registry, and the image cache's on-demand loads through resource manager
// instance 0.
void installContentHandlers() {
    ImageHandlers images;
    images.registerFromBytes = [](const String& name, const uint8_t* bytes, int length) {
        ImageCache::registerImageFromBytes(name, bytes, static_cast<size_t>(length));
    };
    images.createPage = [](const uint8_t* bytes, int length) {
        return Image::fromBytes(bytes, static_cast<size_t>(length));
    };
    images.destroyPage = [](Image* page) { delete page; };
    // Translates the resource side's field record into the image cache's own entry type, so a
    // field added to one must be copied here to reach the other. The entry refers to the page by
    // pointer; the page itself is deleted through destroyPage.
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
    // Runs create unless a sound of that name exists, as one step under the
    // sound lock; true when it existed.
    auto createOnce = [](const String& name, const auto& create) {
        // Held from the lookup until create has finished. Without it two threads loading the same
        // name could both find it missing and both create it.
        SoundRegistryLock lock;
        if (findSound(name) >= 0) return true;
        create();
        return false;
    };
    // readBytes is called only when the name is missing, so an existing sound costs no read. When
    // it does run, it runs with the sound lock held.
    sounds.createIfMissing = [createOnce](const String& name,
                                          const std::function<void(const uint8_t*&, int&)>& readBytes, bool streamed) {
        return createOnce(name, [&] {
            const uint8_t* bytes = nullptr;
            int length = 0;
            readBytes(bytes, length);
            createSound(name, bytes, length, streamed);
        });
    };
    // Unlike the two IfMissing handlers, this one makes no check for an existing name and passes
    // back createSound's own result.
    sounds.create = [](const String& name, const uint8_t* bytes, int length, bool streamed) {
        return createSound(name, bytes, length, streamed);
    };
    sounds.createStreamedFromFileIfMissing = [createOnce](const String& name, const std::string& file, int64_t offset,
                                                          int length) {
        return createOnce(name, [&] { createStreamedSound(name, file, offset, length); });
    };
    sounds.prepare = [](const String& name, const uint8_t* bytes, int length, bool streamed) {
        prepareSound(name, bytes, length, streamed);
    };
    sounds.prepareStreamedFromFile = [](const String& name, const std::string& file, int64_t offset, int length) {
        prepareStreamedSound(name, file, offset, length);
    };
    ContentHandlers::setSoundHandlers(sounds);

    ImageCache::setResourceLoader([](const String& name, bool reportMissing) {
        // Fetched on each call, not captured once, because stopEngineServices destroys the
        // instances and a kept pointer would outlive them.
        ResourceManager* manager = ResourceManager::getInstance(0);
        if (reportMissing) {
            manager->release(manager->getResource(name, false, true));
            return;
        }
        // Opened without processing, so a missing file is not reported;
        // one that is there is handed over as above.
        DataInputStream* stream = manager->getResource(name, false, false);
        // An empty stream counts as missing and is skipped quietly, but it still has to be
        // released below like any other.
        if (stream->size() > 0) manager->processResource(name, stream, nullptr);
        manager->release(stream);
    });
}

// Default-constructed handler sets replace the installed ones, and the cache loses its on-demand
// loader.
void removeContentHandlers() {
    ContentHandlers::setImageHandlers(ImageHandlers());
    ContentHandlers::setSoundHandlers(SoundHandlers());
    ImageCache::setResourceLoader(nullptr);
}

// The frame loop drives the sound module on the audio device.
void installDeviceSound() {
    SoundHooks hooks;
    // The window is asked for when the hook runs, not when it is installed, so the hooks can be
    // set before a window exists.
    hooks.initialise = [] { initSound(platformNativeWindow()); };
    hooks.update = [](float seconds) { updateSounds(seconds); };
    hooks.focusChanged = [](bool focused) { setSoundFocus(focused); };
    hooks.shutdown = [] { shutdownSound(); };
    setSoundHooks(hooks);
}

void removeVectorLabels() {
    setTextLabelFactory(nullptr);
    setLabelPictureFactory(nullptr);
    setTextResourceReader(nullptr);
    VectorFonts::setOuterLock(nullptr);
}

// Search paths and the bundle index cache hold what was found under the
// previous program folder.
void setProgramFolder(const std::string& folder) {
    // The folder changes before the caches are emptied, so that a lookup made after the clearing
    // is answered from the new folder.
    ResourcePaths::setExeDirForTesting(String(folder));
    ResourcePaths::clearSearchPathsForTesting();
    BundleIndexCache::shared().clear();
}

}  // namespace

EngineServices EngineServices::game() {
    EngineServices services;
    services.graphics = GfxBackend::OpenGL;
    services.sound = SoundOutput::Device;
    services.contentHandlers = true;
    services.vectorLabels = true;
    return services;
}

// A choice that is off, or an empty program folder, skips its step and does not undo an earlier
// installation; resetEngineServices does the undoing.
void installEngineServices(const EngineServices& services) {
    selectGfxBackend(services.graphics);

    switch (services.sound) {
    case EngineServices::SoundOutput::None: break;
    case EngineServices::SoundOutput::Device: installDeviceSound(); break;
    // The mixer starts sound right here, whereas the Device choice only registers hooks and leaves
    // initSound to the initialise hook.
    case EngineServices::SoundOutput::Mixer: initSoundWithMixer(services.mixer); break;
    }

    if (services.contentHandlers) installContentHandlers();
    if (services.vectorLabels) installVectorLabels();
    if (!services.programFolder.empty()) setProgramFolder(services.programFolder);
}

// Handlers, cached images, sound and the graphics choice stay as they are; resetEngineServices
// clears those.
void stopEngineServices() {
    ResourceManager::destroyInstances();
    EventLogger::getInstance(1)->clearClients();
    EventLogger::getInstance(0)->clearClients();
}

void resetEngineServices() {
    // Runs first, so that anything the resource managers do while being destroyed still finds the
    // content handlers and the image cache in place.
    stopEngineServices();
    removeContentHandlers();
    ImageCache::clear();
    // Called directly, not through the hooks, so it also covers sound started with a mixer, which
    // installs no hooks here.
    shutdownSound();
    removeVectorLabels();
    setDropTargetProbe(nullptr);
    setRegionPointPicker(nullptr);

    Graphics::setDeviceRestoredHook(nullptr);
    selectGfxBackend(GfxBackend::Recording);
    // PlatformState's display group is a reference to this same object, so the assignment is seen
    // there too, ahead of resetPlatformState below.
    displayGeometry() = DisplayGeometry{};
    setPlatformNativeWindow(nullptr);

    setSoundHooks(SoundHooks());
    resetPlatformState();
    DezozeduVaviva::clearKeys();

    setProgramFolder(std::string());
}
