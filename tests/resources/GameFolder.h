/*
 * Gives each test its own directory tree below /tmp and points the process-wide resource paths at
 * it. The constructor creates the tree and clears the search paths and the shared bundle index;
 * the destructor resets the same state and deletes the files. Because that state is shared, two
 * objects must not be alive at once.
 */
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BundleWriter.h"
#include "resources/BundleIndex.h"
#include "resources/ResourcePaths.h"

// A throw-away game folder: <root>/bin is the program folder, loose
// content goes below <root>/res/. Resource paths point at it while it lives.
class GameFolder {
public:
    GameFolder() {
        // A writable array, because mkdtemp replaces the six X characters in place.
        char pattern[] = "/tmp/tw-res-XXXXXX";
        root_ = mkdtemp(pattern);
        std::filesystem::create_directories(root_ + "/bin");
        ResourcePaths::setExeDirForTesting(String(bin()));
        ResourcePaths::clearSearchPathsForTesting();
        BundleIndexCache::shared().clear();
    }
    ~GameFolder() {
        ResourcePaths::setExeDirForTesting(String());
        ResourcePaths::clearSearchPathsForTesting();
        BundleIndexCache::shared().clear();
        // With an error code remove_all reports failure instead of throwing, which a destructor
        // must not do.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    const std::string& root() const { return root_; }
    std::string bin() const { return root_ + "/bin"; }

    // Writes a file below the root (folders are made as needed).
    void write(const std::string& relative, const std::vector<uint8_t>& bytes) const {
        const std::filesystem::path path = std::filesystem::path(root_) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void write(const std::string& relative, const std::string& text) const {
        write(relative, std::vector<uint8_t>(text.begin(), text.end()));
    }
    void writeBundle(const std::string& name, const BundleTool::BundleWriter& writer) const {
        write("bin/" + name, writer.bytes());
    }

private:
    std::string root_;
};

// Goes by the string's length, so embedded zeros survive.
inline std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
