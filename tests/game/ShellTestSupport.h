#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "PngFile.h"
#include "app/DezozeduVaviva.h"
#include "app/Platform.h"
#include "game/GameEngine.h"
#include "graphics/Image.h"
#include "platform/gfx/GfxDevice.h"
#include "resources/BundleIndex.h"
#include "resources/ContentWiring.h"
#include "resources/ResourceManager.h"
#include "resources/ResourcePaths.h"
#include "sound/Sound.h"

// A throw-away game folder: <root>/bin is the program's folder, loose
// content lives below <root>/res/. The settings file goes to <root>/config.
class ShellGameFolder {
public:
    ShellGameFolder() {
        char pattern[] = "/tmp/tw-shell-XXXXXX";
        root_ = mkdtemp(pattern);
        std::filesystem::create_directories(root_ + "/bin");
        std::filesystem::create_directories(root_ + "/res");
        setenv("XDG_CONFIG_HOME", (root_ + "/config").c_str(), 1);
        ResourcePaths::setExeDirForTesting(String(root_ + "/bin"));
        ResourcePaths::clearSearchPathsForTesting();
        BundleIndexCache::shared().clear();
    }
    ~ShellGameFolder() {
        ResourcePaths::setExeDirForTesting(String());
        ResourcePaths::clearSearchPathsForTesting();
        BundleIndexCache::shared().clear();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    const std::string& root() const { return root_; }

    void writeText(const std::string& relative, const std::string& text) const {
        const std::filesystem::path path = std::filesystem::path(root_) / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    // A solid picture of the given size.
    void writePicture(const std::string& relative, int width, int height, uint32_t colour) const {
        const std::filesystem::path path = std::filesystem::path(root_) / relative;
        std::filesystem::create_directories(path.parent_path());
        Picture picture(width, height);
        picture.fill(colour, 1.0f);
        ASSERT_TRUE(writePng(path.string(), picture));
    }

private:
    std::string root_;
};

// Process-wide state the shell touches, reset around each test: the
// platform, the recording graphics device, the resource managers, the image
// cache, the key queue and the sound module (without a device).
class ShellEnvironment {
public:
    ShellEnvironment() {
        resetPlatformState();
        selectGfxBackend(GfxBackend::Recording);
        DezozeduVaviva::clearKeys();
        initSoundWithMixer(nullptr);
    }
    ~ShellEnvironment() {
        ResourceManager::destroyInstances();
        removeContentHandlers();
        ImageCache::clear();
        shutdownSound();
        DezozeduVaviva::clearKeys();
        resetPlatformState();
    }
};
