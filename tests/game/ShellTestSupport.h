#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "EngineTestServices.h"
#include "GameFolder.h"
#include "PngFile.h"
#include "app/DezozeduVaviva.h"
#include "app/Platform.h"
#include "game/GameEngine.h"
#include "graphics/Image.h"
#include "platform/gfx/GfxDevice.h"
#include "resources/BundleIndex.h"
#include "resources/ResourceManager.h"
#include "resources/ResourcePaths.h"
#include "sound/Sound.h"

// The game's services as the shell tests run them: content handed over and
// vector labels as in the game, on the recording graphics device and without
// sound output. programFolder, when given, is where the content is found.
inline EngineServices shellServices(const std::string& programFolder = std::string()) {
    EngineServices services = EngineServices::game();
    services.graphics = GfxBackend::Recording;
    services.sound = EngineServices::SoundOutput::None;
    services.programFolder = programFolder;
    return services;
}

// The shell's settings for tests: no pause after frames, the quit command
// records its status in exitStatus instead of ending the process.
inline ShellOptions testShellOptions(int& exitStatus) {
    ShellOptions options;
    options.sleep = [](int) {};
    options.exitProcess = [&exitStatus](int status) { exitStatus = status; };
    return options;
}

// A throw-away game folder that also holds the settings file, and writes
// solid pictures.
class ShellGameFolder : public GameFolder {
public:
    ShellGameFolder() { keepSettingsHere(); }

    // A solid picture of the given size.
    void writePicture(const std::string& relative, int width, int height, uint32_t colour) const {
        const std::filesystem::path path = std::filesystem::path(root()) / relative;
        std::filesystem::create_directories(path.parent_path());
        Picture picture(width, height);
        picture.fill(colour, 1.0f);
        ASSERT_TRUE(writePng(path.string(), picture));
    }
};
