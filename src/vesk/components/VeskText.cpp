#include "vesk/components/VeskText.h"

#include "graphics/Graphics.h"
#include "script/LuaVM.h"
#include "vesk/VeskEngine.h"

String veskGameText(const String& key) {
    VeskEngine* engine = VeskEngine::instance();
    if (!engine) return key;
    const char* result = nullptr;
    if (!engine->lua().callFunction("getGameText", "si>s", key.c_str(), 0, &result) || !result) return key;
    return String(result);
}

void VeskText::load(XmlElement* e, int depth) {
    VeskComponent::load(e, depth);
    String initial;
    if (VeskXml::has(e, "text")) {
        textKey_ = VeskXml::text(e, "text");
        initial = veskGameText(textKey_);
    }
    readCommonAttributes(e, depth);
    setText(initial);
}

void VeskText::paint(Graphics& g) {
    if (!isVisible() || text_.isEmpty()) return;
    g.setColour(colour_ & 0xFFFFFFu);
    g.setAlpha(absAlpha_);
    g.drawText(text_, screenX_, screenY_, handle_);
}

VeskComponent* VeskText::cloneInto(VeskComponent* newParent) {
    auto* copy = new VeskText();
    copy->text_ = text_;
    copy->textKey_ = textKey_;
    copyCommonInto(copy, newParent);
    return copy;
}
