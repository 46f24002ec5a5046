#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "resources/BundleIndex.h"
#include "resources/ResourcePaths.h"

// A throw-away game folder for tests and benchmarks: <root>/bin is the
// program's folder (bundles go there), loose content lives below
// <root>/res/. The resource paths point at it while it lives, starting from
// empty search paths and an empty bundle index cache.
class GameFolder {
public:
    GameFolder() {
        char pattern[] = "/tmp/tw-game-XXXXXX";
        root_ = mkdtemp(pattern);
        std::filesystem::create_directories(bin());
        pointResourcesAt(bin());
    }
    ~GameFolder() {
        pointResourcesAt(std::string());
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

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
    // A bundle beside the program: anything with the bundle bytes().
    template <class BundleWriter>
    void writeBundle(const std::string& name, const BundleWriter& writer) const {
        write("bin/" + name, writer.bytes());
    }
    // The settings file goes below the root too.
    void keepSettingsHere() const { setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1); }

private:
    static void pointResourcesAt(const std::string& bin) {
        ResourcePaths::setExeDirForTesting(String(bin));
        ResourcePaths::clearSearchPathsForTesting();
        BundleIndexCache::shared().clear();
    }

    std::string root_;
};

inline std::vector<uint8_t> bytesOf(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }
