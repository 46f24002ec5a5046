#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Building, listing, checking and unpacking bundle files: a headerless
// sequence of records (nameLength, name, compression, dataLength, data),
// integers as 32-bit big-endian, compression 0 = stored, 1 = one gzip member.
namespace BundleTool {

enum class Storage { stored, gzip };

// One gzip member of the bytes, with a zero time stamp so the output only
// depends on the input.
std::vector<uint8_t> gzipMember(const uint8_t* bytes, size_t length, int level = 9);

// Appends records to a bundle held in memory. addRaw writes whatever it is
// given, so tests can build damaged bundles with the same code.
class BundleWriter {
public:
    void add(const std::string& name, const std::vector<uint8_t>& data, Storage storage);
    void addRaw(const std::string& name, int32_t compression, const std::vector<uint8_t>& stored);
    void addRaw(const std::string& name, int32_t compression, int32_t dataLength, const std::vector<uint8_t>& stored);
    // An empty name: readers stop here.
    void addEnd();
    void appendBytes(const std::vector<uint8_t>& bytes);
    void appendInt(int32_t value);

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    bool writeTo(const std::string& path, std::string& error) const;

private:
    std::vector<uint8_t> bytes_;
};

using Progress = std::function<void(size_t done, size_t total)>;

struct PackOptions {
    // Files whose names end with one of these are stored; all others gzip.
    std::vector<std::string> storedSuffixes;
    bool storeAll = false;
    Progress progress;
};

// Packs every file below folder (recursively, in byte order of the relative
// names, written with '/') into a bundle at outPath.
bool packFolder(const std::string& folder, const std::string& outPath, const PackOptions& options, size_t& entryCount,
                std::string& error);

struct ListedEntry {
    std::string name;
    int32_t compression = 0;
    int32_t storedLength = 0;
};

bool listBundle(const std::string& path, std::vector<ListedEntry>& entries, std::string& error);

// Decodes every entry; returns false with one line per problem.
bool verifyBundle(const std::string& path, std::vector<std::string>& problems, const Progress& progress = {});

// Writes every entry below outDir. Names that are absolute or climb with
// ".." are refused, since a bundle must not write outside outDir.
bool extractBundle(const std::string& path, const std::string& outDir, std::string& error,
                   const Progress& progress = {});

// Whether a stored name is a safe relative path for extraction.
bool isSafeEntryName(const std::string& name);

}  // namespace BundleTool
