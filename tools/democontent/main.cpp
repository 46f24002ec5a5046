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

// The pointer over a piece that can be picked up: a round grip whose
// centre is where the pointer points (the cursor's handle is top-left, so
// the grip is drawn around the picture's corner region).
Picture handCursor() {
    Picture p(40, 48);
    p.fillTriangle(1, 1, 1, 40, 30, 30, 0x1B2430);
    p.fillTriangle(4, 7, 4, 33, 23, 27, 0x90F0A8);
    p.fillCircle(27, 33, 11, 0x1B2430);
    p.fillCircle(27, 33, 8, 0xFFFFFF);
    p.fillCircle(27, 33, 4, 0x90F0A8);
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

// ---- game pictures -----------------------------------------------------------

// A filled regular polygon of n corners around (cx, cy), first corner up.
void fillRegular(Picture& p, float cx, float cy, float r, int n, float turn, uint32_t colour, float alpha = 1.0f) {
    for (int i = 0; i < n; ++i) {
        const float a0 = turn - kPi / 2 + i * 2 * kPi / n, a1 = turn - kPi / 2 + (i + 1) * 2 * kPi / n;
        p.fillTriangle(cx, cy, cx + std::cos(a0) * r, cy + std::sin(a0) * r, cx + std::cos(a1) * r,
                       cy + std::sin(a1) * r, colour, alpha);
    }
}

uint32_t shade(uint32_t colour, float k) {
    auto ch = [&](int s) {
        const float v = ((colour >> s) & 0xFF) * k;
        return static_cast<uint32_t>(v > 255 ? 255 : v) << s;
    };
    return ch(16) | ch(8) | ch(0);
}

// The five kinds of piece: each has its own colour and its own cut, so the
// kinds stay apart for players who confuse colours.
Picture piece(int kind) {
    static const uint32_t colours[5] = {0xE0404A, 0x3C7BE0, 0x3DBA5A, 0xF2C230, 0xA257D8};
    const uint32_t c = colours[kind];
    Picture p(88, 88);
    p.fillCircle(44, 48, 38, 0x000000, 0.25f);  // soft shadow
    switch (kind) {
    case 0:  // ruby: a rhombus
        p.fillTriangle(44, 4, 82, 42, 6, 42, shade(c, 0.7f));
        p.fillTriangle(6, 42, 82, 42, 44, 82, shade(c, 0.7f));
        p.fillTriangle(44, 12, 72, 42, 16, 42, c);
        p.fillTriangle(16, 42, 72, 42, 44, 72, shade(c, 0.85f));
        break;
    case 1:  // sapphire: a round stone
        p.fillCircle(44, 44, 38, shade(c, 0.7f));
        p.fillCircle(44, 44, 31, c);
        break;
    case 2:  // emerald: an octagon
        fillRegular(p, 44, 44, 39, 8, kPi / 8, shade(c, 0.7f));
        fillRegular(p, 44, 44, 30, 8, kPi / 8, c);
        break;
    case 3:  // topaz: a triangle
        p.fillTriangle(44, 4, 84, 78, 4, 78, shade(c, 0.7f));
        p.fillTriangle(44, 18, 72, 70, 16, 70, c);
        break;
    default:  // amethyst: a hexagon
        fillRegular(p, 44, 44, 39, 6, 0, shade(c, 0.7f));
        fillRegular(p, 44, 44, 30, 6, 0, c);
        break;
    }
    p.fillCircle(34, 30, 9, 0xFFFFFF, 0.55f);
    p.fillCircle(31, 27, 4, 0xFFFFFF, 0.8f);
    return p;
}

Picture stone(bool cracked) {
    Picture p(88, 88);
    p.fillRoundRect(6, 8, 76, 74, 18, 0x4A4E57);
    p.fillRoundRect(10, 10, 68, 64, 15, 0x8C909A);
    p.fillRoundRect(16, 14, 40, 14, 7, 0xFFFFFF, 0.25f);
    if (cracked) {
        p.fillTriangle(40, 12, 48, 12, 40, 50, 0x2C2F36);
        p.fillTriangle(40, 44, 46, 46, 28, 74, 0x2C2F36);
        p.fillTriangle(44, 44, 48, 40, 66, 64, 0x2C2F36);
    }
    return p;
}

// A small glowing dot for particles (white: the behaviour tints it).
Picture spark() {
    Picture p(32, 32);
    for (int r = 15; r > 0; --r) p.fillCircle(16, 16, static_cast<float>(r), 0xFFFFFF, 0.09f);
    p.fillCircle(16, 16, 4, 0xFFFFFF);
    return p;
}

Picture sparkle(float turn) {
    Picture p(64, 64);
    for (int i = 0; i < 4; ++i) {
        const float a = turn + i * kPi / 2;
        p.fillTriangle(32 + std::cos(a) * 30, 32 + std::sin(a) * 30, 32 + std::cos(a + 1.3f) * 6,
                       32 + std::sin(a + 1.3f) * 6, 32 + std::cos(a - 1.3f) * 6, 32 + std::sin(a - 1.3f) * 6, 0xFFF7C0);
    }
    p.fillCircle(32, 32, 7, 0xFFFFFF);
    return p;
}

Picture ring(uint32_t colour) {
    Picture p(100, 100);
    p.fillCircle(50, 50, 47, colour);
    // Punch the middle out: clear alpha inside radius 38.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            const float d = std::sqrt((x - 49.5f) * (x - 49.5f) + (y - 49.5f) * (y - 49.5f));
            uint8_t* px = p.at(x, y);
            if (d < 38)
                px[3] = 0;
            else if (d < 39)
                px[3] = static_cast<uint8_t>(px[3] * (d - 38));
        }
    return p;
}

