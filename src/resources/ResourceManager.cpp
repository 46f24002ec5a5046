/*
 * Turns a resource name into an open stream, from disk or bundle, and passes the content on by its
 * kind. getResource opens and caches streams, while processResource picks the picture, sound or
 * atlas path and calls handlers that may be unset. The queue methods put names in pending_ and
 * post wakeUp_, and execute works through them one at a time. lock_ guards the cache and the queue
 * but is not held while getResource opens or processes a stream. setBundle and addFolder fill
 * fileList_ without it, so call them before other threads list names.
 */
#include "resources/ResourceManager.h"

#include <cstring>
#include <memory>
#include <new>

#include "platform/Log.h"
#include "resources/ContentHandlers.h"
#include "resources/File.h"
#include "resources/ResourcePaths.h"

namespace {

std::mutex instancesMutex;
// Destroyed only by destroyInstances(): at static destruction the image
// cache and the sound module that their clean-up talks to may be gone, so
// instances still alive then are left to the operating system.
ResourceManager* instances[ResourceManager::instanceCount];

// The length is tested first so memcmp stays inside the data: 3 bytes can never match "ATLAS".
bool startsWith(const uint8_t* data, int length, const char* magic) {
    const size_t n = strlen(magic);
    return data && length >= static_cast<int>(n) && memcmp(data, magic, n) == 0;
}

}  // namespace

ResourceManager* ResourceManager::getInstance(unsigned index) {
    if (index >= instanceCount) index = 0;
    // Test and creation share one lock, so two threads asking for the same new index get the same
    // manager.
    std::lock_guard<std::mutex> lock(instancesMutex);
    if (!instances[index]) instances[index] = new ResourceManager();
    return instances[index];
}

bool ResourceManager::hasInstance(unsigned index) {
    if (index >= static_cast<unsigned>(instanceCount)) index = 0;
    std::lock_guard<std::mutex> lock(instancesMutex);
    return instances[index] != nullptr;
}

void ResourceManager::destroyInstances() {
    // The slots are emptied before anything is deleted, so hasInstance already answers no while
    // the old managers wind down.
    ResourceManager* doomed[instanceCount];
    {
        std::lock_guard<std::mutex> lock(instancesMutex);
        for (int i = 0; i < instanceCount; ++i) {
            doomed[i] = instances[i];
            instances[i] = nullptr;
        }
    }
    // Outside the lock: a manager's thread may still ask for an instance
    // while it finishes.
    for (ResourceManager* manager : doomed) delete manager;
}

String ResourceManager::baseName(const String& path) {
    // Only a backslash counts as a separator: "a\b.png" gives "b.png", but "a/b.png" comes back
    // whole.
    const int cut = path.lastIndexOf("\\");
    return cut < 0 ? path : path.substring(cut + 1);
}

ResourceManager::ResourceManager() = default;

ResourceManager::~ResourceManager() {
    // The flag must be set before the post. The other way round, the thread could wake, still read
    // false and go back to waiting, and waitFor() would hang.
    quitRequested_.store(true, std::memory_order_release);
    wakeUp_.post();
    if (isStarted()) {
        waitFor();  // cleanup() runs on the thread as it ends
    } else {
        // Without a thread there is no cleanup() to release the atlas content.
        releaseAtlasContent();
    }
}

void ResourceManager::setBundle(const String& name) {
    // Starts the list afresh, dropping names that addFolder added, and sets the bundle name that
    // addFolder builds its paths from. So this call comes before any addFolder.
    fileList_.clear();
    bundleName_ = name;
    DataInputStream lister;
    for (const String& entry : lister.listBundle(name.c_str())) fileList_.add(entry);
    if (fileList_.size() > 0)
        bundlePresent_.store(true, std::memory_order_release);
    else
        logInfo("resources", "Bundle %s/%s is missing, empty or unreadable; content comes from loose files",
                ResourcePaths::exeDir().c_str(), name.c_str());
}

void ResourceManager::addFolder(const String& folder) {
    // No separator is put between folder and entry, so the folder must end with its own. With the
    // default bundle name, "res/" registers the search path "/mainbundle.bar/res/", and an entry
    // "a.png" is listed as "res/a.png".
    String withRoot("/");
    withRoot.append(bundleName_);
    withRoot.append("/");
    withRoot.append(folder);
    ResourcePaths::addSearchPath(withRoot);
    for (const String& entry : DataInputStream::listFolder(withRoot)) {
        String name(folder);
        name.append(entry);
        fileList_.add(name);
    }
}

