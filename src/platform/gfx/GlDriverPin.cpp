#include "platform/gfx/GlDriverPin.h"

#if defined(TW_PIN_GRAPHICS_DRIVER)
#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

// Shared objects that belong to the graphics driver stack rather than to us.
bool isDriverModule(const char* path) {
    static const char* const kParts[] = {"_dri.so", "libgallium", "libLLVM", "mesa", "libglapi", "libGLX", "libEGL",
                                         "libGL.so", "libGLdispatch", "libdrm"};
    for (const char* part : kParts)
        if (std::strstr(path, part)) return true;
    return false;
}

int pinModule(struct dl_phdr_info* info, size_t, void*) {
    const char* path = info->dlpi_name;
    // RTLD_NOLOAD only adds the flag to an object that is already mapped.
    if (path && *path && isDriverModule(path)) dlopen(path, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    return 0;
}

}  // namespace

void pinGraphicsDriverModules() { dl_iterate_phdr(pinModule, nullptr); }

#else

void pinGraphicsDriverModules() {}

#endif