// The board: a wooden tray with 6 x 6 wells of 96 pixels.
Picture board() {
    Picture p(608, 608);
    p.fillRoundRect(0, 0, 608, 608, 28, 0x5A3B22);
    p.fillRoundRect(6, 6, 596, 596, 24, 0x7A5232);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 6; ++c) {
            const float x = 8 + c * 96.0f, y = 8 + r * 96.0f;
            p.fillRoundRect(x + 4, y + 4, 88, 88, 14, 0x3E2716);
            p.fillRoundRect(x + 6, y + 7, 84, 83, 12, (r + c) % 2 ? 0xE9D9B8 : 0xF3E6C8);
        }
    return p;
}

// The level backdrop, cut into four tiles: a night-blue field with soft
// light spots and a faint diamond lattice.
Picture levelBackground() {
    Picture p(1280, 960);
    p.verticalGradient(0x1D3557, 0x2B5C6B);
    for (int i = 0; i < 14; ++i) {
        const float x = static_cast<float>((i * 397) % 1280), y = static_cast<float>((i * 251) % 960);
        p.fillCircle(x, y, 60.0f + (i % 4) * 30, 0xFFFFFF, 0.035f);
    }
    for (int y = 0; y < 960; y += 80)
        for (int x = (y / 80) % 2 ? 40 : 0; x < 1280; x += 80) p.fillCircle(x, y, 3, 0xFFFFFF, 0.12f);
    return p;
}

Picture crop(const Picture& from, int x0, int y0, int w, int h) {
    Picture p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* s = &from.rgba[(static_cast<size_t>(y0 + y) * from.width + x0 + x) * 4];
            uint8_t* d = p.at(x, y);
            for (int k = 0; k < 4; ++k) d[k] = s[k];
        }
    return p;
}

// Border panel pieces: a 32 x 32 top-left corner and a 32 x 32 left edge
// (outer edge on the left). The panel tints them with its colour and fills
// its centre with that colour, so they are drawn in greys: white inside
// (the panel's colour), a darker rim and a light line within it.
Picture panelCorner() {
    Picture p(32, 32);
    p.fillRoundRect(0, 0, 72, 72, 24, 0x202020);
    p.fillRoundRect(3, 3, 72, 72, 21, 0xE8E8E8);
    p.fillRoundRect(5, 5, 72, 72, 19, 0x9A9A9A);
    p.fillRoundRect(7, 7, 72, 72, 17, 0xFFFFFF);
    return p;
}

Picture panelSide() {
    Picture p(32, 32);
    p.fillRoundRect(0, -10, 72, 52, 0, 0x202020);
    p.fillRoundRect(3, -10, 72, 52, 0, 0xE8E8E8);
    p.fillRoundRect(5, -10, 72, 52, 0, 0x9A9A9A);
    p.fillRoundRect(7, -10, 72, 52, 0, 0xFFFFFF);
    return p;
}

// A level node on the map: a round badge (open, done or locked).
Picture levelNode(uint32_t fill, uint32_t rim) {
    Picture p(120, 120);
    p.fillCircle(60, 64, 56, 0x000000, 0.3f);
    p.fillCircle(60, 60, 56, rim);
    p.fillCircle(60, 60, 47, fill);
    p.fillRoundRect(30, 22, 60, 20, 10, 0xFFFFFF, 0.2f);
    return p;
}

