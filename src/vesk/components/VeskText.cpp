/*
 * Looks up a text by key in the game's scripts, lays it out in a BitmapTextBlock and paints it.
 * loadShared gathers the font and layout settings and returns the looked-up text; setText then
 * does the layout and takes the component's size from the result. The block holds the page that is
 * drawn, so position changes and time steps are passed on to it.
 */
#include "vesk/components/VeskText.h"

#include "graphics/Graphics.h"
#include "platform/Log.h"
#include "script/LuaVM.h"
#include "text/GfxFont.h"
#include "vesk/VeskEngine.h"

String veskGameText(const String& key) {
    VeskEngine* engine = VeskEngine::instance();
    if (!engine) return key;
    const char* result = nullptr;
    // A failed call or a null result shows the key itself, so a missing translation stays visible
    // on screen.
    if (!engine->lua().callFunction("getGameText", "si>s", key.c_str(), 0, &result) || !result) return key;
    return String(result);
}

VeskTextBitmap* veskTextComponent(VeskObject* object) {
    if (!object || object->type() != VeskTypeText) return nullptr;
    return dynamic_cast<VeskTextBitmap*>(object);
}

namespace {

// The pickup sound of appearing letters goes to the game's scripts.
void playPickupSound() {
    if (VeskEngine* engine = VeskEngine::instance()) engine->lua().callFunction("soundEvent", "s", "SFX_PICKUP");
}

}  // namespace

VeskTextBitmap::VeskTextBitmap() : VeskComponent(VeskTypeText), block_(std::make_unique<BitmapTextBlock>()) {
    // A text made without XML (the engine's tooltip) uses the default font.
    font_ = GfxFont::findFont("s");
    block_->setPickupSound(playPickupSound);
}

VeskTextBitmap::~VeskTextBitmap() = default;

// Returns the text instead of setting it, so that the caller can finish its own settings before
// the layout runs.
String VeskTextBitmap::loadShared(XmlElement* e, int depth) {
    const char* fontName = VeskXml::text(e, "font", "s");
    font_ = GfxFont::findFont(fontName);
    if (!font_)
        logWarning("scene", "Text \"%s\": no bitmap font named \"%s\"; the text stays empty", id_.c_str(), fontName);
    String initial;
    if (VeskXml::has(e, "text")) {
        textKey_ = VeskXml::text(e, "text");
        initial = veskGameText(textKey_);
    }
    readCommonAttributes(e, depth);
    const float f = coordinateFactor();
    // The width attribute only limits the line length; setText makes the component as wide as its
    // widest line.
    wrapWidth_ = veskTrunc(VeskXml::intValue(e, "width", kDefaultWidth) * f);
    // load replaces this height through setText, which uses the height the block shows, or 0 for
    // an empty text.
    setHeight(static_cast<float>(veskTrunc(VeskXml::intValue(e, "height", kDefaultHeight) * f)));
    appearSpeed_ = VeskXml::floatValue(e, "appearSpeed", 0);
    linesPerPage_ = VeskXml::intValue(e, "displayLineCount", kDefaultLinesPerPage);
    return initial;
}

void VeskTextBitmap::load(XmlElement* e, int depth) {
    VeskComponent::load(e, depth);
    const String initial = loadShared(e, depth);
    block_->setPlaySound(VeskXml::boolValue(e, "playSound", false));
    // This comes last because the layout reads the font, wrap width, page length and appear speed
    // set above.
    setText(initial);
}

void VeskTextBitmap::layoutBlock(const String& text) {
    block_->layout(font_, text, wrapWidth_, linesPerPage_, appearSpeed_);
}

void VeskTextBitmap::setText(const String& text) {
    text_ = text;
    if (!text_.isEmpty()) {
        layoutBlock(text_);
        setSize(static_cast<float>(block_->widestLine()), static_cast<float>(block_->shownHeight()));
    } else {
        // Nothing is drawn for an empty text; the old page must not come back.
        layoutBlock(text_);
        setSize(0, 0);
    }
}

void VeskTextBitmap::paint(Graphics& g) {
    if (!isVisible() || text_.isEmpty()) return;
    block_->paint(g, absScaleX_, absScaleY_, absAlpha_);
}

void VeskTextBitmap::geometryChanged() { block_->place(screenX_, screenY_, handle_); }

void VeskTextBitmap::update(float seconds) {
    // With an appear speed of 0 or less the block gets no time steps.
    if (appearSpeed_ > 0) block_->update(seconds);
}

// Copies the settings and the text but not the layout: the copy's block has no page until setText
// is called on it. That call must come afterwards, since it needs the copied font and wrap width
// and sets the size anew.
void VeskTextBitmap::copyTextInto(VeskTextBitmap* copy, VeskComponent* newParent) {
    copy->text_ = text_;
    copy->textKey_ = textKey_;
    copy->wrapWidth_ = wrapWidth_;
    copy->linesPerPage_ = linesPerPage_;
    copy->font_ = font_;
    copy->appearSpeed_ = appearSpeed_;
    copy->block_->setPlaySound(block_->playSound());
    copyCommonInto(copy, newParent);
}

VeskComponent* VeskText::cloneInto(VeskComponent* newParent) {
    auto* copy = new VeskText();
    copyTextInto(copy, newParent);
    // The copy shows the source's text at once instead of staying blank
    // until a script sets it.
    copy->setText(copy->text_);
    return copy;
}
