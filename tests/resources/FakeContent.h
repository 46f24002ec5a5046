/*
 * Installs image and sound handlers that write down each call instead of decoding anything, so
 * tests can compare what the resource managers delivered, in which order and on which thread.
 * Constructing the object puts the handlers in place and destroying it takes them out again, so it
 * has to outlive the managers that may still call them. The handlers append to the public vectors
 * under one mutex, since a manager's request thread calls them too. Tests read those vectors
 * without the lock and must therefore wait until that thread has nothing left to do.
 */
#pragma once

#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "resources/ContentHandlers.h"

// Stands in for the image store and the sound registry: records what the
// resource managers hand over. Pages and pictures are records of this
// class, handed out as opaque Image pointers that nothing dereferences.
class FakeContent {
public:
    struct Picture {
        std::string name;
        int pageId = -1;  // index into pages, -1 for a loose image
        AtlasPictureFields fields;
        // Size of the bytes handed over; 0 for a picture cut from an atlas page, which has no
        // bytes of its own.
        size_t byteCount = 0;
        // Cleared when a destroy handler is called. The record itself is kept, so a test can still
        // inspect it and old pointers stay valid.
        bool alive = true;
    };
    struct Sound {
        std::string name;
        std::vector<uint8_t> bytes;
        bool streamed = false;
        bool fromFile = false;  // handed over as a range of a file (bytes read from it)
    };

    FakeContent() { install(); }
    // The installed lambdas hold this object's address, so empty handlers must replace them before
    // it goes away.
    ~FakeContent() {
        ContentHandlers::setImageHandlers(ImageHandlers());
        ContentHandlers::setSoundHandlers(SoundHandlers());
    }

