// Feeds arbitrary scene files to the engine's own loader: the input is cut at
// zero bytes into the main screen's file, the global templates file and a
// second screen's file, under a fixed start-up file that names both screens.
// The engine then runs frames, input, screen changes and a reload over
// whatever it made of them.

#include <cstdint>
#include <string>
#include <vector>

#include "SceneHarness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return 0;
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            if (parts.size() == 3) break;
            parts.emplace_back();
        } else {
            parts.back().push_back(static_cast<char>(data[i]));
        }
    }
    parts.resize(3);
    MemorySceneContent content;
    content.add("initStart/veskinit.xml",
                "<VESKINIT initial=\"main\"><SCREEN id=\"main\"><LOADPATH dir=\"levels/main/\"/></SCREEN>"
                "<SCREEN id=\"other\" rescale=\"0.5\"><LOADPATH dir=\"levels/other/\"/></SCREEN></VESKINIT>");
    content.add("global/templates.xml", parts[1]);
    content.add("levels/main/screen.xml", parts[0]);
    content.add("levels/other/screen.xml", parts[2]);
    fuzzscene::runScene(content);
    return 0;
}
