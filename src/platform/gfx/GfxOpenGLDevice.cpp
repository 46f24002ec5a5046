#include "platform/gfx/GfxOpenGLDevice.h"

#include <GL/glcorearb.h>
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Display.h"
#include "platform/Log.h"
#include "platform/gfx/QuadSprites.h"

#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
#define GL_COMPRESSED_RGBA_S3TC_DXT3_EXT 0x83F2
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

void prepareGLWindowAttributes() {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
}

namespace {

std::atomic<int> forcedLevel{static_cast<int>(GfxResult::Ok)};
std::atomic<bool> quadSprites{true};
std::atomic<uint64_t> quadSpritesDrawn{0};

}  // namespace

void forceOpenGLCooperativeLevel(GfxResult result) { forcedLevel.store(static_cast<int>(result)); }

void setOpenGLQuadSprites(bool enabled) { quadSprites.store(enabled); }

uint64_t openGLQuadSpritesDrawn() { return quadSpritesDrawn.load(); }

namespace {

// The GL entry points the device uses, loaded through SDL.
#define TW_GL_FUNCTIONS(X)                                                                 \
    X(PFNGLGETSTRINGPROC, glGetString)                                                     \
    X(PFNGLGETSTRINGIPROC, glGetStringi)                                                   \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                                 \
    X(PFNGLGETFLOATVPROC, glGetFloatv)                                                     \
    X(PFNGLFLUSHPROC, glFlush)                                                             \
    X(PFNGLGETERRORPROC, glGetError)                                                       \
    X(PFNGLENABLEPROC, glEnable)                                                           \
    X(PFNGLDISABLEPROC, glDisable)                                                         \
    X(PFNGLVIEWPORTPROC, glViewport)                                                       \
    X(PFNGLSCISSORPROC, glScissor)                                                         \
    X(PFNGLCLEARPROC, glClear)                                                             \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                                   \
    X(PFNGLCLEARDEPTHPROC, glClearDepth)                                                   \
    X(PFNGLCLEARSTENCILPROC, glClearStencil)                                               \
    X(PFNGLCOLORMASKPROC, glColorMask)                                                     \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                                     \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                                     \
    X(PFNGLBLENDFUNCPROC, glBlendFunc)                                                     \
    X(PFNGLSTENCILFUNCPROC, glStencilFunc)                                                 \
    X(PFNGLSTENCILOPPROC, glStencilOp)                                                     \
    X(PFNGLSTENCILMASKPROC, glStencilMask)                                                 \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                                 \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                           \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                                 \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                   \
    X(PFNGLCOMPRESSEDTEXIMAGE2DPROC, glCompressedTexImage2D)                               \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                             \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                             \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                 \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                                   \
    X(PFNGLGETTEXIMAGEPROC, glGetTexImage)                                                 \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                   \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                             \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                   \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                   \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                             \
    X(PFNGLMAPBUFFERRANGEPROC, glMapBufferRange)                                           \
    X(PFNGLUNMAPBUFFERPROC, glUnmapBuffer)                                                 \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                         \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                   \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                         \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                         \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                 \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                               \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                               \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                             \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                 \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                       \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                               \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                             \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                               \
    X(PFNGLBINDATTRIBLOCATIONPROC, glBindAttribLocation)                                   \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                 \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                               \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                     \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                             \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                   \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                   \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                       \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                     \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                                     \
    X(PFNGLUNIFORM3FPROC, glUniform3f)                                                     \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                         \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                   \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                         \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                               \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                         \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                       \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                                 \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                       \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                 \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                           \
    X(PFNGLGETFRAMEBUFFERATTACHMENTPARAMETERIVPROC, glGetFramebufferAttachmentParameteriv) \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                         \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                                   \
    X(PFNGLFINISHPROC, glFinish)

struct GlFunctions {
#define TW_DECLARE(type, name) type name = nullptr;
    TW_GL_FUNCTIONS(TW_DECLARE)
#undef TW_DECLARE
    bool load() {
        bool ok = true;
#define TW_LOAD(type, name)                                           \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));      \
    if (!name) {                                                      \
        logError("graphics", "OpenGL function %s is missing", #name); \
        ok = false;                                                   \
    }
        TW_GL_FUNCTIONS(TW_LOAD)
#undef TW_LOAD
        return ok;
    }
};

const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec4 aColour;
layout(location = 2) in vec2 aTexCoord;
uniform mat4 uMatrix;
// xy: half-pixel shift that puts pixel centres on integer coordinates;
// z: -1 flips y so that row 0 of every target is its top row.
uniform vec3 uTarget;
out vec4 vColour;
out vec2 vTexCoord;
void main() {
    vec4 p = uMatrix * vec4(aPosition, 1.0);
    p.xy += uTarget.xy * p.w;
    p.y *= uTarget.z;
    gl_Position = p;
    gl_PointSize = 1.0;
    vColour = aColour;
    vTexCoord = aTexCoord;
}
)";

// Variants: TEXTURED multiplies by the texture; ALPHA_TEST drops fragments
// below the reference.
const char* kFragmentShader = R"(
in vec4 vColour;
in vec2 vTexCoord;
uniform sampler2D uTexture;
uniform float uAlphaRef;
out vec4 fragColour;
void main() {
    vec4 c = vColour;
#ifdef TEXTURED
    c *= texture(uTexture, vTexCoord);
#endif
#ifdef ALPHA_TEST
    if (c.a < uAlphaRef) discard;
#endif
    fragColour = c;
}
)";

// Square quads drawn as points: the centre goes through the same transform
// as any vertex; the texture coordinates span the point from its top-left.
const char* kSpriteVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aCentre;
layout(location = 1) in float aSize;
layout(location = 2) in vec4 aColour;
layout(location = 3) in vec4 aTexRect;
uniform mat4 uMatrix;
uniform vec3 uTarget;
out vec4 vColour;
flat out vec4 vTexRect;
void main() {
    vec4 p = uMatrix * vec4(aCentre, 1.0);
    p.xy += uTarget.xy * p.w;
    p.y *= uTarget.z;
    gl_Position = p;
    gl_PointSize = aSize;
    vColour = aColour;
    vTexRect = aTexRect;
}
)";

