/*
 * Turns marked-up text into pixels in two stages. Setters store a value and mark the label;
 * render() later finds the mark, lays the text out, fits the scale or the size to it, draws and
 * uploads. Layout cuts the formatter's segments into lines and records each line's width, box and
 * alignment, and drawing then walks those records with a pen. Measuring and drawing share one font
 * engine and glyph cache, so a pass selects its font anew before it reads glyphs, and render() and
 * bounds() hold the VectorFonts lock throughout.
 */
#include "text/JLabel.h"

#include <agg_trans_affine.h>

#include <algorithm>
#include <cmath>

#include "platform/Display.h"
#include "text/VectorFonts.h"

namespace {

// Allocated once and never destroyed, so a label with static lifetime can still remove itself
// while the process exits.
Array<JLabel*>& liveLabels() {
    static auto* labels = new Array<JLabel*>();
    return *labels;
}

using Guard = std::lock_guard<std::recursive_mutex>;

// An empty box still counts as a point: layout() starts each line at (0, 0, 0, 0), so the joined
// bounds always contain the origin.
void join(Bounds2D<float>& into, const Bounds2D<float>& box) {
    into.set(std::min(into.x.min, box.x.min), std::min(into.y.min, box.y.min), std::max(into.x.max, box.x.max),
             std::max(into.y.max, box.y.max));
}

Bounds2D<float> moved(const Bounds2D<float>& box, float dx, float dy) {
    return Bounds2D<float>(box.x.min + dx, box.y.min + dy, box.x.max + dx, box.y.max + dy);
}

}  // namespace

JLabel::JLabel() {
    Guard guard(VectorFonts::lock());
    liveLabels().add(this);
    mark();
}

JLabel::~JLabel() {
    Guard guard(VectorFonts::lock());
    liveLabels().remove(this);
    // Only a formatter that layout() made is deleted here.
    if (ownsFormatter_) delete formatter_;
}

void JLabel::invalidateAll() {
    Guard guard(VectorFonts::lock());
    // The lock is held for the whole walk because constructors and destructors change this list
    // under the same lock.
    for (JLabel* label : liveLabels()) label->invalidate();
}

int JLabel::liveCount() {
    Guard guard(VectorFonts::lock());
    return liveLabels().size();
}

// ---- settings --------------------------------------------------------------

void JLabel::setFontSize(float w, float h) {
    if (settings_.width == w && settings_.height == h) return;
    settings_.width = w;
    settings_.height = h;
    // Before the first layout there is no formatter; layout() then builds it from settings_, so
    // nothing is lost.
    if (formatter_) formatter_->setRoot(settings_);
    mark();
}

void JLabel::setRotation(float degrees) {
    if (settings_.rotation == degrees) return;
    settings_.rotation = degrees;
    if (formatter_) formatter_->setRoot(settings_);
    mark();
}

void JLabel::setSkew(float x, float y) {
    if (settings_.skewX == x && settings_.skewY == y) return;
    settings_.skewX = x;
    settings_.skewY = y;
    if (formatter_) formatter_->setRoot(settings_);
    mark();
}

void JLabel::setWeight(float weight) {
    if (settings_.weight == weight) return;
    settings_.weight = weight;
    if (formatter_) formatter_->setRoot(settings_);
    mark();
}

void JLabel::setKerning(bool on) {
    if (settings_.kerning == on) return;
    settings_.kerning = on;
    if (formatter_) formatter_->setRoot(settings_);
    mark();
}

void JLabel::setTypeface(const String& resourceName) {
    if (settings_.typeface == resourceName) return;
    settings_.typeface = resourceName;
    if (formatter_) formatter_->setRoot(settings_);
    mark();
}

void JLabel::setHinting(bool on) {
    if (settings_.hinting == on) return;
    settings_.hinting = on;
    if (formatter_) formatter_->setRoot(settings_);
    mark();
}

void JLabel::setItalic(bool on) {
    if (settings_.italic == on) return;
    settings_.italic = on;
    if (formatter_) formatter_->setRoot(settings_);
    mark();
}

