// iconpng <file.png>: writes the window icon the program carries as a PNG,
// for the desktop entry.

#include <cstdio>

#include "graphics/PngEncoder.h"
#include "platform/window/SdlPlatform.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: iconpng <file.png>\n");
        return 2;
    }
    int width = 0, height = 0;
    const uint32_t* pixels = builtInIconPixels(101, width, height);
    if (!pixels || !writePngFile(argv[1], pixels, width, height)) {
        std::fprintf(stderr, "iconpng: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
