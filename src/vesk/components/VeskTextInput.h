#pragma once

#include "vesk/components/VeskText.h"

// A one-font text field: letters typed on the keyboard (the US key
// positions, upper case), space and backspace, a caret "|" that blinks every
// 0.75 s, and at most maxLength characters. Every text input whose ancestors
// are visible and enabled receives every key; typing fires no event.
class VeskTextInputBitmap : public VeskTextBitmap {
public:
    static constexpr float kCaretPeriod = 0.75f;
    static constexpr int kDefaultMaxLength = 2;

    void load(XmlElement* element, int depth) override;
    void paint(Graphics& g) override;
    void update(float seconds) override;
    void keyPressed(int code) override;
    VeskComponent* cloneInto(VeskComponent* newParent) override;

    // Takes the text, sizes the component to it and shows the caret.
    void setText(const String& text) override;

    // The letter a keyboard scan code types, or 0 for keys that type none.
    static char letterOfKey(int code);

    // Focus as the engine hands it out; typing reaches every input whatever
    // its focus.
    void setFocus(bool focused, int caret) {
        focused_ = focused;
        caret_ = caret;
    }
    bool hasFocus() const { return focused_; }

    int maxLength() const { return maxLength_; }
    const String& displayText() const { return displayText_; }
    bool caretVisible() const { return caretVisible_; }
    float caretTimer() const { return caretTimer_; }

private:
    // Lays out the text with or without the caret and places it at once;
    // the component keeps its size.
    void relayout(bool caretShown);

    String displayText_;
    int maxLength_ = kDefaultMaxLength;
    float caretTimer_ = 0;
    bool caretVisible_ = false;
    bool focused_ = false;
    int caret_ = 0;
};

// The TEXTINPUT component.
class VeskTextInput : public VeskTextInputBitmap {};