void JLabel::setColour(float red, float green, float blue, float alpha) {
    if (settings_.red == red && settings_.green == green && settings_.blue == blue && settings_.alpha == alpha) return;
    settings_.red = red;
    settings_.green = green;
    settings_.blue = blue;
    settings_.alpha = alpha;
    if (formatter_) formatter_->setRoot(settings_);
    mark();
}

void JLabel::setText(const String& text, const String& style) {
    String composed = text;
    if (!style.isEmpty()) {
        composed = String("<" + style.str() + ">" + text.str() + "</" + style.str() + ">");
    }
    // Compares the text with its tags, so the same words in another style count as a change: "Hi"
    // in style "title" is stored as "<title>Hi</title>".
    if (composed == text_) return;
    text_ = composed;
    plainText_ = text;
    // Shrinking lowers the scale and leaves it there, so new text has to start from full size
    // again. This also replaces a scale given to setScale().
    if (autoShrink_) scaleX_ = scaleY_ = 1.0f;
    mark();
}

void JLabel::setSize(int w, int h) {
    if (w <= 0 || h <= 0) return;
    VectorFonts::LabelLock guard;
    // An area of 200 x 40 with 3 rows of headroom gets a picture of 200 x 43. The headroom is the
    // one found by the last render, which settles it again when it next draws.
    resizePicture(w, h + headroom_);
    width_ = w;
    height_ = h;
    mark();
}

void JLabel::resizePicture(int w, int h) {
    if (!picture_ || picture_->width() != w || picture_->height() != h) {
        // The old picture is released before the new one is made, so the two never exist together.
        picture_.reset();
        picture_ = makeLabelPicture(w, h);
    }
    // The surface takes the picture's row pitch, so that rows line up in upload(): a picture 100
    // wide with a pitch of 128 gets a surface 128 wide. Text is still aligned within width_.
    const int pitch = picture_ ? std::max(picture_->pitchPixels(), w) : w;
    // The qualified call matters: a plain setSize() would enter the label's own override, which
    // calls this method.
    AggSurface::setSize(pitch, h);
}

void JLabel::setHorizontalAlign(int align) {
    if (horizontalAlign_ == align) return;
    horizontalAlign_ = align;
    mark();
}

void JLabel::setVerticalAlign(int align) {
    if (verticalAlign_ == align) return;
    verticalAlign_ = align;
    mark();
}

void JLabel::setWrapMode(int mode) {
    if (wrapMode_ == mode) return;
    wrapMode_ = mode;
    mark();
}

void JLabel::setScale(float sx, float sy) {
    if (scaleX_ == sx && scaleY_ == sy) return;
    scaleX_ = sx;
    scaleY_ = sy;
    mark();
}

void JLabel::setLineSpacing(float spacing) {
    if (lineSpacing_ == spacing) return;
    lineSpacing_ = spacing;
    mark();
}

void JLabel::setClearColour(float red, float green, float blue, float alpha) {
    clearColour_[0] = red;
    clearColour_[1] = green;
    clearColour_[2] = blue;
    clearColour_[3] = alpha;
    mark();
}

// The area, the picture and the headroom stay this label's own, and so does its formatter, which
// only receives the new root settings.
void JLabel::copyFrom(const JLabel& other) {
    settings_ = other.settings_;
    if (formatter_) formatter_->setRoot(settings_);
    text_ = other.text_;
    plainText_ = other.plainText_;
    horizontalAlign_ = other.horizontalAlign_;
    verticalAlign_ = other.verticalAlign_;
    wrapMode_ = other.wrapMode_;
    lineSpacing_ = other.lineSpacing_;
    scaleX_ = other.scaleX_;
    scaleY_ = other.scaleY_;
    autoShrink_ = other.autoShrink_;
    autoGrowWidth_ = other.autoGrowWidth_;
    autoGrowHeight_ = other.autoGrowHeight_;
    std::copy(std::begin(other.clearColour_), std::end(other.clearColour_), std::begin(clearColour_));
    mark();
}

// ---- fonts and measuring ---------------------------------------------------

namespace {
// The glyph of c in the selected face, or null while no face has ever been
// loaded: the engine's face signature is unset then and must not be read.
const agg::glyph_cache* glyphOf(AggSurface::GlyphCache& cache, unsigned c) {
    if (VectorFonts::currentTypeface().isEmpty()) return nullptr;
    return cache.glyph(c);
}
}  // namespace

