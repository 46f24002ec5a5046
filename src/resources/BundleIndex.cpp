/*
 * Reads the record headers of a bundle, stepping over the data between them, and keeps the
 * resulting directories for reuse. One templated scan runs over a memory or a file source, which
 * offer the same read, skip, position and remaining calls. The cache looks a directory up by path,
 * compares size, modification time and inode with the open file, and rescans on a mismatch. It
 * hands out shared pointers, so an index that a caller holds outlives a later rescan or clear().
 */
#include "resources/BundleIndex.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "platform/Log.h"

namespace {

// Each byte is widened to uint32_t first, because shifting a promoted int with its high bit set
// would overflow. Bytes 00 00 01 02 give 258; a first byte of 0x80 or more gives a negative
// number, which scan() tests for.
int32_t bigEndian32(const uint8_t* p) {
    return static_cast<int32_t>(uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]));
}

class MemorySource {
public:
    MemorySource(const uint8_t* bytes, int64_t length) : bytes_(bytes), length_(length) {}
    bool read(void* dst, int64_t count) {
        // Comparing with what is left, instead of adding count to at_, cannot overflow. A refused
        // read leaves the position where it was.
        if (count > length_ - at_) return false;
        if (count > 0) memcpy(dst, bytes_ + at_, static_cast<size_t>(count));
        at_ += count;
        return true;
    }
    // Does no bounds check: scan() calls it only after dataInFile has shown that the bytes are
    // there.
    void skip(int64_t count) { at_ += count; }
    int64_t position() const { return at_; }
    int64_t remaining() const { return length_ - at_; }

private:
    const uint8_t* bytes_;
    int64_t length_;
    int64_t at_ = 0;
};

class FileSource {
public:
    // The file may arrive at any position, while at_ starts at 0; the rewind makes the two agree.
    FileSource(FILE* file, int64_t length) : file_(file), length_(length) { fseeko(file_, 0, SEEK_SET); }
    bool read(void* dst, int64_t count) {
        if (count > length_ - at_) return false;
        if (count > 0 && fread(dst, 1, static_cast<size_t>(count), file_) != static_cast<size_t>(count)) return false;
        at_ += count;
        return true;
    }
    void skip(int64_t count) {
        at_ += count;
        fseeko(file_, at_, SEEK_SET);
    }
    int64_t position() const { return at_; }
    int64_t remaining() const { return length_ - at_; }

private:
    FILE* file_;
    int64_t length_;
    int64_t at_ = 0;
};

}  // namespace

template <typename Source>
BundleIndex BundleIndex::scan(Source& source) {
    BundleIndex index;
    uint8_t word[4];
    while (source.read(word, 4)) {
        const int32_t nameLength = bigEndian32(word);
        if (nameLength == 0) break;
        // Tested before the resize below, so a damaged length cannot ask for a huge string. The
        // reported offset is that of the length word itself, hence the minus 4.
        if (nameLength < 0 || nameLength > source.remaining()) {
            index.damage_ = "name length " + std::to_string(nameLength) + " at offset " +
                            std::to_string(source.position() - 4) + " runs outside the file";
            break;
        }
        BundleRecord record;
        record.name.resize(static_cast<size_t>(nameLength));
        source.read(record.name.data(), nameLength);
        uint8_t header[8];
        record.headerComplete = source.read(header, 8);
        if (record.headerComplete) {
            record.compression = bigEndian32(header);
            record.dataLength = bigEndian32(header + 4);
            record.dataOffset = source.position();
            // For example, a first record with a 5-byte name has its data at 4 + 5 + 8 = 17. In a
            // 100-byte file 83 bytes remain, so a length of 83 is accepted and 84 is not.
            record.dataInFile = record.dataLength >= 0 && record.dataLength <= source.remaining();
        }
        index.records_.push_back(std::move(record));
        // The local record has been moved from, so the checks below use the stored one. The
        // reference holds because nothing more is added in this pass.
        const BundleRecord& last = index.records_.back();
        if (!last.headerComplete) {
            index.damage_ = "record \"" + last.name + "\" is cut off by the end of the file";
            break;
        }
        if (!last.dataInFile) {
            // A data length past the end simply ends the sequence: there is
            // nothing after it to read.
            if (last.dataLength < 0)
                index.damage_ = "record \"" + last.name + "\" has a negative data length";
            else
                index.damage_ = "record \"" + last.name + "\" announces more data than the file holds";
            break;
        }
        source.skip(last.dataLength);
    }
    return index;
}

BundleIndex BundleIndex::scanMemory(const uint8_t* bytes, int64_t length) {
    MemorySource source(bytes, length);
    return scan(source);
}

BundleIndex BundleIndex::scanFile(FILE* file, int64_t fileSize) {
    FileSource source(file, fileSize);
    return scan(source);
}

int BundleIndex::findSuffix(const std::string& name) const {
    for (size_t i = 0; i < records_.size(); ++i) {
        const std::string& stored = records_[i].name;
        // The size test must come first, or the subtraction would wrap around. "a.png" matches
        // "img/a.png" by comparing 5 characters from position 4. An empty name matches the first
        // record.
        if (stored.size() >= name.size() && stored.compare(stored.size() - name.size(), name.size(), name) == 0)
            return static_cast<int>(i);
    }
    return -1;
}

BundleIndexCache& BundleIndexCache::shared() {
    static BundleIndexCache cache;
    return cache;
}

// The caller must hold mutex_, since the returned reference points into entries_. Identity comes
// from the open handle, so it describes the very file that is scanned.
BundleIndexCache::Entry& BundleIndexCache::entryFor(const std::string& diskPath, FILE* file) {
    struct stat info {};
    fstat(fileno(file), &info);
    const int64_t mtime = int64_t(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    Entry& entry = entries_[diskPath];
    if (enabled_ && entry.index && entry.size == info.st_size && entry.mtimeNanos == mtime &&
        entry.inode == int64_t(info.st_ino))
        return entry;
    auto index = std::make_shared<BundleIndex>(BundleIndex::scanFile(file, info.st_size));
    if (!index->damage().empty())
        logWarning("resources", "Bundle %s is damaged: %s; the entries before it stay readable", diskPath.c_str(),
                   index->damage().c_str());
    entry.size = info.st_size;
    entry.mtimeNanos = mtime;
    entry.inode = int64_t(info.st_ino);
    entry.index = std::move(index);
    // Remembered lookups are record numbers in the replaced index, so they have to be dropped
    // together with it.
    entry.lookups = std::make_shared<std::unordered_map<std::string, int>>();
    return entry;
}

std::shared_ptr<const BundleIndex> BundleIndexCache::directory(const std::string& diskPath, FILE* file) {
    std::lock_guard<std::mutex> lock(mutex_);
    return entryFor(diskPath, file).index;
}

BundleIndexCache::Lookup BundleIndexCache::find(const std::string& diskPath, FILE* file, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    Entry& entry = entryFor(diskPath, file);
    Lookup result;
    result.index = entry.index;
    auto known = entry.lookups->find(name);
    if (known != entry.lookups->end()) {
        result.record = known->second;
    } else {
        result.record = entry.index->findSuffix(name);
        // Misses are stored too, as -1, so a repeated request for an absent name does not walk the
        // records again.
        entry.lookups->emplace(name, result.record);
    }
    return result;
}

void BundleIndexCache::setEnabled(bool enabled) {
    std::lock_guard<std::mutex> lock(mutex_);
    enabled_ = enabled;
    entries_.clear();
}

void BundleIndexCache::clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
}
