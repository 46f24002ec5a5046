#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "core/String.h"
#include "platform/gfx/GfxDevice.h"

class Image;

// The engine's interface for objects that are set up after construction.
class Initialisable {
public:
    virtual ~Initialisable() = default;
};

// The graphics lock: held by the frame's drawing (Canvas::renderFrame) and by
// every texture creation on any thread. Recursive, because drawing may create
// a texture (the missing-picture placeholder) while the frame holds it.
using GraphicsMutex = std::recursive_mutex;
using GraphicsLock = std::lock_guard<std::recursive_mutex>;
GraphicsMutex& graphicsLock();

// A text label drawText can use: supplied by the vector-label module through
// setTextLabelFactory(). Until one is installed drawText draws nothing.
class GraphicsTextLabel {
public:
    virtual ~GraphicsTextLabel() = default;
    // Fills the label with a text in the default label style.
    virtual void setText(const String& text) = 0;
    virtual const String& text() const = 0;
    virtual float measuredWidth() = 0;
    virtual float measuredHeight() = 0;
    virtual void draw(class Graphics& g, float x, float y) = 0;
    // The device was reset: render again before the next draw.
    virtual void deviceReset() = 0;
};
using GraphicsTextLabelFactory = std::function<std::unique_ptr<GraphicsTextLabel>()>;
void setTextLabelFactory(GraphicsTextLabelFactory factory);

// Anchor bits shared by drawing and by the scene's "handle" attribute.
enum Anchor : int {
    AnchorLeft = 0,
    AnchorTop = 0,
    AnchorHCentre = 1,
    AnchorRight = 2,
    AnchorVCentre = 4,
    AnchorBottom = 8,
    AnchorCentre = 5,
};

// Everything the game draws goes through a Graphics: the one for the back
// buffer (made by the canvas) or one bound to a render-target image. All 2D
// geometry is transformed on the CPU and appended to one batch shared by
// every Graphics; the batch goes to the device in one draw call when the
// texture, primitive type or blending changes, or at flush().
class Graphics : public Initialisable {
public:
    static constexpr int kBatchVertices = 81920;
    static constexpr int kTextLabels = 50;

    // The back-buffer Graphics; creates the device when there is none.
    Graphics();
    // A Graphics drawing into a render-target surface of `height` rows.
    explicit Graphics(GfxSurface* surface);
    ~Graphics() override;
    Graphics(const Graphics&) = delete;
    Graphics& operator=(const Graphics&) = delete;

    // The back-buffer Graphics, or null before the canvas made it.
    static Graphics* global();
    // The device shared by all Graphics (null before the first back-buffer
    // Graphics existed).
    static GfxDevice* device();
    // Whether the device needs power-of-two textures (true while there is
    // none). Loading threads ask it before decoding a picture without
    // taking the graphics lock, which the drawing thread holds for a whole
    // frame.
    static bool texturesNeedPowerOfTwo();

    // ---- device -----------------------------------------------------------
    // Create or reset the device for displayGeometry() (platform/Display.h).
    void createDevice();
    void resetDevice();
    bool isReady() const { return ready_; }
    GfxResult testCooperativeLevel();
    bool beginScene();
    void endScene();
    void present();
    // Clears rectangles of the device's current target.
    void clear(const GfxRect* rects, int count, uint32_t flags, uint32_t colour, float depth);
    // Reads target pixels (ARGB, rows top down) after sending the batch:
    // screenshots and tests.
    bool readPixels(int x, int y, int w, int h, uint32_t* out);
    // Called after every device reset (the canvas's deviceRestored()).
    static void setDeviceRestoredHook(std::function<void()> hook);
    // Sends the batch to the device.
    static void flush();