Picture lock() {
    Picture p(48, 56);
    p.fillRoundRect(8, 2, 32, 34, 16, 0xD0D4DC);
    p.fillRoundRect(15, 9, 18, 30, 9, 0x000000, 0.0f);
    for (int y = 9; y < 30; ++y)
        for (int x = 15; x < 33; ++x) {
            uint8_t* px = p.at(x, y);
            const float dx = x + 0.5f - 24, dy = y + 0.5f - 18;
            if (dx * dx / 81 + dy * dy / 81 < 1 || y > 18) px[3] = 0;
        }
    p.fillRoundRect(2, 24, 44, 30, 6, 0xE8B23A);
    p.fillCircle(24, 36, 5, 0x5A3B22);
    p.fillRoundRect(22, 38, 4, 10, 2, 0x5A3B22);
    return p;
}

Picture starPicture(uint32_t colour, uint32_t rim, int size) {
    Picture p(size, size);
    const float c = size / 2.0f, r = size * 0.48f, ri = size * 0.2f;
    for (int i = 0; i < 5; ++i) {
        const float a = -kPi / 2 + i * 2 * kPi / 5;
        p.fillTriangle(c + std::cos(a) * r, c + std::sin(a) * r, c + std::cos(a + 1.2566f) * ri * 1.1f,
                       c + std::sin(a + 1.2566f) * ri * 1.1f, c + std::cos(a - 1.2566f) * ri * 1.1f,
                       c + std::sin(a - 1.2566f) * ri * 1.1f, rim);
    }
    fillRegular(p, c, c, ri * 1.2f, 5, kPi / 5, rim);
    for (int i = 0; i < 5; ++i) {
        const float a = -kPi / 2 + i * 2 * kPi / 5;
        p.fillTriangle(c + std::cos(a) * r * 0.8f, c + std::sin(a) * r * 0.8f, c + std::cos(a + 1.2566f) * ri * 0.8f,
                       c + std::sin(a + 1.2566f) * ri * 0.8f, c + std::cos(a - 1.2566f) * ri * 0.8f,
                       c + std::sin(a - 1.2566f) * ri * 0.8f, colour);
    }
    fillRegular(p, c, c, ri * 0.9f, 5, kPi / 5, colour);
    return p;
}

// The storyteller: a round-faced keeper of gems with a teal hood.
Picture portrait() {
    Picture p(260, 300);
    p.fillRoundRect(20, 150, 220, 160, 90, 0x2F7F8F);
    p.fillCircle(130, 120, 100, 0x2F7F8F);
    p.fillCircle(130, 135, 72, 0xF1C9A5);
    p.fillCircle(104, 128, 9, 0x2B2B35);
    p.fillCircle(156, 128, 9, 0x2B2B35);
    p.fillCircle(107, 125, 3, 0xFFFFFF);
    p.fillCircle(159, 125, 3, 0xFFFFFF);
    p.fillCircle(92, 152, 11, 0xE88C8C, 0.5f);
    p.fillCircle(168, 152, 11, 0xE88C8C, 0.5f);
    p.fillRoundRect(114, 160, 32, 10, 5, 0x9A4A3A);
    p.fillTriangle(130, 20, 150, 40, 110, 40, 0xF2C14E);
    fillRegular(p, 130, 232, 22, 4, kPi / 4, 0xE0404A);
    p.fillCircle(124, 226, 5, 0xFFFFFF, 0.6f);
    return p;
}

Picture sliderTrack() {
    Picture p(560, 28);
    p.fillRoundRect(0, 0, 560, 28, 14, 0x142734);
    p.fillRoundRect(4, 4, 552, 20, 10, 0x46A9B8);
    for (int i = 0; i <= 10; ++i) p.fillCircle(30 + i * 50.0f, 14, 3, 0x142734);
    return p;
}

Picture knob() {
    Picture p(56, 56);
    p.fillCircle(28, 30, 26, 0x000000, 0.3f);
    p.fillCircle(28, 28, 25, 0xF2C14E);
    p.fillCircle(28, 28, 19, 0xFFE9A8);
    return p;
}

