#pragma once

#include <memory>

#include "text/BitmapTextBlock.h"
#include "vesk/VeskComponent.h"

class GfxFont;

// A string in a bitmap font with wrapping, paging and letter-by-letter
// appearing; the block does the layout and drawing. Texts and text inputs
// share this base (both carry the text type code), so the script functions
// for texts reach either through it.
class VeskTextBitmap : public VeskComponent {
public:
    // Without "width" and "height" a text takes the whole design space.
    static constexpr int kDefaultWidth = kVeskDesignWidth;
    static constexpr int kDefaultHeight = kVeskDesignHeight;
    static constexpr int kDefaultLinesPerPage = 1000;

    VeskTextBitmap();
    ~VeskTextBitmap() override;

    void load(XmlElement* element, int depth) override;
    void paint(Graphics& g) override;
    void geometryChanged() override;
    void update(float seconds) override;

    // Takes a new text: lays it out from its first page and sizes the
    // component to it (0 x 0 for an empty text).
    virtual void setText(const String& text);
    const String& getText() const { return text_; }
    const String& text() const { return text_; }
    const String& textKey() const { return textKey_; }

    // The component colour, top byte forced to 0xFF. Glyphs are drawn in the
    // block's own colour, so this changes no drawn letter.
    void setTextColour(uint32_t colour) { setColour(colour); }
    // Letters per second; the block takes it at the next setText.
    void setTextAppearSpeed(float speed) { appearSpeed_ = speed; }
    float appearSpeed() const { return appearSpeed_; }
    // Finishes the page's appearing or moves to the next page.
    void nextTextPage() { block_->nextPage(); }
    bool haveAllLinesBeenPainted() const { return block_->allLinesShown(); }
    // The first letter shows that many seconds later.
    void delayStart(float seconds) { block_->delayStart(seconds); }
    // Texts are laid out whenever they change, so there is nothing to bring
    // up to date; scripts may still ask.
    static void updateAllText() {}

    GfxFont* font() const { return font_; }
    int wrapWidth() const { return wrapWidth_; }
    int linesPerPage() const { return linesPerPage_; }
    const BitmapTextBlock& block() const { return *block_; }

protected:
    // Reads what texts and inputs share, in load order: font, text key and
    // its game text (returned), common attributes, sizes and speeds.
    String loadShared(XmlElement* element, int depth);
    // Copies the text fields into a copy made by cloneInto.
    void copyTextInto(VeskTextBitmap* copy, VeskComponent* newParent);
    // Lays out a text with the component's font, wrap width, lines per page
    // and appear speed.
    void layoutBlock(const String& text);

    String text_;
    int wrapWidth_ = kDefaultWidth;
    int linesPerPage_ = kDefaultLinesPerPage;
    String textKey_;
    float appearSpeed_ = 0;
    std::unique_ptr<BitmapTextBlock> block_;
    GfxFont* font_ = nullptr;
};

// The TEXT component.
class VeskText : public VeskTextBitmap {
public:
    VeskComponent* cloneInto(VeskComponent* newParent) override;
};

// The text component an object is, text or text input; null for anything
// else.
VeskTextBitmap* veskTextComponent(VeskObject* object);

// The text "getGameText" gives for a key, or the key itself when the script
// yields no text.
String veskGameText(const String& key);
