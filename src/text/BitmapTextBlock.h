#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/Array.h"
#include "core/String.h"

class GfxFont;
class Graphics;
class Image;

// Lays out one string in a bitmap font and draws it: lines broken at spaces
// so that none is wider than the wrap width, a fixed number of lines shown
// at a time as a page, and letters that appear one after another, each
// sliding in from one of four directions while it fades in, with a short
// stop after '.', '?' and '!'.
//
// Calling order: layout() after every change of text; place() whenever the
// owner's position or handle changes (after layout, before the next paint);
// update() then paint() once per frame.
class BitmapTextBlock {
public:
    static constexpr uint32_t kColour = 0xFF99CCFFu;
    // Letters fade in over this many counter units and slide in from this
    // many pixels away.
    static constexpr float kFadeLetters = 5.0f;
    static constexpr float kSlidePixels = 10.0f;
    static constexpr float kPunctuationWait = 0.5f;

    BitmapTextBlock() = default;
    BitmapTextBlock(const BitmapTextBlock&) = delete;
    BitmapTextBlock& operator=(const BitmapTextBlock&) = delete;

    // Wraps the text and shows its first page. The block keeps its own copy
    // of the text. Without a font every character is 0 wide.
    void layout(GfxFont* font, const String& text, int wrapWidth, int linesPerPage, float appearSpeed);
    // Glyph pictures and screen positions for the whole text, aligned to
    // the origin by the anchor bits (1 centre-x, 2 right, 4 centre-y,
    // 8 bottom); vertical alignment uses the lines of one page.
    void place(int originX, int originY, int alignFlags);
    // Makes the page that begins at that line current and restarts its
    // appearing. A line past the last one keeps the last page.
    void setPage(int firstLine);
    // Finishes the page's appearing, or moves on to the next page; on the
    // last page a finished page stays.
    void nextPage();
    // True when there is no text, or the last page has fully appeared.
    bool allLinesShown() const;
    // Advances the appearing by dt seconds.
    void update(float dt);
    // Draws the current page; sx, sy scale around the origin; alpha applies
    // only while letters appear (appear speed above 0).
    void paint(Graphics& g, float sx, float sy, float alpha) const;
    // One glyph drawing of paint(): the picture's top-left point, its scale
    // and opacity.
    struct GlyphDraw {
        Image* image;
        int index;  // of the character in the text
        float x, y, scaleX, scaleY, alpha;
    };
    // The glyph drawings paint() makes, in order.
    void forEachDrawnGlyph(float sx, float sy, float alpha, const std::function<void(const GlyphDraw&)>& draw) const;
    // The first letter begins to show after that many seconds.
    void delayStart(float seconds) { appearCounter_ = -(seconds * appearSpeed_); }

    // Plays the pickup sound as letters appear (when playSound is on).
    void setPickupSound(std::function<void()> sound) { pickupSound_ = std::move(sound); }
    void setPlaySound(bool on) { playSound_ = on; }
    bool playSound() const { return playSound_; }

    int widestLine() const { return widestLine_; }
    // min(lineCount, linesPerPage) x the font's scaled line height; 0
    // without a font.
    int shownHeight() const;

    // ---- state, for the owner and for tests ----------------------------------
    uint32_t colour() const { return colour_; }
    GfxFont* font() const { return font_; }
    const std::string& text() const { return text_; }
    int textLength() const { return static_cast<int>(text_.size()); }
    int lineCount() const { return lineCount_; }
    int linesPerPage() const { return linesPerPage_; }
    int firstLine() const { return firstLine_; }
    int pageStart() const { return pageStart_; }
    int pageEnd() const { return pageEnd_; }
    int pageTop() const { return pageTop_; }
    float appearSpeed() const { return appearSpeed_; }
    float appearCounter() const { return appearCounter_; }
    int pauseAt() const { return pauseAt_; }
    float pauseFade() const { return pauseFade_; }
    float pauseTimer() const { return pauseTimer_; }
    // Whether the current page is still appearing.
    bool isAppearing() const;
    int lineWidth(int line) const { return line >= 0 && line < lineWidths_.size() ? lineWidths_[line] : 0; }
    // The index of the space that begins line (line >= 1); -1 otherwise.
    int lineBreak(int line) const { return line >= 1 && line - 1 < lineBreaks_.size() ? lineBreaks_[line - 1] : -1; }
    int placedCount() const { return glyphs_.size(); }
    Image* glyphAt(int i) const { return i >= 0 && i < glyphs_.size() ? glyphs_[i] : nullptr; }
    int positionX(int i) const { return i >= 0 && i < glyphs_.size() ? positions_[2 * i] : 0; }
    int positionY(int i) const { return i >= 0 && i < glyphs_.size() ? positions_[2 * i + 1] : 0; }

private:
    int lineStartX(int line) const;
    void restartAppearing();

    int16_t originX_ = 0, originY_ = 0;
    int alignFlags_ = 0;
    int lineCount_ = 1;
    int linesPerPage_ = 1;
    int widestLine_ = 0;
    int firstLine_ = 0;
    float appearSpeed_ = 0;
    float appearCounter_ = 0;
    int pageTop_ = 0;
    int pageStart_ = 0;
    int pageEnd_ = 0;
    int wrapWidth_ = 0;
    int lastAppeared_ = -1;
    float pauseFade_ = 0;
    float pauseTimer_ = 0;
    int pauseAt_ = -1;
    Array<Image*> glyphs_;
    Array<int16_t> positions_;   // x, y per character
    Array<int> lineBreaks_;      // per line after the first: the space it begins with
    Array<int16_t> lineWidths_;  // per line
    bool playSound_ = false;
    uint32_t colour_ = kColour;
    GfxFont* font_ = nullptr;
    std::string text_;
    std::function<void()> pickupSound_;
};