void JLabel::selectFont(const FontSettingsStore& s) {
    VectorFonts::selectTypeface(s.typeface);
    VectorFontEngine& engine = vectorFontEngine();
    // FreeType counts sizes in 1/64 steps, so the lower limit keeps a strongly scaled font from
    // rounding to zero. A width of 0 is passed on as it is and means "same as the height".
    engine.height(std::max(static_cast<double>(s.height) * scaleY_, 1.0 / 64.0));
    engine.width(s.width == 0.0f ? 0.0 : std::max(static_cast<double>(s.width) * scaleX_, 1.0 / 64.0));
    engine.hinting(s.hinting);
}

void JLabel::applyGlyphTransform(const FontSettingsStore& s) {
    // Skews first, then rotates. AGG takes the skew angles in radians, while the rotation is
    // stored in degrees and converted.
    agg::trans_affine transform = agg::trans_affine_skewing(s.skewX, s.skewY);
    transform *= agg::trans_affine_rotation(agg::deg2rad(s.rotation));
    vectorFontEngine().transform(transform);
}

float JLabel::measure(const std::string& text, const FontSettingsStore& s) {
    applyGlyphTransform(s);
    selectFont(s);
    GlyphCache& cache = glyphCache();
    // Forgets the last glyph of the run before, so the first character is not kerned against
    // unrelated text.
    cache.reset_last_glyph();
    double x = 0.0, y = 0.0;
    for (unsigned char c : text) {
        // Characters outside 32 to 127, such as line breaks or the bytes of a multi-byte
        // character, take no width.
        if (!hasGlyph(c)) continue;
        const agg::glyph_cache* glyph = glyphOf(cache, c);
        if (!glyph) continue;
        // Must follow the glyph lookup, since the cache kerns the last two glyphs it handed out.
        if (s.kerning) cache.add_kerning(&x, &y);
        x += glyph->advance_x;
    }
    return static_cast<float>(x);
}

// Spans the advance and one scaled height, moved by the segment's offset, joined with its base
// styles. With advance 50, height 20 and offset (2, 3) the box is 2..52 by 3..23; a base style of
// the same advance and height without offset widens it to 0..52 by 0..23. The recursion leaves the
// engine on the base style's font.
Bounds2D<float> JLabel::segmentBox(const std::string& text, const FontSettingsStore& s) {
    const float advance = measure(text, s);
    Bounds2D<float> box(s.offX, s.offY, advance + s.offX, s.height * scaleY_ + s.offY);
    if (s.parent) join(box, segmentBox(text, mergedParent(*s.parent, s)));
    return box;
}

// Walks the pen from x and stops at the first character that would reach the label's width. Mode 3
// never breaks, mode 0 breaks before words and the other modes break before single characters.
// Reaching the width exactly already counts as too wide.
size_t JLabel::fit(const std::string& text, const FontSettingsStore& s, float& x) {
    // Advances and kerning of every character first, so that the word
    // look-ahead does not disturb the kerning pairs.
    applyGlyphTransform(s);
    selectFont(s);
    GlyphCache& cache = glyphCache();
    cache.reset_last_glyph();
    std::vector<double> advance(text.size(), 0.0), kerning(text.size(), 0.0);
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!hasGlyph(c)) continue;
        const agg::glyph_cache* glyph = glyphOf(cache, c);
        if (!glyph) continue;
        if (s.kerning) {
            double kx = 0.0, ky = 0.0;
            cache.add_kerning(&kx, &ky);
            kerning[i] = kx;
        }
        advance[i] = glyph->advance_x;
    }
    double pen = x;
    for (size_t i = 0; i < text.size(); ++i) {
        if (!hasGlyph(static_cast<unsigned char>(text[i]))) continue;
        pen += kerning[i];
        if (wrapMode_ != 3) {
            double needed = advance[i];
            if (wrapMode_ == 0 && text[i] != ' ') {
                // Asks for room for the rest of the word, not just this letter. With width 100 and
                // the pen at 60, a word of 45 gives 105, so the break comes before its first
                // letter. A space asks only for its own advance.
                needed = 0.0;
                for (size_t j = i; j < text.size() && text[j] != ' '; ++j) needed += advance[j];
            }
            if (pen + needed >= width_) {
                x = static_cast<float>(pen);
                return i;
            }
        }
        pen += advance[i];
    }
    x = static_cast<float>(pen);
    return text.size();
}

