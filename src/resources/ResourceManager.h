#pragma once

#include <atomic>

#include "core/Array.h"
#include "core/String.h"
#include "core/StringMap.h"
#include "platform/Threads.h"
#include "resources/DataInputStream.h"

class Image;

// Finds content by name as a loose file or as a bundle entry, caches the
// streams that served processed names, hands finished content to its owner
// (pictures, sounds, atlases) and loads a queue of names on its own request
// thread. Up to five numbered instances exist process-wide; tests may also
// make private managers.
class ResourceManager : public Thread {
public:
    static constexpr int instanceCount = 5;
    // Sounds larger than this are created as streamed.
    static constexpr int streamedSoundBytes = 500000;

    // Instance index (5 or more means 0), created on first use.
    static ResourceManager* getInstance(unsigned index);
    // Stops and destroys every numbered instance (process shutdown).
    static void destroyInstances();
    // Whether numbered instance index exists (made and not yet destroyed).
    static bool hasInstance(unsigned index);
    static String baseName(const String& path);

    ResourceManager();
    ~ResourceManager() override;

    void setBundle(const String& name);
    void addFolder(const String& folder);

    // Never null. A stream of length 0 means "not found". A stream that the
    // cache does not hold belongs to the caller: hand it to release().
    DataInputStream* getResource(const String& name, bool diskOnly, bool process);
    // Deletes a stream returned by getResource unless the cache holds it.
    void release(DataInputStream* stream);
    bool processResource(const String& name, DataInputStream* stream, float* progress);

    void queueRequest(const String& name);
    // Queues a sound to be decoded on this manager's thread ahead of its
    // registration (SoundHandlers::prepare): a later getResource of the name
    // then registers it without decoding it again. Other names are ignored.
    void queuePreparation(const String& name);
    bool isBusy();
    // Whether name is queued and not yet done.
    bool isPending(const String& name);
    bool isBundlePresent() const { return bundlePresent_.load(std::memory_order_acquire); }
    const String& bundleName() const { return bundleName_; }

    String readText(const String& name);
    // New zero-terminated char array (delete[] by the caller), null if
    // missing.
    char* readBuffer(const String& name);
    // New uint8_t array in *out (delete[] static_cast<uint8_t*>(*out) by the
    // caller) with a zero byte after the data; *out untouched if missing.
    int readBytes(const String& name, void** out);

    Array<String> listResources(const String& prefix) const;
    Array<String> listFolders(const String& prefix) const;

    // Whether the cache holds a stream for name (tests, diagnostics).
    bool isCached(const String& name);
    int atlasPageCount() const { return atlasPages_.size(); }
    int atlasPictureCount() const { return atlasImages_.size(); }

    // Atlas readers over a Loaded stream; both close the stream.
    void loadImageAtlas(const String& name, DataInputStream* stream, float* progress);
    void loadSoundAtlas(const String& name, DataInputStream* stream, float* progress);

protected:
    void execute() override;
    void cleanup() override;

private:
    struct AtlasPicture {
        Image* image;
        String name;
    };
    // Reads a whole resource into a new buffer (plus one zero byte).
    int readWhole(const String& name, uint8_t** out);
    void releaseAtlasContent();
    // Opens name as a loose file or a bundle entry (only on disk with
    // diskOnly); answers the stream's length, 0 when not found.
    int openStream(DataInputStream& stream, const String& name, bool diskOnly) const;
    // The sound branch of processResource: registers the sound.
    void processSound(const String& name, DataInputStream* stream);
    // Decodes a queued sound for a later registration (queuePreparation).
    void prepareSound(const String& name);

    std::atomic<bool> bundlePresent_{false};
    StringMap<float> pending_{true};
    Array<String> preparations_;  // the pending names that are only decoded
    StringMap<DataInputStream> cache_{true};
    Array<String> fileList_;
    Mutex lock_;
    Trigger wakeUp_;
    String bundleName_{"mainbundle.bar"};
    std::atomic<bool> quitRequested_{false};
    Array<AtlasPicture> atlasImages_;
    Array<Image*> atlasPages_;
};
