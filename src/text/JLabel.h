#pragma once

#include <memory>
#include <vector>

#include "core/Array.h"
#include "core/Bounds.h"
#include "core/String.h"
#include "graphics/surface/AggSurface.h"
#include "text/FontSettingsStore.h"
#include "text/GenericFormatter.h"
#include "text/LabelPicture.h"

class Image;

// The default font of something that draws text. Each setter changes the
// stored settings and marks the owner for redrawing only when the value
// actually changes.
class FontSettings {
public:
    virtual ~FontSettings() = default;
    virtual void setFontSize(float width, float height) = 0;
    virtual void setRotation(float degrees) = 0;
    virtual void setSkew(float x, float y) = 0;
    virtual void setWeight(float weight) = 0;
    virtual void setKerning(bool on) = 0;
    virtual void setTypeface(const String& resourceName) = 0;
    virtual void setHinting(bool on) = 0;
    virtual void setItalic(bool on) = 0;
    virtual void setColour(float red, float green, float blue, float alpha) = 0;
};

// A marked-up text rendered with vector fonts into a picture of its own. It
// lays the text out into lines (wrapping, paragraphs, alignment), grows or
// shrinks to fit, draws every segment (base styles first) into its CPU
// surface and uploads the pixels into its picture. All labels share one font
// engine; every live label is on one process-wide list.
class JLabel : public AggSurface, public FontSettings {
public:
    static constexpr int kMaxLines = 100;
    static constexpr const char* kStylesFile = "textStyle.xml";

    JLabel();
    JLabel(const JLabel&) = delete;
    JLabel& operator=(const JLabel&) = delete;
    ~JLabel() override;

    // FontSettings
    void setFontSize(float width, float height) override;
    void setRotation(float degrees) override;
    void setSkew(float x, float y) override;
    void setWeight(float weight) override;
    void setKerning(bool on) override;
    void setTypeface(const String& resourceName) override;
    void setHinting(bool on) override;
    void setItalic(bool on) override;
    void setColour(float red, float green, float blue, float alpha) override;

    // With a style name the text is wrapped in that style's tags.
    void setText(const String& text, const String& style = String());
    // Makes the label's area w x h (nothing when either is 0). The picture is
    // as wide and headroom() rows taller.
    void setSize(int w, int h) override;
    void setHorizontalAlign(int align);
    void setVerticalAlign(int align);
    void setWrapMode(int mode);
    void setScale(float sx, float sy);
    void setAutoShrink(bool on) { autoShrink_ = on; }
    void setAutoGrowWidth(bool on) { autoGrowWidth_ = on; }
    void setAutoGrowHeight(bool on) { autoGrowHeight_ = on; }
    void setLineSpacing(float spacing);
    void setClearColour(float red, float green, float blue, float alpha);

    // Renders when force is set and the label is marked; returns the image
    // (null for a label without device picture).
    Image* render(bool force = true);
    // Bounds of the whole text, laid out again when the label is marked.
    Bounds2D<float> bounds();
    // Takes every setting and the text of another label.
    void copyFrom(const JLabel& other);

    const String& text() const { return text_; }
    const String& plainText() const { return plainText_; }
    const FontSettingsStore& settings() const { return settings_; }
    Image* image() const { return picture_ ? picture_->image() : nullptr; }
    LabelPicture* picture() const { return picture_.get(); }
    int labelWidth() const { return width_; }
    // The label's area, which the text is aligned in and which callers
    // place; the picture holds headroom() rows above it.
    int labelHeight() const { return height_; }
    // Rows above the label's area that keep the tops of the first line's
    // tallest letters in the picture: the first baseline sits 0.72 of the
    // line's height below the top of the text, less than a face's ascender.
    // Draw the picture this much higher than the area's top.
    int headroom() const { return headroom_; }
    int pictureHeight() const { return picture_ ? picture_->height() : 0; }
    int lineCount() const { return lineCount_; }
    float scaleX() const { return scaleX_; }
    float scaleY() const { return scaleY_; }
    int horizontalAlign() const { return horizontalAlign_; }
    int wrapMode() const { return wrapMode_; }
    const std::vector<TextSegment>& lineSegments(int line) const { return lineSegments_[line]; }
    // The formatter, made on the first layout (null before).
    GenericFormatter* formatter() const { return formatter_; }

    // Marks every live label for rendering again (after a device reset).
    static void invalidateAll();
    static int liveCount();

private:
    void mark() { invalidate(); }
    void selectFont(const FontSettingsStore& s);
    void applyGlyphTransform(const FontSettingsStore& s);
    static bool hasGlyph(unsigned char c) { return c >= 32 && c <= 127; }
    // Advance of text in settings s, with kerning when s asks for it.
    float measure(const std::string& text, const FontSettingsStore& s);
    float advanceOf(unsigned char c);
    Bounds2D<float> segmentBox(const std::string& text, const FontSettingsStore& s);
    // Number of leading characters of text that fit from x on, in the
    // current wrapping mode; x receives the pen after them.
    size_t fit(const std::string& text, const FontSettingsStore& s, float& x);
    void addToLine(int line, const std::string& text, const FontSettingsStore& s);
    void layout();
    Bounds2D<float> computeBounds();
    float lineHeight(int line) const { return lineBounds_[line].y.max - lineBounds_[line].y.min; }
    void drawSegment(const std::string& text, const FontSettingsStore& s);
    // Makes the picture w x h unless it already has that size.
    void resizePicture(int w, int h);
    // Where the text block starts below the area's top (vertical alignment).
    float textTop(const Bounds2D<float>& textBounds) const;
    // How far a segment's glyphs reach above the baseline, base styles too.
    double ascentOf(const FontSettingsStore& s);
    // The headroom the first drawn line needs.
    int neededHeadroom(const Bounds2D<float>& textBounds);
    static FontSettingsStore mergedParent(const FontSettingsStore& parent, const FontSettingsStore& s);
    void drawLines(const Bounds2D<float>& textBounds);

    std::unique_ptr<LabelPicture> picture_;
    bool ownsFormatter_ = false;
    String text_;
    String plainText_;
    int horizontalAlign_ = 1;
    int verticalAlign_ = 1;
    int wrapMode_ = 3;
    int width_ = 0;
    int height_ = 0;
    int headroom_ = 0;
    int lineCount_ = 0;
    float lineSpacing_ = 0.0f;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    bool autoShrink_ = false;
    FontSettingsStore settings_;
    Bounds2D<float> cachedBounds_;
    float clearColour_[4] = {0, 0, 0, 0};
    double penX_ = 0.0;
    double penY_ = 0.0;
    bool autoGrowWidth_ = true;
    bool autoGrowHeight_ = true;
    GenericFormatter* formatter_ = nullptr;
    std::vector<TextSegment> lineSegments_[kMaxLines];
    Bounds2D<float> lineBounds_[kMaxLines];
    int lineAlign_[kMaxLines] = {};
    float lineWidth_[kMaxLines] = {};
};