    // Sets both handler groups from scratch. Calling it after acceptSoundFiles drops the file
    // handler again.
    void install() {
        ImageHandlers images;
        // Keeps the length only; the bytes are not stored.
        images.registerFromBytes = [this](const String& name, const uint8_t*, int length) {
            std::lock_guard<std::mutex> lock(mutex_);
            pictures.push_back(std::make_unique<Picture>(Picture{name.str(), -1, {}, size_t(length), true}));
            registered.push_back(name.str());
        };
        images.createPage = [this](const uint8_t* bytes, int length) {
            std::lock_guard<std::mutex> lock(mutex_);
            pages.push_back(std::make_unique<Picture>(Picture{"", -1, {}, size_t(length), true}));
            pageBytes.emplace_back(bytes, bytes + length);
            // The record lives on the heap behind a unique_ptr, so this address stays the same
            // when the vector grows.
            return reinterpret_cast<Image*>(pages.back().get());
        };
        images.destroyPage = [this](Image* page) {
            std::lock_guard<std::mutex> lock(mutex_);
            reinterpret_cast<Picture*>(page)->alive = false;
        };
        // Finds the page by comparing addresses and stores its index, or -1 for an unknown page. A
        // picture without a name is recorded but does not count as registered.
        images.createAtlasPicture = [this](Image* page, const String& name, const AtlasPictureFields& fields) {
            std::lock_guard<std::mutex> lock(mutex_);
            int pageId = -1;
            for (size_t i = 0; i < pages.size(); ++i)
                if (reinterpret_cast<Image*>(pages[i].get()) == page) pageId = static_cast<int>(i);
            pictures.push_back(std::make_unique<Picture>(Picture{name.str(), pageId, fields, 0, true}));
            if (!name.isEmpty()) registered.push_back(name.str());
            return reinterpret_cast<Image*>(pictures.back().get());
        };
        // Only notes the name; the picture stays alive until destroyUnregistered is called for it.
        images.unregister = [this](const String& name) {
            std::lock_guard<std::mutex> lock(mutex_);
            unregistered.push_back(name.str());
        };
        images.destroyUnregistered = [this](Image* picture) {
            std::lock_guard<std::mutex> lock(mutex_);
            reinterpret_cast<Picture*>(picture)->alive = false;
        };
        ContentHandlers::setImageHandlers(images);

        SoundHandlers soundHandlers;
        soundHandlers.createIfMissing =
            [this](const String& name, const std::function<void(const uint8_t*&, int&)>& readBytes, bool streamed) {
                // Held while readBytes runs, so readBytes must not call another of these handlers:
                // the mutex is not recursive and would lock up.
                std::lock_guard<std::mutex> lock(mutex_);
                // A known sound returns true before readBytes is called, so its source is left
                // unread. False means the sound was created by this call.
                for (const Sound& sound : sounds)
                    if (sound.name == name.str()) return true;
                const uint8_t* bytes = nullptr;
                int length = 0;
                readBytes(bytes, length);
                sounds.push_back(Sound{name.str(), std::vector<uint8_t>(bytes, bytes + length), streamed});
                return false;
            };
        soundHandlers.create = [this](const String& name, const uint8_t* bytes, int length, bool streamed) {
            std::lock_guard<std::mutex> lock(mutex_);
            sounds.push_back(Sound{name.str(), std::vector<uint8_t>(bytes, bytes + length), streamed});
            // The index of the new sound in the sounds vector serves as its id.
            return static_cast<int>(sounds.size()) - 1;
        };
        soundHandlers.prepare = [this](const String& name, const uint8_t* bytes, int length, bool streamed) {
            std::lock_guard<std::mutex> lock(mutex_);
            prepared.push_back(Sound{name.str(), std::vector<uint8_t>(bytes, bytes + length), streamed});
            // Kept in step with prepared: entry i names the thread that delivered sound i.
            preparedOn.push_back(std::this_thread::get_id());
        };
        soundHandlers.prepareStreamedFromFile = [this](const String& name, const std::string&, int64_t, int length) {
            std::lock_guard<std::mutex> lock(mutex_);
            // Does not open the file. The bytes are zeros, so only their count says anything.
            prepared.push_back(Sound{name.str(), std::vector<uint8_t>(static_cast<size_t>(length)), true, true});
            preparedOn.push_back(std::this_thread::get_id());
        };
        ContentHandlers::setSoundHandlers(soundHandlers);
    }

    // Also takes streamed sounds as ranges of files, as the sound module
    // does; the range's bytes are read here so tests can compare them.
    void acceptSoundFiles() {
        // Starts from the current handlers and adds one, which keeps the recording handlers in
        // place.
        SoundHandlers handlers = ContentHandlers::soundHandlers();
        handlers.createStreamedFromFileIfMissing = [this](const String& name, const std::string& file, int64_t offset,
                                                          int length) {
            std::lock_guard<std::mutex> lock(mutex_);
            for (const Sound& sound : sounds)
                if (sound.name == name.str()) return true;
            std::vector<uint8_t> bytes(static_cast<size_t>(length));
            std::ifstream in(file, std::ios::binary);
            in.seekg(offset);
            in.read(reinterpret_cast<char*>(bytes.data()), length);
            // A range reaching past the end of the file ends up as an empty sound, which a
            // comparison with the real clip then exposes.
            if (in.gcount() != length) bytes.clear();
            sounds.push_back(Sound{name.str(), bytes, true, true});
            return false;
        };
        ContentHandlers::setSoundHandlers(handlers);
    }

    std::vector<std::unique_ptr<Picture>> pages;
    // Entry i holds the bytes of pages[i].
    std::vector<std::vector<uint8_t>> pageBytes;
    std::vector<std::unique_ptr<Picture>> pictures;
    std::vector<std::string> registered;
    std::vector<std::string> unregistered;
    std::vector<Sound> sounds;
    // Sounds decoded ahead of registration, and the threads that did it.
    std::vector<Sound> prepared;
    std::vector<std::thread::id> preparedOn;

private:
    std::mutex mutex_;
};
