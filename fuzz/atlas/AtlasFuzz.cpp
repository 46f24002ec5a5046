// Feeds arbitrary bytes to the atlas readers as a bundle entry in memory.
// The first byte picks the image or the sound format; its magic is put in
// front of the rest. Stand-in handlers check that every picture names a
// page that was created.
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "platform/Log.h"
#include "resources/ContentHandlers.h"
#include "resources/DataInputStream.h"
#include "resources/ResourceManager.h"

namespace {

std::set<Image*> pages;
int nextPage = 1;

void installHandlers() {
    static bool installed = false;
    if (installed) return;
    installed = true;
    setLogEchoToStderr(false);
    ImageHandlers images;
    images.createPage = [](const uint8_t* bytes, int length) {
        if (length < 0 || (length > 0 && !bytes)) abort();
        volatile uint8_t sum = 0;
        for (int i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
        Image* page = reinterpret_cast<Image*>(static_cast<uintptr_t>(nextPage++) * 16);
        pages.insert(page);
        return page;
    };
    images.destroyPage = [](Image* page) {
        if (!pages.erase(page)) abort();
    };
    images.createAtlasPicture = [](Image* page, const String&, const AtlasPictureFields&) {
        if (!pages.count(page)) abort();
        return reinterpret_cast<Image*>(static_cast<uintptr_t>(8));
    };
    images.unregister = [](const String&) {};
    images.destroyUnregistered = [](Image*) {};
    ContentHandlers::setImageHandlers(images);
    SoundHandlers sounds;
    sounds.create = [](const String&, const uint8_t* bytes, int length, bool) {
        if (length < 0 || (length > 0 && !bytes)) abort();
        volatile uint8_t sum = 0;
        for (int i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + bytes[i]);
        return 0;
    };
    ContentHandlers::setSoundHandlers(sounds);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1 << 20)) return 0;
    installHandlers();
    const bool sound = data[0] & 1;
    const char* magic = sound ? "SNDATLAS" : "ATLAS";
    std::vector<uint8_t> entry(magic, magic + strlen(magic));
    entry.insert(entry.end(), data + 1, data + size);

    {
        ResourceManager manager;
        DataInputStream stream;
        stream.openFromMemory(entry.data(), static_cast<int>(entry.size()));
        float progress = 0.0f;
        if (!manager.processResource(sound ? "a.saf" : "a.iaf", &stream, &progress)) abort();
        if (stream.isOpen()) abort();
        if (progress < 0.0f || progress > 1.0001f) abort();
    }
    if (!pages.empty()) abort();  // the manager's clean-up destroyed every page
    return 0;
}
