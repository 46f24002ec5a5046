/*
 * Builds bundles in memory and reads them back to list, check or unpack them. Packing sorts the
 * files of a folder by relative name and appends one record for each to a BundleWriter, whose
 * buffer reaches the disk only in writeTo. The reading functions load the whole bundle through
 * openBundle and walk the records BundleIndex found; checking and unpacking also pass each record
 * through decodeRecord. Damage noted by the index does not stop openBundle, so each reader asks
 * for it separately.
 */
#include "BundleWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "resources/BundleIndex.h"
#include "resources/Gzip.h"

namespace fs = std::filesystem;

namespace BundleTool {

namespace {

bool readFile(const fs::path& path, std::vector<uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The size test keeps the subtraction from wrapping below zero. The match is case-sensitive, and
// an empty suffix matches any name.
bool endsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Records locate their data by offset into bytes, so the two members must stay together and bytes
// must not change while the index is in use.
struct OpenBundle {
    std::vector<uint8_t> bytes;
    BundleIndex index;
};

// Returns true even for a damaged bundle; error is set only when the file cannot be read. Callers
// must look at index.damage() themselves.
bool openBundle(const std::string& path, OpenBundle& bundle, std::string& error) {
    if (!readFile(path, bundle.bytes)) {
        error = "cannot read " + path;
        return false;
    }
    bundle.index = BundleIndex::scanMemory(bundle.bytes.data(), static_cast<int64_t>(bundle.bytes.size()));
    return true;
}

// Decodes one record; returns an empty text on success, else the problem.
std::string decodeRecord(const OpenBundle& bundle, const BundleRecord& record, std::vector<uint8_t>& out) {
    // These tests must come before the pointer is formed: they ensure that the header was
    // complete, that the data lies inside the loaded bytes and that the length is positive.
    if (!record.headerComplete) return "record header cut off";
    if (!record.dataInFile) return "data runs past the end of the file";
    // An empty file packed with gzip passes, since the gzip header and trailer alone take 18
    // bytes; one that was stored has length 0 and is reported here.
    if (record.dataLength <= 0) return "empty data";
    const uint8_t* stored = bundle.bytes.data() + record.dataOffset;
    if (record.compression == 0) {
        out.assign(stored, stored + record.dataLength);
        return std::string();
    }
    if (record.compression != 1) return "unknown compression " + std::to_string(record.compression);
    const Gzip::Result result = Gzip::decode(stored, record.dataLength, out);
    return result == Gzip::Result::ok ? std::string() : Gzip::describe(result);
}

}  // namespace

// Compresses the whole input with a single deflate call, which works because the output buffer is
// sized for the worst case beforehand.
std::vector<uint8_t> gzipMember(const uint8_t* bytes, size_t length, int level) {
    z_stream z{};
    // 16 + window bits: gzip wrapper; zlib writes a zero time stamp.
    deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound depends on the level and wrapper chosen, so it has to follow deflateInit2.
    std::vector<uint8_t> out(deflateBound(&z, static_cast<uLong>(length)) + 32);
    z.next_in = const_cast<Bytef*>(bytes);
    z.avail_in = static_cast<uInt>(length);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    // Cuts the buffer from its worst-case size to the bytes really produced; this size becomes the
    // record's dataLength.
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Highest byte first, whatever the byte order of the machine: 258 is appended as 00 00 01 02.
// Going through unsigned gives negative values their two's complement bytes.
void BundleWriter::appendInt(int32_t value) {
    const uint32_t v = static_cast<uint32_t>(value);
    bytes_.push_back(static_cast<uint8_t>(v >> 24));
    bytes_.push_back(static_cast<uint8_t>(v >> 16));
    bytes_.push_back(static_cast<uint8_t>(v >> 8));
    bytes_.push_back(static_cast<uint8_t>(v));
}

// Adds no length of its own. The argument must not be this writer's own buffer, as a vector cannot
// insert a range of itself.
void BundleWriter::appendBytes(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
}

// dataLength is written as given and not compared with stored.size(); a reader relies on it to
// find the next record. A name of 5 characters with 3 data bytes takes 4 + 5 + 4 + 4 + 3 = 20
// bytes.
void BundleWriter::addRaw(const std::string& name, int32_t compression, int32_t dataLength,
                          const std::vector<uint8_t>& stored) {
    appendInt(static_cast<int32_t>(name.size()));
    bytes_.insert(bytes_.end(), name.begin(), name.end());
    appendInt(compression);
    appendInt(dataLength);
    appendBytes(stored);
}

void BundleWriter::addRaw(const std::string& name, int32_t compression, const std::vector<uint8_t>& stored) {
    addRaw(name, compression, static_cast<int32_t>(stored.size()), stored);
}

// For gzip the recorded length is the compressed one; the record has no field for the original
// size.
void BundleWriter::add(const std::string& name, const std::vector<uint8_t>& data, Storage storage) {
    if (storage == Storage::gzip)
        addRaw(name, 1, gzipMember(data.data(), data.size()));
    else
        addRaw(name, 0, data);
}

// Just the zero nameLength, with no compression or length fields after it. packFolder does not
// call this, so its bundles simply end after the last record.
void BundleWriter::addEnd() { appendInt(0); }

bool BundleWriter::writeTo(const std::string& path, std::string& error) const {
    // Written beside the target and renamed, so readers never see half a file.
    const std::string temp = path + ".partial";
    {
        // The inner block destroys the stream before the rename, so buffered bytes are flushed and
        // the file is closed by then.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) {
            error = "cannot write " + temp;
            return false;
        }
        out.write(reinterpret_cast<const char*>(bytes_.data()), static_cast<std::streamsize>(bytes_.size()));
        if (!out) {
            error = "write failed for " + temp;
            return false;
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        // The message is built before the temporary file is removed, because remove overwrites ec.
        error = "cannot rename " + temp + " to " + path + ": " + ec.message();
        fs::remove(temp, ec);
        return false;
    }
    return true;
}

// The finished bundle is held in memory until the last file has been added, so a file that cannot
// be read leaves an existing bundle at outPath unchanged.
bool packFolder(const std::string& folder, const std::string& outPath, const PackOptions& options, size_t& entryCount,
                std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        error = folder + " is not a folder";
        return false;
    }
    std::vector<std::string> names;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        // Only regular files get a record, so empty folders leave no trace in the bundle.
        if (it->is_regular_file(ec)) names.push_back(fs::relative(it->path(), folder, ec).generic_string());
    }
    if (ec) {
        error = "cannot walk " + folder + ": " + ec.message();
        return false;
    }
    // Directory walks give no fixed order; sorting makes equal folders produce equal bundles.
    std::sort(names.begin(), names.end());
    BundleWriter writer;
    size_t done = 0;
    for (const std::string& name : names) {
        std::vector<uint8_t> data;
        if (!readFile(fs::path(folder) / name, data)) {
            error = "cannot read " + name;
            return false;
        }
        // dataLength is a signed 32-bit field, so the size is checked before addRaw narrows it.
        if (data.size() > 0x7fffffff) {
            error = name + " is too large for a bundle entry";
            return false;
        }
        // storeAll starts this as true, and a suffix can only turn it on, not off.
        bool stored = options.storeAll;
        for (const std::string& suffix : options.storedSuffixes) stored = stored || endsWith(name, suffix);
        // A stored empty file would have dataLength 0, which readers treat
        // as unreadable; it is packed all the same so listings stay complete.
        writer.add(name, data, stored ? Storage::stored : Storage::gzip);
        if (options.progress) options.progress(++done, names.size());
    }
    entryCount = names.size();
    return writer.writeTo(outPath, error);
}

// Appends to entries without clearing it and decodes no data. With a damaged bundle the records
// found are still delivered, although the result is false.
bool listBundle(const std::string& path, std::vector<ListedEntry>& entries, std::string& error) {
    OpenBundle bundle;
    if (!openBundle(path, bundle, error)) return false;
    for (const BundleRecord& record : bundle.index.records())
        entries.push_back(ListedEntry{record.name, record.compression, record.dataLength});
    if (!bundle.index.damage().empty()) {
        error = bundle.index.damage();
        return false;
    }
    return true;
}

// Carries on after a bad record, so one run gathers the problems of the whole bundle. problems
// must be empty on entry, because the result is whether it is empty at the end.
bool verifyBundle(const std::string& path, std::vector<std::string>& problems, const Progress& progress) {
    OpenBundle bundle;
    std::string error;
    if (!openBundle(path, bundle, error)) {
        problems.push_back(error);
        return false;
    }
    if (!bundle.index.damage().empty()) problems.push_back(bundle.index.damage());
    const auto& records = bundle.index.records();
    for (size_t i = 0; i < records.size(); ++i) {
        std::vector<uint8_t> data;
        const std::string problem = decodeRecord(bundle, records[i], data);
        if (!problem.empty()) problems.push_back("\"" + records[i].name + "\": " + problem);
        if (progress) progress(i + 1, records.size());
    }
    return problems.empty();
}

// Splits the name at both kinds of slash, since extractBundle turns backslashes into slashes, and
// refuses a part that is exactly two dots: "a/../b" fails, "a..b/c" passes. A colon in second
// place is refused as a drive letter.
bool isSafeEntryName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    if (name.find('\0') != std::string::npos) return false;
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        if (name.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        // When no slash is left, end is the name's size, so start moves one past it and the loop
        // stops.
        start = end + 1;
    }
    return true;
}

