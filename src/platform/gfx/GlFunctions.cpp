#include "platform/gfx/GlFunctions.h"

#include <SDL2/SDL.h>

#include <cstring>

#include "platform/Log.h"

namespace {

// Entry points the device can do without: WebGL 2 has no texture
// read-back, and the device reads through a framebuffer instead.
bool optional(const char* name) {
#ifdef __EMSCRIPTEN__
    return std::strcmp(name, "glGetTexImage") == 0;
#else
    (void)name;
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
    return ok;
}