const char* kSpriteFragmentShader = R"(#version 330 core
in vec4 vColour;
flat in vec4 vTexRect;
uniform sampler2D uTexture;
out vec4 fragColour;
void main() {
    fragColour = vColour * texture(uTexture, mix(vTexRect.xy, vTexRect.zw, gl_PointCoord));
}
)";

// B, G, R, A bytes: is every alpha 255?
bool allOpaque(const uint8_t* pixels, size_t count) {
    uint8_t all = 0xFF;
    for (size_t i = 0; i < count; ++i) all &= pixels[i * 4 + 3];
    return all == 0xFF;
}

GLenum compareToGl(uint32_t f) {
    switch (f) {
    case GfxCompareNever: return GL_NEVER;
    case GfxCompareLess: return GL_LESS;
    case GfxCompareEqual: return GL_EQUAL;
    case GfxCompareLessEqual: return GL_LEQUAL;
    case GfxCompareGreater: return GL_GREATER;
    case GfxCompareNotEqual: return GL_NOTEQUAL;
    case GfxCompareGreaterEqual: return GL_GEQUAL;
    default: return GL_ALWAYS;
    }
}

GLenum blendToGl(uint32_t b) {
    switch (b) {
    case GfxBlendZero: return GL_ZERO;
    case GfxBlendOne: return GL_ONE;
    case GfxBlendSrcAlpha: return GL_SRC_ALPHA;
    case GfxBlendInvSrcAlpha: return GL_ONE_MINUS_SRC_ALPHA;
    default: return GL_ONE;
    }
}

GLenum stencilOpToGl(uint32_t op) {
    switch (op) {
    case GfxStencilZero: return GL_ZERO;
    case GfxStencilReplace: return GL_REPLACE;
    default: return GL_KEEP;
    }
}

GLenum primitiveToGl(GfxPrimitive p) {
    switch (p) {
    case GfxPrimitive::TriangleList: return GL_TRIANGLES;
    case GfxPrimitive::LineList: return GL_LINES;
    case GfxPrimitive::LineStrip: return GL_LINE_STRIP;
    case GfxPrimitive::TriangleFan: return GL_TRIANGLE_FAN;
    case GfxPrimitive::PointList: return GL_POINTS;
    }
    return GL_TRIANGLES;
}

class GlDevice;

struct GlProgram {
    GLuint program = 0;
    GLint matrix = -1, target = -1, alphaRef = -1, texture = -1;
};

// A drawing target: its own framebuffer with a depth-stencil buffer.
class GlSurface : public GfxSurface {
public:
    GlSurface(int w, int h, GfxTexture* texture) : w_(w), h_(h), texture_(texture) {}
    int width() const override { return w_; }
    int height() const override { return h_; }
    GfxTexture* texture() const override { return texture_; }
    int w_, h_;
    GfxTexture* texture_;
    GLuint framebuffer = 0, colour = 0, depthStencil = 0;
    // The window's own framebuffer (back buffer of the window's exact
    // size): rows stored bottom first, unlike every other target.
    bool direct = false;
    bool ready() const { return framebuffer != 0 || direct; }
};

class GlTexture : public GfxTexture {
public:
    GlTexture(int w, int h, GfxFormat f, GfxTextureKind k) : w_(w), h_(h), format_(f), kind_(k) {
        if (k == GfxTextureKind::RenderTarget) surface_ = std::make_unique<GlSurface>(w, h, this);
    }
    int width() const override { return w_; }
    int height() const override { return h_; }
    GfxFormat format() const override { return format_; }
    GfxTextureKind kind() const override { return kind_; }
    GfxSurface* surface() override { return surface_.get(); }

    int w_, h_;
    GfxFormat format_;
    GfxTextureKind kind_;
    GLuint name = 0;
    // Pixels (or compressed blocks) waiting for the drawing thread, and the
    // CPU copy of dynamic textures.
    std::vector<uint8_t> shadow;
    bool dirty = false;
    bool locked = false;
    // Every texel has alpha 255 (known for uploaded 32-bit pixels only).
    bool opaque = false;
    std::unique_ptr<GlSurface> surface_;
};

class GlDevice : public GfxDevice {
public:
    ~GlDevice() override { destroy(); }