// Stops at the first bad record, leaving the files already written in place. If two records share
// a name, the later one overwrites the earlier.
bool extractBundle(const std::string& path, const std::string& outDir, std::string& error, const Progress& progress) {
    OpenBundle bundle;
    if (!openBundle(path, bundle, error)) return false;
    const auto& records = bundle.index.records();
    for (size_t i = 0; i < records.size(); ++i) {
        const BundleRecord& record = records[i];
        // Comes before decoding and before any path is built, so a refused name creates neither
        // folder nor file.
        if (!isSafeEntryName(record.name)) {
            error = "refusing entry name \"" + record.name + "\": it would write outside " + outDir;
            return false;
        }
        std::vector<uint8_t> data;
        const std::string problem = decodeRecord(bundle, record, data);
        if (!problem.empty()) {
            error = "\"" + record.name + "\": " + problem;
            return false;
        }
        std::string relative = record.name;
        std::replace(relative.begin(), relative.end(), '\\', '/');
        const fs::path target = fs::path(outDir) / relative;
        std::error_code ec;
        // ec is not examined: if the folder could not be made, opening the file fails and the
        // stream test below reports it.
        fs::create_directories(target.parent_path(), ec);
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
        if (!out) {
            error = "cannot write " + target.string();
            return false;
        }
        if (progress) progress(i + 1, records.size());
    }
    // Asked last, so the entries found in a damaged bundle are unpacked before the failure is
    // returned.
    if (!bundle.index.damage().empty()) {
        error = bundle.index.damage();
        return false;
    }
    return true;
}

}  // namespace BundleTool
