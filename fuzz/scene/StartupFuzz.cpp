// Feeds arbitrary start-up files to the scene engine: which screen comes
// first, each screen's folder, coordinate factor and scale. Two small levels
// exist ("main" and "other" under levels/); the engine loads what the file
// names, runs frames and changes screens.

#include <cstdint>
#include <string>

#include "SceneHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16 * 1024) return 0;
    MemorySceneContent content;
    content.add("initStart/veskinit.xml", std::string(reinterpret_cast<const char*>(data), size));
    content.add("levels/main/screen.xml",
                "<VESK><SCREEN id=\"main\"><IMAGE id=\"a\" src=\"pic.png\" x=\"10\" y=\"10\"/>"
                "<BUTTON id=\"b\" src=\"pic.png\" x=\"30\" y=\"30\"/></SCREEN></VESK>");
    content.add("levels/other/screen.xml",
                "<VESK><SCREEN id=\"other\"><TEXT id=\"t\" x=\"5\" y=\"5\" width=\"100\" height=\"20\">hi</TEXT>"
                "</SCREEN></VESK>");
    fuzzscene::runScene(content);
    return 0;
}
