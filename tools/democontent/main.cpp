// democontent: generates the demo game's pictures and sounds (logos,
// title-screen art, buttons, atlas pictures, sound effects and music), so
// no binary art has to live in the repository.
//
//   democontent <font.ttf> <bold-font.ttf> <out-folder>
//
// Writes <out>/loose/images, <out>/loose/sounds (loose content),
// <out>/atlas/opaque, <out>/atlas/alpha and <out>/atlas/sounds (the
// sources of the opaque and the translucent image atlas and of the sound
// atlas).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "OggWriter.h"
#include "PngFile.h"
#include "TextPainter.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr int kRate = 44100;

// ---- pictures --------------------------------------------------------------

Picture publisherLogo(const TextPainter& bold, const TextPainter& regular) {
    Picture p(560, 280);
    // A rising sun: rays, then the disc.
    for (int i = 0; i < 12; ++i) {
        const float a = kPi * (i / 11.0f);
        const float cx = 280, cy = 150;
        p.fillTriangle(cx + std::cos(a - 0.08f) * 70, cy - std::sin(a - 0.08f) * 70, cx + std::cos(a + 0.08f) * 70,
                       cy - std::sin(a + 0.08f) * 70, cx + std::cos(a) * 125, cy - std::sin(a) * 125, 0xF2A33A);
    }
    p.fillCircle(280, 150, 62, 0xE8572A);
    p.fillRoundRect(120, 150, 320, 66, 0, 0xFFFFFF);
    bold.drawCentred(p, "ARDO", 280, 236, 0x3A2A5C);
    regular.drawCentred(p, "p u b l i s h i n g", 280, 268, 0x7A6A8C);
    return p;
}

Picture makerLogo(const TextPainter& bold, const TextPainter& regular) {
    Picture p(640, 300);
    // Three peaks over a lake line.
    p.fillTriangle(170, 170, 270, 40, 370, 170, 0x2D6E8E);
    p.fillTriangle(270, 170, 350, 70, 430, 170, 0x3F9BB5);
    p.fillTriangle(230, 80, 270, 40, 310, 80, 0xFFFFFF, 0.9f);
    p.fillRoundRect(150, 172, 300, 8, 4, 0x2D6E8E);
    bold.drawCentred(p, "VANTOREL", 320, 250, 0x1E3F55);
    regular.drawCentred(p, "g a m e s", 320, 288, 0x4F7F95);
    return p;
}

Picture titleBackground() {
    Picture p(1280, 960);
    p.verticalGradient(0x5BA7D9, 0xF4D9A6);
    p.fillCircle(1010, 250, 90, 0xFFF1B8, 0.9f);
    p.fillCircle(200, 1500, 900, 0x6E9E57);
    p.fillCircle(1150, 1650, 1000, 0x4F8345);
    p.fillCircle(640, 2200, 1450, 0x3C6B37);
    for (int i = 0; i < 9; ++i) {
        const float x = 80 + i * 140.0f + (i % 2) * 40, y = 760 + (i % 3) * 30.0f;
        p.fillRoundRect(x - 6, y, 12, 50, 3, 0x5A3B22);
        p.fillCircle(x, y - 10, 34, 0x2E5A2B);
    }
    return p;
}

Picture titleLogo(const TextPainter& big) {
    Picture p(900, 200);
    big.drawCentred(p, "Tarrowind", 456, 146, 0x1B2E3C, 0.6f);
    big.drawCentred(p, "Tarrowind", 450, 140, 0xFFF6DA);
    return p;
}

Picture buttonPicture(uint32_t fillColour, uint32_t rimColour) {
    Picture p(320, 84);
    p.fillRoundRect(2, 2, 316, 80, 24, rimColour);
    p.fillRoundRect(8, 8, 304, 68, 19, fillColour);
    p.fillRoundRect(16, 12, 288, 24, 12, 0xFFFFFF, 0.18f);
    return p;
}

Picture smallButton(uint32_t fillColour, uint32_t rimColour) {
    Picture p(96, 96);
    p.fillCircle(48, 48, 46, rimColour);
    p.fillCircle(48, 48, 39, fillColour);
    p.fillTriangle(38, 28, 38, 68, 68, 48, 0xFFFFFF);
    return p;
}

