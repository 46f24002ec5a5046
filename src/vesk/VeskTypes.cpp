/*
 * Translates between words and codes: a state bit to its name, an event's type text to its kind.
 */
#include "vesk/VeskTypes.h"

#include <strings.h>

const char* veskStateName(unsigned bit) {
    // Compares the whole value, so a combination of bits finds no name: 2 gives visible, but 2 | 8
    // = 10 gives the empty text.
    switch (bit) {
    case VeskStateMouseInside: return "mouseInside";
    case VeskStateVisible: return "visible";
    case VeskStateHighlighted: return "highlighted";
    case VeskStateEnabled: return "enabled";
    case VeskStateNeverDisable: return "neverDisable";
    case VeskStateModalDisabled: return "modalDisabled";
    case VeskStatePolygonDirty: return "polygonDirty";
    case VeskStateConsumeEvents: return "consumeEvents";
    default: return "";
    }
}

int veskEventKindOf(const char* text) {
    if (!text) return VeskEventNever;
    static const struct {
        const char* name;
        int kind;
    } kinds[] = {
        {"mouseEntered", VeskEventMouseEntered},   {"mouseExited", VeskEventMouseExited},
        {"mousePressed", VeskEventMousePressed},   {"mouseReleased", VeskEventMouseReleased},
        {"mouseDragged", VeskEventMouseDragged},   {"enterScreen", VeskEventEnterScreen},
        {"returnPressed", VeskEventReturnPressed}, {"enterPressed", VeskEventReturnPressed},
        {"onChange", VeskEventOnChange},           {"update", VeskEventUpdate},
    };
    // Case is ignored, and returnPressed and enterPressed both give 6, so the kind does not tell
    // which word was written.
    for (const auto& k : kinds)
        if (strcasecmp(text, k.name) == 0) return k.kind;
    return VeskEventNever;
}