int ResourceManager::openStream(DataInputStream& stream, const String& name, bool diskOnly) const {
    // While the bundle is present it answers every name and a loose file
    // would be read only to be dropped, so none is looked for (each look
    // tries the program folder and every search path).
    int r = !diskOnly && isBundlePresent() ? 0 : stream.openFile(name.c_str());
    // The bundle is tried only after a result of 0; a negative result from openFile goes straight
    // back to the caller.
    if (!diskOnly && r == 0) r = stream.openFromBundle(name.c_str(), bundleName_.c_str());
    return r;
}

DataInputStream* ResourceManager::getResource(const String& name, bool diskOnly, bool process) {
    DataInputStream* stream;
    bool isNew;
    {
        // The lock covers the lookup only, so a slow open does not hold up other threads. A cache
        // hit saves the stream object, not the work: the name is opened again below either way.
        ScopeLock guard(lock_);
        stream = cache_.get(name);
        isNew = stream == nullptr;
    }
    if (isNew) stream = new DataInputStream();

    int r = openStream(*stream, name, diskOnly);

    if (r <= 0 && process) {
        logWarning("resources", "Resource %s is missing or empty", name.c_str());
        // A missing clip is still processed, so that the empty branch of processSound can register
        // it as silent.
        if (name.endsWith(".ogg")) processResource(name, stream, nullptr);
    }
    if (r > 0 && process) {
        processResource(name, stream, nullptr);
        if (isNew) {
            // Only content that was found and processed is cached, so a missing name is looked up
            // again on the next call.
            ScopeLock guard(lock_);
            // Another thread may have cached the name meanwhile; its stream
            // stays, and this one remains the caller's.
            if (!cache_.get(name)) cache_.put(name, stream);
        }
    }
    return stream;
}

void ResourceManager::release(DataInputStream* stream) {
    if (!stream) return;
    {
        ScopeLock guard(lock_);
        // Ownership is decided by the pointer, not the name: a stream that lost the race for its
        // cache slot is not found here and gets deleted.
        for (int i = 0; i < cache_.size(); ++i)
            if (cache_.valueAt(i) == stream) return;
    }
    delete stream;
}

bool ResourceManager::isCached(const String& name) {
    ScopeLock guard(lock_);
    return cache_.get(name) != nullptr;
}

// Goes by extension first, then by the leading bytes, which are checked only for streams in memory
// mode. True means the kind was recognised, not that loading worked: a picture answers true even
// with no handler set or when its buffer could not be allocated. Only the atlas loaders receive
// progress.
bool ResourceManager::processResource(const String& name, DataInputStream* stream, float* progress) {
    if (name.endsWith(".png") || name.endsWith(".dds")) {
        const ImageHandlers images = ContentHandlers::imageHandlers();
        if (images.registerFromBytes) {
            std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(stream->size()) + 1]);
            if (bytes) {
                const int length = stream->size();
                stream->read(bytes.get(), length);
                images.registerFromBytes(name, bytes.get(), length);
            }
        }
        stream->close();
        return true;
    }
    if (name.endsWith(".ogg")) {
        processSound(name, stream);
        return true;
    }
    if (stream->isMemoryMode()) {
        if (startsWith(stream->getData(), stream->size(), "ATLAS")) {
            loadImageAtlas(name, stream, progress);
            return true;
        }
        if (startsWith(stream->getData(), stream->size(), "SNDATLAS")) {
            loadSoundAtlas(name, stream, progress);
            return true;
        }
    }
    if (name.endsWith(".iaf") || name.endsWith(".saf"))
        logWarning("resources", "Atlas %s is not an atlas; nothing loaded from it", name.c_str());
    return false;
}

