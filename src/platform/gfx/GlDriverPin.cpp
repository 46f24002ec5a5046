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

// The driver keeps per-thread data in dynamically allocated TLS blocks. The
// sanitizer runtime of this compiler generation guesses the layout of such a
// block from its address, and when a heap block happens to sit at the guessed
// offset the leak checker's thread tracer reads a wild pointer and dies at
// exit ("Tracer caught signal 11"), at random. Not intercepting
// __tls_get_addr avoids the guess; ASAN_OPTIONS given at run time still win.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

#else

void pinGraphicsDriverModules() {}

#endif
