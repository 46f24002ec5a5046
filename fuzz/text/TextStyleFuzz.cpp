// Feeds arbitrary text-style files to the label text path: the styles are
// read, a marked-up text is cut into styled segments, and a vector-font label
// lays it out and renders it with those styles.

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/services/EngineServices.h"
#include "graphics/Graphics.h"
#include "platform/Log.h"
#include "text/GenericFormatter.h"
#include "text/JLabel.h"
#include "text/TextResources.h"

#ifndef TW_FUZZ_FONT
#error "TW_FUZZ_FONT names the TrueType face the labels draw with"
#endif

namespace {

// Holds the current input for the resource reader, whose lambda captures nothing and reads it when
// called, so a reader installed once still serves each run's own bytes.
std::string styles;

void startOnce() {
    static bool started = false;
    if (started) return;
    started = true;
    setLogEchoToStderr(false);
    installEngineServices(EngineServices());
    new Graphics();
    // Static because the reader installed below outlives this call. If the font file cannot be
    // opened it stays empty, and the reader then answers false for everything but the styles file.
    static std::vector<uint8_t> face;
    std::ifstream in(TW_FUZZ_FONT, std::ios::binary);
    face.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    setTextResourceReader([](const String& name, std::vector<uint8_t>& bytes) {
        if (name == String(JLabel::kStylesFile)) {
            bytes.assign(styles.begin(), styles.end());
            return true;
        }
        if (face.empty()) return false;
        bytes = face;
        return true;
    });
}

// Style names found in the file, to mark the text up with.
std::vector<std::string> styleNames(const std::string& text) {
    std::vector<std::string> names;
    size_t at = 0;
    // Each hit moves at past the six characters up to and including the opening quote. In
    // name="red" it goes from 0 to 6, the closing quote is at 9, and substr(6, 3) gives red. An
    // unclosed quote or a value over 40 characters ends the search, keeping the names found so
    // far.
    while (names.size() < 6 && (at = text.find("name=\"", at)) != std::string::npos) {
        at += 6;
        const size_t end = text.find('"', at);
        if (end == std::string::npos || end - at > 40) break;
        names.push_back(text.substr(at, end - at));
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 16 * 1024) return 0;
    startOnce();
    styles.assign(reinterpret_cast<const char*>(data), size);

    std::string marked = "Plain <b>";
    for (const std::string& name : styleNames(styles)) marked += "<" + name + ">Tb " + name + "</" + name + "> ";
    marked += "tail";

    GenericFormatter formatter{FontSettingsStore()};
    const std::string text(styles);
    formatter.loadStylesFromText(text.c_str());
    formatter.setText(String(marked));
    // The cap ends the loop even if the formatter keeps reporting more segments.
    for (int i = 0; i < 64 && formatter.hasMore(); ++i) (void)formatter.nextSegment();

    JLabel label;
    label.setTypeface("DejaVuSans.ttf");
    label.setFontSize(0.0f, 20.0f);
    label.setSize(240, 60);
    label.setAutoShrink(true);
    label.setText(String(marked));
    label.render(true);
    (void)label.bounds();
    return 0;
}
