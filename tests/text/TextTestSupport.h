/*
 * Feeds text tests with canned resources and lets them examine a drawn label pixel by pixel.
 * TestContent keeps a name-to-path map and a styles text in function-local statics and registers a
 * reader that answers from them, so a test calls install before anything asks for text resources.
 * PixelView then wraps a label and folds its bytes into colour words, from which it derives ink
 * boxes or a full copy for comparison.
 */
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "text/JLabel.h"
#include "text/TextResources.h"

// Content for the text tests: two real typefaces from the system's font
// folder under short resource names, and a styles file set per test.
struct TestContent {
    static std::map<std::string, std::string>& files() {
        static std::map<std::string, std::string> f;
        return f;
    }

    static void install(const std::string& styles) {
        files().clear();
        files()["Sans"] = TW_TEST_FONT_SANS;
        files()["Serif"] = TW_TEST_FONT_SERIF;
        files()["Broken"] = "";
        stylesText() = styles;
        // The lambda captures nothing and consults the statics on each call, so a second install
        // changes what is served. It returns false for an empty styles text, an unknown name, an
        // empty path or a file that yields no bytes.
        setTextResourceReader([](const String& name, std::vector<uint8_t>& bytes) {
            if (name == String("textStyle.xml")) {
                if (stylesText().empty()) return false;
                bytes.assign(stylesText().begin(), stylesText().end());
                return true;
            }
            if (name == String("NotAFont")) {
                // The reader reports success here, which leaves rejecting the bytes to whoever
                // parses them as a font.
                const char junk[] = "this is not a font file at all";
                bytes.assign(junk, junk + sizeof(junk));
                return true;
            }
            auto it = files().find(name.str());
            if (it == files().end() || it->second.empty()) return false;
            std::ifstream in(it->second, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            return !bytes.empty();
        });
    }

    static std::string& stylesText() {
        static std::string s;
        return s;
    }
};

// Reads the label's CPU pixels (ARGB words).
struct PixelView {
    const JLabel& label;

    uint32_t at(int x, int y) const {
        // Rows lie label.width() pixels apart, not labelWidth(). Nothing checks x and y, so
        // callers must stay inside the surface. Bytes 10 20 30 FF give the word 0xFF302010.
        const uint8_t* p = label.pixels() + (static_cast<size_t>(y) * label.width() + x) * 4;
        return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
               static_cast<uint32_t>(p[3]) << 24;
    }
    static int alpha(uint32_t c) { return static_cast<int>(c >> 24); }
    static int red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
    static int green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
    static int blue(uint32_t c) { return static_cast<int>(c & 0xFF); }

    struct Ink {
        int count = 0;
        // Starting values that the first hit replaces. Both ends are inclusive, so columns 3 to 7
        // give a width of 5.
        int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
        int width() const { return count ? maxX - minX + 1 : 0; }
        int height() const { return count ? maxY - minY + 1 : 0; }
    };

    // Bounding box of the pixels that pass the test, over the picture's width
    // (the surface may be wider: the row pitch).
    template <class Test>
    Ink ink(Test test) const {
        Ink r;
        for (int y = 0; y < label.height(); ++y)
            for (int x = 0; x < label.labelWidth() && x < label.width(); ++x) {
                if (!test(at(x, y))) continue;
                ++r.count;
                r.minX = std::min(r.minX, x);
                r.maxX = std::max(r.maxX, x);
                r.minY = std::min(r.minY, y);
                r.maxY = std::max(r.maxY, y);
            }
        return r;
    }
    Ink anyInk() const {
        return ink([](uint32_t c) { return alpha(c) > 0; });
    }
    // Any ink beyond the picture's width inside the surface's pitch.
    bool inkPastWidth() const {
        for (int y = 0; y < label.height(); ++y)
            for (int x = label.labelWidth(); x < label.width(); ++x)
                if (alpha(at(x, y)) > 0) return true;
        return false;
    }
    // Includes the columns past labelWidth(), so comparing two copies covers the whole surface.
    std::vector<uint32_t> copy() const {
        std::vector<uint32_t> v;
        for (int y = 0; y < label.height(); ++y)
            for (int x = 0; x < label.width(); ++x) v.push_back(at(x, y));
        return v;
    }
};
