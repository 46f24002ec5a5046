#pragma once

#include "app/InputEvents.h"

class Graphics;

// The drawable surface of the game that also receives mouse, key and
// analogue input. The platform registers one canvas (setCanvas) and calls its
// focus, device and display-mode operations; the engine draws a frame with
// renderFrame.
class Canvas : public MouseMotionListener, public MouseListener, public KeyListener, public AnalogueListener {
public:
    // Creates the back-buffer Graphics (and with it the device) when there
    // is none, and fills everything with black.
    Canvas();
    ~Canvas() override;
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    // MouseMotionListener
    void mouseDragged(MouseEvent event) override;
    void mouseMoved(MouseEvent event) override;
    void mouseExited(MouseEvent event) override;
    void mouseEntered(MouseEvent event) override;

    // Clears the back buffer to opaque blue, then paintContents.
    virtual void paint(Graphics& g);
    virtual void paintContents(Graphics& g) = 0;
    virtual void keyDown(int code);
    virtual void keyUp(int code);
    virtual void onMouseClicked(int x, int y);
    virtual void onMousePressed(int x, int y);
    virtual void onMouseDown(int x, int y);
    virtual void onMouseReleased(int x, int y);
    virtual void onMouseUp(int x, int y);
    virtual void onMouseMoved(int x, int y);
    virtual void onMouseDragged(int x, int y);
    virtual void onMouseDrag(int x, int y);
    virtual void focusLost();
    virtual void focusGained();
    virtual void deviceRestored();
    virtual void displayModeChanged(bool fullscreenChanged, bool resolutionChanged);

    // MouseListener
    void mouseClicked(MouseEvent event) override;
    void mousePressed(MouseEvent event) override;
    void mouseReleased(MouseEvent event) override;
    // KeyListener: keyDown / keyUp with code | (device << 16)
    void keyPressed(KeyEvent event) override;
    void keyReleased(KeyEvent event) override;
    // AnalogueListener
    void analogueChanged(int32_t device, int32_t axis, int32_t value, int32_t minimum, int32_t maximum) override;

    // Draws one frame: handles a lost or resettable device, paints under
    // the graphics lock, clears the letterbox margins and presents.
    void renderFrame();

    // Reads the finished picture of the next frame (before it is presented)
    // into a file; see graphics/PngEncoder.h. Empty path cancels.
    void captureNextFrame(const char* pngPath);
    // Whether the last requested capture was written.
    bool lastCaptureWritten() const { return captureWritten_; }

    bool deviceLost = false;
    int designWidth = 0;
    int designHeight = 0;

private:
    bool ownsGraphics_ = false;
    char capturePath_[512] = {};
    bool captureWritten_ = false;
};