// ---- layout ----------------------------------------------------------------

void JLabel::addToLine(int line, const std::string& text, const FontSettingsStore& s) {
    const Bounds2D<float> box = segmentBox(text, s);
    // The box is placed at the line's width so far, but the width then grows by the advance alone,
    // so an offset never pushes later segments. At width 30, an advance of 50 with x offset 2
    // gives a box of 32..82 and a new width of 80.
    join(lineBounds_[line], moved(box, lineWidth_[line], 0.0f));
    lineWidth_[line] += measure(text, s);
    lineSegments_[line].push_back(TextSegment{text, s});
}

// Fills the per-line arrays from the marked-up text, using the current scale, wrap mode and
// width_. A change to any of these calls for another layout before drawing.
void JLabel::layout() {
    if (!formatter_) {
        formatter_ = new GenericFormatter(settings_);
        formatter_->loadStyles(kStylesFile);
        ownsFormatter_ = true;
    }
    formatter_->setText(text_);
    for (int i = 0; i < kMaxLines; ++i) {
        lineSegments_[i].clear();
        lineBounds_[i].set(0, 0, 0, 0);
        lineAlign_[i] = horizontalAlign_;
        lineWidth_[i] = 0.0f;
    }
    int line = 0;
    bool full = false;
    // Begins the next line; false when that would be line 101.
    auto newLine = [&]() {
        if (line + 1 >= kMaxLines) {
            full = true;
            return false;
        }
        ++line;
        return true;
    };
    int previousParagraph = 0;
    // Ends early once all kMaxLines lines are used; the text left over is dropped.
    while (!full && formatter_->hasMore()) {
        TextSegment segment = formatter_->nextSegment();
        const FontSettingsStore& s = segment.settings;
        if (wrapMode_ != 3) {
            const int p = s.paragraphAlign;
            if (p != previousParagraph && p >= 0 && p <= 4) {
                if (!newLine()) break;
            }
            // Translates paragraph values into the codes drawLines() uses: 4 becomes centre, 2
            // right and 3 left, while 1 repeats the alignment of the line above.
            if (p == 4)
                lineAlign_[line] = 1;
            else if (p == 2)
                lineAlign_[line] = 2;
            else if (p == 3)
                lineAlign_[line] = 0;
            else if (p == 1)
                lineAlign_[line] = line > 0 ? lineAlign_[line - 1] : horizontalAlign_;
            previousParagraph = p;
        }
        std::string rest = std::move(segment.text);
        // Each pass uses up characters, moves from a filled line to an empty one, or ends, so the
        // loop cannot run forever. If a word of 45 meets a line of 100 filled to 60, fit() returns
        // 0, a new line begins and the word is tried again there.
        while (!full) {
            float x = lineWidth_[line];
            const size_t n = fit(rest, s, x);
            // Also true for an empty segment, which still gives its line a height.
            if (n == rest.size()) {
                addToLine(line, rest, s);
                break;
            }
            if (n > 0) {
                addToLine(line, rest.substr(0, n), s);
                rest.erase(0, n);
                if (!newLine()) break;
                continue;
            }
            if (!lineSegments_[line].empty()) {
                if (!newLine()) break;
                continue;
            }
            // Nothing fits on an empty line: the rest cannot be broken.
            addToLine(line, rest, s);
            newLine();
            break;
        }
    }
    // A line begun for text that never came does not count.
    lineCount_ = 0;
    // Empty lines before the last filled one stay in the count.
    for (int i = 0; i <= line; ++i)
        if (!lineSegments_[i].empty()) lineCount_ = i + 1;
}

Bounds2D<float> JLabel::computeBounds() {
    layout();
    Bounds2D<float> total(0, 0, 0, 0);
    float y = 0.0f;
    for (int i = 0; i < lineCount_; ++i) {
        join(total, moved(lineBounds_[i], 0.0f, y));
        // Spacing lies between lines only: two lines of 20 with spacing 5 start at 0 and 25 and
        // give a height of 45, not 50.
        y += lineHeight(i) + lineSpacing_ * scaleY_;
    }
    cachedBounds_ = total;
    return total;
}

