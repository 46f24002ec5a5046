#include "platform/gfx/GlFunctions.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/Log.h"

namespace {

// Entry points the device can do without: WebGL 2 has no texture
// read-back, and the device reads through a framebuffer instead. The depth
// clear value is set through whichever of the double and float forms the
// driver has (WebGL 2 only the float one, older desktop drivers only the
// double one).
bool optional(const char* name) {
    if (std::strcmp(name, "glClearDepth") == 0 || std::strcmp(name, "glClearDepthf") == 0) return true;
#ifdef __EMSCRIPTEN__
    return std::strcmp(name, "glGetTexImage") == 0;
#else
    return false;
#endif
}

}  // namespace

bool GlFunctions::load() {
    bool ok = true;
#define TW_LOAD(type, name)                                           \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));      \
    if (!name && !optional(#name)) {                                  \
        logError("graphics", "OpenGL function %s is missing", #name); \
        ok = false;                                                   \
    }
    TW_GL_FUNCTIONS(TW_LOAD)
#undef TW_LOAD
    if (!glClearDepth && !glClearDepthf) {
        logError("graphics", "OpenGL function glClearDepth is missing");
        ok = false;
    }
    return ok;
}