    GfxResult create(const GfxPresentParams& params) override;
    GfxResult reset(const GfxPresentParams& params) override;
    GfxResult testCooperativeLevel() override {
        if (!context_) return GfxResult::Failed;
        return static_cast<GfxResult>(forcedLevel.load());
    }
    int64_t availableTextureMemory() override { return int64_t(512) << 20; }
    bool beginScene() override;
    void endScene() override {}
    void present() override;
    void clear(const GfxRect* rects, int count, uint32_t flags, uint32_t colour, float depth,
               uint32_t stencil) override;
    GfxSurface* backBuffer() override { return backBuffer_.get(); }
    bool setRenderTarget(GfxSurface* target) override;
    GfxSurface* renderTarget() override { return target_; }
    void setRenderState(GfxState state, uint32_t value) override {
        states_[size_t(state)] = value;
        statesDirty_ = true;
    }
    uint32_t renderState(GfxState state) const override { return states_[size_t(state)]; }
    void setTransform(GfxTransformKind kind, const GfxMatrix& matrix) override { transforms_[size_t(kind)] = matrix; }
    GfxMatrix transform(GfxTransformKind kind) const override { return transforms_[size_t(kind)]; }
    GfxTexture* createTexture(int width, int height, GfxFormat format, GfxTextureKind kind) override;
    void releaseTexture(GfxTexture* texture) override;
    bool supportsFormat(GfxFormat format) const override { return format == GfxFormat::ARGB8 || s3tc_; }
    bool uploadTexture(GfxTexture* texture, const void* data, size_t size) override;
    bool lockTexture(GfxTexture* texture, GfxLockedRect& out, bool readOnly) override;
    void unlockTexture(GfxTexture* texture) override;
    void setTexture(GfxTexture* texture) override { texture_ = static_cast<GlTexture*>(texture); }
    bool createVertexBuffer(int vertexCount) override;
    void releaseVertexBuffer() override;
    GfxVertex* lockVertices(int first, int count, GfxLock mode) override;
    void unlockVertices() override;
    void drawPrimitive(GfxPrimitive type, int firstVertex, int primitiveCount) override;
    bool readPixels(int x, int y, int width, int height, uint32_t* out) override;

private:
    bool onGlThread() const { return std::this_thread::get_id() == glThread_; }
    bool buildProgram();
    bool makeSurface(GlSurface& surface);
    void freeSurface(GlSurface& surface);
    bool realise(GlTexture& texture);
    void applyStates();
    void bindTarget(GlSurface* surface);
    void deletePending();
    void destroy();
    void useProgram(const struct GlProgram& program, const GfxMatrix& matrix);
    void drawWithSprites(int first, int count, const QuadSpriteSpace& space, const GfxMatrix& matrix);
    void drawSprites(const GfxMatrix& matrix, bool opaqueSource);
    bool opaqueVertices(int first, int count) const;
    bool sourceCanBeOpaque() const;
    void drawArrays(GLenum mode, int first, int count, bool opaque);

    GlFunctions gl_;
    SDL_Window* window_ = nullptr;
    SDL_GLContext context_ = nullptr;
    std::thread::id glThread_;
    bool s3tc_ = false;
    using Program = GlProgram;
    // [textured][alpha test]
    Program programs_[2][2];
    Program spriteProgram_;
    float maxPointSize_ = 1.0f;
    bool alphaTest_ = false;
    float alphaRef_ = -1.0f;
    GLuint vertexArray_ = 0, vertexBuffer_ = 0;
    int vertexCapacity_ = 0;
    // CPU copy of the vertex buffer: batches are written here, uploaded at
    // unlock and read back when looking for quads to draw as sprites.
    std::vector<GfxVertex> mirror_;
    int lockFirst_ = 0, lockCount_ = 0;
    bool lockDiscard_ = false;
    static constexpr int kSpriteCapacity = 16384;
    GLuint spriteArray_ = 0, spriteBuffer_ = 0;
    int spriteCursor_ = 0;
    std::vector<GfxPointSprite> sprites_;
    std::unique_ptr<GlSurface> backBuffer_;
    GlSurface* target_ = nullptr;
    GlSurface* boundTarget_ = nullptr;
    GlTexture* texture_ = nullptr;
    std::array<uint32_t, size_t(GfxState::Count)> states_{};
    bool statesDirty_ = true;
    std::array<GfxMatrix, 3> transforms_{GfxMatrix::identity(), GfxMatrix::identity(), GfxMatrix::identity()};
    std::mutex texturesMutex_;
    std::set<GlTexture*> textures_;
    std::vector<GLuint> pendingTextures_, pendingFramebuffers_, pendingRenderbuffers_;
};

GfxResult GlDevice::create(const GfxPresentParams& params) {
    window_ = platformNativeWindow();
    if (!window_) {
        logError("graphics", "no window for the OpenGL device");
        return GfxResult::Failed;
    }
    context_ = SDL_GL_CreateContext(window_);
    if (!context_) {
        logError("graphics", "no OpenGL 3.3 core context: %s", SDL_GetError());
        return GfxResult::Failed;
    }
    SDL_GL_MakeCurrent(window_, context_);
    glThread_ = std::this_thread::get_id();
    if (!gl_.load() || !buildProgram()) {
        destroy();
        return GfxResult::Failed;
    }
    GLint extensions = 0;
    gl_.glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i) {
        const char* name = reinterpret_cast<const char*>(gl_.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
        if (name && std::strcmp(name, "GL_EXT_texture_compression_s3tc") == 0) s3tc_ = true;
    }
    gl_.glGenVertexArrays(1, &vertexArray_);
    gl_.glBindVertexArray(vertexArray_);
    gl_.glDisable(GL_CULL_FACE);
    gl_.glEnable(GL_PROGRAM_POINT_SIZE);
    GLfloat pointSizes[2] = {1.0f, 1.0f};
    gl_.glGetFloatv(GL_POINT_SIZE_RANGE, pointSizes);
    maxPointSize_ = pointSizes[1];
    gl_.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl_.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    return reset(params);
}

GfxResult GlDevice::reset(const GfxPresentParams& params) {
    if (!context_) return GfxResult::Failed;
    if (static_cast<GfxResult>(forcedLevel.load()) == GfxResult::DeviceLost) return GfxResult::DeviceLost;
    forcedLevel.store(static_cast<int>(GfxResult::Ok));
    if (backBuffer_) freeSurface(*backBuffer_);
    backBuffer_ = std::make_unique<GlSurface>(params.backBufferWidth, params.backBufferHeight, nullptr);
    if (!makeSurface(*backBuffer_)) return GfxResult::Failed;
    target_ = backBuffer_.get();
    boundTarget_ = nullptr;
    SDL_GL_SetSwapInterval(params.immediatePresent ? 0 : 1);
    statesDirty_ = true;
    return GfxResult::Ok;
}

