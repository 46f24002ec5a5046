#pragma once

#include "vesk/VeskComponent.h"

// A line of text. This version draws with the graphics device's debug text
// at the component's screen position and handle; the text of a "text"
// attribute is looked up through the script function "getGameText" first.
class VeskText : public VeskComponent {
public:
    VeskText() : VeskComponent(VeskTypeText) {}
    void load(XmlElement* element, int depth) override;
    void paint(Graphics& g) override;
    VeskComponent* cloneInto(VeskComponent* newParent) override;

    void setText(const String& text) { text_ = text; }
    const String& text() const { return text_; }
    const String& textKey() const { return textKey_; }

private:
    String text_;
    String textKey_;
};

// The text "getGameText" gives for a key, or the key itself when the script
// yields no text.
String veskGameText(const String& key);