Bounds2D<float> JLabel::bounds() {
    Guard guard(VectorFonts::lock());
    // Only render() clears the mark, so a marked label is laid out again on each call here.
    if (isValid()) return cachedBounds_;
    return computeBounds();
}

// ---- rendering -------------------------------------------------------------

FontSettingsStore JLabel::mergedParent(const FontSettingsStore& parent, const FontSettingsStore& s) {
    // A base style keeps its own look but takes the segment's size where its own is 0. The copy
    // keeps its own parent link, so callers climb the whole chain, which must therefore end.
    FontSettingsStore merged = parent;
    if (merged.width == 0.0f) merged.width = s.width;
    if (merged.height == 0.0f) merged.height = s.height;
    if (merged.name == String("parent")) merged.name = s.name;
    return merged;
}

void JLabel::drawSegment(const std::string& text, const FontSettingsStore& s) {
    if (s.parent) {
        // The base style is drawn first and lies underneath; putting the pen back makes this
        // segment start at the same point.
        const double x = penX_, y = penY_;
        drawSegment(text, mergedParent(*s.parent, s));
        penX_ = x;
        penY_ = y;
    }
    applyGlyphTransform(s);
    selectFont(s);
    // The offset moves this segment only, as in the layout's boxes.
    penX_ += s.offX;
    penY_ += s.offY;
    const agg::rgba8 colour(agg::rgba(s.red, s.green, s.blue, s.alpha));
    GlyphCache& cache = glyphCache();
    cache.reset_last_glyph();
    for (unsigned char c : text) {
        if (!hasGlyph(c)) continue;
        const agg::glyph_cache* glyph = glyphOf(cache, c);
        if (!glyph) continue;
        if (settings_.kerning) cache.add_kerning(&penX_, &penY_);
        // Places the glyph's outline at the pen, so it must run before curves() or contour() is
        // filled.
        cache.init_embedded_adaptors(glyph, penX_, penY_);
        if (glyph->data_type == agg::glyph_data_outline) {
            if (s.weight > 0.01f) {
                // Bold text fills a widened outline: weight 1 at height 40 gives a contour width
                // of 2.
                contour().width(s.weight * s.height * 0.05);
                fillPath(contour(), colour);
            } else {
                fillPath(curves(), colour);
            }
        }
        penX_ += glyph->advance_x;
        penY_ += glyph->advance_y;
    }
    penX_ -= s.offX;
    penY_ -= s.offY;
}

// In an area of 100, a text 40 high starts at 30 when centred (1) and at 60 at the bottom (4).
// Text taller than the area gives a negative start in both cases.
float JLabel::textTop(const Bounds2D<float>& textBounds) const {
    const float areaH = static_cast<float>(height_);
    if (verticalAlign_ == 1) return areaH / 2.0f - textBounds.height() / 2.0f;
    if (verticalAlign_ == 4) return areaH - textBounds.height();
    return 0.0f;
}

double JLabel::ascentOf(const FontSettingsStore& s) {
    // Must come first, because currentAscender() answers for the typeface selected last.
    selectFont(s);
    const double size = std::max(static_cast<double>(s.height) * scaleY_, 1.0 / 64.0);
    // A positive offset moves glyphs down and so lowers their reach: ascender 0.9 at size 20 with
    // offset 3 reaches 15.
    double ascent = VectorFonts::currentAscender() * size - s.offY;
    if (s.parent) ascent = std::max(ascent, ascentOf(mergedParent(*s.parent, s)));
    return ascent;
}

