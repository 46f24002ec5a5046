/*
 * Forwards platform input events to overridable handlers and draws one frame at a time on the
 * shared Graphics object. Press, release and drag pass through two hooks, so an override of the
 * first decides whether the second still runs. renderFrame checks the device, paints, blackens the
 * margins, serves a pending capture and presents, in that order. The restore hook holds a pointer
 * to the canvas from construction until destruction.
 */
#include "app/Canvas.h"

#include <cstring>
#include <vector>

#include "app/Platform.h"
#include "graphics/Graphics.h"
#include "graphics/PngEncoder.h"
#include "platform/Log.h"

Canvas::Canvas() {
    Graphics* graphics = Graphics::global();
    if (!graphics) {
        graphics = new Graphics();
        ownsGraphics_ = true;
    }
    // Every device reset (a lost device, a display change) tells the canvas.
    Graphics::setDeviceRestoredHook([this] { deviceRestored(); });
    graphics->setColour(0);
    graphics->fillRect(-100000.0f, -100000.0f, 200000, 200000);
}

Canvas::~Canvas() {
    // The hook captured this, so it is cleared before the object goes away. Graphics is deleted
    // only if the constructor made it; one that already existed is left alone.
    Graphics::setDeviceRestoredHook(nullptr);
    if (ownsGraphics_) delete Graphics::global();
}

void Canvas::mouseDragged(MouseEvent event) { onMouseDragged(event.x, event.y); }
void Canvas::mouseMoved(MouseEvent event) { onMouseMoved(event.x, event.y); }
void Canvas::mouseExited(MouseEvent) {}
void Canvas::mouseEntered(MouseEvent) {}

void Canvas::paint(Graphics& g) {
    g.clear(nullptr, 0, GfxClearTarget | GfxClearDepth, 0xFF0000FFu, 1.0f);
    paintContents(g);
}

void Canvas::keyDown(int) {}
void Canvas::keyUp(int) {}
void Canvas::onMouseClicked(int, int) {}
void Canvas::onMousePressed(int x, int y) { onMouseDown(x, y); }
void Canvas::onMouseDown(int, int) {}
void Canvas::onMouseReleased(int x, int y) { onMouseUp(x, y); }
void Canvas::onMouseUp(int, int) {}
void Canvas::onMouseMoved(int, int) {}
void Canvas::onMouseDragged(int x, int y) { onMouseDrag(x, y); }
void Canvas::onMouseDrag(int, int) {}
void Canvas::focusLost() {}
void Canvas::focusGained() {}
void Canvas::deviceRestored() {}
void Canvas::displayModeChanged(bool, bool) {}

void Canvas::mouseClicked(MouseEvent event) { onMouseClicked(event.x, event.y); }
void Canvas::mousePressed(MouseEvent event) { onMousePressed(event.x, event.y); }
void Canvas::mouseReleased(MouseEvent event) { onMouseReleased(event.x, event.y); }
// The device sits above the low 16 bits: button code 256 on gamepad 2 becomes 256 + 131072 =
// 131328, while device 0 leaves the code unchanged.
void Canvas::keyPressed(KeyEvent event) { keyDown(event.code | (event.device << 16)); }
void Canvas::keyReleased(KeyEvent event) { keyUp(event.code | (event.device << 16)); }
void Canvas::analogueChanged(int32_t, int32_t, int32_t, int32_t, int32_t) {}

void Canvas::captureNextFrame(const char* pngPath) {
    captureWritten_ = false;
    capturePath_[0] = '\0';
    // A path needs room for its terminator, so 511 characters is the longest taken; a longer one
    // leaves no capture pending.
    if (pngPath && strlen(pngPath) < sizeof capturePath_) strcpy(capturePath_, pngPath);
}

void Canvas::renderFrame() {
    Graphics* graphics = Graphics::global();
    if (!graphics) return;

    GfxResult level = graphics->testCooperativeLevel();
    if (level == GfxResult::DeviceLost) {
        deviceLost = true;
        return;
    }
    if (level == GfxResult::DeviceNotReset) {
        // The reset restores the images and calls deviceRestored() through
        // the hook; this frame draws nothing.
        graphics->resetDevice();
        deviceLost = false;
        return;
    }
    if (level != GfxResult::Ok) return;

    GraphicsLock lock(graphicsLock());
    graphics->translate(0.0f, 0.0f);
    graphics->beginScene();
    paint(*graphics);
    Graphics::flush();

    // Letterbox: the margins around a centred fullscreen picture are black.
    // A window's back buffer is the design size itself, so it has none.
    int ox = ::offsetX(), oy = ::offsetY();
    if (isFullscreen() && (ox > 0 || oy > 0)) {
        int w = static_cast<int>(::displayWidth()), h = static_cast<int>(::displayHeight());
        // Edges are left, top, right, bottom. With w = 1920, h = 1080, ox = 240 and oy = 0 the
        // first two bars are empty and the others cover x 0 to 240 and 1680 to 1920. Clearing
        // after paint overwrites whatever was drawn into the margins.
        const GfxRect bars[4] = {
            {0, 0, w, oy},
            {0, h - oy, w, h},
            {0, oy, ox, h - oy},
            {w - ox, oy, w, h - oy},
        };
        graphics->clear(bars, 4, GfxClearTarget | GfxClearDepth, 0x00000000u, 1.0f);
    }

    if (capturePath_[0]) {
        GfxDevice* device = Graphics::device();
        GfxSurface* target = device ? device->backBuffer() : nullptr;
        if (target && target->width() > 0 && target->height() > 0) {
            std::vector<uint32_t> pixels(static_cast<size_t>(target->width()) * static_cast<size_t>(target->height()));
            GfxSurface* previous = device->renderTarget();
            device->setRenderTarget(target);
            bool read = device->readPixels(0, 0, target->width(), target->height(), pixels.data());
            if (previous && previous != target) device->setRenderTarget(previous);
            if (read) {
                for (uint32_t& p : pixels) p |= 0xFF000000u;  // the screen has no transparency
                captureWritten_ = writePngFile(capturePath_, pixels.data(), target->width(), target->height());
            }
            logInfo("app", "frame capture %s: %s", capturePath_, captureWritten_ ? "written" : "failed");
        }
        // Cleared after success and failure alike, so a request gets one attempt. The early
        // returns above leave it set, and it waits for the next painted frame.
        capturePath_[0] = '\0';
    }

    graphics->endScene();
    graphics->present();
}
