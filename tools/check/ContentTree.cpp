/*
 * Loads the content of a game into one in-memory list and answers lookups by resource name. open()
 * picks a single source, trying in order path itself as a bundle file, bin/res, the loose res
 * folder and the folder itself, and has readBundle() or readFolder() fill files_. Both store names
 * with '/' separators, so lookups work alike for either source. The finders scan files_ in load
 * order and return pointers into it, which hold only until the list changes.
 */
#include "ContentTree.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "resources/BundleIndex.h"
#include "resources/Gzip.h"

namespace fs = std::filesystem;

namespace {

// Binary mode keeps the bytes exact, which the bundle offsets depend on. An empty file succeeds
// with empty text.
bool readWholeFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

// The size test comes first because the unsigned subtraction would wrap for a tail longer than the
// text.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

// Returns false only when the file cannot be read. A bad entry is reported and skipped, and the
// remaining entries still load.
bool ContentTree::readBundle(const std::string& path, const std::string& shownAs, Diagnostics& out) {
    std::string bytes;
    if (!readWholeFile(path, bytes)) {
        out.push_back({Diagnostic::Error, shownAs, 0, "cannot be read"});
        return false;
    }
    // Points into bytes, which must stay unchanged until the loop below has copied each entry out.
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const BundleIndex index = BundleIndex::scanMemory(data, static_cast<int64_t>(bytes.size()));
    if (!index.damage().empty())
        out.push_back(
            {Diagnostic::Error, shownAs, 0, "damaged bundle: " + index.damage() + " (later entries are lost)"});
    for (const BundleRecord& r : index.records()) {
        // The engine's names keep their bytes; a backslash becomes '/' where
        // a name meets the disk.
        std::string name = r.name;
        std::replace(name.begin(), name.end(), '\\', '/');
        // The origin keeps the bundle's own spelling: an entry "levels\a.xml" is stored under
        // "levels/a.xml" but reported with its backslash.
        ContentFile f{name, shownAs + ":" + r.name, {}, true};
        // Must stay ahead of the pointer arithmetic below, since the data of a cut-off entry would
        // be read past the end of the buffer.
        if (!r.headerComplete || !r.dataInFile) {
            out.push_back({Diagnostic::Error, f.origin, 0, "bundle entry is cut off"});
            continue;
        }
        const uint8_t* entry = data + r.dataOffset;
        if (r.compression == 0) {
            f.bytes.assign(reinterpret_cast<const char*>(entry), static_cast<size_t>(r.dataLength));
        } else if (r.compression == 1) {
            std::vector<uint8_t> plain;
            const Gzip::Result result = Gzip::decode(entry, r.dataLength, plain);
            if (result != Gzip::Result::ok) {
                out.push_back({Diagnostic::Error, f.origin, 0,
                               std::string("compressed entry does not unpack: ") + Gzip::describe(result)});
                continue;
            }
            f.bytes.assign(plain.begin(), plain.end());
        } else {
            out.push_back({Diagnostic::Error, f.origin, 0,
                           "unknown compression " + std::to_string(r.compression) + " (the engine cannot read it)"});
            continue;
        }
        files_.push_back(std::move(f));
    }
    // Counts records found, not entries loaded, so a bundle whose entries were all skipped is
    // still present.
    bundlePresent_ = bundlePresent_ || !index.records().empty();
    return true;
}

void ContentTree::readFolder(const std::string& root, const std::string& shownAs) {
    std::vector<fs::path> paths;
    // With an error code the walk ends on a failure instead of throwing, and the paths gathered so
    // far are kept.
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
        if (it->is_regular_file(ec)) paths.push_back(it->path());
    // Directory order is unspecified; sorting makes the first match of findSuffix() and the order
    // of findings repeatable.
    std::sort(paths.begin(), paths.end());
    for (const fs::path& p : paths) {
        ContentFile f;
        f.name = fs::relative(p, root, ec).generic_string();
        f.origin = (fs::path(shownAs) / f.name).generic_string();
        if (!readWholeFile(p, f.bytes)) continue;
        files_.push_back(std::move(f));
    }
}

bool ContentTree::open(const std::string& path, Diagnostics& out) {
    std::error_code ec;
    const fs::path root(path);
    if (fs::is_regular_file(root, ec)) {
        // The shown root carries its own separator, ':' for a bundle or '/' for a folder, because
        // originOf() simply appends the name.
        shownRoot_ = path + ":";
        return readBundle(path, path, out);
    }
    if (!fs::is_directory(root, ec)) {
        out.push_back({Diagnostic::Error, path, 0, "no such game folder or bundle"});
        return false;
    }
    const fs::path bundle = root / "bin" / "res";
    const fs::path loose = root / "res";
    if (fs::is_regular_file(bundle, ec)) {
        shownRoot_ = bundle.generic_string() + ":";
        if (!readBundle(bundle.string(), bundle.generic_string(), out)) return false;
        // Loose files are not found while a bundle exists.
        if (fs::is_directory(loose, ec)) {
            // A separate tree lets the loose files be compared with the bundle without entering
            // files_, where lookups would find them.
            ContentTree hidden;
            hidden.readFolder(loose.string(), loose.generic_string());
            for (const ContentFile& f : hidden.files_) {
                const ContentFile* packed = find(f.name);
                if (!packed)
                    out.push_back({Diagnostic::Warning, f.origin, 0,
                                   "hidden: while bin/res exists the engine reads only the bundle; pack this file "
                                   "into it or remove the bundle"});
                else if (packed->bytes != f.bytes)
                    out.push_back({Diagnostic::Warning, f.origin, 0,
                                   "hidden: differs from the bundle's copy, which is the one the engine reads"});
            }
        }
    } else if (fs::is_directory(loose, ec)) {
        shownRoot_ = loose.generic_string() + "/";
        readFolder(loose.string(), loose.generic_string());
    } else {
        shownRoot_ = root.generic_string() + "/";
        readFolder(root.string(), root.generic_string());
    }
    if (files_.empty()) {
        out.push_back({Diagnostic::Error, path, 0, "holds no content files"});
        return false;
    }
    return true;
}

const ContentFile* ContentTree::find(const std::string& name) const {
    for (const ContentFile& f : files_)
        if (f.name == name) return &f;
    return nullptr;
}

const ContentFile* ContentTree::findSuffix(const std::string& name) const {
    // Every name ends with the empty text, so without this test the first file would be returned.
    if (name.empty()) return nullptr;
    for (const ContentFile& f : files_)
        if (endsWith(f.name, name)) return &f;
    return nullptr;
}
