// Feeds arbitrary text to the settings file reader, as text and as a file.
// Whatever it accepts is written back and read again, and must come back the
// same.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/window/SettingsFile.h"

namespace {

std::string filePath() {
    static std::string path;
    if (path.empty()) {
        char pattern[] = "/tmp/tw-fuzz-settings-XXXXXX";
        const char* folder = mkdtemp(pattern);
        path = std::string(folder ? folder : "/tmp") + "/settings";
    }
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const SettingsValues values = parseSettingsText(text);
    const std::string written = formatSettingsText(values);
    if (formatSettingsText(parseSettingsText(written)) != written) abort();

    FILE* file = fopen(filePath().c_str(), "wb");
    if (!file) return 0;
    fwrite(data, 1, size, file);
    fclose(file);
    SettingsValues fromFile;
    if (readSettingsFile(filePath(), fromFile) && size < 65536 && fromFile != values) abort();
    return 0;
}
