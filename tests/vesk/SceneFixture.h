#pragma once

// A scene engine over content held in memory, drawing to the recording
// graphics device. Content files are listed in the order they are added, and
// every read is remembered, so tests can see the order in which scripts and
// scene files are taken.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "graphics/PngEncoder.h"
#include "platform/Display.h"
#include "platform/gfx/GfxRecordingDevice.h"
#include "script/LuaVM.h"
#include "vesk/SceneContent.h"
#include "vesk/VeskComponent.h"
#include "vesk/VeskEngine.h"
#include "vesk/VeskScreen.h"

class MemoryContent : public MemorySceneContent {
public:
    Array<String> listFolders(const String& prefix) override {
        Array<String> out;
        if (prefix.str() == "images")
            for (const std::string& f : imageFolders) out.add(String(f));
        return out;
    }
    void addFolder(const String& folder) override { addedFolders.push_back(folder.str()); }
    char* readBuffer(const String& name) override {
        char* copy = MemorySceneContent::readBuffer(name);
        if (copy) reads.push_back(name.str());
        return copy;
    }
    // A level with one screen "main" holding `body` (after `objects`, which
    // stand outside the screen), shown first.
    void addMainScreen(const std::string& body, const std::string& objects = std::string()) {
        add("levels/main/screen.xml", "<VESK>" + objects + "<SCREEN id=\"main\">" + body + "</SCREEN></VESK>");
        add("initStart/veskinit.xml",
            "<INIT initial=\"main\"><SCREENDEF id=\"main\"><LOADPATH dir=\"levels/main/\"/></SCREENDEF></INIT>");
    }

    // Reads of names that begin with prefix, in order.
    std::vector<std::string> readsUnder(const std::string& prefix) const {
        std::vector<std::string> out;
        for (const auto& r : reads)
            if (r.rfind(prefix, 0) == 0) out.push_back(r);
        return out;
    }

    std::vector<std::string> reads;
    std::vector<std::string> addedFolders;
    std::vector<std::string> imageFolders;  // full paths, as the resource manager gives them
};

// A scene engine over `content` that leaves the window title alone.
inline std::unique_ptr<VeskEngine> makeTestEngine(SceneContent& content, VeskListener* listener = nullptr) {
    VeskEngineOptions options;
    options.content = &content;
    options.listener = listener;
    options.setWindowTitle = [](const char*) {};
    return std::make_unique<VeskEngine>(options);
}

// Paints one frame of the engine on g over the background colour, writes it
// (opaque) to png and returns its pixels; empty when it could not be read.
inline std::vector<uint32_t> paintFrameToPng(VeskEngine& engine, Graphics& g, uint32_t background, const char* png) {
    std::vector<uint32_t> pixels;
    if (!g.beginScene()) return pixels;
    g.clear(nullptr, 0, GfxClearTarget | GfxClearDepth | GfxClearStencil, background, 1.0f);
    engine.paint(g, false);
    Graphics::flush();
    pixels.assign(1280 * 960, 0);
    if (!g.readPixels(0, 0, 1280, 960, pixels.data())) pixels.clear();
    g.endScene();
    std::vector<uint32_t> opaque = pixels;
    for (uint32_t& c : opaque) c |= 0xFF000000u;
    if (!opaque.empty()) writePngFile(png, opaque.data(), 1280, 960);
    return pixels;
}

// A solid PNG of w x h pixels.
inline std::vector<uint8_t> solidPng(int w, int h, uint32_t argb = 0xFFFFFFFF) {
    const std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h), argb);
    return encodePng(pixels.data(), w, h);
}

// The log script every fixture's global folder holds: note(s) appends s and
// a ";" to a text that getLog() returns.
inline const char* kLogScript = R"(
log = ""
function note(s) log = log .. tostring(s) .. ";" end
function getLog() return log end
function clearLog() log = "" end
)";

