#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/String.h"

// The record directory of a bundle file: a headerless sequence of
// (nameLength, name, compression, dataLength, data), integers big-endian,
// ended by the end of the file or by an empty name.
//
// Scanning stops early at damage it cannot step over: a negative or
// oversized name length, a record header cut off by the end of the file, or
// a negative data length. A record whose name was read is listed even when
// its header after the name is damaged, so that asking for it is refused
// instead of matching a later record.
struct BundleRecord {
    std::string name;
    bool headerComplete = false;  // compression and dataLength were read
    int32_t compression = 0;
    int32_t dataLength = 0;
    int64_t dataOffset = 0;   // position of the data in the file
    bool dataInFile = false;  // dataLength bytes really follow
};

class BundleIndex {
public:
    // Reads the directory from bytes in memory (the whole bundle).
    static BundleIndex scanMemory(const uint8_t* bytes, int64_t length);
    // Reads the directory from an open file positioned anywhere.
    static BundleIndex scanFile(FILE* file, int64_t fileSize);

    const std::vector<BundleRecord>& records() const { return records_; }
    // The first record whose name ends with the requested name, or -1.
    int findSuffix(const std::string& name) const;
    // Why the scan stopped before the end of the file; empty when it reached
    // the end or an empty name.
    const std::string& damage() const { return damage_; }

private:
    template <typename Source>
    static BundleIndex scan(Source& source);

    std::vector<BundleRecord> records_;
    std::string damage_;
};

// Directories of bundle files already scanned, keyed by path and checked
// against the file's size and modification time, so a bundle is scanned
// once per change instead of on every open. Suffix lookups are remembered
// per requested name.
class BundleIndexCache {
public:
    struct Lookup {
        std::shared_ptr<const BundleIndex> index;
        int record = -1;
    };

    static BundleIndexCache& shared();

    // The directory of the open bundle file (whose identity is diskPath);
    // scans when the file is new or changed. Damage is logged once per scan.
    std::shared_ptr<const BundleIndex> directory(const std::string& diskPath, FILE* file);
    // directory() plus the first record whose name ends with name.
    Lookup find(const std::string& diskPath, FILE* file, const std::string& name);
    void clear();
    // With caching off every call scans the file again (benchmarks compare
    // the two).
    void setEnabled(bool enabled);

private:
    struct Entry {
        int64_t size = -1;
        int64_t mtimeNanos = 0;
        int64_t inode = 0;
        std::shared_ptr<const BundleIndex> index;
        std::shared_ptr<std::unordered_map<std::string, int>> lookups;
    };
    Entry& entryFor(const std::string& diskPath, FILE* file);

    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
    bool enabled_ = true;
};
