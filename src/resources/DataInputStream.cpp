/*
 * Opens a loose file, a bundle entry or a copy of given bytes, and reads them all through the same
 * calls. A non-null data_ selects memory mode, where position_ is the cursor; otherwise the
 * position of file_ itself is used. The open calls start with close(), because the helpers below
 * overwrite data_ and file_ without freeing them. A bundle entry is located through the shared
 * index cache, read whole, unpacked if compressed, and then adopted as the buffer.
 */
#include "resources/DataInputStream.h"

#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <new>
#include <vector>

#include "platform/Log.h"
#include "resources/BundleIndex.h"
#include "resources/File.h"
#include "resources/Gzip.h"
#include "resources/ResourcePaths.h"

namespace {

// 0x11223344 becomes 0x44332211; the masks keep the two middle bytes from bringing their
// neighbours along.
uint32_t reverseBytes(uint32_t v) { return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24); }

// Regular files only: a folder is not a resource.
FILE* openRegularFile(const std::string& diskPath, int64_t& size) {
    FILE* file = fopen(diskPath.c_str(), "rb");
    if (!file) return nullptr;
    struct stat info {};
    // On POSIX systems fopen with "rb" can succeed on a folder, so the type is checked on the open
    // handle.
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        fclose(file);
        return nullptr;
    }
    size = info.st_size;
    return file;
}

}  // namespace

// True means only that the file is open: length_ may still be 0, and callers treat that as a
// failure and close.
bool DataInputStream::openDiskPath(const std::string& diskPath) {
    int64_t size = 0;
    FILE* file = openRegularFile(diskPath, size);
    if (!file) return false;
    file_ = file;
    path_ = String(diskPath);
    // Files beyond the 32-bit length of a stream are not resources.
    length_ = size > INT_MAX ? 0 : static_cast<int>(size);
    return true;
}

// The first path that opens wins, even if that file is empty; later folders are then not tried.
bool DataInputStream::resolveAndOpen(const char* name) {
    const std::string relative = ResourcePaths::toDiskPath(name ? name : "");
    if (openDiskPath(ResourcePaths::exeDir().str() + "/" + relative)) return true;
    const std::string parent = ResourcePaths::exeParent().str();
    for (const String& entry : ResourcePaths::searchPaths())
        if (openDiskPath(parent + ResourcePaths::toDiskPath(entry.str()) + relative)) return true;
    return false;
}

int DataInputStream::openFile(const char* name) {
    close();
    overrun_ = false;
    bool opened;
    // After an earlier loose open the remembered path is used and name is ignored.
    if (!path_.isEmpty() && !pathIsBundle_) {
        opened = openDiskPath(path_.str());
    } else {
        opened = resolveAndOpen(name);
        pathIsBundle_ = false;
    }
    if (!opened) {
        // Forgetting the path makes the next openFile() search by name instead of retrying a path
        // that failed.
        path_ = String();
        length_ = 0;
        return 0;
    }
    if (length_ == 0) close();  // an empty file counts as not found
    // Has to follow the close() above, which resets the offset to -1.
    if (length_ > 0) rangeOffset_ = 0;
    return length_;
}

// Takes ownership of buffer, which must come from new[] because close() frees it with delete[].
void DataInputStream::adoptBuffer(uint8_t* buffer, int length) {
    data_ = buffer;
    length_ = length;
    position_ = 0;
    swapBytes_ = true;
}

int DataInputStream::openFromBundle(const char* name, const char* bundleName) {
    close();
    overrun_ = false;
    swapBytes_ = false;
    position_ = 0;
    if (!resolveAndOpen(bundleName)) return 0;
    pathIsBundle_ = true;
    if (length_ == 0) {
        close();
        return 0;
    }
    const std::string wanted(name ? name : "");
    BundleIndexCache::Lookup found = BundleIndexCache::shared().find(path_.str(), file_, wanted);
    if (found.record < 0) {
        close();
        return -1;
    }
    // The reference stays valid while found holds the index, even if another thread clears the
    // cache in the meantime.
    const BundleRecord& record = found.index->records()[static_cast<size_t>(found.record)];
    // An empty entry counts as unreadable, as does any compression value other than 0 (stored as
    // is) or 1 (gzip).
    if (!record.headerComplete || record.dataLength <= 0 || (record.compression != 0 && record.compression != 1)) {
        close();
        return -1;
    }
    if (!record.dataInFile) {
        logWarning("resources", "Bundle %s: entry \"%s\" announces %d bytes past the end of the file", path_.c_str(),
                   record.name.c_str(), record.dataLength);
        close();
        return -1;
    }
    // A failed allocation gives null, which readOk turns into a -1 return instead of an exception.
    uint8_t* stored = new (std::nothrow) uint8_t[static_cast<size_t>(record.dataLength)];
    bool readOk =
        stored && fseeko(file_, record.dataOffset, SEEK_SET) == 0 &&
        fread(stored, 1, static_cast<size_t>(record.dataLength), file_) == static_cast<size_t>(record.dataLength);
    fclose(file_);
    file_ = nullptr;
    if (!readOk) {
        delete[] stored;
        close();
        return -1;
    }
    if (record.compression == 0) {
        adoptBuffer(stored, record.dataLength);
        rangeOffset_ = record.dataOffset;
        return length_;
    }
    // The decoded size comes from the ISIZE trailer; decoding never writes
    // past it.
    const int64_t size = Gzip::announcedSize(stored, record.dataLength);
    uint8_t* buffer = size < 0 ? nullptr : new (std::nothrow) uint8_t[size > 0 ? static_cast<size_t>(size) : 1];
    // A negative announced size and a failed allocation both become tooLarge and share the failure
    // path below.
    const Gzip::Result result = size < 0 ? Gzip::Result::tooLarge
                                : buffer ? Gzip::decodeInto(stored, record.dataLength, buffer, size)
                                         : Gzip::Result::tooLarge;
    delete[] stored;
    if (result != Gzip::Result::ok) {
        delete[] buffer;
        logWarning("resources", "Bundle %s: entry \"%s\" is unreadable (%s)", path_.c_str(), record.name.c_str(),
                   Gzip::describe(result));
        close();
        return -1;
    }
    adoptBuffer(buffer, static_cast<int>(size));
    return length_;
}