struct ScreenEntry {
    std::string id;
    std::string path;
    float rescale = 1;
    float scale = 1;
};

class SceneFixture : public ::testing::Test {
protected:
    void SetUp() override {
        selectGfxBackend(GfxBackend::Recording);
        displayGeometry() = DisplayGeometry{};
        graphics = std::make_unique<Graphics>();
        device = static_cast<GfxRecordingDevice*>(Graphics::device());
        ASSERT_NE(device, nullptr);
        picture("pic.png", 100, 50);
        picture("corner.png", 16, 16);
        picture("side.png", 16, 16);
        picture("over.png", 100, 50);
        picture("down.png", 100, 50);
        content.add("global/log.lua", kLogScript);
    }
    void TearDown() override {
        engine.reset();
        ImageCache::clear();
        graphics.reset();
        Graphics::setDeviceRestoredHook(nullptr);
        displayGeometry() = DisplayGeometry{};
    }

    static void picture(const char* name, int w, int h) {
        const auto png = solidPng(w, h);
        ASSERT_NE(Image::fromBytes(name, png.data(), png.size(), true), nullptr);
    }

    // Writes the start-up file and starts the engine.
    void start(const std::string& initial, const std::vector<ScreenEntry>& screens) {
        std::string init = "<INIT initial=\"" + initial + "\">";
        for (const ScreenEntry& s : screens)
            init += "<SCREENDEF id=\"" + s.id + "\" rescale=\"" + std::to_string(s.rescale) + "\" scale=\"" +
                    std::to_string(s.scale) + "\"><LOADPATH dir=\"" + s.path + "\"/></SCREENDEF>";
        init += "</INIT>";
        content.add("initStart/veskinit.xml", init);
        VeskEngineOptions options;
        options.content = &content;
        options.setWindowTitle = [this](const char* t) { titles.push_back(t); };
        options.copyToClipboard = [this](const char* t) { clipboard = t; };
        engine = std::make_unique<VeskEngine>(options);
    }

    // One level screen "main" under "levels/main/" with the given XML body.
    void startWithScreen(const std::string& body) {
        content.add("levels/main/screen.xml", "<VESK><SCREEN id=\"main\">" + body + "</SCREEN></VESK>");
        start("main", {{"main", "levels/main/"}});
    }

    template <typename T = VeskComponent>
    T* component(const char* id, int type = VeskTypeUnknown) {
        return dynamic_cast<T*>(engine->find(id, type));
    }

    std::string log() {
        const char* text = nullptr;
        if (!engine->lua().callFunction("getLog", ">s", &text) || !text) return "<no log>";
        return text;
    }
    void clearLog() { engine->runScript("clearLog()"); }

    static MouseEvent mouse(int kind, int x, int y) {
        MouseEvent e;
        e.kind = kind;
        e.x = x;
        e.y = y;
        e.button = 1;
        return e;
    }
    void press(int x, int y) { engine->mousePressed(mouse(MousePressedKind, x, y)); }
    void release(int x, int y) { engine->mouseReleased(mouse(MouseReleasedKind, x, y)); }
    void move(int x, int y) { engine->mouseMoved(mouse(MouseMovedKind, x, y)); }

    // Paints one frame and returns the draw calls it produced.
    const std::vector<GfxRecordingDevice::DrawCall>& paintFrame() {
        device->clearRecords();
        engine->paint(*graphics, false);
        Graphics::flush();
        return device->drawCalls();
    }
    // Device coordinates back to design pixels (y down).
    float px(const GfxVertex& v) const { return v.x + 0.5f; }
    float py(const GfxVertex& v) const { return static_cast<float>(graphics->targetHeight()) - (v.y - 0.5f); }

    MemoryContent content;
    std::unique_ptr<Graphics> graphics;
    GfxRecordingDevice* device = nullptr;
    std::unique_ptr<VeskEngine> engine;
    std::vector<std::string> titles;
    std::string clipboard;
};
