#include "text/BitmapTextBlock.h"

#include <algorithm>
#include <cmath>

#include "graphics/Graphics.h"
#include "graphics/Image.h"
#include "text/GfxFont.h"

namespace {

// Truncation toward zero into a 16-bit whole number (positions and widths
// are 16-bit: texts and screens stay within +-32767 pixels).
int16_t trunc16(double v) {
    if (!(v == v)) return 0;
    if (v >= 2147483647.0 || v <= -2147483648.0) return 0;
    return static_cast<int16_t>(static_cast<int>(v));
}

// floor() of a counter as an int that never leaves the int range.
int floorInt(float v) {
    const double f = std::floor(static_cast<double>(v));
    if (!(f == f)) return 0;
    if (f >= 2147483647.0) return 2147483647;
    if (f <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int>(f);
}

bool endsSentence(char c) { return c == '.' || c == '?' || c == '!'; }

}  // namespace

void BitmapTextBlock::layout(GfxFont* font, const String& text, int wrapWidth, int linesPerPage, float appearSpeed) {
    font_ = font;
    text_ = text.str();
    wrapWidth_ = wrapWidth;
    // A page of no lines would have no end; one line is the least a page shows.
    linesPerPage_ = std::max(1, linesPerPage);
    appearSpeed_ = appearSpeed;
    // The old glyphs belong to the old text; place() makes the new ones.
    glyphs_.clear();
    positions_.clear();

    lineBreaks_.clear();
    lineWidths_.clear();
    lineCount_ = 1;
    widestLine_ = 0;
    firstLine_ = 0;

    const int spacing = font_ ? font_->letterSpacing() : 0;
    int16_t lineWidth = 0;
    int16_t widthAtLastSafeWrap = 0;
    int lastSafeWrap = 0;
    int lastBreak = 0;
    const int length = textLength();
    for (int i = 0; i < length; ++i) {
        const char c = text_[static_cast<size_t>(i)];
        const int advance = (font_ ? font_->charWidth(c) : 0) + spacing;
        lineWidth = static_cast<int16_t>(lineWidth + advance);
        if (c == ' ') {
            // A line's width includes the space that ends it.
            lastSafeWrap = i;
            widthAtLastSafeWrap = lineWidth;
        }
        if (lineWidth > wrapWidth_ && lastBreak < lastSafeWrap) {
            lineWidths_.add(widthAtLastSafeWrap);
            widestLine_ = std::max<int>(widestLine_, widthAtLastSafeWrap);
            lastBreak = lastSafeWrap;
            lineBreaks_.add(lastSafeWrap);
            ++lineCount_;
            lineWidth = 0;
            i = lastSafeWrap;  // the next line is measured from the character after the space
        }
    }
    lineWidths_.add(lineWidth);
    widestLine_ = std::max<int>(widestLine_, lineWidth);
    setPage(0);
}

int BitmapTextBlock::lineStartX(int line) const {
    const int width = lineWidth(line);
    if (alignFlags_ & 1) return trunc16(originX_ - width * 0.5);
    if (alignFlags_ & 2) return originX_ - width;
    return originX_;
}

void BitmapTextBlock::place(int originX, int originY, int alignFlags) {
    originX_ = static_cast<int16_t>(originX);
    originY_ = static_cast<int16_t>(originY);
    alignFlags_ = alignFlags;
    glyphs_.clear();
    positions_.clear();
    if (!font_) return;

    const int lineHeight = font_->scaledLineHeight();
    const int spacing = font_->letterSpacing();
    const int shownLines = std::min(lineCount_, linesPerPage_);
    int y = originY_;
    if (alignFlags_ & 4)
        y = trunc16(y - shownLines * lineHeight * 0.5);
    else if (alignFlags_ & 8)
        y -= shownLines * lineHeight;

    const int length = textLength();
    glyphs_.reserve(length);
    positions_.reserve(2 * length);
    int line = 0;
    int nextBreak = 0;
    int x = lineStartX(0);
    for (int i = 0; i < length; ++i) {
        bool lineStarted = false;
        if (nextBreak < lineBreaks_.size() && i == lineBreaks_[nextBreak]) {
            ++nextBreak;
            ++line;
            x = lineStartX(line);
            y += lineHeight;
            lineStarted = true;
        }
        const char c = text_[static_cast<size_t>(i)];
        if (c == ' ') {
            glyphs_.add(nullptr);
            positions_.add(0);
            positions_.add(0);
        } else {
            const int index = font_->glyphIndex(c);
            glyphs_.add(font_->glyphImage(index));
            positions_.add(static_cast<int16_t>(x));
            positions_.add(static_cast<int16_t>(y + font_->glyphYOffset(index)));
        }
        // The space that begins a line takes no room on it.
        if (!lineStarted) x += font_->charWidth(c) + spacing;
    }
}

void BitmapTextBlock::restartAppearing() {
    appearCounter_ = 0;
    pauseAt_ = -1;
    lastAppeared_ = -1;
    pauseFade_ = 0;
    pauseTimer_ = 0;
}

void BitmapTextBlock::setPage(int firstLine) {
    firstLine = std::clamp(firstLine, 0, lineCount_ - 1);
    firstLine_ = firstLine;
    const int last = std::min(firstLine + linesPerPage_, lineCount_);
    pageTop_ = (font_ ? font_->scaledLineHeight() : 0) * firstLine;
    // A page starts with the space at its break, which is never drawn.
    pageStart_ = firstLine > 0 ? lineBreaks_[firstLine - 1] : 0;
    pageEnd_ = last < lineCount_ ? lineBreaks_[last - 1] : textLength();
    restartAppearing();
}

bool BitmapTextBlock::isAppearing() const {
    return appearSpeed_ > 0 && appearCounter_ < static_cast<float>(pageEnd_ - pageStart_);
}

void BitmapTextBlock::nextPage() {
    if (isAppearing()) {
        appearCounter_ = static_cast<float>(pageEnd_ - pageStart_ + 10);
        pauseAt_ = -1;
        lastAppeared_ = -1;
        pauseFade_ = 0;
        pauseTimer_ = 0;
        return;
    }
    // Past the last page there is nothing to show: the last page stays.
    if (firstLine_ + linesPerPage_ >= lineCount_) return;
    setPage(firstLine_ + linesPerPage_);
}

bool BitmapTextBlock::allLinesShown() const {
    if (text_.empty()) return true;
    if (isAppearing()) return false;
    return firstLine_ + linesPerPage_ >= lineCount_;
}

int BitmapTextBlock::shownHeight() const {
    if (!font_) return 0;
    return std::min(lineCount_, linesPerPage_) * font_->scaledLineHeight();
}

void BitmapTextBlock::update(float dt) {
    if (pauseTimer_ > 0) {
        pauseTimer_ -= dt;
        if (pauseTimer_ <= 0) {
            pauseAt_ = -1;
            appearCounter_ += pauseFade_;
        }
        return;
    }
    if (pauseAt_ != -1) {
        // Stopped at punctuation: wait until the letters shown have faded in.
        pauseFade_ += appearSpeed_ * dt;
        if (pauseFade_ > kFadeLetters) pauseTimer_ = kPunctuationWait;
        return;
    }
    const int before = floorInt(appearCounter_);
    appearCounter_ += appearSpeed_ * dt;
    // While a start delay runs (negative counter) no letter has begun.
    if (before < 0 || pageStart_ + before >= textLength()) return;
    const int after = floorInt(appearCounter_);
    if (lastAppeared_ == before || before >= after) return;
    if (playSound_ && pageStart_ + after < pageEnd_ && pickupSound_) pickupSound_();
    lastAppeared_ = before;
    const int index = pageStart_ + before;
    if (endsSentence(text_[static_cast<size_t>(index)])) {
        pauseAt_ = index;
        pauseFade_ = 0;
    }
}

void BitmapTextBlock::forEachDrawnGlyph(float sx, float sy, float alpha,
                                        const std::function<void(const GlyphDraw&)>& draw) const {
    const bool unscaled = sx == 1 && sy == 1;
    for (int i = pageStart_; i < pageEnd_ && i < glyphs_.size(); ++i) {
        float letterAlpha = 1;
        float dx = 0, dy = 0;
        if (appearSpeed_ > 0) {
            float begun = appearCounter_ - static_cast<float>(i - pageStart_);
            if (pauseAt_ != -1) begun += pauseFade_;
            if (begun < 0) break;  // this and later letters have not begun
            letterAlpha = begun <= kFadeLetters ? begun / kFadeLetters : 1;
            if (letterAlpha < 1) {
                static const int directions[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
                const float away = (1 - letterAlpha) * kSlidePixels;
                dx = static_cast<float>(directions[i % 4][0]) * away;
                dy = static_cast<float>(directions[i % 4][1]) * away;
            }
            letterAlpha *= alpha;
        }
        if (Image* glyph = glyphs_[i]) {
            const float x = static_cast<float>(positions_[2 * i]) + dx;
            const float y = static_cast<float>(positions_[2 * i + 1] - pageTop_) + dy;
            if (unscaled) {
                draw(GlyphDraw{glyph, i, x, y, 1, 1, letterAlpha});
            } else {
                const float px = static_cast<float>(originX_) + static_cast<float>(trunc16(x - originX_)) * sx;
                const float py = static_cast<float>(originY_) + static_cast<float>(trunc16(y - originY_)) * sy;
                draw(GlyphDraw{glyph, i, px, py, sx, sy, letterAlpha});
            }
        }
        if (i == pauseAt_) break;
    }
}

void BitmapTextBlock::paint(Graphics& g, float sx, float sy, float alpha) const {
    // Each letter's own opacity is multiplied by the current graphics alpha
    // (the scaled drawing does that), so a text fades with whatever is
    // drawn around it; the graphics alpha itself is left as it is.
    const uint32_t rgb = colour_ & 0xFFFFFFu;
    forEachDrawnGlyph(sx, sy, alpha, [&](const GlyphDraw& d) {
        g.drawImageScaled(d.image, d.x, d.y, AnchorLeft | AnchorTop, rgb, d.scaleX, d.scaleY, d.alpha);
    });
}