bool GlDevice::buildProgram() {
    auto compile = [&](GLenum type, const std::string& source) -> GLuint {
        GLuint shader = gl_.glCreateShader(type);
        const char* text = source.c_str();
        gl_.glShaderSource(shader, 1, &text, nullptr);
        gl_.glCompileShader(shader);
        GLint ok = 0;
        gl_.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            gl_.glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
            logError("graphics", "shader does not compile: %s", log);
            gl_.glDeleteShader(shader);
            return 0;
        }
        return shader;
    };
    auto link = [&](const std::string& vertexSource, const std::string& fragmentSource, Program& p) -> bool {
        GLuint vs = compile(GL_VERTEX_SHADER, vertexSource);
        GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource);
        if (!vs || !fs) return false;
        p.program = gl_.glCreateProgram();
        gl_.glAttachShader(p.program, vs);
        gl_.glAttachShader(p.program, fs);
        gl_.glLinkProgram(p.program);
        gl_.glDeleteShader(vs);
        gl_.glDeleteShader(fs);
        GLint ok = 0;
        gl_.glGetProgramiv(p.program, GL_LINK_STATUS, &ok);
        if (!ok) {
            char log[1024] = {};
            gl_.glGetProgramInfoLog(p.program, sizeof log - 1, nullptr, log);
            logError("graphics", "shader program does not link: %s", log);
            return false;
        }
        p.matrix = gl_.glGetUniformLocation(p.program, "uMatrix");
        p.target = gl_.glGetUniformLocation(p.program, "uTarget");
        p.alphaRef = gl_.glGetUniformLocation(p.program, "uAlphaRef");
        p.texture = gl_.glGetUniformLocation(p.program, "uTexture");
        gl_.glUseProgram(p.program);
        if (p.texture >= 0) gl_.glUniform1i(p.texture, 0);
        return true;
    };
    for (int textured = 0; textured < 2; ++textured)
        for (int test = 0; test < 2; ++test) {
            std::string header = "#version 330 core\n";
            if (textured) header += "#define TEXTURED\n";
            if (test) header += "#define ALPHA_TEST\n";
            if (!link(kVertexShader, header + kFragmentShader, programs_[textured][test])) return false;
        }
    return link(kSpriteVertexShader, kSpriteFragmentShader, spriteProgram_);
}

bool GlDevice::makeSurface(GlSurface& surface) {
    if (!surface.texture_) {
        // When the window is exactly the back buffer's size, draw straight
        // into it: no copy at present, and the rasteriser's fast paths apply.
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        GLint stencilBits = 0;
        gl_.glBindFramebuffer(GL_FRAMEBUFFER, 0);
        gl_.glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL, GL_FRAMEBUFFER_ATTACHMENT_STENCIL_SIZE,
                                                  &stencilBits);
        if (w == surface.w_ && h == surface.h_ && stencilBits >= 8) {
            surface.direct = true;
            boundTarget_ = nullptr;
            return true;
        }
    }
    gl_.glGenFramebuffers(1, &surface.framebuffer);
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, surface.framebuffer);
    if (surface.texture_) {
        auto* texture = static_cast<GlTexture*>(surface.texture_);
        if (!realise(*texture)) return false;
        gl_.glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->name, 0);
    } else {
        gl_.glGenRenderbuffers(1, &surface.colour);
        gl_.glBindRenderbuffer(GL_RENDERBUFFER, surface.colour);
        gl_.glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, surface.w_, surface.h_);
        gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, surface.colour);
    }
    gl_.glGenRenderbuffers(1, &surface.depthStencil);
    gl_.glBindRenderbuffer(GL_RENDERBUFFER, surface.depthStencil);
    gl_.glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, surface.w_, surface.h_);
    gl_.glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, surface.depthStencil);
    const GLenum status = gl_.glCheckFramebufferStatus(GL_FRAMEBUFFER);
    boundTarget_ = nullptr;
    if (status != GL_FRAMEBUFFER_COMPLETE) {
        logWarning("graphics", "framebuffer %dx%d incomplete (0x%x)", surface.w_, surface.h_, status);
        return false;
    }
    return true;
}

void GlDevice::freeSurface(GlSurface& surface) {
    if (boundTarget_ == &surface) boundTarget_ = nullptr;
    if (onGlThread() && context_) {
        if (surface.framebuffer) gl_.glDeleteFramebuffers(1, &surface.framebuffer);
        if (surface.colour) gl_.glDeleteRenderbuffers(1, &surface.colour);
        if (surface.depthStencil) gl_.glDeleteRenderbuffers(1, &surface.depthStencil);
    } else {
        std::lock_guard<std::mutex> lock(texturesMutex_);
        if (surface.framebuffer) pendingFramebuffers_.push_back(surface.framebuffer);
        if (surface.colour) pendingRenderbuffers_.push_back(surface.colour);
        if (surface.depthStencil) pendingRenderbuffers_.push_back(surface.depthStencil);
    }
    surface.framebuffer = surface.colour = surface.depthStencil = 0;
    surface.direct = false;
}

void GlDevice::deletePending() {
    std::lock_guard<std::mutex> lock(texturesMutex_);
    if (!pendingTextures_.empty()) gl_.glDeleteTextures(GLsizei(pendingTextures_.size()), pendingTextures_.data());
    if (!pendingFramebuffers_.empty())
        gl_.glDeleteFramebuffers(GLsizei(pendingFramebuffers_.size()), pendingFramebuffers_.data());
    if (!pendingRenderbuffers_.empty())
        gl_.glDeleteRenderbuffers(GLsizei(pendingRenderbuffers_.size()), pendingRenderbuffers_.data());
    pendingTextures_.clear();
    pendingFramebuffers_.clear();
    pendingRenderbuffers_.clear();
}

