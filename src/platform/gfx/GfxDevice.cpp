/*
 * Holds the parts of the graphics layer that no backend owns: vertex counts, row-vector matrix
 * arithmetic, the backend choice and error reports. The choice is one process-wide atomic, read
 * when makeGfxDevice() runs, so a later selection leaves existing devices as they are. Error
 * reports share a mutex-guarded set of the messages already seen.
 */
#include "platform/gfx/GfxDevice.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <set>
#include <string>

#include "platform/Log.h"
#include "platform/gfx/GfxOpenGLDevice.h"
#include "platform/gfx/GfxRecordingDevice.h"
#include "platform/gfx/GfxThreadedDevice.h"
#include "platform/gfx/GlDevice.h"

int gfxVertexCount(GfxPrimitive type, int primitives) {
    // Without this, zero primitives would count as one vertex for a strip and two for a fan.
    if (primitives <= 0) return 0;
    switch (type) {
    case GfxPrimitive::TriangleList: return primitives * 3;
    case GfxPrimitive::LineList: return primitives * 2;
    case GfxPrimitive::LineStrip: return primitives + 1;
    case GfxPrimitive::TriangleFan: return primitives + 2;
    case GfxPrimitive::PointList: return primitives;
    case GfxPrimitive::Count: break;
    }
    return 0;
}

GfxMatrix GfxMatrix::identity() {
    GfxMatrix r{};
    r.m[0] = r.m[5] = r.m[10] = r.m[15] = 1.0f;
    return r;
}

GfxMatrix GfxMatrix::translation(float x, float y, float z) {
    GfxMatrix r = identity();
    r.m[12] = x;
    r.m[13] = y;
    r.m[14] = z;
    return r;
}

GfxMatrix GfxMatrix::scaling(float x, float y, float z) {
    GfxMatrix r = identity();
    r.m[0] = x;
    r.m[5] = y;
    r.m[10] = z;
    return r;
}

GfxMatrix GfxMatrix::rotationZ(float angle) {
    GfxMatrix r = identity();
    const float c = std::cos(angle), s = std::sin(angle);
    r.m[0] = c;
    r.m[1] = s;
    r.m[4] = -s;
    r.m[5] = c;
    return r;
}

// Divides by each extent, so opposite bounds must differ. With l = 0 and r = 1280, x = 0 maps to
// -1 and x = 1280 to 1280 * 2 / 1280 - 1 = 1.
GfxMatrix GfxMatrix::orthoOffCenter(float l, float r, float b, float t, float zn, float zf) {
    GfxMatrix o = identity();
    o.m[0] = 2.0f / (r - l);
    o.m[5] = 2.0f / (t - b);
    o.m[10] = 1.0f / (zf - zn);
    o.m[12] = (l + r) / (l - r);
    o.m[13] = (t + b) / (b - t);
    o.m[14] = zn / (zn - zf);
    return o;
}

// Order matters: scaling by 2 times a translation by 10 takes x = 3 to 16, the reverse order to
// 26.
GfxMatrix GfxMatrix::operator*(const GfxMatrix& o) const {
    GfxMatrix r;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float s = 0;
            for (int k = 0; k < 4; ++k) s += m[i * 4 + k] * o.m[k * 4 + j];
            r.m[i * 4 + j] = s;
        }
    return r;
}

// Compares bits, not values: 0.0 and -0.0 count as different.
bool GfxMatrix::operator==(const GfxMatrix& o) const { return std::memcmp(m, o.m, sizeof m) == 0; }

namespace {
std::atomic<GfxBackend> chosenBackend{GfxBackend::Recording};
}  // namespace

void selectGfxBackend(GfxBackend backend) { chosenBackend.store(backend); }

GfxBackend selectedGfxBackend() { return chosenBackend.load(); }

std::unique_ptr<GfxDevice> makeGfxDevice() {
    switch (selectedGfxBackend()) {
    case GfxBackend::OpenGL:
        if (openGLRenderThreadWanted()) return std::make_unique<GfxThreadedDevice>(createOpenGLDevice());
        return createOpenGLDevice();
    case GfxBackend::Recording: break;
    }
    return std::make_unique<GfxRecordingDevice>();
}

void gfxReportError(const char* file, int line, int code, const char* message) {
    logError("graphics", "device error: %s(%d): code %d: %s", file, line, code, message);
    static std::mutex shownMutex;
    static std::set<std::string> shown;
    {
        std::lock_guard<std::mutex> lock(shownMutex);
        // Keyed by text alone and recorded before the driver checks, so a message first reported
        // without video gets no box later. The lock ends here, so an open box does not hold up
        // other threads' reports.
        if (!shown.insert(message).second) return;
    }
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::string(driver) == "offscreen" || std::string(driver) == "dummy") return;
    char text[512];
    // Longer text is cut to fit; the log line above has its own copy.
    std::snprintf(text, sizeof text, "File: %s\nLine: %d\nError code: %d\n\n%s", file, line, code, message);
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Tarrowind", text, nullptr);
}
