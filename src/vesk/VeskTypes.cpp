#include "vesk/VeskTypes.h"

#include <strings.h>

namespace {
const char* const tagTable[VeskTypeCount] = {
    "SCREEN", "IMAGE",    "TEXT", "BUTTON",    "TEXTINPUT",  "EVENT",   "XMLNODE",     "CODEPAINT", "MOVIE",
    "FRAME",  "FRAMESET", "RECT", "BEHAVIOUR", "DROPTARGET", "EMITTER", "BORDERPANEL", "UNKNOWN",
};
}  // namespace

const char* veskTagOfType(int type) {
    return type >= 0 && type < VeskTypeCount ? tagTable[type] : tagTable[VeskTypeUnknown];
}

int veskTypeOfTag(const char* tag) {
    if (!tag) return -1;
    for (int i = 0; i < VeskTypeUnknown; ++i)
        if (strcasecmp(tag, tagTable[i]) == 0) return i;
    if (strcasecmp(tag, "LINE") == 0 || strcasecmp(tag, "ELLIPSE") == 0) return VeskTypeRegion;
    return -1;
}

bool veskIsComponentType(int type) {
    return (type >= 0 && type <= 4) || (type >= 8 && type <= 11) || (type >= 13 && type <= 15);
}

const char* veskStateName(unsigned bit) {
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
    for (const auto& k : kinds)
        if (strcasecmp(text, k.name) == 0) return k.kind;
    return VeskEventNever;
}
