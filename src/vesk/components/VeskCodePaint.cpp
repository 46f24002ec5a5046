#include "vesk/components/VeskCodePaint.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "graphics/Graphics.h"
#include "vesk/VeskEngine.h"

void VeskPaintCallback::load(XmlElement* element, int depth) {
    VeskComponent::load(element, depth);
    paintId_ = VeskXml::text(element, "paintId", "");
    errno = 0;
    const long number = std::strtol(paintId_.c_str(), nullptr, 0);
    paintNumber_ = errno == 0 && number >= INT_MIN && number <= INT_MAX ? static_cast<int>(number) : 0;
    value_ = VeskXml::intValue(element, "value", 0);
    readCommonAttributes(element, depth);
}

void VeskPaintCallback::paint(Graphics& g) {
    VeskEngine* e = VeskEngine::instance();
    VeskListener* listener = e ? e->listener() : nullptr;
    // The parent's walk hands code-paint children straight here, so their
    // own visible bit is checked here: a hidden paint area is not painted.
    if (!listener || !isVisible()) return;
    // Reached straight from the parent's walk: the screen position may be stale.
    recompute(true);
    const float saved = g.alpha();
    g.setAlpha(saved * absAlpha_);
    listener->paint(g, paintNumber_, value_, screenX_, screenY_);
    g.setAlpha(saved);
}
