/*
 * Loads a movie frame's interval and leave action, 0 and empty when absent, then its children.
 */
#include "vesk/components/VeskMovieFrame.h"

void VeskMovieFrame::load(XmlElement* e, int depth) {
    VeskComponent::load(e, depth);
    interval_ = VeskXml::floatValue(e, "interval", 0);
    action_ = String(VeskXml::text(e, "action", ""));
    createChildren(e, depth);
    readCommonAttributes(e, depth);
}