void GlDevice::destroy() {
    if (!context_) return;
    if (onGlThread()) SDL_GL_MakeCurrent(window_, context_);
    {
        std::lock_guard<std::mutex> lock(texturesMutex_);
        for (GlTexture* texture : textures_) {
            if (texture->name) pendingTextures_.push_back(texture->name);
            if (texture->surface_) {
                GlSurface& s = *texture->surface_;
                if (s.framebuffer) pendingFramebuffers_.push_back(s.framebuffer);
                if (s.depthStencil) pendingRenderbuffers_.push_back(s.depthStencil);
            }
            delete texture;
        }
        textures_.clear();
    }
    if (gl_.glDeleteTextures) {
        deletePending();
        if (backBuffer_) freeSurface(*backBuffer_);
        if (vertexBuffer_) gl_.glDeleteBuffers(1, &vertexBuffer_);
        if (vertexArray_) gl_.glDeleteVertexArrays(1, &vertexArray_);
        if (spriteArray_) gl_.glDeleteVertexArrays(1, &spriteArray_);
        if (spriteProgram_.program) gl_.glDeleteProgram(spriteProgram_.program);
        for (auto& row : programs_)
            for (Program& p : row)
                if (p.program) gl_.glDeleteProgram(p.program);
    }
    backBuffer_.reset();
    SDL_GL_DeleteContext(context_);
    context_ = nullptr;
}

bool GlDevice::beginScene() {
    if (!context_ || !onGlThread()) return false;
    deletePending();
    return true;
}

void GlDevice::present() {
    if (!context_ || !onGlThread() || !backBuffer_) return;
    // Hand the frame to the driver now: a swap on an off-screen surface may
    // not, and a software rasteriser would then queue frame after frame
    // behind the one the player sees.
    gl_.glFlush();
    if (backBuffer_->direct) {
        SDL_GL_SwapWindow(window_);
        return;
    }
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    gl_.glBindFramebuffer(GL_READ_FRAMEBUFFER, backBuffer_->framebuffer);
    gl_.glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    gl_.glDisable(GL_SCISSOR_TEST);
    // Stored top row first; the window's row 0 is its bottom row.
    gl_.glBlitFramebuffer(0, 0, backBuffer_->w_, backBuffer_->h_, 0, h, w, 0, GL_COLOR_BUFFER_BIT,
                          (w == backBuffer_->w_ && h == backBuffer_->h_) ? GL_NEAREST : GL_LINEAR);
    SDL_GL_SwapWindow(window_);
    boundTarget_ = nullptr;
}

void GlDevice::bindTarget(GlSurface* surface) {
    if (boundTarget_ == surface) return;
    gl_.glBindFramebuffer(GL_FRAMEBUFFER, surface->framebuffer);
    gl_.glViewport(0, 0, surface->w_, surface->h_);
    boundTarget_ = surface;
}

bool GlDevice::setRenderTarget(GfxSurface* target) {
    if (!target || !context_ || !onGlThread()) return false;
    auto* surface = static_cast<GlSurface*>(target);
    // CPU-written pixels go up before anything is drawn over them.
    if (surface->texture_ && static_cast<GlTexture*>(surface->texture_)->dirty)
        realise(*static_cast<GlTexture*>(surface->texture_));
    if (!surface->ready() && !makeSurface(*surface)) {
        freeSurface(*surface);
        return false;
    }
    target_ = surface;
    return true;
}

GfxTexture* GlDevice::createTexture(int width, int height, GfxFormat format, GfxTextureKind kind) {
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192 || !context_) return nullptr;
    if (kind != GfxTextureKind::Managed && format != GfxFormat::ARGB8) return nullptr;
    auto* texture = new GlTexture(width, height, format, kind);
    if (kind != GfxTextureKind::Managed) {
        texture->shadow.assign(size_t(width) * size_t(height) * 4, 0);
        texture->dirty = true;
    }
    std::lock_guard<std::mutex> lock(texturesMutex_);
    textures_.insert(texture);
    return texture;
}

void GlDevice::releaseTexture(GfxTexture* gfxTexture) {
    auto* texture = static_cast<GlTexture*>(gfxTexture);
    {
        std::lock_guard<std::mutex> lock(texturesMutex_);
        if (!texture || !textures_.erase(texture)) return;
    }
    if (texture_ == texture) texture_ = nullptr;
    if (texture->surface_) {
        if (target_ == texture->surface_.get()) target_ = backBuffer_.get();
        freeSurface(*texture->surface_);
    }
    if (texture->name) {
        if (onGlThread())
            gl_.glDeleteTextures(1, &texture->name);
        else {
            std::lock_guard<std::mutex> lock(texturesMutex_);
            pendingTextures_.push_back(texture->name);
        }
    }
    delete texture;
}

bool GlDevice::realise(GlTexture& t) {
    if (t.name && !t.dirty) return true;
    if (!onGlThread()) return false;
    const bool fresh = t.name == 0;
    if (fresh) {
        gl_.glGenTextures(1, &t.name);
        gl_.glBindTexture(GL_TEXTURE_2D, t.name);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    } else {
        gl_.glBindTexture(GL_TEXTURE_2D, t.name);
    }
    if (t.format_ == GfxFormat::ARGB8) {
        if (t.shadow.size() < size_t(t.w_) * size_t(t.h_) * 4) t.shadow.resize(size_t(t.w_) * size_t(t.h_) * 4, 0);
        t.opaque = t.kind_ != GfxTextureKind::RenderTarget && allOpaque(t.shadow.data(), t.shadow.size() / 4);
        gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.w_, t.h_, 0, GL_BGRA, GL_UNSIGNED_BYTE, t.shadow.data());
    } else {
        const GLenum format = t.format_ == GfxFormat::DXT1   ? GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
                              : t.format_ == GfxFormat::DXT3 ? GL_COMPRESSED_RGBA_S3TC_DXT3_EXT
                                                             : GL_COMPRESSED_RGBA_S3TC_DXT5_EXT;
        gl_.glCompressedTexImage2D(GL_TEXTURE_2D, 0, format, t.w_, t.h_, 0, GLsizei(t.shadow.size()), t.shadow.data());
    }
    t.dirty = false;
    // Files keep no CPU copy once on the GPU; targets read back on lock.
    if (t.kind_ != GfxTextureKind::Dynamic) std::vector<uint8_t>().swap(t.shadow);
    return true;
}

