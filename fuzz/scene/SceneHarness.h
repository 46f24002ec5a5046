#pragma once

// The scene engine as the fuzz targets drive it: the recording graphics
// device, a few pictures in the image cache, content held in memory, and a
// short run of frames, input and screen changes over whatever was loaded.

#include <memory>
#include <string>

#include "app/services/EngineServices.h"
#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/PngEncoder.h"
#include "platform/gfx/GfxRecordingDevice.h"
#include "platform/Log.h"
#include "vesk/SceneContent.h"
#include "vesk/VeskEngine.h"

namespace fuzzscene {

inline Graphics& graphics() {
    static Graphics* g = [] {
        setLogEchoToStderr(false);
        resetEngineServices();
        installEngineServices(EngineServices());
        auto* made = new Graphics();
        for (const char* name : {"pic.png", "over.png", "down.png"}) {
            const std::vector<uint32_t> pixels(16 * 8, 0xFF808080u);
            const std::vector<uint8_t> png = encodePng(pixels.data(), 16, 8);
            Image::fromBytes(name, png.data(), png.size(), true);
        }
        return made;
    }();
    return *g;
}

inline MouseEvent mouse(int kind, int x, int y) {
    MouseEvent e;
    e.kind = kind;
    e.x = x;
    e.y = y;
    e.button = 1;
    return e;
}

// Starts an engine over content, runs frames with a click and a drag in
// them, changes to every screen the start-up file names, reloads, and ends.
inline void runScene(MemorySceneContent& content) {
    Graphics& g = graphics();
    VeskEngineOptions options;
    options.content = &content;
    options.setWindowTitle = [](const char*) {};
    options.copyToClipboard = [](const char*) {};
    auto engine = std::make_unique<VeskEngine>(options);
    auto frames = [&](int count) {
        for (int i = 0; i < count; ++i) {
            engine->update(0.05f);
            engine->paint(g, true);
            Graphics::flush();
            // The recording device keeps every draw call it sees; a fuzzer
            // runs millions of frames, so each frame's records are dropped.
            if (auto* recorder = dynamic_cast<GfxRecordingDevice*>(Graphics::device())) recorder->clearRecords();
        }
    };
    frames(3);
    engine->mouseMoved(mouse(MouseMovedKind, 40, 40));
    engine->mousePressed(mouse(MousePressedKind, 40, 40));
    engine->mouseDragged(mouse(MouseDraggedKind, 90, 60));
    engine->mouseReleased(mouse(MouseReleasedKind, 90, 60));
    engine->keyPressed(30);
    frames(3);
    engine->changeScreen("other");
    frames(30);
    engine->changeScreen("main");
    frames(30);
    engine->reloadAll();
    frames(2);
    engine.reset();
}

}  // namespace fuzzscene
