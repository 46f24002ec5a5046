#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/String.h"

class Image;

// The fields of one image-atlas entry, as the atlas stores them.
struct AtlasPictureFields {
    int width = 0;  // stored (trimmed) size
    int height = 0;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    bool flag = false;
    int trimLeft = 0, trimRight = 0, trimTop = 0, trimBottom = 0;
    float scale = 1.0f;

    // The picture's size before its transparent margins were cut away.
    int fullWidth() const { return width + trimLeft + trimRight; }
    int fullHeight() const { return height + trimTop + trimBottom; }
};

// Where the resource managers hand finished content. The image store and
// the sound module install these when they start, so this library links
// neither. Unset handlers make the matching content a no-op.
struct ImageHandlers {
    // Creates an image from encoded PNG/DDS bytes and registers it under
    // name, replacing any image of that name.
    std::function<void(const String& name, const uint8_t* bytes, int length)> registerFromBytes;
    // Creates an unnamed, unregistered atlas page from encoded bytes.
    std::function<Image*(const uint8_t* bytes, int length)> createPage;
    // Destroys a page made by createPage.
    std::function<void(Image* page)> destroyPage;
    // Creates a picture sharing the page's texture; registers it under name
    // when name is not empty.
    std::function<Image*(Image* page, const String& name, const AtlasPictureFields& fields)> createAtlasPicture;
    // Removes the registered picture of that name from the image store (which
    // owns and deletes it).
    std::function<void(const String& name)> unregister;
    // Destroys an unnamed atlas picture (the store does not own those).
    std::function<void(Image* picture)> destroyUnregistered;
};

struct SoundHandlers {
    // Creates the sound under name unless the registry already has one of
    // that name, as one step under the sound lock. readBytes is called only
    // when the sound is created and yields the Ogg bytes. Returns true when
    // the sound already existed (nothing was read).
    std::function<bool(const String& name, const std::function<void(const uint8_t*& bytes, int& length)>& readBytes,
                       bool streamed)>
        createIfMissing;
    // Creates a sound unconditionally (the sound atlas); returns its id.
    std::function<int(const String& name, const uint8_t* bytes, int length, bool streamed)> create;
    // As createIfMissing for a streamed sound whose Ogg bytes lie unchanged
    // on disk (length bytes from offset in file): the sound reads them from
    // there as it plays instead of keeping a copy. Optional; without it such
    // sounds go through createIfMissing.
    std::function<bool(const String& name, const std::string& file, int64_t offset, int length)>
        createStreamedFromFileIfMissing;
    // Decode a sound ahead of its registration by one of the above, which
    // then takes the decoded clip; nothing is registered. Optional.
    std::function<void(const String& name, const uint8_t* bytes, int length, bool streamed)> prepare;
    std::function<void(const String& name, const std::string& file, int64_t offset, int length)>
        prepareStreamedFromFile;
};

namespace ContentHandlers {
// Install during start-up, before any manager thread runs; tests may swap
// them between cases.
void setImageHandlers(const ImageHandlers& handlers);
void setSoundHandlers(const SoundHandlers& handlers);
ImageHandlers imageHandlers();
SoundHandlers soundHandlers();
}  // namespace ContentHandlers
