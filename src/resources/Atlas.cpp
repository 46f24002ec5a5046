/*
 * Unpacks picture and sound atlases held in memory and hands their contents to the registered
 * content handlers. Each loader first has the whole atlas parsed into names, fields and byte
 * ranges, and calls a handler only if that parse succeeds, so a malformed atlas creates nothing.
 * The parsers take every value through a bounds-checked reader and check each count against the
 * bytes left before looping. Byte ranges are offsets into the stream's buffer, so the loaders
 * close the stream only after the last range has been copied.
 */
#include "resources/Atlas.h"

#include <cstring>

#include "platform/Log.h"
#include "resources/ResourceManager.h"

namespace {

// Big-endian reader over a buffer that refuses to move past its end.
class Reader {
public:
    Reader(const uint8_t* data, int length) : data_(data), length_(length) {}

    bool skip(int count) {
        // Comparing with what remains, rather than adding count to the position, cannot overflow
        // for a huge count. A refused read leaves the position where it was, so error offsets
        // point at the start of the value that failed.
        if (count < 0 || count > remaining()) return fail();
        at_ += count;
        return true;
    }
    bool readInt(int32_t& value) {
        if (remaining() < 4) return fail();
        const uint8_t* p = data_ + at_;
        // The bytes are widened to unsigned before shifting, since moving a high byte into the
        // sign bit of an int is not portable. Bytes 00 00 01 02 give 258.
        value = static_cast<int32_t>(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]);
        at_ += 4;
        return true;
    }
    bool readFloat(float& value) {
        int32_t bits;
        if (!readInt(bits)) return false;
        // The float arrives as the same four big-endian bytes as an integer, and memcpy
        // reinterprets the bits without breaking aliasing rules.
        memcpy(&value, &bits, sizeof value);
        return true;
    }
    // Records where the bytes lie without copying them, so a span has meaning only together with
    // the buffer being read. A zero length is accepted.
    bool readSpan(int count, Atlas::ByteSpan& span) {
        if (count < 0 || count > remaining()) return fail();
        span.offset = at_;
        span.length = count;
        at_ += count;
        return true;
    }
    bool readName(int count, std::string& name) {
        // A zero or negative length takes no bytes and leaves the name as it was, which is empty
        // for the fresh entries the parsers pass in.
        if (count <= 0) return true;  // no name
        if (count > remaining()) return fail();
        name.assign(reinterpret_cast<const char*>(data_ + at_), static_cast<size_t>(count));
        at_ += count;
        return true;
    }
    int remaining() const { return length_ - at_; }
    int position() const { return at_; }

private:
    bool fail() { return false; }
    const uint8_t* data_;
    int length_;
    int at_ = 0;
};

// The smallest size of one record, with empty names and data. A page has its length field, a sound
// has two length fields, and an image entry has fourteen 4-byte values, 56 bytes in all.
constexpr int minimumPageBytes = 4;
constexpr int minimumEntryBytes = 4 + 4 + 8 + 16 + 4 + 16 + 4;
constexpr int minimumSoundBytes = 8;

std::string at(const Reader& reader) { return " at offset " + std::to_string(reader.position()); }

}  // namespace