// A small square button face with a symbol drawn by the caller.
Picture iconButton(uint32_t fill, uint32_t rim, int symbol) {
    Picture p(96, 96);
    p.fillRoundRect(2, 2, 92, 92, 22, rim);
    p.fillRoundRect(8, 8, 80, 80, 17, fill);
    switch (symbol) {
    case 0:  // pause
        p.fillRoundRect(30, 26, 12, 44, 4, 0xFFFFFF);
        p.fillRoundRect(54, 26, 12, 44, 4, 0xFFFFFF);
        break;
    case 1:  // left arrow
        p.fillTriangle(28, 48, 60, 24, 60, 72, 0xFFFFFF);
        break;
    default:  // right arrow
        p.fillTriangle(68, 48, 36, 24, 36, 72, 0xFFFFFF);
        break;
    }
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
using Chords = float[4][3];

std::vector<float> music(float seconds, const Chords& chords, float bpm) {
    const size_t frames = static_cast<size_t>(seconds * kRate);
    std::vector<float> out(frames * 2, 0);
    const float beat = 60.0f / bpm;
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

std::vector<float> titleMusic(float seconds) {
    static const Chords chords = {
        {220.0f, 277.18f, 329.63f}, {196.0f, 246.94f, 293.66f}, {174.61f, 220.0f, 261.63f}, {196.0f, 246.94f, 329.63f}};
    return music(seconds, chords, 96.0f);
}

// Play music: brighter chords in C, a little faster.
std::vector<float> levelMusic(float seconds) {
    static const Chords chords = {
        {261.63f, 329.63f, 392.0f}, {220.0f, 261.63f, 329.63f}, {174.61f, 220.0f, 261.63f}, {196.0f, 246.94f, 293.66f}};
    return music(seconds, chords, 112.0f);
}

// Credits music: slow and soft.
std::vector<float> creditsMusic(float seconds) {
    static const Chords chords = {
        {174.61f, 220.0f, 261.63f}, {164.81f, 207.65f, 246.94f}, {146.83f, 185.0f, 220.0f}, {164.81f, 196.0f, 246.94f}};
    return music(seconds, chords, 72.0f);
}

// A short rising arpeggio of n notes from f0, each a step of ratio up.
std::vector<float> arpeggio(int n, float f0, float ratio, float step, float gain) {
    std::vector<float> out;
    float f = f0;
    for (int i = 0; i < n; ++i, f *= ratio)
        out = mix(std::move(out), sweep(0.35f, f, f, 9, gain), static_cast<size_t>(i * step * kRate));
    return out;
}

bool ok = true;

void savePicture(const std::string& path, const Picture& p) { ok = writePng(path, p) && ok; }
void saveMono(const std::string& path, const std::vector<float>& samples) {
    ok = writeOgg(path, samples, 1, kRate, 0.4f) && ok;
}

// A picture cut into the four QUAD_ tiles (A top-left, B top-right, C
// bottom-left, D bottom-right) that the atlas assembles back into one
// picture of the plain name.
void saveQuarters(const std::string& folder, const std::string& name, const Picture& whole) {
    static const char* quarters[4] = {"A", "B", "C", "D"};
    const int w = whole.width / 2, h = whole.height / 2;
    for (int q = 0; q < 4; ++q)
        savePicture(folder + "/QUAD_" + name + "." + quarters[q] + ".png", crop(whole, (q % 2) * w, (q / 2) * h, w, h));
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
    savePicture(images + "/title_logo.png", titleLogo(title));
    savePicture(images + "/button.png", buttonPicture(0x2F7F8F, 0x1C4B55));
    savePicture(images + "/button_over.png", buttonPicture(0x46A9B8, 0xF2C14E));
    savePicture(images + "/button_down.png", buttonPicture(0x1F5D69, 0xF2C14E));
    savePicture(images + "/button_small.png", smallButton(0x2F7F8F, 0x1C4B55));
    savePicture(images + "/button_small_over.png", smallButton(0x46A9B8, 0xF2C14E));
    savePicture(images + "/button_small_down.png", smallButton(0x1F5D69, 0xF2C14E));
    savePicture(images + "/cursor.png", cursor(0xFFFFFF));
    savePicture(images + "/cursor_down.png", cursor(0xF2C14E));
    savePicture(images + "/cursor_hand.png", handCursor());
    savePicture(atlasImages + "/gem_red.png", gem(0xD8434A));
    savePicture(atlasImages + "/gem_blue.png", gem(0x3C7BD8));
    savePicture(atlasImages + "/star.png", star(0xF4C430));
    savePicture(atlasOpaque + "/gallery_panel.png", panel());

    // The game's pieces and board things live in the translucent atlas;
    // the level backdrop is cut into four tiles in the opaque one.
    static const char* kinds[5] = {"red", "blue", "green", "yellow", "purple"};
    for (int k = 0; k < 5; ++k) savePicture(atlasImages + "/piece_" + kinds[k] + ".png", piece(k));
    savePicture(atlasImages + "/stone.png", stone(false));
    savePicture(atlasImages + "/stone_cracked.png", stone(true));
    savePicture(atlasImages + "/spark.png", spark());
    for (int i = 0; i < 3; ++i)
        savePicture(atlasImages + "/sparkle_" + std::to_string(i + 1) + ".png", sparkle(i * kPi / 6));
    savePicture(atlasImages + "/hint.png", ring(0xFFF1B8));
    savePicture(atlasImages + "/star_big.png", starPicture(0xF4C430, 0x8A5A10, 96));
    savePicture(atlasImages + "/star_big_empty.png", starPicture(0x3A4A5A, 0x1B2430, 96));
    savePicture(atlasImages + "/star_small.png", starPicture(0xF4C430, 0x8A5A10, 36));
    savePicture(atlasImages + "/star_small_empty.png", starPicture(0x3A4A5A, 0x1B2430, 36));
    savePicture(images + "/board.png", board());
    savePicture(images + "/panel_corner.png", panelCorner());
    savePicture(images + "/panel_side.png", panelSide());
    savePicture(images + "/node_open.png", levelNode(0x2F9F6F, 0xF2C14E));
    savePicture(images + "/node_open_over.png", levelNode(0x46C98F, 0xFFF1B8));
    savePicture(images + "/node_locked.png", levelNode(0x5A6470, 0x3A4048));
    savePicture(images + "/lock.png", lock());
    savePicture(images + "/portrait.png", portrait());
    savePicture(images + "/slider_track.png", sliderTrack());
    savePicture(images + "/knob.png", knob());
    savePicture(images + "/icon_pause.png", iconButton(0x2F7F8F, 0x1C4B55, 0));
    savePicture(images + "/icon_pause_over.png", iconButton(0x46A9B8, 0xF2C14E, 0));
    savePicture(images + "/icon_left.png", iconButton(0x2F7F8F, 0x1C4B55, 1));
    savePicture(images + "/icon_left_over.png", iconButton(0x46A9B8, 0xF2C14E, 1));
    savePicture(images + "/icon_right.png", iconButton(0x2F7F8F, 0x1C4B55, 2));
    savePicture(images + "/icon_right_over.png", iconButton(0x46A9B8, 0xF2C14E, 2));
    // The two 1280 x 960 backdrops are cut into four tiles each in the
    // opaque atlas, whose pages stay compressed in texture memory.
    saveQuarters(atlasOpaque, "title_bg", titleBackground());
    saveQuarters(atlasOpaque, "level_bg", levelBackground());

    saveMono(sounds + "/click.ogg", sweep(0.08f, 1800, 900, 50, 0.5f));
    saveMono(sounds + "/hover.ogg", sweep(0.15f, 660, 880, 25, 0.3f));
    saveMono(sounds + "/bounce.ogg", sweep(0.35f, 300, 90, 9, 0.6f));
    saveMono(atlasSounds + "/chime.ogg",
             mix(sweep(0.6f, 1046, 1046, 5, 0.3f), sweep(0.5f, 1318, 1318, 6, 0.25f), kRate / 10));
    saveMono(atlasSounds + "/pickup.ogg", sweep(0.1f, 990, 1320, 30, 0.3f));
    ok = writeOgg(sounds + "/music_title.ogg", titleMusic(40.0f), 2, kRate, 0.7f) && ok;
    ok = writeOgg(sounds + "/music_level.ogg", levelMusic(34.3f), 2, kRate, 0.7f) && ok;
    ok = writeOgg(sounds + "/music_credits.ogg", creditsMusic(26.7f), 2, kRate, 0.85f) && ok;
    saveMono(sounds + "/drop.ogg", sweep(0.18f, 520, 300, 22, 0.5f));
    saveMono(sounds + "/refuse.ogg",
             mix(sweep(0.25f, 160, 120, 10, 0.45f), sweep(0.2f, 170, 130, 12, 0.3f), kRate / 12));
    saveMono(sounds + "/match.ogg", arpeggio(3, 784, 1.26f, 0.06f, 0.3f));
    saveMono(sounds + "/combo.ogg", arpeggio(5, 880, 1.19f, 0.05f, 0.28f));
    saveMono(sounds + "/win.ogg", arpeggio(6, 523, 1.1225f, 0.12f, 0.3f));
    saveMono(sounds + "/lose.ogg", arpeggio(4, 392, 0.84f, 0.22f, 0.3f));
    saveMono(sounds + "/tick.ogg", sweep(0.05f, 2400, 2000, 80, 0.35f));
    saveMono(sounds + "/crack.ogg", mix(sweep(0.12f, 260, 90, 30, 0.5f), sweep(0.08f, 1400, 600, 60, 0.2f), 0));
    return ok ? 0 : 1;
}