void ResourceManager::processSound(const String& name, DataInputStream* stream) {
    const SoundHandlers sounds = ContentHandlers::soundHandlers();
    const int length = stream->size();
    if (!sounds.createIfMissing) {
        stream->close();
        return;
    }
    if (length <= 0) {
        // An empty clip still takes its place in the sound numbering,
        // silent, so the sounds after it keep their ids.
        sounds.createIfMissing(
            name,
            [](const uint8_t*& data, int& size) {
                data = nullptr;
                size = 0;
            },
            false);
        stream->close();
        return;
    }
    // Long clips stream; one that lies unchanged on disk is read from
    // there as it plays, so no copy of it stays in memory.
    std::string file;
    int64_t offset = 0;
    // The limit itself is not streamed: 500000 bytes take the in-memory path below, 500001 may
    // play from disk. That also needs the handler to be set and fileRange to succeed; otherwise a
    // long clip is read whole and merely flagged as streamed.
    if (length > streamedSoundBytes && sounds.createStreamedFromFileIfMissing && stream->fileRange(file, offset)) {
        if (!sounds.createStreamedFromFileIfMissing(name, file, offset, length)) stream->close();
        return;
    }
    // Declared outside the callback so the data it hands out stays valid until createIfMissing
    // returns. The read sits inside the callback, so nothing is allocated or read unless the
    // handler asks for the bytes. A failed allocation gives null and size 0, the same as an empty
    // clip.
    std::unique_ptr<uint8_t[]> bytes;
    const bool existed = sounds.createIfMissing(
        name,
        [&](const uint8_t*& data, int& size) {
            bytes.reset(new (std::nothrow) uint8_t[static_cast<size_t>(length)]);
            size = bytes ? length : 0;
            if (bytes) stream->read(bytes.get(), length);
            data = bytes.get();
        },
        length > streamedSoundBytes);
    if (!existed) stream->close();
}

// Hands the clip over as processSound would, but for decoding only. Empty
// and unreadable clips are left to their registration, which reports them.
void ResourceManager::prepareSound(const String& name) {
    // Uses a stream of its own instead of getResource, so the sound is neither registered nor
    // cached and the later getResource still does both.
    DataInputStream stream;
    if (openStream(stream, name, false) <= 0) return;
    const SoundHandlers sounds = ContentHandlers::soundHandlers();
    const int length = stream.size();
    std::string file;
    int64_t offset = 0;
    if (length > streamedSoundBytes && sounds.prepareStreamedFromFile && stream.fileRange(file, offset)) {
        sounds.prepareStreamedFromFile(name, file, offset, length);
    } else if (sounds.prepare) {
        std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[static_cast<size_t>(length)]);
        if (!bytes) return;
        stream.read(bytes.get(), length);
        sounds.prepare(name, bytes.get(), length, length > streamedSoundBytes);
    }
}

// Names already cached or waiting are not added again. The post follows the insertion, so the
// woken thread finds the name.
void ResourceManager::queueRequest(const String& name) {
    {
        ScopeLock guard(lock_);
        if (cache_.get(name)) return;
        if (pending_.indexOf(name) < 0) pending_.put(name, new float(0.0f));
    }
    wakeUp_.post();
}

void ResourceManager::queuePreparation(const String& name) {
    if (!name.endsWith(".ogg")) return;
    {
        ScopeLock guard(lock_);
        // A name that is cached or already queued is left as it is, so a preparation never
        // replaces a full request.
        if (cache_.get(name) || pending_.indexOf(name) >= 0) return;
        pending_.put(name, new float(0.0f));
        // The name goes into both lists under one lock; execute would otherwise take it for a full
        // load.
        preparations_.add(name);
    }
    wakeUp_.post();
}

bool ResourceManager::isBusy() {
    ScopeLock guard(lock_);
    return pending_.size() > 0;
}

bool ResourceManager::isPending(const String& name) {
    ScopeLock guard(lock_);
    return pending_.indexOf(name) >= 0;
}

// Handles one name per round. Quitting is checked only between names, so a load in progress
// finishes first and names still waiting are left for cleanup() to drop.
void ResourceManager::execute() {
    while (!quitRequested_.load(std::memory_order_acquire)) {
        String name;
        bool havePending, prepareOnly = false;
        {
            ScopeLock guard(lock_);
            havePending = pending_.size() > 0;
            if (havePending) {
                // The name is only read here and stays in pending_ during the work, so isBusy and
                // isPending keep answering true until it is done. Its preparation mark is removed
                // at once.
                name = pending_.keyAt(0);
                const int preparation = preparations_.indexOf(name);
                prepareOnly = preparation >= 0;
                if (prepareOnly) preparations_.removeAt(preparation);
            }
        }
        if (!havePending) {
            // Waits without holding lock_, since the queue methods need it to add a name. A
            // surplus post costs only one more look at the queue.
            wakeUp_.wait();
            continue;
        }
        if (prepareOnly)
            prepareSound(name);
        else
            release(getResource(name, false, true));
        ScopeLock guard(lock_);
        pending_.removeAt(0);
    }
}