bool GlDevice::uploadTexture(GfxTexture* gfxTexture, const void* data, size_t size) {
    auto* t = static_cast<GlTexture*>(gfxTexture);
    if (!t || !data) return false;
    if (t->format_ == GfxFormat::ARGB8) {
        const size_t need = size_t(t->w_) * size_t(t->h_) * 4;
        if (size < need) return false;
        size = need;
    }
    t->shadow.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + size);
    t->dirty = true;
    return true;
}

bool GlDevice::lockTexture(GfxTexture* gfxTexture, GfxLockedRect& out, bool readOnly) {
    auto* t = static_cast<GlTexture*>(gfxTexture);
    if (!t || t->format_ != GfxFormat::ARGB8 || t->locked) return false;
    const size_t bytes = size_t(t->w_) * size_t(t->h_) * 4;
    if (t->shadow.size() != bytes) {
        t->shadow.assign(bytes, 0);
        if (t->name && onGlThread()) {
            gl_.glBindTexture(GL_TEXTURE_2D, t->name);
            gl_.glGetTexImage(GL_TEXTURE_2D, 0, GL_BGRA, GL_UNSIGNED_BYTE, t->shadow.data());
        }
    }
    t->locked = true;
    out.bits = t->shadow.data();
    out.pitch = t->w_ * 4;
    if (!readOnly) t->dirty = true;
    return true;
}

void GlDevice::unlockTexture(GfxTexture* gfxTexture) {
    auto* t = static_cast<GlTexture*>(gfxTexture);
    if (!t) return;
    t->locked = false;
    if (!t->dirty && t->kind_ != GfxTextureKind::Dynamic) std::vector<uint8_t>().swap(t->shadow);
}

bool GlDevice::createVertexBuffer(int vertexCount) {
    if (!context_ || !onGlThread() || vertexCount <= 0) return false;
    releaseVertexBuffer();
    gl_.glGenBuffers(1, &vertexBuffer_);
    gl_.glBindVertexArray(vertexArray_);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    gl_.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCount) * GLsizeiptr(sizeof(GfxVertex)), nullptr, GL_STREAM_DRAW);
    gl_.glEnableVertexAttribArray(0);
    gl_.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(GfxVertex), reinterpret_cast<void*>(0));
    gl_.glEnableVertexAttribArray(1);
    // ARGB words are B, G, R, A bytes in memory.
    gl_.glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(GfxVertex), reinterpret_cast<void*>(12));
    gl_.glEnableVertexAttribArray(2);
    gl_.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(GfxVertex), reinterpret_cast<void*>(16));
    vertexCapacity_ = vertexCount;
    mirror_.assign(size_t(vertexCount), GfxVertex{});

    if (!spriteArray_) gl_.glGenVertexArrays(1, &spriteArray_);
    gl_.glBindVertexArray(spriteArray_);
    gl_.glGenBuffers(1, &spriteBuffer_);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
    const GLsizei stride = sizeof(GfxPointSprite);
    gl_.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kSpriteCapacity) * stride, nullptr, GL_STREAM_DRAW);
    gl_.glEnableVertexAttribArray(0);
    gl_.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GfxPointSprite, x)));
    gl_.glEnableVertexAttribArray(1);
    gl_.glVertexAttribPointer(1, 1, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<void*>(offsetof(GfxPointSprite, size)));
    gl_.glEnableVertexAttribArray(2);
    gl_.glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                              reinterpret_cast<void*>(offsetof(GfxPointSprite, colour)));
    gl_.glEnableVertexAttribArray(3);
    gl_.glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GfxPointSprite, u0)));
    spriteCursor_ = 0;
    gl_.glBindVertexArray(vertexArray_);
    return true;
}

void GlDevice::releaseVertexBuffer() {
    if (onGlThread()) {
        if (vertexBuffer_) gl_.glDeleteBuffers(1, &vertexBuffer_);
        if (spriteBuffer_) gl_.glDeleteBuffers(1, &spriteBuffer_);
    }
    vertexBuffer_ = spriteBuffer_ = 0;
    vertexCapacity_ = 0;
    lockCount_ = 0;
}

GfxVertex* GlDevice::lockVertices(int first, int count, GfxLock mode) {
    if (!vertexBuffer_ || !onGlThread() || first < 0 || count <= 0 || first + count > vertexCapacity_) return nullptr;
    lockFirst_ = first;
    lockCount_ = count;
    lockDiscard_ = mode == GfxLock::Discard;
    return mirror_.data() + first;
}

void GlDevice::unlockVertices() {
    if (!vertexBuffer_ || !onGlThread() || lockCount_ <= 0) return;
    const GLsizeiptr stride = sizeof(GfxVertex);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer_);
    // Discard orphans the storage: the GPU keeps drawing from the old one.
    if (lockDiscard_) gl_.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexCapacity_) * stride, nullptr, GL_STREAM_DRAW);
    gl_.glBufferSubData(GL_ARRAY_BUFFER, GLintptr(lockFirst_) * stride, GLsizeiptr(lockCount_) * stride,
                        mirror_.data() + lockFirst_);
    lockCount_ = 0;
}

