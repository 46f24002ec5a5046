#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

// The graphics device the 2D drawing code talks to. It has the shape of a
// small fixed-function device: textures (managed, render targets, dynamic),
// one dynamic vertex buffer locked with "discard" or "no overwrite", render
// states, transforms, clears of rectangles, scenes and present.
//
// Two backends implement it: OpenGL 3.3 core (the game, GfxOpenGLDevice.h)
// and a recording device for tests (GfxRecordingDevice.h) that keeps every
// state change, draw call and vertex and can pretend the device was lost.
//
// Pixel convention: the device follows the fixed-function convention that
// pixel centres lie on integer coordinates and row 0 of every target is its
// top row. Callers that want texels on pixel centres shift their vertices by
// half a pixel, as they would on such a device.

// One pre-transformed vertex: position, diffuse colour (ARGB), texture
// coordinate. 24 bytes.
struct GfxVertex {
    float x, y, z;
    uint32_t colour;
    float u, v;
};
static_assert(sizeof(GfxVertex) == 24, "vertex layout is 24 bytes");

enum class GfxResult {
    Ok,
    DeviceLost,      // drawing is impossible now; try again later
    DeviceNotReset,  // the device can be reset now
    Failed,
};

enum class GfxPrimitive { TriangleList, LineList, LineStrip, TriangleFan, PointList, Count };

// Number of vertices that `primitives` primitives of a type use.
int gfxVertexCount(GfxPrimitive type, int primitives);

enum class GfxFormat { ARGB8, DXT1, DXT3, DXT5, Count };

enum class GfxTextureKind {
    Managed,       // created from files; the device keeps a copy
    RenderTarget,  // can be drawn into; lost on reset
    Dynamic,       // written by the CPU through lock/unlock; lost on reset
};

// Render states the drawing code sets. Values are plain numbers; the
// comparison, blend and stencil-operation values are the enums below.
enum class GfxState {
    Clipping,
    CullMode,  // 0 none
    Lighting,
    ZEnable,
    ZFunc,  // GfxCompare
    ZWriteEnable,
    AlphaBlendEnable,
    SrcBlend,   // GfxBlend
    DestBlend,  // GfxBlend
    AlphaTestEnable,
    AlphaRef,   // 0..255
    AlphaFunc,  // GfxCompare
    StencilEnable,
    StencilFunc,  // GfxCompare
    StencilRef,
    StencilMask,
    StencilWriteMask,
    StencilFail,        // GfxStencilOp
    StencilZFail,       // GfxStencilOp
    StencilPass,        // GfxStencilOp
    ColourWriteEnable,  // bits: 1 red, 2 green, 4 blue, 8 alpha
    TextureFactor,      // ARGB
    EdgeAntialias,
    PointSpriteEnable,
    PointScaleEnable,
    PointSize,    // float bits
    PointScaleA,  // float bits
    PointScaleB,  // float bits
    PointScaleC,  // float bits
    Count
};

enum GfxCompare : uint32_t {
    GfxCompareNever = 1,
    GfxCompareLess,
    GfxCompareEqual,
    GfxCompareLessEqual,
    GfxCompareGreater,
    GfxCompareNotEqual,
    GfxCompareGreaterEqual,
    GfxCompareAlways,
    GfxCompareEnd  // one past the last
};
// 3 and 4 are the source-colour factors, which the drawing code never sets.
enum GfxBlend : uint32_t {
    GfxBlendZero = 1,
    GfxBlendOne,
    GfxBlendSrcAlpha = 5,
    GfxBlendInvSrcAlpha = 6,
    GfxBlendEnd  // one past the last
};
enum GfxStencilOp : uint32_t {
    GfxStencilKeep = 1,
    GfxStencilZero,
    GfxStencilReplace,
    GfxStencilOpEnd  // one past the last
};
enum GfxColourWrite : uint32_t {
    GfxWriteRed = 1,
    GfxWriteGreen = 2,
    GfxWriteBlue = 4,
    GfxWriteAlpha = 8,
    GfxWriteAll = 15
};

enum class GfxTransformKind { World, View, Projection };

// Row-vector 4x4 matrix: a point p maps to p * m (m[12..14] is the translation).
struct GfxMatrix {
    float m[16];
    static GfxMatrix identity();
    static GfxMatrix translation(float x, float y, float z);
    static GfxMatrix scaling(float x, float y, float z);
    static GfxMatrix rotationZ(float angle);
    // Orthographic projection with the given bounds, depth near..far -> 0..1.
    static GfxMatrix orthoOffCenter(float left, float right, float bottom, float top, float zNear, float zFar);
    GfxMatrix operator*(const GfxMatrix& other) const;  // this applied first, then other
    bool operator==(const GfxMatrix& other) const;
};

class GfxTexture;

// Something that can be drawn into: the back buffer or level 0 of a
// render-target texture. Owned by the device or by the texture.
class GfxSurface {
public:
    virtual ~GfxSurface() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // Null for the back buffer.
    virtual GfxTexture* texture() const = 0;
};

class GfxTexture {
public:
    virtual ~GfxTexture() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual GfxFormat format() const = 0;
    virtual GfxTextureKind kind() const = 0;
    // Level 0 as a drawing target; null unless kind is RenderTarget.
    virtual GfxSurface* surface() = 0;
};