    // ---- state ------------------------------------------------------------
    void setColour(uint32_t rgb);
    void setColour(int r, int g, int b);
    uint32_t colour() const { return colour_; }
    void setAlpha(float a);
    float alpha() const { return alpha_; }
    int alphaByte() const { return alphaByte_; }
    void setAdditive(bool additive);
    bool additive() const { return additive_; }
    void setMaskMode(bool mask);
    bool maskMode() const { return maskMode_; }

    void translate(float x, float y);
    void rotate(float angle);
    void scale(float sx, float sy);
    GfxMatrix saveTransform() const { return world_; }
    void restoreTransform(const GfxMatrix& saved);
    const GfxMatrix& world() const { return world_; }
    const GfxMatrix& projection() const { return projection_; }
    int targetHeight() const { return targetHeight_; }
    GfxSurface* target() const { return target_; }

    // ---- drawing ----------------------------------------------------------
    void drawLine(float x1, float y1, float x2, float y2);
    void drawRect(float x, float y, int w, int h);
    void fillRect(float x, float y, int w, int h, uint32_t c1 = 0, uint32_t c2 = 0, uint32_t c3 = 0, uint32_t c4 = 0);
    // Points are pairs (x, y). Colours c1..c4 belong to pt1..pt4.
    void fillQuad(const float pt1[2], const float pt2[2], const float pt3[2], const float pt4[2], uint32_t c1,
                  uint32_t c2, uint32_t c3, uint32_t c4, Image* image, bool flipH, bool flipV, float alpha);
    void drawImage(Image* image, float x, float y, int anchor = 0, uint32_t colour = 0xFFFFFF, float alpha = 1.0f);
    void drawImageScaled(Image* image, float x, float y, int anchor, uint32_t colour, float sx, float sy,
                         float alpha = 1.0f);
    void drawImageRotated(Image* image, float x, float y, int anchor, uint32_t colour, float scale, float alpha,
                          float angle);
    void drawImageRegion(Image* image, float x, float y, int anchor, uint32_t colour);
    void drawText(const String& text, float x, float y, int anchor = 0);
    void drawText(int value, float x, float y, int anchor = 0);
    void drawText(float value, float x, float y, int anchor = 0);
    void drawArc(float x, float y, int w, int h, float startDegrees, float endDegrees, uint32_t colour, float alpha);
    void fillArc(float x, float y, int w, int h, float startDegrees, float endDegrees, uint32_t colour, float alpha);
    void clearRect(float x, float y, int w, int h);

    // Texture bookkeeping for images: a texture belongs to the device of one
    // generation; a texture of an older device is gone with it.
    static uint64_t deviceGeneration();
    static void releaseTexture(GfxTexture* texture, uint64_t generation);
    // True on the thread that created the device (the drawing thread).
    static bool onDeviceThread();

    // Applies the anchor bits to a point for a w x h box (halves toward zero).
    static void applyAnchor(int anchor, int w, int h, float& x, float& y);

private:
    friend class GraphicsTestAccess;
    bool beginDraw();
    void bindTexture(GfxTexture* texture);
    void emit(GfxPrimitive type, const GfxVertex* vertices, int count);
    void emitQuad(float x, float y, float w, float h, const uint32_t colours[4], float u0, float v0, float u1, float v1,
                  float z);
    void arcPoints(float x, float y, int w, int h, float startDegrees, float endDegrees, bool filled, uint32_t colour,
                   float alpha);
    void setupDevice(bool reset);
    void bindToTarget(GfxSurface* surface);
    void transformInto(GfxVertex& v, float x, float y) const;

    int targetHeight_ = 0;
    GfxMatrix projection_ = GfxMatrix::identity();
    GfxMatrix world_ = GfxMatrix::identity();
    bool ready_ = false;
    GfxSurface* target_ = nullptr;
    uint32_t colour_ = 0xFF000000;
    float alpha_ = 1.0f;
    int alphaByte_ = 255;
    bool additive_ = false;
    bool maskMode_ = false;
    int edgeAntialias_ = 1;
    bool isBackBuffer_ = false;
};