int DataInputStream::openFromMemory(const uint8_t* bytes, int length) {
    close();
    overrun_ = false;
    // The previous content is already gone here, so bad input leaves the stream closed.
    if (!bytes || length <= 0) return 0;
    uint8_t* buffer = new (std::nothrow) uint8_t[static_cast<size_t>(length)];
    if (!buffer) return 0;
    memcpy(buffer, bytes, static_cast<size_t>(length));
    adoptBuffer(buffer, length);
    return length;
}

Array<String> DataInputStream::listBundle(const char* bundleName) {
    close();
    swapBytes_ = false;
    position_ = 0;
    Array<String> names;
    if (!resolveAndOpen(bundleName)) return names;
    // path_ outlives the close() below, so this flag is what keeps a later openFile() from
    // reopening the bundle as if it were the resource.
    pathIsBundle_ = true;
    if (length_ > 0) {
        auto index = BundleIndexCache::shared().directory(path_.str(), file_);
        for (const BundleRecord& record : index->records()) names.add(String(record.name));
    }
    close();
    return names;
}

Array<String> DataInputStream::listFolder(const String& folder) {
    return File(ResourcePaths::exeParent(), folder).list();
}

// May be called repeatedly. The path, the byte order and the overrun flag survive; the open calls
// reset those they need to.
void DataInputStream::close() {
    delete[] data_;
    data_ = nullptr;
    if (file_) fclose(file_);
    file_ = nullptr;
    length_ = 0;
    position_ = 0;
    rangeOffset_ = -1;
}

bool DataInputStream::fileRange(std::string& file, int64_t& offset) const {
    if (rangeOffset_ < 0 || !isOpen() || path_.isEmpty()) return false;
    file = path_.str();
    offset = rangeOffset_;
    return true;
}

int DataInputStream::remaining() const {
    if (data_) return length_ - position_;
    if (file_) {
        const long at = ftell(file_);
        // An ftell error or a position past the recorded length counts as nothing left.
        return at < 0 || at > length_ ? 0 : length_ - static_cast<int>(at);
    }
    return 0;
}

int DataInputStream::tell() const {
    if (data_) return position_;
    if (file_) return static_cast<int>(ftell(file_));
    return 0;
}

void DataInputStream::read(void* dst, int count) {
    if (count <= 0) return;
    auto* out = static_cast<uint8_t*>(dst);
    int copied = 0;
    if (data_) {
        // With 10 bytes held and the position at 8, a read of 4 copies 2, zeroes the other 2,
        // stops at 10 and sets overrun_.
        copied = count < length_ - position_ ? count : length_ - position_;
        memcpy(out, data_ + position_, static_cast<size_t>(copied));
        position_ += copied;
    } else if (file_) {
        copied = static_cast<int>(fread(out, 1, static_cast<size_t>(count), file_));
    }
    if (copied < count) {
        memset(out + copied, 0, static_cast<size_t>(count - copied));
        overrun_ = true;
    }
}

int32_t DataInputStream::readInt() {
    uint8_t b[4];
    read(b, 4);
    // Bytes 00 00 01 02 in memory mode first give 0x02010000, and the swap turns that into 258.
    // The same bytes in file mode give 258 first and 0x02010000 after a swap.
    uint32_t value = data_ ? (uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0])
                           : (uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]);
    if (swapBytes_) value = reverseBytes(value);
    return static_cast<int32_t>(value);
}

float DataInputStream::readFloat() {
    const uint32_t bits = static_cast<uint32_t>(readInt());
    float value;
    // Copying the bits avoids the undefined behaviour of reading an integer through a float
    // pointer; 0x3f800000 becomes 1.0.
    memcpy(&value, &bits, sizeof value);
    return value;
}

void DataInputStream::skip(int count) {
    if (count <= 0) return;
    if (data_) {
        if (count > length_ - position_) {
            position_ = length_;
            overrun_ = true;
        } else {
            position_ += count;
        }
    } else if (file_) {
        const long at = ftell(file_);
        long target = at + count;
        // fseek can move past the end without failing, so the limit is applied by hand: at 90 of
        // 100, a skip of 20 stops at 100 and sets overrun_.
        if (target > length_) {
            target = length_;
            overrun_ = true;
        }
        fseek(file_, target, SEEK_SET);
    }
}