void ResourceManager::cleanup() {
    // Called before the guard below because it takes lock_ itself and must destroy pictures
    // without it.
    releaseAtlasContent();
    ScopeLock guard(lock_);
    cache_.clear();
    pending_.clear();
    preparations_.clear();
}

void ResourceManager::releaseAtlasContent() {
    // The pictures are taken out under the lock and destroyed outside it:
    // destroying an image takes the graphics lock, and the drawing thread
    // reads resources (label styles, fonts) while it holds that lock.
    Array<AtlasPicture> pictures;
    Array<Image*> pages;
    {
        ScopeLock guard(lock_);
        pictures = atlasImages_;
        pages = atlasPages_;
        atlasImages_.clear();
        atlasPages_.clear();
    }
    const ImageHandlers images = ContentHandlers::imageHandlers();
    for (const AtlasPicture& picture : pictures) {
        // Named pictures were registered and leave by name; nameless ones are destroyed through
        // their pointer.
        if (!picture.name.isEmpty()) {
            if (images.unregister) images.unregister(picture.name);
        } else if (images.destroyUnregistered) {
            images.destroyUnregistered(picture.image);
        }
    }
    for (Image* page : pages)
        if (images.destroyPage) images.destroyPage(page);
}

// Opens without processing, so nothing is registered or cached by this read. The result is 0, with
// *out untouched, both when the content is missing and when the buffer cannot be allocated.
int ResourceManager::readWhole(const String& name, uint8_t** out) {
    DataInputStream* stream = getResource(name, false, false);
    const int length = stream->size();
    int result = 0;
    if (length > 0) {
        uint8_t* buffer = new (std::nothrow) uint8_t[static_cast<size_t>(length) + 1];
        if (buffer) {
            stream->read(buffer, length);
            buffer[length] = 0;
            *out = buffer;
            result = length;
        }
    }
    stream->close();
    release(stream);
    return result;
}

String ResourceManager::readText(const String& name) {
    uint8_t* bytes = nullptr;
    const int length = readWhole(name, &bytes);
    // bytes is still null when nothing was read, and delete[] accepts that.
    String text = length > 0 ? String(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length)) : String();
    delete[] bytes;
    return text;
}

char* ResourceManager::readBuffer(const String& name) {
    uint8_t* bytes = nullptr;
    const int length = readWhole(name, &bytes);
    if (length <= 0) return nullptr;
    // Callers free it as a char array.
    char* text = new (std::nothrow) char[static_cast<size_t>(length) + 1];
    // The extra byte copies the terminating zero from readWhole. If this allocation fails the
    // caller gets null, and bytes is still freed.
    if (text) memcpy(text, bytes, static_cast<size_t>(length) + 1);
    delete[] bytes;
    return text;
}

int ResourceManager::readBytes(const String& name, void** out) {
    uint8_t* bytes = nullptr;
    const int length = readWhole(name, &bytes);
    // The buffer from readWhole passes to the caller without a copy.
    if (length > 0) *out = bytes;
    return length;
}

Array<String> ResourceManager::listResources(const String& prefix) const {
    Array<String> names;
    for (const String& name : fileList_)
        if (name.startsWith(prefix)) names.add(name);
    return names;
}

Array<String> ResourceManager::listFolders(const String& prefix) const {
    Array<String> folders;
    for (const String& name : fileList_) {
        if (!name.startsWith(prefix)) continue;
        // Rebuilds the place on disk as parent folder, bundle name, prefix and rest, and keeps it
        // only if it is a real folder. The prefix comes without its trailing separator: for prefix
        // "maps" and entry "maps\one", the rest starts at index 5 and is "one". The results are
        // full paths, unlike the bare names from listResources.
        String path = ResourcePaths::exeParent();
        path.append("\\");
        path.append(bundleName_);
        path.append("\\");
        path.append(prefix);
        path.append("\\");
        path.append(name.substring(prefix.length() + 1));
        if (File(path).isDirectory()) folders.add(path);
    }
    return folders;
}
