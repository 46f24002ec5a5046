/*
 * Turns key scan codes into an upper-case text field with a blinking caret. A key press edits
 * text_ and goes through setText, which rebuilds displayText_, the same text with the caret
 * appended. update then switches the layout between the two strings, so a change to text_ must
 * pass through setText or the blinking would show two different texts.
 */
#include "vesk/components/VeskTextInput.h"

char VeskTextInputBitmap::letterOfKey(int code) {
    // The three rows of letter keys, each a run of scan codes.
    static const char topRow[] = "QWERTYUIOP";
    static const char homeRow[] = "ASDFGHJKL";
    static const char bottomRow[] = "ZXCVBNM";
    // Works only while the codes of a row are consecutive, so that the distance from its first key
    // indexes the string: W is Q plus 1 and gives topRow[1].
    if (code >= KeyCode::Q && code <= KeyCode::P) return topRow[code - KeyCode::Q];
    if (code >= KeyCode::A && code <= KeyCode::L) return homeRow[code - KeyCode::A];
    if (code >= KeyCode::Z && code <= KeyCode::M) return bottomRow[code - KeyCode::Z];
    return 0;
}

void VeskTextInputBitmap::load(XmlElement* e, int depth) {
    VeskComponent::load(e, depth);
    maxLength_ = VeskXml::intValue(e, "maxlength", kDefaultMaxLength);
    caretTimer_ = 0;
    caretVisible_ = false;
    const String initial = loadShared(e, depth);
    setText(initial);
}

void VeskTextInputBitmap::setText(const String& text) {
    text_ = text;
    // The size is measured without the caret, so blinking never changes it.
    if (!text_.isEmpty()) {
        layoutBlock(text_);
        setSize(static_cast<float>(block_->widestLine()), static_cast<float>(block_->shownHeight()));
    } else {
        setSize(0, 0);
    }
    displayText_ = text_;
    displayText_.append("|");
    relayout(true);
}

void VeskTextInputBitmap::relayout(bool caretShown) {
    caretVisible_ = caretShown;
    layoutBlock(caretShown ? displayText_ : text_);
    block_->place(screenX_, screenY_, handle_);
    caretTimer_ = 0;
}

void VeskTextInputBitmap::paint(Graphics& g) {
    if (!isVisible() || (text_.isEmpty() && !caretVisible_)) return;
    block_->paint(g, absScaleX_, absScaleY_, absAlpha_);
}

void VeskTextInputBitmap::update(float seconds) {
    caretTimer_ += seconds;
    // relayout restarts the timer at 0, so time beyond the period is not carried over.
    if (caretTimer_ > kCaretPeriod) relayout(!caretVisible_);
    if (appearSpeed_ > 0) block_->update(seconds);
}

void VeskTextInputBitmap::keyPressed(int code) {
    if (isModalDisabled()) return;
    const bool hasRoom = text_.length() < maxLength_;
    if (const char letter = letterOfKey(code)) {
        if (hasRoom) text_.append(String(std::string(1, letter)));
    } else if (code == KeyCode::Backspace) {
        if (!text_.isEmpty()) text_ = text_.substring(0, text_.length() - 1);
    } else if (code == KeyCode::Space) {
        if (hasRoom) text_.append(" ");
    }
    // Every key shows the caret again at once.
    setText(text_);
}

VeskComponent* VeskTextInputBitmap::cloneInto(VeskComponent* newParent) {
    auto* copy = new VeskTextInput();
    copyTextInto(copy, newParent);
    copy->maxLength_ = maxLength_;
    // Gives the copy its own displayText_, size and layout.
    copy->setText(copy->text_);
    return copy;
}