// The mouse pointer: an arrow whose tip is the picture's top-left corner.
Picture cursor(uint32_t colour) {
    Picture p(40, 48);
    p.fillTriangle(1, 1, 1, 40, 30, 30, 0x1B2430);
    p.fillTriangle(4, 7, 4, 33, 23, 27, colour);
    return p;
}

// An opaque framed panel.
Picture panel() {
    Picture p(480, 240);
    p.verticalGradient(0x24465A, 0x142734);
    p.fillRoundRect(8, 8, 464, 224, 16, 0x2F6074);
    p.fillRoundRect(16, 16, 448, 208, 12, 0x1B3644);
    return p;
}

Picture gem(uint32_t colour) {
    Picture p(64, 64);
    p.fillTriangle(32, 4, 60, 28, 4, 28, colour);
    p.fillTriangle(4, 28, 60, 28, 32, 60, colour);
    p.fillTriangle(32, 8, 48, 26, 20, 26, 0xFFFFFF, 0.35f);
    return p;
}

Picture star(uint32_t colour) {
    Picture p(64, 64);
    for (int i = 0; i < 5; ++i) {
        const float a = -kPi / 2 + i * 2 * kPi / 5;
        p.fillTriangle(32 + std::cos(a) * 30, 32 + std::sin(a) * 30, 32 + std::cos(a + 2.3f) * 12,
                       32 + std::sin(a + 2.3f) * 12, 32 + std::cos(a - 2.3f) * 12, 32 + std::sin(a - 2.3f) * 12,
                       colour);
    }
    p.fillCircle(32, 32, 12, colour);
    return p;
}

// ---- sounds ----------------------------------------------------------------

// A decaying tone from f0 to f1 Hz (mono).
std::vector<float> sweep(float seconds, float f0, float f1, float decay, float gain) {
    std::vector<float> out(static_cast<size_t>(seconds * kRate));
    float phase = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        const float t = static_cast<float>(i) / kRate;
        const float f = f0 + (f1 - f0) * t / seconds;
        phase += 2 * kPi * f / kRate;
        const float attack = std::min(1.0f, t * 400);
        out[i] = gain * attack * std::exp(-decay * t) * (std::sin(phase) + 0.3f * std::sin(2 * phase));
    }
    return out;
}

std::vector<float> mix(std::vector<float> a, const std::vector<float>& b, size_t offset) {
    if (a.size() < offset + b.size()) a.resize(offset + b.size(), 0);
    for (size_t i = 0; i < b.size(); ++i) a[offset + i] += b[i];
    return a;
}

// Title music: a looping chord progression with arpeggio, bass, pad and soft
// noise percussion, in stereo. Long enough to be streamed.
std::vector<float> titleMusic(float seconds) {
    const size_t frames = static_cast<size_t>(seconds * kRate);
    std::vector<float> out(frames * 2, 0);
    const float chords[4][3] = {
        {220.0f, 277.18f, 329.63f}, {196.0f, 246.94f, 293.66f}, {174.61f, 220.0f, 261.63f}, {196.0f, 246.94f, 329.63f}};
    const float beat = 60.0f / 96.0f;
    uint32_t noise = 12345;
    for (size_t i = 0; i < frames; ++i) {
        const float t = static_cast<float>(i) / kRate;
        const int bar = static_cast<int>(t / (4 * beat)) % 4;
        const float inBeat = std::fmod(t, beat / 2);
        const int step = static_cast<int>(t / (beat / 2)) % 3;
        const float* chord = chords[bar];
        float pad = 0;
        for (int k = 0; k < 3; ++k)
            pad += std::sin(2 * kPi * chord[k] * t) * 0.06f + std::sin(2 * kPi * chord[k] * 2.003f * t) * 0.02f;
        const float arp = std::sin(2 * kPi * chord[step] * 2 * t) * 0.18f * std::exp(-6 * inBeat);
        const float bass = std::sin(2 * kPi * chord[0] / 2 * t) * 0.16f;
        noise = noise * 1664525u + 1013904223u;
        const float white = (static_cast<float>(noise >> 8) / 8388608.0f) - 1.0f;
        const float hat = white * 0.05f * std::exp(-40 * inBeat);
        const float pan = 0.5f + 0.3f * std::sin(2 * kPi * 0.1f * t);
        out[i * 2] = pad + bass + arp * pan + hat * 0.7f;
        out[i * 2 + 1] = pad + bass + arp * (1 - pan) + hat;
    }
    // Fade the ends so the loop point does not click.
    const size_t fade = kRate / 20;
    for (size_t i = 0; i < fade && i < frames; ++i) {
        const float g = static_cast<float>(i) / fade;
        out[i * 2] *= g;
        out[i * 2 + 1] *= g;
        out[(frames - 1 - i) * 2] *= g;
        out[(frames - 1 - i) * 2 + 1] *= g;
    }
    return out;
}