namespace Atlas {

bool parseImageAtlas(const uint8_t* data, int length, ImageLayout& layout, std::string& error) {
    layout = ImageLayout();
    Reader in(data, length);
    int32_t pageCount = 0;
    if (!in.skip(imageMagicLength) || !in.readInt(pageCount)) {
        error = "too short for a header";
        return false;
    }
    // Dividing the bytes left gives the most records that could follow: with 40 bytes left, more
    // than 10 pages is refused. This stops a damaged count from driving a long loop.
    if (pageCount < 0 || pageCount > in.remaining() / minimumPageBytes) {
        error = "page count " + std::to_string(pageCount) + " does not fit the atlas";
        return false;
    }
    for (int32_t i = 0; i < pageCount; ++i) {
        int32_t pageLength = 0;
        ByteSpan page;
        if (!in.readInt(pageLength) || !in.readSpan(pageLength, page)) {
            error = "page " + std::to_string(i) + " of length " + std::to_string(pageLength) + " runs past the end" +
                    at(in);
            return false;
        }
        layout.pages.push_back(page);
    }
    int32_t entryCount = 0;
    if (!in.readInt(entryCount)) {
        error = "entry count missing" + at(in);
        return false;
    }
    if (entryCount < 0 || entryCount > in.remaining() / minimumEntryBytes) {
        error = "entry count " + std::to_string(entryCount) + " does not fit the atlas";
        return false;
    }
    // Reserving is reasonable here because the check above ties the count to the atlas's real
    // size.
    layout.entries.reserve(static_cast<size_t>(entryCount));
    for (int32_t i = 0; i < entryCount; ++i) {
        ImageEntry entry;
        AtlasPictureFields& f = entry.fields;
        int32_t nameLength = 0, flag = 0;
        // The order of these reads is the file format itself; && stops at the first failure, so
        // later fields are never read from the wrong place.
        bool ok = in.readInt(nameLength) && in.readName(nameLength, entry.name) && in.readInt(entry.pageIndex) &&
                  in.readInt(f.width) && in.readInt(f.height) && in.readFloat(f.u0) && in.readFloat(f.v0) &&
                  in.readFloat(f.u1) && in.readFloat(f.v1) && in.readInt(flag) && in.readInt(f.trimLeft) &&
                  in.readInt(f.trimRight) && in.readInt(f.trimTop) && in.readInt(f.trimBottom) && in.readFloat(f.scale);
        if (!ok) {
            error = "entry " + std::to_string(i) + " runs past the end" + at(in);
            return false;
        }
        // loadImageAtlas indexes its page list with this number unchecked, so the range has to be
        // enforced here. It also means an atlas without pages cannot have entries.
        if (entry.pageIndex < 0 || entry.pageIndex >= pageCount) {
            error = "entry " + std::to_string(i) + " (\"" + entry.name + "\") names page " +
                    std::to_string(entry.pageIndex) + " of " + std::to_string(pageCount);
            return false;
        }
        f.flag = flag > 0;
        layout.entries.push_back(std::move(entry));
    }
    return true;
}

bool parseSoundAtlas(const uint8_t* data, int length, std::vector<SoundEntry>& sounds, std::string& error) {
    sounds.clear();
    Reader in(data, length);
    int32_t soundCount = 0;
    if (!in.skip(soundMagicLength) || !in.readInt(soundCount)) {
        error = "too short for a header";
        return false;
    }
    if (soundCount < 0 || soundCount > in.remaining() / minimumSoundBytes) {
        error = "sound count " + std::to_string(soundCount) + " does not fit the atlas";
        return false;
    }
    for (int32_t i = 0; i < soundCount; ++i) {
        SoundEntry sound;
        int32_t nameLength = 0, dataLength = 0;
        if (!in.readInt(nameLength) || !in.readName(nameLength, sound.name) || !in.readInt(dataLength) ||
            !in.readSpan(dataLength, sound.data)) {
            error = "sound " + std::to_string(i) + " runs past the end" + at(in);
            // Sounds parsed before the failure are dropped, so the caller gets either the full
            // list or an empty one.
            sounds.clear();
            return false;
        }
        sounds.push_back(std::move(sound));
    }
    return true;
}

}  // namespace Atlas

void ResourceManager::loadImageAtlas(const String& atlasName, DataInputStream* stream, float* progress) {
    Atlas::ImageLayout layout;
    std::string error;
    const uint8_t* data = stream->getData();
    if (!data || !Atlas::parseImageAtlas(data, stream->size(), layout, error)) {
        logWarning("resources", "Image atlas %s refused (%s); nothing loaded from it", atlasName.c_str(),
                   error.c_str());
        stream->close();
        return;
    }
    const ImageHandlers images = ContentHandlers::imageHandlers();
    std::vector<Image*> pages;
    pages.reserve(layout.pages.size());
    // Pages and entries each account for half of the progress: with 4 pages, each adds 0.125. An
    // empty list gets a zero step to avoid dividing by zero.
    const float pageStep = layout.pages.empty() ? 0.0f : 0.5f / static_cast<float>(layout.pages.size());
    for (const Atlas::ByteSpan& span : layout.pages) {
        // The page is decoded from a copy so the decoder never sees bytes
        // beyond the page.
        std::vector<uint8_t> bytes(data + span.offset, data + span.offset + span.length);
        Image* page = images.createPage ? images.createPage(bytes.data(), span.length) : nullptr;
        // A page that could not be created is still stored as null, so that later pages keep the
        // positions the entries refer to. createAtlasPicture then receives null for entries on
        // that page.
        pages.push_back(page);
        if (page) atlasPages_.add(page);
        if (progress) *progress += pageStep;
    }
    const float entryStep = layout.entries.empty() ? 0.0f : 0.5f / static_cast<float>(layout.entries.size());
    for (const Atlas::ImageEntry& entry : layout.entries) {
        const String name(entry.name);
        Image* picture =
            images.createAtlasPicture
                ? images.createAtlasPicture(pages[static_cast<size_t>(entry.pageIndex)], name, entry.fields)
                : nullptr;
        if (picture) atlasImages_.add(AtlasPicture{picture, name});
        if (progress) *progress += entryStep;
    }
    stream->close();
}

void ResourceManager::loadSoundAtlas(const String& atlasName, DataInputStream* stream, float* /*progress*/) {
    std::vector<Atlas::SoundEntry> sounds;
    std::string error;
    const uint8_t* data = stream->getData();
    if (!data || !Atlas::parseSoundAtlas(data, stream->size(), sounds, error)) {
        logWarning("resources", "Sound atlas %s refused (%s); nothing loaded from it", atlasName.c_str(),
                   error.c_str());
        stream->close();
        return;
    }
    const SoundHandlers handlers = ContentHandlers::soundHandlers();
    for (const Atlas::SoundEntry& sound : sounds) {
        // This copy lives for one pass of the loop, so the handler cannot keep the pointer after
        // it returns.
        std::vector<uint8_t> bytes(data + sound.data.offset, data + sound.data.offset + sound.data.length);
        if (handlers.create) handlers.create(String(sound.name), bytes.data(), sound.data.length, false);
    }
    stream->close();
}