int JLabel::neededHeadroom(const Bounds2D<float>& textBounds) {
    // A label that may not grow taller keeps its picture.
    if (autoShrink_ || !autoGrowHeight_) return 0;
    int first = 0;
    while (first < lineCount_ && lineSegments_[first].empty()) ++first;
    if (first >= lineCount_) return 0;
    double ascent = 0.0;
    for (const TextSegment& segment : lineSegments_[first]) ascent = std::max(ascent, ascentOf(segment.settings));
    // Uses the same first baseline as drawLines(). With a line height of 20 and the text at the
    // top it lies at 14.4, so an ascent of 18 needs 3.6, rounded up to 4 rows.
    const double baseline = textTop(textBounds) + 0.72 * lineHeight(first);
    // A hair of slack so that rounding never adds a row of nothing.
    const int needed = std::max(0, static_cast<int>(std::ceil(ascent - baseline - 1e-3)));
    // Headroom may only fill what the area leaves of the design height; an area already that tall
    // gets none.
    const int room = static_cast<int>(displayGeometry().designHeight) - height_;
    return std::min(needed, std::max(0, room));
}

void JLabel::drawLines(const Bounds2D<float>& textBounds) {
    int first = 0;
    while (first < lineCount_ && lineSegments_[first].empty()) ++first;
    if (first >= lineCount_) return;
    penY_ += textTop(textBounds);
    for (int i = first; i < lineCount_; ++i) {
        // The pen moves from baseline to baseline. Two lines of 20 without spacing have theirs at
        // 14.4 and 34.4 below the text's top.
        penY_ += i == first ? 0.72 * lineHeight(i) : lineHeight(i) + lineSpacing_ * scaleY_;
        const float lineWidth = lineWidth_[i];
        switch (lineAlign_[i]) {
        case 2: penX_ = width_ - lineWidth; break;
        case 1: penX_ = width_ / 2.0f - lineWidth / 2.0f; break;
        case 0: penX_ = 0.0; break;
        default: break;
        }
        for (const TextSegment& segment : lineSegments_[i]) drawSegment(segment.text, segment.settings);
    }
}

Image* JLabel::render(bool force) {
    VectorFonts::LabelLock guard;
    // Without force the present picture is returned, even if the label is marked.
    if (!force) return image();
    // No size has been set yet, so there is no width to wrap at: the text stays unwrapped and
    // centred, and the growing below can size the picture from its bounds.
    if (!picture_) {
        wrapMode_ = 3;
        horizontalAlign_ = 1;
    }
    if (isValid()) return image();

    Bounds2D<float> textBounds = bounds();
    if (autoShrink_) {
        // Every step lays the text out again, as a smaller scale can also change the line breaks.
        // A text 200 wide in a label of 155 stops at a scale of about 0.75, and the loop gives up
        // near 0.05 even if the text is still too big.
        while (scaleX_ > 0.05f && scaleY_ > 0.05f && (textBounds.width() > width_ || textBounds.height() > height_)) {
            scaleX_ -= 0.05f;
            scaleY_ -= 0.05f;
            textBounds = computeBounds();
        }
    } else if (textBounds.width() > width_ || textBounds.height() > height_) {
        float w = static_cast<float>(width_);
        float h = static_cast<float>(height_);
        if (autoGrowWidth_ && textBounds.width() > w) w = textBounds.width();
        if (autoGrowHeight_ && textBounds.height() > h) h = textBounds.height();
        w = std::min(w, static_cast<float>(displayGeometry().designWidth));
        h = std::min(h, static_cast<float>(displayGeometry().designHeight));
        setSize(static_cast<int>(w), static_cast<int>(h));
    }

    penX_ = penY_ = 0.0;
    if (pixels() && width() > 0 && height() > 0) {
        // Laid out again because setSize() may have changed width_, and with it the line breaks.
        textBounds = computeBounds();
        const int headroom = neededHeadroom(textBounds);
        // Settled before clear(), so that added rows are cleared too. The area keeps its size;
        // only the picture changes.
        if (headroom != headroom_) {
            headroom_ = headroom;
            resizePicture(width_, height_ + headroom_);
        }
        // The label's area starts below the headroom.
        penY_ = headroom_;
        clear(agg::rgba8(agg::rgba(clearColour_[0], clearColour_[1], clearColour_[2], clearColour_[3])));
        drawLines(textBounds);
        if (picture_)
            picture_->upload(reinterpret_cast<const uint32_t*>(pixels()),
                             static_cast<size_t>(width()) * static_cast<size_t>(height()));
    }
    // Comes last because setSize() above marks the label again.
    validate();
    return image();
}
