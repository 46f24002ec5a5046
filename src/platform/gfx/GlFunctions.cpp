#include "platform/gfx/GlFunctions.h"

#include <SDL2/SDL.h>

#include "platform/Log.h"

bool GlFunctions::load() {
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
