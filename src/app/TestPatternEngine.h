#pragma once

#include <string>

#include "app/DezozeduVaviva.h"

class Image;

// The engine the program runs until the game shell takes its place: it
// paints a test pattern through Graphics (corner-coloured rectangles, lines,
// arcs, a textured quad from a texture made in memory) and the virtual
// cursor where the mouse is. Escape quits.
class TestPatternEngine : public DezozeduVaviva {
public:
    TestPatternEngine();
    ~TestPatternEngine() override;

    void startUp() override;
    void frame() override;
    void paintContents(Graphics& g) override;
    void onMouseMoved(int x, int y) override;
    void onMouseDrag(int x, int y) override;
    void onMouseDown(int x, int y) override;
    void onMouseUp(int x, int y) override;
    void deviceRestored() override;

    // After `frames` frames, writes the picture of the next one to a PNG
    // file and quits (used to look at the output without a screen).
    void captureAfter(int frames, const std::string& pngPath);

    int framesDrawn() const { return framesDrawn_; }

private:
    void makeCheckerTexture();
    void fillCheckerTexture();

    Image* checker_ = nullptr;
    int cursorX_ = 640, cursorY_ = 480;
    bool buttonDown_ = false;
    int framesDrawn_ = 0;
    int captureFrame_ = -1;
    std::string capturePath_;
};
