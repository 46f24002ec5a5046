#pragma once

// A small game folder laid out like the build's game/ folder, for running
// the real program on it: the program copied into bin/, one screen with two
// picture buttons, and a global script. Clicking BUTTON_A appends its
// picture's id to "clicked.txt" in the player's folder; BUTTON_Q sends the
// quit command;
// each sound event appends its name to "sounds.txt" there.

#include <filesystem>
#include <string>
#include <vector>

#include "ChildProgram.h"
#include "GameFolder.h"
#include "graphics/PngEncoder.h"

class SmallGame {
public:
    static constexpr uint32_t kButtonColour = 0x20C040;   // BUTTON_A's picture
    static constexpr int kButtonX = 300, kButtonY = 200;  // its centre, 100 x 60
    static constexpr int kQuitX = 1000, kQuitY = 800;     // BUTTON_Q's centre

    explicit SmallGame(const std::string& program) {
        std::filesystem::copy_file(program, folder.bin() + "/tarrowind");
        std::filesystem::permissions(folder.bin() + "/tarrowind", std::filesystem::perms::owner_all);
        writeBox("res/images/box.png", 100, 60, 0xFF000000u | kButtonColour);
        writeBox("res/images/quit.png", 100, 60, 0xFFC02020u);
        folder.write("res/initStart/veskinit.xml",
                     "<VESKINIT initial=\"SCREEN_T\">\n"
                     "  <SCREEN id=\"SCREEN_T\" rescale=\"1.0\"><LOADPATH dir=\"levels/t/\"/></SCREEN>\n"
                     "</VESKINIT>\n");
        folder.write("res/levels/t/t.xml", screenXml());
        folder.write("res/global/game.lua", globalScript());
        // A window of the design size: captures are in design coordinates.
        folder.write("config/Vantorel/Tarrowind/settings",
                     "WindowX=10\nWindowY=10\ncWindowX=0\ncWindowY=0\ncWindowSizeX=256\ncWindowSizeY=256\n"
                     "ResX=1024\nResY=768\nFullscreen=0\n");
        std::filesystem::create_directories(runtime());
        std::filesystem::permissions(runtime(), std::filesystem::perms::owner_all);
    }

    static std::string globalScript() {
        return "function cacheGlobals() end\n"
               "function update(dt) end\n"
               "function getGameText(key, count) return key end\n"
               "function soundEvent(name, count, pan)\n"
               "  local file = io.open('sounds.txt', 'a')\n"
               "  file:write(name, '\\n')\n"
               "  file:close()\n"
               "end\n"
               "function loadGame() end\n"
               // A release runs the function for every component from
               // the one under the mouse up to the screen, once for the
               // picture and once more for the button itself; acting on
               // the picture's id acts once a click.
               "function onButton(id)\n"
               "  if id == 'BUTTON_A_IMAGE' then\n"
               "    local file = io.open('clicked.txt', 'a')\n"
               "    file:write(id, '\\n')\n"
               "    file:close()\n"
               "  elseif id == 'BUTTON_Q_IMAGE' then\n"
               "    action('ACTION_QUIT')\n"
               "  end\n"
               "end\n";
    }

    static std::string screenXml() {
        return "<VESK>\n"
               "  <SCREEN id=\"SCREEN_T\" handle=\"TL\">\n"
               "    <BUTTON id=\"BUTTON_A\" x=\"300\" y=\"200\" mouseReleasedLuaFunction=\"onButton\">\n"
               "      <IMAGE id=\"BUTTON_A_IMAGE\" src=\"box.png\"/>\n"
               "    </BUTTON>\n"
               "    <BUTTON id=\"BUTTON_Q\" x=\"1000\" y=\"800\" mouseReleasedLuaFunction=\"onButton\">\n"
               "      <IMAGE id=\"BUTTON_Q_IMAGE\" src=\"quit.png\"/>\n"
               "    </BUTTON>\n"
               "  </SCREEN>\n"
               "</VESK>\n";
    }

    std::string program() const { return folder.bin() + "/tarrowind"; }
    std::string config() const { return folder.root() + "/config"; }
    std::string runtime() const { return folder.root() + "/runtime"; }
    std::string playerFolder() const { return config() + "/Vantorel/Tarrowind"; }
    std::string debugLog() const { return playerFolder() + "/debug.log"; }
    std::string path(const std::string& relative) const { return folder.root() + "/" + relative; }

    // The offscreen environment, the splash passed quickly, plus `extra`.
    std::vector<std::string> environment(const std::vector<std::string>& extra = {}) const {
        std::vector<std::string> env = {"SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy",
                                        "XDG_CONFIG_HOME=" + config(), "XDG_RUNTIME_DIR=" + runtime(),
                                        "TARROWIND_FAST_SPLASH=1"};
        env.insert(env.end(), extra.begin(), extra.end());
        return env;
    }

    // Runs the program to its end; answers its exit status (see waitForChild).
    int run(const std::vector<std::string>& extraEnvironment, const std::vector<std::string>& arguments = {},
            int seconds = 90) {
        const ChildProgram child =
            startChildProgram(program(), arguments, environment(extraEnvironment), path("output.txt"));
        return waitForChild(child, seconds);
    }
    std::string output() const { return readWholeFile(folder.root() + "/output.txt"); }

    GameFolder folder;

private:
    void writeBox(const std::string& relative, int width, int height, uint32_t argb) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width * height), argb);
        folder.write(relative, encodePng(pixels.data(), width, height));
    }
};