struct GfxLockedRect {
    uint8_t* bits = nullptr;
    int pitch = 0;  // bytes per row
};

enum class GfxLock { Discard, NoOverwrite };

// Parameters for creating or resetting the device.
struct GfxPresentParams {
    bool fullscreen = false;
    int backBufferWidth = 1280;
    int backBufferHeight = 960;
    bool immediatePresent = false;  // no wait for the display's refresh
};

enum GfxClearFlags : uint32_t {
    GfxClearTarget = 1,
    GfxClearDepth = 2,
    GfxClearStencil = 4,
    GfxClearAll = GfxClearTarget | GfxClearDepth | GfxClearStencil
};

struct GfxRect {
    int x1, y1, x2, y2;  // x2 and y2 exclusive
};

class GfxDevice {
public:
    virtual ~GfxDevice() = default;

    // Creates the device for the parameters, or resets an existing one.
    // A reset loses every RenderTarget and Dynamic texture's contents; the
    // caller releases them before and recreates them after.
    virtual GfxResult create(const GfxPresentParams& params) = 0;
    virtual GfxResult reset(const GfxPresentParams& params) = 0;
    virtual GfxResult testCooperativeLevel() = 0;
    // Bytes of texture memory the device reports available.
    virtual int64_t availableTextureMemory() = 0;

    virtual bool beginScene() = 0;
    virtual void endScene() = 0;
    virtual void present() = 0;
    // Clears rectangles of the current target (all of it when count is 0),
    // independent of colour writes and stencil state.
    virtual void clear(const GfxRect* rects, int count, uint32_t flags, uint32_t colour, float depth,
                       uint32_t stencil) = 0;

    virtual GfxSurface* backBuffer() = 0;
    virtual bool setRenderTarget(GfxSurface* target) = 0;
    virtual GfxSurface* renderTarget() = 0;

    virtual void setRenderState(GfxState state, uint32_t value) = 0;
    virtual uint32_t renderState(GfxState state) const = 0;
    virtual void setTransform(GfxTransformKind kind, const GfxMatrix& matrix) = 0;
    virtual GfxMatrix transform(GfxTransformKind kind) const = 0;

    // Textures. May be called on any thread (loading threads create images);
    // the backend defers whatever must happen on the drawing thread.
    virtual GfxTexture* createTexture(int width, int height, GfxFormat format, GfxTextureKind kind) = 0;
    virtual void releaseTexture(GfxTexture* texture) = 0;
    virtual bool supportsFormat(GfxFormat format) const = 0;
    // Whether textures must have power-of-two sides; pictures of other sizes
    // are then padded up to the next ones. A device that takes any size
    // says no, and pictures keep their own size.
    virtual bool needsPowerOfTwoTextures() const { return true; }
    // Writes compressed or 32-bit data for level 0 of a Managed texture.
    virtual bool uploadTexture(GfxTexture* texture, const void* data, size_t size) = 0;
    // Level 0 of a 32-bit texture from a buffer the caller gives up: at
    // least width x height words, rows of the texture's width. The device
    // keeps the buffer instead of copying it (a copy of a large picture costs
    // more in fresh memory than in bytes moved). False, and the buffer left
    // as it was, when it does not fit the texture.
    virtual bool adoptTexturePixels(GfxTexture* texture, std::vector<uint32_t>&& pixels) = 0;
    // Locks level 0. 32-bit textures only. readOnly locks do not upload on unlock.
    virtual bool lockTexture(GfxTexture* texture, GfxLockedRect& out, bool readOnly) = 0;
    virtual void unlockTexture(GfxTexture* texture) = 0;
    virtual void setTexture(GfxTexture* texture) = 0;

    // The one dynamic vertex buffer.
    virtual bool createVertexBuffer(int vertexCount) = 0;
    virtual void releaseVertexBuffer() = 0;
    virtual GfxVertex* lockVertices(int first, int count, GfxLock mode) = 0;
    virtual void unlockVertices() = 0;
    virtual void drawPrimitive(GfxPrimitive type, int firstVertex, int primitiveCount) = 0;
    // True when a draw has read its vertices by the time it returns, so the
    // next batch may go to the start of the buffer again. The caller then
    // keeps reusing the same few pages (they stay in the cache and are the
    // only ones ever touched) instead of walking the whole buffer.
    virtual bool verticesReadByDrawCall() const { return false; }

    // Reads a rectangle of the current target as 32-bit ARGB, rows top down
    // (screenshots and tests). Returns false when unsupported.
    virtual bool readPixels(int x, int y, int width, int height, uint32_t* out) = 0;
};

// The backend the drawing code gets is chosen by whoever owns the window:
// the game and the real-pixel tests choose OpenGL once the window exists;
// everything else draws into the recording device.
enum class GfxBackend { Recording, OpenGL };
// The device the next Graphics makes; Recording until the program chooses.
void selectGfxBackend(GfxBackend backend);
GfxBackend selectedGfxBackend();
// A new, not yet created device of the selected backend; never null. An
// OpenGL device without a window fails in create(), like any device that
// cannot start: the caller reports it and nothing is drawn.
std::unique_ptr<GfxDevice> makeGfxDevice();

// Reports a device failure: a log line with source file, line, code and
// message, and a message box the first time each message is seen (only when
// a real video driver is up).
void gfxReportError(const char* file, int line, int code, const char* message);