void GlDevice::applyStates() {
    if (!statesDirty_) return;
    statesDirty_ = false;
    auto s = [&](GfxState st) { return states_[size_t(st)]; };
    // A depth test that always passes and writes nothing changes nothing:
    // leave it off, which saves the rasteriser a depth read per fragment.
    const bool depthMatters =
        s(GfxState::ZEnable) && (s(GfxState::ZWriteEnable) || s(GfxState::ZFunc) != GfxCompareAlways);
    if (depthMatters)
        gl_.glEnable(GL_DEPTH_TEST);
    else
        gl_.glDisable(GL_DEPTH_TEST);
    gl_.glDepthFunc(compareToGl(s(GfxState::ZFunc)));
    gl_.glDepthMask(s(GfxState::ZWriteEnable) ? GL_TRUE : GL_FALSE);
    if (s(GfxState::AlphaBlendEnable))
        gl_.glEnable(GL_BLEND);
    else
        gl_.glDisable(GL_BLEND);
    gl_.glBlendFunc(blendToGl(s(GfxState::SrcBlend)), blendToGl(s(GfxState::DestBlend)));
    if (s(GfxState::StencilEnable))
        gl_.glEnable(GL_STENCIL_TEST);
    else
        gl_.glDisable(GL_STENCIL_TEST);
    gl_.glStencilFunc(compareToGl(s(GfxState::StencilFunc)), GLint(s(GfxState::StencilRef)), s(GfxState::StencilMask));
    gl_.glStencilOp(stencilOpToGl(s(GfxState::StencilFail)), stencilOpToGl(s(GfxState::StencilZFail)),
                    stencilOpToGl(s(GfxState::StencilPass)));
    gl_.glStencilMask(s(GfxState::StencilWriteMask));
    const uint32_t mask = s(GfxState::ColourWriteEnable);
    gl_.glColorMask(mask & GfxWriteRed ? GL_TRUE : GL_FALSE, mask & GfxWriteGreen ? GL_TRUE : GL_FALSE,
                    mask & GfxWriteBlue ? GL_TRUE : GL_FALSE, mask & GfxWriteAlpha ? GL_TRUE : GL_FALSE);
    // Alpha test: only "greater or equal" and "greater" are used; a
    // reference of r passes alphas of at least r / 255.
    // With blending by source alpha and no depth or stencil writes, a
    // fragment the alpha test would drop (alpha < 1/255) changes no pixel,
    // so the test is skipped; "discard" is costly for the rasteriser.
    const uint32_t src = s(GfxState::SrcBlend), dst = s(GfxState::DestBlend);
    const bool blendHidesTransparent =
        s(GfxState::AlphaBlendEnable) && src == GfxBlendSrcAlpha && (dst == GfxBlendInvSrcAlpha || dst == GfxBlendOne);
    const bool testMatters = !blendHidesTransparent || s(GfxState::StencilEnable) || depthMatters;
    float ref = -1.0f;
    if (s(GfxState::AlphaTestEnable) && testMatters) {
        const uint32_t func = s(GfxState::AlphaFunc);
        const float r = static_cast<float>(s(GfxState::AlphaRef) & 255u);
        if (func == GfxCompareGreaterEqual)
            ref = (r - 0.5f) / 255.0f;
        else if (func == GfxCompareGreater)
            ref = (r + 0.5f) / 255.0f;
    }
    alphaTest_ = ref >= 0.0f;
    alphaRef_ = ref;
}

void GlDevice::useProgram(const Program& p, const GfxMatrix& m) {
    gl_.glUseProgram(p.program);
    // Row-vector matrix memory read column-major is its transpose: exactly
    // what "uMatrix * p" needs.
    gl_.glUniformMatrix4fv(p.matrix, 1, GL_FALSE, m.m);
    // Half a pixel right and down in the target; then flip y.
    gl_.glUniform3f(p.target, 1.0f / static_cast<float>(target_->w_), -1.0f / static_cast<float>(target_->h_),
                    target_->direct ? 1.0f : -1.0f);
    if (p.alphaRef >= 0) gl_.glUniform1f(p.alphaRef, alphaRef_);
}

void GlDevice::drawPrimitive(GfxPrimitive type, int firstVertex, int primitiveCount) {
    if (!context_ || !onGlThread() || !target_ || !vertexBuffer_) return;
    const int count = gfxVertexCount(type, primitiveCount);
    if (firstVertex < 0 || count <= 0 || firstVertex + count > vertexCapacity_) return;
    gl_.glBindVertexArray(vertexArray_);
    if (texture_ && !realise(*texture_)) return;
    bindTarget(target_);
    applyStates();
    if (texture_) {
        gl_.glActiveTexture(GL_TEXTURE0);
        gl_.glBindTexture(GL_TEXTURE_2D, texture_->name);
    }
    const GfxMatrix m = transforms_[0] * transforms_[1] * transforms_[2];
    if (type == GfxPrimitive::TriangleList && texture_ && !alphaTest_ && count >= 6 &&
        quadSprites.load(std::memory_order_relaxed)) {
        QuadSpriteSpace space;
        space.matrix = m;
        space.shiftX = 1.0f / static_cast<float>(target_->w_);
        space.shiftY = -1.0f / static_cast<float>(target_->h_);
        space.flipY = target_->direct ? 1.0f : -1.0f;
        space.targetWidth = target_->w_;
        space.targetHeight = target_->h_;
        space.maxPointSize = maxPointSize_;
        if (space.usable()) {
            drawWithSprites(firstVertex, count, space, m);
            return;
        }
    }
    useProgram(programs_[texture_ ? 1 : 0][alphaTest_ ? 1 : 0], m);
    drawArrays(primitiveToGl(type), firstVertex, count, sourceCanBeOpaque() && opaqueVertices(firstVertex, count));
}

// Blending by source alpha ("over") with an opaque texture: where the
// vertex colours are opaque too, every fragment replaces its pixel.
bool GlDevice::sourceCanBeOpaque() const {
    return texture_ && texture_->opaque && states_[size_t(GfxState::AlphaBlendEnable)] &&
           states_[size_t(GfxState::SrcBlend)] == GfxBlendSrcAlpha &&
           states_[size_t(GfxState::DestBlend)] == GfxBlendInvSrcAlpha;
}

// Drawn without blending when it would only copy the source: the rasteriser
// then need not read every pixel back.
void GlDevice::drawArrays(GLenum mode, int first, int count, bool opaque) {
    if (opaque) gl_.glDisable(GL_BLEND);
    gl_.glDrawArrays(mode, first, count);
    if (opaque) gl_.glEnable(GL_BLEND);
}