bool ok = true;

void savePicture(const std::string& path, const Picture& p) { ok = writePng(path, p) && ok; }
void saveMono(const std::string& path, const std::vector<float>& samples) {
    ok = writeOgg(path, samples, 1, kRate, 0.4f) && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: democontent <font.ttf> <bold-font.ttf> <out-folder>\n");
        return 2;
    }
    const std::string out = argv[3];
    const std::string images = out + "/loose/images", sounds = out + "/loose/sounds";
    const std::string atlasImages = out + "/atlas/alpha", atlasOpaque = out + "/atlas/opaque";
    const std::string atlasSounds = out + "/atlas/sounds";
    for (const std::string& folder : {images, sounds, atlasImages, atlasOpaque, atlasSounds})
        if (!makeFolders(folder)) {
            std::fprintf(stderr, "cannot create %s\n", folder.c_str());
            return 1;
        }
    TextPainter regular(argv[1], 22), bold(argv[2], 78), title(argv[2], 130);
    if (!regular.ok() || !bold.ok() || !title.ok()) return 1;

    savePicture(images + "/ardo.png", publisherLogo(bold, regular));
    savePicture(images + "/vantorel.png", makerLogo(bold, regular));
    savePicture(images + "/title_bg.png", titleBackground());
    savePicture(images + "/title_logo.png", titleLogo(title));
    savePicture(images + "/button.png", buttonPicture(0x2F7F8F, 0x1C4B55));
    savePicture(images + "/button_over.png", buttonPicture(0x46A9B8, 0xF2C14E));
    savePicture(images + "/button_down.png", buttonPicture(0x1F5D69, 0xF2C14E));
    savePicture(images + "/button_small.png", smallButton(0x2F7F8F, 0x1C4B55));
    savePicture(images + "/button_small_over.png", smallButton(0x46A9B8, 0xF2C14E));
    savePicture(images + "/button_small_down.png", smallButton(0x1F5D69, 0xF2C14E));
    savePicture(images + "/cursor.png", cursor(0xFFFFFF));
    savePicture(images + "/cursor_down.png", cursor(0xF2C14E));
    savePicture(atlasImages + "/gem_red.png", gem(0xD8434A));
    savePicture(atlasImages + "/gem_blue.png", gem(0x3C7BD8));
    savePicture(atlasImages + "/star.png", star(0xF4C430));
    savePicture(atlasOpaque + "/gallery_panel.png", panel());

    saveMono(sounds + "/click.ogg", sweep(0.08f, 1800, 900, 50, 0.5f));
    saveMono(sounds + "/hover.ogg", sweep(0.15f, 660, 880, 25, 0.3f));
    saveMono(sounds + "/bounce.ogg", sweep(0.35f, 300, 90, 9, 0.6f));
    saveMono(atlasSounds + "/chime.ogg",
             mix(sweep(0.6f, 1046, 1046, 5, 0.3f), sweep(0.5f, 1318, 1318, 6, 0.25f), kRate / 10));
    saveMono(atlasSounds + "/pickup.ogg", sweep(0.1f, 990, 1320, 30, 0.3f));
    ok = writeOgg(sounds + "/music_title.ogg", titleMusic(40.0f), 2, kRate, 0.7f) && ok;
    return ok ? 0 : 1;
}