// Walks the triangles in order: runs of sprite quads go out as points, the
// triangles between them as they are, so the drawing order is kept.
void GlDevice::drawWithSprites(int first, int count, const QuadSpriteSpace& space, const GfxMatrix& m) {
    const Program& triangles = programs_[1][0];
    const bool opaque = sourceCanBeOpaque();
    const int end = first + count;
    int runStart = first;
    int v = first;
    GfxPointSprite sprite;
    while (v + 6 <= end) {
        if (!quadToPointSprite(&mirror_[size_t(v)], space, sprite)) {
            v += 3;
            continue;
        }
        if (v > runStart) {
            gl_.glBindVertexArray(vertexArray_);
            useProgram(triangles, m);
            drawArrays(GL_TRIANGLES, runStart, v - runStart, opaque && opaqueVertices(runStart, v - runStart));
        }
        sprites_.clear();
        do {
            sprites_.push_back(sprite);
            v += 6;
        } while (v + 6 <= end && quadToPointSprite(&mirror_[size_t(v)], space, sprite));
        drawSprites(m, opaque);
        runStart = v;
    }
    if (end > runStart) {
        gl_.glBindVertexArray(vertexArray_);
        useProgram(triangles, m);
        drawArrays(GL_TRIANGLES, runStart, end - runStart, opaque && opaqueVertices(runStart, end - runStart));
    }
}

void GlDevice::drawSprites(const GfxMatrix& m, bool opaqueSource) {
    gl_.glBindVertexArray(spriteArray_);
    gl_.glBindBuffer(GL_ARRAY_BUFFER, spriteBuffer_);
    useProgram(spriteProgram_, m);
    quadSpritesDrawn.fetch_add(sprites_.size(), std::memory_order_relaxed);
    bool opaque = opaqueSource;
    for (size_t i = 0; opaque && i < sprites_.size(); ++i) opaque = (sprites_[i].colour >> 24) == 0xFFu;
    const GLsizeiptr stride = sizeof(GfxPointSprite);
    size_t done = 0;
    while (done < sprites_.size()) {
        const int n = static_cast<int>(std::min(sprites_.size() - done, size_t(kSpriteCapacity)));
        if (spriteCursor_ + n > kSpriteCapacity) {
            // Orphan the full buffer rather than write over sprites the GPU
            // may still be reading.
            gl_.glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(kSpriteCapacity) * stride, nullptr, GL_STREAM_DRAW);
            spriteCursor_ = 0;
        }
        gl_.glBufferSubData(GL_ARRAY_BUFFER, GLintptr(spriteCursor_) * stride, GLsizeiptr(n) * stride,
                            sprites_.data() + done);
        drawArrays(GL_POINTS, spriteCursor_, n, opaque);
        spriteCursor_ += n;
        done += size_t(n);
    }
}

bool GlDevice::opaqueVertices(int first, int count) const {
    for (int i = first; i < first + count; ++i)
        if ((mirror_[size_t(i)].colour >> 24) != 0xFFu) return false;
    return true;
}

void GlDevice::clear(const GfxRect* rects, int count, uint32_t flags, uint32_t colour, float depth, uint32_t stencil) {
    if (!context_ || !onGlThread() || !target_) return;
    bindTarget(target_);
    GLbitfield mask = 0;
    if (flags & GfxClearTarget) mask |= GL_COLOR_BUFFER_BIT;
    if (flags & GfxClearDepth) mask |= GL_DEPTH_BUFFER_BIT;
    if (flags & GfxClearStencil) mask |= GL_STENCIL_BUFFER_BIT;
    gl_.glClearColor(float((colour >> 16) & 255) / 255.0f, float((colour >> 8) & 255) / 255.0f,
                     float(colour & 255) / 255.0f, float(colour >> 24) / 255.0f);
    gl_.glClearDepth(depth);
    gl_.glClearStencil(GLint(stencil));
    // A clear ignores colour-write and stencil-write states.
    gl_.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    gl_.glDepthMask(GL_TRUE);
    gl_.glStencilMask(0xFF);
    if (!rects || count <= 0) {
        gl_.glDisable(GL_SCISSOR_TEST);
        gl_.glClear(mask);
    } else {
        gl_.glEnable(GL_SCISSOR_TEST);
        for (int i = 0; i < count; ++i) {
            const GfxRect& r = rects[i];
            if (r.x2 <= r.x1 || r.y2 <= r.y1) continue;
            // Rows are stored top first, so target rows are scissor rows;
            // the window's framebuffer counts from the bottom.
            const int y = target_->direct ? target_->h_ - r.y2 : r.y1;
            gl_.glScissor(r.x1, y, r.x2 - r.x1, r.y2 - r.y1);
            gl_.glClear(mask);
        }
        gl_.glDisable(GL_SCISSOR_TEST);
    }
    statesDirty_ = true;
}

bool GlDevice::readPixels(int x, int y, int width, int height, uint32_t* out) {
    if (!context_ || !onGlThread() || !target_ || !out) return false;
    if (x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > target_->w_ || y + height > target_->h_)
        return false;
    bindTarget(target_);
    while (gl_.glGetError() != GL_NO_ERROR) {
    }
    if (!target_->direct) {
        gl_.glReadPixels(x, y, width, height, GL_BGRA, GL_UNSIGNED_BYTE, out);
        return gl_.glGetError() == GL_NO_ERROR;
    }
    gl_.glReadPixels(x, target_->h_ - y - height, width, height, GL_BGRA, GL_UNSIGNED_BYTE, out);
    std::vector<uint32_t> row(static_cast<size_t>(width));
    for (int top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
        uint32_t* a = out + size_t(top) * size_t(width);
        uint32_t* b = out + size_t(bottom) * size_t(width);
        std::memcpy(row.data(), a, size_t(width) * 4);
        std::memcpy(a, b, size_t(width) * 4);
        std::memcpy(b, row.data(), size_t(width) * 4);
    }
    return gl_.glGetError() == GL_NO_ERROR;
}

}  // namespace

std::unique_ptr<GfxDevice> createOpenGLDevice() {
    if (!platformNativeWindow()) return nullptr;
    return std::make_unique<GlDevice>();
}
